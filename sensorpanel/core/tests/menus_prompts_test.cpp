// Sensorpanel's menus and the windows its commands open, on a 1600 x 1000 X
// screen, driven by the X server's mouse and keys: the pointer moved from
// one entry of the File menu that opens a submenu to the next switches the
// open submenu, and a click in the new one runs its command; on the menu
// bar's next entry the pointer opens that entry's menu alone; the about box
// and the prompt of a failed transfer step open centred over their owner.
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera_fixture.h"
#include "page_tab.h"
#include "screen_keys.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;
using sensorpanel::test::WaitFor;

// A popup item's height at 96 dpi: the kit's check-column width.
constexpr int kMenuRow = 25;

using Rect = std::vector<int>;  // x, y, width, height

class WindowsSession {
 public:
  WindowsSession(const std::string& name, sim::CameraType type, int com) : camera(std::move(type), com) {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    session.Start(name, {SENSORPANEL_PROGRAM, "--script"}, {}, "1600x1000x24");
    opened = session.Ask("open " + camera.Port() + " 9600")["opened"];
  }
  ~WindowsSession() { session.Ask("quit"); }

  // The menu-bar popups that show, left to right.
  std::vector<Rect> Menus() {
    std::map<std::string, std::vector<int>> lines = session.Ask("menuwindows");
    std::vector<Rect> menus;
    for (int i = 0; i < lines["menus"].at(0); ++i) menus.push_back(lines["menu" + std::to_string(i)]);
    return menus;
  }
  // The middle of a popup's item (its first pixel row is the frame).
  static int RowY(const Rect& menu, int item) { return menu[1] + 1 + item * kMenuRow + kMenuRow / 2; }
  // Two popups, the second opened beside item `item` of the first, with the
  // pointer kept moving over (x, y) meanwhile, as a hand does (a busy program
  // may show the popup before it takes the pointer).
  bool SubmenuAt(int item, int x, int y) {
    int jiggle = 0;
    return WaitFor([&] {
      session.Move(x, y + (++jiggle % 2));
      const std::vector<Rect> menus = Menus();
      return menus.size() == 2 && std::abs(menus[1][1] - (menus[0][1] + item * kMenuRow)) <= 2;
    });
  }
  // A click on the menu bar's entry, again when a busy program missed it.
  Rect OpenMenu(int entry) {
    const Rect bar = session.Ask("menurect " + std::to_string(entry))["rect"];
    if (bar.size() != 4) return {};
    std::vector<Rect> menus;
    for (int attempt = 0; attempt < 3 && menus.size() != 1; ++attempt) {
      session.Click(bar[0] + bar[2] / 2, bar[1] + bar[3] / 2);
      WaitFor([&] { return (menus = Menus()).size() == 1; });
    }
    return menus.size() == 1 ? menus[0] : Rect{};
  }
  // The pointer moved in small steps, as a hand moves it.
  void MoveInSteps(int x, int fromY, int toY) {
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
      session.Move(x, fromY + (toY - fromY) * i / kSteps);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
  // The screen photographed into build/screenshots/sensorpanel/menus_prompts.
  QImage Shot(const std::string& name) {
    const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/menus_prompts";
    std::filesystem::create_directories(shots);
    QImage shot = session.Shot(name);
    shot.save(QString::fromStdString(shots + "/" + name));
    return shot;
  }
  Rect Modal() { return session.Ask("modalrect")["rect"]; }
  Rect Owner() { return session.Ask("modalrect")["owner"]; }
  // A click on the modal window's button of that text.
  bool ClickButton(const std::string& text) {
    const Rect button = session.Ask("modalrect " + text)["button"];
    if (button.size() != 4) return false;
    session.Click(button[0] + button[2] / 2, button[1] + button[3] / 2);
    return true;
  }

  PtyCamera camera;
  screen::Session session;
  std::vector<int> opened;
};

size_t Count(const std::vector<std::string>& log, const std::string& command) {
  return static_cast<size_t>(std::count(log.begin(), log.end(), command));
}

// `inner` is centred over `outer` (within a pixel of rounding).
void ExpectCentredOver(const Rect& inner, const Rect& outer) {
  ASSERT_EQ(inner.size(), 4u);
  ASSERT_EQ(outer.size(), 4u);
  EXPECT_LE(std::abs(inner[0] - (outer[0] + (outer[2] - inner[2]) / 2)), 1)
      << "x " << inner[0] << " over " << outer[0] << "+" << outer[2];
  EXPECT_LE(std::abs(inner[1] - (outer[1] + (outer[3] - inner[3]) / 2)), 1)
      << "y " << inner[1] << " over " << outer[1] << "+" << outer[3];
}

// A prompt over a smaller owner (the progress window) opens just below it,
// centred across it, so the owner stays in view.
void ExpectBelow(const Rect& inner, const Rect& outer) {
  ASSERT_EQ(inner.size(), 4u);
  ASSERT_EQ(outer.size(), 4u);
  EXPECT_LE(std::abs(inner[0] - (outer[0] + (outer[2] - inner[2]) / 2)), 1)
      << "x " << inner[0] << " over " << outer[0] << "+" << outer[2];
  EXPECT_EQ(inner[1], outer[1] + outer[3]) << "y " << inner[1] << " below " << outer[1] << "+" << outer[3];
}

TEST(SensorpanelMenusAndPrompts, TheFileMenuSwitchesBetweenItsSubmenus) {
  WindowsSession s("sensorpanel_windows_menu", PtyCamera::Load(TypeFile("family12"), 0), 71);
  ASSERT_EQ(s.opened, std::vector<int>{34});
  const std::string file = std::string(std::getenv("VORN_DATA_DIR")) + "/windows_menu_settings.ini";
  std::filesystem::remove(file);

  // "Load Settting" (item 0), then down to "Save Setting" (item 1): its
  // submenu takes the place of the first; its "Save to File" writes the file.
  Rect menu = s.OpenMenu(0);
  ASSERT_EQ(menu.size(), 4u);
  const int x = menu[0] + menu[2] / 2;
  s.session.Move(x, WindowsSession::RowY(menu, 0));
  ASSERT_TRUE(s.SubmenuAt(0, x, WindowsSession::RowY(menu, 0))) << "Load Settting's submenu did not open";
  s.MoveInSteps(x, WindowsSession::RowY(menu, 0), WindowsSession::RowY(menu, 1));
  ASSERT_TRUE(s.SubmenuAt(1, x, WindowsSession::RowY(menu, 1))) << "the submenu did not switch to Save Setting's";
  s.Shot("file_menu_save_setting.png");
  s.session.Ask("pickfile " + file);
  Rect save = s.Menus().at(1);
  s.session.Click(save[0] + save[2] / 2, WindowsSession::RowY(save, 0));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(file); })) << "Save to File wrote no file";
  EXPECT_TRUE(WaitFor([&] { return s.Menus().empty(); }));
  std::stringstream written;
  written << std::ifstream(file).rdbuf();
  EXPECT_NE(written.str().find("XZ47M5CL-6M"), std::string::npos) << written.str();

  // And back up: from "Save Setting" to "Load Settting", whose "Load from
  // File" reads the file and sends its settings.
  std::istringstream lines(written.str());
  std::string setting;
  while (std::getline(lines, setting) && setting.rfind("expo=", 0) != 0) {
  }
  setting = setting.substr(0, setting.find_first_of("#\r"));
  ASSERT_EQ(setting.rfind("expo=", 0), 0u) << written.str();
  const size_t before = Count(s.camera.camera.CommandLog(), setting);
  menu = s.OpenMenu(0);
  ASSERT_EQ(menu.size(), 4u);
  s.session.Move(x, WindowsSession::RowY(menu, 1));
  ASSERT_TRUE(s.SubmenuAt(1, x, WindowsSession::RowY(menu, 1)));
  s.MoveInSteps(x, WindowsSession::RowY(menu, 1), WindowsSession::RowY(menu, 0));
  ASSERT_TRUE(s.SubmenuAt(0, x, WindowsSession::RowY(menu, 0))) << "the submenu did not switch back to Load Settting's";
  s.session.Ask("pickfile " + file);
  const Rect load = s.Menus().at(1);
  s.session.Click(load[0] + load[2] / 2, WindowsSession::RowY(load, 0));
  EXPECT_TRUE(WaitFor([&] { return Count(s.camera.camera.CommandLog(), setting) > before; }))
      << "Load from File did not send " << setting;
  EXPECT_TRUE(WaitFor([&] { return s.Menus().empty(); }));
  ASSERT_TRUE(WaitFor([&] { return s.session.Ask("processrect")["shown"] == std::vector<int>{0}; }))
      << "the load did not end";

  // With a submenu open, the pointer on the menu bar's next entry opens that
  // entry's menu alone: the File menu goes with its submenu.
  menu = s.OpenMenu(0);
  ASSERT_EQ(menu.size(), 4u);
  s.session.Move(x, WindowsSession::RowY(menu, 0));
  ASSERT_TRUE(s.SubmenuAt(0, x, WindowsSession::RowY(menu, 0)));
  const Rect camera = s.session.Ask("menurect 1")["rect"];
  ASSERT_EQ(camera.size(), 4u);
  s.session.Move(x, WindowsSession::RowY(menu, 0) - kMenuRow);
  s.session.Move(camera[0] + camera[2] / 2, camera[1] + camera[3] / 2);
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<Rect> menus = s.Menus();
    return menus.size() == 1 && std::abs(menus[0][0] - camera[0]) <= 2;
  })) << "the Camera menu did not take the File menu's place";
  s.session.Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return s.Menus().empty(); }));
}

TEST(SensorpanelMenusAndPrompts, TheAboutBoxOpensOverTheMainWindow) {
  WindowsSession s("sensorpanel_windows_about", PtyCamera::Load(TypeFile("family12"), 0), 72);
  ASSERT_EQ(s.opened, std::vector<int>{34});
  const Rect menu = s.OpenMenu(3);  // About
  ASSERT_EQ(menu.size(), 4u);
  s.session.Click(menu[0] + menu[2] / 2, WindowsSession::RowY(menu, 0));
  Rect about;
  ASSERT_TRUE(WaitFor([&] { return (about = s.Modal()).size() == 4; })) << "no about box";
  // The main window, owned by none, opened in the middle of the screen.
  ExpectCentredOver(s.session.Ask("where")["dialog"], Rect{0, 0, 1600, 1000});
  ExpectCentredOver(about, s.session.Ask("where")["dialog"]);
  s.Shot("about.png");
  EXPECT_EQ(s.Owner(), s.session.Ask("where")["dialog"]);
  ASSERT_TRUE(s.ClickButton("OK"));
  EXPECT_TRUE(WaitFor([&] { return s.Modal().empty(); })) << "OK did not close the about box";
  // Its notice line is there in each language, in that language.
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/menus_prompts";
  std::map<std::string, std::string> english, chinese;
  s.session.Ask("about " + shots + "/about_english.png", &english);
  s.session.Ask("menu 32829");  // Chinese
  s.session.Ask("about " + shots + "/about_chinese.png", &chinese);
  s.session.Ask("menu 32830");
  EXPECT_FALSE(english["notice"].empty());
  EXPECT_TRUE(std::all_of(english["notice"].begin(), english["notice"].end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << english["notice"];
  EXPECT_TRUE(std::any_of(chinese["notice"].begin(), chinese["notice"].end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      << chinese["notice"];
}

// "Write to Camera" of a DIP page with a point the camera refuses: the
// Skip / Skip All / Stop prompt is owned by the page's main window on the
// monochrome family-12 page, centred over it, and by the progress window on
// the colour one, just below it; Stop ends the write.
TEST(SensorpanelMenusAndPrompts, TheFailedStepPromptOpensOverItsOwner) {
  struct Case {
    const char* model;
    int type;
    const char* page;
    bool overProgress;
  };
  for (const Case& c : {Case{"XZ47M5CL-6M", 34, "CCam12_FFCBlackDlg", false},
                        Case{"WXZ47MCL-6C", 35, "CCam12_FFCDlg", true}}) {
    SCOPED_TRACE(c.page);
    sim::CameraType type = PtyCamera::Load(TypeFile("family12"), 0);
    type.type = c.model;
    WindowsSession s(std::string("sensorpanel_windows_prompt_") + c.page, type, 73);
    ASSERT_EQ(s.opened, std::vector<int>{c.type});
    ASSERT_LT(sensorpanel::test::SelectPageTab(s.session, c.page), s.session.Ask("tabs")["tabcount"].at(0));
    const std::string points = std::string(std::getenv("VORN_DATA_DIR")) + "/windows_ffc_points.csv";
    std::ofstream(points, std::ios::binary) << "input,output\r\n10,20\r\n30,40\r\n";
    s.session.Ask("pickfile " + points);
    const Rect import = s.session.Ask("ctlrect 1076")["rect"];
    ASSERT_EQ(import.size(), 4u);
    s.session.Click(import[0] + import[2] / 2, import[1] + import[3] / 2);
    std::map<std::string, std::string> status;
    ASSERT_TRUE(WaitFor([&] {
      s.session.Ask("status", &status);
      return status["msgbox"].find("Read FFC Data Success") != std::string::npos;
    })) << status["msgbox"];
    s.camera.camera.SetSwitches({.refuse = {"WFFP"}});
    const Rect write = s.session.Ask("ctlrect 1079")["rect"];
    ASSERT_EQ(write.size(), 4u);
    s.session.Click(write[0] + write[2] / 2, write[1] + write[3] / 2);
    Rect prompt;
    ASSERT_TRUE(WaitFor([&] { return (prompt = s.Modal()).size() == 4; })) << "no prompt";
    const Rect owner = c.overProgress ? s.session.Ask("processrect")["window"] : s.session.Ask("where")["dialog"];
    EXPECT_EQ(s.Owner(), owner);
    if (c.overProgress)
      ExpectBelow(prompt, owner);
    else
      ExpectCentredOver(prompt, owner);
    s.Shot(std::string("failed_step_") + c.page + ".png");
    ASSERT_TRUE(s.ClickButton("Stop"));
    EXPECT_TRUE(WaitFor([&] { return s.session.Ask("processrect")["shown"] == std::vector<int>{0}; }));
    EXPECT_EQ(Count(s.camera.camera.CommandLog(), "wffp=30,40"), 0u) << "the write went on after Stop";
  }
}

// The bad-pixel list's Status column, row by row ("" for a pixel not sent).
std::vector<std::string> Statuses(screen::Session& session) {
  std::map<std::string, std::string> lines;
  session.Ask("listrows 1063", &lines);
  std::vector<std::string> statuses;
  for (int i = 0; lines.count("row" + std::to_string(i)); ++i) {
    const std::string& row = lines["row" + std::to_string(i)];
    statuses.push_back(row.substr(row.rfind('|') + 1));
  }
  return statuses;
}

// A bad-pixel page with a list longer than it shows takes the mouse wheel.
// "Write to Camera" of four pixels the camera refuses runs under the
// progress window, which owns the Skip / Skip All / Stop prompt and stays in
// view above it; a refused
// pixel is listed as "Fail" when its prompt opens, and after Skip All the
// later ones are refused without a prompt and listed as "Fail" too. A
// Remove of all of them with Skip All takes every pixel out of the list.
TEST(SensorpanelMenusAndPrompts, BadPixelWritesAndRemovesRunUnderTheProgressWindow) {
  sim::CameraType type = PtyCamera::Load(TypeFile("family01"), 0);
  type.type = "WWZ170MCL-11C";
  WindowsSession s("sensorpanel_windows_bad_pixels", type, 76);
  ASSERT_EQ(s.opened, std::vector<int>{54});
  ASSERT_LT(sensorpanel::test::SelectPageTab(s.session, "CCameraSaveBadPixelDlg"),
            s.session.Ask("tabs")["tabcount"].at(0));
  auto import = [&](const std::string& name, int pixels) {
    const std::string file = std::string(std::getenv("VORN_DATA_DIR")) + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << "input,output\r\n";
    for (int i = 0; i < pixels; ++i) out << 10 + i << "," << 20 + i << "\r\n";
    out.close();
    s.session.Ask("pickfile " + file);
    const Rect button = s.session.Ask("ctlrect 1007")["rect"];
    ASSERT_EQ(button.size(), 4u);
    s.session.Click(button[0] + button[2] / 2, button[1] + button[3] / 2);
    ASSERT_TRUE(WaitFor([&] { return s.session.Ask("listrows 1063")["rows"] == std::vector<int>{pixels}; }));
  };
  const Rect list = s.session.Ask("ctlrect 1063")["rect"];
  ASSERT_EQ(list.size(), 4u);

  import("windows_bad_pixels_long.csv", 60);
  ASSERT_EQ(s.session.Ask("listrows 1063")["top"], std::vector<int>{0});
  screen::FakeInput input(s.session.Display());
  ASSERT_TRUE(input.ok());
  for (int i = 0; i < 3; ++i) input.Click(list[0] + list[2] / 2, list[1] + list[3] / 2, 5);  // wheel down
  EXPECT_TRUE(WaitFor([&] { return s.session.Ask("listrows 1063")["top"].at(0) > 0; })) << "the wheel did not scroll the list";

  import("windows_bad_pixels.csv", 4);
  s.camera.camera.SetSwitches({.refuse = {"ADBP", "RMBP"}});
  const Rect write = s.session.Ask("ctlrect 1009")["rect"];
  ASSERT_EQ(write.size(), 4u);
  s.session.Click(write[0] + write[2] / 2, write[1] + write[3] / 2);
  ASSERT_TRUE(WaitFor([&] { return s.Modal().size() == 4; })) << "no prompt";
  EXPECT_EQ(s.session.Ask("processrect")["shown"], std::vector<int>{1}) << "no progress window behind the prompt";
  const Rect progress = s.session.Ask("processrect")["window"];
  EXPECT_EQ(s.Owner(), progress);
  ExpectBelow(s.Modal(), progress);
  EXPECT_EQ(Statuses(s.session), (std::vector<std::string>{"Fail", "", "", ""}));
  std::map<std::string, std::string> status;
  s.session.Ask("status", &status);
  EXPECT_EQ(status["status"].find("Bad Pixel"), std::string::npos) << "the transfer's commands on the status line";
  // The first row shows its status on the screen: its cell is not all one colour.
  const Rect cell = s.session.Ask("listrows 1063")["cell0"];
  ASSERT_EQ(cell.size(), 4u);
  const QImage shot = s.Shot("bad_pixel_write_prompt.png");
  bool drawn = false;
  for (int y = cell[1] + 2; y < cell[1] + cell[3] - 2; ++y)
    for (int x = cell[0] + 2; x < cell[0] + cell[2] - 2; ++x)
      drawn = drawn || screen::At(shot, x, y) != screen::At(shot, cell[0] + 2, cell[1] + 2);
  EXPECT_TRUE(drawn) << "the refused row shows no status while its prompt is open";
  ASSERT_TRUE(s.ClickButton("Skip All"));
  ASSERT_TRUE(WaitFor([&] { return s.session.Ask("processrect")["shown"] == std::vector<int>{0}; }))
      << "the write did not end";
  EXPECT_TRUE(s.Modal().empty()) << "a prompt after Skip All";
  EXPECT_EQ(Statuses(s.session), (std::vector<std::string>{"Fail", "Fail", "Fail", "Fail"}));
  EXPECT_EQ(Count(s.camera.camera.CommandLog(), "adbp=13,23"), 1u);

  // The first row clicked, the last one with Shift held: all four selected.
  const Rect first = s.session.Ask("listrows 1063")["cell0"], last = s.session.Ask("listrows 1063")["cell3"];
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(last.size(), 4u);
  s.session.Click(first[0] + first[2] / 2, first[1] + first[3] / 2);
  input.Hold(0xFFE1 /* Shift_L */, true);
  s.session.Click(last[0] + last[2] / 2, last[1] + last[3] / 2);
  input.Hold(0xFFE1, false);
  const Rect remove = s.session.Ask("ctlrect 1003")["rect"];
  ASSERT_EQ(remove.size(), 4u);
  s.session.Click(remove[0] + remove[2] / 2, remove[1] + remove[3] / 2);
  ASSERT_TRUE(WaitFor([&] { return s.Modal().size() == 4; })) << "no prompt";
  ASSERT_TRUE(s.ClickButton("Skip All"));
  ASSERT_TRUE(WaitFor([&] { return s.session.Ask("processrect")["shown"] == std::vector<int>{0}; }))
      << "the removal did not end";
  EXPECT_TRUE(s.Modal().empty()) << "a prompt after Skip All";
  EXPECT_EQ(s.session.Ask("listrows 1063")["rows"], std::vector<int>{0});
  EXPECT_EQ(Count(s.camera.camera.CommandLog(), "rmbp=10,20"), 1u);
}

}  // namespace

namespace {

// A PRNU image of 16384 x 1000 8-bit pixels imported on the DIP page of a
// type 29 camera: the raw-image dialog offers 1000 lines, so its Ok takes the
// file as it is and the page shows the file's path.
TEST(SensorpanelMenusAndPrompts, TheRawImageDialogOffersAThousandLines) {
  WindowsSession s("sensorpanel_windows_raw_image", PtyCamera::Load(TypeFile("family10"), 0), 78);
  ASSERT_EQ(s.opened, std::vector<int>{29});
  ASSERT_LT(sensorpanel::test::SelectPageTab(s.session, "CCam10_FFCDlg"), s.session.Ask("tabs")["tabcount"].at(0));
  const std::string image = std::string(std::getenv("VORN_DATA_DIR")) + "/windows_prnu.raw";
  {
    std::ofstream out(image, std::ios::binary);
    const std::string line(16384, '\x80');
    for (int i = 0; i < 1000; ++i) out << line;
  }
  s.session.Ask("pickfile " + image);
  const Rect import = s.session.Ask("ctlrect 2248")["rect"];
  ASSERT_EQ(import.size(), 4u);
  s.session.Click(import[0] + import[2] / 2, import[1] + import[3] / 2);
  ASSERT_TRUE(WaitFor([&] { return s.Modal().size() == 4; })) << "no raw-image dialog";
  s.Shot("raw_image_dialog.png");
  ASSERT_TRUE(s.ClickButton("Ok"));
  std::map<std::string, std::string> lines;
  EXPECT_TRUE(WaitFor([&] {
    s.session.Ask("ctlrect 1005", &lines);
    return lines["text"] == image;
  })) << "the image was not taken";
  EXPECT_TRUE(s.Modal().empty()) << "a message over the page";
  std::filesystem::remove(image);
}

}  // namespace

namespace {

// A rate chosen in the View page's Baud Rate list of a type 56 camera that
// the camera refuses with its error marker: the port stays at its rate, the
// status line tells the refusal, and the next command reaches the camera.
TEST(SensorpanelMenusAndPrompts, ARefusedBaudRateKeepsThePortAtItsRate) {
  WindowsSession s("sensorpanel_windows_baud_refused", PtyCamera::Load(TypeFile("alltypes/type56"), 9600), 79);
  ASSERT_EQ(s.opened, std::vector<int>{56});
  ASSERT_LT(sensorpanel::test::SelectPageTab(s.session, "CCam04_ViewDlg"), s.session.Ask("tabs")["tabcount"].at(0));
  s.camera.camera.SetSwitches({.refuse = {"BAUD"}});
  const Rect list = s.session.Ask("ctlrect 1032")["rect"];
  ASSERT_EQ(list.size(), 4u);
  s.session.Click(list[0] + list[2] / 2, list[1] + list[3] / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list drops down
  sensorpanel::test::PressDownAndReturn(s.session);
  auto sent = [&] {
    const std::vector<std::string> log = s.camera.camera.CommandLog();
    return std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.rfind("BAUD=", 0) == 0; });
  };
  ASSERT_TRUE(WaitFor([&] { return sent() == 1; })) << "no rate was sent";
  ASSERT_TRUE(sensorpanel::test::Idle(s.session));
  std::map<std::string, std::string> lines;
  s.session.Ask("status", &lines);
  EXPECT_EQ(lines["baud"], "9600") << "the port left the rate the camera stayed at";
  EXPECT_NE(lines["status"].find("Parameter Bounds"), std::string::npos) << lines["status"];
  s.camera.camera.SetSwitches({});
  EXPECT_EQ(s.session.Ask("send texp=5")["result"], (std::vector<int>{1, 0})) << "the link was lost";
}

}  // namespace

namespace {

// With the settings lock on, a type 13 camera's user sets below 8 ask for
// the password: a cancelled password dialog sends nothing, the right
// password goes on to the question and the load. The camera refuses that
// load: the program searches for it again, lists its parameters and takes
// set 3 as the one in use (its listing names none), the link kept.
TEST(SensorpanelMenusAndPrompts, LockedUserSetsAskForThePassword) {
  WindowsSession s("sensorpanel_windows_locked_sets", PtyCamera::Load(TypeFile("alltypes/type13"), 9600), 80);
  ASSERT_EQ(s.opened, std::vector<int>{13});
  auto lockShown = [&] { return WaitFor([&] { return s.session.Ask("where").count("lock") == 1; }); };
  auto loads = [&] {
    const std::vector<std::string> log = s.camera.camera.CommandLog();
    return std::count(log.begin(), log.end(), "LOAD=3");
  };
  s.session.Ask("post 32902");  // Encrypted: a password is set, the lock goes on
  ASSERT_TRUE(lockShown());
  s.session.Ask("lock Secret1");
  std::map<std::string, std::string> locked;
  s.session.Ask("locked", &locked);
  ASSERT_EQ(locked["locked"], "1");

  s.session.Ask("answer yes");
  s.camera.camera.SetSwitches({.refuse = {"LOAD=3"}});
  s.session.Ask("post 32851");  // Load User3
  ASSERT_TRUE(lockShown()) << "no password asked";
  s.session.Ask("lock-cancel");
  ASSERT_TRUE(sensorpanel::test::Idle(s.session));
  EXPECT_EQ(loads(), 0) << "a load without the password";
  s.session.Ask("post 32851");
  ASSERT_TRUE(lockShown());
  s.session.Ask("lock Secret1");
  EXPECT_TRUE(WaitFor([&] { return loads() == 1; })) << "the load did not follow the password";

  // The search's probe (its wake-up line, then the listing) and the listing
  // after it.
  std::vector<std::string> afterLoad;
  std::map<std::string, std::string> status;
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::string> log = s.camera.camera.CommandLog();
    afterLoad.assign(std::find(log.begin(), log.end(), "LOAD=3"), log.end());
    afterLoad.erase(std::remove_if(afterLoad.begin(), afterLoad.end(),
                                   [](const std::string& c) { return c == "TEMP" || c == "temp"; }),
                    afterLoad.end());
    s.session.Ask("status", &status);
    return afterLoad.size() >= 4 && status["userset"] == "3";
  })) << "no search after the refused load";
  afterLoad.resize(std::min<size_t>(afterLoad.size(), 4));
  EXPECT_EQ(afterLoad, (std::vector<std::string>{"LOAD=3", "1", "list", "list"}));
  ASSERT_TRUE(sensorpanel::test::Idle(s.session));
  s.session.Ask("status", &status);
  EXPECT_EQ(status["userset"], "3");
  EXPECT_EQ(status["status"].find("disconnected"), std::string::npos) << status["status"];
  s.session.Ask("post 32902");  // the lock off again
  ASSERT_TRUE(lockShown());
  s.session.Ask("lock Secret1");
}

}  // namespace
