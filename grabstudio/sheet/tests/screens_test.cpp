// Whole windows of the configuration sheet and the workbench's dialogs in an
// X server of their own: each page and dialog is shown and the screen saved
// to build/screenshots/grabstudio/.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <thread>

#include "screen_session.h"
#include "ImageDialogs.h"
#include "WorkbenchDialogs.h"
#include "image_buffer.h"
#include "sheet_fixture.h"
#include "sheet_resources.h"

namespace grabstudio {
namespace {

using namespace test;

// The X server starts before the application object exists, so Qt connects
// to it instead of the offscreen platform.
struct XServer {
  screen::Child xvfb;
  std::string display;
  XServer() {
    display = screen::StartXServer(xvfb);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_FONT_DPI", "96", 1);
  }
};

// One server object serves every test of the suite run in the process; the fixture's SetUp still
// gives each test its own document and environment.
class Screens : public SheetFixture {
 protected:
  // GoogleTest runs this before the first SetUp, whose EnsureApplication call comes after the
  // environment variables are in place.
  static void SetUpTestSuite() { server = new XServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // Saves what is on the whole screen, so a window left open from an earlier step would appear
  // too. A failed ASSERT here leaves only this function; the calling test goes on.
  void Shot(const std::string& name) {
    for (int i = 0; i < 20; ++i) mfc::PumpMessages();
    const char* bin = std::getenv("VORN_BINARY_DIR");
    const std::string dir = std::string(bin ? bin : ".") + "/screenshots/grabstudio";
    std::filesystem::create_directories(dir);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Window id 0 stands for the entire screen.
    const QImage image = screen->grabWindow(0).toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
  }
  static XServer* server;
};
XServer* Screens::server = nullptr;

TEST_F(Screens, ConfigurationSheetPages) {
  ASSERT_FALSE(server->display.empty());
  CSheetConfigurationContainer sheet(env);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  // The simulated camera's frames are RGB; monochrome must be set before the tap page opens so
  // that its list offers "2".
  sheet.model.imageTypeIndex = 0;
  static const char* const names[] = {
      "sheet_general", "sheet_tap_pattern",      "sheet_io_control",      "sheet_integration",
      "sheet_strobe",  "sheet_software_trigger", "sheet_advanced_control"};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(sheet.SetActivePage(i)) << names[i];
    if (i == 1) {
      auto* taps = static_cast<CComboBox*>(sheet.tapPattern.GetDlgItem(1005));
      // Found by text because position and tap count differ: in the monochrome list 1, 2, 3, 4, 8,
      // 10 the entry "8" has index 4. SetCurSel sends no notification, so the next line delivers
      // it.
      taps->SetCurSel(taps->FindStringExact(-1, "2"));
      Command(&sheet.tapPattern, 1005, CBN_SELCHANGE);
    }
    Shot(names[i]);
  }
  sheet.DestroyWindow();
}

// A real click on "Line Valid Filter" stores the box and leaves "Valid
// Column", blank for a loaded value it does not offer, at that value.
TEST_F(Screens, ABoxClickedKeepsAListWithoutItsValue) {
  ASSERT_FALSE(server->display.empty());
  doc->Format().validColumn = 99;
  CSheetConfigurationContainer sheet(env);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  for (int i = 0; i < 20; ++i) mfc::PumpMessages();
  // The test compares with the starting state, so it holds whichever way the box was set.
  const bool before = sheet.model.lineValidFilter;
  CRect box;
  sheet.general.GetDlgItem(1402)->GetWindowRect(&box);
  screen::FakeInput input(server->display);
  ASSERT_TRUE(input.ok());
  // The rectangle is in screen coordinates, as the click needs; 6 pixels in from the left lands on
  // the box itself.
  input.Click(box.left + 6, box.CenterPoint().y, 1);
  // The click comes back through the X server at a later time, so messages are pumped until the
  // model changes, for at least 4 seconds (2000 rounds of 2 ms) before giving up.
  for (int i = 0; i < 2000 && sheet.model.lineValidFilter == before; ++i) {
    mfc::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_NE(sheet.model.lineValidFilter, before);
  EXPECT_EQ(sheet.model.validColumn, 99);
  Shot("sheet_general_blank_valid_column");
  sheet.DestroyWindow();
}

TEST_F(Screens, WorkbenchDialogs) {
  ASSERT_FALSE(server->display.empty());
  LoadSheetResources();
  g_fontCaption.DeleteObject();
  // The size is in tenths of a point, so 90 is 9 points; the old font is deleted first because the
  // object can hold only one handle.
  g_fontCaption.CreatePointFont(90, "MS Shell Dlg");
  doc->General().bayerPattern = 2;
  std::vector<std::string> prompts;
  // Answers message boxes at once with OK, so none can block the run, and records their text for
  // the final check.
  mfc::SetMessageBoxHandler([&](const CString& text, const CString&, UINT) {
    prompts.push_back(std::string(text));
    return static_cast<int>(IDOK);
  });
  // Each dialog is destroyed before the next is made, which keeps it out of the next full-screen
  // picture.
  auto show = [&](CBaseDialogEx& dlg, UINT id, const char* name) {
    ASSERT_TRUE(dlg.Create(id)) << name;
    dlg.ShowWindow(SW_SHOW);
    dlg.CenterWindow();
    Shot(name);
    dlg.DestroyWindow();
  };
  CRWRegisterDlg tool(env);
  show(tool, 474, "dialog_register_tool");
  CStartPromptDlg prompt(env);
  show(prompt, 501, "dialog_start_prompt");
  CQzSystemParamDlg system(env);
  show(system, 500, "dialog_system_configuration");
  CQzSystemParamCxpDlg systemCxp(env);
  show(systemCxp, 503, "dialog_system_configuration_cxp");
  CBayerSetting bayer(env);
  show(bayer, 342, "dialog_bayer_setting");
  CCheckSignalDlg check(env);
  show(check, 502, "dialog_check_signal");
  // A 12-bit image: the bit-range picture marks the eight bits kept.
  doc->settings->general.pixelBits = 12;
  doc->format->channels = 1;
  AllocImageBuffer(doc->rawImage, 16, 1, 64, 64);
  settings.intercept = true;
  // Dropping the low 4 of 12 bits leaves 8.
  settings.shiftIntercept = 4;
  CPageSaveContinuousImage save(env);
  save.savePath = "/tmp/images";
  show(save, 429, "dialog_save_image");
  CPagePixelSetting pixel(env);
  pixel.maxX = 639, pixel.maxY = 479, pixel.x = 320, pixel.y = 240;
  show(pixel, 462, "dialog_pixel_setting");
  // The handler refers to the local prompts, so it must be removed before this test returns.
  mfc::SetMessageBoxHandler(nullptr);
  // The streamed text is evaluated only on failure, when prompts has a first element.
  EXPECT_TRUE(prompts.empty()) << prompts.front();
}

}  // namespace
}  // namespace grabstudio
