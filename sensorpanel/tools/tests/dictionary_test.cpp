// The command-description dictionary: the rule that turns a command into its
// text, per camera type, model and language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "camera_config.h"
#include "command_dictionary.h"
#include "shared_state.h"

using namespace sensorpanel;

namespace {

struct Case {
  int type;
  const char* model;
  int language;
  const char* command;
  const char* text;
};

TEST(CommandDictionary, DescribesCommandsPerTypeModelAndLanguage) {
  const Case cases[] = {
      {0, "", 1, "LIST", "Read Camera Current Parameter"},
      {0, "", 1, "TEXP=100", "TEXP=100"},  // no camera yet: only the common entries
      {1, "", 1, "t=1", "Set Exposure Mode External Pulse"},
      {1, "", 1, "i=200", "Set Exposure Time 200 us"},
      {1, "", 1, "T=1", "Set Data Output Test Pattern"},  // keys of another case differ
      {11, "QJ6KCL-79KC", 1, "PCLK=4", "Set CamLink Pixel Clock 66.66MHz"},
      {11, "QV32KCL-83KT", 1, "PCLK=4", "Set CamLink Pixel Clock 75MHz"},
      {11, "QV32KCL-83KT", 1, "PCLK=2", "Set CamLink Pixel Clock 60MHz"},
      // The clock the page of types 34 to 36 sends with its second item is 80MHz.
      {34, "XZ47M5CL-6M", 1, "PCLK=1", "Set CamLink Pixel Clock 80MHz"},
      {36, "", 0, "PCLK=0", "设置像素时钟为40MHz"},
      {11, "QJ12KCL-59KC2", 1, "LMOD=0", "Select Line Mode Not Used"},
      {11, "other", 1, "LMOD=3", "Select Line Mode Lin2"},
      {11, "", 1, "TEXP=5000", "Set Exposure Time 5000 us"},
      {11, "", 1, "FSYN=1", "FSYN=1"},
      {11, "", 1, "TEXP=5=6", "Set Exposure Time 5=6 us"},  // the key ends at the first "="
      {11, "", 1, "XLST=1", "Read Camera Current Parameter"},  // a text without "%s" drops the value
      {3, "WQF640CL-49KS2", 1, "ANGN=7", "Set Camera Analog Gain X100"},
      {3, "WQF12KCL", 1, "ANGN=7", "ANGN=7"},
      {3, "WQF12KCL", 1, "ANGN=1", "Set Camera Analog Gain X5"},
      {3, "", 0, "FSYN=2", "设置同步模式为外部脉宽调制触发"},
      {3, "", 1, "FSYN=2", "Set Sync Mode External PWM"},
      {3, "", 0, "DMOD=4", "设置数据模式为均一值模式"},
      {3, "", 1, "DMOD=4", "DMOD=4"},
      {40, "", 1, "SAVE=1", "Save Current Parameter to User1"},
      {40, "", 1, "LOAD=0", "Load Factory Parameter Set"},
      {40, "", 1, "LOAD=2", "Load User2 Parameter Set"},
      {40, "", 1, "ADBP=12,34", "Add Bad Pixel (12,34) Into Camera"},
      {29, "", 1, "FWSZ=131074", "Set Download Firmware Size 131074"},
      {29, "", 2, "LIST", "LIST"},  // no language: every command is itself
      {13, "", 1, "FFCL=A,1", "Set Flat Field Correction TableA On"},  // a whole key with a comma
      {40, "", 1, "R3RS=100", "Set ROI3 Window Start Row Address 100"},
      {40, "", 0, "R8RC=4", "设置感兴趣区域8行数为 4"},
      {40, "", 1, "FTSC=1", "Select Frame Trigger Source CC2"},
      {40, "", 1, "BPCR=0", "Disable Bad Pixel Correction"},
      {40, "", 0, "BPCR=0", "禁用坏点矫正"},
      {4, "", 1, "ENLT=1", "ENLT=1"},  // type 4 has no look-up-table switch
      {3, "", 1, "ENLT=1", "Enable Look up Table"},
      {3, "", 0, "ENLT=1", "使能查找表"},
      {3, "", 1, "TPRD=100", "Set Line Period Time 100 us"},
      {3, "", 0, "TPRD=100", "设置行周期为100us"},
      {2, "", 0, "TPRD=100", "设置线周期为100us"},
      {33, "", 0, "RMBP=1,2", "从相机移除坏点 (1,2) "},
  };
  for (const Case& c : cases) {
    SensorpanelState app;
    BuildCommandDictionary(c.type, c.model, c.language, &app.m_mapCommandText);
    EXPECT_EQ(app.GetCommandText(c.command), c.text) << c.type << " " << c.model << " " << c.command;
  }
}

// The entry count of every camera type (the common entries included), per
// model where the model changes the entries, in English and in Chinese.
TEST(CommandDictionary, HoldsTheEntriesOfEveryType) {
  struct Count {
    const char* types;
    const char* model;
    size_t english, chinese;
  };
  const Count counts[] = {
      {"0", "", 18, 18},
      {"1", "", 62, 62},
      {"2", "", 93, 93},
      {"3", "WQF12KCL", 107, 108},
      {"3", "WQF3KCL-49KS", 111, 112},
      {"3", "WQF640CL-49KS2", 111, 112},
      {"4", "", 181, 181},
      {"5", "", 182, 182},
      {"6,8", "", 179, 179},
      {"7,9-10", "", 178, 178},
      {"11,17,19-20,22,24", "QJ6KCL-79KC", 128, 128},
      {"11,17,19-20,22,24", "QV32KCL-83KT", 128, 128},
      {"11,17,19-20,22,24", "QV32KCL-36KC2", 131, 131},
      {"11,17,19-20,22,24", "QJ12KCL-59KC2", 132, 132},
      {"12", "", 88, 88},
      {"13-14", "", 162, 162},
      {"15", "QJ6KCL-79KC", 129, 129},
      {"15", "QV32KCL-36KC", 132, 132},
      {"15", "QJ12KCL-59KC2", 133, 133},
      {"16", "", 114, 114},
      {"18,21,23", "", 175, 175},
      {"18,21,23", "QV32KCL-36KC", 178, 178},
      {"18,21,23", "QJ12KCL-59KC2", 179, 179},
      {"25", "", 55, 55},
      {"26-27", "", 64, 64},
      {"28", "", 99, 99},
      {"29-30", "", 98, 98},
      {"31-32", "", 123, 123},
      {"33", "", 89, 89},
      {"34-36", "", 119, 119},
      {"37", "", 77, 77},
      {"38-39", "", 105, 105},
      {"40-41", "", 167, 167},
      {"42-43", "", 170, 170},
      {"44-45", "", 100, 100},
      {"46-47", "", 168, 168},
      {"48", "", 115, 115},
      {"49-52,56-59", "", 115, 115},
      {"53", "", 92, 92},
      {"54-55", "", 108, 108},
      {"60-61", "", 79, 79},
  };
  for (const Count& c : counts)
    for (int type = 0; type <= 61; ++type) {
      if (!TypeListHolds(c.types, type)) continue;
      std::map<std::string, std::string> english, chinese;
      BuildCommandDictionary(type, c.model, 1, &english);
      BuildCommandDictionary(type, c.model, 0, &chinese);
      EXPECT_EQ(english.size(), c.english) << "type " << type << " " << c.model;
      EXPECT_EQ(chinese.size(), c.chinese) << "type " << type << " " << c.model;
      for (const auto& entry : english) EXPECT_TRUE(chinese.count(entry.first)) << type << " " << entry.first;
    }
}

// Over all types and models the dictionary names exactly the command keys the
// cameras know; a key's text holds "%s" once unless its command takes no value,
// and a whole command names its value in the text.
TEST(CommandDictionary, KeysAndValuePlaces) {
  const std::set<std::string> noValue = {
      "BPCL", "BPLT", "BPSV", "BRUN", "DSCL", "DSCR", "EFFC", "EFFW", "EMFW", "EXFW", "FFLR", "FWDT", "FWIN",
      "FWUP", "INFO", "L",    "LFFC", "LIST", "RFFP", "RLUT", "SFFW", "SMFW", "SVBU", "SXFW", "TDSR", "W",
      "WB",   "WFFW", "WMFW", "WRLT", "WXFW", "XLST", "inf",  "l",    "sta",  "w",    "z"};
  const char* models[] = {"", "WQF3KCL-49KS", "QV32KCL-36KC", "QJ12KCL-59KC2", "QJ6KCL-79KC"};
  std::set<std::string> keys;
  for (int type = 0; type <= 61; ++type)
    for (const char* model : models)
      for (int language : {0, 1}) {
        std::map<std::string, std::string> map;
        BuildCommandDictionary(type, model, language, &map);
        for (const auto& [key, text] : map) {
          keys.insert(key);
          const size_t first = text.find('%');
          const bool whole = key.find('=') != std::string::npos;
          if (whole || noValue.count(key)) {
            EXPECT_EQ(first, std::string::npos) << type << " " << key << ": " << text;
          } else {
            ASSERT_NE(first, std::string::npos) << type << " " << key << ": " << text;
            EXPECT_EQ(text.compare(first, 2, "%s"), 0) << key;
            EXPECT_EQ(text.find('%', first + 1), std::string::npos) << key;
          }
          EXPECT_FALSE(text.empty()) << key;
          // English texts are plain ASCII; Chinese ones carry Chinese characters.
          const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
          EXPECT_EQ(ascii, language == 1) << type << " " << key << ": " << text;
        }
      }
  EXPECT_EQ(keys.size(), 664u);
  for (const char* key : {"FFCL=A,1", "FFCX=8,1", "ZMOD=15", "CLNK=11", "R8RC", "SYNC=5", "BINY=4", "GOTA=1", "LMOD=7"})
    EXPECT_TRUE(keys.count(key)) << key;
  const auto lowerCase = std::count_if(keys.begin(), keys.end(), [](const std::string& key) {
    return std::any_of(key.begin(), key.end(), [](unsigned char c) { return std::islower(c); });
  });
  EXPECT_EQ(lowerCase, 35) << "the keys of camera type 1 that are never upper-cased";
}

}  // namespace
