// Portwarden in a real X server on the simulated boards: after an Apply, a
// screenshot shows the skinned caption with its title, the board rows and
// the status text.
#include <QColor>
#include <QRect>

#include <chrono>
#include <fstream>
#include <thread>

#include "port_fixture.h"
#include "screen_session.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

using screen::At;
using screen::Rgb;

// The message box the program shows, once it is on the screen: its client
// area and its buttons ("buttonYes", ...), each x y width height.
std::map<std::string, std::vector<int>> OpenBox(screen::Session& session) {
  std::map<std::string, std::vector<int>> box;
  for (int i = 0; i < 250 && !box.count("box"); ++i) {
    box = session.Ask("box");
    if (!box.count("box")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return box;
}

// The box's buttons lie inside its window, their lower borders drawn (their
// last rows differ from the box's ground in the screenshot `shot`).
void ExpectButtonsWhole(std::map<std::string, std::vector<int>>& box, const std::vector<std::string>& buttons,
                        const QImage& shot) {
  ASSERT_EQ(box["box"].size(), 4u) << "no message box shown";
  const QRect area(box["box"][0], box["box"][1], box["box"][2], box["box"][3]);
  const QRgb ground = shot.pixel(area.left() + 2, area.bottom() - 1);
  for (const std::string& name : buttons) {
    const auto& b = box["button" + name];
    ASSERT_EQ(b.size(), 4u) << name;
    EXPECT_TRUE(area.contains(QRect(b[0], b[1], b[2], b[3]))) << name << " outside the box's window";
    int border = 0;
    for (int j = b[1] + b[3] - 3; j < b[1] + b[3]; ++j)
      for (int i = b[0] + 4; i < b[0] + b[2] - 4; ++i) border += shot.pixel(i, j) != ground;
    EXPECT_GT(border, b[2] / 2) << name;
  }
}

// Pixels of the rectangle that are much darker than white: drawn text.
int DarkPixels(const QImage& img, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += qGray(img.pixel(i, j)) < 128;
  return n;
}

TEST(PortwardenScreen, BoardsAndStatusAfterApply) {
  portwarden::test::UseOwnFiles();  // the program inherits them
  // A machine without ports of earlier runs, whose installation folder holds the driver.
  for (const char* key : {"SYSTEM\\CurrentControlSet\\Control\\COM Name Arbiter",
                          "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS",
                          "SYSTEM\\CurrentControlSet\\Services\\Portmirror", "SOFTWARE\\MOLB\\Grabstudio"})
    win32::RegDeleteTreeA(win32::HKEY_LOCAL_MACHINE, key);
  std::string install = std::string(std::getenv("VORN_DATA_DIR")) + "/install";
  std::filesystem::create_directories(install + "/Drivers/CameraLinkCom");
  std::filesystem::copy_file(std::string(std::getenv("VORN_SOURCE_DIR")) + "/drivers/portmirror/Portmirror.inf",
                             install + "/Drivers/CameraLinkCom/Portmirror.inf",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory",
                                   win32::REG_SZ, install.c_str(), static_cast<win32::DWORD>(install.size() + 1)),
            win32::ERROR_SUCCESS);

  screen::Session session;
  session.Start("portwarden_screenshot_test", {PORTWARDEN_PROGRAM, "--script", "--boxes"});
  // Each row's texts read whole in their column, each half the list's
  // width: the channels of one board tell themselves apart.
  std::map<std::string, std::string> rows;
  const auto widths = session.Ask("widths");
  session.Ask("rows", &rows);
  ASSERT_EQ(widths.at("columns").size(), 2u);
  ASSERT_TRUE(widths.count("cells1"));
  for (const auto& [name, cells] : widths) {
    if (name == "columns") continue;
    ASSERT_EQ(cells.size(), 2u);
    for (size_t c = 0; c < 2; ++c)
      EXPECT_LE(cells[c] + 12, widths.at("columns")[c]) << name << " column " << c;  // with the cell's margins
  }
  // The dialog's icon is its drag icon too.
  EXPECT_EQ(session.Ask("dragicon")["dragicon"], std::vector<int>{1});
  session.Ask("select 0");
  session.Ask("choose 4");
  // Apply clicked as a user does: the restart prompt shows with its buttons
  // whole and takes the click on No.
  const auto apply = session.Ask("where")["apply"];
  ASSERT_EQ(apply.size(), 4u);
  session.Click(apply[0] + apply[2] / 2, apply[1] + apply[3] / 2);
  auto box = OpenBox(session);
  ExpectButtonsWhole(box, {"Yes", "No"}, session.Shot("restart_prompt.png"));
  ASSERT_EQ(box["buttonNo"].size(), 4u);
  session.Click(box["buttonNo"][0] + box["buttonNo"][2] / 2, box["buttonNo"][1] + box["buttonNo"][3] / 2);
  std::map<std::string, std::string> text;
  session.Ask("status", &text);
  EXPECT_EQ(text["status"], "Setting successful.");
  auto where = session.Ask("where");
  ASSERT_EQ(where["dialog"].size(), 4u);
  int x = where["dialog"][0], y = where["dialog"][1], w = where["dialog"][2];
  const auto& list = where["list"];
  const auto& status = where["status"];
  ASSERT_EQ(list.size(), 4u);
  ASSERT_EQ(status.size(), 4u);

  const QRgb caption = Rgb(100, 100, 100);
  QImage shot = session.ShotUntil("portwarden.png", x + w / 2, y + 2, caption);
  ASSERT_FALSE(shot.isNull());
  // The caption bar, with the program name drawn in it.
  for (int row = 0; row < 28; ++row) EXPECT_EQ(At(shot, x + w - 60, y + row), caption) << "row " << row;
  int title = 0;
  for (int j = y; j < y + 28; ++j)
    for (int i = x; i < x + w / 2; ++i) title += qGray(shot.pixel(i, j)) > 200;
  EXPECT_GT(title, 30);
  // Rows of board names and the status message are drawn.
  EXPECT_GT(DarkPixels(shot, list[0], list[1], list[2], list[3]), 200);
  EXPECT_GT(DarkPixels(shot, status[0] + 2, status[1] + 2, status[2] - 4, status[3] - 4), 40);
  // While it runs, the workbench can still start: the program holds no mutex.
  win32::HANDLE workbench = win32::CreateMutexA(nullptr, win32::TRUE, "GrabstudioOpenOnceInstance");
  EXPECT_NE(win32::GetLastError(), win32::ERROR_ALREADY_EXISTS);
  win32::CloseHandle(workbench);
  session.Ask("quit");
}

// The box of a start beside the workbench, on the screen of a user with a
// larger font, where the box wraps its text: its button whole, a click on it
// ends the program.
TEST(PortwardenStart, RunningWorkbenchBoxTakesAClickOnItsButton) {
  portwarden::test::UseOwnFiles();
  win32::HANDLE workbench = win32::CreateMutexA(nullptr, win32::TRUE, "GrabstudioOpenOnceInstance");
  ASSERT_NE(workbench, nullptr);
  screen::Session session;
  session.Start("portwarden_running_box_test", {PORTWARDEN_PROGRAM, "--script", "--boxes"}, {"QT_FONT_DPI=120"});
  auto box = OpenBox(session);
  ExpectButtonsWhole(box, {"OK"}, session.Shot("running_box.png"));
  ASSERT_EQ(box["buttonOK"].size(), 4u);
  session.Click(box["buttonOK"][0] + box["buttonOK"][2] / 2, box["buttonOK"][1] + box["buttonOK"][3] / 2);
  int status = -1;
  EXPECT_TRUE(session.EndsWithin("", 30, &status)) << "the program did not end after OK";
  EXPECT_TRUE(WIFEXITED(status));
  win32::CloseHandle(workbench);
}

TEST(PortwardenStart, RunningWorkbenchEndsTheProgram) {
  portwarden::test::UseOwnFiles();
  win32::HANDLE workbench = win32::CreateMutexA(nullptr, win32::TRUE, "GrabstudioOpenOnceInstance");
  ASSERT_NE(workbench, nullptr);
  screen::Child program;
  screen::Spawn(program, {PORTWARDEN_PROGRAM, "--script"}, {"QT_QPA_PLATFORM=offscreen"});
  int status = -1;
  EXPECT_EQ(program.LinesToEnd("the start beside a running workbench", &status),
            std::vector<std::string>{"msgbox Information | Grabstudio is running!  Please close all Grabstudio"
                                     " and restart the software!"});
  EXPECT_TRUE(WIFEXITED(status));
  win32::CloseHandle(workbench);
}

}  // namespace
