// The command-description dictionary: the rule that turns a command into its
// text, per camera type, model and language.
#include <gtest/gtest.h>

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
      {11, "QJ12KCL-59KC2", 1, "LMOD=0", "Select Line Mode Not Used"},
      {11, "other", 1, "LMOD=3", "Select Line Mode Lin2"},
      {11, "", 1, "TEXP=5000", "Set Exposure Time 5000 us"},
      {11, "", 1, "FSYN=1", "FSYN=1"},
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
  };
  for (const Case& c : cases) {
    SensorpanelState app;
    BuildCommandDictionary(c.type, c.model, c.language, &app.m_mapCommandText);
    EXPECT_EQ(app.DescribeCommand(c.command), c.text) << c.type << " " << c.model << " " << c.command;
  }
}

TEST(CommandDictionary, TextsHoldOneValuePlaceAtMost) {
  for (int type = 0; type <= 61; ++type)
    for (int language : {0, 1}) {
      std::map<std::string, std::string> map;
      BuildCommandDictionary(type, "", language, &map);
      for (const auto& [key, text] : map) {
        size_t first = text.find('%');
        if (first == std::string::npos) continue;
        EXPECT_EQ(text.compare(first, 2, "%s"), 0) << key;
        EXPECT_EQ(text.find('%', first + 1), std::string::npos) << key;
        EXPECT_EQ(key.find('='), std::string::npos) << key << ": a whole command names its value";
      }
    }
}

}  // namespace
