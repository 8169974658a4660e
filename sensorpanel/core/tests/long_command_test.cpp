// Sensorpanel's long operations in a real X server, against a simulated
// camera: a command that reports its steps keeps the temperature poll and
// the main dialog away from the camera while it runs; a read of page data
// pauses only the poll and ends at the main dialog's Cancel; and a parameter
// file sent to a camera that does not answer shows its progress and stops at
// the progress window's Cancel.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "camera_fixture.h"
#include "page_tab.h"
#include "screen_keys.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;
using sensorpanel::test::WaitFor;

constexpr int kCom = 45;

constexpr uint32_t kBaud = 115200;

class LongCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    session_.Start("sensorpanel_long_command_test", {SENSORPANEL_PROGRAM, "--script"});
  }
  void TearDown() override { session_.Ask("quit"); }
  std::unique_ptr<PtyCamera> Open(sim::CameraType type) {
    type.baud = kBaud;
    auto camera = std::make_unique<PtyCamera>(type, kCom);
    EXPECT_EQ(session_.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud))["opened"].size(), 1u);
    return camera;
  }
  // A click in the middle of the rectangle the verb reports, when it is shown.
  bool ClickAt(const std::string& verb) {
    std::map<std::string, std::vector<int>> r = session_.Ask(verb);
    if (r["rect"].size() != 4 || r["shown"] != std::vector<int>{1}) return false;
    session_.Click(r["rect"][0] + r["rect"][2] / 2, r["rect"][1] + r["rect"][3] / 2);
    return true;
  }
  static std::vector<std::string> Since(const PtyCamera& camera, size_t from) {
    const std::vector<std::string> log = camera.camera.CommandLog();
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
  }
  screen::Session session_;
};

// "watched": ticks, ticks with the main dialog enabled, with no command busy,
// with the poll allowed, with the progress window shown; "after": enabled,
// busy, poll allowed once the command returned.
TEST_F(LongCommands, AStepwiseCalibrationHasTheCameraToItself) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("alltypes/type02"), nullptr);
  // Three steps of 2.2 s: longer than the poll's 5-second period.
  type.actions["ZZCW"] = {3, 2200};
  auto camera = Open(type);
  const size_t before = camera->camera.CommandLog().size();
  session_.Ask("watch");
  EXPECT_EQ(session_.Ask("calibrate 4000 3 ZZCW=1")["result"], std::vector<int>{1});
  std::map<std::string, std::string> lines;
  auto watched = session_.Ask("watched", &lines);
  ASSERT_EQ(watched["watched"].size(), 5u);
  EXPECT_GT(watched["watched"][0], 0);
  EXPECT_EQ(watched["watched"][1], 0) << "main dialog enabled during the calibration";
  EXPECT_EQ(watched["watched"][2], watched["watched"][0]) << "the calibration took the busy flag of SendCommand";
  EXPECT_EQ(watched["watched"][3], 0) << "temperature poll allowed";
  EXPECT_GT(watched["watched"][4], 0);
  EXPECT_EQ(lines["caption"], "ZZCW=1.....");
  EXPECT_EQ(watched["after"], (std::vector<int>{1, 0, 1}));
  // Between the command and the mark the program writes after it: nothing.
  const std::vector<std::string> sent = Since(*camera, before);
  const auto command = std::find(sent.begin(), sent.end(), "ZZCW=1");
  ASSERT_NE(command, sent.end());
  EXPECT_EQ(std::vector<std::string>(command, std::find(command, sent.end(), "MARK")),
            std::vector<std::string>{"ZZCW=1"});
}

// A read of a page's data ("rffp": up to 200 s) pauses only the temperature
// poll: the main dialog stays usable, and its Cancel, clicked while the
// camera says nothing, ends the read; the poll comes back.
TEST_F(LongCommands, AReadOfPageDataLeavesTheMainDialogAndItsCancel) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("family47"), nullptr);
  type.type = "WQF3KCL-69KS";  // camera type 3
  auto camera = Open(type);
  std::map<std::string, std::string> lines;
  const int tabs = session_.Ask("tabs", &lines)["tabcount"].at(0);
  ASSERT_LT(sensorpanel::test::SelectPageTab(session_, "CCam47_FFCBlackDlg"), tabs) << lines["tabtitles"];
  camera->camera.SetSwitches({.silent = true});
  ASSERT_TRUE(ClickAt("ctlrect 2783"));  // "Read from Camera"
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> log = camera->camera.CommandLog();
    return std::find(log.begin(), log.end(), "rffp") != log.end();
  })) << "the click did not send rffp";
  // While it waits: enabled, busy, no poll.
  EXPECT_EQ(session_.Ask("watched")["after"], (std::vector<int>{1, 1, 0}));
  ASSERT_TRUE(ClickAt("dlgrect 1002")) << "no Cancel while the read waits";
  ASSERT_TRUE(WaitFor([&] {
    session_.Ask("status", &lines);
    return lines["status"].size() > 7 && lines["status"].rfind(" Cancel") == lines["status"].size() - 7;
  })) << "Cancel did not end the read: " << lines["status"];
  EXPECT_EQ(session_.Ask("watched")["after"], (std::vector<int>{1, 0, 1}));
}

// A parameter file that reads page data keeps the main dialog held and the
// poll off for the whole load: the read puts the poll back as the load had it.
TEST_F(LongCommands, AReadInsideAParameterFileKeepsTheLoadsHold) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("family47"), nullptr);
  auto camera = Open(type);
  const std::string file =
      std::string(std::getenv("VORN_DATA_DIR")) + "/long_command_test_" +
      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "Type=" << type.type << "\r\nSerial=1\r\nVersion=1\r\nrffp#10000\r\ntprd=200#10000\r\ntexp=60#10000\r\n";
  }
  // Replies byte by byte: the lines after the read take a while.
  camera->camera.SetSwitches({.split = 1, .split_gap_ms = 40});
  const size_t before = camera->camera.CommandLog().size();
  session_.Ask("watch");
  session_.Ask("load " + file);
  auto watched = session_.Ask("watched");
  ASSERT_EQ(watched["watched"].size(), 5u);
  EXPECT_GT(watched["watched"][4], 0) << "no progress window";
  EXPECT_EQ(watched["watched"][1], 0) << "main dialog enabled during the load";
  EXPECT_EQ(watched["watched"][3], 0) << "temperature poll allowed during the load";
  EXPECT_EQ(watched["after"], (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(Since(*camera, before), (std::vector<std::string>{"rffp", "tprd=200", "texp=60"}));
}

// The bad-pixel page's "Read from Camera": the camera's list is counted into
// the "Load Data......" window while the program's event loop turns (a tick
// at every turn sees the window), the main dialog disabled meanwhile.
TEST_F(LongCommands, TheBadPixelListLoadsUnderItsWindow) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("family01"), nullptr);
  type.type = "WWZ170MCL-11C";  // camera type 54
  auto camera = Open(type);
  std::map<std::string, std::string> lines;
  const int tabs = session_.Ask("tabs", &lines)["tabcount"].at(0);
  ASSERT_LT(sensorpanel::test::SelectPageTab(session_, "CCameraSaveBadPixelDlg"), tabs)
      << "no tab shows the bad-pixel page";
  const size_t before = camera->camera.CommandLog().size();
  session_.Ask("watch turns");
  session_.Ask("click 1004");
  auto watched = session_.Ask("watched", &lines);
  // Whether the command goes in upper case is the camera type's.
  std::vector<std::string> sent = Since(*camera, before);
  for (std::string& c : sent) std::transform(c.begin(), c.end(), c.begin(), ::toupper);
  EXPECT_EQ(sent, std::vector<std::string>{"BPLT"});
  ASSERT_EQ(watched["loading"].size(), 3u);
  EXPECT_GT(watched["loading"][0], 0) << "the load window was never seen while the list loaded";
  EXPECT_EQ(watched["loading"][1], 0) << "main dialog enabled during the load";
  EXPECT_EQ(watched["loading"][2], 50) << "the bar at the second of two entries";
  EXPECT_EQ(lines["loadcaption"], "Load Data......");
  EXPECT_EQ(watched["after"][0], 1);
  // The page with the camera's list: screenshots/sensorpanel/long/.
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/long";
  std::filesystem::create_directories(shots);
  EXPECT_EQ(session_.Ask("grab " + shots + "/bad_pixels_read.png")["grabbed"], std::vector<int>{1});
}

TEST_F(LongCommands, AParameterFileShowsItsProgressAndStopsAtCancel) {
  sim::CameraType type = *sim::CameraType::Load(TypeFile("alltypes/type02"), nullptr);
  auto camera = Open(type);
  const std::string file =
      std::string(std::getenv("VORN_DATA_DIR")) + "/long_command_test_" +
      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "Type=" << type.type << "\r\nSerial=1\r\nVersion=1\r\nagbe=2#10000\r\nagbo=100#10000\r\nagbe=3#10000\r\n";
  }
  // From here the camera takes commands and never answers: each line would
  // wait 60 s.
  camera->camera.SetSwitches({.silent = true});
  const size_t before = camera->camera.CommandLog().size();
  session_.Ask("watch cancel");
  session_.Ask("load " + file);
  std::map<std::string, std::string> lines;
  auto watched = session_.Ask("watched", &lines);
  ASSERT_EQ(watched["watched"].size(), 5u);
  EXPECT_GT(watched["watched"][4], 0) << "no progress window";
  EXPECT_EQ(lines["caption"], "Camera Data Set...");
  EXPECT_EQ(watched["after"], (std::vector<int>{1, 0, 1}));
  // The line waiting when Cancel was pressed is the last one sent.
  EXPECT_EQ(Since(*camera, before), std::vector<std::string>{"agbe=2"});
}

}  // namespace
