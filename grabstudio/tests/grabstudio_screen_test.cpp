// Grabstudio in a real X server on the simulated Camera Link board: the
// configuration file named on the command line fits the board to its camera,
// a continuous grab shows the camera's frames in the main image window and
// counts them in the status panes, the stopped frame is on the screen pixel
// for pixel, "Save Image" writes it and a one-shot grab takes one more; the
// toolbar holds the entries of the installed feature level; the configuration
// sheet applies, and the analysis tools and panes follow a live grab.
#include <QImage>
#include <opencv2/imgcodecs.hpp>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>

#include "application.h"
#include "configuration_files.h"
#include "grabstudio_doc.h"
#include "screen_session.h"
#include "test_support.h"
#include "win32/registry.h"

namespace grabstudio {
namespace {

using screen::At;

// A configuration file for the test's camera (256 x 64, 8-bit mono, 100/s),
// or for a camera of 8-bit colour samples (`channels` 3 or 4), or of a Bayer
// mosaic (`bayerPattern` 1 to 4); `taps` and `width` change the tap number
// and the image width.
std::string WriteCameraConfiguration(int channels = 1, const std::string& name = "camera.trcf",
                                     int bayerPattern = 0, bool lineScan = false, int taps = 1, int width = 256) {
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR"));
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  WorkbenchState app;
  CGrabstudioDoc doc(app);
  GeneralSettings& g = doc.General();
  g.imageType = channels == 1 ? 0 : channels == 3 ? 1 : 2, g.pixelBits = 8 * channels, g.scanType = 1,
  g.bayerEnabled = bayerPattern != 0, g.bayerPattern = bayerPattern;
  if (lineScan) g.scanType = 0, g.frameValid = false;
  g.tapNumber = taps;
  ImageFormatSettings& f = doc.Format();
  f.width = width, f.height = 64, f.channels = channels, f.bufferBits = 8 * channels;
  doc.PrepareAcquisition();
  EXPECT_EQ(SaveConfigurationFile(doc, path), "Save configuration successful!");
  return path;
}

// A 256 x 64 16-bit grey picture whose column x holds x * 256; its path.
std::string WriteRamp16() {
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR"));
  std::filesystem::create_directories(dir);
  QImage ramp(256, 64, QImage::Format_Grayscale16);
  for (int y = 0; y < ramp.height(); ++y)
    for (int x = 0; x < ramp.width(); ++x) reinterpret_cast<quint16*>(ramp.scanLine(y))[x] = static_cast<quint16>(x * 256);
  EXPECT_TRUE(ramp.save(QString::fromStdString(dir + "/ramp16.png")));
  return dir + "/ramp16.png";
}

void SetFeatureLevel(int major) {
  if (major < 0) {
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0,
                             win32::KEY_ALL_ACCESS, &key) == win32::ERROR_SUCCESS) {
      win32::RegDeleteValueA(key, "Version");
      win32::RegCloseKey(key);
    }
    return;
  }
  const win32::DWORD version = static_cast<win32::DWORD>(major) << 24;
  ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio",
                                   "Version", win32::REG_DWORD, &version, sizeof(version)),
            win32::ERROR_SUCCESS);
}

// The nice values of the workbench that this test started (its child process
// running the program), read from /proc: its window thread's, then every thread's.
std::vector<int> WorkbenchThreadNices() {
  const std::filesystem::path program = std::filesystem::canonical(GRABSTUDIO_PROGRAM);
  // The fields after the command's closing parenthesis: state is field 3, the parent 4, nice 19.
  // A process of the machine that ends while its file is read fails the read
  // (the stream throws): it counts as ended.
  auto field = [](const std::filesystem::path& stat, int number) {
    std::string text;
    try {
      std::ifstream in(stat);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      return -1000;
    }
    std::istringstream rest(text.substr(text.rfind(')') + 1));
    std::string value;
    for (int i = 3; i <= number && rest >> value;) ++i;
    return value.empty() ? -1000 : std::stoi(value);
  };
  std::vector<int> nices;
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    const std::string name = process.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // not a process
    std::error_code error;
    if (field(process.path() / "stat", 4) != getpid() ||
        std::filesystem::read_symlink(process.path() / "exe", error) != program)
      continue;
    nices.push_back(field(process.path() / "stat", 19));  // the window thread's first
    for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", error))
      if (const int nice = field(task.path() / "stat", 19); nice != -1000) nices.push_back(nice);  // -1000: ended
  }
  return nices;
}

std::string WriteDeepCameraBoard(int bits, int channels);
std::string WriteDeepCameraConfiguration(int bits, int channels);

class GrabstudioScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORN_SIM_FILE",
           (std::string(std::getenv("VORN_SOURCE_DIR")) + "/grabstudio/tests/workbench_boards.sim")
               .c_str(),
           1);
  }
  // `screen` is the X server's screen, e.g. "1600x1000x24" (default: the session's).
  void Start(const std::vector<std::string>& args, const std::string& screen = "") {
    std::vector<std::string> argv{GRABSTUDIO_PROGRAM, "--script"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (screen.empty())
      session.Start("../screenshots/grabstudio", argv, {"LIBGL_ALWAYS_SOFTWARE=1"});
    else
      session.Start("../screenshots/grabstudio", argv, {"LIBGL_ALWAYS_SOFTWARE=1"}, screen);
  }
  std::string Pane(int index) {
    std::map<std::string, std::string> lines;
    session.Ask("pane " + std::to_string(index), &lines);
    return lines["pane"];
  }
  bool WaitUntil(const std::function<bool()>& done, int seconds = 20) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  int Frames() { return session.Ask("frames")["frames"].at(0); }
  std::string Line(const std::string& command, const std::string& name) {
    std::map<std::string, std::string> lines;
    session.Ask(command, &lines);
    return lines[name];
  }
  bool LogHas(const std::string& text) { return Line("messages", "log").find(text) != std::string::npos; }
  bool Grabbing() { return session.Ask("frames")["grabbing"].at(0) != 0; }
  // The view's state ("view": image size, offsets, zoom ...) and the screen
  // point of the image's pixel (0, 0).
  void ImageOrigin(std::vector<int>& v, int& ox, int& oy) {
    const auto place = session.Ask("where")["image"];
    v = session.Ask("view")["view"];
    ASSERT_EQ(place.size(), 4u);
    ASSERT_EQ(v.size(), 7u);
    ox = place[0] + v[2], oy = place[1] + v[3];
  }
  // Grab (Continuous) until `frames` frames came, then Grab (Stop).
  void GrabAndStop(int frames = 5) {
    session.Ask("command 32798");
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= frames; }));
    session.Ask("command 32799");
    ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  }
  // The wheel turned up (X button 4) with the pointer on the picture, past the
  // last zoom step: at zoom 128 and at 384 the cells still show their pixels
  // and values (with the marker off, more than the canvas and the grid).
  void WheelToTheHighestZoomKeepsThePixels() {
    const std::vector<int> place = session.Ask("where")["image"], v = session.Ask("view")["view"];
    ASSERT_EQ(place.size(), 4u);
    ASSERT_EQ(v.size(), 7u);
    // The pointer on the middle of the picture.
    const int cx = place[0] + (v[2] + v[5]) / 2, cy = place[1] + (v[3] + v[6]) / 2;
    // The share of the window that is not the canvas background (85 grey),
    // apart from the pixel tooltip below right of the pointer.
    auto colours = [&](const QImage& shot) {
      int all = 0, drawn = 0;
      for (int y = place[1] + 2; y < place[1] + place[3] - 2; y += 7)
        for (int x = place[0] + 2; x < place[0] + place[2] - 2; x += 7) {
          if (x >= cx - 10 && x < cx + 150 && y >= cy - 10 && y < cy + 80) continue;
          ++all;
          drawn += shot.pixel(x, y) != qRgb(85, 85, 85);
        }
      return all ? 100 * drawn / all : 0;
    };
    int zoom = session.Ask("view")["view"].at(4);
    for (int step = 0; step < 14; ++step) {
      const int before = zoom;
      session.Click(cx, cy, 4);
      WaitUntil([&] { return (zoom = session.Ask("view")["view"].at(4)) != before || before == 384000; }, 5);
      if (zoom == 128000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_GT(colours(session.Shot("wheel_zoom_128.png")), 50);
      }
    }
    EXPECT_EQ(zoom, 384000);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(colours(session.Shot("wheel_zoom_384.png")), 50);
  }
  // A click on the menu bar's entry with that text, once the bar shows it.
  void ClickMenu(const std::string& entry) {
    std::vector<int> at;
    ASSERT_TRUE(WaitUntil([&] { return (at = session.Ask("menu " + entry)["at"]).size() == 2u; }, 5)) << entry;
    session.Click(at[0], at[1]);
  }
  // Where control `id` of the window holding the focus lies on the screen
  // (left, top, width, height), once it is there: a modal window is named
  // before it takes the focus. Empty, said by a test failure, when it is not.
  std::vector<int> ItemPlace(int id) {
    std::vector<int> at;
    EXPECT_TRUE(WaitUntil([&] { return (at = session.Ask("item " + std::to_string(id))["item"]).size() == 4u; }, 5))
        << "control " << id;
    return at;
  }
  // A click in the middle of control `id` of the window holding the focus.
  void ClickItem(int id) {
    const std::vector<int> r = ItemPlace(id);
    ASSERT_EQ(r.size(), 4u) << "control " << id;
    session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  }
  // The program started (or, with `restart`, started again) on a board whose
  // camera sends `bits`-bit samples, `channels` a pixel, with the
  // configuration for that camera loaded.
  void StartDeepCamera(int bits, int channels, bool restart) {
    setenv("VORN_SIM_FILE", WriteDeepCameraBoard(bits, channels).c_str(), 1);
    const std::string config = WriteDeepCameraConfiguration(bits, channels);
    if (!restart)
      Start({config}, "1600x1000x24");
    else
      session.Restart({GRABSTUDIO_PROGRAM, "--script", config});
    // A start with its configuration load can take long on a loaded machine.
    ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }, 60)) << Line("messages", "log");
  }
  screen::Session session;
};

TEST_F(GrabstudioScreen, GrabsShowsCountsAndSavesTheCameraFrames) {
  SetFeatureLevel(-1);
  const std::string config = WriteCameraConfiguration();
  Start({config});
  // The configuration file was applied at start-up.
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> l;
    session.Ask("messages", &l);
    return l["log"].find("loaded successfully") != std::string::npos;
  }));
  // The basic feature level: the toolbar ends with "Measure", 23 entries.
  auto bar = session.Ask("toolbar")["toolbar"];
  ASSERT_EQ(bar.size(), 23u);
  EXPECT_EQ(bar.back(), 32942);

  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 50; }));
  // The workbench raised its priority once its window was up: every thread,
  // the grab's too, runs above the normal level where the privilege allows it.
  const int own = getpriority(PRIO_PROCESS, 0);
  const bool mayRaise = setpriority(PRIO_PROCESS, 0, own - 1) == 0;
  if (mayRaise) setpriority(PRIO_PROCESS, 0, own);
  const std::vector<int> nices = WorkbenchThreadNices();
  ASSERT_GT(nices.size(), 1u);
  // The window thread is first; threads keep their own levels within the class.
  std::string niceText;
  for (int n : nices) niceText += std::to_string(n) + " ";
  if (mayRaise) {
    EXPECT_EQ(nices[0], -10) << niceText;
    EXPECT_EQ(std::count(nices.begin(), nices.end(), 0), 0) << niceText;
  }
  const std::regex rate("Frame Rate +([0-9.]+) fps ");
  std::smatch m;
  std::string rateText;
  ASSERT_TRUE(WaitUntil([&] {
    rateText = Pane(0);
    return std::regex_match(rateText, m, rate) && std::stod(m[1]) > 0;
  })) << rateText;
  // The board times the frames by its own clock (the period word of each
  // frame's trailer), so the camera's 100/s shows however loaded the machine.
  EXPECT_EQ(rateText, "Frame Rate 100.00 fps ");
  const std::regex grabbed("Frame Grabbed: ([0-9]+)");
  std::string framesText;
  ASSERT_TRUE(WaitUntil([&] {
    framesText = Pane(6);
    return std::regex_match(framesText, m, grabbed) && std::stoi(m[1]) > 0;
  })) << framesText;
  // The start-up timer's panes: the board's serial port and PCIe link.
  std::string port, link;
  EXPECT_TRUE(WaitUntil([&] {
    port = Pane(4);
    return port.rfind("Serial Port:", 0) == 0;
  })) << port;
  EXPECT_TRUE(WaitUntil([&] {
    link = Pane(14);
    return std::regex_match(link, std::regex("PCIe State: [0-9.]+GT/s x[0-9]+"));
  })) << link;
  // Where the frame lies on the screen: the image window's place and the
  // image rectangle inside it.
  int ox = 0, oy = 0;
  auto locate = [&] {
    auto place = session.Ask("where")["image"];
    auto view = session.Ask("view")["view"];
    ASSERT_EQ(place.size(), 4u);
    ASSERT_EQ(view.size(), 7u);
    EXPECT_EQ(view[0], 256);
    EXPECT_EQ(view[1], 64);
    EXPECT_EQ(view[4], 1000) << "zoom 1";
    ox = place[0] + view[2], oy = place[1] + view[3];
  };
  locate();
  QImage live = session.Shot("grabbing.png");
  ASSERT_FALSE(live.isNull());
  // The frame area is not the canvas background, and the ramp of the camera shows.
  int varied = 0;
  for (int x = 1; x < 256; ++x)
    varied += qGray(live.pixel(ox + x, oy + 20)) != qGray(live.pixel(ox + x - 1, oy + 20));
  EXPECT_GT(varied, 30);

  // A short video of the running grab.
  const std::string video = std::string(std::getenv("VORN_DATA_DIR")) + "/grab.h264";
  std::filesystem::remove(video);
  session.Ask("dialog 32999 " + video);  // Start Save Video
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session.Ask("command 33000");  // Stop Save Video
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> l;
    session.Ask("messages", &l);
    return l["log"].find("Video saved successfully") != std::string::npos;
  }));
  EXPECT_GT(std::filesystem::exists(video) ? std::filesystem::file_size(video) : 0, 1000u);
  std::string probe;
  ASSERT_EQ(test::Run("ffprobe -v error -select_streams v:0 -show_entries "
                      "stream=codec_name,width,height -of csv=p=0 " +
                          video,
                      &probe),
            0);
  EXPECT_EQ(probe, "h264,256,64\n");

  session.Ask("command 32799");  // Grab (Stop)
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  // A recording stopped before any frame came saved nothing, and says so.
  session.Ask("dialog 32999 " + std::string(std::getenv("VORN_DATA_DIR")) + "/empty.h264");
  session.Ask("command 33000");  // Stop Save Video
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Failed to write data, Exit saving"); }));
  session.Ask("command 32779");  // Marker off: no cross over the frame
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  locate();
  QImage still = session.Shot("stopped.png");
  ASSERT_FALSE(still.isNull());
  for (int y : {0, 31, 63}) {
    auto row = session.Ask("row " + std::to_string(y))["row"];
    ASSERT_EQ(row.size(), 256u);
    int same = 0;
    for (int x = 0; x < 256; ++x)
      same += qGray(still.pixel(ox + x, oy + y)) == row[static_cast<size_t>(x)];
    EXPECT_EQ(same, 256) << "row " << y << " at " << ox << "," << oy;
  }

  // Save Image writes the shown frame.
  const std::string saved = std::string(std::getenv("VORN_DATA_DIR")) + "/saved.bmp";
  std::filesystem::remove(saved);
  session.Ask("dialog 32771 " + saved);  // Save Image
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> l;
    session.Ask("messages", &l);
    return l["log"].find("Image saved successfully") != std::string::npos;
  }));
  QImage file(QString::fromStdString(saved));
  ASSERT_FALSE(file.isNull());
  EXPECT_EQ(file.width(), 256);
  EXPECT_EQ(file.height(), 64);
  auto row = session.Ask("row 20")["row"];
  ASSERT_EQ(row.size(), 256u);
  for (int x = 0; x < 256; x += 17)
    EXPECT_EQ(qGray(file.pixel(x, 20)), row[static_cast<size_t>(x)]) << x;

  // Zoom commands of the view: a fixed zoom, and back to the original size.
  session.Ask("command 32857");  // X 2
  EXPECT_EQ(session.Ask("view")["view"].at(4), 2000);
  session.Ask("command 32783");  // Zoom Out
  EXPECT_EQ(session.Ask("view")["view"].at(4), 1000);

  // Snap (1 Shot) takes exactly one frame.
  session.Ask("command 32797");
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> l;
    session.Ask("messages", &l);
    return l["log"].find("Grab (1 Shot) completed") != std::string::npos;
  }));
  EXPECT_EQ(Frames(), 1);
  session.Ask("quit");
}

// The configuration sheet opens on the board and "Apply" keeps the camera's

// ROI Display on a live grab: the ROI table opens with the frame's size, its
// OK opens one tiled window per region, each copies its region out of the
// frames and draws it, and its context menu's Zoom Fit fits it to the window;
// the command again closes them all.
// A mono camera, and one of Bayer mosaics, whose regions are drawn in colour.
class RoiDisplayScreen : public GrabstudioScreen, public ::testing::WithParamInterface<int> {};

TEST_P(RoiDisplayScreen, TilesTheRegionsOfTheLiveFrame) {
  const int bayerPattern = GetParam();
  SetFeatureLevel(-1);
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR")) + "/ProgramData/Grabstudio";
  std::filesystem::create_directories(dir);
  {
    std::ofstream ini(dir + "/ROIConfig.ini");
    ini << "[Config]\nROICount=4\n";
    const int rois[4][4] = {{0, 0, 63, 31}, {64, 0, 127, 63}, {128, 16, 255, 63}, {200, 0, 255, 63}};
    for (int i = 0; i < 4; ++i)
      ini << "ROI" << i << "StartX=" << rois[i][0] << "\nROI" << i << "StartY=" << rois[i][1] << "\nROI" << i
          << "StopX=" << rois[i][2] << "\nROI" << i << "StopY=" << rois[i][3] << "\n";
  }
  Start({WriteCameraConfiguration(1, "camera.trcf", bayerPattern)}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 10; }));

  session.Ask("post 33001");  // ROI Display
  // The table editor draws its title itself: wait for its "OK" instead.
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("press OK")["pressed"].at(0) == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  auto shown = session.Ask("shown 33001");
  EXPECT_EQ(shown["checked"].at(0), 1);
  ASSERT_EQ(shown["window"].size(), 4u);
  const int wx = shown["window"][0], wy = shown["window"][1], ww = shown["window"][2], wh = shown["window"][3];
  EXPECT_GT(ww, 100);
  EXPECT_GT(wh, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  QImage shot = session.Shot(bayerPattern ? "roi_display_bayer.png" : "roi_display.png");
  ASSERT_FALSE(shot.isNull());
  // The first tile draws its region of the camera's frames, not one flat colour.
  std::set<QRgb> colours;
  for (int y = wy + 30; y < wy + wh - 10 && y < shot.height(); y += 5)
    for (int x = wx + 10; x < wx + ww - 10 && x < shot.width(); x += 5) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 3u);

  // Zoom Fit from the first tile's context menu (its third of ten rows): the
  // 64 x 32 region then fills the tile's width, so the middle row shows the
  // region from edge to edge.
  const int cx = wx + ww / 2, cy = wy + wh / 2;
  session.Click(cx, cy, 3);
  std::vector<int> menu;
  ASSERT_TRUE(WaitUntil([&] { return (menu = session.Ask("popup")["window"]).size() == 4u; }, 5));
  const int row = (menu[3] - 2) / 10;
  // Dark pixels of a check mark at the start of menu row r.
  auto checkPixels = [&](const QImage& shot, int r) {
    int dark = 0;
    for (int y = menu[1] + 1 + r * row; y < menu[1] + 1 + (r + 1) * row; ++y)
      for (int x = menu[0] + 2; x < menu[0] + 20; ++x) dark += qGray(shot.pixel(x, y)) < 100;
    return dark;
  };
  // The window sets its menu's states: at zoom 1 "Original Size" is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(checkPixels(session.Shot(bayerPattern ? "roi_display_bayer_menu.png" : "roi_display_menu.png"), 3), 0);
  // A menu takes no click in the first moments after it opened: the user clicks again.
  ASSERT_TRUE(WaitUntil([&] {
    session.Click(menu[0] + menu[2] / 2, menu[1] + 1 + 2 * row + row / 2);
    return session.Ask("popup")["window"].empty();
  }, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  QImage fitted = session.Shot(bayerPattern ? "roi_display_bayer_fit.png" : "roi_display_fit.png");
  ASSERT_FALSE(fitted.isNull());
  const QRgb background = fitted.pixel(wx + 12, wy + wh - 12);
  int drawn = 0, samples = 0;
  for (int x = wx + ww / 10; x < wx + ww * 9 / 10; x += 4, ++samples) drawn += fitted.pixel(x, cy + 8) != background;
  EXPECT_EQ(drawn, samples);
  // The menu opened again no longer checks "Original Size" (its fourth row).
  session.Click(cx, cy, 3);
  ASSERT_TRUE(WaitUntil([&] { return (menu = session.Ask("popup")["window"]).size() == 4u; }, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(checkPixels(session.Shot(bayerPattern ? "roi_display_bayer_menu_fit.png" : "roi_display_menu_fit.png"), 3), 0);
  session.Ask("key " + std::to_string(Qt::Key_Escape));
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].empty(); }, 5));
  // A left click places the red marker cross through the clicked point.
  const int mx = wx + ww * 2 / 3, my = wy + wh * 2 / 3;
  session.Click(mx, my);
  auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
  QImage marked;
  int column = 0, line = 0;
  ASSERT_TRUE(WaitUntil([&] {
    marked = session.Shot(bayerPattern ? "roi_display_bayer_marker.png" : "roi_display_marker.png");
    column = line = 0;
    for (int y = wy + wh / 3; y < wy + wh - 20; ++y) column += red(marked.pixel(mx, y)) || red(marked.pixel(mx - 1, y));
    for (int x = wx + ww / 10; x < wx + ww - 20; ++x) line += red(marked.pixel(x, my)) || red(marked.pixel(x, my - 1));
    return column > wh / 3 && line > ww / 2;
  }, 5)) << column << " " << line;

  session.Ask("command 33001");  // closes them all
  EXPECT_EQ(session.Ask("shown 33001")["checked"].at(0), 0);
  session.Ask("command 32799");  // Grab (Stop)
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  session.Ask("quit");
}
INSTANTIATE_TEST_SUITE_P(Cameras, RoiDisplayScreen, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Bayer" : "Mono"; });

// Pixel Capture keeps captured frames in the public pictures folder where the
// platform has it, and shows as its capture point the pixel last clicked in
// the image window (the dialog exists, hidden, from the start and would
// cover the image when shown).
TEST_F(GrabstudioScreen, PixelCaptureShowsItsFolderAndTheClickedPixel) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 3; }));
  // A click on the image a quarter of the way in from its top-left corner.
  const std::vector<int> image = session.Ask("where")["image"], view = session.Ask("view")["view"];
  ASSERT_EQ(image.size(), 4u);
  ASSERT_EQ(view.size(), 7u);  // image width, height, left, top, zoom x 1000, right, bottom
  const std::string before = Pane(8);
  session.Click(image[0] + view[2] + view[0] * view[4] / 4000, image[1] + view[3] + view[1] * view[4] / 4000);
  std::smatch m;
  std::string marker;
  const std::regex pixel(R"(Marker\(x,y\)=\((\d+),(\d+)\))");
  ASSERT_TRUE(WaitUntil([&] {
    marker = Pane(8);
    return marker != before && std::regex_search(marker, m, pixel);
  })) << before;
  session.Ask("command 32963");  // Pixel Capture
  ASSERT_EQ(session.Ask("shown 32963")["window"].size(), 4u);
  EXPECT_EQ(Line("text 32963 1328", "text"), m[1].str());
  EXPECT_EQ(Line("text 32963 1329", "text"), m[2].str());
  EXPECT_EQ(Line("text 32963 1429", "text"), std::string(std::getenv("VORN_DATA_DIR")) + "/PublicPictures");
  session.Ask("command 32799");  // Grab (Stop)
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  session.Ask("quit");
}

// A line-scan camera without frame-valid check has its "Frame Valid" pane
// drawn disabled. A capture that found its pixel gives Pixel Capture back its
// settings: "Start" is enabled again and "Stop" disabled.
TEST_F(GrabstudioScreen, LineScanPanesAndAFinishedPixelCapture) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration(1, "line.trcf", 0, true)}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("pane 20")["enabled"].at(0) == 0; }));
  {
    // Its text is drawn grey, the "Line Valid" pane's beside it in colour.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QImage shot = session.Shot("line_scan_panes.png");
    const std::vector<int> panes = session.Ask("panes")["panes"], frame = session.Ask("where")["frame"];
    ASSERT_EQ(panes.size(), 42u);
    ASSERT_EQ(frame.size(), 4u);
    auto darkest = [&](int pane) {
      int dark = 255;
      for (int y = frame[1] + frame[3] - 30; y < frame[1] + frame[3] - 2; ++y)
        for (int x = panes[2 * pane]; x < panes[2 * pane + 1]; ++x) dark = std::min(dark, qGray(shot.pixel(x, y)));
      return dark;
    };
    EXPECT_GT(darkest(20), 120);  // grey, not black
    EXPECT_LT(darkest(20), 230);  // but there is text
    EXPECT_LT(darkest(18), 120);
  }
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 3; }));
  session.Ask("command 32963");  // Pixel Capture
  session.Ask("click 32963 1345");  // Row
  session.Ask("pick 32963 1005 3");  // "Unequal"
  session.Ask("text 32963 1295 100000");  // every pixel of the row differs from it
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(session.Shot("pixel_capture_row.png").isNull());  // one gray condition, no check box
  session.Ask("click 32963 1334");  // Start
  auto enabled = [&](int control) { return session.Ask("text 32963 " + std::to_string(control))["enabled"].at(0); };
  ASSERT_TRUE(WaitUntil([&] { return enabled(1334) == 1; }));
  EXPECT_EQ(enabled(1335), 0);
  EXPECT_EQ(enabled(1345), 1);
  session.Ask("command 32799");  // Grab (Stop)
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  session.Ask("quit");
}

TEST_F(GrabstudioScreen, SheetAppliesAndAnalysisToolFollowsTheGrab) {
  SetFeatureLevel(-1);
  const std::string config = WriteCameraConfiguration();
  Start({config});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));

  session.Ask("post 32776");  // Board Configuration
  std::string title;
  ASSERT_TRUE(WaitUntil([&] {
    title = Line("modal", "modal");
    return title.rfind("Board Configuration", 0) == 0;
  })) << title;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(session.Shot("sheet.png").isNull());
  EXPECT_EQ(session.Ask("press Apply")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  // The sheet stored the camera's geometry back: the frame keeps its size.
  auto view = session.Ask("view")["view"];
  ASSERT_EQ(view.size(), 7u);
  EXPECT_EQ(view[0], 256);
  EXPECT_EQ(view[1], 64);

  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 20; }));
  session.Ask("command 32792");  // Image Analytics
  auto shown = session.Ask("shown 32792");
  EXPECT_EQ(shown["checked"].at(0), 1);
  ASSERT_EQ(shown["window"].size(), 4u);
  const int wx = shown["window"][0], wy = shown["window"][1], ww = shown["window"][2], wh = shown["window"][3];
  EXPECT_GT(ww, 200);
  EXPECT_GT(wh, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  QImage shot = session.Shot("histogram.png");
  ASSERT_FALSE(shot.isNull());
  // The tool window is drawn (not one flat colour) where it says it is.
  std::set<QRgb> colours;
  for (int y = wy + 40; y < wy + wh - 10 && y < shot.height(); y += 7)
    for (int x = wx + 10; x < wx + ww - 10 && x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 3u);
  session.Ask("command 32792");  // closes it again
  EXPECT_TRUE(WaitUntil([&] { return session.Ask("shown 32792")["checked"].at(0) == 0; }, 5));

  // The horizontal line profile docks below the image and draws the ramp.
  session.Ask("command 32789");
  auto profile = session.Ask("shown 32789");
  EXPECT_EQ(profile["checked"].at(0), 1);
  ASSERT_EQ(profile["window"].size(), 4u);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  QImage withProfile = session.Shot("profile.png");
  ASSERT_FALSE(withProfile.isNull());
  colours.clear();
  for (int y = profile["window"][1] + 20; y < profile["window"][1] + profile["window"][3] - 4; y += 3)
    for (int x = profile["window"][0] + 4; x < profile["window"][0] + profile["window"][2] - 4; x += 3)
      colours.insert(withProfile.pixel(x, y));
  EXPECT_GT(colours.size(), 2u);
  session.Ask("command 32789");
  EXPECT_EQ(session.Ask("shown 32789")["checked"].at(0), 0);
  // The modeless register tool and signal check come up on their commands.
  for (const char* id : {"32964", "32987"}) {
    session.Ask(std::string("command ") + id);
    EXPECT_EQ(session.Ask(std::string("shown ") + id)["window"].size(), 4u) << id;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(session.Shot("tools.png").isNull());

  session.Ask("command 32799");  // Grab (Stop)
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  session.Ask("quit");
}

// A user's session: File -> Open Configuration File fits the board, a page of
// the configuration sheet is changed and applied, the measuring tool gets a
// new scale, ROI Analytics is closed by its own caption button; closing asks
// whether to save the configuration, and the file saved holds the change; after
// a restart the rulers keep the new scale.
TEST_F(GrabstudioScreen, UserSessionKeepsItsConfigurationAndRuler) {
  SetFeatureLevel(-1);
  const std::string config = WriteCameraConfiguration();
  const std::string data = std::getenv("VORN_DATA_DIR");
  // The system dialog's TIFF resolution, as it stores it.
  RegistryProfile profile(kProfileRegistryKey, "Grabstudio");
  ASSERT_TRUE(profile.WriteInt("StatusInfo", "TifDpiX", 300));
  ASSERT_TRUE(profile.WriteInt("StatusInfo", "TifDpiY", 200));
  Start({});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("No device has been selected.") || !Pane(6).empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_FALSE(session.Shot("start_screen.png").isNull());

  session.Ask("dialog 32772 " + config);  // File -> Open Configuration File
  ASSERT_TRUE(WaitUntil([&] { return LogHas("The configuration file was loaded successfully."); }));
  auto info = [&](unsigned id) { return session.Ask("info " + std::to_string(id))["info"]; };
  EXPECT_EQ(info(0x10000001), (std::vector<int>{256, 1}));  // width
  EXPECT_EQ(info(0x10000002), (std::vector<int>{64, 1}));   // height
  EXPECT_EQ(info(0x10000006), (std::vector<int>{1, 1}));    // area scan

  session.Ask("post 32776");  // Board Configuration
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  EXPECT_EQ(session.Ask("press Linear")["pressed"].at(0), 1);  // General page, scan type
  EXPECT_EQ(session.Ask("press Apply")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  EXPECT_EQ(info(0x10000006), (std::vector<int>{0, 1}));

  // Measure: one pixel is 2.5 mm.
  session.Ask("command 32942");
  session.Ask("text 32942 1295 2.5");
  session.Ask("pick 32942 1005 1");
  session.Ask("click 32942 1090");  // Set
  EXPECT_EQ(session.Ask("ruler")["ruler"], (std::vector<int>{2500, 1}));
  session.Ask("command 32942");

  // ROI Analytics, closed by the window's own close button: the mode ends with it.
  session.Ask("command 32941");
  EXPECT_EQ(session.Ask("modes")["modes"], (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(session.Ask("shown 32941")["window"].size(), 4u);
  session.Ask("close 32941");
  EXPECT_EQ(session.Ask("modes")["modes"], (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(session.Ask("shown 32941")["window"].empty());

  // Save Image as TIFF carries that resolution.
  const std::string tiff = data + "/shot.tif";
  std::filesystem::remove(tiff);
  session.Ask("dialog 32771 " + tiff);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Image saved successfully"); }));
  std::string tiffInfo;
  ASSERT_EQ(test::Run("tiffinfo " + tiff, &tiffInfo), 0);
  EXPECT_NE(tiffInfo.find("Resolution: 300, 200"), std::string::npos) << tiffInfo;

  // Closing asks, "Yes" saves under the chosen name.
  const std::string saved = data + "/closing.trcf";
  std::filesystem::remove(saved);
  session.Ask("answer 6 " + saved);
  const std::vector<std::string> closing = session.AskLast("quit");
  EXPECT_NE(std::find(closing.begin(), closing.end(),
                      "msgbox Grabstudio | Do you want to save the configuration file ?"),
            closing.end());
  ASSERT_TRUE(std::filesystem::exists(saved));
  auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(text(saved), text(config));
  {
    // The saved file on the board again: the linear scan, where the loaded file had the area scan.
    WorkbenchState app;
    CGrabstudioDoc doc(app);
    for (const auto& [file, scanType] : {std::pair{config, 1}, std::pair{saved, 0}}) {
      ASSERT_EQ(LoadConfigurationFile(doc, file), kConfigurationLoaded) << file;
      int value = -1;
      EXPECT_EQ(VornGetInfo(doc.board, 0x10000006, &value), 1);
      EXPECT_EQ(value, scanType) << file;
    }
  }

  // After a restart the rulers draw with the stored scale and unit.
  session.Restart({GRABSTUDIO_PROGRAM, "--script"});
  EXPECT_EQ(session.Ask("ruler")["ruler"], (std::vector<int>{2500, 1}));
  const std::vector<std::string> second = session.AskLast("quit");
  for (const std::string& line : second) EXPECT_EQ(line.find("save the configuration"), std::string::npos) << line;
}

// A time-out notice while a stop runs, twice: no second stop starts.
TEST_F(GrabstudioScreen, OneStopAtATime) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 5; }));
  // Grab (Stop), and two grab time-outs while its worker runs: sent together,
  // so that no wait for the test or the program's queue lets the stop end first.
  session.Ask("command 32799\nnotice 1128 1128");
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing() && Line("frames", "idle") == "1 1"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // a second worker would have written by now
  const std::string log = Line("messages", "log");
  size_t stops = 0;
  for (size_t at = log.find("Grab Stop"); at != std::string::npos; at = log.find("Grab Stop", at + 1)) ++stops;
  EXPECT_EQ(stops, 1u) << log;
  // The time-outs came while the stop ran: before its worker wrote.
  EXPECT_LT(log.find("Grab(continuouse) time out!"), log.find("Grab Stop")) << log;
  session.Ask("quit");
}

// The very first grab of a fresh start (no configuration file): the start
// screen's picture (1024 x 643) gives way to the board's 1024 x 1024 frame,
// drawn whole with its vertical scroll bar, its last row the camera's.
TEST_F(GrabstudioScreen, FirstGrabOfAFreshStartShowsTheWholeFrame) {
  SetFeatureLevel(-1);
  setenv("VORN_SIM_FILE", (std::string(std::getenv("VORN_SOURCE_DIR")) + "/grabstudio/tests/first_grab.sim").c_str(), 1);
  Start({});
  ASSERT_TRUE(WaitUntil([&] { return !Pane(6).empty(); }));
  EXPECT_EQ(session.Ask("view")["view"].at(1), 643) << "the start screen";
  session.Ask("command 32797");  // Grab (1 Shot)
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Grab (1 Shot) completed"); }));
  const auto view = session.Ask("view")["view"];
  ASSERT_EQ(view.size(), 7u);
  EXPECT_EQ(view[0], 1024);
  EXPECT_EQ(view[1], 1024);
  std::map<std::string, std::string> bars;
  session.Ask("scroll", &bars);
  EXPECT_EQ(bars["vert"].substr(0, 1), "1") << "a frame taller than the window scrolls";
  // The camera's bytes: byte i of a frame is (i + i / 1 MiB) mod 256 beyond the
  // counters at the start of each 1 MiB block; row 1023 (bytes 3142656 ..
  // 3145727) lies in the third block.
  std::vector<int> row = session.Ask("row 1023")["row"];
  ASSERT_EQ(row.size(), 3072u);
  int same = 0;
  for (int x = 0; x < 3072; ++x) same += row[static_cast<size_t>(x)] == (1023 * 3072 + x + 2) % 256;
  EXPECT_EQ(same, 3072);
  QImage shot = session.Shot("first_grab.png");
  EXPECT_FALSE(shot.isNull());
  session.Ask("quit");
}

// The modal dialogs take the user's clicks, also after the context menu that
// opened them (its right press had left the mouse captured by the image
// window): Display Setting's radios and Cancel, Goto Pixel's Y field and OK.
// Each opens centred over the main window, within the screen.
TEST_F(GrabstudioScreen, ModalDialogsTakeClicks) {
  SetFeatureLevel(-1);
  Start({WriteRamp16()});
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  auto item = [&](int id) { return session.Ask("item " + std::to_string(id)); };
  auto modalIs = [&](const std::string& title) {
    return WaitUntil([&] { return Line("modal", "modal") == title; }, 5);
  };
  // Over its owner, the main window: its middle within an eighth of the
  // main window's, and wholly on the 1600 x 1000 screen.
  const std::vector<int> frame = session.Ask("where")["frame"];
  ASSERT_EQ(frame.size(), 4u);
  auto overTheFrame = [&](const std::string& title, std::vector<int> w = {}) {
    if (w.empty()) w = session.Ask("modal")["window"];
    ASSERT_EQ(w.size(), 4u) << title;
    EXPECT_GE(w[0], 0) << title;
    EXPECT_GE(w[1], 0) << title;
    EXPECT_LE(w[0] + w[2], 1600) << title;
    EXPECT_LE(w[1] + w[3], 1000) << title;
    EXPECT_LT(std::abs(w[0] + w[2] / 2 - (frame[0] + frame[2] / 2)), frame[2] / 8) << title;
    EXPECT_LT(std::abs(w[1] + w[3] / 2 - (frame[1] + frame[3] / 2)), frame[3] / 8) << title;
  };
  // The view's context menu by a right click on the picture, its entry chosen by keys.
  const std::vector<int> image = session.Ask("where")["image"];
  ASSERT_EQ(image.size(), 4u);
  auto contextEntry = [&](int downs) {
    session.Click(image[0] + 100, image[1] + 30, 3);
    ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
    std::vector<std::string> keys(static_cast<size_t>(downs), "Down");
    keys.push_back("Return");
    session.Keys(keys);
  };

  contextEntry(11);  // Display Setting...
  ASSERT_TRUE(modalIs("Display Setting"));
  overTheFrame("Display Setting");
  // Radios, list, OK and Cancel have the workbench's font (the frame's face).
  const std::string face = Line("fonts", "faces");
  for (int id : {1134, 1135, 1139, 1136, 1090, 1137}) {
    EXPECT_EQ(item(id)["font"], std::vector<int>{11}) << id;
    EXPECT_EQ("|" + Line("item " + std::to_string(id), "face") + "|", face) << id;
  }
  ClickItem(1135);  // 16 bits
  EXPECT_TRUE(WaitUntil([&] { return item(1135)["checked"] == std::vector<int>{1}; }, 5));
  ClickItem(1139);  // Adaptive
  EXPECT_TRUE(WaitUntil([&] { return item(1139)["checked"] == std::vector<int>{1}; }, 5));
  EXPECT_EQ(item(1135)["checked"], std::vector<int>{0});
  ClickItem(1137);  // Cancel
  EXPECT_TRUE(modalIs(""));

  contextEntry(12);  // Goto Pixel...
  ASSERT_TRUE(modalIs("Pixel Setting"));
  overTheFrame("Pixel Setting");
  ClickItem(1275);  // Y
  session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "4", "0"});
  EXPECT_TRUE(WaitUntil([&] { return Line("item 1275", "shows") == "40"; }, 5));
  ClickItem(1);  // OK
  EXPECT_TRUE(modalIs(""));
  bool marked = false;
  for (int pane = 0; pane < 22 && !marked; ++pane) marked = Pane(pane).find(",40)") != std::string::npos;
  EXPECT_TRUE(marked) << "the marker is on row 40";

  // The tool windows that centre themselves open over the main window too.
  for (const auto& [id, title] : {std::pair{32941, "ROI Analytics"}, std::pair{32963, "Pixel Capture"},
                                  std::pair{32937, "Pixel Statistics"}}) {
    session.Ask("command " + std::to_string(id));
    std::vector<int> w;
    EXPECT_TRUE(WaitUntil([&] { return (w = session.Ask("shown " + std::to_string(id))["window"]).size() == 4u; }, 5))
        << title;
    overTheFrame(title, w);
    session.Ask("close " + std::to_string(id));
  }

  // File -> Save Image's file dialog, shown for the user, over the main window.
  session.Ask("answer box");
  session.Ask("post 32771");
  ASSERT_TRUE(modalIs("Save Image"));
  overTheFrame("Save Image");
  session.Keys({"Escape"});
  EXPECT_TRUE(modalIs(""));
  // File -> Open Image of a headerless ".raw" file asks for its geometry over
  // the main window; a data start beyond the file's 4096 bytes is refused by a
  // box over that dialog.
  const std::string raw = std::string(std::getenv("VORN_DATA_DIR")) + "/square.raw";
  std::ofstream(raw, std::ios::binary) << std::string(4096, '\x40');
  session.Ask("answer 1 " + raw);
  session.Ask("post 32933");
  ASSERT_TRUE(modalIs("Open Raw Image"));
  const std::vector<int> rawDialog = session.Ask("modal")["window"];
  overTheFrame("Open Raw Image", rawDialog);
  session.Ask("answer box");
  ClickItem(1051);  // data start position
  session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "5", "0", "0", "0"});
  EXPECT_TRUE(WaitUntil([&] { return Line("item 1051", "shows") == "5000"; }, 5)) << Line("item 1051", "shows");
  ClickItem(1);  // OK
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") != "Open Raw Image"; }, 5));
  const std::vector<int> box = session.Ask("modal")["window"];
  session.Shot("open_raw_image_refusal.png");
  overTheFrame("the refusal box", box);
  ASSERT_EQ(rawDialog.size(), 4u);
  EXPECT_LT(std::abs(box[0] + box[2] / 2 - (rawDialog[0] + rawDialog[2] / 2)), 4);
  EXPECT_LT(std::abs(box[1] + box[3] / 2 - (rawDialog[1] + rawDialog[3] / 2)), 4);
  session.Keys({"Return"});
  ASSERT_TRUE(modalIs("Open Raw Image"));
  session.Keys({"Escape"});
  EXPECT_TRUE(modalIs(""));
  session.Ask("answer 7");

  session.Ask("quit");
}

// The closing question after a changed configuration, shown for the user:
// the caption's cross asks, a click on "No" ends the program, with no second
// question (the framework's own check had asked again and waited).
TEST_F(GrabstudioScreen, TheClosingQuestionTakesAClickOnNo) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  const std::vector<int> frame = session.Ask("where")["frame"];
  ASSERT_EQ(frame.size(), 4u);
  session.Ask("post 32776");  // Board Configuration
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  EXPECT_EQ(session.Ask("press Linear")["pressed"].at(0), 1);
  EXPECT_EQ(session.Ask("press Apply")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  session.Ask("answer box");
  session.Click(frame[0] + frame[2] - 14, frame[1] + 17);  // the caption's cross
  std::vector<int> no;
  ASSERT_TRUE(WaitUntil([&] { return (no = session.Ask("button No")["button"]).size() == 2u; }, 5));
  session.Shot("closing_question.png");
  session.Click(no[0], no[1]);
  int status = 0;
  ASSERT_TRUE(session.EndsWithin("", 20, &status)) << "a second question waits";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Closing while a grab runs, again and again: the caption's cross while the
// watchdog waits for the window thread (which is busy, as in a slow paint)
// with its camera-status check, and a close that arrives while a time-out
// stops the processing thread. Each time the program ends, and ends well.
TEST_F(GrabstudioScreen, ClosingDuringAGrabEndsTheProgram) {
  SetFeatureLevel(-1);
  const std::string config = WriteCameraConfiguration();
  const std::vector<std::string> closings = {"busy 600\nsystem 61536", "busy 600\nsystem 61536",
                                             "busy 600\nsystem 61536", "quit\nnotice 1128",
                                             "quit\nnotice 1128"};
  for (size_t round = 0; round < closings.size(); ++round) {
    if (round == 0)
      Start({config});
    else
      session.Restart({GRABSTUDIO_PROGRAM, "--script", config});
    // A start with its configuration load can take long on a loaded machine.
    ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }, 60)) << Line("messages", "log");
    session.Ask("command 32798");  // Grab (Continuous)
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= 5; })) << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the watchdog has reported
    int status = 0;
    ASSERT_TRUE(session.EndsWithin(closings[round], 30, &status)) << "round " << round << ": the program froze";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ", status " << status;
  }
}

// The frame's own behaviour around its tools: its title names the loaded
// file, every child window has the workbench's font, minimising takes the
// open tool dialogs along and restoring brings them back, and rebuilt image
// memory sends the analysis tools back to the top-left pixel.
TEST_F(GrabstudioScreen, FrameCarriesTitleFontAndToolDialogs) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  const std::string title = Line("title", "title");
  EXPECT_NE(title.find("- camera.trcf"), std::string::npos) << title;
  EXPECT_EQ(title.find("Untitled"), std::string::npos) << title;

  const auto fonts = session.Ask("fonts")["fonts"];
  ASSERT_FALSE(fonts.empty());
  for (int height : fonts) EXPECT_EQ(height, 11);
  EXPECT_EQ(session.Ask("menufont")["menufont"], std::vector<int>{11});  // the menu bar too
  // The menu bar has neither gripper nor borders; its popups do not take the focus.
  const std::vector<int> menuBar = session.Ask("menubar")["menubar"];
  ASSERT_EQ(menuBar.size(), 2u);
  constexpr unsigned kGripper = 0x00400000, kBorders = 0x0F00, kTooltips = 0x0010;
  EXPECT_EQ(static_cast<unsigned>(menuBar[0]) & (kGripper | kBorders), 0u);
  EXPECT_NE(static_cast<unsigned>(menuBar[0]) & kTooltips, 0u);
  EXPECT_EQ(menuBar[1], 0);
  // The analysis windows are popups of their own: each of their controls has
  // the font too, the pixel viewer's grid its 12-pixel one.
  const std::string face = Line("fonts", "faces");  // the frame's, "|DejaVu Sans|"
  for (int id : {32792, 32980, 32941, 32937, 32983, 32963, 32942, 32825}) {
    std::map<std::string, std::string> lines;
    const std::vector<int> heights = session.Ask("fonts " + std::to_string(id), &lines)["fonts"];
    ASSERT_FALSE(heights.empty()) << id;
    EXPECT_EQ(std::count(heights.begin(), heights.end(), 12), id == 32825 ? 1 : 0) << id;  // the grid's
    EXPECT_EQ(std::count(heights.begin(), heights.end(), 11), static_cast<long>(heights.size()) - (id == 32825)) << id;
    EXPECT_EQ(lines["faces"], face) << id;
  }

  constexpr int kDataGrid = 32825, kMeasure = 32942, kMinimise = 0xF020, kRestore = 0xF120;
  auto shownNow = [&](int id) { return session.Ask("shown " + std::to_string(id))["window"].size() == 4u; };
  for (int id : {kDataGrid, kMeasure}) {
    session.Ask("command " + std::to_string(id));
    EXPECT_TRUE(shownNow(id)) << id;
  }
  const struct {
    int command;
    bool shown;
  } steps[] = {{kMinimise, false}, {kRestore, true}, {kMinimise, false}, {kRestore, true}};
  for (const auto& step : steps) {
    session.Ask("system " + std::to_string(step.command));
    for (int id : {kDataGrid, kMeasure}) EXPECT_EQ(shownNow(id), step.shown) << id << " after " << step.command;
  }
  // A tool that is off stays hidden on restore.
  session.Ask("command " + std::to_string(kDataGrid));
  session.Ask("system " + std::to_string(kMinimise));
  session.Ask("system " + std::to_string(kRestore));
  EXPECT_FALSE(shownNow(kDataGrid));
  EXPECT_TRUE(shownNow(kMeasure));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(session.Shot("restored.png").isNull());

  session.Ask("command 32792");  // Image Analytics, on column 100
  EXPECT_EQ(Line("text 32792 1215 100", "text"), "100");
  session.Ask("post 32776");  // Board Configuration, applied as it is
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  EXPECT_EQ(session.Ask("press Apply")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return Line("text 32792 1215", "text") == "0"; }, 5));
  EXPECT_NE(Line("title", "title").find("- camera.trcf"), std::string::npos);
  session.Ask("quit");
}

// A recording in the basic mode goes on in numbered files once a file reaches
// its size limit (made small here); the next recording's files follow its own
// name and folder, not the last recording's.
TEST_F(GrabstudioScreen, EachRecordingSplitsUnderItsOwnName) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("videolimit 3000");
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 5; }));
  const std::filesystem::path data = std::getenv("VORN_DATA_DIR");
  const struct {
    std::filesystem::path first, next;
  } recordings[] = {{data / "one" / "take.h264", data / "one" / "take_1.h264"},
                    {data / "two" / "other.h264", data / "two" / "other_1.h264"}};
  for (const auto& r : recordings) {
    std::filesystem::remove_all(r.first.parent_path());
    std::filesystem::create_directories(r.first.parent_path());
    session.Ask("dialog 32999 " + r.first.string());  // Start Save Video
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(r.next); })) << r.next << " " << Line("messages", "log");
    session.Ask("command 33000");  // Stop Save Video
  }
  EXPECT_TRUE(LogHas("Save video file is too large, Let's save it next time"));
  for (const auto& entry : std::filesystem::directory_iterator(data / "one"))
    EXPECT_EQ(entry.path().filename().string().rfind("take", 0), 0u) << entry.path();
  std::string probe;
  ASSERT_EQ(test::Run("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " +
                          recordings[1].first.string(),
                      &probe),
            0);
  EXPECT_EQ(probe, "h264,256,64\n");
  session.Ask("command 32799");  // Grab (Stop)
  session.Ask("quit");
}

// Images rebuilt for a new configuration fit the main window's display format:
// the clear channel shown of a four-channel image gives way to the colour
// image once a three-channel configuration is loaded.
TEST_F(GrabstudioScreen, DisplayFormatFitsTheLoadedConfiguration) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration(4, "four.trcf")});
  auto loads = [&] {
    const std::string log = Line("messages", "log");
    int n = 0;
    for (size_t at = log.find("loaded successfully"); at != std::string::npos; at = log.find("loaded successfully", at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return loads() == 1; }));
  session.Ask("command 32969");  // Show Clear
  EXPECT_EQ(session.Ask("display")["display"], std::vector<int>{4});
  session.Ask("dialog 32772 " + WriteCameraConfiguration(3, "three.trcf"));  // File -> Open Configuration File
  ASSERT_TRUE(WaitUntil([&] { return loads() == 2; }));
  EXPECT_EQ(session.Ask("info 268435460")["info"], (std::vector<int>{24, 1})) << "the board's buffer bits";
  EXPECT_EQ(session.Ask("display")["display"], std::vector<int>{0});
  session.Ask("quit");
}

// A picture of 16 x 16 blocks, each of its own grey: the block at column bx,
// row by is bx * 16 + by.
std::string WriteBlockPicture(int size, const std::string& name) {
  QImage picture(size, size, QImage::Format_Grayscale8);
  const int block = size / 16;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) picture.scanLine(y)[x] = static_cast<uchar>(x / block * 16 + y / block);
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/" + name;
  std::filesystem::create_directories(std::getenv("VORN_DATA_DIR"));
  EXPECT_TRUE(picture.save(QString::fromStdString(path)));
  return path;
}

// Open Image tells the open Bad Pixel Statistics window the new image's depth:
// its gray threshold range follows a 16-bit picture and then an 8-bit one.
TEST_F(GrabstudioScreen, OpenImageGivesTheBadPixelStatisticsItsDepth) {
  SetFeatureLevel(-1);
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR"));
  std::filesystem::create_directories(dir);
  QImage deep(64, 48, QImage::Format_Grayscale16);
  deep.fill(QColor(0, 0, 0));
  ASSERT_TRUE(deep.save(QString::fromStdString(dir + "/deep16.png")));
  Start({dir + "/deep16.png"}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32937");  // Bad Pixel Statistics
  EXPECT_EQ(Line("text 32937 1296", "text"), "65535");  // the gray upper threshold: all of 16 bits
  session.Ask("dialog 32933 " + WriteBlockPicture(64, "blocks64.png"));  // File -> Open Image, 8 bits
  EXPECT_NE(Line("title", "title").find("blocks64.png"), std::string::npos);
  EXPECT_EQ(Line("text 32937 1296", "text"), "255");
  session.Ask("quit");
}

// Bad Pixel Statistics: "Out of Range(Contain Equal)" clicked, Calc on the
// picture of 64 x 64 pixels whose 4 x 4 blocks hold 16 * column block + row
// block, then Export to File through its save dialog. Over the whole 8-bit
// range the bad pixels are the blocks of 0 (top left) and 255 (bottom right);
// the file holds their (col,row) lines after its two header lines, CR LF line
// ends and one zero byte.
TEST_F(GrabstudioScreen, BadPixelStatisticsExportsTheTable) {
  SetFeatureLevel(-1);
  Start({WriteBlockPicture(64, "blocks64.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32937");  // Bad Pixel Statistics
  // The button's place is known once the dialog is on the screen.
  const std::vector<int> radio = ItemPlace(1347);
  ASSERT_EQ(radio.size(), 4u);
  session.Click(radio[0] + 6, radio[1] + radio[3] / 2);
  session.Ask("click 32937 1090");  // Calc
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/bad_pixels.csv";
  std::filesystem::remove(path);
  session.Ask("answer 1 " + path);  // the save dialog takes this path
  // Export once the run has filled the table ("No Bad Pixel Data." before).
  ASSERT_TRUE(WaitUntil([&] {
    session.Ask("click 32937 1308");
    return std::filesystem::exists(path);
  }));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(bytes.rfind("comment line,\r\ninput,output\r\n", 0), 0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\r\n") + '\0');
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 + 2 * 16);
  for (const char* bad : {"\n0,0\r", "\n3,3\r", "\n0,3\r", "\n60,60\r", "\n63,60\r", "\n63,63\r"})
    EXPECT_NE(bytes.find(bad), std::string::npos) << bad;
  for (const char* good : {"\n4,0\r", "\n0,4\r", "\n59,63\r", "\n12,34\r"})
    EXPECT_EQ(bytes.find(good), std::string::npos) << good;
  session.Ask("quit");
}

// Display Setting redraws the horizontal line profile at the depth chosen. The
// picture's columns hold x * 256; the pane in its Adaptive mode shows 8 bits
// of them: at the 16-bit display's bit range 0 the low byte (0, no bar), at
// the adaptive display depth the high byte (x, the ramp's red bars).
TEST_F(GrabstudioScreen, DisplaySettingRedrawsTheLineProfile) {
  SetFeatureLevel(-1);
  Start({WriteRamp16()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32789");  // Horizontal Line Profile
  const std::vector<int> pane = session.Ask("shown 32789")["window"];
  ASSERT_EQ(pane.size(), 4u);
  const QRect area(pane[0], pane[1], pane[2], pane[3]);
  auto redPixels = [&](const char* shot) {
    const QImage image = session.Shot(shot).copy(area);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) red += At(image, x, y) == screen::Rgb(255, 0, 0);
    return red;
  };
  int red = 0;
  ASSERT_TRUE(WaitUntil([&] { return (red = redPixels("profile_16bits.png")) > 500; })) << red;
  const int ramped = red;
  // The pane's context menu by a right click; at the bottom of the screen it
  // opens upwards from the click, its last entry "Adaptive" just above it.
  const QPoint click = area.center();
  session.Click(click.x(), click.y(), 3);
  ASSERT_TRUE(WaitUntil([&] { return redPixels("profile_menu.png") != ramped; }, 5));
  session.Click(click.x() + 40, click.y() - 10);
  ASSERT_TRUE(WaitUntil([&] { return (red = redPixels("profile_low_byte.png")) < 50; }, 5)) << red;

  session.Ask("post 32833");  // View -> Display Setting...
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") == "Display Setting"; }, 5));
  EXPECT_EQ(session.Ask("press Adaptive")["pressed"].at(0), 1);
  EXPECT_EQ(session.Ask("press OK")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }, 5));
  EXPECT_TRUE(WaitUntil([&] { return (red = redPixels("profile_adaptive.png")) > 500; }, 5)) << red;
  session.Ask("quit");
}

// Where the main view draws the opened picture, at each zoom command: the
// image rectangle is the picture at the zoom, and the screen shows at the
// centre of every block the block's grey, whatever the command; the scroll
// bars, a click's marker pixel and the wheel follow the same mapping.
TEST_F(GrabstudioScreen, MainViewMapsThePictureAtEveryZoom) {
  SetFeatureLevel(-1);
  // The picture named on the command line: the title names it, and no empty line is written.
  Start({WriteBlockPicture(1024, "blocks1024.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  EXPECT_NE(Line("title", "title").find("- blocks1024.png"), std::string::npos) << Line("title", "title");
  const std::string startLog = Line("messages", "log");
  EXPECT_EQ(startLog.find("       |"), std::string::npos) << startLog;
  EXPECT_FALSE(startLog.size() >= 7 && startLog.compare(startLog.size() - 7, 7, "       ") == 0) << startLog;
  session.Ask("command 32779");  // Marker off: no cross over the picture
  struct Mapping {
    int ox, oy, cw, ch, W, H;
    double left, top, zoom;
  };
  auto mapping = [&] {
    auto place = session.Ask("where")["image"];
    auto v = session.Ask("view")["view"];
    auto client = session.Ask("scroll")["client"];
    EXPECT_EQ(place.size(), 4u);
    EXPECT_EQ(v.size(), 7u);
    EXPECT_EQ(client.size(), 2u);
    if (place.size() != 4u || v.size() != 7u || client.size() != 2u) return Mapping{};
    return Mapping{place[0], place[1], client[0], client[1], v[0], v[1], double(v[2]), double(v[3]), v[4] / 1000.0};
  };
  // The blocks whose centres are on the screen, and not under `covered`, show their grey there.
  auto blocksShown = [&](const QImage& shot, const Mapping& m, const std::string& what, const QRect& covered = {}) {
    ASSERT_FALSE(shot.isNull());
    const double block = m.W / 16.0;
    int checked = 0;
    for (int by = 0; by < 16; ++by)
      for (int bx = 0; bx < 16; ++bx) {
        const int wx = static_cast<int>(m.left + (bx + 0.5) * block * m.zoom);
        const int wy = static_cast<int>(m.top + (by + 0.5) * block * m.zoom);
        if (wx < 2 || wy < 2 || wx >= m.cw - 2 || wy >= m.ch - 2) continue;
        if (covered.adjusted(-2, -2, 2, 2).contains(m.ox + wx, m.oy + wy)) continue;
        ++checked;
        EXPECT_EQ(qGray(shot.pixel(m.ox + wx, m.oy + wy)), bx * 16 + by) << what << " block " << bx << "," << by;
      }
    EXPECT_GT(checked, 0) << what;
  };

  const struct {
    unsigned command;
    const char* shot;
  } zooms[] = {{32929, "zoom_original.png"}, {32785, "zoom_fit.png"},  {32857, "zoom_x2.png"},
               {32782, "zoom_in.png"},       {32783, "zoom_out.png"},  {32862, "zoom_half.png"},
               {32929, "zoom_original_again.png"}};
  for (const auto& z : zooms) {
    session.Ask("command " + std::to_string(z.command));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Mapping m = mapping();
    ASSERT_EQ(m.W, 1024);
    ASSERT_EQ(m.H, 1024);
    auto v = session.Ask("view")["view"];
    // The image rectangle is the picture at the zoom, square like it.
    EXPECT_NEAR(v[5] - v[2], 1024 * m.zoom, 2.5) << z.shot;  // both edges truncated
    EXPECT_NEAR(v[6] - v[3], 1024 * m.zoom, 2.5) << z.shot;
    // Bars exactly where the zoomed picture exceeds the client.
    auto bars = session.Ask("scroll");
    EXPECT_EQ(bars["horz"].at(0), int(1024 * m.zoom) > m.cw ? 1 : 0) << z.shot;
    EXPECT_EQ(bars["vert"].at(0), int(1024 * m.zoom) > m.ch ? 1 : 0) << z.shot;
    if (z.command == 32785) {
      // Zoom Fit: the whole picture inside the client, its filled axis at the
      // edge and the other centred.
      EXPECT_GE(v[2], 0);
      EXPECT_GE(v[3], 0);
      EXPECT_LE(v[5], m.cw);
      EXPECT_LE(v[6], m.ch);
      EXPECT_NEAR(v[2], (m.cw - 1 - (v[5] - v[2])) / 2, 1.5);
    }
    blocksShown(session.Shot(z.shot), m, z.shot);
  }
  // While File -> Open Image's file dialog is up for the user, the picture
  // around it stays on the screen.
  session.Ask("answer box");
  session.Ask("post 32933");
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") == "Open Image File"; }, 5)) << Line("modal", "modal");
  const std::vector<int> fileDialog = session.Ask("modal")["window"];
  ASSERT_EQ(fileDialog.size(), 4u);
  blocksShown(session.Shot("zoom_original_file_dialog.png"), mapping(), "under the file dialog",
              QRect(fileDialog[0], fileDialog[1], fileDialog[2], fileDialog[3]));
  session.Keys({"Escape"});
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }, 5));
  session.Ask("answer 7");
  // At zoom 1 a click lands on the pixel under it (the marker pane says which).
  const Mapping one = mapping();
  session.Ask("mouse left " + std::to_string(one.ox + int(one.left) + 300) + " " + std::to_string(one.oy + int(one.top) + 200));
  EXPECT_TRUE(WaitUntil([&] { return Pane(8).rfind("Marker(x,y)=(300,200)", 0) == 0; }, 5)) << Pane(8);
  // The wheel towards the user halves the zoom about the cursor.
  session.Ask("wheel -120 " + std::to_string(one.ox + 400) + " " + std::to_string(one.oy + 300));
  EXPECT_EQ(session.Ask("view")["view"].at(4), 500);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  blocksShown(session.Shot("zoom_wheel.png"), mapping(), "wheel");

  // Maximization about the marker set near pixel (600, 700): one picture
  // pixel per 384 window pixels; the cell of each whole pixel shows its grey
  // in its far corner, beyond its labels.
  const Mapping half = mapping();
  session.Ask("mouse left " + std::to_string(half.ox + int(half.left + 600 * 0.5) + 1) + " " +
              std::to_string(half.oy + int(half.top + 700 * 0.5) + 1));
  std::smatch marker;
  std::string markerText;
  ASSERT_TRUE(WaitUntil([&] {
    markerText = Pane(8);
    return std::regex_search(markerText, marker, std::regex("^Marker\\(x,y\\)=\\(([0-9]+),([0-9]+)\\)"));
  }, 5)) << markerText;
  const int mx = std::stoi(marker[1]), my = std::stoi(marker[2]);
  EXPECT_NEAR(mx, 600, 2);
  EXPECT_NEAR(my, 700, 2);
  session.Ask("command 32850");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto v = session.Ask("view")["view"];
  EXPECT_EQ(v[4], 384000);
  EXPECT_NEAR(v[5] - v[2], 1024.0 * 384, 2.5);
  const QImage max = session.Shot("zoom_maximization.png");
  ASSERT_FALSE(max.isNull());
  const Mapping m384 = mapping();
  int cells = 0;
  for (int px = mx - 3; px <= mx + 3; ++px)
    for (int py = my - 3; py <= my + 3; ++py) {
      const int cx = int(m384.left) + px * 384, cy = int(m384.top) + py * 384;  // the cell's top-left
      if (cx < 0 || cy < 0 || cx + 384 > m384.cw || cy + 384 > m384.ch) continue;
      ++cells;
      EXPECT_EQ(qGray(max.pixel(m384.ox + cx + 380, m384.oy + cy + 380)), px / 64 * 16 + py / 64) << px << "," << py;
    }
  EXPECT_GT(cells, 0);

  // A smaller picture opened afterwards is drawn at its own size and shape, centred.
  session.Ask("dialog 32933 " + WriteBlockPicture(400, "blocks400.png"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Mapping small = mapping();
  ASSERT_EQ(small.W, 400);
  ASSERT_EQ(small.H, 400);
  EXPECT_EQ(small.zoom, 1.0);
  v = session.Ask("view")["view"];
  EXPECT_EQ(v[5] - v[2], 400);
  EXPECT_EQ(v[6] - v[3], 400);
  EXPECT_EQ(v[2], (small.cw - 400) / 2);
  EXPECT_EQ(v[3], (small.ch - 400) / 2);
  auto bars = session.Ask("scroll");
  EXPECT_EQ(bars["horz"].at(0), 0);
  EXPECT_EQ(bars["vert"].at(0), 0);
  blocksShown(session.Shot("open_400.png"), small, "400");
  // The status names the pixel of the new picture under the marker, which
  // keeps its place in the window, and that pixel's value.
  std::string opened;
  EXPECT_TRUE(WaitUntil([&] {
    opened = Pane(8);
    std::smatch m;
    if (!std::regex_search(opened, m, std::regex("^Marker\\(x,y\\)=\\(([0-9]+),([0-9]+)\\) *Value\\(Gray\\)= *([0-9]+)")))
      return false;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]);
    return x < 400 && y < 400 && std::stoi(m[3]) == x / 25 * 16 + y / 25;
  }, 5)) << opened;
  // In ROI mode the tooltip names the pixel under the mouse.
  session.Ask("command 32941");  // ROI Analytics
  auto tool = session.Ask("shown 32941")["window"];
  ASSERT_EQ(tool.size(), 4u);
  // A picture pixel that the tool window does not cover.
  for (const auto& [px, py] : {std::pair{100, 50}, std::pair{350, 50}, std::pair{50, 350}, std::pair{350, 350}}) {
    const int sx = small.ox + v[2] + px, sy = small.oy + v[3] + py;
    if (sx >= tool[0] && sx < tool[0] + tool[2] && sy >= tool[1] && sy < tool[1] + tool[3]) continue;
    session.Ask("mouse move " + std::to_string(sx) + " " + std::to_string(sy));
    const std::string want = std::to_string(px) + "," + std::to_string(py);
    EXPECT_TRUE(WaitUntil([&] { return Line("tooltip", "tooltip") == want; }, 5)) << Line("tooltip", "tooltip");
    break;
  }
  session.Ask("command 32941");
  // Measure at zoom 2: the rulers count window pixels of the drawn picture.
  session.Ask("command 32857");  // X 2
  session.Ask("command 32942");  // Measure
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(session.Shot("measure_x2.png").isNull());
  session.Ask("command 32942");
  session.Ask("quit");
}

// Calibration of the sending camera passes with good signals; an image saved
// into a folder that cannot be made is reported as failed, never as saved;
// the message list's context menu clears it.
TEST_F(GrabstudioScreen, CalibrationPassesAndAFailedSaveIsReported) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session.Ask("command 32800");  // Run -> Calibration
  EXPECT_TRUE(WaitUntil([&] { return LogHas("Calibration Pass"); }, 5)) << Line("messages", "log");
  EXPECT_FALSE(LogHas("signal invalid")) << Line("messages", "log");
  const unsigned good = 0x3F7F00;  // RGB(0, 127, 63) as the pane's colour reference
  for (int pane : {16, 18, 20}) {
    std::map<std::string, std::string> lines;
    session.Ask("pane " + std::to_string(pane), &lines);
    EXPECT_EQ(std::stoul(lines["colour"]), good) << pane;
  }
  EXPECT_FALSE(session.Shot("status_panes.png").isNull());

  const std::filesystem::path data = std::getenv("VORN_DATA_DIR");
  // A file of 8 taps and width 4004: the load resets the width to 4000, so
  // Calibration passes. An opened image 4004 wide keeps the 8 taps: Calibration
  // fails with the tap-8 line only; an image 4008 wide passes.
  auto count = [&](const std::string& text) {
    const std::string log = Line("messages", "log");
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  const std::string eight = WriteCameraConfiguration(1, "eight.trcf", 0, false, 8, 4000);
  {
    std::ifstream in(eight, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("IMAGE_WIDTH            =4000\r");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("IMAGE_WIDTH            =4000").size(), "IMAGE_WIDTH            =4004");
    std::ofstream(eight, std::ios::binary) << text;
  }
  session.Ask("dialog 32772 " + eight);  // File -> Open Configuration File
  ASSERT_TRUE(WaitUntil([&] { return count("loaded successfully") == 2; })) << Line("messages", "log");
  EXPECT_TRUE(LogHas("Image width must be divided by 8.Reset the image width as 4000")) << Line("messages", "log");
  session.Ask("command 32800");
  EXPECT_TRUE(WaitUntil([&] { return count("Calibration Pass") == 2; }, 5)) << Line("messages", "log");
  const std::string tapLine = "When the tap number is 8,the image width must be divided by 8.";
  for (int width : {4004, 4008}) {
    QImage picture(width, 8, QImage::Format_Grayscale8);
    picture.fill(100);
    const std::string path = (data / ("wide" + std::to_string(width) + ".png")).string();
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    session.Ask("dialog 32933 " + path);  // File -> Open Image
    ASSERT_TRUE(WaitUntil([&] { return Line("title", "title").find("wide" + std::to_string(width)) != std::string::npos; }, 10))
        << Line("title", "title");
    session.Ask("command 32800");
    if (width == 4004)
      EXPECT_TRUE(WaitUntil([&] { return count(tapLine) == 1; }, 5)) << Line("messages", "log");
    else
      EXPECT_TRUE(WaitUntil([&] { return count("Calibration Pass") == 3; }, 5)) << Line("messages", "log");
  }
  EXPECT_EQ(count("Calibration Pass"), 3) << Line("messages", "log");
  EXPECT_EQ(count("When the tap number is"), 1) << Line("messages", "log");
  EXPECT_FALSE(LogHas("Can't get the camera signal")) << Line("messages", "log");

  std::ofstream(data / "not_a_folder") << "a file";
  session.Ask("dialog 32771 " + (data / "not_a_folder" / "shot.bmp").string());  // Save Image
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Image save failed"); })) << Line("messages", "log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the saver's end notice follows its message
  EXPECT_FALSE(LogHas("Image saved successfully")) << Line("messages", "log");

  // "Clear", the only entry of the message list's context menu, empties the list.
  const std::vector<int> list = session.Ask("where")["messages"];
  ASSERT_EQ(list.size(), 4u);
  session.Click(list[0] + list[2] / 2, list[1] + list[3] / 2, 3);
  std::vector<int> menu;
  ASSERT_TRUE(WaitUntil([&] { return (menu = session.Ask("popup")["window"]).size() == 4u; }, 5));
  ASSERT_TRUE(WaitUntil([&] {
    session.Click(menu[0] + menu[2] / 2, menu[1] + menu[3] / 2);
    return session.Ask("popup")["window"].empty();
  }, 5));
  EXPECT_TRUE(WaitUntil([&] { return Line("messages", "log") == "Output Message:\\n"; }, 5)) << Line("messages", "log");
  session.Ask("quit");
}

// The configuration sheet by clicks and keys, as its user works it: Linear,
// then Hardware Trigger from the Working Mode list; the Trigger Source list
// then drops down with the board's five sources.
TEST_F(GrabstudioScreen, HardwareTriggerOffersTheTriggerSources) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("post 32776");  // Board Configuration
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  auto click = [&](int control) {
    const std::vector<int> at = ItemPlace(control);
    if (at.size() != 4) return;
    EXPECT_EQ(session.Ask("mouse left " + std::to_string(at[0] + at[2] / 2) + " " + std::to_string(at[1] + at[3] / 2))["target"],
              std::vector<int>{1});
  };
  auto popup = [&] {
    std::string entries;
    WaitUntil([&] { return !(entries = Line("popup", "popup")).empty(); }, 5);
    return entries;
  };
  // A drop-down takes no click in the first moments after it opened (the
  // opening click's release); the user clicks the entry again.
  auto choose = [&](const std::vector<int>& entries, size_t entry) {
    ASSERT_GT(entries.size(), 2 * entry + 1);
    const std::string at = std::to_string(entries[2 * entry]) + " " + std::to_string(entries[2 * entry + 1]);
    EXPECT_TRUE(WaitUntil([&] {
      session.Ask("mouse left " + at);
      return Line("popup", "popup").empty();
    }, 5));
  };
  click(1228);  // Linear
  click(1055);  // Working Mode
  EXPECT_EQ(popup(), "[Free Run] [Hardware Trigger]");
  choose(session.Ask("popup")["entries"], 1);  // Hardware Trigger
  EXPECT_TRUE(WaitUntil([&] { return Line("item 1055", "shows") == "Hardware Trigger"; }, 5));
  EXPECT_EQ(Line("item 1054", "shows"), "General Input 1");
  click(1054);  // Trigger Source
  EXPECT_EQ(popup(), "[General Input 1] [General Input 2] [Shaft Encoder 1] [Board Sync 1] [Board Sync 2]");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(session.Shot("trigger_sources.png").isNull());
  choose(session.Ask("popup")["entries"], 3);  // Board Sync 1
  EXPECT_EQ(Line("item 1054", "shows"), "Board Sync 1");
  EXPECT_EQ(session.Ask("press Apply")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  // Opened again, the page shows the stored mode and source.
  session.Ask("post 32776");
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return Line("item 1055", "shows") == "Hardware Trigger"; }, 5));
  EXPECT_EQ(Line("item 1054", "shows"), "Board Sync 1");
  EXPECT_EQ(session.Ask("press Cancel")["pressed"].at(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  session.Ask("answer 7");
  session.Ask("quit");
}

// On a 1600 x 1000 screen, maximised, every status pane the board's family
// shows lies within the screen, in order, the camera signals last; a board
// that reports its temperature shows it (panes 12, 13) as well.
struct StatusBarCase {
  const char* name;
  const char* simulation;   // in grabstudio/tests
  const char* temperature;  // pane 12's text, or nullptr when the board reports none
};
void PrintTo(const StatusBarCase& c, std::ostream* os) { *os << c.name; }
class StatusBarScreen : public GrabstudioScreen, public ::testing::WithParamInterface<StatusBarCase> {};

TEST_P(StatusBarScreen, StatusPanesFitTheScreen) {
  const StatusBarCase& c = GetParam();
  setenv("VORN_SIM_FILE", (std::string(std::getenv("VORN_SOURCE_DIR")) + "/grabstudio/tests/" + c.simulation).c_str(), 1);
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("system 61488");  // SC_MAXIMIZE
  // Until the first camera status poll the temperature panes show their
  // prototype; the poll shows the board's temperature or hides them.
  std::vector<int> panes;
  ASSERT_TRUE(WaitUntil([&] {
    panes = session.Ask("panes")["panes"];
    if (panes.size() != 42u || panes[41] == 0) return false;
    return c.temperature ? Pane(12) == c.temperature : panes[25] == 0 && panes[27] == 0;
  })) << Pane(12);
  std::string all;
  for (int v : panes) all += std::to_string(v) + " ";
  // A Camera Link board with every "StatusInfo" setting on: all but Frame Lost.
  int right = 0;
  for (int pane = 0; pane < 21; ++pane) {
    const bool expected = pane != 10 && (c.temperature || (pane != 12 && pane != 13));
    const int l = panes[2 * pane], r = panes[2 * pane + 1];
    EXPECT_EQ(l != 0 || r != 0, expected) << pane << ": " << all;
    if (l == 0 && r == 0) continue;
    EXPECT_GE(l, right) << pane << ": " << all;
    EXPECT_LE(r, 1600) << pane << ": " << all;
    right = r;
  }
  EXPECT_FALSE(session.Shot(std::string("status_bar_") + c.name + ".png").isNull());
  session.Ask("quit");
}

INSTANTIATE_TEST_SUITE_P(Boards, StatusBarScreen,
                         ::testing::Values(StatusBarCase{"no_temperature", "workbench_boards.sim", nullptr},
                                           StatusBarCase{"temperature", "temperature_board.sim", "Temp: 45 ℃"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GrabstudioScreen, AdvancedFeatureLevelShowsAllToolbarEntries) {
  SetFeatureLevel(16);
  Start({});
  auto bar = session.Ask("toolbar")["toolbar"];
  ASSERT_EQ(bar.size(), 29u);
  EXPECT_EQ(bar.back(), 33001);
  // The skinned caption of the main window, in the workbench's blue.
  QImage shot = session.ShotUntil("advanced.png", 500, 10, screen::Rgb(40, 117, 226));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(At(shot, 500, 10), screen::Rgb(40, 117, 226));
  session.Ask("quit");
  SetFeatureLevel(-1);
}

// The caption's buttons light up under the pointer and go cold when it
// leaves the caption, by the non-client leave notice the frame asks for on
// its first move there and again after each notice.
TEST_F(GrabstudioScreen, CaptionButtonsGoColdWhenThePointerLeavesTheCaption) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  std::map<std::string, std::vector<int>> caption;
  auto ask = [&] { return caption = session.Ask("caption"); };
  ask();
  ASSERT_EQ(caption["buttons"].size(), 12u);
  EXPECT_EQ(caption["tracking"].at(0), 0);
  const std::vector<int> b = caption["buttons"];  // close, maximise, minimise: x y w h
  auto centre = [&](int i) { return std::pair(b[4 * i] + b[4 * i + 2] / 2, b[4 * i + 1] + b[4 * i + 3] / 2); };
  // The button's pixels as the screen shows them.
  auto buttonPixels = [&](const QImage& shot, int i) {
    std::vector<QRgb> pixels;
    for (int y = b[4 * i + 1]; y < b[4 * i + 1] + b[4 * i + 3]; ++y)
      for (int x = b[4 * i]; x < b[4 * i] + b[4 * i + 2]; ++x) pixels.push_back(shot.pixel(x, y));
    return pixels;
  };
  const struct {
    int button;
    const char* shot;
  } steps[] = {{0, "caption_close_hot.png"}, {2, "caption_minimise_hot.png"}};
  QImage cold = session.Shot("caption_cold.png");
  ASSERT_FALSE(cold.isNull());
  for (const auto& step : steps) {
    const auto [x, y] = centre(step.button);
    session.Move(x - 3, y);
    session.Move(x, y);
    ASSERT_TRUE(WaitUntil([&] { return ask()["hot"].at(step.button) == 1 && caption["tracking"].at(0) == 1; }, 5))
        << step.shot;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const QImage hot = session.Shot(step.shot);
    EXPECT_NE(buttonPixels(hot, step.button), buttonPixels(cold, step.button)) << step.shot;
    // Into the image window: the notice comes, every button is cold and drawn so.
    session.Move(800, 500);
    ASSERT_TRUE(WaitUntil([&] { return ask()["hot"] == std::vector<int>{0, 0, 0} && caption["tracking"].at(0) == 0; }, 5))
        << step.shot;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(buttonPixels(session.Shot("caption_cold_again.png"), step.button), buttonPixels(cold, step.button))
        << step.shot;
  }
  session.Ask("quit");
}

// ROI Display's table takes more than 64 rows: "Add" clicked on a table of 64
// regions appends a 65th, which "OK" checks against the frame (its default
// 0, 0, 100, 100 does not fit 256 x 64). ROI Bad Pixel's hit table lies in
// its list: quadrant A and Start clicked on a live grab trap a frame, stop
// the grab and list the hits.
TEST_F(GrabstudioScreen, RoiTableAndRoiBadPixelTakeClicks) {
  SetFeatureLevel(16);
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR")) + "/ProgramData/Grabstudio";
  std::filesystem::create_directories(dir);
  {
    std::ofstream ini(dir + "/ROIConfig.ini");
    ini << "[Config]\nROICount=64\n";
    for (int i = 0; i < 64; ++i)
      ini << "ROI" << i << "StartX=" << 3 * i << "\nROI" << i << "StartY=0\nROI" << i << "StopX=" << 3 * i + 2
          << "\nROI" << i << "StopY=2\n";
  }
  Start({WriteCameraConfiguration()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 10; }));

  session.Ask("post 33001");  // ROI Display
  std::vector<int> add;
  ASSERT_TRUE(WaitUntil([&] { return (add = session.Ask("button Add")["button"]).size() == 2u; }));
  session.Click(add[0], add[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(session.Shot("roi_parameter_65_rows.png").isNull());
  const std::vector<int> ok = session.Ask("button OK")["button"];
  ASSERT_EQ(ok.size(), 2u);
  session.Click(ok[0], ok[1]);
  std::string box;
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> l;
    session.Ask("modal", &l);
    box += l["msgbox"];
    return !box.empty();
  }, 10));
  EXPECT_EQ(box, "Grabstudio | The size setting of ROI64 is not reasonable, please reset");
  const std::vector<int> cancel = session.Ask("button Cancel")["button"];
  ASSERT_EQ(cancel.size(), 2u);
  session.Click(cancel[0], cancel[1]);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }));
  EXPECT_EQ(session.Ask("shown 33001")["checked"].at(0), 0);

  session.Ask("command 32983");  // ROI Bad Pixel
  std::vector<int> radio, start, list, upper;
  ASSERT_TRUE(WaitUntil([&] { return (radio = session.Ask("shown 32983 1395")["control"]).size() == 4u; }));
  start = session.Ask("shown 32983 1392")["control"];
  list = session.Ask("shown 32983 1394")["control"];
  upper = session.Ask("shown 32983 1300")["control"];
  ASSERT_EQ(start.size(), 4u);
  ASSERT_EQ(list.size(), 4u);
  ASSERT_EQ(upper.size(), 4u);
  session.Click(radio[0] + 6, radio[1] + radio[3] / 2);
  // The gray band's upper end becomes 100 (typed, then Enter).
  session.Click(upper[0] + upper[2] / 2, upper[1] + upper[3] / 2);
  session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "1", "0", "0", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return Line("text 32983 1300", "text") == "100"; }, 5));
  session.Click(start[0] + start[2] / 2, start[1] + start[3] / 2);
  // The hit stops the grab.
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }, 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const QImage shot = session.Shot("roi_bad_pixel.png");
  ASSERT_FALSE(shot.isNull());
  // The list's area shows the table's rows: dark text on a light ground.
  int dark = 0;
  for (int y = list[1] + 30; y < list[1] + list[3] - 4; ++y)
    for (int x = list[0] + 4; x < list[0] + list[2] - 4; ++x) dark += qGray(shot.pixel(x, y)) < 80;
  EXPECT_GT(dark, 50);
  session.Ask("quit");
  SetFeatureLevel(-1);
}

}  // namespace

namespace {

// A Camera Link board with one camera of `bits`-bit samples, `channels` of
// them a pixel, two bytes each (sim/cl/include/sim/cl/board.h): sample i of
// the camera's frame, counted over rows, pixels and components, holds
// i mod 2^bits. Written to the test's data folder; its path.
std::string WriteDeepCameraBoard(int bits, int channels) {
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/deep" + std::to_string(bits) + "x" +
                           std::to_string(channels) + ".sim";
  std::filesystem::create_directories(std::getenv("VORN_DATA_DIR"));
  std::ofstream(path) << "[cl]\nports = 1\nwidth = 1024\nheight = 1024\ntaps = 1\nfps = 25\nport0.pixel_bytes = "
                      << 2 * channels << "\nport0.bits = " << bits << "\nserial = none\n";
  return path;
}

// Sample `channel` of pixel (x, y) of that camera's frame.
int DeepCameraSample(int bits, int channels, int x, int y, int channel) {
  return (y * 1024 * channels + x * channels + channel) & ((1 << bits) - 1);
}

// The board's configuration for that camera: a 512 x 24 frame of `bits`-bit
// samples, `channels` a pixel.
std::string WriteDeepCameraConfiguration(int bits, int channels) {
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/deep.trcf";
  WorkbenchState app;
  CGrabstudioDoc doc(app);
  GeneralSettings& g = doc.General();
  g.imageType = channels == 1 ? 0 : 1, g.pixelBits = bits * channels, g.scanType = 1;
  ImageFormatSettings& f = doc.Format();
  f.width = 512, f.height = 24;
  DeriveImageFormat(g, f);
  doc.PrepareAcquisition();
  EXPECT_EQ(SaveConfigurationFile(doc, path), "Save configuration successful!");
  return path;
}

}  // namespace

// Grabs of deep samples are measured and shown on the scale of their bits: a
// 12-bit mono, a 10-bit and a 16-bit colour camera. The main view shows each
// sample's top byte; the histogram has 2^bits bins (the bars lie where the
// frame's values are, as fractions of the plot's width); the horizontal line
// profile's full scale is 2^bits - 1 (its bars' mean height, as a fraction
// of the plot's, is the row's mean value over that).
TEST_F(GrabstudioScreen, DeepGrabsAreMeasuredOnTheScaleOfTheirBits) {
  SetFeatureLevel(-1);
  struct Case {
    int bits, channels, row;
    // Plot-width fractions where histogram bars are, and where none are.
    double barAt, noBarAt;
  };
  // 12-bit mono: sample (1024 y + x) mod 4096, four bands of 512 values from
  // 0, 1024, 2048, 3072. 10-bit colour: (3 x + c) mod 1024, every value.
  // 16-bit colour: (3072 y + 3 x + c) mod 65536, a band of 1536 from 3072 y
  // in each row.
  const Case cases[] = {{12, 1, 3, 0.30, 0.20}, {10, 3, 5, 0.93, -1}, {16, 3, 21, 0.43, 0.46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits x " + std::to_string(c.channels));
    const std::string name = "deep" + std::to_string(c.bits) + "x" + std::to_string(c.channels);
    StartDeepCamera(c.bits, c.channels, &c != cases);
    if (HasFatalFailure()) return;
    const int mask = (1 << c.bits) - 1;
    auto sample = [&](int x, int y, int channel) { return DeepCameraSample(c.bits, c.channels, x, y, channel); };
    session.Ask("command 32779");  // Marker off
    GrabAndStop();

    // The main view at zoom 1: each pixel's top byte.
    std::vector<int> v;
    int ox = 0, oy = 0;
    ASSERT_NO_FATAL_FAILURE(ImageOrigin(v, ox, oy));
    ASSERT_EQ(v[0], 512);
    ASSERT_EQ(v[1], 24);
    ASSERT_EQ(v[4], 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QImage view = session.Shot(name + "_view.png");
    ASSERT_FALSE(view.isNull());
    const int drop = c.bits - 8;
    for (int y : {2, c.row, 20})
      for (int x : {7, 100, 341, 342, 500}) {
        const QRgb want = c.channels == 1 ? screen::Rgb(sample(x, y, 0) >> drop, sample(x, y, 0) >> drop,
                                                        sample(x, y, 0) >> drop)
                                          : screen::Rgb(sample(x, y, 2) >> drop, sample(x, y, 1) >> drop,
                                                        sample(x, y, 0) >> drop);
        // The 16-bit picture reaches the 8-bit screen through the renderer's
        // normalisation (v x 255 / 65535, rounded): within 1 of the top byte.
        const QRgb got = At(view, ox + x, oy + y);
        for (int shift : {0, 8, 16})
          EXPECT_LE(std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)), 1) << x << "," << y;
      }

    // The histogram: bars where the values are.
    session.Ask("command 32792");  // Image Analytics
    const auto shown = session.Ask("shown 32792")["window"];
    ASSERT_EQ(shown.size(), 4u);
    const QRect dialog(shown[0], shown[1], shown[2], shown[3]);
    // The plot is framed in black: the longest black run of a row is its top
    // or bottom, from its left to its right; the longest of its left column
    // from its top to its bottom.
    struct Plot {
      int left = 0, right = 0, top = 0, bottom = 0;
    };
    auto gridOf = [&](const QImage& shot) {
      Plot p;
      auto longest = [&](int from, int to, auto black, int& first, int& last) {
        int run = 0, best = 0;
        for (int i = from; i <= to; ++i) {
          run = black(i) ? run + 1 : 0;
          if (run > best) best = run, last = i, first = i - run + 1;
        }
        return best;
      };
      int best = 0;
      for (int y = dialog.top(); y <= dialog.bottom(); ++y) {
        int first = 0, last = 0;
        if (longest(dialog.left(), dialog.right(), [&](int x) { return At(shot, x, y) == 0; }, first, last) > best)
          best = last - first + 1, p.left = first, p.right = last;
      }
      longest(dialog.top(), dialog.bottom(), [&](int y) { return At(shot, p.left, y) == 0; }, p.top, p.bottom);
      return p;
    };
    auto barNear = [&](const QImage& shot, const Plot& p, double fraction) {
      const int x0 = p.left + static_cast<int>((p.right - p.left) * fraction);
      for (int x = x0 - 2; x <= x0 + 2; ++x)
        for (int y = p.top; y <= p.bottom; ++y) {
          const QRgb rgb = At(shot, x, y);
          if (rgb == screen::Rgb(255, 0, 0) || rgb == screen::Rgb(0, 255, 0) || rgb == screen::Rgb(0, 0, 255) ||
              rgb == screen::Rgb(128, 128, 128))
            return true;
        }
      return false;
    };
    QImage histogram;
    Plot plot;
    ASSERT_TRUE(WaitUntil([&] {
      histogram = session.Shot(name + "_histogram.png");
      plot = gridOf(histogram);
      return plot.right - plot.left > 100 && barNear(histogram, plot, 0.0);
    }, 10));
    EXPECT_TRUE(barNear(histogram, plot, c.barAt)) << plot.left << " " << plot.right;
    if (c.noBarAt > 0) {
      EXPECT_FALSE(barNear(histogram, plot, c.noBarAt)) << plot.left << " " << plot.right;
    }
    session.Ask("command 32792");  // closes it

    // The line profile through the clicked row.
    session.Ask("command 32789");  // Horizontal Line Profile
    session.Click(ox + 200, oy + c.row);
    const auto pane = session.Ask("shown 32789")["window"];
    ASSERT_EQ(pane.size(), 4u);
    const QRect area(pane[0], pane[1], pane[2], pane[3]);
    // The plot is the blue (mono) or black (colour) background with the
    // bars standing on its bottom.
    const QRgb background = c.channels == 1 ? screen::Rgb(0, 0, 255) : screen::Rgb(0, 0, 0);
    double measured = 0;
    auto measure = [&](const QImage& shot) {
      // Its top is the first row of much background (labels are narrow),
      // from the row's first background pixel to its last.
      int top = -1, left = 0, right = 0;
      for (int y = area.top(); y <= area.bottom() && top < 0; ++y) {
        int n = 0;
        left = area.right(), right = area.left();
        for (int x = area.left(); x <= area.right(); ++x)
          if (At(shot, x, y) == background) ++n, left = std::min(left, x), right = std::max(right, x);
        if (n >= 100) top = y;
      }
      if (top < 0) return -1.0;
      // Each column: background down to its bar's top, then (mono) the red
      // bar down to the plot's bottom; colour bars stand white on the bottom,
      // which the lowest bar tops mark.
      std::vector<int> barTop, end;
      for (int x = left + 2; x <= right - 2; ++x) {
        int y = top;
        while (y <= area.bottom() && At(shot, x, y) == background) ++y;
        barTop.push_back(y);
        while (y <= area.bottom() && At(shot, x, y) == screen::Rgb(255, 0, 0)) ++y;
        end.push_back(y);
      }
      if (barTop.empty()) return -1.0;
      const int bottom = *std::max_element(end.begin(), end.end());
      double sum = 0;
      for (int t : barTop) sum += static_cast<double>(bottom - t) / (bottom - top);
      return sum / barTop.size();
    };
    // Each bar reaches the highest of its pixel's components.
    double expected = 0;
    for (int x = 0; x < 512; ++x) {
      int top = 0;
      for (int k = 0; k < c.channels; ++k) top = std::max(top, sample(x, c.row, k));
      expected += static_cast<double>(top) / mask / 512;
    }
    // The plot is drawn before the click reaches the program (then it shows
    // another row): shots until it shows the clicked one, a few seconds.
    WaitUntil([&] {
      measured = measure(session.Shot(name + "_profile.png"));
      return measured >= 0 && std::abs(measured - expected) <= 0.04;
    }, 10);
    EXPECT_NEAR(measured, expected, 0.04);
    if (c.bits == 10) WheelToTheHighestZoomKeepsThePixels();
    session.AskLast("quit");
  }
}

}  // namespace grabstudio

namespace grabstudio {
namespace {

// Save Image Sequence during a grab: its path starts at the system's public
// Pictures folder, and OK there writes the count of numbered files into it
// and says so at the end; a folder typed in that cannot be written is
// reported by the file that failed.
TEST_F(GrabstudioScreen, SaveImageSequenceWritesIntoItsDefaultFolder) {
  SetFeatureLevel(-1);
  const std::filesystem::path pictures = std::filesystem::path(std::getenv("VORN_DATA_DIR")) / "PublicPictures";
  std::filesystem::remove_all(pictures);
  Start({WriteCameraConfiguration()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 5; }));
  auto open = [&] {
    session.Ask("post 32931");  // File -> Save Image Sequence
    ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") == "Save Image"; }, 5)) << Line("modal", "modal");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  auto clickOk = [&] {
    const std::vector<int> ok = session.Ask("button OK")["button"];
    ASSERT_EQ(ok.size(), 2u);
    session.Click(ok[0], ok[1]);
    ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }, 5));
  };
  open();
  EXPECT_EQ(Line("item 1211", "shows"), pictures.string());
  {
    // Over its owner, the main window: its middle within an eighth of the main window's.
    const std::vector<int> frame = session.Ask("where")["frame"], w = session.Ask("modal")["window"];
    ASSERT_EQ(frame.size(), 4u);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_LT(std::abs(w[0] + w[2] / 2 - (frame[0] + frame[2] / 2)), frame[2] / 8) << w[0];
    EXPECT_LT(std::abs(w[1] + w[3] / 2 - (frame[1] + frame[3] / 2)), frame[3] / 8) << w[1];
  }
  EXPECT_FALSE(session.Shot("save_sequence.png").isNull());
  clickOk();
  auto written = [&] {
    int n = 0;
    for (int i = 0; i < 20; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Image-%04d.bmp", i);
      n += std::filesystem::is_regular_file(pictures / name);
    }
    return n;
  };
  EXPECT_TRUE(WaitUntil([&] { return written() == 20; })) << written();
  EXPECT_TRUE(WaitUntil([&] { return LogHas("Image saved successfully"); }, 5)) << Line("messages", "log");

  // A folder the program may not make.
  open();
  const std::vector<int> path = ItemPlace(1211);
  ASSERT_EQ(path.size(), 4u);
  session.Click(path[0] + path[2] - 4, path[1] + path[3] / 2);
  std::vector<std::string> keys{"End"};
  keys.insert(keys.end(), pictures.string().size() + 2, "BackSpace");
  for (const char* k : {"slash", "p", "r", "o", "c", "slash", "x"}) keys.push_back(k);
  session.Keys(keys);
  // The keys reach the program through the window system and the question
  // through its input, in either order: wait until the edit shows them.
  EXPECT_TRUE(WaitUntil([&] { return Line("item 1211", "shows") == "/proc/x"; })) << Line("item 1211", "shows");
  clickOk();
  EXPECT_TRUE(WaitUntil([&] { return LogHas("Image save failed: /proc/x/Image-0000.bmp could not be written."); }))
      << Line("messages", "log");
  session.Ask("command 32799");  // Grab (Stop)
  ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
  session.Ask("quit");
}

}  // namespace
}  // namespace grabstudio

namespace grabstudio {
namespace {

// A paced recording that the memory guard stops is reported once and goes
// on in one next file: the first file keeps the frames written before the
// stop, the next one grows, and no third file is started.
TEST_F(GrabstudioScreen, AMemoryStopOfARecordingGoesOnInOneNextFile) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()});
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("memoryload -1");
  session.Ask("command 32798");  // Grab (Continuous)
  ASSERT_TRUE(WaitUntil([&] { return Frames() >= 5; }));
  const std::filesystem::path folder = std::filesystem::path(std::getenv("VORN_DATA_DIR")) / "memory";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  session.Ask("dialog 32999 " + (folder / "take.h264").string());  // Start Save Video
  auto size = [&](const char* name) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(folder / name, error);
    return error ? 0 : static_cast<long long>(bytes);
  };
  ASSERT_TRUE(WaitUntil([&] { return size("take.h264") > 0; })) << Line("messages", "log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session.Ask("memoryload 95");  // the next frame finds the memory full
  ASSERT_TRUE(WaitUntil([&] { return size("take_1.h264") > 0; })) << Line("messages", "log");
  const long long next = size("take_1.h264");
  ASSERT_TRUE(WaitUntil([&] { return size("take_1.h264") > next; })) << Line("messages", "log");
  EXPECT_FALSE(std::filesystem::exists(folder / "take_2.h264"));
  EXPECT_GT(size("take.h264"), 1000);
  const std::string log = Line("messages", "log");
  size_t lines = 0;
  for (size_t at = 0; (at = log.find("Out of memory, waiting for the image to save ...", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  session.Ask("command 33000");  // Stop Save Video
  session.Ask("command 32799");  // Grab (Stop)
  session.Ask("quit");
}

// A 64 x 48 bitmap of 32 bits per pixel with the version 5 header that image
// tools write (bit fields, alpha mask), every pixel red 200, green 40, blue 100.
std::string WriteBitmap32(const std::string& name) {
  const int w = 64, h = 48;
  auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string info;
  put(info, 124, 4), put(info, w, 4), put(info, h, 4), put(info, 1, 2), put(info, 32, 2), put(info, 3, 4);
  put(info, w * h * 4, 4), put(info, 2835, 4), put(info, 2835, 4), put(info, 0, 4), put(info, 0, 4);
  put(info, 0x00FF0000, 4), put(info, 0x0000FF00, 4), put(info, 0x000000FF, 4), put(info, 0xFF000000, 4);
  put(info, 0x73524742, 4);           // sRGB
  info.append(36 + 12, '\0');         // end points, gamma
  put(info, 4, 4), info.append(12, '\0');  // intent, no profile
  std::string file = "BM";
  put(file, 14 + 124 + w * h * 4, 4), put(file, 0, 4), put(file, 14 + 124, 4);
  file += info;
  for (int i = 0; i < w * h; ++i) file += std::string{char(100), char(40), char(200), char(255)};  // B, G, R, A
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/" + name;
  std::ofstream(path, std::ios::binary) << file;
  return path;
}

// File -> Open Image by clicks on the menu bar and its menu: a 32-bit bitmap
// loads and is shown, and the caption paints the new file's name at once;
// Save Configuration File then suggests the board's geometry, and View ->
// Zoom checks "Original Size".
TEST_F(GrabstudioScreen, MenusAfterOpenImageOfA32BitBitmap) {
  SetFeatureLevel(-1);
  Start({WriteBlockPicture(64, "blocks64.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32779");  // Marker off: no cross over the picture
  const std::vector<int> frame = session.Ask("where")["frame"];
  ASSERT_EQ(frame.size(), 4u);
  // The caption's title, left of its buttons.
  auto title = [&](const QImage& shot) { return shot.copy(frame[0] + 30, frame[1] + 4, 500, 16); };
  const QImage before = title(session.Shot("open32_before.png"));
  const std::string path = WriteBitmap32("colour32.bmp");
  session.Ask("answer 1 " + path);  // the open dialog takes this path
  ClickMenu("File(F)");
  // A menu takes no click in the first moments after it opened: the user clicks again.
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<int> at = session.Ask("menu Open Image")["at"];
    if (at.size() == 2u) session.Click(at[0], at[1]);
    return Line("title", "title").find("colour32.bmp") != std::string::npos;
  }, 10)) << Line("title", "title");
  EXPECT_FALSE(LogHas("does not support")) << Line("messages", "log");
  const std::vector<int> image = session.Ask("where")["image"];
  ASSERT_EQ(image.size(), 4u);
  const int cx = image[0] + image[2] / 2, cy = image[1] + image[3] / 2;  // the small picture sits in the middle
  const QImage shot = session.ShotUntil("open32_after.png", cx, cy, screen::Rgb(200, 40, 100));
  EXPECT_EQ(At(shot, cx, cy), screen::Rgb(200, 40, 100));
  EXPECT_NE(title(shot), before) << "the caption still shows the previous file";
  // File -> Save Configuration File suggests the geometry that the file
  // stores, the board's, not the opened picture's.
  const std::string stored = std::string(std::getenv("VORN_DATA_DIR")) + "/after_open.trcf";
  std::filesystem::remove(stored);
  session.Ask("answer 1 " + stored);
  const int boardWidth = session.Ask("info 268435457")["info"].at(0),  // VRN_IMAGE_WIDTH
            boardHeight = session.Ask("info 268435458")["info"].at(0);  // VRN_IMAGE_HEIGHT
  ClickMenu("File(F)");
  std::string suggested;
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> lines;
    std::vector<int> at = session.Ask("menu Save Configuration File", &lines)["at"];
    if (lines.count("suggested")) suggested = lines["suggested"];
    if (at.size() == 2u) session.Click(at[0], at[1]);
    return std::filesystem::exists(stored);
  }, 10));
  if (suggested.empty()) suggested = Line("title", "suggested");
  const std::string size = "_w" + std::to_string(boardWidth) + "_h" + std::to_string(boardHeight);
  EXPECT_NE(suggested.find(size), std::string::npos) << suggested;
  EXPECT_EQ(suggested.find("_w64_h48"), std::string::npos) << suggested;
  // View -> Zoom at zoom 1: "Original Size" carries the check mark, "Zoom Fit" none.
  ClickMenu("View(V)");
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<int> at = session.Ask("menu Zoom")["at"];
    if (at.size() == 2u) session.Click(at[0], at[1]);
    return session.Ask("menu Original Size")["at"].size() == 2u;
  }, 10));
  const std::vector<int> original = session.Ask("menu Original Size")["rect"], fit = session.Ask("menu Zoom Fit")["rect"];
  ASSERT_EQ(original.size(), 4u);
  ASSERT_EQ(fit.size(), 4u);
  const QImage menu = session.Shot("open32_zoom_menu.png");
  // Both items show their toolbar images; a checked one shows its image
  // pressed, on a grey panel where the menu is white.
  auto pressedAtTheStart = [&](const std::vector<int>& r) {
    int panel = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0] + 2; x < r[0] + 44; ++x) {
        const int grey = qGray(menu.pixel(x, y));
        panel += grey > 200 && grey < 240;
      }
    return panel;
  };
  EXPECT_GT(pressedAtTheStart(original), 500) << "no check at Original Size";
  EXPECT_LT(pressedAtTheStart(fit), 200);
  session.Keys({"Escape", "Escape"});
  session.Ask("quit");
}

// A pointer resting on a toolbar button shows the button's tooltip.
TEST_F(GrabstudioScreen, ToolbarButtonsShowTheirTooltips) {
  SetFeatureLevel(-1);
  Start({WriteBlockPicture(64, "blocks64.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  const std::vector<int> frame = session.Ask("where")["frame"];
  ASSERT_EQ(frame.size(), 4u);
  // The first button (Save Image) and the sixth (Board Configuration), 40 pixels wide.
  for (const auto& [x, tip] : std::vector<std::pair<int, std::string>>{{37, "Save"}, {207, "Configuration"}}) {
    session.Move(frame[0] + x, frame[1] + 70);
    session.Move(frame[0] + x + 1, frame[1] + 71);
    EXPECT_TRUE(WaitUntil([&] { return Line("tip", "tip") == tip; }, 5)) << Line("tip", "tip");
    session.Shot("toolbar_tip_" + tip + ".png");
  }
  session.Ask("quit");
}

// The pixel tooltip of ROI mode shows while the pointer rests on the picture
// and is gone while the context menu or a dialog opened over the picture is
// up; it shows again on the picture afterwards.
TEST_F(GrabstudioScreen, PixelTooltipLeavesMenusAndDialogsFree) {
  SetFeatureLevel(-1);
  Start({WriteBlockPicture(400, "blocks400.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32941");  // ROI Analytics
  std::vector<int> tool = session.Ask("shown 32941")["window"];
  ASSERT_EQ(tool.size(), 4u);
  // It opens over the middle of the picture: its caption dragged to the screen's corner.
  session.Drag(tool[0] + tool[2] / 2, tool[1] + 8, 1590, 990);
  EXPECT_TRUE(WaitUntil([&] { return (tool = session.Ask("shown 32941")["window"]).size() == 4u && tool[0] > 1000; }, 5));
  const std::vector<int> image = session.Ask("where")["image"];
  const std::vector<int> v = session.Ask("view")["view"];
  ASSERT_EQ(tool.size(), 4u);
  ASSERT_EQ(image.size(), 4u);
  ASSERT_EQ(v.size(), 7u);
  // A picture pixel that the tool window does not cover, with room below it for the menu.
  int px = -1, py = -1;
  for (const auto& [x, y] : {std::pair{100, 50}, std::pair{350, 50}, std::pair{50, 200}, std::pair{350, 200}}) {
    const int sx = image[0] + v[2] + x, sy = image[1] + v[3] + y;
    if (sx >= tool[0] - 300 && sx < tool[0] + tool[2] && sy >= tool[1] - 400 && sy < tool[1] + tool[3]) continue;
    px = x, py = y;
    break;
  }
  ASSERT_GE(px, 0) << "no free picture pixel";
  const int sx = image[0] + v[2] + px, sy = image[1] + v[3] + py;
  auto tipWindow = [&] { return session.Ask("tooltip")["tipwindow"]; };
  // Rests on the picture: the white tip with black text, just below right of the pointer.
  auto restOnThePicture = [&](const std::string& shot) {
    for (int dy : {8, 4, 0}) {
      session.Move(sx, sy + dy);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    session.Move(sx + 1, sy);
    const std::string want = std::to_string(px + 1) + "," + std::to_string(py);
    EXPECT_TRUE(WaitUntil([&] { return Line("tooltip", "tooltip") == want && tipWindow().size() == 4u; }, 5))
        << Line("tooltip", "tooltip") << " " << tipWindow().size();
    const std::vector<int> tip = tipWindow();
    if (tip.size() != 4u) return tip;
    EXPECT_GT(tip[0], sx);
    EXPECT_GT(tip[1], sy);
    const QImage img = session.Shot(shot);
    int white = 0, black = 0;
    for (int y = tip[1] + 2; y < tip[1] + tip[3] - 2; ++y)
      for (int x = tip[0] + 2; x < tip[0] + tip[2] - 2; ++x) {
        white += At(img, x, y) == screen::Rgb(255, 255, 255);
        black += qGray(At(img, x, y)) < 64;
      }
    EXPECT_GT(white, 0) << shot;
    EXPECT_GT(black, 0) << shot;
    return tip;
  };
  // The tip's box on the screen differs from what it showed when shot.
  auto tipGoneFrom = [&](const QImage& img, const std::vector<int>& tip, const QImage& shown) {
    int same = 0, all = 0;
    for (int y = tip[1]; y < tip[1] + tip[3]; ++y)
      for (int x = tip[0]; x < tip[0] + tip[2]; ++x, ++all) same += At(img, x, y) == At(shown, x, y);
    return same < all;
  };

  std::vector<int> tip = restOnThePicture("pixel_tip.png");
  ASSERT_EQ(tip.size(), 4u);
  QImage shown(QString::fromStdString(session.Dir() + "/pixel_tip.png"));
  // The right click opens the view's context menu where the pointer is.
  session.Click(sx + 1, sy, 3);
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
  EXPECT_TRUE(WaitUntil([&] { return tipWindow().empty(); }, 5)) << "the tip stays over the menu";
  EXPECT_TRUE(tipGoneFrom(session.Shot("pixel_tip_menu.png"), tip, shown));
  session.Keys({"Escape"});
  EXPECT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].empty(); }, 5));

  tip = restOnThePicture("pixel_tip_again.png");
  ASSERT_EQ(tip.size(), 4u);
  shown = QImage(QString::fromStdString(session.Dir() + "/pixel_tip_again.png"));
  // Goto Pixel from the context menu: the dialog is up, the tip is not, and a
  // move of the pointer over the picture brings no tip over the dialog.
  session.Click(sx + 1, sy, 3);
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
  std::vector<std::string> keys(12, "Down");
  keys.push_back("Return");
  session.Keys(keys);
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") == "Pixel Setting"; }, 5));
  const std::vector<int> dialog = session.Ask("modal")["window"];
  ASSERT_EQ(dialog.size(), 4u);
  session.Move(sx + 2, sy);
  session.Move(sx + 3, sy);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // several times the tip's delay
  EXPECT_TRUE(tipWindow().empty()) << "a tip over the dialog";
  const QImage withDialog = session.Shot("pixel_tip_dialog.png");
  EXPECT_TRUE(tipGoneFrom(withDialog, tip, shown));
  // The dialog's own face is on the screen at its middle, no tip on it.
  session.Keys({"Escape"});
  EXPECT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }, 5));
  restOnThePicture("pixel_tip_after.png");
  session.Ask("command 32941");
  // Outside ROI mode the tip shows its last text; the pointer moved on to the
  // message pane below the picture takes the tip with it.
  for (int dx : {5, 6, 7}) {
    session.Move(sx + dx, sy);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(WaitUntil([&] { return tipWindow().size() == 4u; }, 5));
  for (int y = sy; y < 930; y += 40) session.Move(sx + 7, y);
  session.Move(sx + 7, 930);
  EXPECT_TRUE(WaitUntil([&] { return tipWindow().empty() && Line("tip", "tip").empty(); }, 5))
      << "the tip stays over the message pane: " << Line("tip", "tip");
  session.Shot("pixel_tip_message_pane.png");
  session.Ask("quit");
}

// A display mode chosen from the view's context menu shows the colour
// picture's channel and brings the open ROI statistics up to date without
// taking the ROI the user is typing into its edits.
TEST_F(GrabstudioScreen, DisplayModeKeepsTheTypedRoiEdits) {
  SetFeatureLevel(16);
  // Columns 0-1099 (red 200, green 100, blue 50), 1100-1499 (10, 220, 150): the
  // right part of both lies beside the tool window.
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR"));
  std::filesystem::create_directories(dir);
  QImage picture(1500, 64, QImage::Format_RGB888);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, x < 1100 ? qRgb(200, 100, 50) : qRgb(10, 220, 150));
  ASSERT_TRUE(picture.save(QString::fromStdString(dir + "/halves.png")));
  Start({dir + "/halves.png"}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32941");  // ROI Analytics
  const std::vector<int> tool = session.Ask("shown 32941")["window"];
  ASSERT_EQ(tool.size(), 4u);
  session.Click(tool[0] + tool[2] / 2, tool[1] + 8);  // its caption: the dialog takes the focus
  const std::vector<int> edit = ItemPlace(1295);
  ASSERT_EQ(edit.size(), 4u);
  session.Click(edit[0] + edit[2] / 2, edit[1] + edit[3] / 2);
  session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "5"});
  ASSERT_TRUE(WaitUntil([&] { return Line("text 32941 1295", "text") == "5"; }, 5)) << Line("text 32941 1295", "text");

  // Display Mode -> Blue from the context menu on the picture, outside the tool window.
  const std::vector<int> image = session.Ask("where")["image"];
  const std::vector<int> v = session.Ask("view")["view"];
  ASSERT_EQ(image.size(), 4u);
  ASSERT_EQ(v.size(), 7u);
  int left = -1, right = -1, row = -1;  // screen points in each part
  for (int y : {8, 32, 56}) {
    const int sy = image[1] + v[3] + y;
    auto free = [&](int sx) { return !(sx >= tool[0] && sx < tool[0] + tool[2] && sy >= tool[1] && sy < tool[1] + tool[3]); };
    for (int x = 1090; x > 0 && left < 0; x -= 8)
      if (free(image[0] + v[2] + x)) left = image[0] + v[2] + x;
    for (int x = 1110; x < 1490 && right < 0; x += 8)
      if (free(image[0] + v[2] + x)) right = image[0] + v[2] + x;
    if (left >= 0 && right >= 0) {
      row = sy;
      break;
    }
    left = right = -1;
  }
  ASSERT_GE(row, 0) << "no free row of the picture";
  session.Click(right, row, 3);
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
  session.Keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Right"});
  // The submenu opens with no entry active: the first down is "RGB", the second "Blue".
  ASSERT_TRUE(WaitUntil([&] { return Line("popup", "popup").empty() && session.Ask("popup")["window"].size() == 4u &&
                                      session.Ask("popup")["window"][0] > right; }, 5));
  session.Keys({"Down", "Down", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return session.Ask("display")["display"] == std::vector<int>{1}; }, 5));
  // The blue channel as grey: 50 on the left part, 150 on the right.
  QImage shot;
  EXPECT_TRUE(WaitUntil([&] {
    shot = session.Shot("display_blue.png");
    return !shot.isNull() && At(shot, left, row) == screen::Rgb(50, 50, 50) && At(shot, right, row) == screen::Rgb(150, 150, 150);
  }, 5)) << std::hex << At(shot, left, row) << " " << At(shot, right, row);
  // The statistics were told (their worker ran again), the edit is as typed.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Line("text 32941 1295", "text"), "5");
  session.Ask("command 32941");
  session.Ask("quit");
  SetFeatureLevel(-1);
}

// "Channel2" of a one-channel picture at zoom 2 lays out the half-size image,
// recentred at zoom 1; "Red" afterwards, again at zoom 2, recentres the whole
// picture at zoom 1.
TEST_F(GrabstudioScreen, ChannelModesRecentreAtZoomOne) {
  SetFeatureLevel(16);
  Start({WriteBlockPicture(400, "blocks400.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  for (const auto& [command, mode, size] : {std::tuple{33010, 7, 200}, std::tuple{32974, 3, 400}}) {
    session.Ask("command 32857");  // X 2
    ASSERT_EQ(session.Ask("view")["view"].at(4), 2000);
    session.Ask("command " + std::to_string(command));
    EXPECT_EQ(session.Ask("display")["display"], std::vector<int>{mode});
    const std::vector<int> v = session.Ask("view")["view"];
    const std::vector<int> client = session.Ask("scroll")["client"];  // no bars at zoom 1
    ASSERT_EQ(v.size(), 7u);
    ASSERT_EQ(client.size(), 2u);
    EXPECT_EQ(v[0], size);
    EXPECT_EQ(v[4], 1000) << mode;
    EXPECT_EQ(v[2], (client[0] - size) / 2) << mode;
    EXPECT_EQ(v[3], (client[1] - size) / 2) << mode;
    EXPECT_EQ(v[5] - v[2], size) << mode;
  }
  session.Ask("quit");
  SetFeatureLevel(-1);
}

// The Advanced Histogram's search by real clicks on a 12-bit mono and a
// 16-bit colour grab: "Greater" than a value above 8 bits stops the grab at
// the first pixel, in raster order, whose selected sample (blue for colour)
// exceeds it, and centres the main window on that pixel.
TEST_F(GrabstudioScreen, AdvancedHistogramSearchFindsADeepSample) {
  SetFeatureLevel(16);
  struct Case {
    int bits, channels, value, x, y;
  };
  // 12-bit: (1024 y + x) mod 4096 passes 3300 first at (229, 3); 16-bit
  // colour, blue: 3072 y + 3 x passes 40000 first at (22, 13).
  const Case cases[] = {{12, 1, 3300, 229, 3}, {16, 3, 40000, 22, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits x " + std::to_string(c.channels));
    StartDeepCamera(c.bits, c.channels, &c != cases);
    if (HasFatalFailure()) return;
    session.Ask("command 32798");  // Grab (Continuous)
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= 3; }));
    session.Ask("command 32980");  // Advanced Histogram
    std::vector<int> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = session.Ask("shown 32980")["window"]).size() == 4u; }, 5));
    session.Click(dialog[0] + dialog[2] / 2, dialog[1] + 8);  // its caption: the dialog takes the focus
    ClickItem(1345);  // Greater
    EXPECT_TRUE(WaitUntil([&] { return session.Ask("item 1345")["checked"] == std::vector<int>{1}; }, 5));
    ClickItem(1295);  // Value
    session.Keys({"End", "BackSpace", "BackSpace", "BackSpace"});
    std::vector<std::string> digits;
    for (char d : std::to_string(c.value)) digits.push_back(std::string(1, d));
    session.Keys(digits);
    ASSERT_TRUE(WaitUntil([&] { return Line("item 1295", "shows") == std::to_string(c.value); }, 5))
        << Line("item 1295", "shows");
    ClickItem(1334);  // Start
    ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }, 20)) << "the search stopped no grab";
    // Centred on the pixel: it lies under the marker, as the status pane says.
    const std::string at = "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    bool marked = false;
    EXPECT_TRUE(WaitUntil([&] {
      for (int pane = 0; pane < 22 && !marked; ++pane) marked = Pane(pane).find("Marker(x,y)=" + at) != std::string::npos;
      return marked;
    }, 5)) << at;
    EXPECT_TRUE(WaitUntil([&] { return Line("text 32980 1334", "enabled") == "1"; }, 5)) << "Start enabled again";
    EXPECT_EQ(Line("text 32980 1335", "enabled"), "0") << "Stop disabled";
    session.Shot("advanced_search_" + std::to_string(c.bits) + ".png");
    session.AskLast("quit");
  }
  SetFeatureLevel(-1);
}

// On a screen lower than the sheet and 60 pixels, the configuration sheet
// sits at y = 30 that high, the General page reaches down to the tab
// control's bottom and its lower rows are reached by its scroll bar.
TEST_F(GrabstudioScreen, ConfigurationSheetFitsALowScreen) {
  SetFeatureLevel(-1);
  Start({WriteCameraConfiguration()}, "1280x600x24");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); }));
  session.Ask("post 32776");  // Board Configuration
  ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  std::vector<int> sheet;
  ASSERT_TRUE(WaitUntil([&] { return (sheet = session.Ask("modal")["window"]).size() == 4u; }, 5));
  EXPECT_EQ(sheet[1], 30);
  EXPECT_EQ(sheet[3], 600 - 60);
  const std::vector<int> page = session.Ask("sheetpage")["page"], tab = session.Ask("sheetpage")["tab"];
  ASSERT_EQ(page.size(), 4u);
  ASSERT_EQ(tab.size(), 4u);
  EXPECT_EQ(page[1] + page[3], tab[1] + tab[3]) << "the page's bottom is the tab control's";
  // "Pcie Kernal Block Size", the page's last row, lies below the page until
  // clicks on the scroll bar's down arrow (the page's bottom right corner) bring it up.
  std::vector<int> last = ItemPlace(1148);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_GT(last[1] + last[3], page[1] + page[3]);
  EXPECT_FALSE(session.Shot("sheet_low_screen.png").isNull());
  ASSERT_TRUE(WaitUntil([&] {
    session.Click(page[0] + page[2] - 6, page[1] + page[3] - 6);
    last = session.Ask("item 1148")["item"];
    return last.size() == 4u && last[1] + last[3] <= page[1] + page[3];
  }, 20));
  EXPECT_FALSE(session.Shot("sheet_low_screen_scrolled.png").isNull());
  session.Keys({"Escape"});
  session.Ask("quit");
}

// The horizontal profile's five position labels below its plot, each centred
// on its grid line: the plot's left edge plus a quarter of its width for each.
void ExpectPositionLabelsUnderTheGrid(const QImage& shot, const std::vector<int>& pane) {
  auto plot = [&](int x, int y) {
    return At(shot, x, y) == screen::Rgb(255, 0, 0) || At(shot, x, y) == screen::Rgb(0, 0, 255);
  };
  // The plot's background spans one column beyond the plot on either side.
  int left = INT_MAX, right = -1, bottom = -1;
  for (int y = pane[1]; y < pane[1] + pane[3]; ++y)
    for (int x = pane[0]; x < pane[0] + pane[2]; ++x)
      if (plot(x, y)) left = std::min(left, x + 1), right = std::max(right, x - 1), bottom = std::max(bottom, y + 1);
  ASSERT_GT(right, left);
  // Dark columns of the text row below the plot, gathered into numbers.
  std::vector<std::pair<int, int>> labels;
  for (int x = pane[0]; x < pane[0] + pane[2]; ++x) {
    bool dark = false;
    for (int y = bottom + 4; y < std::min(bottom + 22, pane[1] + pane[3]); ++y) dark |= qGray(shot.pixel(x, y)) < 128;
    if (!dark) continue;
    if (labels.empty() || x - labels.back().second > 4) labels.push_back({x, x});
    labels.back().second = x;
  }
  ASSERT_EQ(labels.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR((labels[i].first + labels[i].second) / 2.0, left + i * (right - left) / 4.0, 2.5) << "label " << i;
}

// The horizontal line profile takes one sample per screen column: a picture
// whose columns are 255 and 0 by turns gives red bars and blue gaps one column
// wide at zoom 1, four wide at zoom 4; at zoom 4 the picture's left part is
// scrolled out and the profile starts at the pane's left, after the labels.
// The pane follows the zoom at its next paint, here after a click on the picture.
TEST_F(GrabstudioScreen, LineProfileFollowsTheZoom) {
  SetFeatureLevel(-1);
  const std::string dir = std::string(std::getenv("VORN_DATA_DIR"));
  std::filesystem::create_directories(dir);
  QImage picture(512, 64, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.scanLine(y)[x] = x % 2 ? 0 : 255;
  ASSERT_TRUE(picture.save(QString::fromStdString(dir + "/stripes.png")));
  Start({dir + "/stripes.png"}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  session.Ask("command 32779");  // Marker off
  session.Ask("command 32789");  // Horizontal Line Profile
  const std::vector<int> pane = session.Ask("shown 32789")["window"];
  const std::vector<int> image = session.Ask("where")["image"];
  const std::vector<int> v = session.Ask("view")["view"];
  ASSERT_EQ(pane.size(), 4u);
  ASSERT_EQ(image.size(), 4u);
  ASSERT_EQ(v.size(), 7u);
  const int cx = image[0] + v[2] + 256, cy = image[1] + v[3] + 32;  // the picture's middle
  session.Click(cx, cy);
  // The runs of red and blue along the plot's middle row: the row of the pane
  // with the most of them; the first run's start, pane-relative, and the lengths.
  struct Runs {
    int start = -1;
    std::vector<int> red, blue;
  };
  auto runsOf = [&](const QImage& shot) {
    Runs r;
    int bestRow = -1, best = 0;
    for (int y = pane[1]; y < pane[1] + pane[3]; ++y) {
      int n = 0;
      for (int x = pane[0]; x < pane[0] + pane[2]; ++x)
        n += At(shot, x, y) == screen::Rgb(255, 0, 0) || At(shot, x, y) == screen::Rgb(0, 0, 255);
      if (n > best) best = n, bestRow = y;
    }
    if (bestRow < 0) return r;
    QRgb colour = 0;
    int length = 0;
    auto close = [&] {
      if (colour == screen::Rgb(255, 0, 0)) r.red.push_back(length);
      if (colour == screen::Rgb(0, 0, 255)) r.blue.push_back(length);
    };
    for (int x = pane[0]; x < pane[0] + pane[2]; ++x) {
      const QRgb c = At(shot, x, bestRow);
      const bool plot = c == screen::Rgb(255, 0, 0) || c == screen::Rgb(0, 0, 255);
      if (plot && r.start < 0) r.start = x - pane[0];
      if (c == colour) {
        ++length;
        continue;
      }
      close();
      colour = plot ? c : 0, length = 1;
    }
    close();
    return r;
  };
  // Runs inside the plot (its first and last can be cut by its edges).
  auto inner = [](std::vector<int> lengths) {
    if (lengths.size() > 2) lengths = std::vector<int>(lengths.begin() + 1, lengths.end() - 1);
    return lengths;
  };
  for (const auto& [zoomCommand, width] : {std::pair{32929, 1}, std::pair{32858, 4}}) {
    session.Ask("command " + std::to_string(zoomCommand));  // Original Size, X 4
    // A click on the zoomed picture (where the marker stays) redraws the pane.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.Click(cx, cy);
    Runs r;
    auto runsAre = [&](int n) {
      const std::vector<int> red = inner(r.red), blue = inner(r.blue);
      return red.size() > 20 && blue.size() > 20 && std::all_of(red.begin(), red.end(), [&](int k) { return k == n; }) &&
             std::all_of(blue.begin(), blue.end(), [&](int k) { return k == n; });
    };
    EXPECT_TRUE(WaitUntil([&] {
      r = runsOf(session.Shot("profile_zoom" + std::to_string(width) + ".png"));
      return runsAre(width);
    }, 10)) << "runs of " << width << " at zoom " << width << ": " << r.red.size() << " red, first "
            << (r.red.size() > 1 ? r.red[1] : -1);
    const int left = session.Ask("view")["view"].at(2);
    if (width == 1) {
      EXPECT_GE(left, 0);
      EXPECT_NEAR(r.start, left, 2) << "the profile starts under the picture's left edge";
      ExpectPositionLabelsUnderTheGrid(session.Shot("profile_labels.png"), pane);
    } else {
      EXPECT_LT(left, 0) << "the picture's left part is scrolled out";
      EXPECT_LT(r.start, 80) << "the profile starts at the pane's left, after its value labels";
    }
  }
  session.Ask("quit");
}

// The vertical line profile in its first, narrow width: the value labels above
// the plot stand apart, a blank column between any two numbers.
TEST_F(GrabstudioScreen, VerticalProfileLabelsStandApart) {
  SetFeatureLevel(-1);
  Start({WriteBlockPicture(256, "blocks256.png")}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  ClickMenu("Window");
  std::vector<int> pane;
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<int> at = session.Ask("menu Vertical Line Profile")["at"];
    if (at.size() == 2u) session.Click(at[0], at[1]);
    return (pane = session.Ask("shown 32790")["window"]).size() == 4u;
  }, 10));
  // The label row: the strip just above the plot (its first blue row), its
  // columns holding dark text pixels gathered into runs.
  auto labelRuns = [&](const QImage& shot) {
    std::vector<int> runs;
    int top = -1;
    for (int y = pane[1]; y < pane[1] + pane[3] && top < 0; ++y)
      for (int x = pane[0]; x < pane[0] + pane[2] && top < 0; ++x)
        if (At(shot, x, y) == screen::Rgb(0, 0, 255)) top = y;
    if (top < 20) return runs;
    // Digits of one number stand at most 2 blank columns apart.
    int first = -1, last = -1;
    for (int x = pane[0] + 1; x < pane[0] + pane[2] - 1; ++x) {
      bool dark = false;
      for (int y = top - 18; y < top - 1; ++y) dark |= qGray(shot.pixel(x, y)) < 160;
      if (!dark) continue;
      if (first >= 0 && x - last > 3) runs.push_back(last - first + 1), first = -1;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) runs.push_back(last - first + 1);
    return runs;
  };
  std::vector<int> runs;
  ASSERT_TRUE(WaitUntil([&] { return (runs = labelRuns(session.Shot("vertical_profile.png"))).size() >= 2u; }, 5));
  // One digit is at most 8 pixels wide: no number wider than the widest label, "256".
  for (int width : runs) EXPECT_LE(width, 3 * 8) << "labels run into each other";
  session.Ask("quit");
}

}  // namespace
}  // namespace grabstudio

namespace grabstudio {

// The tools and files of deep grabs: a 12-bit mono camera (board 0 of the
// deep simulation) and a 10-bit colour one, then an opened 16-bit grey
// picture. Reference values come from each camera's documented pattern
// (sample i of the 1024-wide camera frame, over rows, pixels and components,
// holds i mod 2^bits; its first four samples carry the frame counter), the
// YCrCb equations and the files read back by OpenCV and tiffinfo.
TEST_F(GrabstudioScreen, DeepFramesInTheToolWindowsAndFiles) {
  SetFeatureLevel(16);  // the context menu with the YCrCb entries
  const std::string data = std::getenv("VORN_DATA_DIR");
  struct Case {
    int bits, channels;
  };
  const Case cases[] = {{12, 1}, {10, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits x " + std::to_string(c.channels));
    const std::string name = "tools" + std::to_string(c.bits) + "x" + std::to_string(c.channels);
    const std::string sim = c.channels == 1
                                ? std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/host/deep_formats.sim"
                                : WriteDeepCameraBoard(c.bits, c.channels);
    setenv("VORN_SIM_FILE", sim.c_str(), 1);
    if (&c != cases) session.AskLast("quit");  // the board is free for the configuration below
    const std::string config = WriteDeepCameraConfiguration(c.bits, c.channels);
    if (&c == cases)
      Start({config}, "1600x1000x24");
    else
      session.Restart({GRABSTUDIO_PROGRAM, "--script", config});
    ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); })) << Line("messages", "log");
    auto sample = [&](int x, int y, int channel) { return DeepCameraSample(c.bits, c.channels, x, y, channel); };
    GrabAndStop();
    std::vector<int> v;
    int ox = 0, oy = 0;
    ASSERT_NO_FATAL_FAILURE(ImageOrigin(v, ox, oy));
    ASSERT_EQ(v[0], 512);

    // A click puts the marker on a pixel: the status pane reads its samples.
    session.Click(ox + 301, oy + 9);
    const std::string want =
        c.channels == 1 ? "Marker(x,y)=(301,9)  Value(Gray)= " + std::to_string(sample(301, 9, 0))
                        : "Marker(x,y)=(301,9)  Value(RGB)= " + std::to_string(sample(301, 9, 2)) + " " +
                              std::to_string(sample(301, 9, 1)) + " " + std::to_string(sample(301, 9, 0));
    EXPECT_TRUE(WaitUntil([&] { return Pane(8).rfind(want, 0) == 0; }, 5)) << Pane(8) << " | " << want;

    // Save Image as TIFF and PNG: 16-bit samples equal to the camera's, in
    // the file's own channel order (OpenCV reads them back as B, G, R).
    for (const char* ext : {"tif", "png"}) {
      const std::string path = data + "/" + name + "." + ext;
      std::filesystem::remove(path);
      session.Ask("dialog 32771 " + path);
      ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // written whole
      const cv::Mat file = cv::imread(path, cv::IMREAD_UNCHANGED);
      ASSERT_EQ(file.depth(), CV_16U) << path;
      ASSERT_EQ(file.channels(), c.channels) << path;
      ASSERT_EQ(file.cols, 512);
      ASSERT_EQ(file.rows, 24);
      int wrong = 0;
      for (int y = 0; y < file.rows; ++y)
        for (int x = 0; x < file.cols; ++x)
          for (int k = 0; k < c.channels; ++k)
            wrong += (y > 0 || x * c.channels + k >= 4) && file.ptr<uint16_t>(y)[x * c.channels + k] != sample(x, y, k);
      EXPECT_EQ(wrong, 0) << path;
      if (std::string(ext) == "tif") {
        std::string info;
        ASSERT_EQ(test::Run("tiffinfo " + path, &info), 0);
        EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
        EXPECT_NE(info.find(c.channels == 1 ? "min-is-black" : "RGB color"), std::string::npos) << info;
      }
    }

    if (c.channels == 1) {
      // Display Setting from the context menu, by clicks: "8 bits" with the
      // bit range from LSB 4. Its picture marks bits 11 to 4 of the 12 with
      // the black bar over the grey one (bit i's tick at x = (W - 40) (B - 1 - i)
      // / (B - 1) + 20 of the picture's W); the view shows bits 4 to 11.
      auto item = [&](int id) { return session.Ask("item " + std::to_string(id)); };
      session.Click(ox + 100, oy + 10, 3);
      ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
      std::vector<std::string> keys(11, "Down");  // Display Setting...
      keys.push_back("Return");
      session.Keys(keys);
      ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") == "Display Setting"; }, 5));
      ClickItem(1134);  // 8 bits
      ASSERT_TRUE(WaitUntil([&] { return item(1134)["checked"] == std::vector<int>{1}; }, 5));
      ClickItem(1136);  // the bit range list: 0 to 4
      ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
      session.Keys({"Down", "Down", "Down", "Down", "Return"});
      ASSERT_TRUE(WaitUntil([&] { return Line("item 1136", "shows") == "4"; }, 5));
      const std::vector<int> picture = ItemPlace(1138);
      ASSERT_EQ(picture.size(), 4u);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const QImage dialog = session.Shot(name + "_display_setting.png");
      const int W = picture[2], H = picture[3], bits = 12, lsb = 4;
      auto tick = [&](int bit) { return picture[0] + (W - 40) * (bits - 1 - bit) / (bits - 1) + 20; };
      const int barY = picture[1] + (2 * H - 32) / 3 + 8 + (H / 3 - 8) / 2;  // the bars' middle row
      for (int x = picture[0] + 22; x < picture[0] + W - 22; ++x) {
        if (std::abs(x - tick(lsb)) <= 2 || std::abs(x - tick(lsb + 7)) <= 2) continue;  // the bar's ends
        const bool kept = x > tick(lsb + 7) && x < tick(lsb);
        const QRgb got = At(dialog, x, barY);
        // The grey bar is RGB 181, 181, 181, within the X server's rendering.
        EXPECT_TRUE(kept ? got == screen::Rgb(0, 0, 0)
                         : qRed(got) == qGreen(got) && qGreen(got) == qBlue(got) && std::abs(qRed(got) - 181) <= 3)
            << x << ": " << std::hex << got;
      }
      ClickItem(1090);  // OK
      ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }, 5));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const QImage shot = session.Shot(name + "_bit_window.png");
      for (int x : {7, 100, 341, 500}) {
        const int shown = (sample(x, 5, 0) >> lsb) & 255;
        EXPECT_EQ(At(shot, ox + x, oy + 5), screen::Rgb(shown, shown, shown)) << x;
      }
    }

    if (c.channels == 3) {
      // YCrCb from the image's context menu (a right click, then keys): Y, Cr and Cb of the
      // frame's 10-bit samples (JFIF full range, chroma centred at half the
      // range, 512), each shown by its top byte (the adaptive display of
      // 10 bits) as blue, green and red.
      session.Click(ox + 100, oy + 10, 3);
      ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5));
      // Display Mode (the ninth row, separators counted), then its sixth entry.
      std::vector<std::string> keys(9, "Down");
      keys.push_back("Right");
      keys.insert(keys.end(), 6, "Down");
      keys.push_back("Return");
      session.Keys(keys);
      ASSERT_TRUE(WaitUntil([&] { return session.Ask("display")["display"] == std::vector<int>{9}; }, 5));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const QImage shot = session.Shot(name + "_ycrcb.png");
      ASSERT_FALSE(shot.isNull());
      for (int y : {2, 13})
        for (int x : {7, 100, 170, 341, 500}) {
          const double B = sample(x, y, 0), G = sample(x, y, 1), R = sample(x, y, 2);
          auto clamp = [](double value) { return static_cast<int>(std::clamp(std::trunc(value), 0.0, 1023.0)); };
          const int Y = clamp(0.299 * R + 0.587 * G + 0.114 * B);
          const int Cr = clamp(0.5 * R - 0.41869 * G - 0.08131 * B + 512);
          const int Cb = clamp(-0.16874 * R - 0.33126 * G + 0.5 * B + 512);
          const QRgb got = At(shot, ox + x, oy + y);
          EXPECT_LE(std::abs(qBlue(got) - (Y >> 2)), 1) << x << "," << y;
          EXPECT_LE(std::abs(qGreen(got) - (Cr >> 2)), 1) << x << "," << y;
          EXPECT_LE(std::abs(qRed(got) - (Cb >> 2)), 1) << x << "," << y;
        }
      session.Ask("command 32968");  // RGB again
    }

    // ROI Analytics before any ROI: its histogram's value axis already reads
    // the frame's 2^bits values, as once Whole Area gave it the frame.
    session.Ask("command 32941");
    const auto shown = session.Ask("shown 32941")["window"];
    ASSERT_EQ(shown.size(), 4u);
    // The empty plot's bottom edge: the lowest row whose longest black run
    // is the longest of the dialog's. The axis's last label, its full scale,
    // lies below the edge's right end (the plot's left edge moves with the
    // width of the count labels; its right edge stays).
    auto axisBand = [&](const QImage& shot) {
      int best = 0, bottom = -1, right = 0;
      for (int y = shown[1]; y < shown[1] + shown[3]; ++y) {
        int run = 0;
        for (int x = shown[0]; x < shown[0] + shown[2]; ++x) {
          run = At(shot, x, y) == 0 ? run + 1 : 0;
          if (run >= best) best = run, bottom = y, right = x;
        }
      }
      return QRect(right - 40, bottom + 2, 60, 20);
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const QImage before = session.Shot(name + "_roi_empty.png");
    ASSERT_FALSE(before.isNull());
    const QRect labels = axisBand(before);
    const auto whole = session.Ask("text 32941 1091")["item"];  // Whole Area
    ASSERT_EQ(whole.size(), 4u);
    session.Click(whole[0] + whole[2] / 2, whole[1] + whole[3] / 2);
    EXPECT_TRUE(WaitUntil([&] { return Line("text 32941 1297", "text") == "511"; }, 5));  // X Stop
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const QImage after = session.Shot(name + "_roi_whole.png");
    EXPECT_TRUE(before.copy(labels) == after.copy(labels)) << "the axis labels changed once a ROI was set";
    session.Ask("close 32941");
  }

  // An opened 16-bit grey picture: Pixel Capture compares its one sample
  // (the grey threshold shown, the colour ones not).
  session.Ask("dialog 32933 " + WriteRamp16());  // File -> Open Image
  ASSERT_TRUE(WaitUntil([&] { return Line("title", "title").find("ramp16.png") != std::string::npos; }, 10));
  session.Ask("command 32963");  // Pixel Capture
  ASSERT_EQ(session.Ask("shown 32963")["window"].size(), 4u);
  EXPECT_EQ(session.Ask("text 32963 1295")["visible"], std::vector<int>{1});  // grey threshold
  for (int id : {1336, 1337, 1296, 1297}) EXPECT_EQ(session.Ask("text 32963 " + std::to_string(id))["visible"], std::vector<int>{0}) << id;
  session.Ask("close 32963");
  session.Ask("quit");
  SetFeatureLevel(-1);
}

}  // namespace grabstudio

namespace grabstudio {
namespace {

// A simulation file of one board: the section of `family` ("[cl]", "[cxp]",
// "[nlg]") numbered `nth` (from 0) of the simulation file `from`.
std::string WriteOneBoardSimulation(const std::string& from, const std::string& family, int nth,
                                    const std::string& name) {
  std::ifstream in(std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/host/" + from);
  std::string line, section;
  int seen = -1;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == family && ++seen == nth;
    if (inside && !line.empty() && line[0] != '#') section += line + "\n";
  }
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/" + name + ".sim";
  std::filesystem::create_directories(std::getenv("VORN_DATA_DIR"));
  std::ofstream(path) << section;
  return path;
}

}  // namespace

// The names of the "Set ... failed" lines of the message pane, in order.
std::vector<std::string> SetFailures(const std::string& log) {
  static const std::regex line("Set (.*?) failed");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  return names;
}

// What the board of each family refuses of the workbench's fixed order of
// writes, which goes to every board alike: the identifiers that family does not
// have, and on a CoaXPress board the software trigger's count, which goes there
// as the fourth integration parameter, a width whose least value is 3 (the
// count is 1).
const std::vector<std::string>& RefusedWrites(const std::string& family) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> coaxpress{
      "cl valid column", "cl signal enhance mode", "pcie kernal block size", "rgbd extended mode",
      "cl long cable working mode", "board trigger frame active mode", "board trigger receive mode",
      "Multiple light count", "shaft encoder1 reverse compensation limit",
      "shaft encoder1 clock duty compensation type", "shaft encoder1 clock duty compensation width",
      "software trigger count"};
  // The 10-GigE board takes only the image's geometry and format and the
  // multiple light count; the tap number is tried twice, reported once.
  static const std::vector<std::string> tenGigE{
      "tap offset x", "image offset x", "cl valid column", "cl signal enhance mode", "pcie kernal block size",
      "rgbd extended mode", "tap number", "tap arrangement", "pixel clock", "data valid", "frame valid",
      "line valid filter", "cl long cable working mode", "FPGA ecternal trigger timeout", "board trigger source",
      "board trigger mode", "board trigger frame count", "board trigger frame active mode",
      "board trigger receive mode", "hardware trigger general input delay mode",
      "hardware trigger general input1 delay in lines", "hardware trigger general input2 delay in lines",
      "hardware trigger general input1 delay", "hardware trigger general input2 delay",
      "general input1 sample mode", "general input1 protect mode", "general input2 sample mode",
      "general input2 protect mode", "general input1 trigger mode", "general input2 trigger mode",
      "general input 1 polarity", "general input 1 min width", "general input 2 polarity",
      "general input 2 min width", "shaft encoder1 protect mode", "shaft encoder1 pulse drop",
      "shaft encoder1 min width", "shaft encoder1 channel", "shaft encoder1 quad frequency source type",
      "shaft encoder1 multiply factor", "shaft encoder1 valid direction", "shaft encoder1 reverse compensation",
      "shaft encoder1 reverse compensation limit", "shaft encoder1 clock duty compensation type",
      "shaft encoder1 clock duty compensation width", "board sync output1 source", "board sync output2 source",
      "board sync1 trigger mode", "board sync2 trigger mode", "general output1 source", "general output1 polarity",
      "general output1 delay", "general output2 source", "general output2 polarity", "general output2 delay",
      "integration trigger source", "integration trigger frequency", "strobe trigger source", "cc1 source",
      "cc2 source", "cc3 source", "cc4 source", "integration method", "integration polarity1",
      "integration param1", "integration param2", "software trigger polarity", "sync mode",
      "software trigger period", "software trigger width", "software trigger delay", "software trigger count",
      "strobe method", "strobe polarity", "strobe param1", "strobe param2", "strobe param3", "strobe param4"};
  return family == "[cxp]" ? coaxpress : family == "[nlg]" ? tenGigE : none;
}

// A configuration file written by File -> Save Configuration File after a grab
// loads again when the program starts with it, on the one board of each family
// of the default and the deep simulations; the deep CoaXPress boards, set by a
// file to their camera's format, then grab their camera's 16- and 12-bit samples (sample k of the camera frame, rows one
// after the other, is (7k + 13 (k >> 12) + 1) mod 2^bits; the first eight
// carry the frame counter), read at the status pane.
TEST_F(GrabstudioScreen, SavedConfigurationLoadsAfterARestart) {
  SetFeatureLevel(-1);
  struct Case {
    const char* sim;
    const char* family;
    int nth, bits;  // bits 0: no deep camera, the frames are not read
  };
  const Case cases[] = {{"default.sim", "[cl]", 0, 0},     {"default.sim", "[cxp]", 0, 0},
                        {"default.sim", "[nlg]", 0, 0},    {"deep_formats.sim", "[cl]", 0, 0},
                        {"deep_formats.sim", "[cxp]", 0, 16}, {"deep_formats.sim", "[cxp]", 1, 12},
                        {"deep_formats.sim", "[nlg]", 0, 0}};
  const std::string data = std::getenv("VORN_DATA_DIR");
  bool started = false;
  for (const Case& c : cases) {
    const std::string name = std::string(c.sim).substr(0, std::string(c.sim).find('.')) + "_" +
                             std::string(c.family).substr(1, std::string(c.family).size() - 2) +
                             std::to_string(c.nth);
    SCOPED_TRACE(name);
    if (started) session.AskLast("quit");
    setenv("VORN_SIM_FILE", WriteOneBoardSimulation(c.sim, c.family, c.nth, name).c_str(), 1);
    std::vector<std::string> first;
    if (c.bits) first.push_back(WriteDeepCameraConfiguration(c.bits, 1));  // the camera's format, 512 x 24
    if (!started)
      Start(first, "1600x1000x24");
    else {
      std::vector<std::string> argv{GRABSTUDIO_PROGRAM, "--script"};
      argv.insert(argv.end(), first.begin(), first.end());
      session.Restart(argv);
    }
    started = true;
    if (c.bits) {
      ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully"); })) << Line("messages", "log");
    }
    GrabAndStop();  // the file is saved after a grab, as a user would
    auto info = [&](unsigned id) { return session.Ask("info " + std::to_string(id))["info"]; };
    // The Camera Link settings: valid column, signal enhance mode (0 or 3),
    // kernel block size.
    const unsigned cameraLinkIds[] = {0x20000016u, 0x20000017u, 0x10000056u};
    std::vector<std::vector<int>> cameraLinkSettings;
    for (unsigned id : cameraLinkIds) cameraLinkSettings.push_back(info(id));
    const int width = session.Ask("info 268435457")["info"].at(0),  // VRN_IMAGE_WIDTH
        height = session.Ask("info 268435458")["info"].at(0);       // VRN_IMAGE_HEIGHT
    // File -> Save Configuration File, by clicks.
    const std::string saved = data + "/" + name + ".trcf";
    std::filesystem::remove(saved);
    session.Ask("answer 1 " + saved);
    ClickMenu("File(F)");
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<int> at = session.Ask("menu Save Configuration File")["at"];
      if (at.size() == 2u) session.Click(at[0], at[1]);
      return std::filesystem::exists(saved);
    }, 10));
    ASSERT_TRUE(WaitUntil([&] { return LogHas("Save configuration successful!"); }, 5)) << Line("messages", "log");
    session.AskLast("quit");
    session.Restart({GRABSTUDIO_PROGRAM, "--script", saved});
    ASSERT_TRUE(WaitUntil([&] { return LogHas("loaded successfully") || LogHas("not the latest version"); }))
        << Line("messages", "log");
    EXPECT_TRUE(LogHas("loaded successfully")) << Line("messages", "log");
    // Every setting of the file goes to the board; what the board does not
    // have is refused and reported, each once.
    const std::string log = Line("messages", "log");
    EXPECT_EQ(SetFailures(log), RefusedWrites(c.family)) << log;
    // The refusals come while the file is taken over, before the load is reported.
    if (!RefusedWrites(c.family).empty()) {
      EXPECT_LT(log.rfind(" failed"), log.find("The configuration file was loaded successfully.")) << log;
    }
    // The Camera Link board holds the file's Camera Link settings again; the
    // other boards do not have them.
    const bool cameraLink = std::string(c.family) == "[cl]";
    for (size_t i = 0; i < std::size(cameraLinkIds); ++i) {
      const auto got = info(cameraLinkIds[i]);
      ASSERT_EQ(got.size(), 2u) << std::hex << cameraLinkIds[i];
      EXPECT_EQ(got[1], cameraLink ? 1 : 0) << std::hex << cameraLinkIds[i];
      if (cameraLink) {
        EXPECT_EQ(got, cameraLinkSettings[i]) << std::hex << cameraLinkIds[i];
      }
    }
    if (std::string(c.family) == "[cxp]") {
      // The software trigger's delay, width and period went to the
      // integration identifiers of the CoaXPress board.
      EXPECT_EQ(info(0x1000002F), info(0x10000061));  // VRN_INTEGRATION_PARAM1, the delay
      EXPECT_EQ(info(0x10000030), info(0x10000057));  // VRN_INTEGRATION_PARAM2, the width
      EXPECT_EQ(info(0x10000031), info(0x10000058));  // VRN_INTEGRATION_PARAM3, the period
    }
    // The loaded file's frame geometry reaches the grab and the view.
    GrabAndStop();
    std::vector<int> v;
    int ox = 0, oy = 0;
    ASSERT_NO_FATAL_FAILURE(ImageOrigin(v, ox, oy));
    EXPECT_EQ(v[0], width);
    EXPECT_EQ(v[1], height);
    if (!c.bits) continue;
    ASSERT_EQ(width, 512);
    session.Shot(name + "_after_restart.png");
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{301, 9}, {17, 1}, {511, 23}}) {
      session.Click(ox + x, oy + y);
      const uint64_t k = static_cast<uint64_t>(y) * 1024 + x;
      const int sample = static_cast<int>((7 * k + 13 * (k >> 12) + 1) & ((1u << c.bits) - 1));
      const std::string want = "Marker(x,y)=(" + std::to_string(x) + "," + std::to_string(y) +
                               ")  Value(Gray)= " + std::to_string(sample);
      EXPECT_TRUE(WaitUntil([&] { return Pane(8).rfind(want, 0) == 0; }, 5)) << Pane(8) << " | " << want;
    }
  }
  session.Ask("quit");
}

}  // namespace grabstudio

namespace grabstudio {

// File -> Open Image of 16-bit pictures, by clicks: a 48-bit colour PNG (read
// through FreeImage), the same picture as TIFF (read by the vision library)
// and a 16-bit grey TIFF. The marker's status pane reads each pixel's
// samples, the view shows their top bytes, and File -> Save Image writes the
// samples back unchanged.
TEST_F(GrabstudioScreen, OpenedDeepPicturesShowAndSaveTheirSamples) {
  SetFeatureLevel(-1);
  const std::string data = std::getenv("VORN_DATA_DIR");
  std::filesystem::create_directories(data);
  constexpr int kWidth = 320, kHeight = 40;
  cv::Mat colour(kHeight, kWidth, CV_16UC3), grey(kHeight, kWidth, CV_16UC1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // OpenCV's order: blue, green, red.
      colour.at<cv::Vec3w>(y, x) = cv::Vec3w(static_cast<uint16_t>(1000 + 97 * x + 13 * y),
                                             static_cast<uint16_t>(30000 + 61 * x),
                                             static_cast<uint16_t>(65535 - 113 * x - 7 * y));
      grey.at<uint16_t>(y, x) = static_cast<uint16_t>(200 * x + 31 * y);
    }
  struct Case {
    const char* name;
    const cv::Mat* picture;
  };
  const Case cases[] = {{"deep48.png", &colour}, {"deep48.tif", &colour}, {"deep16.tif", &grey}};
  for (const Case& c : cases) ASSERT_TRUE(cv::imwrite(data + "/" + c.name, *c.picture)) << c.name;

  auto SavedLines = [&] {
    const std::string log = Line("messages", "log");
    size_t n = 0;
    for (size_t at = log.find("Image saved successfully"); at != std::string::npos;
         at = log.find("Image saved successfully", at + 1))
      ++n;
    return n;
  };
  Start({}, "1600x1000x24");
  session.Ask("command 32779");  // Marker off: no cross over the pixels compared
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat& picture = *c.picture;
    const bool rgb = picture.channels() == 3;
    session.Ask("answer 1 " + data + "/" + c.name);  // the open dialog takes this path
    ClickMenu("File(F)");
    // A menu takes no click in the first moments after it opened: the user clicks again.
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<int> at = session.Ask("menu Open Image")["at"];
      if (at.size() == 2u) session.Click(at[0], at[1]);
      return Line("title", "title").find(c.name) != std::string::npos;
    }, 10)) << Line("title", "title");
    EXPECT_FALSE(LogHas("does not support")) << Line("messages", "log");
    std::vector<int> v;
    int ox = 0, oy = 0;
    ASSERT_NO_FATAL_FAILURE(ImageOrigin(v, ox, oy));
    ASSERT_EQ(v[0], kWidth);
    ASSERT_EQ(v[1], kHeight);

    // The pixels shown: each sample on the 8-bit scale (v * 255 / 65535,
    // within 1 for the rounding), top row first.
    const std::string stem = std::string(c.name).substr(0, std::string(c.name).find('.'));
    const std::string kind = std::string(c.name).substr(std::string(c.name).find('.') + 1);
    auto scaled = [](int v) { return v * 255 / 65535; };
    auto shownAt = [&](int x, int y) {
      if (!rgb) {
        const int g = scaled(picture.at<uint16_t>(y, x));
        return screen::Rgb(g, g, g);
      }
      const cv::Vec3w p = picture.at<cv::Vec3w>(y, x);
      return screen::Rgb(scaled(p[2]), scaled(p[1]), scaled(p[0]));
    };
    auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
             std::abs(qBlue(a) - qBlue(b)) <= 1;
    };
    QImage shot;
    WaitUntil([&] {
      shot = session.Shot("open_" + stem + "_" + kind + ".png");
      return !shot.isNull() && near(At(shot, ox + 3, oy + 17), shownAt(3, 17));
    }, 10);
    for (int y : {0, 17, 39})
      for (int x : {3, 120, 250, 319})
        EXPECT_TRUE(near(At(shot, ox + x, oy + y), shownAt(x, y)))
            << x << "," << y << ": " << std::hex << At(shot, ox + x, oy + y) << " | " << shownAt(x, y);

    // A click puts the marker on a pixel: the status pane reads its samples.
    session.Click(ox + 201, oy + 27);
    std::string want = "Marker(x,y)=(201,27)  Value(" + std::string(rgb ? "RGB" : "Gray") + ")= ";
    if (rgb) {
      const cv::Vec3w p = picture.at<cv::Vec3w>(27, 201);
      want += std::to_string(p[2]) + " " + std::to_string(p[1]) + " " + std::to_string(p[0]);
    } else {
      want += std::to_string(picture.at<uint16_t>(27, 201));
    }
    EXPECT_TRUE(WaitUntil([&] { return Pane(8).rfind(want, 0) == 0; }, 5)) << Pane(8) << " | " << want;

    // File -> Save Image as TIFF: the opened samples, 16 bits, unchanged.
    const std::string saved = data + "/saved_" + stem + "_" + kind + ".tif";
    std::filesystem::remove(saved);
    const size_t savedBefore = SavedLines();
    session.Ask("answer 1 " + saved);
    ClickMenu("File(F)");
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<int> at = session.Ask("menu Save Image")["at"];
      if (at.size() == 2u) session.Click(at[0], at[1]);
      return SavedLines() > savedBefore && std::filesystem::exists(saved);
    }, 10)) << Line("messages", "log");
    const cv::Mat file = cv::imread(saved, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(file.type(), picture.type()) << saved;
    EXPECT_EQ(cv::norm(file, picture, cv::NORM_INF), 0.0) << saved;
    std::string info;
    ASSERT_EQ(test::Run("tiffinfo " + saved, &info), 0);
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    EXPECT_NE(info.find(rgb ? "RGB color" : "min-is-black"), std::string::npos) << info;
    EXPECT_NE(info.find(rgb ? "Rows/Strip: 1\n" : "Rows/Strip: 4\n"), std::string::npos) << info;
  }
  session.Ask("quit");
}

}  // namespace grabstudio

namespace grabstudio {

// File -> Save Image Sequence during a deep grab, its lists chosen by clicks
// and keys: a 12-bit grey camera's frames kept as "8 bits" from LSB 4 (the
// top eight bits, as bitmaps), a 10-bit colour camera's as "16 bits" TIFFs.
// Checked in every file by OpenCV and tiffinfo.
TEST_F(GrabstudioScreen, SaveImageSequenceKeepsTheChosenBitsOfDeepFrames) {
  SetFeatureLevel(-1);
  // The save choices outlive the program; the other cases save with the defaults.
  auto forgetSaveChoices = [] {
    const std::string key = std::string("Software\\") + kProfileRegistryKey + "\\Grabstudio\\ImageSave";
    const win32::DWORD zero = 0;
    for (const char* name : {"Intercept", "ShiftIntercept", "SaveReadType"})
      EXPECT_EQ(win32::RegSetKeyValueA(win32::HKEY_CURRENT_USER, key.c_str(), name, win32::REG_DWORD, &zero,
                                       sizeof(zero)),
                win32::ERROR_SUCCESS)
          << name;
  };
  forgetSaveChoices();
  // Also when a check below ends the case early (the program is then killed, writing nothing).
  struct Forget {
    decltype(forgetSaveChoices)& forget;
    ~Forget() { forget(); }
  } forgetAtTheEnd{forgetSaveChoices};
  const std::filesystem::path pictures = std::filesystem::path(std::getenv("VORN_DATA_DIR")) / "PublicPictures";
  struct Case {
    int bits, channels;
    bool eightBits;
    int lsb;  // with "8 bits"
    int formatIndex;
    const char* extension;
    const char* prefix;  // typed over "Image"
  };
  const Case cases[] = {{12, 1, true, 4, 0, "bmp", "gray"}, {10, 3, false, 0, 3, "tif", "rgb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits x " + std::to_string(c.channels));
    std::filesystem::remove_all(pictures);
    if (&c != cases) session.AskLast("quit");
    ASSERT_NO_FATAL_FAILURE(StartDeepCamera(c.bits, c.channels, &c != cases));
    session.Ask("command 32798");  // Grab (Continuous)
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= 3; }));
    session.Ask("post 32931");  // File -> Save Image Sequence
    ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal") == "Save Image"; }, 5)) << Line("modal", "modal");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A drop-down list by a click, then keys from its current entry.
    auto choose = [&](int id, int from, int to) {
      ASSERT_NO_FATAL_FAILURE(ClickItem(id));
      ASSERT_TRUE(WaitUntil([&] { return session.Ask("popup")["window"].size() == 4u; }, 5)) << id;
      std::vector<std::string> keys(static_cast<size_t>(std::abs(to - from)), to > from ? "Down" : "Up");
      keys.push_back("Return");
      session.Keys(keys);
    };
    if (&c == cases) {
      // The pointer resting on the count edit shows its range.
      const std::vector<int> count = ItemPlace(1213);
      ASSERT_EQ(count.size(), 4u);
      session.Move(count[0] + count[2] / 2, count[1] + count[3] / 2);
      session.Move(count[0] + count[2] / 2 + 1, count[1] + count[3] / 2 + 1);
      EXPECT_TRUE(WaitUntil([&] { return Line("tip", "tip") == "0~2147483647"; }, 5)) << Line("tip", "tip");
    }
    // The prefix: a click at the end of "Image", five back-spaces, the new text.
    const std::vector<int> prefix = ItemPlace(1212);
    ASSERT_EQ(prefix.size(), 4u);
    session.Click(prefix[0] + prefix[2] - 4, prefix[1] + prefix[3] / 2);
    std::vector<std::string> keys{"End"};
    keys.insert(keys.end(), 5, "BackSpace");
    for (const char* p = c.prefix; *p; ++p) keys.push_back(std::string(1, *p));
    session.Keys(keys);
    EXPECT_TRUE(WaitUntil([&] { return Line("item 1212", "shows") == c.prefix; })) << Line("item 1212", "shows");
    // Pixel depth: "8 bits" (item 0) or "16 bits" (item 1), from the one shown.
    const int depthShown = Line("item 1006", "shows") == "8 bits" ? 0 : 1;
    ASSERT_NO_FATAL_FAILURE(choose(1006, depthShown, c.eightBits ? 0 : 1));
    ASSERT_TRUE(WaitUntil([&] { return Line("item 1006", "shows") == (c.eightBits ? "8 bits" : "16 bits"); }, 5));
    if (c.eightBits) {
      ASSERT_TRUE(WaitUntil([&] { return Line("item 1278", "shows") == "0"; }, 5));  // "8 bits" starts at LSB 0
      ASSERT_NO_FATAL_FAILURE(choose(1278, 0, c.lsb));
      ASSERT_TRUE(WaitUntil([&] { return Line("item 1278", "shows") == std::to_string(c.lsb); }, 5));
    }
    ASSERT_NO_FATAL_FAILURE(choose(1005, 0, c.formatIndex));
    const std::string pattern = std::string("File Name(") + c.prefix + "-0000." + c.extension + ")";
    ASSERT_TRUE(WaitUntil([&] { return Line("item 1275", "shows") == pattern; }, 5)) << Line("item 1275", "shows");
    EXPECT_FALSE(session.Shot(std::string("save_sequence_") + c.prefix + ".png").isNull());
    const std::vector<int> ok = session.Ask("button OK")["button"];
    ASSERT_EQ(ok.size(), 2u);
    session.Click(ok[0], ok[1]);
    ASSERT_TRUE(WaitUntil([&] { return Line("modal", "modal").empty(); }, 5));

    auto name = [&](int i) {
      char text[64];
      std::snprintf(text, sizeof text, "%s-%04d.%s", c.prefix, i, c.extension);
      return (pictures / text).string();
    };
    auto written = [&] {
      int n = 0;
      for (int i = 0; i < 20; ++i) n += std::filesystem::is_regular_file(name(i));
      return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return written() == 20; })) << written();
    EXPECT_TRUE(WaitUntil([&] { return LogHas("Image saved successfully"); }, 5)) << Line("messages", "log");
    session.Ask("command 32799");  // Grab (Stop)
    ASSERT_TRUE(WaitUntil([&] { return !Grabbing(); }));
    for (int i : {0, 19}) {
      const cv::Mat file = cv::imread(name(i), cv::IMREAD_UNCHANGED);
      ASSERT_EQ(file.depth(), c.eightBits ? CV_8U : CV_16U) << name(i);
      ASSERT_EQ(file.channels(), c.channels) << name(i);
      ASSERT_EQ(file.cols, 512);
      ASSERT_EQ(file.rows, 24);
      int wrong = 0;
      for (int y = 0; y < file.rows; ++y)
        for (int x = 0; x < file.cols; ++x)
          for (int k = 0; k < c.channels; ++k) {
            if (y == 0 && x * c.channels + k < 4) continue;  // the frame's counter
            const int sample = DeepCameraSample(c.bits, c.channels, x, y, k);
            const int stored = c.eightBits ? file.ptr<uint8_t>(y)[x * c.channels + k]
                                           : file.ptr<uint16_t>(y)[x * c.channels + k];
            wrong += stored != (c.eightBits ? (sample >> c.lsb) & 255 : sample);
          }
      EXPECT_EQ(wrong, 0) << name(i);
    }
    if (std::string(c.extension) == "tif") {
      std::string info;
      ASSERT_EQ(test::Run("tiffinfo " + name(0), &info), 0);
      EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
      EXPECT_NE(info.find("RGB color"), std::string::npos) << info;
      EXPECT_NE(info.find("Rows/Strip: 1\n"), std::string::npos) << info;
    }
  }
  session.AskLast("quit");  // its choices written, then forgotten
}

}  // namespace grabstudio

namespace grabstudio {

// The docked panes' pin buttons, clicked and hovered as a user does: a pinned
// pane leaves its side for a tab on the frame's edge of that side and the view
// takes its place; the pointer on the tab slides it out again over the view,
// the pointer elsewhere slides it back; a click on the tab slides it out and
// its pin docks it again where it was. The message pane at the bottom, the
// vertical line profile at the right.
TEST_F(GrabstudioScreen, PinnedPanesHideToTabsOnTheFrameEdge) {
  SetFeatureLevel(-1);
  Start({WriteRamp16()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  struct Side {
    int id;
    const char* name;
    bool bottom;  // else the right edge
  };
  for (const Side side : {Side{32811, "message", true}, Side{32790, "vertical_profile", false}}) {
    SCOPED_TRACE(side.name);
    const std::string ask = "autohide " + std::to_string(side.id);
    if (session.Ask(ask)["autohide"].at(2) == 0) session.Ask("command " + std::to_string(side.id));
    auto state = session.Ask(ask);
    ASSERT_EQ(state["autohide"], (std::vector<int>{0, 0, 1}));
    ASSERT_EQ(state["pin"].size(), 4u);
    ASSERT_EQ(state["window"].size(), 4u);
    const QRect docked(state["window"][0], state["window"][1], state["window"][2], state["window"][3]);
    const std::string base = std::string("autohide_") + side.name;
    // Pixels of the area that differ between two screenshots.
    auto changed = [](const QImage& a, const QImage& b, const QRect& area) {
      int n = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += At(a, x, y) != At(b, x, y);
      return n;
    };
    const QImage before = session.Shot(base + "_docked.png");
    const int area = docked.width() * docked.height();

    // The pin: the pane hides, a tab with its title on that edge, the view there.
    session.Click(state["pin"][0] + state["pin"][2] / 2, state["pin"][1] + state["pin"][3] / 2);
    ASSERT_TRUE(WaitUntil([&] { return (state = session.Ask(ask))["tab"].size() == 4u; }, 5));
    EXPECT_EQ(state["autohide"], (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(state["window"].empty());
    const QRect tab(state["tab"][0], state["tab"][1], state["tab"][2], state["tab"][3]);
    if (side.bottom)
      EXPECT_GT(tab.top(), docked.center().y()) << "the tab lies at the bottom edge";
    else
      EXPECT_GT(tab.left(), docked.center().x()) << "the tab lies at the right edge";
    // The view's background grey where the pane was (away from the marker's lines).
    const QRgb grey = screen::Rgb(85, 85, 85);
    auto quarter = [](const QRect& r) { return r.topLeft() + QPoint(r.width() / 4, r.height() / 4); };
    QImage hidden;
    EXPECT_TRUE(WaitUntil([&] {
      hidden = session.Shot(base + "_hidden.png");
      return At(hidden, quarter(docked).x(), quarter(docked).y()) == grey;
    }, 5));
    int ink = 0;  // the title's dark pixels on the tab
    for (int y = tab.top(); y <= tab.bottom(); ++y)
      for (int x = tab.left() + 2; x < tab.right() - 2; ++x) ink += qGray(hidden.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);

    // The pointer on the tab slides the pane out over the view; elsewhere it slides back.
    session.Move(tab.center().x(), tab.center().y());
    ASSERT_TRUE(WaitUntil([&] { return (state = session.Ask(ask))["autohide"].at(1) == 1; }, 5));
    ASSERT_EQ(state["window"].size(), 4u);
    const QRect out(state["window"][0], state["window"][1], state["window"][2], state["window"][3]);
    if (side.bottom)
      EXPECT_EQ(out.height(), docked.height());
    else
      EXPECT_EQ(out.width(), docked.width());
    QImage slid;
    EXPECT_TRUE(WaitUntil([&] { return changed(hidden, slid = session.Shot(base + "_slid.png"), out) > area / 2; }, 5));
    session.Move(400, 300);
    EXPECT_TRUE(WaitUntil([&] { return session.Ask(ask)["autohide"].at(1) == 0; }, 5));
    EXPECT_TRUE(WaitUntil([&] { return At(session.Shot(base + "_back.png"), quarter(out).x(), quarter(out).y()) == grey; }, 5));

    // A click on the tab slides it out; its pin docks it where it was.
    session.Click(tab.center().x(), tab.center().y());
    ASSERT_TRUE(WaitUntil([&] { return (state = session.Ask(ask))["autohide"].at(1) == 1; }, 5));
    ASSERT_EQ(state["pin"].size(), 4u);
    session.Click(state["pin"][0] + state["pin"][2] / 2, state["pin"][1] + state["pin"][3] / 2);
    ASSERT_TRUE(WaitUntil([&] { return (state = session.Ask(ask))["autohide"].at(0) == 0; }, 5));
    EXPECT_EQ(state["autohide"], (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(state["tab"].empty());
    // Docked again at its side with its size, within 2 px of its old place
    // (the bar of tabs that goes with the last tab may leave its line).
    QRect again;
    EXPECT_TRUE(WaitUntil([&] {
      state = session.Ask(ask);
      if (state["window"].size() != 4u) return false;
      again = QRect(state["window"][0], state["window"][1], state["window"][2], state["window"][3]);
      return again.size() == docked.size() && (again.topLeft() - docked.topLeft()).manhattanLength() <= 2;
    }, 5)) << ::testing::PrintToString(state["window"]);
    // The pane is drawn there again, not the view's grey.
    EXPECT_TRUE(WaitUntil([&] {
      return At(session.Shot(base + "_again.png"), quarter(again).x(), quarter(again).y()) != grey;
    }, 5));
  }
  session.Ask("quit");
}

}  // namespace grabstudio

namespace grabstudio {

// The File menu opened by a click shows beside "Save Image" the image of its
// toolbar button (the dark strokes of the button, at the same size) and
// nothing beside "Open Image", which no toolbar carries.
TEST_F(GrabstudioScreen, MenuItemsShowTheImagesOfTheirToolbarButtons) {
  SetFeatureLevel(-1);
  Start({WriteRamp16()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  auto bar = session.Ask("toolbar");
  ASSERT_EQ(bar["toolbar"].at(0), 32771);  // Save Image
  ASSERT_GE(bar["buttons"].size(), 4u);
  const QRect button(bar["buttons"][0], bar["buttons"][1], bar["buttons"][2], bar["buttons"][3]);
  const QImage toolbar = session.Shot("menu_images_toolbar.png");  // before the menu covers the button
  ClickMenu("File(F)");
  std::vector<int> save, open;
  ASSERT_TRUE(WaitUntil([&] { return (save = session.Ask("menu Save Image")["rect"]).size() == 4u; }, 5));
  open = session.Ask("menu Open Image")["rect"];
  ASSERT_EQ(open.size(), 4u);
  const QImage shot = session.Shot("menu_images.png");
  // The strokes of a glyph: pixels darker than the light faces of bar and menu.
  auto inkOf = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 160; };
  auto ink = [&](int x, int y) { return inkOf(shot, x, y); };
  // The box of a glyph's strokes in an area.
  auto glyphIn = [&](const QRect& area, const QImage& image) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (inkOf(image, x, y)) box |= QRect(x, y, 1, 1);
    return box;
  };
  // The items' image columns: their first 48 pixels (the text starts after them).
  auto column = [](const std::vector<int>& item) { return QRect(item[0] + 3, item[1] + 1, 45, item[3] - 2); };
  // The button's glyph, inside its raised frame.
  const QRect glyph = glyphIn(button.adjusted(4, 4, -4, -4), toolbar), shown = glyphIn(column(save), shot);
  ASSERT_GT(glyph.width(), 8);
  ASSERT_GT(glyph.height(), 8);
  const QRect none = glyphIn(column(open), shot);
  EXPECT_TRUE(none.isNull()) << "no image beside Open Image: " << none.x() << "," << none.y() << " " << none.width()
                             << "x" << none.height() << " in the item at " << open[0] << "," << open[1];
  // The same glyph, drawn by the menu at the image's own size (the toolbar's
  // buttons draw it a little smaller): its strokes, brought to the size the
  // menu shows, cover most of the menu's.
  ASSERT_FALSE(shown.isNull());
  EXPECT_GE(shown.width(), 14) << "not shrunk to a small icon";
  const QImage scaled = toolbar.copy(glyph).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int strokes = 0, same = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const bool mine = qGray(scaled.pixel(x, y)) < 200;
      strokes += mine;
      same += mine && ink(shown.left() + x, shown.top() + y);
    }
  EXPECT_GE(same, strokes * 6 / 10) << same << " of " << strokes;
  EXPECT_GE(save[3], 40) << "an item with an image is as high as the menu button size";
  session.Keys({"Escape"});
  session.Ask("quit");
}

}  // namespace grabstudio

namespace grabstudio {

// Smart docking, by a real drag of the message pane's caption: while it is
// dragged a marker shows where the pane may dock (only the bottom, the one
// side the pane docks at), lit once the pointer is on it; dropped there the
// pane docks at the bottom again and the marker is gone.
TEST_F(GrabstudioScreen, DraggedPaneShowsItsDockingMarker) {
  SetFeatureLevel(-1);
  Start({WriteRamp16()}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] { return Line("cmdline", "cmdline").rfind("1 ", 0) == 0; }));
  // Where the pane lies once the frame's layout has settled (two readings alike).
  std::map<std::string, std::vector<int>> state;
  std::vector<int> last;
  ASSERT_TRUE(WaitUntil([&] {
    state = session.Ask("autohide 32811");
    const bool settled = state["window"].size() == 4u && state["window"] == last;
    last = state["window"];
    return settled;
  }));
  ASSERT_EQ(state["pin"].size(), 4u);
  const QRect docked(state["window"][0], state["window"][1], state["window"][2], state["window"][3]);
  const QPoint grip(docked.left() + 300, state["pin"][1] + state["pin"][3] / 2);  // on the caption's title
  screen::FakeInput input(session.Display());
  ASSERT_TRUE(input.ok());
  input.Move(grip.x(), grip.y());
  input.Button(1, true);
  for (int step = 1; step <= 4; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    input.Move(grip.x() + 10 * step, grip.y() - 40 * step);
  }
  std::vector<int> markers;
  std::map<std::string, std::string> lines;
  ASSERT_TRUE(WaitUntil([&] {
    markers = session.Ask("autohide 32811", &lines)["markers"];
    return markers.size() == 5u;
  }, 5)) << lines["markers"] << " / " << lines["autohide"];
  EXPECT_EQ(markers[0], 0x8000);  // CBRS_ALIGN_BOTTOM
  const QRect marker(markers[1], markers[2], markers[3], markers[4]);
  EXPECT_GT(marker.top(), docked.top() - 200) << "near the bottom of the docking area";
  QImage shot;
  // The marker's arrow at its centre, its face white until the pointer is on it.
  const QRgb arrow = screen::Rgb(0, 0, 160), face = screen::Rgb(255, 255, 255), lit = screen::Rgb(193, 210, 238);
  const QPoint faceAt = marker.topLeft() + QPoint(4, 4);
  EXPECT_TRUE(WaitUntil([&] {
    shot = session.Shot("docking_marker.png");
    return At(shot, marker.center().x(), marker.center().y()) == arrow && At(shot, faceAt.x(), faceAt.y()) == face;
  }, 5));
  input.Move(marker.center().x() - 3, marker.center().y() - 1);
  input.Move(marker.center().x(), marker.center().y());
  EXPECT_TRUE(WaitUntil([&] { return At(session.Shot("docking_marker_lit.png"), faceAt.x(), faceAt.y()) == lit; }, 5));
  input.Button(1, false);
  EXPECT_TRUE(WaitUntil([&] { return session.Ask("autohide 32811")["markers"].empty(); }, 5));
  EXPECT_TRUE(WaitUntil([&] {
    state = session.Ask("autohide 32811");
    return state["window"] == std::vector<int>{docked.x(), docked.y(), docked.width(), docked.height()};
  }, 5)) << "docked at the bottom as before, not at " << state["window"][0] << "," << state["window"][1] << " "
           << state["window"][2] << "x" << state["window"][3] << " (was " << docked.x() << "," << docked.y() << " "
           << docked.width() << "x" << docked.height() << ")";
  EXPECT_TRUE(WaitUntil([&] {
    const QImage after = session.Shot("docking_marker_dropped.png");
    return At(after, marker.center().x(), marker.center().y()) != arrow;
  }, 5));
  session.Ask("quit");
}

}  // namespace grabstudio

