// Sensorpanel in a real X server on the simulated boards: the scan lists the
// boards' cameras and the cameras on the machine's other COM ports, opening
// cameras of three families shows their tabs, and the control terminal talks
// to the open camera.
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera_fixture.h"
#include "screen_keys.h"
#include "screen_session.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pixels of the rectangle that are much darker than white: drawn text.
int DarkPixels(const QImage& img, int x, int y, int w, int h) {
  int n = 0;
  for (int j = std::max(0, y); j < std::min(img.height(), y + h); ++j)
    for (int i = std::max(0, x); i < std::min(img.width(), x + w); ++i) n += qGray(img.pixel(i, j)) < 128;
  return n;
}

// A machine without the ports of earlier runs: the boards get theirs anew.
void ForgetEarlierPorts() {
  using namespace win32;
  for (const char* key : {"SYSTEM\\CurrentControlSet\\Control\\COM Name Arbiter",
                          "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS",
                          "SYSTEM\\CurrentControlSet\\Services\\Portmirror", "SOFTWARE\\MOLB\\Grabstudio",
                          "HARDWARE\\DEVICEMAP\\SERIALCOMM"})
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
}

struct Scan {
  std::map<std::string, std::string> rows;  // port -> "baud | name | sn"
};

class SensorpanelScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetEarlierPorts();
    std::filesystem::remove(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp/SensorpanelTable.ini");
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/screen";
    std::filesystem::create_directories(shots_);
    session_.Start("sensorpanel_screen_test", {SENSORPANEL_PROGRAM, "--script"},
                   {"VORN_DEVICE_HOST=" SENSORPANEL_DEVICE_HOST,
                    "VORN_SIM_FILE=" + std::string(std::getenv("VORN_SOURCE_DIR")) +
                        "/sensorpanel/core/tests/sensorpanel_boards.sim"});
  }

  // Waits until every checked row has reported and returns the rows.
  Scan WaitScan() {
    Scan scan;
    for (int i = 0; i < 300; ++i) {
      std::map<std::string, std::string> lines;
      auto numbers = session_.Ask("rows", &lines);
      scan.rows.clear();
      for (const auto& [name, text] : lines) {
        if (name.rfind("row", 0) != 0) continue;
        size_t bar = text.find(" | ");
        scan.rows[text.substr(0, bar)] = text.substr(bar + 3);
      }
      if (numbers["done"] == std::vector<int>{1}) return scan;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the scan did not end";
    return scan;
  }
  // Runs the scan; rows given are checked and probed as well.
  Scan RunScan(const std::vector<int>& alsoCheck = {}) {
    session_.Ask("scan");
    Scan scan = WaitScan();
    if (alsoCheck.empty()) return scan;
    for (int row : alsoCheck) session_.Ask("check " + std::to_string(row) + " 1");
    session_.Ask("probe");
    return WaitScan();
  }

  int RowOf(const Scan& scan, const std::string& port) {
    int row = 0;
    for (const auto& [name, text] : scan.rows) {
      (void)text;
      if (name == port) return row;
      ++row;
    }
    return -1;
  }

  QImage Shot(const std::string& name) {
    auto where = session_.Ask("where");
    const auto& d = where["dialog"];
    QImage img = session_.ShotUntil(name, d[0] + d[2] / 2, d[1] + 3, screen::Rgb(100, 100, 100));
    std::filesystem::copy_file(session_.Dir() + "/" + name, shots_ + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    return img;
  }

  screen::Session session_;
  std::string shots_;
};

// Probed at once (the "Synchronous probe" box clicked on), a port whose
// camera answers at once and one whose camera says nothing: when the first
// has its camera, the second still reads "Probing...", until its own sweep
// ends with "Unknown".
TEST_F(SensorpanelScreen, APortStillProbedKeepsProbingWhenAnotherEnds) {
  RunScan();
  session_.Ask("scan-cancel");
  PtyCamera fast(TypeFile("family16"), 33, 9600);
  sim::CommandCamera silent(PtyCamera::Load(TypeFile("family29"), 9600));
  silent.SetSwitches({.silent = true});
  sim::PtyLine silentLine(silent);
  win32::MapComPort(34, silentLine.SlavePath());
  for (int com : {33, 34}) {
    std::string name = "COM" + std::to_string(com);
    std::string value = "\\Device\\Serial" + std::to_string(com);
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", value.c_str(),
                           win32::REG_SZ, name.c_str(), static_cast<win32::DWORD>(name.size() + 1));
  }
  Scan scan = RunScan();
  ASSERT_GE(RowOf(scan, "COM34"), 0);
  for (const char* port : {"COM33", "COM34"}) session_.Ask("check " + std::to_string(RowOf(scan, port)) + " 1");
  auto click = [&](int id) {
    std::vector<int> r = session_.Ask("scanrect " + std::to_string(id))["rect"];
    ASSERT_EQ(r.size(), 4u) << id;
    session_.Click(r[0] + 8, r[1] + r[3] / 2);
  };
  const bool wasSync = session_.Ask("scanrect 1230")["checked"] == std::vector<int>{1};
  if (!wasSync) click(1230);  // Synchronous probe
  ASSERT_TRUE(sensorpanel::test::WaitFor([&] { return session_.Ask("scanrect 1230")["checked"] == std::vector<int>{1}; }));
  click(1002);  // Probe
  std::string silentRow;
  bool fastFound = false;
  for (int i = 0; i < 200 && !fastFound; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::map<std::string, std::string> lines;
    session_.Ask("rows", &lines);
    for (const auto& [name, text] : lines) {
      if (text.rfind("COM33 ", 0) == 0) fastFound = text.find("F6K") != std::string::npos;
      if (text.rfind("COM34 ", 0) == 0) silentRow = text;
    }
  }
  ASSERT_TRUE(fastFound) << "the answering port's probe did not end";
  EXPECT_EQ(silentRow, "COM34 | 9600 | Probing... | ") << "the port still probed lost its mark";
  Scan done = WaitScan();
  EXPECT_EQ(done.rows["COM34"], "9600 | Unknown | Unknown");
  if (!wasSync) click(1230);  // as the other cases expect it
  session_.Ask("scan-cancel");
  win32::UnmapComPort(34);
}

TEST_F(SensorpanelScreen, ScanOpenThreeFamiliesAndTerminal) {
  // The first scan starts the simulated boards (and with them the machine's
  // port map); the machine's other ports are listed from then on.
  Scan boards = RunScan();
  ASSERT_EQ(boards.rows.size(), 3u);
  session_.Ask("scan-cancel");

  PtyCamera fast(TypeFile("family16"), 30, 115200);
  sim::CameraType silentType = PtyCamera::Load(TypeFile("family29"), 9600);
  sim::CommandCamera silent(silentType);
  silent.SetSwitches({.silent = true});
  sim::PtyLine silentLine(silent);
  win32::MapComPort(31, silentLine.SlavePath());
  PtyCamera held(TypeFile("family24"), 32);
  win32::HANDLE holder = win32::CreateFileA("\\\\.\\COM32", win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                            win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, win32::INVALID_HANDLE_VALUE);
  for (int com : {30, 31, 32}) {
    std::string name = "COM" + std::to_string(com);
    std::string value = "\\Device\\Serial" + std::to_string(com);
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", value.c_str(),
                           win32::REG_SZ, name.c_str(), static_cast<win32::DWORD>(name.size() + 1));
  }
  // The machine's other ports are not probed until checked.
  Scan scan = RunScan({3, 4, 5});
  EXPECT_EQ(scan.rows["COM10"], "9600 | QE9K5CL-13KF | E95K0242");
  EXPECT_EQ(scan.rows["COM11"], "9600 | XZ47M5CL-6M | Z47M0512");
  EXPECT_EQ(scan.rows["COM12"], "9600 | WWZ213MCL-9C | W213M904");
  EXPECT_EQ(scan.rows["COM30"], "115200 | QF6KCL-101KC | F6K01016");
  EXPECT_EQ(scan.rows["COM31"], "9600 | Unknown | Unknown");
  EXPECT_EQ(scan.rows["COM32"], "9600 | Port Occupied | Unknown");
  QImage scanShot = Shot("scan.png");
  auto where = session_.Ask("where");
  ASSERT_EQ(where["scan"].size(), 4u);
  EXPECT_GT(DarkPixels(scanShot, where["scan"][0], where["scan"][1] + 40, where["scan"][2], where["scan"][3] - 80), 500);
  win32::CloseHandle(holder);

  // Three families: each shows its own tabs, the first page without a click.
  struct Family {
    const char* port;
    int type;
    std::vector<std::string> tabs;
    const char* firstPage;
    const char* shot;
  };
  const Family families[] = {
      {"COM10", 2, {"General", "RGB Balance", "Mono Balance", "Analog Offset", "Advanced", "Gamma Correction"},
       "CCam24_GeneralDlg", "family24.png"},
      {"COM11", 34, {"General", "Image", "Gain && Offset", "Timing", "LUT", "Bad Pixel", "DIP"}, "CCam12_ModeDlg",
       "family12.png"},
      {"COM30", 6, {"General", "Advanced", "White Balance", "LUT", "DIP", "Color Correction"}, "CCam16_GeneralDlg",
       "family16.png"},
  };
  for (const Family& f : families) {
    if (&f != &families[0]) scan = RunScan();
    int row = RowOf(scan, f.port);
    ASSERT_GE(row, 0) << f.port;
    session_.Ask("pick " + std::to_string(row));
    std::map<std::string, std::string> lines;
    auto numbers = session_.Ask("tabs", &lines);
    ASSERT_EQ(numbers["type"], std::vector<int>{f.type}) << f.port;
    EXPECT_EQ(lines["page"], f.firstPage);
    EXPECT_EQ(numbers["visible"], std::vector<int>{1});
    std::string joined;
    for (const std::string& t : f.tabs) joined += (joined.empty() ? "" : ";") + t;
    EXPECT_EQ(lines["tabtitles"], joined) << f.port;
    EXPECT_EQ(numbers["tabcount"], std::vector<int>{static_cast<int>(f.tabs.size())});
    EXPECT_NE(lines["title"].find(f.port), std::string::npos) << lines["title"];
    if (f.type == 2) {
      // Saved from the camera's listing, the file is the golden one.
      std::string saved = std::string(std::getenv("VORN_DATA_DIR")) + "/family24.ini";
      session_.Ask("save " + saved);
      EXPECT_EQ(Read(saved), Read(std::string(std::getenv("VORN_SOURCE_DIR")) +
                                  "/sensorpanel/core/tests/golden/family24.ini"));
    }
    if (f.type == 6) {
      // In Chinese the same tabs carry their Chinese titles, and the tab the
      // user is on stays chosen.
      session_.Ask("select 2");
      std::map<std::string, std::string> before;
      session_.Ask("tabs", &before);
      session_.Ask("menu 32829");
      std::map<std::string, std::string> zh;
      auto zhNumbers = session_.Ask("tabs", &zh);
      EXPECT_EQ(zh["tabtitles"], "常用;高级;白平衡;查找表;数字处理;颜色矫正");
      EXPECT_EQ(zhNumbers["tabsel"], std::vector<int>{2});
      EXPECT_EQ(zh["page"], before["page"]);
      std::map<std::string, std::string> status;
      session_.Ask("status", &status);
      EXPECT_EQ(status["status"], "中英文切换完成");
      Shot("family16_chinese.png");
      session_.Ask("menu 32830");
      session_.Ask("select 0");
    }
    QImage shot = Shot(f.shot);
    auto w = session_.Ask("where");
    const auto& tabs = w["tabs"];
    ASSERT_EQ(tabs.size(), 4u);
    // The tab titles and the stand-in page's title are drawn.
    EXPECT_GT(DarkPixels(shot, tabs[0], tabs[1], tabs[2], 24), 100) << f.shot;
    EXPECT_GT(DarkPixels(shot, tabs[0], tabs[1] + 30, tabs[2], tabs[3] - 30), 50) << f.shot;
  }

  // The terminal sends a line and shows the camera's reply; its text is saved as shown.
  session_.Ask("terminal");
  session_.Ask("term gain");
  std::map<std::string, std::string> out;
  for (int i = 0; i < 50; ++i) {
    session_.Ask("term-output", &out);
    if (out["output"].find(">Ok") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(out["output"], "gain\\r\\ngain=1.00\\r\\n>Ok\\r\\n");
  Shot("terminal.png");
  std::string saved = std::string(std::getenv("VORN_DATA_DIR")) + "/terminal.txt";
  session_.Ask("term-save " + saved);
  EXPECT_EQ(Read(saved), "gain\r\ngain=1.00\r\n>Ok\r\n");
  session_.Ask("term-close");

  // User sets, asked for and sent to the open camera.
  session_.Ask("answer yes");
  session_.Ask("menu 32783");  // Save User1
  std::map<std::string, std::string> status;
  session_.Ask("status", &status);
  EXPECT_EQ(status["status"], "Save Current Parameter to User1 Success");
  session_.Ask("menu 32786");  // Load Factory
  std::vector<std::string> log;  // without the temperature poll's commands
  for (const std::string& line : fast.camera.CommandLog())
    if (line != "TEMP" && line != "temp") log.push_back(line);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), (std::vector<std::string>{"SAVE=1", "LOAD=0", "list"}));
  session_.Ask("answer no");
  // "No" to the question sends nothing.
  const size_t asked = fast.camera.CommandLog().size();
  session_.Ask("menu 32787");  // Load User1
  session_.Ask("menu 32784");  // Save User2
  const std::vector<std::string> after = fast.camera.CommandLog();
  log.clear();
  for (size_t i = asked; i < after.size(); ++i)
    if (after[i] != "TEMP" && after[i] != "temp") log.push_back(after[i]);
  EXPECT_TRUE(log.empty()) << log.front();

  // The transfer progress dialog over the main dialog.
  session_.Ask("progress 35 Download Firmware...");
  Shot("firmware_progress.png");
  session_.Ask("progress-end");

  // A page's parameter conflict: the report over the disabled main dialog
  // until its OK.
  std::map<std::string, std::string> enabled;
  session_.Ask("conflict Line Period|CamLink Mode Tap Number|Please check the following parameters: Line Period\\n"
               "\t\tCamLink Mode Tap Number limits the Line Period to 300 us",
               &enabled);
  EXPECT_EQ(enabled["enabled"], "0");
  EXPECT_EQ(enabled["report"], "1") << "the report's OK stays usable";
  Shot("parameter_conflict.png");
  session_.Ask("conflict-ok", &enabled);
  EXPECT_EQ(enabled["enabled"], "1");

  // The settings lock: set a password, then only that password opens it.
  auto lockShown = [&] {
    for (int i = 0; i < 100; ++i) {
      if (session_.Ask("where").count("lock")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  session_.Ask("post 32902");
  ASSERT_TRUE(lockShown());
  Shot("settings_lock.png");
  session_.Ask("lock Secret1");
  std::map<std::string, std::string> locked;
  session_.Ask("locked", &locked);
  EXPECT_EQ(locked["locked"], "1");
  session_.Ask("post 32902");
  ASSERT_TRUE(lockShown());
  session_.Ask("lock secret1");  // wrong case: refused, the dialog stays
  EXPECT_TRUE(session_.Ask("where").count("lock"));
  session_.Ask("lock Secret1");
  session_.Ask("locked", &locked);
  EXPECT_EQ(locked["locked"], "0");

  // A double click opens the row's camera from its name or serial cell only.
  scan = RunScan();
  const int row11 = RowOf(scan, "COM11");
  ASSERT_GE(row11, 0);
  for (int column : {0, 1}) {
    session_.Ask("dblclick " + std::to_string(row11) + " " + std::to_string(column));
    EXPECT_EQ(session_.Ask("rows").count("done"), 1u) << "column " << column << " opened the camera";
  }
  session_.Ask("dblclick " + std::to_string(row11) + " 3");
  std::map<std::string, std::string> opened;
  EXPECT_EQ(session_.Ask("tabs", &opened)["type"], std::vector<int>{34});
  EXPECT_NE(opened["title"].find("COM11"), std::string::npos) << opened["title"];
  session_.Ask("quit");
}

// With the board library where the installation puts it, the scan, opened
// with a click on the Camera menu and the keys to its first entry, lists the
// default simulation's CoaXPress board as a checked row of its own.
TEST(SensorpanelScan, TheCoaXPressBoardHasItsRow) {
  using namespace win32;
  const std::string data = std::getenv("VORN_DATA_DIR");
  ForgetEarlierPorts();
  const std::string install = data + "/cxp_install";
  std::filesystem::create_directories(install + "/Drivers/Grabcore/x86");
  std::filesystem::copy_file(GRABCORE_LIBRARY, install + "/Drivers/Grabcore/x86/libGrabcore.so",
                             std::filesystem::copy_options::overwrite_existing);
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", REG_SZ, install.c_str(),
                  static_cast<DWORD>(install.size() + 1));
  std::filesystem::create_directories(data + "/Temp");
  screen::Session session;
  session.Start("sensorpanel_screen_cxp", {SENSORPANEL_PROGRAM, "--script"},
                {"VORN_DEVICE_HOST=" SENSORPANEL_DEVICE_HOST}, "1600x1000x24");
  const std::vector<int> camera = session.Ask("menurect 1")["rect"];
  ASSERT_EQ(camera.size(), 4u);
  session.Click(camera[0] + camera[2] / 2, camera[1] + camera[3] / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the menu drops down
  sensorpanel::test::PressDownAndReturn(session);  // Camera Scan
  std::map<std::string, std::string> lines;
  for (int i = 0; i < 300; ++i) {
    lines.clear();
    if (session.Ask("rows", &lines)["done"] == std::vector<int>{1}) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string cxp;
  for (const auto& [name, text] : lines)
    if (name.rfind("row", 0) == 0 && text.rfind("CXP0 | ", 0) == 0) cxp = text;
  // Its probe finds no camera on the simulated board: the row stays, unidentified.
  EXPECT_EQ(cxp.rfind("CXP0 | 9600 | ", 0), 0u) << cxp;
  // Its rate is not chosen: a click and a double click on its Baud Rate cell
  // open no editor, and the cell keeps "9600".
  int cxpRow = -1;
  for (const auto& [name, text] : lines)
    if (name.rfind("row", 0) == 0 && text.rfind("CXP0 | ", 0) == 0) cxpRow = std::atoi(name.c_str() + 3);
  ASSERT_GE(cxpRow, 0);
  const std::vector<int> cell = session.Ask("scancell " + std::to_string(cxpRow) + " 1")["rect"];
  ASSERT_EQ(cell.size(), 4u);
  for (int clicks : {1, 2}) {
    SCOPED_TRACE(clicks);
    session.Click(cell[0] + cell[2] / 2, cell[1] + cell[3] / 2, 1, clicks);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // an editor would show by now
    EXPECT_EQ(session.Ask("scancell " + std::to_string(cxpRow) + " 1")["editors"], std::vector<int>{0});
  }
  lines.clear();
  session.Ask("rows", &lines);
  EXPECT_EQ(lines["row" + std::to_string(cxpRow)].rfind("CXP0 | 9600 | ", 0), 0u);
  QImage shot = session.Shot("camera_scan_cxp.png");
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/screen";
  std::filesystem::create_directories(shots);
  shot.save(QString::fromStdString(shots + "/camera_scan_cxp.png"));
  session.Ask("scan-cancel");
  session.Ask("quit");
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio");
}

}  // namespace
