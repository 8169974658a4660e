// A fresh machine: an empty registry and data folder, the installation step,
// then each installed program started as a user starts it, under an X server
// of its own. Each case has its own registry, data and runtime folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTreeWidget>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "flashkeeper_app.h"
#include "main_window.h"
#include "screen_session.h"
#include "vornc/vornc.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/system.h"


namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command line; answers its exit code and what it printed.
int Shell(const std::string& command, std::string* output = nullptr) {
  const std::string out = Env("VORN_RUNTIME_DIR") + "/command.txt";
  int status = std::system((command + " > " + out + " 2>&1").c_str());
  if (output) *output = ReadFile(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Value(const char* key, const char* name) {
  char data[1024] = {};
  win32::DWORD size = sizeof data;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, key, name, win32::RRF_RT_REG_SZ, nullptr, data, &size) !=
      win32::ERROR_SUCCESS)
    return "(none)";
  return data;
}

void SetValue(const char* key, const char* name, const std::string& text) {
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, key, name, win32::REG_SZ, text.c_str(),
                         static_cast<win32::DWORD>(text.size() + 1));
}

// Waits until a window of this title is on the screen of the display (Qt
// also names an unmapped leader window after the program).
bool WaitForWindow(const std::string& display, const std::string& title) {
  for (int i = 0; i < 200; ++i) {
    std::string tree;
    Shell("xwininfo -display " + display + " -root -tree", &tree);
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"" + title + "\"") == std::string::npos) continue;
      std::istringstream words(line);
      std::string id, info;
      words >> id;
      Shell("xwininfo -display " + display + " -id " + id, &info);
      if (info.find("IsViewable") != std::string::npos) return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

constexpr const char* kGrabstudio = "SOFTWARE\\MOLB\\Grabstudio";
constexpr const char* kVornC = "SOFTWARE\\MOLB\\VornC";
constexpr const char* kVornLibrary = "SOFTWARE\\MOLB\\VornLibrary";
constexpr const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class FirstStart : public ::testing::Test {
 protected:
  // A machine of its own for the case, empty, then installed.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    base_ = fs::path(Env("VORN_BINARY_DIR")) / "testroot" / "install_first_start_test" / name;
    fs::remove_all(base_);
    fs::create_directories(base_ / "run");
    setenv("VORN_REGISTRY_FILE", (base_ / "registry.dat").c_str(), 1);
    setenv("VORN_RUNTIME_DIR", (base_ / "run").c_str(), 1);
    setenv("VORN_DATA_DIR", (base_ / "data").c_str(), 1);
    root_ = base_ / "data" / "ProgramFiles" / "Vorn";
    shots_ = fs::path(Env("VORN_BINARY_DIR")) / "screenshots" / "first-start";
    fs::create_directories(shots_);
    ASSERT_EQ(Shell(INSTALL_TOOL, &installed_), 0) << installed_;
  }

  // The default simulation with a serial number of this case for its GigE
  // Vision camera (other processes of the machine serve theirs); empty when
  // the simulation has none.
  std::string OwnGigeSerial() {
    const std::string serial = "FIRST" + std::to_string(getpid()), line = "serial = VORNSIM01";
    std::string sim = ReadFile(Env("VORN_SIM_FILE"));
    const size_t at = sim.find(line);
    if (at == std::string::npos) return {};
    sim.replace(at, line.size(), "serial = " + serial);
    std::ofstream(base_ / "first.sim") << sim;
    setenv("VORN_SIM_FILE", (base_ / "first.sim").c_str(), 1);
    return serial;
  }

  fs::path Bin(const char* program) const { return root_ / "Grabstudio" / "Bin" / program; }

  void KeepShot(screen::Session& session, const std::string& name) {
    session.Shot(name);
    fs::copy_file(session.Dir() + "/" + name, shots_ / name, fs::copy_options::overwrite_existing);
  }

  fs::path base_, root_, shots_;
  std::string installed_;
};

TEST_F(FirstStart, InstallationWritesWhatTheProgramsRead) {
  const std::string grabstudio = (root_ / "Grabstudio").string(), vornc = (root_ / "VornC").string();
  const struct {
    const char* key;
    const char* name;
    std::string want;
  } values[] = {
      {kGrabstudio, "Directory", grabstudio},
      {kGrabstudio, "Initialize", "1"},
      {kVornC, "Directory", vornc},
      {kVornLibrary, "Directory", vornc},
      {kEnvironment, "VORNC_ROOT", vornc},
      {kEnvironment, "VORNC_GENICAM_ROOT", (root_ / "GenICam").string()},
  };
  for (const auto& v : values) EXPECT_EQ(Value(v.key, v.name), v.want) << v.key << "\\" << v.name;
  win32::DWORD version = 0, size = sizeof version;
  ASSERT_EQ(win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, kGrabstudio, "Version", win32::RRF_RT_REG_DWORD, nullptr,
                                &version, &size),
            win32::ERROR_SUCCESS);
  EXPECT_GE(version >> 24, 16u);  // the full feature level

  // The files where the programs look for them, following the values.
  const fs::path files[] = {
      fs::path(grabstudio) / "Dll/C/x86/libGrabcore.so",
      fs::path(grabstudio) / "Drivers/Grabcore/x86/libGrabcore.so",
      fs::path(grabstudio) / "Drivers/CameraLinkCom/Portmirror.inf",
      fs::path(vornc) / "Bin/Com/Win32/libWirehub.so",
      root_ / "GenICam/CLProtocol/x64/libRegbridge.so",
      fs::path(win32::HostPath(Value("Software\\CameraLink", "CLSERIALPATH"))) / "libclsergen.so",
  };
  for (const fs::path& f : files) EXPECT_TRUE(fs::exists(f)) << f;
  for (const char* folder : {"Grabstudio/Doc", "Grabstudio/CamFiles", "VornC/Doc", "VornC/bin/Language",
                             "Grabstudio/Bin/Resource", "Grabstudio/Firmware/FrameGrabber/CameraLink"})
    EXPECT_TRUE(fs::is_directory(root_ / folder)) << folder;
  // The virtual COM ports of the three Camera Link ports.
  win32::HANDLE com = win32::CreateFileA("\\\\.\\COM10", win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                         win32::OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(com, win32::INVALID_HANDLE_VALUE);
  if (com != win32::INVALID_HANDLE_VALUE) win32::CloseHandle(com);

  // Again: nothing changes.
  std::string again;
  ASSERT_EQ(Shell(INSTALL_TOOL, &again), 0) << again;
  EXPECT_EQ(again.find("install: set "), std::string::npos) << again;
  EXPECT_EQ(again.find("install: changed "), std::string::npos) << again;

  // A value set by hand stays unless asked, and the step says so.
  SetValue(kVornC, "Directory", "/opt/elsewhere");
  std::string refused;
  EXPECT_EQ(Shell(INSTALL_TOOL, &refused), 1) << refused;
  EXPECT_NE(refused.find("/opt/elsewhere"), std::string::npos) << refused;
  EXPECT_EQ(Value(kVornC, "Directory"), "/opt/elsewhere");
  std::string forced;
  EXPECT_EQ(Shell(std::string(INSTALL_TOOL) + " --force", &forced), 0) << forced;
  EXPECT_EQ(Value(kVornC, "Directory"), vornc);

  // Removal: the folder and the step's values go; a value set by hand, the
  // logs and other files of the data folder stay.
  SetValue(kVornLibrary, "Directory", "/opt/library");
  std::ofstream(base_ / "data" / "mine.txt") << "kept";
  std::string removed;
  EXPECT_EQ(Shell(std::string(INSTALL_TOOL) + " --remove", &removed), 0) << removed;
  EXPECT_FALSE(fs::exists(root_));
  EXPECT_EQ(Value(kGrabstudio, "Directory"), "(none)");
  EXPECT_EQ(Value(kEnvironment, "VORNC_ROOT"), "(none)");
  EXPECT_EQ(Value(kVornLibrary, "Directory"), "/opt/library");
  EXPECT_TRUE(fs::exists(base_ / "data" / "mine.txt"));
  EXPECT_TRUE(fs::is_directory(base_ / "data" / "Dededaz_O" / "Grabber"));

  // A folder the step did not make is neither installed into nor removed.
  fs::create_directories(root_);
  std::ofstream(root_ / "notes.txt") << "someone's";
  EXPECT_EQ(Shell(INSTALL_TOOL), 1);
  EXPECT_EQ(Shell(std::string(INSTALL_TOOL) + " --remove"), 1);
  EXPECT_TRUE(fs::exists(root_ / "notes.txt"));
  // Forced into it, a removal takes back the step's links and leaves the rest.
  ASSERT_EQ(Shell(std::string(INSTALL_TOOL) + " --force", &forced), 0) << forced;
  EXPECT_TRUE(fs::exists(root_ / "Grabstudio/Dll/C/x86/libGrabcore.so"));
  EXPECT_EQ(Shell(std::string(INSTALL_TOOL) + " --remove", &removed), 0) << removed;
  EXPECT_TRUE(fs::exists(root_ / "notes.txt"));
  EXPECT_FALSE(fs::exists(root_ / "Grabstudio"));
  EXPECT_FALSE(fs::exists(root_ / "installation.txt"));
  EXPECT_EQ(Value(kGrabstudio, "Directory"), "(none)");
}

TEST_F(FirstStart, TracelookShowsTheGrabThatRanBefore) {
  ASSERT_EQ(Shell(Bin("grab").string() + " -n 3 -o " + (base_ / "last.png").string()), 0);
  const std::string log = ReadFile(base_ / "data" / "Dededaz_O" / "Grabber" / "Logs0.txt");
  ASSERT_NE(log.find("Grabcore"), std::string::npos) << log;

  screen::Session session;
  session.Start("install_first_start_test/tracelook", {Bin("Tracelook").string(), "--script"});
  std::map<std::string, std::vector<int>> count;
  for (int i = 0; i < 100; ++i) {
    count = session.Ask("count");
    if (count["count"].size() == 3 && count["count"][1] > 0) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(count["count"].size(), 3u) << "no answer: the viewer ended";
  EXPECT_GT(count["count"][1], 0);  // records of the grab's log
  EXPECT_EQ(count["count"][2], 0);  // none skipped
  std::map<std::string, std::string> row;
  session.Ask("row 0", &row);
  // level, thread, time, message, source file, line: the message is the grab's.
  std::vector<std::string> fields;
  std::istringstream columns(row["row"]);
  for (std::string f; std::getline(columns, f, '\t');) fields.push_back(f);
  ASSERT_GE(fields.size(), 4u) << row["row"];
  EXPECT_NE(log.find(fields[3]), std::string::npos) << fields[3];
  KeepShot(session, "tracelook.png");
  session.Ask("quit");
}

// How many cameras of this serial number the camera library lists (the list
// the viewer and the address tool show).
int CamerasListed(const std::string& serial) {
  if (ZunManInitialize() != 0) return -1;
  uint32_t count = 0;
  if (ZunManGetDeviceCount(&count) != 0) return -1;
  int n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ZUN_DEVICE_INFO info{};
    n += ZunManGetDeviceInfo(i, &info) == 0 && serial == info.serial;
  }
  return n;
}

TEST_F(FirstStart, FlashkeeperShowsItsWindowWithTheBoards) {
  const std::string serial = OwnGigeSerial();
  ASSERT_FALSE(serial.empty()) << "the default simulation has no GigE Vision camera";

  // The installed program stays up: its window is on the screen.
  screen::Child xvfb, program;
  const std::string display = screen::StartXServer(xvfb);
  ASSERT_FALSE(display.empty());
  screen::Spawn(program, {Bin("Flashkeeper").string()}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_FONT_DPI=96"});
  ASSERT_TRUE(WaitForWindow(display, "Flashkeeper")) << "no Flashkeeper window (ended on its first start?)";
  std::this_thread::sleep_for(500ms);  // the list fills on the first paint
  EXPECT_EQ(Shell("import -display " + display + " -window root " + (shots_ / "flashkeeper.png").string()), 0);
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "Flashkeeper ended";

  // The first program that started the simulated boards serves the camera.
  EXPECT_EQ(CamerasListed(serial), 1);

  // Its list, read through the window as the program builds it on this machine:
  // a second program at once, which still sees the camera served by the first.
  int argc = 1;
  char name[] = "Flashkeeper";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  flashkeeper::FlashkeeperApp app(argc, argv);
  flashkeeper::MainWindow window;
  ASSERT_TRUE(window.showWindow());
  auto* tree = window.findChild<QTreeWidget*>("treeWidget_board");
  ASSERT_NE(tree, nullptr);
  // Both Camera Link boards, the CoaXPress and the 10-GigE Vision board.
  EXPECT_GE(tree->topLevelItemCount(), 4);
  int versions = 0;
  std::string texts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const std::string text = tree->topLevelItem(i)->text(1).toStdString();
    texts += text + "\n";
    versions += std::regex_search(text, std::regex(" [0-9]+\\.[0-9]+\\.[0-9]+"));
  }
  EXPECT_GT(versions, 0) << texts;
  EXPECT_EQ(CamerasListed(serial), 1);
}

TEST_F(FirstStart, PortwardenListsTheChannelsWithTheirPorts) {
  screen::Session session;
  session.Start("install_first_start_test/portwarden", {Bin("Portwarden").string(), "--script"});
  std::string listed;
  for (int i = 0; i < 100; ++i) {
    // Each answer line is "row <channel> | <port>"; the map keeps the last.
    std::map<std::string, std::string> lines;
    session.Ask("rows", &lines);
    listed = lines["row"];
    if (!listed.empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(listed.find("Frame Grabber"), std::string::npos) << listed;
  // A click on a channel shows its port: the three Camera Link channels have
  // the ports the installation gave them, from COM10 up in board port order.
  for (int row : {0, 1, 2}) {
    session.Ask("select " + std::to_string(row));
    std::map<std::string, std::string> current;
    session.Ask("current", &current);
    EXPECT_EQ(current["current"], "COM" + std::to_string(10 + row)) << "row " << row;
  }
  KeepShot(session, "portwarden.png");
  session.Ask("quit");
}

// The serial-detection dialog has no command mode: the installed program is
// started, its window looked for, and its screen kept.
TEST_F(FirstStart, LinkpickerStartsWithItsWindow) {
  screen::Child xvfb, program;
  const std::string display = screen::StartXServer(xvfb);
  ASSERT_FALSE(display.empty());
  screen::Spawn(program, {Bin("Linkpicker").string()}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_FONT_DPI=96"});
  ASSERT_TRUE(WaitForWindow(display, "Linkpicker")) << "no Linkpicker window";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Shell("import -display " + display + " -window root " + (shots_ / "linkpicker.png").string()), 0);
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "Linkpicker ended";
}

TEST_F(FirstStart, NetassignShowsTheSimulatedGigECamera) {
  // This process starts the simulated boards first and so serves the camera.
  const std::string serial = OwnGigeSerial();
  ASSERT_FALSE(serial.empty()) << "the default simulation has no GigE Vision camera";
  ASSERT_EQ(CamerasListed(serial), 1);
  screen::Child xvfb, program;
  const std::string display = screen::StartXServer(xvfb);
  ASSERT_FALSE(display.empty());
  screen::Spawn(program, {Bin("Netassign").string()}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_FONT_DPI=96"});
  ASSERT_TRUE(WaitForWindow(display, "Netassign")) << "no Netassign window";
  // The first listing waits for the cameras' answers; then the camera list
  // (the upper pane, white while empty) holds the camera in a row below its
  // adapter's.
  const std::string shot = (shots_ / "netassign.png").string();
  int drawn = 0;
  for (int i = 0; i < 60 && drawn < 100; ++i) {
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(Shell("import -display " + display + " -window root " + shot), 0);
    const QImage image(QString::fromStdString(shot));
    drawn = 0;
    for (int y = 77; y < 330 && y < image.height(); ++y)
      for (int x = 10; x < 680 && x < image.width(); ++x) drawn += qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_GE(drawn, 100) << "no camera in the list";
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "Netassign ended";
  EXPECT_EQ(CamerasListed(serial), 1);
}

#ifdef SENSORPANEL_PROGRAM
TEST_F(FirstStart, SensorpanelOpensTheLineScanCameraOnCom10) {
  screen::Session session;
  session.Start("install_first_start_test/sensorpanel", {Bin("Sensorpanel").string(), "--script"});
  session.Ask("scan");
  std::map<std::string, std::string> rows;
  for (int i = 0; i < 300; ++i) {
    rows.clear();
    if (session.Ask("rows", &rows)["done"] == std::vector<int>{1}) break;
    std::this_thread::sleep_for(100ms);
  }
  // The rows name port, baud rate, model and serial number: those of the
  // camera type behind the first board (sim/camera/types/family24.ini).
  int com10 = -1;
  for (const auto& [key, text] : rows)
    if (key.rfind("row", 0) == 0 && text.rfind("COM10 |", 0) == 0) com10 = std::stoi(key.substr(3));
  ASSERT_GE(com10, 0);
  EXPECT_NE(rows["row" + std::to_string(com10)].find("| QE9K5CL-13KF |"), std::string::npos)
      << rows["row" + std::to_string(com10)];
  session.Ask("pick " + std::to_string(com10));
  std::map<std::string, std::string> tabs;
  auto numbers = session.Ask("tabs", &tabs);
  EXPECT_EQ(numbers["visible"], std::vector<int>{1});
  EXPECT_EQ(tabs["tabtitles"].rfind("General;", 0), 0u) << tabs["tabtitles"];
  // The parameters come from the camera: its saved listing holds the type's values.
  const fs::path saved = base_ / "data" / "com10.ini";
  session.Ask("save " + saved.string());
  const std::string listing = ReadFile(saved);
  EXPECT_NE(listing.find("QE9K5CL-13KF"), std::string::npos) << listing;
  EXPECT_NE(listing.find("E95K0242"), std::string::npos) << listing;
  KeepShot(session, "sensorpanel.png");
  // A setting sent through the opened port is answered by the camera and is in
  // its next listing.
  EXPECT_EQ(session.Ask("send tprd=2500")["result"], (std::vector<int>{1, 0}));
  session.Ask("save " + saved.string());
  const std::string changed = ReadFile(saved);
  EXPECT_NE(changed.find("tprd=2500"), std::string::npos) << changed;
  session.Ask("quit");
}
#endif

#ifdef FRAMESCOPE_PROGRAM
TEST_F(FirstStart, FramescopeListsTheCameraLinkBoardAndTheGigECamera) {
  // This process starts the simulated boards first and so serves the camera.
  const std::string serial = OwnGigeSerial();
  ASSERT_FALSE(serial.empty()) << "the default simulation has no GigE Vision camera";
  ASSERT_EQ(CamerasListed(serial), 1);
  screen::Session session;
  session.Start("install_first_start_test/framescope", {Bin("Framescope").string(), "--script"});
  // The first listing runs after the window shows. The first Camera Link
  // board is an entry of its own; the camera is a row under its adapter's entry.
  bool board = false, camera = false;
  std::string rows;
  for (int i = 0; i < 300 && !(board && camera); ++i) {
    if (i) std::this_thread::sleep_for(100ms);
    std::map<std::string, std::string> lines;
    session.Ask("devices", &lines);
    rows.clear();
    board = camera = false;
    for (const auto& [key, text] : lines) {
      rows += key + " " + text + "\n";
      const bool under = key.find('.') != std::string::npos;
      board |= !under && text == "CameraLink - Board #0";
      camera |= under && text.find(serial) != std::string::npos;
    }
  }
  EXPECT_TRUE(board) << rows;
  EXPECT_TRUE(camera) << rows;
  KeepShot(session, "framescope.png");
  session.Ask("quit");
}
#endif

}  // namespace
