// Sensorpanel on a 1600 x 1000 X screen, driven by the mouse and keyboard of
// the X server's test extension: the type 34 camera's Image and General tabs
// send what their buttons and lists offer and report the clock chosen, the
// labels change with the language; the controls in the group boxes take
// clicks, on the colour pages too. Parameter files loaded through the program
// are refused without their header and read whole with long lines; a firmware
// container names the camera model it is for, or none; the notice an upgrade
// leaves moves by its caption and closes by OK and by its cross; files too
// large for the program's memory are refused with a message.
#include <QImage>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "camera_fixture.h"
#include "firmware_file.h"
#include "page_tab.h"
#include "screen_keys.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;
using sensorpanel::test::WaitFor;

constexpr const char* kScreen = "1600x1000x24";


class ClicksSession {
 public:
  explicit ClicksSession(const std::string& name) {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/clicks";
    std::filesystem::create_directories(shots_);
    session.Start(name, {SENSORPANEL_PROGRAM, "--script"}, {}, kScreen);
  }
  ~ClicksSession() {
    try {
      if (session.Pid() > 0) session.Ask("quit");
    } catch (const screen::NoAnswer& e) {
      ADD_FAILURE() << e.what();
    }
  }

  // A click in the middle of the rectangle the verb reports ("rect x y w h",
  // or the line named).
  bool ClickAt(const std::string& verb, const std::string& line = "rect") {
    EXPECT_TRUE(sensorpanel::test::Idle(session)) << "a command did not end before the click";
    return ClickWhileBusy(verb, line);
  }
  // A click meant to reach the program while a command waits (a Cancel).
  bool ClickWhileBusy(const std::string& verb, const std::string& line = "rect") {
    std::map<std::string, std::vector<int>> r = session.Ask(verb);
    if (r[line].size() != 4) return false;
    session.Click(r[line][0] + r[line][2] / 2, r[line][1] + r[line][3] / 2);
    return true;
  }
  std::string Line(const std::string& verb, const std::string& name) {
    std::map<std::string, std::string> lines;
    session.Ask(verb, &lines);
    return lines[name];
  }
  // A click on the upper or the lower arrow of a spin control.
  bool ClickArrow(unsigned spinId, bool up) {
    const std::vector<int> spin = session.Ask("ctlrect " + std::to_string(spinId))["rect"];
    if (spin.size() != 4) return false;
    session.Click(spin[0] + spin[2] / 2, spin[1] + spin[3] * (up ? 1 : 3) / 4);
    return true;
  }
  // A click into an edit, then the keys; true once the edit shows `shown`.
  bool TypeInto(unsigned id, const std::vector<std::string>& keys, const std::string& shown) {
    const std::string verb = "ctlrect " + std::to_string(id);
    if (!ClickAt(verb)) return false;
    session.Keys(keys);
    return WaitFor([&] { return Line(verb, "text") == shown; });
  }
  // The tab's title clicked until its page shows.
  void ClickTab(int tab, const std::string& page) {
    ASSERT_TRUE(ClickAt("tabrect " + std::to_string(tab)));
    ASSERT_TRUE(WaitFor([&] { return Line("tabs", "page") == page; })) << "tab " << tab << " did not show " << page;
  }
  QImage Shot(const std::string& name) {
    std::map<std::string, std::vector<int>> where = session.Ask("where");
    const std::vector<int>& d = where["dialog"];
    if (d.size() != 4) return {};
    QImage shot = session.ShotUntil(name, d[0] + d[2] / 2, d[1] + 3, screen::Rgb(100, 100, 100));
    std::filesystem::copy_file(session.Dir() + "/" + name, shots_ + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    return shot;
  }
  // The texts of the shown page's controls.
  std::vector<std::string> Texts() { return sensorpanel::test::PageTexts(session); }
  // The shown page's group boxes ("<shown> <title>") with the program in
  // Chinese, photographed; the program is English again afterwards.
  std::vector<std::string> BoxesInChinese(const std::string& shot) {
    session.Ask("menu 32829");
    std::map<std::string, std::string> lines;
    session.Ask("fill", &lines);
    std::vector<std::string> boxes;
    for (const auto& [name, text] : lines)
      if (name.rfind("box", 0) == 0) boxes.push_back(text);
    Shot(shot);
    session.Ask("menu 32830");
    return boxes;
  }

  screen::Session session;
  std::string shots_;
};

bool Sent(const PtyCamera& camera, const std::string& command) {
  const std::vector<std::string> log = camera.camera.CommandLog();
  return std::find(log.begin(), log.end(), command) != log.end();
}

TEST(SensorpanelClicks, TypeThirtyFourImageAndGeneralTabs) {
  PtyCamera camera(TypeFile("family12"), 43);
  ClicksSession s("sensorpanel_clicks_type34");
  ASSERT_EQ(s.session.Ask("open COM43 9600")["opened"], std::vector<int>{34});

  // Image: the 4X4 binning and the Flip-Y and Flip-XY buttons are there and send
  // their commands when clicked.
  s.ClickTab(1, "CCam12_ViewDlg");
  struct Button {
    int id;
    const char* command;
  };
  for (const Button& b : {Button{1013, "binn=2"}, Button{1019, "flip=2"}, Button{1017, "flip=3"}}) {
    SCOPED_TRACE(b.command);
    EXPECT_EQ(s.session.Ask("ctlrect " + std::to_string(b.id))["shown"], std::vector<int>{1});
    ASSERT_TRUE(s.ClickAt("ctlrect " + std::to_string(b.id)));
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, b.command); })) << "the click did not send " << b.command;
  }
  const QImage image = s.Shot("type34_image.png");
  // The sensor picture is stretched to its control: the region in the middle,
  // the light frame around it.
  const std::vector<int> picture = s.session.Ask("ctlrect 1140")["rect"];
  ASSERT_EQ(picture.size(), 4u);
  auto at = [&](double fx, double fy) {
    return screen::At(image, picture[0] + static_cast<int>(fx * picture[2]), picture[1] + static_cast<int>(fy * picture[3]));
  };
  EXPECT_EQ(at(0.5, 0.35), screen::Rgb(125, 125, 125));
  EXPECT_EQ(at(0.85, 0.8), screen::Rgb(240, 240, 240));
  EXPECT_EQ(at(0.1, 0.75), screen::Rgb(240, 240, 240));

  // General: "80MHz" picked from the Pixel Clock list with the keyboard is
  // clock 1, reported as 80MHz.
  s.ClickTab(0, "CCam12_ModeDlg");
  ASSERT_TRUE(s.ClickAt("ctlrect 1120"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(s.session);
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "pclk=1"); }));
  EXPECT_TRUE(WaitFor([&] { return s.Line("status", "status") == "Set CamLink Pixel Clock 80MHz Success"; }))
      << s.Line("status", "status");
  s.Shot("type34_general.png");

  // Timing: the controls inside the group boxes take the mouse. Set of the
  // frame period ("Exposure") sends the listed 40000; the frame trigger's
  // polarity list ("Frame Trigger") drops down and takes Low.
  s.ClickTab(3, "CCam12_IODlg");
  ASSERT_TRUE(s.ClickAt("ctlrect 1222"));
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "tprd=40000"); })) << "the click did not send tprd=40000";
  ASSERT_TRUE(s.ClickAt("ctlrect 1218"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(s.session);
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "ftpr=1"); }));
  s.Shot("type34_timing.png");

  // In Chinese the labels and buttons are Chinese: the Image tab's flip
  // choice, the Set buttons of Gain & Offset.
  s.session.Ask("menu 32829");
  struct Tab {
    int tab;
    const char* page;
    std::vector<const char*> english;
    const char* chinese;
  };
  for (const Tab& t : {Tab{1, "CCam12_ViewDlg", {"Original", "Flip Image:", "Binning:"}, "原始"},
                       Tab{2, "CCam12_GainOffsetDlg", {"Set", "Gain:", "Gain Tap:", "Offset Tap:"}, "设置"}}) {
    SCOPED_TRACE(t.page);
    s.ClickTab(t.tab, t.page);
    s.Shot(std::string("type34_") + t.page + "_chinese.png");
    const std::vector<std::string> texts = s.Texts();
    for (const char* english : t.english)
      EXPECT_EQ(std::find(texts.begin(), texts.end(), english), texts.end()) << english << " stayed English";
    EXPECT_NE(std::find(texts.begin(), texts.end(), t.chinese), texts.end());
  }
  s.session.Ask("menu 32830");
}

// A camera of a type file that reports another model, opened in the
// program, with one of its tabs clicked.
struct OpenedTab {
  OpenedTab(const std::string& file, const std::string& model, int com, const std::string& name)
      : camera(Model(file, model), com), s(name) {
    opened = s.session.Ask("open COM" + std::to_string(com) + " 9600")["opened"];
  }
  static sim::CameraType Model(const std::string& file, const std::string& model) {
    sim::CameraType type = PtyCamera::Load(TypeFile(file), 0);
    type.type = model;
    return type;
  }
  PtyCamera camera;
  ClicksSession s;
  std::vector<int> opened;
};

// The group boxes hold controls that take the mouse and the keyboard. Type
// 18's DIP tab: in "FFC" the "Line Select:" boxes stand on one row, "G"
// clicked off leaves R and B for Init (mask 5), the LP filter box sends its
// width; in "DIP" a data mode sends its index. Type 6's Color Correction
// tab: a matrix element of the "Color Correction" box typed and left sends
// its value, the parity box and the mode list theirs, and the saturation
// above the box its Set; its arrow steps the page's value, not a typed one.
// Type 13's Color Correction tab: the matrix, and the
// controls of the boxes "Spatial Correction" and "Parallax Correction".
TEST(SensorpanelClicks, ControlsInsideTheGroupBoxesOfTheColourPages) {
  {
    OpenedTab open("family35", "QB12KCL-59KC", 44, "sensorpanel_clicks_groups_dip");
    ClicksSession& s = open.s;
    const PtyCamera& camera = open.camera;
    ASSERT_EQ(open.opened, std::vector<int>{18});
    s.ClickTab(4, "CCam44_FFCDlg");
    // The boxes of "Line Select:" side by side, inside the page.
    std::vector<int> rgb = s.session.Ask("ctlrect 2657")["rect"], b = s.session.Ask("ctlrect 2661")["rect"];
    ASSERT_EQ(rgb.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(rgb[1], b[1]);
    EXPECT_GT(b[0], rgb[0] + rgb[2]);
    ASSERT_TRUE(s.ClickAt("ctlrect 2660"));  // G off
    ASSERT_TRUE(s.ClickAt("ctlrect 2234"));  // Init
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "FFCL=5,0"); })) << "Init did not send FFCL=5,0";
    ASSERT_TRUE(s.ClickAt("ctlrect 2225"));  // the listing's 0 cleared it: on with width 1
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "lpfw=1"); })) << "the LP filter box did not send lpfw=1";
    ASSERT_TRUE(s.ClickAt("ctlrect 2221"));  // Test Pattern1
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "dmod=2"); })) << "the data mode did not send dmod=2";
    s.Shot("type18_dip_groups.png");
    // In Chinese the boxes' titles are Chinese.
    EXPECT_EQ(s.BoxesInChinese("type18_dip_groups_chinese.png"),
              (std::vector<std::string>{"1 平场矫正", "1 数字处理"}));
  }
  {
    OpenedTab open("family15", "QF6KCL-101KC", 45, "sensorpanel_clicks_groups_colour");
    ClicksSession& s = open.s;
    const PtyCamera& camera = open.camera;
    ASSERT_EQ(open.opened, std::vector<int>{6});
    s.ClickTab(5, "CCam16_ColorClbDlg");
    // Red, blue: typed over, then left for the Green, red element.
    ASSERT_TRUE(s.ClickAt("ctlrect 2491"));
    s.session.Keys({"End", "BackSpace", "BackSpace", "minus", "7", "7"});
    ASSERT_TRUE(s.ClickAt("ctlrect 2493"));
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "clrb=-77"); })) << "leaving the element did not send clrb=-77";
    ASSERT_TRUE(s.ClickAt("ctlrect 1231"));  // Parity Column Correction, on in the listing
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "pccr=0"); })) << "the parity box did not send pccr=0";
    ASSERT_TRUE(s.ClickAt("ctlrect 1984"));  // the mode list, "User" in the listing: Down picks "Disable"
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
    sensorpanel::test::PressDownAndReturn(s.session);
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "sclr=2"); })) << "the mode list did not send sclr=2";
    ASSERT_TRUE(s.ClickAt("ctlrect 2508"));  // Set of the listed saturation 1.5
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "satt=192"); })) << "Set did not send satt=192";
    // 0.5 typed, then the lower arrow: the page's 1.5 steps down, the typed
    // text is replaced, and Return sends 1.499 (191 in 1/128).
    ASSERT_TRUE(s.TypeInto(2505, {"End", "BackSpace", "BackSpace", "BackSpace", "0", "period", "5"}, "0.5"));
    ASSERT_TRUE(s.ClickArrow(2506, false));
    EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 2505", "text") == "1.499"; })) << s.Line("ctlrect 2505", "text");
    s.session.Keys({"Return"});
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, "satt=191"); })) << "Return did not send the stepped saturation";
    EXPECT_FALSE(Sent(camera, "satt=63")) << "the arrow stepped the typed 0.5";
    s.Shot("type6_colour_groups.png");
  }
  // Type 13's Color Correction tab: Red, red entered first and left for
  // Green, green sends its listed 1024 (its value at focus is still 0);
  // Green, green typed over and Enter; in "Spatial Correction" the factor's
  // up arrow and Set, Enable; in "Parallax Correction" 45 and Enter, held to
  // 30; the two switches.
  OpenedTab open("family28", "QF12KCL-49KF", 46, "sensorpanel_clicks_groups_colour28");
  ClicksSession& s = open.s;
  const PtyCamera& camera = open.camera;
  ASSERT_EQ(open.opened, std::vector<int>{13});
  s.ClickTab(3, "CCam28_ColorClbDlg");
  auto sends = [&](const std::string& command, const std::string& what) {
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, command); })) << what << " did not send " << command;
  };
  ASSERT_TRUE(s.ClickAt("ctlrect 1005"));
  ASSERT_TRUE(s.ClickAt("ctlrect 1009"));
  sends("clrr=1024", "leaving Red, red");
  s.session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "5", "Return"});
  sends("clgg=5", "Enter in Green, green");
  // The factor's up arrow: the upper half of the spin.
  ASSERT_TRUE(s.ClickArrow(2215, true));
  ASSERT_TRUE(s.ClickAt("ctlrect 2216"));
  sends("lscf=1.251", "Set of the spatial factor stepped up from 1.25");
  ASSERT_TRUE(s.ClickAt("ctlrect 2218"));
  sends("lscr=1", "Enable");
  ASSERT_TRUE(s.ClickAt("ctlrect 2219"));
  s.session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "4", "5", "Return"});
  sends("pxcf=30.000", "Enter in the parallax factor");
  ASSERT_TRUE(s.ClickAt("ctlrect 1231"));  // Strobescopic Light, off in the listing ("enla" 1)
  sends("enla=0", "Strobescopic Light");
  ASSERT_TRUE(s.ClickAt("ctlrect 1230"));  // Color Correction, on in the listing
  sends("sclr=0", "Color Correction");
  s.Shot("type13_colour_groups.png");
  // In Chinese the boxes' titles are Chinese.
  EXPECT_EQ(s.BoxesInChinese("type13_colour_groups_chinese.png"),
            (std::vector<std::string>{"1 空间矫正", "1 视差矫正"}));
  // Each element was sent once: leaving an unchanged edit sends nothing more.
  const std::vector<std::string> log = camera.camera.CommandLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "clrr=1024"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "clgg=5"), 1);
}

// The camera's region count grew since the last listing (the terminal set
// it): Read Current shows the listed region index and its start, where the
// index list still held the old count's entries.
TEST(SensorpanelClicks, AListedRoiIndexBeyondTheOldCountIsShown) {
  OpenedTab open("family15", "QF6KCL-101KC", 53, "sensorpanel_clicks_roi_index");
  ClicksSession& s = open.s;
  ASSERT_EQ(open.opened, std::vector<int>{6});
  s.ClickTab(0, "CCam16_GeneralDlg");
  EXPECT_EQ(s.Line("ctlrect 6031", "text"), "0");
  for (const char* command : {"roic=4", "roin=3", "rics=2048"})
    EXPECT_EQ(s.session.Ask(std::string("send ") + command)["result"], (std::vector<int>{1, 0})) << command;
  s.session.Ask("menu 32792");  // Read Current
  EXPECT_EQ(s.Line("ctlrect 6030", "text"), "4");
  EXPECT_EQ(s.Line("ctlrect 6031", "text"), "3") << "the listed index was dropped";
  EXPECT_EQ(s.Line("ctlrect 6040", "text"), "2048");
  s.Shot("type6_roi_index.png");
}

// "Write to Camera" of the FFC page switches the correction off first; a
// Cancel on the progress window, clicked while "ffcr=0" waits, ends the
// write before its first point.
TEST(SensorpanelClicks, CancelBeforeTheFirstFfcPointSendsNoPoint) {
  PtyCamera camera(TypeFile("family12"), 54);
  ClicksSession s("sensorpanel_clicks_ffc_cancel");
  ASSERT_EQ(s.session.Ask("open COM54 9600")["opened"], std::vector<int>{34});
  ASSERT_LT(sensorpanel::test::SelectPageTab(s.session, "CCam12_FFCDlg"), 9);
  const std::string points = std::string(std::getenv("VORN_DATA_DIR")) + "/ffc_points.csv";
  std::ofstream(points, std::ios::binary) << "comment line,\r\ninput,output\r\n10,20\r\n30,40\r\n";
  s.session.Ask("pickfile " + points);
  ASSERT_TRUE(s.ClickAt("ctlrect 1076"));  // Import from File
  std::map<std::string, std::string> lines;
  ASSERT_TRUE(WaitFor([&] {
    s.session.Ask("status", &lines);
    return lines["msgbox"].find("Read FFC Data Success") != std::string::npos;
  })) << lines["msgbox"];
  camera.camera.SetSwitches({.silent = true});
  ASSERT_TRUE(s.ClickAt("ctlrect 1079"));  // Write to Camera
  ASSERT_TRUE(WaitFor([&] { return Sent(camera, "ffcr=0"); })) << "the correction was not switched off";
  ASSERT_TRUE(WaitFor([&] { return s.session.Ask("processrect")["shown"] == std::vector<int>{1}; }));
  ASSERT_TRUE(s.ClickWhileBusy("processrect"));
  ASSERT_TRUE(WaitFor([&] { return s.session.Ask("processrect")["shown"] == std::vector<int>{0}; }))
      << "the write did not end";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a point sent late would be logged by now
  const std::vector<std::string> log = camera.camera.CommandLog();
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& c) { return c.rfind("wffp", 0) == 0; }))
      << "a point went out after Cancel";
  EXPECT_FALSE(Sent(camera, "ffcr=1")) << "the correction came back on after Cancel";
}

// A baud list without a value of its own shows no entry while no listing
// named a rate (type 48); a rate chosen while the port is closed stays in
// the list, the rate the port will be opened at (type 34).
TEST(SensorpanelClicks, BaudListsShowTheRateThePortTakes) {
  sim::CameraType unlisted = PtyCamera::Load(TypeFile("alltypes/type48"), 9600);
  unlisted.type = "WXZ63MCL-6M";
  std::erase_if(unlisted.params, [](const sim::CameraType::Param& p) { return p.key == "baud"; });
  {
    PtyCamera camera(unlisted, 55);
    ClicksSession s("sensorpanel_clicks_baud_unlisted");
    ASSERT_EQ(s.session.Ask("open COM55 9600")["opened"], std::vector<int>{48});
    s.ClickTab(0, "CCam14_GeneralDlg");
    EXPECT_EQ(s.Line("ctlrect 1817", "text"), "") << "a rate no listing named is shown";
  }
  PtyCamera camera(TypeFile("family12"), 56);
  ClicksSession s("sensorpanel_clicks_baud_closed");
  ASSERT_EQ(s.session.Ask("open COM56 9600")["opened"], std::vector<int>{34});
  s.ClickTab(0, "CCam12_ModeDlg");
  EXPECT_EQ(s.Line("ctlrect 1119", "text"), "9600");
  s.session.Ask("open COM99 9600");  // a port that is not there: the channel stays closed
  ASSERT_TRUE(s.ClickAt("ctlrect 1119"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(s.session);
  std::map<std::string, std::string> lines;
  EXPECT_TRUE(WaitFor([&] {
    s.session.Ask("status", &lines);
    return lines["status"] == "The Camera is not open. Please reconnect!";
  })) << lines["status"];
  EXPECT_EQ(lines["baud"], "14400");
  EXPECT_EQ(s.Line("ctlrect 1119", "text"), "14400") << "the list shows another rate than the port's";
}

// The controls inside the group boxes of the pages given them take the mouse
// and the keys: each click (a list: dropped down, then Down and Return) sends
// its command to the camera, with the values of the listing.
TEST(SensorpanelClicks, ControlsInsideTheGroupBoxesTakeClicks) {
  struct Step {
    int id;
    const char* command;
    bool list = false;
  };
  struct Page {
    const char* file;
    const char* model;
    int com, type, tab;
    const char* page;
    std::vector<Step> steps;
  };
  const Page pages[] = {
      // "Burst Trigger": the burst source. "Burst Setting": a count typed in,
      // then Start (below), sends the count and the burst.
      {"alltypes/type48", "WXZ63MCL-6M", 47, 48, 2, "CCam14_BurstDlg", {{1811, "btsc=2"}, {1815, "tbtd=1"}}},
      // The listing's external control enables the input: "Vertical Scan
      // Direction" and "TDI".
      {"alltypes/type18", "QB12KCL-59KC", 48, 18, 2, "CCam44_CorrectionDlg",
       {{2628, "sdet=4"}, {2629, "sdrv=0"}, {1618, "Ldly=1.000"}}},
      // "Trigger Source": the frame period's Set; "Camera Link": the tap
      // number after the first entry (the listed 1 is none of the list's).
      {"alltypes/type44", "WZ8MCL-211C", 49, 44, 0, "CCam20_GeneralDlg",
       {{2325, "tprd=1.000"}, {2317, "clnk=4", true}}},
      {"alltypes/type44", "WZ8MCL-211C", 50, 44, 2, "CCam20_HdrDlg", {{2305, "hdrk=1"}, {2315, "hdrn=2", true}}},
      {"alltypes/type40", "WZ40MCL-1C", 51, 40, 3, "CCam17_AdvancedDlg", {{1149, "vex1=1"}}},
      // "Trigger Source" and "Camera Link" of the acquisition pages.
      {"alltypes/type34", "XZ47M5CL-6M", 78, 34, 0, "CCam12_ModeDlg", {{1007, "ftsc=0"}, {1013, "clnk=2"}}},
      {"alltypes/type42", "WZ3MCL-453C", 79, 42, 0, "CCam13_GeneralDlg", {{1235, "ftsc=0"}, {1244, "pclk=2", true}}},
      // "FFC" with the data buttons hidden: the calibration.
      {"alltypes/type47", "WZ8MSCL-63M", 80, 47, 6, "CCam19_FFCBlackDlg", {{1281, "ffcl=0"}}},
      // "DSNU"; "Spatial Correction"; the line mode of family 37.
      {"alltypes/type12", "QE12KCL-123KM", 81, 12, 2, "CCam29_AdvancedDlg", {{1114, "DSNU=0"}, {1117, "BCAL=1"}}},
      {"alltypes/type11", "QJ6KCL-246KM", 82, 11, 1, "CCam34_AdvancedDlg", {{2217, "lscr=0"}, {2216, "lscf=1.000"}}},
      {"alltypes/type21", "QJ12KCL-59KC2", 83, 21, 1, "CCam37_AdvancedDlg", {{1984, "lmod=2", true}}},
      // The analog gain above the boxes: the listed 1 is "x1", the next entry sends 2.
      {"alltypes/type23", "QV32KCL-36KC", 84, 23, 0, "CCam41_GeneralDlg", {{1651, "angn=2", true}}},
      // "Gamma": the camera's gamma correction off, the listed gamma set.
      {"alltypes/type46", "WZ8MSCL-63C", 93, 46, 4, "CCamera_SelectGammaLutDlg", {{1231, "sgam=0"}, {1068, "gama=1.00"}}},
      // "FFC": Exec beside Init; "DIP": the last data mode.
      {"alltypes/type12", "QE12KCL-123KM", 85, 12, 4, "CCam29_FFCDlg", {{1013, "dcal=1"}, {1017, "dmod=3"}}},
      // "Gain" and "Offset": the even pixels' Set beside the odd pixels' (below, a gain typed there).
      {"alltypes/type01", "QE9KCL-13KC", 86, 1, 0, "CCam30_GeneralDlg", {{1012, "grfe330"}, {1036, "obfe6"}}},
  };
  ClicksSession s("sensorpanel_clicks_boxes");
  screen::FakeInput input(s.session.Display());
  ASSERT_TRUE(input.ok());
  auto click = [&](int id) { return s.ClickAt("ctlrect " + std::to_string(id)); };
  auto keys = [&](std::initializer_list<unsigned long> pressed) {
    for (unsigned long key : pressed) {
      input.Key(key);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the program takes each key before the next
    }
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.page);
    sim::CameraType type = PtyCamera::Load(TypeFile(p.file), 9600);
    type.type = p.model;
    PtyCamera camera(type, p.com);
    // The model table names no model of type 40: the type is given.
    ASSERT_EQ(s.session.Ask("open COM" + std::to_string(p.com) + " 9600" + (p.type == 40 ? " 40" : ""))["opened"],
              std::vector<int>{p.type});
    s.ClickTab(p.tab, p.page);
    for (const Step& step : p.steps) {
      ASSERT_TRUE(click(step.id));
      if (step.list) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
        sensorpanel::test::PressDownAndReturn(s.session);
      }
      EXPECT_TRUE(WaitFor([&] { return Sent(camera, step.command); })) << "did not send " << step.command;
    }
    if (p.type == 48) {
      ASSERT_TRUE(click(1807));
      keys({0xFF57ul /* End */, 0xFF08ul /* BackSpace */, 0x37ul /* 7 */});
      ASSERT_TRUE(click(1806));
      EXPECT_TRUE(WaitFor([&] { return Sent(camera, "bcnt=7") && Sent(camera, "brun"); }))
          << "Start did not send bcnt=7 and brun";
    }
    if (p.type == 1) {
      ASSERT_TRUE(s.TypeInto(1010, {"End", "BackSpace", "BackSpace", "BackSpace", "4", "0", "0"}, "400"));
      ASSERT_TRUE(click(1012));
      EXPECT_TRUE(WaitFor([&] { return Sent(camera, "grfe400"); })) << "Set did not send grfe400";
    }
    s.Shot(std::string("boxes_") + std::to_string(p.type) + "_" + p.page + ".png");
  }
}

TEST(SensorpanelClicks, ParameterFilesWithoutTheirHeaderFailAndLongLinesKeepTheRest) {
  PtyCamera camera(TypeFile("family12"), 44);
  ClicksSession s("sensorpanel_clicks_param_file");
  ASSERT_EQ(s.session.Ask("open COM44 9600")["opened"], std::vector<int>{34});
  const std::string dir = std::getenv("VORN_DATA_DIR");
  auto load = [&](const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    std::map<std::string, std::string> lines;
    s.session.Ask("load " + path, &lines);
    return lines["msgbox"];
  };
  const std::string header = "Type=XZ47M5CL-6M\r\nSerial=Z47M0512\r\nVersion=5.2.1-8301\r\n";
  for (const char* shortHeader : {"Type=XZ47M5CL-6M\r\n", "Type=XZ47M5CL-6M\r\nSerial=Z47M0512\r\n"}) {
    const size_t before = camera.camera.CommandLog().size();
    EXPECT_NE(load("short.ini", shortHeader).find("Load Zun File Failure"), std::string::npos) << shortHeader;
    EXPECT_EQ(camera.camera.CommandLog().size(), before) << "a file without its header sent commands";
  }
  // A command line of 255 characters before its CR LF, as the program writes
  // files, is read, and so are the records after it.
  const std::string expo = "expo=" + std::string(240, '0') + "20000";
  ASSERT_EQ((expo + "#2000").size(), 255u);
  EXPECT_EQ(load("long.ini", header + expo + "#2000\r\nfprd=50000#2000\r\n"), "");
  EXPECT_TRUE(Sent(camera, expo));
  EXPECT_TRUE(Sent(camera, "fprd=50000"));
  // The type line belongs to the camera when it holds the camera's Type value.
  const std::string body = "Serial=Z47M0512\r\nVersion=5.2.1-8301\r\n";
  EXPECT_EQ(load("other.ini", "Type=XZ47M5CL\r\n" + body + "fprd=40000#2000\r\n"),
            "Information | The file data does not match the current camera");
  EXPECT_FALSE(Sent(camera, "fprd=40000"));
  EXPECT_EQ(load("holds.ini", "Type=XZ47M5CL-6M (2)\r\n" + body + "fprd=30000#2000\r\n"), "");
  EXPECT_TRUE(Sent(camera, "fprd=30000"));
}

// The notice an upgrade ends with goes by Escape, and the next upgrade's
// notice shows again.
TEST(SensorpanelClicks, FirmwareNoticeHidesAndShowsAgain) {
  ClicksSession s("sensorpanel_clicks_notice");
  for (int round = 0; round < 2; ++round) {
    std::map<std::string, std::vector<int>> shown = s.session.Ask("repower");
    ASSERT_EQ(shown["shown"], std::vector<int>{1}) << "round " << round;
    const std::vector<int>& r = shown["rect"];
    ASSERT_EQ(r.size(), 4u);
    if (round == 1) break;
    s.Shot("firmware_notice.png");
    s.session.Click(r[0] + r[2] / 2, r[1] + 8);  // its caption, so that it takes the keys
    screen::FakeInput input(s.session.Display());
    ASSERT_TRUE(input.ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the click is taken before the key
    input.Key(0xFF1B);  // Escape
    ASSERT_TRUE(WaitFor([&] { return s.session.Ask("repower-shown")["shown"] == std::vector<int>{0}; }))
        << "Escape left the notice up";
  }
}

// A firmware container: marker, model field (empty: any model), version
// ranges that take every version, a small image, marker.
std::string WriteFirmwareContainer(const std::string& name, const std::string& model = "") {
  std::vector<char> bytes(128, 0);
  std::copy(sensorpanel::kFirmwareMarker, sensorpanel::kFirmwareMarker + 16, bytes.begin());
  std::copy(model.begin(), model.end(), bytes.begin() + 16);
  for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(52 + i)] = static_cast<char>(i % 2 ? 255 : 0);
  bytes.insert(bytes.end(), 256, '\x5a');
  bytes.insert(bytes.end(), sensorpanel::kFirmwareMarker, sensorpanel::kFirmwareMarker + 16);
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The notice a finished upgrade leaves over the main dialog moves where its
// caption is dragged, and closes by OK and by its cross; the next upgrade
// shows it again.
TEST(SensorpanelClicks, FirmwareNoticeAfterAnUpgradeMovesByItsCaptionAndClosesByOkAndItsCross) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family12"), 0);
  type.version = "V1.5-3.4";
  PtyCamera camera(type, 46);
  ClicksSession s("sensorpanel_clicks_upgrade_notice");
  ASSERT_EQ(s.session.Ask("open COM46 9600")["opened"], std::vector<int>{34});
  const std::string container = WriteFirmwareContainer("upgrade.rbzx");
  for (const char* close : {"okrect", "crossrect"}) {
    SCOPED_TRACE(close);
    const size_t before = camera.camera.CommandLog().size();
    s.session.Ask("pickfile " + container);
    s.session.Ask("menu 32836");  // Download and upgrade FPGA firmware
    const std::vector<std::string> log = camera.camera.CommandLog();
    EXPECT_TRUE(std::any_of(log.begin() + static_cast<long>(before), log.end(),
                            [](const std::string& c) { return c.rfind("effw=", 0) == 0; }))
        << "no upgrade command reached the camera";
    std::map<std::string, std::vector<int>> shown = s.session.Ask("repower-shown");
    ASSERT_EQ(shown["shown"], std::vector<int>{1}) << "the upgrade left no notice";
    const std::vector<int> at = shown["rect"];
    ASSERT_EQ(at.size(), 4u);
    // A press on the caption, left of the cross, and a drag 150 to the right and 90 down.
    const int x = at[0] + at[2] / 3, y = at[1] + 8;
    s.session.Drag(x, y, x + 150, y + 90);
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<int> r = s.session.Ask("repower-shown")["rect"];
      return r.size() == 4 && r[0] == at[0] + 150 && r[1] == at[1] + 90;
    })) << "the notice did not follow its caption";
    if (close[0] == 'o') s.Shot("firmware_notice_moved.png");
    ASSERT_TRUE(s.ClickAt("repower-shown", close));
    ASSERT_TRUE(WaitFor([&] { return s.session.Ask("repower-shown")["shown"] == std::vector<int>{0}; }))
        << "a click on " << close << " left the notice up";
  }
}

// An FPGA upgrade cancelled on its progress window still ends with the
// notice to re-power the camera, which may have taken the image; its OK,
// clicked, closes it.
TEST(SensorpanelClicks, ACancelledUpgradeStillAsksForARepower) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family12"), 0);
  type.version = "V1.5-3.4";
  PtyCamera camera(type, 47);
  ClicksSession s("sensorpanel_clicks_cancelled_upgrade");
  ASSERT_EQ(s.session.Ask("open COM47 9600")["opened"], std::vector<int>{34});
  s.session.Ask("pickfile " + WriteFirmwareContainer("cancelled.rbzx"));
  s.session.Ask("menu 32820");  // Download FPGA firmware
  ASSERT_FALSE(camera.camera.FirmwareImage('F').empty()) << "the download did not reach the camera";
  camera.camera.SetSwitches({.silent = true});
  s.session.Ask("watch cancel");
  s.session.Ask("menu 32818");  // Upgrade FPGA firmware
  std::map<std::string, std::string> lines;
  EXPECT_GT(s.session.Ask("watched", &lines)["watched"].at(4), 0) << "no progress window to cancel";
  EXPECT_EQ(s.Line("status", "status"), "Firmware Upgrading Cancel");
  ASSERT_EQ(s.session.Ask("repower-shown")["shown"], std::vector<int>{1}) << "a cancelled upgrade left no notice";
  ASSERT_TRUE(s.ClickAt("repower-shown", "okrect"));
  EXPECT_TRUE(WaitFor([&] { return s.session.Ask("repower-shown")["shown"] == std::vector<int>{0}; }));
}

TEST(SensorpanelClicks, FirmwareContainerWithoutAModelFitsTheCamera) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family12"), 0);
  type.version = "V1.5-3.4";  // a version whose bytes the container's ranges judge
  PtyCamera camera(type, 45);
  ClicksSession s("sensorpanel_clicks_firmware");
  ASSERT_EQ(s.session.Ask("open COM45 9600")["opened"], std::vector<int>{34});
  s.session.Ask("answer no");
  auto download = [&](const std::string& model) {
    s.session.Ask("pickfile " + WriteFirmwareContainer("camera.rbzx", model));
    std::map<std::string, std::string> lines;
    s.session.Ask("menu 32820", &lines);  // Download FPGA firmware
    return lines["msgbox"];
  };
  auto started = [&] {
    const std::vector<std::string> log = camera.camera.CommandLog();
    return std::any_of(log.begin(), log.end(), [](const std::string& c) { return c.rfind("sffw=", 0) == 0; });
  };
  // Another model asks; No ends the download before it starts.
  EXPECT_NE(download("WZ99MCL-1M").find("Firmware file name does not match"), std::string::npos);
  EXPECT_FALSE(started());
  // No model: no question, the download starts.
  EXPECT_EQ(download("").find("does not match"), std::string::npos);
  EXPECT_TRUE(started());
}

// The program's address space bounded to what it has now and a gigabyte
// more, for the life of the object: a file read whole that needs more meets
// the end of the memory, not the machine's.
class BoundedMemory {
 public:
  explicit BoundedMemory(pid_t pid) : pid_(pid) {
    long pages = 0;
    std::ifstream("/proc/" + std::to_string(pid) + "/statm") >> pages;
    ok_ = pages > 0 && prlimit(pid_, RLIMIT_AS, nullptr, &before_) == 0;
    struct rlimit bounded = before_;
    bounded.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
    ok_ = ok_ && prlimit(pid_, RLIMIT_AS, &bounded, nullptr) == 0;
  }
  ~BoundedMemory() {
    if (ok_) prlimit(pid_, RLIMIT_AS, &before_, nullptr);
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_;
  struct rlimit before_ {};
  bool ok_ = false;
};

// A sparse file of that size: no disk, and no byte of it worth reading.
std::string SparseFile(const std::string& name, uint64_t size) {
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/" + name;
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, size);
  return path;
}

// A firmware container of 3 GiB, more than the program may have, is refused
// with "Failed to apply memory" and nothing is sent; a raw image of 4 GiB
// imported on the flat-field page of type 12 (its button clicked) is refused
// by its size with "Failed to read image !", before any of it is read.
TEST(SensorpanelClicks, FilesTooLargeForTheMemoryAreRefused) {
  PtyCamera camera(TypeFile("family29"), 52);
  ClicksSession s("sensorpanel_clicks_large_files");
  ASSERT_EQ(s.session.Ask("open COM52 9600")["opened"], std::vector<int>{12});
  const std::string firmware = SparseFile("large.rbzx", uint64_t{3} << 30);
  const std::string raw = SparseFile("large.raw", uint64_t{1} << 32);
  BoundedMemory bound(s.session.Pid());
  ASSERT_TRUE(bound.ok());
  std::map<std::string, std::string> lines;
  s.session.Ask("pickfile " + firmware);
  s.session.Ask("menu 32820", &lines);  // Download FPGA firmware
  EXPECT_EQ(lines["msgbox"], "Warning | Failed to apply memory");
  const std::vector<std::string> log = camera.camera.CommandLog();
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& c) { return c.rfind("sffw=", 0) == 0; }));

  s.ClickTab(4, "CCam29_FFCDlg");
  s.session.Ask("pickfile " + raw);
  ASSERT_TRUE(s.ClickAt("ctlrect 1032"));  // Import Image
  lines.clear();
  EXPECT_TRUE(WaitFor([&] {
    s.session.Ask("status", &lines);
    return !lines["msgbox"].empty();
  }));
  EXPECT_NE(lines["msgbox"].find("Failed to read image !"), std::string::npos) << lines["msgbox"];
  std::filesystem::remove(firmware);
  std::filesystem::remove(raw);
}

// Type 34's Image tab: a row start typed and not applied, then a click on the
// column count's down arrow. The arrow moves the focus into the column count,
// so the row start shows its listed 692 again and Return applies the stepped
// column count (4000 - 16), not the typed row start.
TEST(SensorpanelClicks, ViewSpinArrowTakesTheFocusAndPutsBackAnUnappliedEdit) {
  PtyCamera camera(TypeFile("family12"), 60);
  ClicksSession s("sensorpanel_clicks_view_spin");
  ASSERT_EQ(s.session.Ask("open COM60 9600")["opened"], std::vector<int>{34});
  s.ClickTab(1, "CCam12_ViewDlg");
  // row start
  ASSERT_TRUE(s.TypeInto(1009, {"End", "BackSpace", "BackSpace", "BackSpace", "1", "0", "0", "0"}, "1000"));
  ASSERT_TRUE(s.ClickArrow(1008, false));  // the lower arrow
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 1007", "text") == "3984"; })) << s.Line("ctlrect 1007", "text");
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 1009", "text") == "692"; })) << s.Line("ctlrect 1009", "text");
  s.session.Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "ricc=3984"); })) << "Return did not apply the stepped column count";
  EXPECT_FALSE(Sent(camera, "rirs=1000"));
  s.Shot("type34_view_spin.png");
}

// The older view pages: a value typed and not applied, then a click on the
// column start's up arrow (listed 1, stepped to 17 and aligned to 16). Type
// 33's arrow takes the focus into the column start, so the typed row start
// goes back and Return applies the column start; on type 37 the focus stays
// in the typed analog offset, and Return applies that.
TEST(SensorpanelClicks, OldViewSpinArrowTakesTheFocusOnTypeThirtyThreeOnly) {
  const struct {
    const char* file;
    int com, type;
    const char* page;
    unsigned typedId;
    const char *typed, *shownAfter, *applied, *notSent;
  } cases[] = {{"alltypes/type33", 94, 33, "CCam49_ViewDlg", 1009, "1000", "1", "rics=16", "rirs=1000"},
               {"alltypes/type37", 95, 37, "CCam18_OldViewDlg", 1027, "5", "5", "anos=5", "rics=16"}};
  ClicksSession s("sensorpanel_clicks_old_view_spin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    PtyCamera camera(TypeFile(c.file), c.com, 9600);
    ASSERT_EQ(s.session.Ask("open COM" + std::to_string(c.com) + " 9600")["opened"], std::vector<int>{c.type});
    s.ClickTab(0, c.page);
    std::vector<std::string> keys = {"End", "BackSpace"};
    for (const char* d = c.typed; *d; ++d) keys.push_back(std::string(1, *d));
    ASSERT_TRUE(s.TypeInto(c.typedId, keys, c.typed));
    ASSERT_TRUE(s.ClickArrow(1006, true));  // column start, the upper arrow
    EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 1005", "text") == "16"; })) << s.Line("ctlrect 1005", "text");
    const std::string typed = "ctlrect " + std::to_string(c.typedId);
    EXPECT_TRUE(WaitFor([&] { return s.Line(typed, "text") == c.shownAfter; })) << s.Line(typed, "text");
    s.session.Keys({"Return"});
    EXPECT_TRUE(WaitFor([&] { return Sent(camera, c.applied); })) << "Return did not send " << c.applied;
    EXPECT_FALSE(Sent(camera, c.notSent));
    s.Shot(std::string("old_view_spin_") + std::to_string(c.type) + ".png");
  }
}

// Type 39's General tab on a camera that lists a pre-ADC gain and a pixel
// clock no entry names, and no frame count: both lists show no choice, and a
// frame count typed and not applied is still shown after a listing brought by
// the Load Factory menu.
TEST(SensorpanelClicks, GeneralPageListsShowNoChoiceForAnUnlistedValue) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family18"), 9600);
  for (sim::CameraType::Param& p : type.params) {
    if (p.key == "pagn") p.value = "9";
    if (p.key == "pclk") p.value = "3";
  }
  std::erase_if(type.params, [](const sim::CameraType::Param& p) { return p.key == "fcnt"; });
  PtyCamera camera(type, 76);
  ClicksSession s("sensorpanel_clicks_general_unlisted");
  ASSERT_EQ(s.session.Ask("open COM76 9600")["opened"], std::vector<int>{39});
  s.ClickTab(0, "CCam18_GeneralDlg");
  EXPECT_EQ(s.Line("ctlrect 1331", "text"), "") << "a gain the listing does not name is shown";
  EXPECT_EQ(s.Line("ctlrect 1349", "text"), "") << "a pixel clock the listing does not name is shown";
  ASSERT_TRUE(s.ClickAt("ctlrect 1344"));  // frame count
  s.session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "7"});
  ASSERT_TRUE(WaitFor([&] { return s.Line("ctlrect 1344", "text") == "7"; }));
  const std::vector<std::string> before = camera.camera.CommandLog();
  const size_t lists = static_cast<size_t>(std::count(before.begin(), before.end(), "list"));
  s.session.Ask("answer yes");
  s.session.Ask("menu 32786");  // Load Factory, then the listing
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::string> log = camera.camera.CommandLog();
    return static_cast<size_t>(std::count(log.begin(), log.end(), "list")) > lists;
  })) << "Load Factory sent no listing";
  ASSERT_TRUE(sensorpanel::test::Idle(s.session));
  EXPECT_EQ(s.Line("ctlrect 1344", "text"), "7") << "the listing put back a value it does not hold";
  s.session.Ask("answer no");
  s.Shot("type39_general_unlisted.png");
}

// Type 47's DIP tab: the gain's spin stops at its own limit 0, tested before
// the step of 0.04, so 0.02 steps to -0.02; Set leaves the edit, which
// clamps to 0.01 before the gain is sent.
TEST(SensorpanelClicks, TwoDecimalFfcGainStepsBelowItsClampUntilLeft) {
  PtyCamera camera(TypeFile("alltypes/type47"), 77, 9600);
  ClicksSession s("sensorpanel_clicks_ffc_two_decimals");
  ASSERT_EQ(s.session.Ask("open COM77 9600")["opened"], std::vector<int>{47});
  s.ClickTab(6, "CCam19_FFCBlackDlg");
  ASSERT_TRUE(s.ClickAt("ctlrect 1286"));  // digital gain, 1 listed
  s.session.Keys({"End", "BackSpace", "0", "period", "0", "2"});
  ASSERT_TRUE(WaitFor([&] { return s.Line("ctlrect 1286", "text") == "0.02"; })) << s.Line("ctlrect 1286", "text");
  const std::vector<int> spin = s.session.Ask("ctlrect 1287")["rect"];
  ASSERT_EQ(spin.size(), 4u);
  s.session.Click(spin[0] + spin[2] / 2, spin[1] + spin[3] * 3 / 4);  // the lower arrow
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 1286", "text") == "-0.02"; })) << s.Line("ctlrect 1286", "text");
  s.Shot("type47_dip_gain_below.png");
  EXPECT_FALSE(Sent(camera, "DIGN=-0.02")) << "the spin sent the gain";
  ASSERT_TRUE(s.ClickAt("ctlrect 1288"));  // Set: the edit is left first
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "DIGN=0.01"); })) << "Set did not send the clamped gain";
  EXPECT_EQ(s.Line("ctlrect 1286", "text"), "0.01");
  EXPECT_FALSE(Sent(camera, "DIGN=-0.02"));
}

// Type 39's General tab: the mouse wheel over a list and Escape on the page
// do nothing; the list keeps its entry and nothing is sent.
TEST(SensorpanelClicks, WheelOverAListAndEscapeDoNothingOnAPage) {
  PtyCamera camera(TypeFile("family18"), 73);
  ClicksSession s("sensorpanel_clicks_wheel_escape");
  ASSERT_EQ(s.session.Ask("open COM73 9600")["opened"], std::vector<int>{39});
  s.ClickTab(0, "CCam18_GeneralDlg");
  screen::FakeInput input(s.session.Display());
  ASSERT_TRUE(input.ok());
  const std::string before = s.Line("ctlrect 1349", "text");
  const size_t sent = camera.camera.CommandLog().size();
  const std::vector<int> r = s.session.Ask("ctlrect 1349")["rect"];  // pixel clock
  ASSERT_EQ(r.size(), 4u);
  for (int button : {5, 5, 4, 5}) {  // wheel down, down, up, down
    input.Click(r[0] + r[2] / 2, r[1] + r[3] / 2, button);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(s.ClickAt("ctlrect 1344"));  // frame count
  input.Key(0xFF1Bul);                      // Escape
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(sensorpanel::test::Idle(s.session));
  EXPECT_EQ(s.Line("ctlrect 1349", "text"), before) << "the wheel changed the list";
  EXPECT_EQ(s.Line("tabs", "page"), "CCam18_GeneralDlg") << "Escape closed the page";
  std::vector<std::string> log = camera.camera.CommandLog();
  log.erase(log.begin(), log.begin() + static_cast<long>(sent));
  std::erase_if(log, [](const std::string& c) { return c == "TEMP" || c == "temp"; });
  EXPECT_TRUE(log.empty()) << "sent " << log.front();
}

// Type 56's DIP tab: an offset typed and not applied, then a click on the
// gain's up arrow. The gain steps from its listed 0.5 by a thousandth and the
// focus stays in the offset, so Return sends the typed offset.
TEST(SensorpanelClicks, FfcGainArrowLeavesTheFocusWhereItIs) {
  PtyCamera camera(TypeFile("family04"), 61);
  ClicksSession s("sensorpanel_clicks_ffc_gain_spin");
  ASSERT_EQ(s.session.Ask("open COM61 9600")["opened"], std::vector<int>{56});
  s.ClickTab(4, "CCam04_FFCDlg");
  // digital offset, -100 listed
  ASSERT_TRUE(s.TypeInto(1980, {"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "7"}, "7"));
  ASSERT_TRUE(s.ClickArrow(1978, true));  // the upper arrow
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 1977", "text") == "0.501"; })) << s.Line("ctlrect 1977", "text");
  EXPECT_EQ(s.Line("ctlrect 1980", "text"), "7");
  s.session.Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "dios=7"); })) << "Return did not apply the typed offset";
  s.Shot("type56_dip_gain_spin.png");
}

// Type 28's General tab: an exposure typed and not applied, then a click on
// the line period's up arrow. The line period steps from its listed 100 by a
// thousandth where it stands and the focus stays in the exposure, so Return
// sends the typed exposure.
TEST(SensorpanelClicks, LinePeriodArrowLeavesATypedExposure) {
  PtyCamera camera(TypeFile("family05"), 63);
  ClicksSession s("sensorpanel_clicks_line_period_spin");
  ASSERT_EQ(s.session.Ask("open COM63 9600")["opened"], std::vector<int>{28});
  s.ClickTab(0, "CCam05_GenenralDlg");
  ASSERT_TRUE(s.TypeInto(1113, {"End", "BackSpace", "BackSpace", "5", "0", "0"}, "500"));  // exposure, 80 listed
  ASSERT_TRUE(s.ClickArrow(1111, true));  // the upper arrow
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 1110", "text") == "100.001"; })) << s.Line("ctlrect 1110", "text");
  EXPECT_EQ(s.Line("ctlrect 1113", "text"), "500");
  s.session.Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "texp=500.000"); })) << "Return did not apply the typed exposure";
  s.Shot("type28_general_line_period_spin.png");
}

// Type 26's General tab: Return in the line-period edit sends what was typed,
// -5; leaving the edit by a click on its Set clamps it to 0 first.
TEST(SensorpanelClicks, ReturnSendsATypedLinePeriodAsItStands) {
  PtyCamera camera(TypeFile("family07"), 64);
  ClicksSession s("sensorpanel_clicks_line_period_return");
  ASSERT_EQ(s.session.Ask("open COM64 9600")["opened"], std::vector<int>{26});
  s.ClickTab(0, "CCam07_GeneralDlg");
  ASSERT_TRUE(s.ClickAt("ctlrect 1132"));  // line period, 30 listed
  s.session.Keys({"End", "BackSpace", "BackSpace", "minus", "5", "Return"});
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "tprd=-5"); })) << "Return did not send the typed -5";
  ASSERT_TRUE(s.TypeInto(1132, {"End", "BackSpace", "BackSpace", "minus", "7"}, "-7"));
  ASSERT_TRUE(s.ClickAt("ctlrect 1134"));  // Set
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "tprd=0"); })) << "Set after leaving did not send the clamped 0";
  EXPECT_FALSE(Sent(camera, "tprd=-7"));
  s.Shot("type26_general_line_period_return.png");
}

// Type 8's General tab: a region start typed off the 16-pixel grid, then a
// click on its lower arrow: the start steps by 16 from the typed value and
// stays off the grid; Return clamps it onto the grid and sends it.
TEST(SensorpanelClicks, RegionArrowStepsTheTypedStart) {
  PtyCamera camera(TypeFile("family15"), 65);
  ClicksSession s("sensorpanel_clicks_region_spin");
  ASSERT_EQ(s.session.Ask("open COM65 9600")["opened"], std::vector<int>{8});
  s.ClickTab(0, "CCam15_GeneralDlg");
  ASSERT_TRUE(s.TypeInto(6040, {"End", "BackSpace", "1", "0", "0", "0"}, "1000"));  // region start, 0 listed
  ASSERT_TRUE(s.ClickArrow(6041, false));  // the lower arrow
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 6040", "text") == "984"; })) << s.Line("ctlrect 6040", "text");
  ASSERT_TRUE(s.ClickAt("ctlrect 6040"));
  s.session.Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "rics=976"); })) << "Return did not send the start on the grid";
  s.Shot("type8_general_region_spin.png");
}

// Type 6's DIP tab: an offset typed and not applied, then a click on the
// digital gain's up arrow. The gain (not listed) steps up to its floor 0.01
// and the focus stays in the offset, so Return sends the typed offset.
TEST(SensorpanelClicks, DipGainArrowLeavesATypedOffset) {
  PtyCamera camera(TypeFile("family16"), 66);
  ClicksSession s("sensorpanel_clicks_dip_gain_spin");
  ASSERT_EQ(s.session.Ask("open COM66 9600")["opened"], std::vector<int>{6});
  s.ClickTab(4, "CCam16_FfcDlg");
  ASSERT_TRUE(s.TypeInto(6420, {"End", "BackSpace", "7"}, "7"));  // digital offset
  ASSERT_TRUE(s.ClickArrow(6411, true));                           // the gain's upper arrow
  EXPECT_TRUE(WaitFor([&] { return s.Line("ctlrect 6410", "text") == "0.01"; })) << s.Line("ctlrect 6410", "text");
  EXPECT_EQ(s.Line("ctlrect 6420", "text"), "7");
  s.session.Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "dios=7"); })) << "Return did not apply the typed offset";
  s.Shot("type6_dip_gain_spin.png");
}

// Type 60's View tab: a flip chosen with the keyboard makes the General page
// ask the camera for its minimum frame period and exposure, as commands with
// the program's long wait and off the status line. Their answers come in
// pieces more than a second apart and still set the minimums: a frame period
// typed below 1500 is raised to it on leaving the edit for its Set.
TEST(SensorpanelClicks, ImageFormatChangeBringsTheTimingMinimums) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family03"), 0);
  type.type = "WZ17MCXP-239C";
  std::erase_if(type.params, [](const sim::CameraType::Param& p) { return p.key == "temp"; });  // short answers only
  PtyCamera camera(type, 91);
  ClicksSession s("sensorpanel_clicks_timing_minimums");
  ASSERT_EQ(s.session.Ask("open COM91 9600")["opened"], std::vector<int>{60});
  s.ClickTab(1, "CCam03_ViewDlg");
  sim::CommandCamera::Switches slow;
  slow.split = 10;  // "mprd=1500\r", then ">Ok\r"
  slow.split_gap_ms = 1100;
  camera.camera.SetSwitches(slow);
  ASSERT_TRUE(s.ClickAt("ctlrect 1031"));  // "Flip Image:", Flip_Y listed
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(s.session);
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "flip=3"); })) << "the list did not send flip=3";
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "MEXP"); })) << "no minimums were asked";
  ASSERT_TRUE(sensorpanel::test::Idle(s.session));
  camera.camera.SetSwitches({});
  s.Shot("type60_view_flip.png");
  EXPECT_TRUE(Sent(camera, "MPRD"));
  const std::string status = s.Line("status", "status");
  for (const char* shown : {"MPRD", "MEXP", "Double Exposure"})
    EXPECT_EQ(status.find(shown), std::string::npos) << "the status line shows the query: " << status;
  s.ClickTab(0, "CCam03_GeneralDlg");
  ASSERT_TRUE(s.TypeInto(2164, {"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "1", "0", "0"},
                         "100"));  // frame period, 30000 listed
  ASSERT_TRUE(s.ClickAt("ctlrect 2166"));  // its Set
  EXPECT_TRUE(WaitFor([&] { return Sent(camera, "tprd=1500"); })) << "Set sent " << camera.camera.CommandLog().back();
  s.Shot("type60_general_timing_minimums.png");
}

// Every page stands in the tab control's client area (left L, top T, right
// R, bottom B) below its row of tabs (height H): at L + 2, T + 4 + H, as wide
// as (R - 4) - (L + 2) and as high as (B - 2) - (T + 4 + H); on the tab the
// program opens with as on one clicked.
TEST(SensorpanelClicks, PagesStandInTheTabArea) {
  PtyCamera camera(TypeFile("family16"), 67);
  ClicksSession s("sensorpanel_clicks_page_area");
  ASSERT_EQ(s.session.Ask("open COM67 9600")["opened"], std::vector<int>{6});
  for (int tab : {-1, 4}) {
    if (tab >= 0) s.ClickTab(tab, "CCam16_FfcDlg");
    std::map<std::string, std::vector<int>> where = s.session.Ask("where");
    const std::vector<int>& t = where["tabs"];
    const std::vector<int>& p = where["page"];
    const std::vector<int> title = s.session.Ask("tabrect 0")["rect"];
    ASSERT_EQ(t.size(), 4u);
    ASSERT_EQ(p.size(), 4u);
    ASSERT_EQ(title.size(), 4u);
    const int left = t[0], top = t[1], right = t[0] + t[2], bottom = t[1] + t[3], h = title[3];
    EXPECT_EQ(p[0], left + 2) << "tab " << tab;
    EXPECT_EQ(p[1], top + 4 + h) << "tab " << tab;
    EXPECT_EQ(p[2], (right - 4) - (left + 2)) << "tab " << tab;
    EXPECT_EQ(p[3], (bottom - 2) - (top + 4 + h)) << "tab " << tab;
  }
}

// The main dialog's message boxes are captioned "Information" in Chinese too.
TEST(SensorpanelClicks, MessageBoxCaptionIsInformationInChinese) {
  PtyCamera camera(TypeFile("family12"), 62);
  ClicksSession s("sensorpanel_clicks_caption");
  ASSERT_EQ(s.session.Ask("open COM62 9600")["opened"], std::vector<int>{34});
  s.session.Ask("menu 32829");  // Chinese
  const std::string path = std::string(std::getenv("VORN_DATA_DIR")) + "/caption_short.ini";
  std::ofstream(path, std::ios::binary) << "Type=XZ47M5CL-6M\r\n";
  std::map<std::string, std::string> lines;
  s.session.Ask("load " + path, &lines);
  EXPECT_EQ(lines["msgbox"], "Information | 加载Zun文件失败");
  s.session.Ask("menu 32830");
}

}  // namespace
