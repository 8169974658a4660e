// Sensorpanel on a 1600 x 1000 X screen, line-scan pages driven by the mouse
// and keyboard: a negative Camera Link mode code in the listing selects no
// mode on the colour General pages; on the ROI view page a click into the
// user ID edit leaves a typed, unapplied ROI start, which its Set then sends;
// the DIP group's baud list shows the entry it had again when a radio of the
// page writes the controls after a rate was chosen; the dark correction's
// row sends its steps; a white-balance gain's arrow is put back by another
// gain's Set; a list or box whose change asks for the listing shows what the
// camera lists. The LUT editor writes an imported pair with a negative value.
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

bool Sent(const PtyCamera& camera, const std::string& command) {
  const std::vector<std::string> log = camera.camera.CommandLog();
  return std::find(log.begin(), log.end(), command) != log.end();
}

// The program with a camera of a type file, under another model and with
// some listed values changed, open at 115200 baud.
struct OpenedCamera {
  OpenedCamera(const std::string& file, const std::string& model, std::map<std::string, std::string> values, int com,
               const std::vector<std::string>& unlisted = {}, const std::vector<std::string>& kept = {})
      : camera(Type(file, model, std::move(values), unlisted, kept), com) {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    session.Start("sensorpanel_line_clicks_" + std::to_string(com), {SENSORPANEL_PROGRAM, "--script"}, {},
                  "1600x1000x24");
    opened = session.Ask("open COM" + std::to_string(com) + " 115200")["opened"];
  }
  ~OpenedCamera() {
    if (session.Pid() > 0) session.Ask("quit");
  }
  static sim::CameraType Type(const std::string& file, const std::string& model,
                              const std::map<std::string, std::string>& values,
                              const std::vector<std::string>& unlisted, const std::vector<std::string>& kept) {
    sim::CameraType type = PtyCamera::Load(TypeFile(file), 115200);
    for (const std::string& key : kept) type.actions[key] = {};  // taken, the listed value kept
    if (!model.empty()) type.type = model;
    std::erase_if(type.params, [&](const sim::CameraType::Param& p) {
      return std::find(unlisted.begin(), unlisted.end(), p.key) != unlisted.end();
    });
    for (sim::CameraType::Param& p : type.params)
      if (auto it = values.find(p.key); it != values.end()) p.value = it->second;
    sim::CameraType::Param table;
    table.key = "wlut";  // takes every table entry
    type.params.push_back(table);
    return type;
  }
  std::string Text(unsigned id) {
    std::map<std::string, std::string> lines;
    session.Ask("ctlrect " + std::to_string(id), &lines);
    return lines["text"];
  }
  bool Click(unsigned id) {
    if (!sensorpanel::test::Idle(session)) return false;
    const std::vector<int> r = session.Ask("ctlrect " + std::to_string(id))["rect"];
    if (r.size() != 4) return false;
    session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
    return true;
  }
  void Shot(const std::string& name) {
    const std::string dir = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/line_clicks";
    std::filesystem::create_directories(dir);
    const std::vector<int> d = session.Ask("where")["dialog"];
    if (d.size() != 4) return;
    session.ShotUntil(name, d[0] + d[2] / 2, d[1] + 3, screen::Rgb(100, 100, 100));
    std::filesystem::copy_file(session.Dir() + "/" + name, dir + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  PtyCamera camera;
  screen::Session session;
  std::vector<int> opened;
};

// A negative mode code is an index below the last entry: no mode is
// selected, and choosing one afterwards sends its code.
TEST(SensorpanelLineScanClicks, ANegativeModeCodeSelectsNoMode) {
  struct Case {
    const char* file;
    const char* model;
    int type;
    const char* page;
    int com;
  };
  for (const Case& c : {Case{"alltypes/type21", "", 21, "CCam38_GeneralDlg", 94},
                        Case{"alltypes/type23", "QV32KCL-36KC2", 23, "CCam40_GeneralDlg", 95},
                        Case{"alltypes/type23", "", 23, "CCam41_GeneralDlg", 96},
                        Case{"alltypes/type18", "", 18, "CCam44_GeneralDlg", 97}}) {
    SCOPED_TRACE(c.page);
    OpenedCamera open(c.file, c.model, {{"clnk", "-1"}}, c.com);
    ASSERT_EQ(open.opened, std::vector<int>{c.type});
    ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, c.page), 9);
    EXPECT_EQ(open.Text(1648), "") << "a negative mode code shows a mode";
    ASSERT_TRUE(open.Click(1648));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
    sensorpanel::test::PressDownAndReturn(open.session);
    EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, "clnk=1"); })) << "the chosen mode was not sent";
    EXPECT_EQ(open.Text(1648), "2Tap * 10bit");
    if (c.type == 18) open.Shot("type18_no_mode.png");
  }
}

// The user ID edit has no index of its own: clicking into it leaves the ROI
// start typed and not applied, and the start's Set then sends it on its
// 16-pixel grid; a radio afterwards puts the listed ID back.
TEST(SensorpanelLineScanClicks, TheUserIdEditLeavesAnUnappliedRoiStart) {
  OpenedCamera open("alltypes/type21", "", {{"urid", "Line_A"}}, 98);
  ASSERT_EQ(open.opened, std::vector<int>{21});
  ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, "CCam35_AdvancedDlg"), 9);
  ASSERT_TRUE(open.Click(1664));  // ROI start
  open.session.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "1", "0", "0", "0"});
  ASSERT_TRUE(WaitFor([&] { return open.Text(1664) == "1000"; })) << open.Text(1664);
  ASSERT_TRUE(open.Click(1009));  // the user ID
  ASSERT_TRUE(WaitFor([&] { return open.Text(1664) == "992"; })) << "leaving the start clamps it: " << open.Text(1664);
  open.session.Keys({"End", "x"});
  ASSERT_TRUE(WaitFor([&] { return open.Text(1009) == "Line_Ax"; })) << open.Text(1009);
  EXPECT_EQ(open.Text(1664), "992") << "the click into the ID put the applied start back";
  ASSERT_TRUE(open.Click(1720));  // the start's Set
  EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, "rics=992"); })) << "the typed start was not sent";
  ASSERT_TRUE(open.Click(1056));  // RB Channel Mode "Reverse"
  EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, "rbmd=1"); }));
  EXPECT_TRUE(WaitFor([&] { return open.Text(1009) == "Line_A"; })) << "the unsent ID stayed: " << open.Text(1009);
  EXPECT_FALSE(Sent(open.camera, "URID=Line_AX"));
  open.Shot("type21_user_id.png");
}

// Type 9's DIP group, on a camera whose listing names no rate: a chosen
// rate goes to the camera and the port; the list has no value of the page's
// own, so the Multi-line Gain radio, which writes the controls, leaves the
// chosen entry shown; the port keeps the new rate.
TEST(SensorpanelLineScanClicks, TheDipBaudListKeepsTheChosenEntry) {
  OpenedCamera open("alltypes/type09", "", {}, 93, {"baud"});
  ASSERT_EQ(open.opened, std::vector<int>{9});
  ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, "CCam15_FfcBlackDlg"), 9);
  const std::string shown = open.Text(6261);
  ASSERT_TRUE(open.Click(6261));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(open.session);          // the next rate
  std::string chosen;
  ASSERT_TRUE(WaitFor([&] { return (chosen = open.Text(6261)) != shown; })) << "no rate was chosen";
  ASSERT_TRUE(WaitFor([&] { return Sent(open.camera, "BAUD=" + chosen); })) << "the rate was not sent";
  ASSERT_TRUE(open.Click(6291));  // Multi-line Gain "x2"
  EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, "mlgn=1"); })) << "the radio's command did not reach the camera";
  ASSERT_TRUE(sensorpanel::test::Idle(open.session));
  EXPECT_EQ(open.Text(6261), chosen) << "the radio put back the entry shown before the choice";
  std::map<std::string, std::string> lines;
  open.session.Ask("status", &lines);
  EXPECT_EQ(lines["baud"], chosen) << "the port's rate changed back";
  open.Shot("type9_dip_baud.png");
}

// An edit typed and not applied, then a click on another edit's up arrow.
// These arrows take the focus into their edit, so the typed edit shows its
// listed value again and Return sends the stepped one: type 3's DIP digital
// gain over the offset, type 30's General line period over the ADC gain,
// type 8's Advanced line period over the debounce period, type 2's red
// gamma over the blue one and its red digital gain over the green offset.
TEST(SensorpanelLineScanClicks, ArrowsThatTakeTheFocusPutBackATypedEdit) {
  const struct {
    const char* file;
    std::map<std::string, std::string> values;
    int com, type;
    const char* page;
    unsigned typedId;
    const char *key, *typed, *listed;
    unsigned spinId, steppedId;
    const char *stepped, *applied, *notSent, *shot;
  } cases[] = {
      {"alltypes/type03", {{"dign", "2"}}, 131, 3, "CCam47_FFCBlackDlg", 2795, "7", "7", "1", 2793, 2792, "2.001",
       "DIGN=2.001", "dios=7", "type3_dip_gain_spin.png"},
      {"family09", {}, 163, 30, "CCam09_GeneralDlg", 1672, "5", "45", "40", 1689, 1685, "40.3", "TPRD=40.3", "ADGN=45",
       "type30_general_period_spin.png"},
      {"family15", {}, 167, 8, "CCam15_AdvancedDlg", 6140, "5", "15", "10", 6111, 6110, "20.1", "tprd=20.1", "ftdp=15",
       "type8_advanced_period_spin.png"},
      {"family24pages", {}, 171, 2, "CCam24_GammaDlg", 3630, "9", "1.9", "1.4", 3611, 3610, "1.21", "gamr=1.21",
       "gamb=1.90", "type2_gamma_spin.png"},
      {"family24pages", {}, 173, 2, "CCam24_AdvancedDlg", 3870, "5", "15", "11", 3811, 3810, "1.251", "digr=1.251",
       "diog=15", "type2_advanced_gain_spin.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    OpenedCamera open(c.file, "", c.values, c.com);
    ASSERT_EQ(open.opened, std::vector<int>{c.type});
    ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, c.page), 9);
    ASSERT_TRUE(open.Click(c.typedId));
    open.session.Keys({"End", "BackSpace", c.key});
    ASSERT_TRUE(WaitFor([&] { return open.Text(c.typedId) == c.typed; })) << open.Text(c.typedId);
    const std::vector<int> spin = open.session.Ask("ctlrect " + std::to_string(c.spinId))["rect"];
    ASSERT_EQ(spin.size(), 4u);
    open.session.Click(spin[0] + spin[2] / 2, spin[1] + spin[3] / 4);  // the upper arrow
    EXPECT_TRUE(WaitFor([&] { return open.Text(c.steppedId) == c.stepped; })) << open.Text(c.steppedId);
    EXPECT_TRUE(WaitFor([&] { return open.Text(c.typedId) == c.listed; })) << "the typed edit stayed: "
                                                                           << open.Text(c.typedId);
    open.session.Keys({"Return"});
    EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, c.applied); })) << "Return did not apply the stepped value";
    EXPECT_FALSE(Sent(open.camera, c.notSent));
    open.Shot(c.shot);
  }
}

// What a user does on a page: a list's next entry chosen, a control
// clicked, an edit's text replaced by typing, an arrow clicked, Return.
struct Act {
  enum Kind { Choose, Click, Type, Up, Down, Return } kind;
  unsigned id = 0;
  const char* text = "";
};

void Perform(OpenedCamera& open, const Act& a) {
  switch (a.kind) {
    case Act::Choose:
      ASSERT_TRUE(open.Click(a.id)) << a.id;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
      sensorpanel::test::PressDownAndReturn(open.session);
      break;
    case Act::Click:
      ASSERT_TRUE(open.Click(a.id)) << a.id;
      break;
    case Act::Type: {
      ASSERT_TRUE(open.Click(a.id)) << a.id;
      std::vector<std::string> keys = {"End"};
      keys.insert(keys.end(), 12, "BackSpace");
      for (const char* c = a.text; *c; ++c) keys.push_back(*c == '.' ? "period" : std::string(1, *c));
      open.session.Keys(keys);
      ASSERT_TRUE(WaitFor([&] { return open.Text(a.id) == a.text; })) << open.Text(a.id);
      break;
    }
    case Act::Up:
    case Act::Down: {
      const std::vector<int> spin = open.session.Ask("ctlrect " + std::to_string(a.id))["rect"];
      ASSERT_EQ(spin.size(), 4u);
      open.session.Click(spin[0] + spin[2] / 2, spin[1] + spin[3] * (a.kind == Act::Up ? 1 : 3) / 4);
      break;
    }
    case Act::Return:
      open.session.Keys({"Return"});
      break;
  }
}

// Controls whose accepted change is followed by the listing, on a camera
// that takes the command and keeps its listed value: the list or box shows
// the listed value after the click, also once a later change writes the
// page's controls. Beside them, edits whose shown value differs from the
// click's: family 33's colour vertical factor typed 1.0005 is sent as 2049
// and shows 1.0005; a digital gain typed above 8 and stepped shows 8.
TEST(SensorpanelLineScanClicks, WhatTheCameraListsIsShownAfterTheClick) {
  const struct {
    const char *file, *model;
    std::vector<std::string> kept;
    int com, type;
    const char* page;
    std::vector<Act> acts;
    std::vector<std::string> sent;                       // in this order, among the commands after the acts began
    std::vector<unsigned> keeps;  // the text and box state shown before the acts
    std::vector<std::pair<unsigned, std::string>> shown;
    const char* shot;
  } cases[] = {
      {"alltypes/type10", "", {"ANGN"}, 212, 10, "CCam31_GeneralBlackDlg", {{Act::Choose, 2410}}, {"angn=2", "list"},
       {2410}, {}, "type10_general_analog_gain.png"},
      {"alltypes/type10", "", {"AREA"}, 213, 10, "CCam31_GeneralBlackDlg", {{Act::Click, 2511}, {Act::Choose, 2631}},
       {"area=0", "list", "binx=2"}, {2511}, {}, "type10_general_area.png"},
      {"alltypes/type04", "QJ5KCL-131KT4", {"BINN"}, 214, 4, "CCam32_GeneralBlackDlg", {{Act::Choose, 2460}},
       {"binn=2", "list"}, {2460}, {}, "type4_general_binning.png"},
      {"alltypes/type04", "QJ5KCL-131KT4", {"SROI"}, 220, 4, "CCam32_GeneralBlackDlg",
       {{Act::Click, 2510}, {Act::Choose, 2393}}, {"sroi=0", "list", "hdir=1"}, {2510}, {}, "type4_general_roi.png"},
      {"alltypes/type03", "", {"CLNK"}, 215, 3, "CCam47_GeneralBlackDlg", {{Act::Choose, 2810}}, {"clnk=2", "list"},
       {2810}, {}, "type3_general_mode.png"},
      {"alltypes/type05", "", {}, 217, 5, "CCam33_GeneralDlg", {{Act::Type, 2417, "1.0005"}, {Act::Return}},
       {"rift=2049"}, {}, {{2417, "1.0005"}}, "type5_general_vertical_factor.png"},
      {"alltypes/type08", "", {"CLNK"}, 218, 8, "CCam15_GeneralDlg", {{Act::Choose, 6070}}, {"clnk=2", "list"}, {6070},
       {}, "type8_general_taps.png"},
      {"alltypes/type29", "", {}, 219, 29, "CCam10_AdvancedDlg", {{Act::Type, 1674, "8.5"}, {Act::Down, 1680}}, {}, {},
       {{1674, "8"}}, "type29_advanced_gain_clamp.png"},
      {"alltypes/type24", "", {"ANGN"}, 221, 24, "CCam43_GeneralDlg", {{Act::Click, 1643}}, {"angn=2", "list"}, {1643},
       {}, "type24_general_analog_gain.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.shot);
    OpenedCamera open(c.file, c.model, {}, c.com, {}, c.kept);
    ASSERT_EQ(open.opened, std::vector<int>{c.type});
    ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, c.page), 9);
    auto state = [&](unsigned id) {
      std::map<std::string, std::string> lines;
      open.session.Ask("ctlrect " + std::to_string(id), &lines);
      return lines["checked"] + " " + lines["text"];
    };
    std::map<unsigned, std::string> before;
    for (unsigned id : c.keeps) before[id] = state(id);
    const size_t start = open.camera.camera.CommandLog().size();
    for (const Act& a : c.acts) ASSERT_NO_FATAL_FAILURE(Perform(open, a));
    auto inOrder = [&] {
      const std::vector<std::string> log = open.camera.camera.CommandLog();
      auto at = log.begin() + static_cast<long>(start);
      for (const std::string& command : c.sent)
        if ((at = std::find(at, log.end(), command)) == log.end()) return false;
      return true;
    };
    EXPECT_TRUE(WaitFor(inOrder)) << "not sent in order: " << testing::PrintToString(open.camera.camera.CommandLog());
    ASSERT_TRUE(sensorpanel::test::Idle(open.session));
    for (const auto& [id, shown] : before) EXPECT_EQ(state(id), shown) << "the click's value stayed at " << id;
    for (const auto& [id, text] : c.shown) EXPECT_TRUE(WaitFor([&] { return open.Text(id) == text; })) << open.Text(id);
    open.Shot(c.shot);
  }
}

// Type 10's DIP page: the dark calibration's Init and Exec, on the Dark
// Correction row, send its two steps; the row's Disable turns the
// correction off and asks for the listing.
TEST(SensorpanelLineScanClicks, TheDarkCorrectionRowSendsItsSteps) {
  OpenedCamera open("alltypes/type10", "", {}, 143);
  ASSERT_EQ(open.opened, std::vector<int>{10});
  ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, "CCam31_FfcBlackDlg"), 9);
  const size_t listed = open.camera.camera.CommandLog().size();
  for (const auto& [id, command] : {std::pair<unsigned, const char*>{2442, "DRCL=0"}, {2443, "DRCL=1"}, {2819, "drcr=0"}}) {
    ASSERT_TRUE(open.Click(id)) << id;
    EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, command); })) << command << " was not sent";
  }
  ASSERT_TRUE(WaitFor([&] { return open.camera.camera.CommandLog().size() >= listed + 4; }));
  ASSERT_TRUE(sensorpanel::test::Idle(open.session));
  const std::vector<std::string> log = open.camera.camera.CommandLog();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(listed), log.end()),
            (std::vector<std::string>{"DRCL=0", "DRCL=1", "drcr=0", "list"}));
  open.Shot("type10_dark_correction.png");
}

// Type 5's White Balance page: a click on the R gain's up arrow writes its
// edit, which has never had the focus; R is the page's active edit from the
// start, so setting G puts R's listed gain back and sends only G.
TEST(SensorpanelLineScanClicks, TheWhiteBalanceRedArrowIsPutBackBySettingGreen) {
  OpenedCamera open("alltypes/type05", "", {{"wbrd", "4096"}, {"wbgr", "2048"}}, 147);
  ASSERT_EQ(open.opened, std::vector<int>{5});
  ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, "CCam33_WhiteBalanceDlg"), 9);
  const std::vector<int> spin = open.session.Ask("ctlrect 2449")["rect"];
  ASSERT_EQ(spin.size(), 4u);
  open.session.Click(spin[0] + spin[2] / 2, spin[1] + spin[3] / 4);  // the upper arrow
  ASSERT_TRUE(WaitFor([&] { return open.Text(2448) == "4097"; })) << open.Text(2448);
  ASSERT_TRUE(open.Click(2453));  // G's Set
  EXPECT_TRUE(WaitFor([&] { return Sent(open.camera, "wbgr=2048"); })) << "G was not sent";
  EXPECT_TRUE(WaitFor([&] { return open.Text(2448) == "4096"; })) << "the arrow's R stayed: " << open.Text(2448);
  EXPECT_FALSE(Sent(open.camera, "wbrd=4097"));
  open.Shot("type5_white_balance_arrow.png");
}

// The LUT editor of type 34: a file's pair with a negative value is kept in
// the table (only values above the limit are dropped), and "Write to Camera"
// sends it among the others; the camera judges it.
TEST(SensorpanelLutClicks, AnImportedNegativePairIsWritten) {
  OpenedCamera open("family12", "", {}, 89);
  ASSERT_EQ(open.opened, std::vector<int>{34});
  ASSERT_LT(sensorpanel::test::SelectPageTab(open.session, "CCamera_LutDlg"), 9);
  const std::string file = std::string(std::getenv("VORN_DATA_DIR")) + "/lut_negative_pair.csv";
  std::ofstream(file, std::ios::binary) << "input,output\r\n0,0\r\n-5,3\r\n4,4\r\n5000,7\r\n";
  open.session.Ask("pickfile " + file);
  ASSERT_TRUE(open.Click(1002));  // Import from File
  ASSERT_TRUE(sensorpanel::test::Idle(open.session));
  ASSERT_TRUE(open.Click(1007));  // Write to Camera
  ASSERT_TRUE(WaitFor([&] { return Sent(open.camera, "wlut=4,4"); })) << "the table was not written";
  EXPECT_TRUE(Sent(open.camera, "wlut=0,0"));
  EXPECT_TRUE(Sent(open.camera, "wlut=-5,3")) << "the negative pair was dropped";
  EXPECT_FALSE(Sent(open.camera, "wlut=5000,7")) << "a pair above the limit was written";
  open.Shot("type34_lut_negative.png");
}

}  // namespace
