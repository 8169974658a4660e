// Sensorpanel's message boxes and its camera-open path in a real X server:
// the boxes carry the buttons of the language chosen,
// one or two buttons and the icon by the style bits; a camera whose model has
// no language section still gets its type's command texts and menu; the
// oldest line's factory set is read back with its own listing command; the
// temperature read-out shows the poll's replies.
// Screenshots: screenshots/sensorpanel/messages/.
#include <algorithm>
#include <filesystem>

#include "camera_fixture.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;

constexpr int kCom = 44;
constexpr uint32_t kBaud = 115200;
constexpr const char* kChinese = "menu 32829";
constexpr const char* kEnglish = "menu 32830";

struct Box {
  std::string buttons;  // "<first>|<second>", "-" for a hidden second button
  int icon = -1;
  int answered = 0;
};

class SensorpanelMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/messages";
    std::filesystem::create_directories(shots_);
    session_.Start("sensorpanel_messages_test", {SENSORPANEL_PROGRAM, "--script"});
  }
  void TearDown() override { session_.Ask("quit"); }
  // Runs a box of the style through the program's message-box function.
  Box Show(unsigned style, const std::string& shot) {
    session_.Ask("boxshot " + shots_ + "/" + shot);
    std::map<std::string, std::string> lines;
    auto numbers = session_.Ask("msgbox " + std::to_string(style) + " A text to show", &lines);
    Box box{lines["msgbuttons"], numbers["msgicon"].empty() ? -1 : numbers["msgicon"][0],
            numbers["answered"].empty() ? 0 : numbers["answered"][0]};
    return box;
  }
  std::string shots_;
  screen::Session session_;
};

TEST_F(SensorpanelMessages, ButtonsIconAndAnswerFollowStyleAndLanguage) {
  // Style bits: MB_OK 0, MB_OKCANCEL 1, MB_YESNO 4; icons MB_ICONERROR 0x10,
  // MB_ICONWARNING 0x30, MB_ICONINFORMATION 0x40. Answers IDYES 6, IDNO 7.
  struct Case {
    unsigned style;
    const char* answer;
    const char* buttons;
    int icon, answered;
  };
  const Case english[] = {
      {0x40, "yes", "Yes|-", 0, 6},  {0x01 | 0x30, "yes", "Yes|No", 1, 6}, {0x01 | 0x10, "no", "Yes|No", 2, 7},
      {0x04 | 0x30, "no", "Yes|No", 1, 7}, {0x10, "no", "Yes|-", 2, 6},  {0x20, "yes", "Yes|-", 0, 6},
  };
  for (const Case& c : english) {
    SCOPED_TRACE(c.style);
    session_.Ask(std::string("answer ") + c.answer);
    Box box = Show(c.style, "english_" + std::to_string(c.style) + ".png");
    EXPECT_EQ(box.buttons, c.buttons);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.answered, c.answered);
  }
  session_.Ask(kChinese);
  session_.Ask("answer yes");
  Box box = Show(0x01 | 0x10, "chinese.png");
  EXPECT_EQ(box.buttons, "是|否");
  EXPECT_EQ(box.icon, 2);
  EXPECT_EQ(box.answered, 6);
  session_.Ask(kEnglish);
  EXPECT_EQ(Show(0x04, "english_again.png").buttons, "Yes|No");
}

TEST_F(SensorpanelMessages, ModelWithoutLanguageSectionGetsItsTypesTextsAndMenu) {
  auto open = [&](const char* file, const char* model, int forcedType, std::map<std::string, std::string>* said) {
    sim::CameraType type = *sim::CameraType::Load(TypeFile(file), nullptr);
    type.type = model;
    type.baud = kBaud;
    auto camera = std::make_unique<PtyCamera>(type, kCom);
    auto opened = session_.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud) +
                                   (forcedType ? " " + std::to_string(forcedType) : ""),
                               said);
    EXPECT_EQ(opened["opened"].size(), 1u);
    return camera;
  };
  std::map<std::string, std::string> said, lines;
  // Type 2 has a menu of its own (English 155).
  auto first = open("alltypes/type02", "QE9K5CL-13KF", 0, &said);
  EXPECT_EQ(session_.Ask("tabs")["menu"], std::vector<int>{155});
  first.reset();
  // Type 40's model has no section in the language files: the switch fails,
  // and the type's menu (135) and its command texts are there all the same.
  said.clear();
  auto second = open("alltypes/type40", "WZ40MCL-1C", 40, &said);
  EXPECT_EQ(said["msgbox"], "Information | Failed to switch between Chinese and English");
  EXPECT_EQ(session_.Ask("tabs")["menu"], std::vector<int>{135});
  EXPECT_EQ(session_.Ask("send SAVE=2")["result"], (std::vector<int>{1, 0}));
  session_.Ask("status", &lines);
  EXPECT_EQ(lines["status"], "Save Current Parameter to User2 Success");
}

TEST_F(SensorpanelMessages, TheOldestLinesFactorySetIsReadBackWithSta) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("alltypes/type01"), nullptr);
  type.baud = kBaud;
  type.actions["Z"] = {};  // loads the factory set
  PtyCamera camera(type, kCom);
  ASSERT_EQ(session_.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud))["opened"],
            std::vector<int>{1});
  const size_t before = camera.camera.CommandLog().size();
  std::map<std::string, std::string> said;
  session_.Ask("menu 32786", &said);  // Load Factory
  EXPECT_FALSE(said.count("msgbox")) << said["msgbox"];
  std::vector<std::string> sent;  // without the temperature poll's commands
  const std::vector<std::string> log = camera.camera.CommandLog();
  for (size_t i = before; i < log.size(); ++i)
    if (log[i] != "TEMP" && log[i] != "temp") sent.push_back(log[i]);
  EXPECT_EQ(sent, (std::vector<std::string>{"z", "sta"}));
}

TEST_F(SensorpanelMessages, TheOldestLinesAdvancedPageUsesTheMainDialogsUserSets) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("alltypes/type01"), nullptr);
  type.baud = kBaud;
  for (const char* key : {"Z", "L", "W"}) type.actions[key] = {};
  PtyCamera camera(type, kCom);
  ASSERT_EQ(session_.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud))["opened"],
            std::vector<int>{1});
  session_.Ask("select 1");  // Advanced
  auto sent = [&](size_t from) {
    std::vector<std::string> out;  // without the temperature poll's commands
    const std::vector<std::string> log = camera.camera.CommandLog();
    for (size_t i = from; i < log.size(); ++i)
      if (log[i] != "TEMP" && log[i] != "temp") out.push_back(log[i]);
    return out;
  };
  // Button, what reaches the camera, the user set in use afterwards.
  const struct {
    int id;
    std::vector<std::string> commands;
    int userSet;
  } cases[] = {{1048, {"l"}, 1}, {1047, {"z", "sta"}, 0}, {1049, {"w"}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t before = camera.camera.CommandLog().size();
    std::map<std::string, std::string> said;
    EXPECT_EQ(session_.Ask("click " + std::to_string(c.id), &said)["userset"], std::vector<int>{c.userSet});
    EXPECT_FALSE(said.count("msgbox")) << said["msgbox"];
    EXPECT_EQ(sent(before), c.commands);
  }
  // No listing after the factory set: the link is taken for lost.
  camera.camera.SetSwitches({.refuse = {"STA"}});
  std::map<std::string, std::string> said;
  session_.Ask("click 1047", &said);
  EXPECT_EQ(said["msgbox"], "Information | Camera disconnected, please reconnect!");
  EXPECT_EQ(session_.Ask("send inf")["result"], (std::vector<int>{0, -4}));
}

// The main dialog's read-out shows what the camera answers to the poll's
// "TEMP": the first of two values, or the second where the first is empty;
// a reply without a value leaves the read-out as it was.
TEST_F(SensorpanelMessages, TheTemperatureReadOutFollowsThePollsReplies) {
  auto readOut = [&] {
    std::map<std::string, std::string> lines;
    session_.Ask("text 1041", &lines);
    return lines["text"];
  };
  const struct {
    const char* value;  // the camera answers "temp=<value>"
    const char* shown;
  } cases[] = {{"21.5,b=30.25", "21.50 C"}, {"-4.75", "-4.75 C"}, {",b=30.25", "30.25 C"}, {"", "30.25 C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    sim::CameraType type = *sim::CameraType::Load(TypeFile("alltypes/type02"), nullptr);
    type.baud = kBaud;
    type.params.push_back({"temp", c.value, false, true});
    PtyCamera camera(type, kCom);
    ASSERT_EQ(session_.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud))["opened"],
              std::vector<int>{2});
    // Two polls: the reply of the first has reached the read-out by the second.
    auto polls = [&] {
      const std::vector<std::string> log = camera.camera.CommandLog();
      return std::count(log.begin(), log.end(), "TEMP");
    };
    for (int i = 0; i < 300 && (polls() < 2 || readOut() != c.shown); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(polls(), 2);
    EXPECT_EQ(readOut(), c.shown);
  }
  EXPECT_EQ(session_.Ask("grab " + shots_ + "/temperature.png")["grabbed"], std::vector<int>{1});
}

}  // namespace
