// Portwarden in a real X server on the simulated boards: after an Apply, a
// screenshot shows the skinned caption with its title, the board rows and
// the status text.
#include <QColor>

#include <fstream>

#include "port_fixture.h"
#include "screen_session.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

using screen::At;
using screen::Rgb;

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
  session.Start("portwarden_screenshot_test", {PORTWARDEN_PROGRAM, "--script"});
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
  session.Ask("apply");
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
