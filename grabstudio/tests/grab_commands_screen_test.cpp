// Grabstudio's grab commands in a real X server on the simulated Camera Link
// board: the pixel-clock pane shows the board's clock, a fixed frame-buffer
// count from the settings reaches the board, a camera power notice of a Camera
// Link board changes nothing, a second stop and a grab asked for while a stop
// runs are refused, Software Trigger is offered only while a grab runs with a
// camera-control output on the software trigger; a refused frame-buffer
// count on a CoaXPress board leaves the status poll running; without a board
// the commands say so.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GrabcoreParams.h"
#include "application.h"
#include "configuration_files.h"
#include "grabstudio_doc.h"
#include "notices.h"
#include "screen_session.h"
#include "win32/registry.h"

namespace grabstudio {
namespace {

// The program's "StatusInfo" buffer settings for the test's run; the
// defaults again afterwards, so later runs count their buffers themselves.
class BufferSettings {
 public:
  BufferSettings(int automatic, int count) : profile_(kProfileRegistryKey, "Grabstudio") { Write(automatic, count); }
  ~BufferSettings() { Write(1, 5); }
  void Write(int automatic, int count) {
    EXPECT_TRUE(profile_.WriteInt("StatusInfo", "BufferAuto", automatic));
    EXPECT_TRUE(profile_.WriteInt("StatusInfo", "BufferCount", count));
  }

 private:
  RegistryProfile profile_;
};

class GrabCommandsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORN_SIM_FILE",
           (std::string(std::getenv("VORN_SOURCE_DIR")) + "/grabstudio/tests/workbench_boards.sim").c_str(), 1);
  }
  bool WaitUntil(const std::function<bool()>& done, int seconds = 20) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  // Asks `command`, keeping the message boxes the program showed meanwhile.
  std::map<std::string, std::string> Ask(const std::string& command) {
    std::map<std::string, std::string> lines;
    session.Ask(command, &lines);
    if (!lines["msgbox"].empty()) boxes.push_back(lines["msgbox"]);
    return lines;
  }
  std::string Log() { return Ask("messages")["log"]; }
  bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }
  bool Grabbing() { return session.Ask("frames")["grabbing"].at(0) != 0; }
  int BufferCount() {
    const std::vector<int> answer = session.Ask("info " + std::to_string(VRN_FRAME_BUFFER_COUNT))["info"];
    return answer.size() == 2u && answer[1] == 1 ? answer[0] : -1;
  }
  // Declared before the session: restored once the program, which writes its
  // settings as it ends, has ended.
  std::optional<BufferSettings> buffers;
  screen::Session session;
  std::vector<std::string> boxes;
};

TEST_F(GrabCommandsScreen, FixedBufferCountAndCameraLinkPower) {
  buffers.emplace(0, 3);
  session.Start("../screenshots/grabstudio", {GRABSTUDIO_PROGRAM, "--script"}, {"LIBGL_ALWAYS_SOFTWARE=1"});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Output Message"); }, 60)) << Log();
  // The status poll keeps the pixel-clock pane at the board's measured clock.
  const std::vector<int> clock = session.Ask("info " + std::to_string(0x10000055))["info"];
  ASSERT_EQ(clock.size(), 2u);
  const std::string clockText = "Pixel Clock " + std::to_string(clock[0]) + " MHz";
  EXPECT_TRUE(WaitUntil([&] { return Ask("pane 2")["pane"].rfind(clockText, 0) == 0; }, 5))
      << Ask("pane 2")["pane"] << " | " << clockText;

  // "BufferAuto" off: the count is "BufferCount", whatever the frame size.
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Grabbing(); })) << Log();
  // A camera power loss on a Camera Link board writes nothing and the grab goes on.
  const std::string before = Log();
  session.Ask("notice " + std::to_string(WM_CAMERA_POWER));  // handled before the answer
  EXPECT_EQ(Log(), before);
  EXPECT_TRUE(Grabbing());
  // A second Grab (Stop) while the first one runs is refused with a line.
  EXPECT_FALSE(LogHas("The Grab Stop process is running."));
  session.Ask("command 32799\ncommand 32799");  // Grab (Stop) twice
  EXPECT_TRUE(LogHas("The Grab Stop process is running.")) << Log();
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); })) << Log();
  EXPECT_EQ(BufferCount(), 3);

  // A grab asked for while a stop runs (sent with the stop, so that the stop
  // cannot end first) is answered by a box naming the running stop.
  const struct {
    const char* command;
    const char* box;
  } busy[] = {
      {"command 32798", "Grabstudio | Grab(continuouse) process is running.Please wait..."},  // Continuous
      {"command 32797", "Grabstudio | Grab(continuous) process is running.Please wait..."},   // 1 Shot
  };
  for (const auto& b : busy) {
    session.Ask("command 32798");
    ASSERT_TRUE(WaitUntil([&] { return Grabbing(); })) << Log();
    EXPECT_EQ(Ask(std::string("command 32799\n") + b.command)["msgbox"], b.box) << b.command;
    ASSERT_TRUE(WaitUntil([&] { return Ask("frames")["idle"] == "1 1" && !Grabbing(); })) << Log();
  }

  // Software Trigger is offered only during a grab and with a camera-control
  // output on the software trigger (CC1 source 5, from a configuration file).
  const std::string data = std::getenv("VORN_DATA_DIR");
  std::filesystem::create_directories(data);
  const std::string file = data + "/software_trigger.trcf";
  {
    WorkbenchState app;
    CGrabstudioDoc doc(app);
    ASSERT_EQ(VornSetInfo(doc.board, VRN_CC1_SOURCE, 5), 1);
    ASSERT_EQ(SaveConfigurationFile(doc, file), "Save configuration successful!");
  }
  session.Ask("dialog 32772 " + file);  // File -> Open Configuration File
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); })) << Log();
  auto softwareTrigger = [&] {
    std::vector<int> at;
    EXPECT_TRUE(WaitUntil([&] { return (at = session.Ask("menu Run")["at"]).size() == 2u; }, 5));
    if (at.size() != 2u) return -1;
    session.Click(at[0], at[1]);
    std::map<std::string, std::vector<int>> entry;
    EXPECT_TRUE(WaitUntil([&] { return (entry = session.Ask("menu Software Trigger"))["enabled"].size() == 1u; }, 5));
    session.Ask("key 16777216");  // Escape
    return entry["enabled"].empty() ? -1 : entry["enabled"][0];
  };
  EXPECT_EQ(softwareTrigger(), 0);
  EXPECT_EQ(session.Ask("info " + std::to_string(VRN_CC1_SOURCE))["info"], (std::vector<int>{5, 1})) << Log();
  session.Ask("command 32798");
  ASSERT_TRUE(WaitUntil([&] { return Grabbing(); })) << Log();
  EXPECT_EQ(softwareTrigger(), 1);
  session.Ask("command 32973");  // Run -> Software Trigger: the board takes it
  EXPECT_FALSE(LogHas("Software trigger start")) << Log();
  session.Ask("command 32799");
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); })) << Log();
  session.Ask("quit");
}

// A board whose link trained narrower than it needs: the warning comes once
// after the board was opened, and later refreshes of the pane only show the link.
// Its line-scan camera sends a pixel clock but no line or frame valid: the
// status poll colours the line-valid pane without a word; Calibration names
// the line signal only (a line-scan camera has no frame signal) and fails.
TEST_F(GrabCommandsScreen, AnInsufficientLinkWarnsOnce) {
  // The case's data folder does not exist before its program first ran.
  const std::string data = std::getenv("VORN_DATA_DIR");
  std::filesystem::create_directories(data);
  const std::string sim = data + "/narrow_link.sim";
  {
    std::ifstream in(std::string(std::getenv("VORN_SOURCE_DIR")) + "/grabstudio/tests/workbench_boards.sim");
    std::ofstream out(sim);
    out << in.rdbuf() << "fault.narrow_link = 1\nfault.stalled_camera = 1\n";
    ASSERT_TRUE(out.flush()) << sim;
  }
  setenv("VORN_SIM_FILE", sim.c_str(), 1);
  session.Start("../screenshots/grabstudio", {GRABSTUDIO_PROGRAM, "--script"}, {"LIBGL_ALWAYS_SOFTWARE=1"});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Output Message") && !boxes.empty(); }, 30)) << Log() << " | " << Ask("pane 14")["pane"];
  for (int i = 0; i < 2; ++i) Ask("notice " + std::to_string(WM_UPDATE_PCIE_STATE));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "Grabstudio | Warning : The line link is insufficient. It is recommended to replace the board or slot."});
  EXPECT_EQ(Ask("pane 14")["pane"], "PCIe State: 2.5GT/s x1");

  const std::string good = "4161280", bad = "1376511";  // RGB(0, 127, 63), RGB(255, 0, 21)
  ASSERT_TRUE(WaitUntil([&] { return Ask("pane 18")["colour"] == bad; }, 5));
  EXPECT_EQ(Ask("pane 20")["enabled"], "0");  // no frame-valid signal to show
  EXPECT_NE(Ask("pane 20")["colour"], bad);
  EXPECT_EQ(Ask("pane 16")["colour"], good);
  EXPECT_EQ(Log().find("signal invalid"), std::string::npos) << Log();
  session.Ask("command 32800");  // Run -> Calibration
  const std::string log = Log();
  EXPECT_NE(log.find("Line signal invalid"), std::string::npos) << log;
  EXPECT_EQ(log.find("Frame signal invalid"), std::string::npos) << log;
  EXPECT_EQ(log.find("Pixel clock signal invalid"), std::string::npos) << log;
  EXPECT_EQ(log.find("Calibration Pass"), std::string::npos) << log;
  session.Ask("quit");
}

// A CoaXPress board takes at most 32 frame buffers. With "BufferAuto" off and
// "BufferCount" 33, Grab (Continuous) is refused with the count and the frame
// size, and the camera status poll, stopped for the start, runs again: a link
// speed the board reports after the refusal reaches its pane. Calibration is
// not offered on a CoaXPress board.
TEST_F(GrabCommandsScreen, ARefusedBufferCountKeepsTheStatusPoll) {
  const std::string data = std::getenv("VORN_DATA_DIR");
  std::filesystem::create_directories(data);
  const std::string sim = data + "/coaxpress.sim";
  {
    std::ofstream out(sim);
    out << "[cxp]\nmodel = 0x02\nfirmware_type = 1\nrevision = 0x59\nlinks = 4\nwidth = 1024\nheight = 1024\n"
           "bytes_per_pixel = 3\nfps = 30\n";
    ASSERT_TRUE(out.flush()) << sim;
  }
  setenv("VORN_SIM_FILE", sim.c_str(), 1);
  buffers.emplace(0, 33);
  session.Start("../screenshots/grabstudio", {GRABSTUDIO_PROGRAM, "--script"}, {"LIBGL_ALWAYS_SOFTWARE=1"});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Output Message"); }, 60)) << Log();
  auto pane16 = [&] { return Ask("pane 16")["pane"]; };
  // The camera's link, bit 4 of the port's status word, with speed code 0.
  ASSERT_TRUE(WaitUntil([&] { return pane16() == "1.25G"; }, 10)) << pane16();

  session.Ask("command 32798");  // Grab (Continuous)
  const std::vector<int> size = session.Ask("info " + std::to_string(VRN_FRAME_SIZE_LOW))["info"];
  ASSERT_EQ(size.size(), 2u);
  EXPECT_TRUE(LogHas("Allocate Virtual Memory Fail.<Frame Count:33 Frame Size:" + std::to_string(size[0]) + ">"))
      << Log();
  EXPECT_FALSE(Grabbing());

  // Send Command: the port's status word now reports speed code 3, the link still up.
  session.Ask("command 32964");
  session.Ask("text 32964 1295 10028");
  session.Ask("text 32964 1296 13");
  session.Ask("click 32964 1090");  // Write
  EXPECT_TRUE(WaitUntil([&] { return pane16() == "5Gbps"; }, 5)) << pane16();
  EXPECT_EQ(Ask("pane 16")["colour"], "4161280");  // RGB(0, 127, 63)
  // The link drops (bit 4 clear): the pane says so in the bad colour.
  session.Ask("text 32964 1296 3");
  session.Ask("click 32964 1090");
  EXPECT_TRUE(WaitUntil([&] { return pane16() == "Disconncet"; }, 5)) << pane16();
  EXPECT_EQ(Ask("pane 16")["colour"], "1376511");  // RGB(255, 0, 21)
  session.Ask("close 32964");
  // A camera power loss on a CoaXPress board is written and runs Grab (Stop).
  session.Ask("notice " + std::to_string(WM_CAMERA_POWER));
  EXPECT_TRUE(LogHas("Camera is Power off")) << Log();
  ASSERT_TRUE(WaitUntil([&] { return Ask("frames")["idle"] == "1 1"; })) << Log();

  // Run -> Calibration is greyed.
  std::vector<int> at;
  ASSERT_TRUE(WaitUntil([&] { return (at = session.Ask("menu Run")["at"]).size() == 2u; }, 5));
  session.Click(at[0], at[1]);
  std::map<std::string, std::vector<int>> entry;
  ASSERT_TRUE(WaitUntil([&] { return (entry = session.Ask("menu Calibration"))["enabled"].size() == 1u; }, 5));
  session.Shot("coaxpress_run_menu.png");
  EXPECT_EQ(entry["enabled"], std::vector<int>{0});
  session.Ask("key 16777216");  // Escape
  session.Ask("quit");
}

// Without a board every grab command and Calibration says so in the message pane.
TEST_F(GrabCommandsScreen, WithoutABoardTheCommandsSaySo) {
  const std::string data = std::getenv("VORN_DATA_DIR");
  std::filesystem::create_directories(data);
  const std::string sim = data + "/no_board.sim";
  ASSERT_TRUE(std::ofstream(sim).flush()) << sim;
  setenv("VORN_SIM_FILE", sim.c_str(), 1);
  session.Start("../screenshots/grabstudio", {GRABSTUDIO_PROGRAM, "--script"}, {"LIBGL_ALWAYS_SOFTWARE=1"});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("No device has been selected."); }, 60)) << Log();
  auto count = [&](const std::string& text) {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  session.Ask("command 32797");  // Grab (1 Shot)
  EXPECT_EQ(count("Board has not been selected."), 1) << Log();
  session.Ask("command 32798");  // Grab (Continuous)
  EXPECT_EQ(count("Board has not been opened."), 1) << Log();
  session.Ask("command 32799");  // Grab (Stop)
  EXPECT_EQ(count("Board has not been selected."), 2) << Log();
  session.Ask("command 32800");  // Calibration
  EXPECT_EQ(count("Board has not been selected."), 3) << Log();
  EXPECT_EQ(count("Calibration Pass"), 0) << Log();
  EXPECT_FALSE(Grabbing());
  session.Ask("quit");
}

}  // namespace
}  // namespace grabstudio
