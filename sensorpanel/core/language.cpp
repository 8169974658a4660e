#include "language.h"

#include <fstream>
#include <sstream>

namespace sensorpanel {

CLanguageTable g_LanguageTable;

namespace {
constexpr const char* kTitles[][2] = {
    {"General", "常用"},          {"Advanced", "高级"},         {"RGB Balance", "RGB平衡"},
    {"Mono Balance", "Mono平衡"}, {"White Balance", "白平衡"},  {"Analog Offset", "模拟偏置"},
    {"LUT", "查找表"},            {"DIP", "数字处理"},          {"Timing", "时序"},
    {"Bad Pixel", "坏点"},        {"Image", "图像"},            {"Gain && Offset", "增益和偏置"},
    {"TEC", "制冷器"},            {"View", "视图"},             {"HDR", "高动态范围"},
    {"Analog", "模拟"},           {"Burst", "突发"},            {"Tap Balance", "Tap平衡"},
    {"Color Correction", "颜色矫正"}, {"FFC", "平场矫正"},      {"Gamma Correction", "伽马矫正"},
    {"Auto Exposure", "自动曝光"}, {"Time Division Strobe", "分时光源"},
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool IsHeader(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

bool HeaderNames(const std::string& line, const std::string& model) {
  std::istringstream names(line.substr(1, line.size() - 2));
  std::string name;
  while (names >> name)
    if (name == model) return true;
  return false;
}
}  // namespace

CLanguageTable::CLanguageTable() {
  for (const auto& pair : kTitles) {
    m_astrEnglishTitles.push_back(pair[0]);
    m_astrChineseTitles.push_back(pair[1]);
  }
}

std::string CLanguageTable::Translate(const std::string& text) const {
  if (m_nLanguage != 0 && m_nLanguage != 1) return text;
  const auto& from = m_nLanguage == 1 ? m_astrChineseTitles : m_astrEnglishTitles;
  const auto& to = m_nLanguage == 1 ? m_astrEnglishTitles : m_astrChineseTitles;
  for (size_t i = 0; i < from.size(); ++i)
    if (from[i] == text) return to[i];
  return text;
}

std::string CLanguageTable::Lookup(const std::string& text) const {
  if (auto it = m_mapText.find(text); it != m_mapText.end()) return it->second;
  if (auto it = m_mapShared.find(text); it != m_mapShared.end()) return it->second;
  return {};
}

bool SplitLanguageLine(const std::string& line, std::string* key, std::string* value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *key = line.substr(0, eq);
  *value = line.substr(eq + 1);
  return true;
}

bool ReadLanguageSection(const std::string& text, const std::string& model, std::map<std::string, std::string>* map) {
  std::istringstream in(text);
  std::string raw;
  bool inSection = false, first = true;
  while (std::getline(in, raw)) {
    if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    first = false;
    std::string line = Trim(raw);
    if (IsHeader(line)) {
      if (inSection) break;
      inSection = HeaderNames(line, model);
      continue;
    }
    std::string key, value;
    if (inSection && SplitLanguageLine(line, &key, &value)) (*map)[key] = value;
  }
  return inSection;
}

namespace {
void ReadSharedTexts(const std::string& text, std::map<std::string, std::string>* map) {
  std::istringstream in(text);
  std::string raw, key, value;
  for (bool first = true; std::getline(in, raw); first = false) {
    if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    const std::string line = Trim(raw);
    if (!IsHeader(line) && SplitLanguageLine(line, &key, &value)) map->emplace(key, value);
  }
}
}  // namespace

bool CLanguageTable::LoadLanguageFile(const std::string& folder, const std::string& model) {
  m_mapText.clear();
  m_mapShared.clear();
  if (model.empty()) return true;
  if (m_nLanguage != 0 && m_nLanguage != 1) return false;
  std::ifstream file(folder + (m_nLanguage == 0 ? kChineseFile : kEnglishFile), std::ios::binary);
  if (!file) return false;
  std::stringstream text;
  text << file.rdbuf();
  // The files are UTF-8, and so is every text of this program: no conversion.
  bool found = ReadLanguageSection(text.str(), model, &m_mapText);
  if (!found) m_mapText.clear();
  // A section names each text once in the file only ("Set" stands in the
  // first section alone): the translations of every section serve the texts
  // that the model's own section lacks.
  if (found) ReadSharedTexts(text.str(), &m_mapShared);
  return found;
}

}  // namespace sensorpanel
