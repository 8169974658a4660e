// The register tool on a simulated board register, the system configuration
// dialogs, the start prompt, the Bayer setting and the signal check.
#include <QTimer>

#include "ImageDialogs.h"
#include "WorkbenchDialogs.h"
#include "image_buffer.h"
#include "sheet_fixture.h"
#include "sheet_resources.h"

namespace grabstudio {
namespace {

using namespace test;

class Dialogs : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    LoadSheetResources();
    mfc::SetMessageBoxHandler([this](const CString& text, const CString&, UINT) {
      prompts.push_back(std::string(text));
      return static_cast<int>(IDOK);
    });
  }
  void TearDown() override { mfc::SetMessageBoxHandler(nullptr); }
  std::vector<std::string> prompts;  // the framework's own (range) messages
};

TEST(RegisterHex, EveryCharacterIsOneDigit) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  const Case cases[] = {
      {"0x1F", 0x1F},       {"1f", 0x1F},        {"FFFFFFFF", 0xFFFFFFFFu},
      {"1G", 0x10},         {"", 0},             {"0x", 0},
      {"123456789", 0x23456789u},                {"0x123456789", 0x23456789u},
      {" 12", 0x12},        {"zz", 0},           {"ABCDEF0123", 0xCDEF0123u},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRegisterHex(c.text), c.value) << c.text;
}

TEST_F(Dialogs, RegisterToolReadsAndWritesABoardRegister) {
  CRWRegisterDlg tool(env);
  ASSERT_TRUE(tool.Create(474));
  tool.SetDlgItemText(1295, "0x90");
  tool.SetDlgItemText(1296, "bee");
  Command(&tool, 1090, BN_CLICKED);
  tool.SetDlgItemText(1297, "");
  Command(&tool, 1091, BN_CLICKED);
  EXPECT_EQ(Text(&tool, 1297), "bee");
  unsigned value = 0;
  ASSERT_EQ(VornReadRegister(doc->board, 0x90, &value), 1);
  EXPECT_EQ(value, 0xBEEu);
  // "9G" addresses 0x90 (the G counts as 0); ten characters use their last eight.
  tool.SetDlgItemText(1295, "9G");
  tool.SetDlgItemText(1296, "ff00001234");
  Command(&tool, 1090, BN_CLICKED);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(VornReadRegister(doc->board, 0x90, &value), 1);
  EXPECT_EQ(value, 0x00001234u);
  // The firmware version register reads as plain lower-case hex.
  unsigned version = 0;
  ASSERT_EQ(VornReadRegister(doc->board, 0xC, &version), 1);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", version);
  tool.SetDlgItemText(1295, "C");
  Command(&tool, 1091, BN_CLICKED);
  EXPECT_EQ(Text(&tool, 1297), hex);
  // Return reaches no control and does not close the tool.
  MSG key{tool.GetDlgItem(1295)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(tool.PreTranslateMessage(&key));
  MSG up{tool.GetDlgItem(1295)->m_hWnd, WM_KEYUP, VK_RETURN, 0, 0, {}};
  EXPECT_FALSE(tool.PreTranslateMessage(&up));
  // A failed access is reported and leaves the read field alone.
  VornClose(doc->board);
  doc->board = VORN_INVALID_HANDLE;
  Command(&tool, 1091, BN_CLICKED);
  EXPECT_EQ(messages.back(), "Failed to read register");
  EXPECT_EQ(Text(&tool, 1297), hex);
}

TEST_F(Dialogs, SystemConfigurationStoresAndValidates) {
  settings.tifDpiX = 300;
  settings.paneLineValid = false;
  CQzSystemParamDlg dlg(env);
  int attempts = 0;
  QTimer::singleShot(0, [&] {
    // Dpi 50 becomes 96 on leaving the edit, after the range message.
    Type(&dlg, 1429, "50");
    EXPECT_EQ(Text(&dlg, 1429), "96");
    EXPECT_EQ(prompts.size(), 1u);
    Type(&dlg, 1430, "2000");
    EXPECT_EQ(Text(&dlg, 1430), "1000");
    Click(&dlg, 1410);  // "Line Valid"
    Click(&dlg, 1323);  // LZW
    // A buffer count of 0 is refused before anything is stored.
    dlg.SetDlgItemText(1431, "0");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    ++attempts;
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(settings.bufferCount, 5);
    EXPECT_EQ(settings.tifDpiX, 300);
    EXPECT_EQ(prompts.back(), "Please enter an integer between 1 and 2147483647.");
    dlg.SetDlgItemText(1431, "8");
    MSG key{dlg.GetDlgItem(1431)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    dlg.PreTranslateMessage(&key);  // Return stores and closes as "Ok" does
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(settings.tifDpiX, 96);
  EXPECT_EQ(settings.tifDpiY, 1000);
  EXPECT_EQ(settings.bufferCount, 8);
  EXPECT_TRUE(settings.paneLineValid);
  EXPECT_EQ(settings.tifCompression, 1);

  // The CoaXPress form offers "Frame Lost" and "Connect" and keeps the rest.
  settings.paneFrameLost = false;
  settings.paneSerialPort = false;
  CQzSystemParamCxpDlg cxp(env);
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(Text(&cxp, 1405), "Frame Lost");
    EXPECT_EQ(cxp.GetDlgItem(1403), nullptr);
    Click(&cxp, 1405);
    cxp.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  });
  EXPECT_EQ(cxp.DoModal(), IDOK);
  EXPECT_TRUE(settings.paneFrameLost);
  EXPECT_FALSE(settings.paneSerialPort);
}

TEST_F(Dialogs, StartPromptKeepsTheCheckOnCancel) {
  settings.startupInfo = true;
  CStartPromptDlg prompt(env);
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(prompt.IsDlgButtonChecked(1403), 1u);
    Click(&prompt, 1403, false);
    prompt.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  });
  EXPECT_EQ(prompt.DoModal(), IDCANCEL);
  EXPECT_FALSE(settings.startupInfo);
}

TEST_F(Dialogs, BayerSettingStoresThePattern) {
  doc->General().bayerPattern = 0;
  CBayerSetting bayer(env);
  ASSERT_TRUE(bayer.Create(342));
  for (UINT id : {1174u, 1175u, 1176u, 1177u})
    EXPECT_EQ(bayer.IsDlgButtonChecked(static_cast<int>(id)), 0u);
  Click(&bayer, 1176);  // "GBRG"
  EXPECT_EQ(doc->General().bayerPattern, 3);
}

TEST_F(Dialogs, SignalCheckRowsAndRegistration) {
  EXPECT_EQ(CCheckSignalDlg::EventType(2, 1), 0x400004u);  // General Input 2, falling
  EXPECT_EQ(CCheckSignalDlg::EventType(1, 0), 0x800002u);
  EXPECT_EQ(CCheckSignalDlg::EventType(7, 0), 0x800080u);
  CCheckSignalDlg check(env);
  ASSERT_TRUE(check.Create(502));
  Click(&check, 1419);  // only "Internal Trigger"
  Command(&check, 1334, BN_CLICKED);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Select the signal you want to check !");
  EXPECT_FALSE(check.checking);
  // "Select All" checks rows 1 to 7; a row click clears it again.
  Click(&check, 1427);
  for (int r = 1; r < 8; ++r) EXPECT_EQ(check.IsDlgButtonChecked(1419 + r), 1u) << r;
  Click(&check, 1422, false);
  EXPECT_EQ(check.IsDlgButtonChecked(1427), 0u);
  // "Record Statistical" reads the board's counters; the controls lock while it runs.
  Click(&check, 1345);
  Command(&check, 1345, BN_CLICKED);
  Command(&check, 1334, BN_CLICKED);
  EXPECT_TRUE(check.checking);
  EXPECT_EQ(check.runningMethod, 1);
  EXPECT_TRUE(Enabled(&check, 1335));
  EXPECT_FALSE(Enabled(&check, 1334));
  EXPECT_FALSE(Enabled(&check, 1005));
  check.SendMessage(WM_TIMER, CCheckSignalDlg::kTimer);
  int value = 0;
  ASSERT_EQ(VornGetInfo(doc->board, 0x20000009, &value), 1);
  EXPECT_EQ(Text(&check, 1406), std::to_string(static_cast<unsigned>(value)));
  Command(&check, 1335, BN_CLICKED);
  EXPECT_FALSE(check.checking);
  EXPECT_TRUE(Enabled(&check, 1334));
  // Without a board Start and Stop are both off.
  VornClose(doc->board);
  doc->board = VORN_INVALID_HANDLE;
  Command(&check, 1344, BN_CLICKED);
  EXPECT_FALSE(Enabled(&check, 1334));
  EXPECT_FALSE(Enabled(&check, 1335));
}

TEST_F(Dialogs, SaveImageNumbersAndPrefix) {
  EXPECT_EQ(SaveNamePattern("Image", 0, "bmp"), "File Name(Image-0000.bmp)");
  settings.saveReadType = 0;
  CPageSaveContinuousImage save(env);
  save.savePath = (std::string(std::getenv("VORN_RUNTIME_DIR")) + "/saved").c_str();
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(Text(&save, 1275), "File Name(Image-0000.bmp)");
    for (int id : {1213, 1214}) EXPECT_EQ(save.tips.GetToolText(save.GetDlgItem(id)), "0~2147483647") << id;
    EXPECT_EQ(save.tips.GetToolText(save.GetDlgItem(1212)), "");
    save.SetDlgItemText(1214, "2147483647");
    Type(&save, 1213, "2");  // leaving the count
    EXPECT_EQ(save.firstNumber, 0);
    EXPECT_EQ(save.fileCount, 20);
    save.SetDlgItemText(1214, "2147483647");
    save.SetDlgItemText(1213, "2");
    Command(&save, 1214, EN_KILLFOCUS);  // leaving the first number
    EXPECT_EQ(save.firstNumber, 0);
    EXPECT_EQ(save.fileCount, 2147483647);
    // First number and count that overflow are refused at OK.
    save.SetDlgItemText(1214, "2147483647");
    save.SetDlgItemText(1213, "2");
    Command(&save, 1090, BN_CLICKED);
    EXPECT_EQ(messages.back(),
              "Image name number exceeds 2147483647.Please reset the image number.");
    // A count of 0 does nothing; an empty prefix saves under "MOLB_IMAGE".
    save.SetDlgItemText(1214, "0");
    save.SetDlgItemText(1213, "0");
    Command(&save, 1090, BN_CLICKED);
    EXPECT_TRUE(save.IsWindowVisible());
    save.SetDlgItemText(1213, "3");
    save.SetDlgItemText(1212, "");
    Choose(&save, 1005, 2);
    EXPECT_EQ(Text(&save, 1275), "File Name(Image-0000.png)");
    Command(&save, 1090, BN_CLICKED);
  });
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.prefix, "MOLB_IMAGE");
  EXPECT_EQ(settings.saveReadType, 3);
  doc->saver.Stop();
  doc->saver.Wait();
}

TEST_F(Dialogs, SaveImageBitRangesOfATwelveBitImage) {
  doc->settings->general.pixelBits = 12;
  doc->format->channels = 1;
  AllocImageBuffer(doc->rawImage, 16, 1, 64, 64);
  settings.intercept = true;
  settings.shiftIntercept = 4;
  CPageSaveContinuousImage save(env);
  ASSERT_TRUE(save.Create(429));
  EXPECT_EQ(Count(&save, 1278), 5);  // LSB 0 to 4
  EXPECT_EQ(Current(&save, 1278), 4);
  EXPECT_EQ(Count(&save, 1006), 2);
  EXPECT_FALSE(Visible(&save, 1007));  // a plain monochrome image has no image type
  Choose(&save, 1006, 1);              // "16 bits"
  EXPECT_FALSE(Enabled(&save, 1278));
  EXPECT_EQ(Current(&save, 1278), -1);
  Choose(&save, 1006, 0);
  EXPECT_TRUE(Enabled(&save, 1278));
}

TEST_F(Dialogs, PixelSettingClampsToTheImage) {
  CPagePixelSetting pixel(env);
  pixel.maxX = 639, pixel.maxY = 479, pixel.x = 700, pixel.y = -3;
  ASSERT_TRUE(pixel.Create(462));
  EXPECT_EQ(Text(&pixel, 1274), "639");
  EXPECT_EQ(Text(&pixel, 1275), "0");
  Type(&pixel, 1275, "500");
  EXPECT_EQ(pixel.y, 479);
}

}  // namespace
}  // namespace grabstudio
