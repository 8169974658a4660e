// The shared controls and windows in the programs, on a 1600 x 1000 screen,
// driven by clicks and keys of the X server's test extension: the camera
// scan's list in Sensorpanel (rows chosen, a rate picked from a cell's
// drop-down, a camera opened by a double click), its control terminal over
// the modal main dialog and its file dialog's caption, and Escape in an open
// drop-down of the workbench's configuration sheet.
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "screen_session.h"

namespace {

constexpr QRgb kDropButton = 0xB1CBFA;   // RGB(177, 203, 250): a drop-down cell's button
constexpr QRgb kHighlight = 0x3399FF;    // RGB(51, 153, 255): the selected row
constexpr QRgb kWhite = 0xFFFFFF;

// A list row as drawn: its drop-down button's rectangle (the Baud Rate cell's right end).
struct DrawnRow {
  int top, bottom, buttonLeft, buttonRight;
  int Middle() const { return (top + bottom) / 2; }
};

// The rows of the list inside `area` (x, y, w, h), found by their drop-down buttons.
std::vector<DrawnRow> FindRows(const QImage& img, const std::vector<int>& area) {
  std::vector<DrawnRow> rows;
  for (int y = area[1]; y < std::min(img.height(), area[1] + area[3]); ++y) {
    int left = -1, right = -1;
    for (int x = area[0]; x < std::min(img.width(), area[0] + area[2]); ++x)
      if (screen::At(img, x, y) == kDropButton) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) continue;
    if (!rows.empty() && rows.back().bottom == y - 1)
      rows.back().bottom = y;
    else
      rows.push_back({y, y, left, right});
  }
  return rows;
}

class SensorpanelWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string data = std::getenv("VORN_DATA_DIR");
    std::filesystem::remove(data + "/Temp/SensorpanelTable.ini");
    std::filesystem::create_directories(data + "/Temp");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/windows";
    std::filesystem::create_directories(shots_);
    session_.Start("mfckit_programs_test", {SENSORPANEL_PROGRAM, "--script"},
                   {"VORN_DEVICE_HOST=" SENSORPANEL_DEVICE_HOST, "VORN_SIM_FILE=" SENSORPANEL_SIM_FILE},
                   "1600x1000x24");
  }

  // Runs the scan and waits until every checked row has reported; the rows' texts.
  std::vector<std::string> Scan() {
    session_.Ask("scan");
    for (int i = 0; i < 300; ++i) {
      std::map<std::string, std::string> lines;
      if (session_.Ask("rows", &lines)["done"] == std::vector<int>{1}) {
        std::vector<std::string> rows;
        for (const auto& [name, text] : lines)
          if (name.rfind("row", 0) == 0) rows.push_back(text);
        return rows;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the scan did not end";
    return {};
  }

  // A screenshot, kept with the program's screenshots.
  QImage Shot(const std::string& name) {
    QImage img = session_.Shot(name);
    std::filesystem::copy_file(session_.Dir() + "/" + name, shots_ + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    return img;
  }

  // Screenshots until `drawn` holds for one, at most a few seconds.
  template <class Check>
  QImage ShotWhen(const std::string& name, Check drawn) {
    QImage img;
    for (int i = 0; i < 50; ++i) {
      img = Shot(name);
      if (!img.isNull() && drawn(img)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return img;
  }

  screen::Session session_;
  std::string shots_;
};

// Waits until the screen shows a window at (x, y) (the bare X server's root is
// black), so that a click there reaches a window that is up.
void WaitDrawn(screen::Session& session, int x, int y) {
  for (int i = 0; i < 100; ++i) {
    const QImage img = session.Shot("wait.png");
    if (!img.isNull() && screen::At(img, x, y) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "nothing drawn at " << x << "," << y;
}

// Pixels of the rectangle in the colour.
int Count(const QImage& img, int x0, int y0, int x1, int y1, QRgb colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += screen::At(img, x, y) == colour;
  return n;
}

TEST_F(SensorpanelWindows, TheScanListTakesClicksOnItsRowsAndCells) {
  const std::vector<std::string> texts = Scan();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].substr(0, 5), "COM11");
  auto where = session_.Ask("where");
  const std::vector<int> scan = where["scan"];
  ASSERT_EQ(scan.size(), 4u);
  std::vector<DrawnRow> rows;
  ShotWhen("scan_rows.png", [&](const QImage& img) { return (rows = FindRows(img, scan)).size() == 3; });
  ASSERT_EQ(rows.size(), 3u);
  const int nameX = rows[0].buttonRight + 40;  // in the Camera Name column

  // A click on a row selects that row: white on the highlight, the others stay white.
  for (int row : {1, 2}) {
    session_.Click(nameX, rows[static_cast<size_t>(row)].Middle());
    const DrawnRow& r = rows[static_cast<size_t>(row)];
    const QImage img = ShotWhen("scan_row" + std::to_string(row) + ".png", [&](const QImage& i) {
      return screen::At(i, nameX, r.top + 1) == kHighlight;
    });
    const int band = (r.bottom - r.top + 1) * 60;
    EXPECT_GT(Count(img, nameX - 30, r.top, nameX + 29, r.bottom, kHighlight), band / 2) << "row " << row;
    EXPECT_GT(Count(img, nameX - 30, r.top, nameX + 29, r.bottom, kWhite), 5) << "no white text on row " << row;
    for (int other = 0; other < 3; ++other)
      if (other != row) {
        EXPECT_EQ(Count(img, nameX - 30, rows[static_cast<size_t>(other)].top, nameX + 29,
                        rows[static_cast<size_t>(other)].bottom, kHighlight),
                  0)
            << "row " << other << " drawn selected after a click on row " << row;
      }
  }

  // A click on COM12's rate opens its editor on that row, a click on the editor
  // drops the list down, and a click on "115200" sets the row's rate.
  const DrawnRow& com12 = rows[2];
  const int rateX = com12.buttonLeft - 30;
  session_.Click(rateX, com12.Middle());
  QImage img = ShotWhen("scan_rate_editor.png", [&](const QImage& i) {
    return Count(i, com12.buttonLeft, com12.top, com12.buttonRight, com12.bottom, kDropButton) == 0;
  });
  EXPECT_EQ(Count(img, com12.buttonLeft, com12.top, com12.buttonRight, com12.bottom, kDropButton), 0)
      << "no editor over COM12's rate";
  for (int other : {0, 1})
    EXPECT_GT(Count(img, rows[static_cast<size_t>(other)].buttonLeft, rows[static_cast<size_t>(other)].top,
                    rows[static_cast<size_t>(other)].buttonRight, rows[static_cast<size_t>(other)].bottom, kDropButton),
              0)
        << "the editor covers row " << other;
  session_.Click(rateX, com12.Middle());
  // The open list shows its current entry ("9600", the second of ten) as a
  // band over the cell; its entries follow at the band's height.
  int bandTop = -1, bandBottom = -1;
  img = ShotWhen("scan_rate_list.png", [&](const QImage& i) {
    bandTop = bandBottom = -1;
    for (int y = com12.top - 40; y < com12.bottom + 40; ++y) {
      const QColor c = QColor::fromRgb(i.pixel(rateX, y));
      const bool blue = c.blue() > c.red() + 60 && screen::At(i, rateX, y) != kHighlight;
      if (blue && bandTop < 0) bandTop = y;
      if (blue) bandBottom = y;
    }
    return bandTop >= 0 && bandBottom - bandTop >= 10;
  });
  ASSERT_GE(bandTop, 0) << "the list did not drop down";
  const int pitch = bandBottom - bandTop + 1;
  session_.Click(rateX, (bandTop + bandBottom) / 2 + 5 * pitch);  // "115200", the seventh
  std::map<std::string, std::string> lines;
  for (int i = 0; i < 50; ++i) {
    session_.Ask("rows", &lines);
    if (lines["row2"].rfind("COM12 | 115200 |", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(lines["row2"].rfind("COM12 | 115200 |", 0), 0u) << lines["row2"];
  Shot("scan_rate_chosen.png");

  // A double click on COM11's name opens that camera.
  session_.Click(nameX, rows[1].Middle(), 1, 2);
  std::map<std::string, std::string> opened;
  for (int i = 0; i < 100 && session_.Ask("where").count("scan"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(session_.Ask("tabs", &opened)["type"], std::vector<int>{34});
  EXPECT_NE(opened["title"].find("COM11"), std::string::npos) << opened["title"];
  session_.Ask("quit");
}

// Pixels of the rectangle that differ between two screenshots.
int Changed(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += screen::At(a, x, y) != screen::At(b, x, y);
  return n;
}

// The terminal is a modeless window over the modal main dialog: it takes the
// user's clicks and keys, closes by its caption's cross, and the main dialog
// and its menu bar take clicks again afterwards.
TEST_F(SensorpanelWindows, TheControlTerminalTakesClicksAndKeysAndClosesByItsCross) {
  ASSERT_EQ(Scan().size(), 3u);
  session_.Ask("pick 1");  // COM11
  session_.Ask("terminal");
  auto where = session_.Ask("where");
  const std::vector<int> term = where["terminal"];
  ASSERT_EQ(term.size(), 4u) << "no terminal";
  // Its controls in client coordinates; the client lies inside the frame, below the caption.
  std::map<std::string, std::vector<int>> layout = session_.Ask("term-resize 0 0");
  const std::vector<int> client = layout["client"];
  ASSERT_EQ(client.size(), 2u);
  const int frame = (term[2] - client[0]) / 2, left = term[0] + frame, top = term[1] + term[3] - client[1] - frame;
  auto centre = [&](int id) {
    const std::vector<int>& r = layout["control" + std::to_string(id)];
    EXPECT_EQ(r.size(), 4u) << id;
    return r.size() == 4 ? std::pair{left + (r[0] + r[2]) / 2, top + (r[1] + r[3]) / 2} : std::pair{0, 0};
  };
  auto output = [&] {
    std::map<std::string, std::string> lines;
    session_.Ask("term-output", &lines);
    return lines["output"];
  };
  auto waitOutput = [&](const std::string& part) {
    for (int i = 0; i < 50 && output().find(part) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return output();
  };
  enum { kCommand = 1984, kSend = 1074, kSendByEnter = 1075 };
  // Typed into the command line and sent by Enter.
  const auto [cx, cy] = centre(kCommand);
  WaitDrawn(session_, cx, cy);
  session_.Click(cx, cy);
  session_.Keys({"i", "n", "f", "Return"});
  EXPECT_NE(waitOutput("inf\\r\\n").find("inf\\r\\n"), std::string::npos) << output();
  Shot("terminal_typed.png");
  // With Send By Enter cleared by a click, Enter sends nothing; the Send button does.
  const auto [bx, by] = centre(kSendByEnter);
  session_.Click(bx, by);
  session_.Click(cx, cy);
  session_.Keys({"l", "i", "s", "t", "Return"});
  const auto [sx, sy] = centre(kSend);
  session_.Click(sx, sy);
  const std::string sent = waitOutput("list\\r\\n");
  EXPECT_EQ(sent.find("list\\r\\n"), sent.rfind("list\\r\\n")) << "sent twice: " << sent;
  EXPECT_NE(sent.find("list\\r\\n"), std::string::npos) << sent;
  // The caption's cross closes it.
  session_.Click(term[0] + term[2] - frame - 10, term[1] + 14);
  for (int i = 0; i < 50 && session_.Ask("where").count("terminal"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(session_.Ask("where").count("terminal"), 0u) << "the cross did not close the terminal";

  // The main dialog takes a click on a tab again...
  where = session_.Ask("where");
  const std::vector<int> tabs = where["tabs"], dialog = where["dialog"];
  ASSERT_EQ(tabs.size(), 4u);
  std::map<std::string, std::string> lines;
  const int before = session_.Ask("tabs", &lines)["tabsel"].at(0);
  const int tabX = tabs[0] + (before == 1 ? 30 : 110);  // the first or the second tab
  session_.Click(tabX, tabs[1] + 10);
  int now = before;
  for (int i = 0; i < 50 && now == before; ++i) {
    now = session_.Ask("tabs", &lines)["tabsel"].at(0);
    if (now == before) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(now, before) << "the main dialog took no click";
  // ...and its menu bar opens its first menu, also right after the menu closed.
  const int barY = tabs[1] - 18, fileX = dialog[0] + frame + 14;
  const QImage closed = Shot("menu_closed.png");
  auto opened = [&](const QImage& img) {
    return Changed(closed, img, fileX, barY + 20, fileX + 100, barY + 80) > 500;
  };
  session_.Click(fileX, barY);
  EXPECT_TRUE(opened(ShotWhen("menu_open.png", opened))) << "the menu bar did not open";
  session_.Keys({"Escape"});
  ShotWhen("menu_closed_again.png", [&](const QImage& img) { return !opened(img); });
  session_.Click(fileX, barY);
  EXPECT_TRUE(opened(ShotWhen("menu_open_again.png", opened))) << "the menu bar did not open after a menu closed";
  session_.Keys({"Escape"});
  session_.Ask("quit");
}

// The bounding box (left, top, right, bottom) of the screenshot's pixels in the colour.
std::vector<int> BoxOf(const QImage& img, QRgb colour) {
  int l = img.width(), t = img.height(), r = -1, b = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (screen::At(img, x, y) == colour) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  return r < 0 ? std::vector<int>{} : std::vector<int>{l, t, r, b};
}

// The system's file dialog (File -> Load Setting -> from file) comes in a
// captioned window over the main dialog: its caption shows "Open", and its
// cross closes it.
TEST_F(SensorpanelWindows, TheFileDialogHasACaptionAndClosesByItsCross) {
  constexpr QRgb kActiveFrame = 0x005A9E;  // RGB(0, 90, 158): the frame of the layer's active caption
  ASSERT_EQ(Scan().size(), 3u);
  session_.Ask("pick 1");
  session_.Ask("post 32822");  // Load from File
  std::vector<int> box;
  QImage img = ShotWhen("file_dialog.png", [&](const QImage& i) { return (box = BoxOf(i, kActiveFrame)).size() == 4; });
  ASSERT_EQ(box.size(), 4u) << "no captioned window";
  const std::vector<int> dialog = session_.Ask("where")["dialog"];
  ASSERT_EQ(dialog.size(), 4u);
  // Centred over the main dialog, with dark text in its caption's band.
  EXPECT_NEAR((box[0] + box[2]) / 2, dialog[0] + dialog[2] / 2, 4);
  int text = 0;
  for (int y = box[1] + 3; y < box[1] + 24; ++y)
    for (int x = box[0] + 3; x < box[0] + 60; ++x) text += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(text, 10) << "no caption text";
  // The cross sits at the caption's right end.
  session_.Click(box[2] - 14, box[1] + 14);
  img = ShotWhen("file_dialog_closed.png", [&](const QImage& i) { return BoxOf(i, kActiveFrame).empty(); });
  EXPECT_TRUE(BoxOf(img, kActiveFrame).empty()) << "the cross did not close the file dialog";
  session_.Ask("quit");
}

constexpr QRgb kMenuFrame = 0x979797;  // RGB(151, 151, 151): a popup menu's frame

// Waits for a condition, with a generous deadline; its last answer.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return done();
}

// The popups' frames: boxes (left, top, right, bottom) of the frame colour
// right of x0 and below y0. A frame's top-left corner: its left edge runs
// down, then its bottom edge right (a submenu's top edge may run on into its
// menu's frame).
std::vector<std::vector<int>> MenuBoxes(const QImage& img, int x0 = 0, int y0 = 0) {
  std::vector<std::vector<int>> found;
  for (int y = std::max(y0, 0); y < img.height(); ++y)
    for (int x = std::max(x0, 0); x < img.width(); ++x) {
      if (screen::At(img, x, y) != kMenuFrame) continue;
      bool inside = false;
      for (const auto& b : found) inside |= x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
      if (inside) continue;
      int r = x, b = y;
      while (b + 1 < img.height() && screen::At(img, x, b + 1) == kMenuFrame) ++b;
      while (r + 1 < img.width() && screen::At(img, r + 1, b) == kMenuFrame) ++r;
      if (r - x > 40 && b - y > 30) found.push_back({x, y, r, b});
    }
  return found;
}

// The frame's bottom and right edges lie on the screen, unbroken.
bool WholeOnScreen(const QImage& img, const std::vector<int>& b) {
  if (b[2] >= img.width() || b[3] >= img.height()) return false;
  for (int x = b[0]; x <= b[2]; ++x)
    if (screen::At(img, x, b[3]) != kMenuFrame) return false;
  for (int y = b[1]; y <= b[3]; ++y)
    if (screen::At(img, b[2], y) != kMenuFrame) return false;
  return true;
}

// Escape in an open drop-down of the workbench's configuration sheet closes
// the list and leaves the sheet open; the next Escape is the sheet's.
TEST(GrabstudioWindows, EscapeInAnOpenDropDownClosesTheListNotTheSheet) {
  screen::Session session;
  session.Start("mfckit_programs_test_grabstudio", {GRABSTUDIO_PROGRAM, "--script"}, {"LIBGL_ALWAYS_SOFTWARE=1"},
                "1600x1000x24");
  auto line = [&](const std::string& command, const std::string& name) {
    std::map<std::string, std::string> lines;
    session.Ask(command, &lines);
    return lines[name];
  };
  session.Ask("post 32776");  // Board Configuration
  ASSERT_TRUE(WaitUntil([&] { return line("modal", "modal").rfind("Board Configuration", 0) == 0; }));
  std::vector<int> list;  // the Working Mode list
  ASSERT_TRUE(WaitUntil([&] { return (list = session.Ask("item 1055")["item"]).size() == 4; }));
  WaitDrawn(session, list[0] + list[2] / 2, list[1] + list[3] / 2);
  session.Click(list[0] + list[2] / 2, list[1] + list[3] / 2);
  ASSERT_TRUE(WaitUntil([&] { return !line("popup", "popup").empty(); })) << "the list did not drop down";
  session.Keys({"Escape"});
  EXPECT_TRUE(WaitUntil([&] { return line("popup", "popup").empty(); })) << "Escape left the list open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a sheet closed by the key would be gone by now
  EXPECT_EQ(line("modal", "modal").rfind("Board Configuration", 0), 0u) << "Escape in the list closed the sheet";
  session.Keys({"Escape"});
  EXPECT_TRUE(WaitUntil([&] { return line("modal", "modal").empty(); })) << "the sheet did not take Escape";
  session.Ask("quit");
}

// The popup menus a workbench window opens near the screen's bottom right
// keep within the screen, as do their submenus, and take clicks there.
TEST(GrabstudioWindows, APopupMenuAndItsSubmenuKeepWithinTheScreen) {
  screen::Session session;
  session.Start("mfckit_programs_test_grabstudio_menus", {GRABSTUDIO_PROGRAM, "--script"},
                {"LIBGL_ALWAYS_SOFTWARE=1"}, "1600x1000x24");
  const std::vector<int> image = session.Ask("where")["image"];
  ASSERT_EQ(image.size(), 4u);
  const int x = image[0] + image[2] - 10, y = image[1] + image[3] - 6;  // the image window's bottom-right corner
  WaitDrawn(session, x, y);
  session.Click(x, y, 3);
  std::vector<std::vector<int>> found;
  QImage img;
  for (int i = 0; i < 50 && found.empty(); ++i) {
    img = session.Shot("popup_menu.png");
    found = MenuBoxes(img, x - 600, y - 700);
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(found.size(), 1u) << "no menu";
  const std::vector<int> menu = found[0];
  EXPECT_TRUE(WholeOnScreen(img, menu)) << "the menu runs off the screen";
  EXPECT_LE(menu[2], x) << "not left of the pointer at the right edge";
  EXPECT_LE(menu[3], y) << "not above the pointer at the bottom";
  // Up the menu's rows from its bottom until one opens a submenu.
  for (int row = menu[3] - 8; row > menu[1] && found.size() < 2; row -= 8) {
    session.Move(menu[0] + 40, row);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    img = session.Shot("popup_submenu.png");
    found = MenuBoxes(img);
  }
  ASSERT_EQ(found.size(), 2u) << "no submenu opened";
  const std::vector<int>& sub = found[0] == menu ? found[1] : found[0];
  EXPECT_TRUE(WholeOnScreen(img, sub)) << "the submenu runs off the screen";
  EXPECT_LE(sub[2], menu[0] + 1) << "the submenu is not on the menu's left at the screen's right edge";
  // Its first entry takes a click: the menus close.
  session.Click((sub[0] + sub[2]) / 2, sub[1] + 10);
  for (int i = 0; i < 50 && !found.empty(); ++i) {
    img = session.Shot("popup_chosen.png");
    found = MenuBoxes(img);
    if (!found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(found.empty()) << "the submenu's entry took no click";
  session.Ask("quit");
}

// The workbench's horizontal line-profile pane lies along the screen's
// bottom: its context menu and the menu's "Mode" submenu open within the
// screen there, and "Mode" -> "Line" takes a click: the ramp's bars become a
// line.
TEST(GrabstudioWindows, TheLineProfileMenuAndItsModeSubmenuOpenWithinTheScreen) {
  constexpr QRgb kProfile = 0xFF0000;  // the single channel's bars and line
  const std::string name = "mfckit_programs_test_grabstudio_profile";
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  const std::string ramp = std::string(bin) + "/testroot/" + name + "/ramp8.png";
  std::filesystem::create_directories(std::filesystem::path(ramp).parent_path());
  QImage picture(256, 64, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.scanLine(y)[x] = static_cast<uchar>(x);
  ASSERT_TRUE(picture.save(QString::fromStdString(ramp)));
  screen::Session session;
  session.Start(name, {GRABSTUDIO_PROGRAM, "--script", ramp}, {"LIBGL_ALWAYS_SOFTWARE=1"}, "1600x1000x24");
  ASSERT_TRUE(WaitUntil([&] {
    std::map<std::string, std::string> lines;
    session.Ask("cmdline", &lines);
    return lines["cmdline"].rfind("1 ", 0) == 0;
  }));
  session.Ask("command 32789");  // View -> Horizontal Line Profile
  const std::vector<int> pane = session.Ask("shown 32789")["window"];
  ASSERT_EQ(pane.size(), 4u);
  const int bottom = pane[1] + pane[3];
  ASSERT_GT(bottom, 1000 - 80) << "the pane is not at the screen's bottom";
  // The tallest run of profile colour in one column of the pane: a bar's
  // height, or a line's few pixels.
  auto tallest = [&](const QImage& img) {
    int best = 0;
    for (int x = pane[0]; x < pane[0] + pane[2]; ++x)
      for (int y = pane[1], run = 0; y < bottom; ++y) {
        run = screen::At(img, x, y) == kProfile ? run + 1 : 0;
        best = std::max(best, run);
      }
    return best;
  };
  QImage img;
  ASSERT_TRUE(WaitUntil([&] { return tallest(img = session.Shot("profile_bars.png")) > 30; }))
      << "no bars drawn";
  const int x = pane[0] + pane[2] / 3, y = bottom - 6;
  session.Click(x, y, 3);
  std::vector<std::vector<int>> found;
  ASSERT_TRUE(WaitUntil([&] { return !(found = MenuBoxes(img = session.Shot("profile_menu.png"))).empty(); }))
      << "no menu";
  ASSERT_EQ(found.size(), 1u);
  const std::vector<int> menu = found[0];
  EXPECT_TRUE(WholeOnScreen(img, menu)) << "the menu runs off the screen";
  EXPECT_LE(menu[3], y) << "the menu is not above the pointer at the screen's bottom";
  // The submenu opens beside the menu, its frame on the menu's edge: its top
  // edge runs out of the menu's side, then its far edge down.
  const QImage before = img;
  auto beside = [&](const QImage& shot) -> std::vector<int> {
    auto frame = [&](int px, int py) {
      return px >= 0 && px < shot.width() && py < shot.height() && screen::At(shot, px, py) == kMenuFrame;
    };
    for (int top = menu[1]; top <= menu[3]; ++top)
      for (int side : {1, -1}) {
        const int edge = side > 0 ? menu[2] : menu[0];
        if (!frame(edge + side, top) || !frame(edge + 2 * side, top) ||
            screen::At(before, edge + side, top) == kMenuFrame)
          continue;
        int far = edge + side, b = top;
        while (frame(far + side, top)) far += side;
        while (frame(far, b + 1)) ++b;
        return {std::min(edge, far), top, std::max(edge, far), b};
      }
    return {0, 0, 0, 0};
  };
  // Up the menu's rows from its bottom until one opens the "Mode" submenu.
  std::vector<int> sub = {0, 0, 0, 0};
  for (int row = menu[3] - 8; row > menu[1]; row -= 8) {
    session.Move(menu[0] + 40, row);
    for (int i = 0; i < 5 && !(sub[2] - sub[0] > 30 && sub[3] - sub[1] > 30); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      sub = beside(img = session.Shot("profile_mode.png"));
    }
    if (sub[2] - sub[0] > 30 && sub[3] - sub[1] > 30) break;
  }
  ASSERT_TRUE(sub[2] - sub[0] > 30 && sub[3] - sub[1] > 30) << "no submenu opened";
  EXPECT_TRUE(WholeOnScreen(img, sub)) << "the submenu runs off the screen: " << sub[0] << "," << sub[1] << " "
                               << sub[2] << "," << sub[3];
  // "Bar", then "Line": the lower half of the submenu.
  session.Click((sub[0] + sub[2]) / 2, sub[1] + (sub[3] - sub[1]) * 3 / 4);
  EXPECT_TRUE(WaitUntil([&] { return MenuBoxes(img = session.Shot("profile_line.png")).empty(); }))
      << "the submenu's entry took no click";
  EXPECT_TRUE(WaitUntil([&] {
    const int run = tallest(img = session.Shot("profile_line.png"));
    return run > 0 && run < 10;
  })) << "the profile is not drawn as a line";
  session.Ask("quit");
}

}  // namespace
