/*
 * Turns interface texts into the current language along two separate paths. Tab titles go through
 * a fixed table of English and Chinese pairs that Translate searches in either direction. Control
 * captions come from a map that LoadLanguageFile refills from one model's section of a language
 * file and Lookup then reads. The map keeps the language it was loaded in, so a change of
 * m_nLanguage needs a new LoadLanguageFile call.
 */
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

// Expects a trimmed line: the file is read in binary mode, and the carriage return of a CRLF
// ending would hide the closing bracket.
bool IsHeader(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

CLanguageTable::CLanguageTable() {
  for (const auto& pair : kTitles) {
    m_astrEnglishTitles.push_back(pair[0]);
    m_astrChineseTitles.push_back(pair[1]);
  }
}

std::string CLanguageTable::Translate(const std::string& text) const {
  if (m_nLanguage != 0 && m_nLanguage != 1) return text;
  // A title already in the current language is not in the from list and comes back unchanged, so
  // translating twice gives the same result.
  const auto& from = m_nLanguage == 1 ? m_astrChineseTitles : m_astrEnglishTitles;
  const auto& to = m_nLanguage == 1 ? m_astrEnglishTitles : m_astrChineseTitles;
  for (size_t i = 0; i < from.size(); ++i)
    if (from[i] == text) return to[i];
  return text;
}

std::string CLanguageTable::Lookup(const std::string& text) const {
  auto it = m_mapText.find(text);
  return it == m_mapText.end() ? std::string() : it->second;
}

bool SplitLanguageLine(const std::string& line, std::string* key, std::string* value) {
  // Splits at the first equals sign: A=B=C gives key A and value B=C. Blanks beside the sign stay
  // in both parts, and Lookup compares keys exactly.
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *key = line.substr(0, eq);
  *value = line.substr(eq + 1);
  return true;
}

bool ReadLanguageSection(const std::string& text, const std::string& model, std::map<std::string, std::string>* map) {
  std::istringstream in(text);
  std::string raw;
  bool inSection = false;
  for (bool first = true; std::getline(in, raw); first = false) {
    if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    const std::string line = Trim(raw);
    // Tested before the model match below, so the line that starts the section is neither read as
    // an entry nor taken as its end.
    if (inSection) {
      if (IsHeader(line)) break;
      std::string key, value;
      if (SplitLanguageLine(line, &key, &value)) (*map)[key] = value;
    }
    // Any line that holds the model text starts its section: a header names
    // several models, and a model text may stand inside a longer name.
    if (line.find(model) != std::string::npos) inSection = true;
  }
  return inSection;
}

bool CLanguageTable::LoadLanguageFile(const std::string& folder, const std::string& model) {
  // Cleared before the early returns, so a failed load leaves no captions of the previous model
  // behind.
  m_mapText.clear();
  if (model.empty()) return true;
  if (m_nLanguage != 0 && m_nLanguage != 1) return false;
  std::ifstream file(folder + (m_nLanguage == 0 ? kChineseFile : kEnglishFile), std::ios::binary);
  if (!file) return false;
  std::stringstream text;
  text << file.rdbuf();
  // The files are UTF-8, and so is every text of this program: no conversion.
  return ReadLanguageSection(text.str(), model, &m_mapText);
}

}  // namespace sensorpanel
