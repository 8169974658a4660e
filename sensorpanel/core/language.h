// The language of the program: the index every text is chosen by, the tab
// titles in both languages, and the caption map that a language file gives
// for the open camera's model.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sensorpanel {

class CLanguageTable {
 public:
  CLanguageTable();  // language 1 (English), the 23 title pairs

  // A tab title of the other language in the current one; unknown titles and
  // other language indexes give the text unchanged.
  std::string Translate(const std::string& text) const;
  // Fills the caption map from the section of the model in the language file
  // of the current language in folder. An empty model empties the map and
  // succeeds; a model that no line of the file holds fails with the map empty.
  bool LoadLanguageFile(const std::string& folder, const std::string& model);
  // The caption map's translation of a control text; "" when the model's
  // section has none (the control then keeps its text).
  std::string Lookup(const std::string& text) const;

  std::map<std::string, std::string> m_mapText;
  int m_nLanguage = 1;  // 0 Chinese, 1 English
  std::vector<std::string> m_astrEnglishTitles;
  std::vector<std::string> m_astrChineseTitles;
};

extern CLanguageTable g_LanguageTable;

// The text of the current language: English for index 1, Chinese otherwise.
inline const char* Pick(const char* english, const char* chinese) {
  return g_LanguageTable.m_nLanguage == 1 ? english : chinese;
}

inline constexpr const char* kChineseFile = "MolbChinese.ini";
inline constexpr const char* kEnglishFile = "MolbEnglish.ini";

bool SplitLanguageLine(const std::string& line, std::string* key, std::string* value);
// Reads from a language file's text the entries that follow the first line
// holding the model text, up to the next section header. False when no line
// holds it.
bool ReadLanguageSection(const std::string& text, const std::string& model, std::map<std::string, std::string>* map);

}  // namespace sensorpanel
