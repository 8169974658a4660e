// The tool dialogs and controls in an X server of their own: the progress
// bars, the conflict text, the flat-field region and raw-image dialogs and
// the display controls; every dialog is saved to
// build/screenshots/sensorpanel/.
#include <mfckit/resources.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <filesystem>
#include <numeric>

#include "FlatFieldToolDlgs.h"
#include "SetProcessDlg.h"
#include "ToolControls.h"
#include "language.h"
#include "screen_session.h"

namespace {

// The messages the dialogs give, as the page's information box would show them.
std::vector<std::string> g_messages;
void Record(const CString& text) { g_messages.push_back(text.str()); }

using sensorpanel::g_LanguageTable;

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

enum : UINT { kHostDlg = 7400 };

class ToolWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new XServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(server->display.empty());
    mfc::EnsureApplication();
    mfc::SetScreenDpi(96);
    UseKitResources(kSensorpanelKit);
    RegisterToolResources();
    g_fontCaption.DeleteObject();
    g_fontCaption.CreatePointFont(90, "WenQuanYi Micro Hei");
    sensorpanel::CreateProgramFont(12, &font);
    DialogTemplate t;
    t.cx = 400;
    t.cy = 300;
    RegisterDialog(kHostDlg, t);
    ASSERT_TRUE(host.Create(kHostDlg));
    host.ShowWindow(SW_SHOW);
    g_LanguageTable.m_nLanguage = 1;
    g_messages.clear();
  }
  void TearDown() override {
    host.DestroyWindow();
    g_LanguageTable.m_nLanguage = 1;
  }
  void Shot(const std::string& name) {
    for (int i = 0; i < 20; ++i) mfc::PumpMessages();
    const std::string dir = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel";
    std::filesystem::create_directories(dir);
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
  }
  static QImage Grab(CWnd* control) {
    control->Invalidate();
    return control->GetClientWidget()->grab().toImage();
  }
  static XServer* server;
  CDialog host{kHostDlg};
  CFont font;
};
XServer* ToolWindows::server = nullptr;

// The two progress dialogs: percentages, the cap while a transfer runs, a
// fixed text over the bar, and Cancel.
TEST_F(ToolWindows, ProgressDialogsShowTheirShare) {
  bool cancelled = false;
  CSetProcessDlg set([&] { cancelled = true; });
  set.m_pFont = &font;
  ASSERT_TRUE(set.Create(CSetProcessDlg::IDD, &host));
  CLoadDataDlg load;
  ASSERT_TRUE(load.Create(CLoadDataDlg::IDD, &host));
  set.ShowWindow(SW_SHOW);

  struct Case {
    bool loadDialog;
    int total, done, pos;
    const char* text;
  };
  const Case cases[] = {
      {false, 3, 1, 33, "33%"}, {false, 3, 3, 99, "99%"}, {false, 200, 0, 0, "0%"},
      {true, 3, 1, 33, "33%"},  {true, 3, 3, 100, "100%"}, {true, 8, 9, 112, "112%"},
  };
  for (const Case& c : cases) {
    CTextProgressCtrl& bar = c.loadDialog ? load.m_progress : set.m_progress;
    if (c.loadDialog) {
      load.BeginProgress(c.total);
      load.SetProgress(c.done);
    } else {
      set.BeginProgress(c.total);
      set.SetProgress(c.done);
    }
    CRect client;
    bar.GetClientRect(&client);
    EXPECT_EQ(bar.m_nPos, c.pos) << c.done << "/" << c.total;
    EXPECT_EQ(bar.ShownText(), c.text);
    EXPECT_EQ(bar.m_nFilledWidth, static_cast<int>(c.pos / 100.0 * client.Width())) << c.done << "/" << c.total;
  }
  EXPECT_EQ(set.m_strTitle, "Camera Data Set...");

  // The filled part is green up to the filled width, the rest the window colour.
  set.BeginProgress(3);
  set.SetProgress(1);
  const QImage bar = Grab(&set.m_progress);
  const int filled = set.m_progress.m_nFilledWidth;
  EXPECT_EQ(bar.pixelColor(2, 2), QColor(0, 255, 0));
  EXPECT_EQ(bar.pixelColor(filled - 2, bar.height() - 3), QColor(0, 255, 0));
  EXPECT_NE(bar.pixelColor(filled + 2, 2), QColor(0, 255, 0));
  Shot("progress_set_process");

  // A fixed text stands in for the percentage until it is emptied again.
  set.m_progress.SetWindowText("Probe......");
  EXPECT_EQ(set.m_progress.ShownText(), "Probe......");
  CString read;
  set.m_progress.GetWindowText(read);
  EXPECT_EQ(read, "Probe......");
  set.m_progress.SetWindowText("");
  EXPECT_EQ(set.m_progress.ShownText(), "33%");

  // Another language index: the Chinese texts.
  g_LanguageTable.m_nLanguage = 2;
  set.BeginProgress(10);
  EXPECT_EQ(set.m_strTitle, "相机数据设置...");
  CString cancel;
  set.GetDlgItemText(IDCANCEL, cancel);
  EXPECT_EQ(cancel, "取消");

  // Cancel raises the flag through its hook, hides the dialog and gives the
  // owner back its input.
  host.EnableWindow(FALSE);
  set.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(set.IsWindowVisible());
  EXPECT_TRUE(host.IsWindowEnabled());

  // Keys: Enter leaves the window as it is; Escape cancels as Cancel does.
  cancelled = false;
  host.EnableWindow(FALSE);
  set.ShowWindow(SW_SHOW);
  set.EnableWindow(TRUE);
  QWindow* window = set.GetClientWidget()->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  QTest::keyClick(window, Qt::Key_Return);
  mfc::PumpMessages();
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(set.IsWindowVisible());
  QTest::keyClick(window, Qt::Key_Escape);
  mfc::PumpMessages();
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(set.IsWindowVisible());
  EXPECT_TRUE(host.IsWindowEnabled());

  load.ShowWindow(SW_SHOW);
  load.SetCaption("Reconnecting Camera......");
  load.BeginProgress(4);
  load.SetProgress(3);
  Shot("progress_load_data");

  CTextProgressCtrl unbound;
  EXPECT_EQ(unbound.SetPos(10), -1);
}

// A conflict text is cut at line feeds and setting names; short texts are
// double-spaced below an 18-pixel margin, long ones start at the top.
TEST(ConflictText, RunsAndTheirPlaces) {
  const std::vector<std::string> names = {"CamLink Mode Tap Number", "Line Period"};
  const std::string text =
      "Please check Line Period now\n\t\tThe CamLink Mode Tap Number sets the Line Period least";
  const std::vector<std::string> runs = sensorpanel::SplitConflictText(text, names);
  const std::vector<std::string> expected = {
      "Please check ", "Line Period", " now",          "\n",  "\t\tThe ", "CamLink Mode Tap Number",
      " sets the ",    "Line Period", " least"};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(std::accumulate(runs.begin(), runs.end(), std::string()), text);

  auto width = [](const std::string& s, bool) { return static_cast<int>(s.size()) * 7; };
  const auto placed = sensorpanel::PlaceConflictRuns(runs, names, width);
  ASSERT_EQ(placed.size(), 8u);
  EXPECT_EQ(placed[0].y, 18);
  EXPECT_EQ(placed[1].x, 13 * 7);
  EXPECT_TRUE(placed[1].name);
  EXPECT_EQ(placed[3].text, "The ");  // the tabs after the line feed never indent
  EXPECT_EQ(placed[3].x, 0);
  EXPECT_EQ(placed[3].y, 18 + 36);

  // Four lines: from the top, 18 pixels apart; a blank line still counts.
  const auto tight = sensorpanel::PlaceConflictRuns(sensorpanel::SplitConflictText("a\nb\n\nc", names), names, width);
  std::vector<int> ys;
  for (const auto& run : tight) ys.push_back(run.y);
  EXPECT_EQ(ys, (std::vector<int>{0, 18, 54}));

  // Ties: a name earlier in the list wins over a longer one at the same place.
  EXPECT_EQ(sensorpanel::SplitConflictText("Gain Mode x", {"Gain", "Gain Mode"}),
            (std::vector<std::string>{"", "Gain", " Mode x"}));
  // An empty name matches nothing.
  EXPECT_EQ(sensorpanel::SplitConflictText("ab", {""}), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(sensorpanel::SplitConflictText("", names), (std::vector<std::string>{""}));
}

TEST_F(ToolWindows, ConflictDialogCaptionByLanguage) {
  CParaConflictDlg dlg;
  dlg.m_pFont = &font;
  ASSERT_TRUE(dlg.Create(CParaConflictDlg::IDD, &host));
  const std::vector<std::string> names = {"CamLink Mode Tap Number", "Line Period"};
  struct Case {
    int language;
    const char* caption;
  };
  const Case cases[] = {{1, "Error: Parameter Conflict!"}, {0, "错误:参数冲突！"}, {2, "错误:参数冲突！"}};
  for (const Case& c : cases) {
    g_LanguageTable.m_nLanguage = c.language;
    dlg.ShowConflict("Please check the Line Period", names);
    EXPECT_EQ(dlg.m_strTitle, c.caption) << c.language;
  }
  g_LanguageTable.m_nLanguage = 1;
  dlg.ShowConflict("Please check the following parameters: Line Period\n\t\tCamLink Mode Tap Number limits the Line "
                   "Period to 300 us",
                   names);
  EXPECT_EQ(dlg.m_arrParts.size(), 9u);
  EXPECT_EQ(dlg.m_wndText.Parts(), dlg.m_arrParts);
  bool closed = false;
  dlg.m_onClosed = [&] { closed = true; };
  host.EnableWindow(FALSE);
  dlg.ShowWindow(SW_SHOW);
  Shot("dialog_parameter_conflict");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_TRUE(host.IsWindowEnabled());
}

// The region dialog: arrows step and stop at the ends, leaving an edit rounds
// to a whole step, OK checks the sum and Enter is OK.
TEST_F(ToolWindows, ManualFlatFieldRegion) {
  auto Text = [](CWnd* dlg, int id) {
    CString s;
    dlg->GetDlgItemText(id, s);
    return std::string(s);
  };
  auto Arrow = [](CWnd* dlg, int spin, int delta) {
    NMUPDOWN nm;
    nm.hdr.hwndFrom = dlg->GetDlgItem(spin)->m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(spin);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iDelta = delta;
    dlg->SendMessage(WM_NOTIFY, static_cast<WPARAM>(spin), reinterpret_cast<LPARAM>(&nm));
  };
  auto LeaveEdit = [](CWnd* dlg, int id) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)->m_hWnd));
  };

  CManualFFCDlg dlg(&host, Record);
  dlg.m_nStep = 16, dlg.m_nMaximum = 8192, dlg.m_nOffset = 8160, dlg.m_nWidth = 16;
  QTimer::singleShot(0, [&] {
    int low = 0, high = 0;
    dlg.m_spinOffset.GetRange32(low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 8176));
    dlg.m_spinWidth.GetRange32(low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(16, 8192));
    Arrow(&dlg, 2548, 1);
    EXPECT_EQ(Text(&dlg, 2547), "8176");
    Arrow(&dlg, 2548, 1);  // at the top the offset stays
    EXPECT_EQ(Text(&dlg, 2547), "8176");
    dlg.SetDlgItemText(2547, "0");
    Arrow(&dlg, 2548, -1);  // at 0 as well
    EXPECT_EQ(Text(&dlg, 2547), "0");
    dlg.SetDlgItemText(2547, "37");
    LeaveEdit(&dlg, 2547);
    EXPECT_EQ(Text(&dlg, 2547), "32");
    dlg.SetDlgItemText(2549, "9000");
    LeaveEdit(&dlg, 2549);
    EXPECT_EQ(Text(&dlg, 2549), "8192");
    // 8000 + 400 runs past the line: the message, and the dialog stays.
    dlg.SetDlgItemText(2547, "8000");
    dlg.SetDlgItemText(2549, "400");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    EXPECT_EQ(g_messages, (std::vector<std::string>{"The parameter is exceeding range, please check the parameters !"}));
    EXPECT_TRUE(dlg.IsWindowVisible());
    // Escape does not close it.
    MSG escape{dlg.GetDlgItem(2547)->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(dlg.PreTranslateMessage(&escape));
    EXPECT_TRUE(dlg.IsWindowVisible());
    Shot("dialog_manual_ffc");
    // 37 typed and Enter at once: offset 32.
    dlg.SetDlgItemText(2547, "37");
    MSG enter{dlg.GetDlgItem(2547)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    dlg.PreTranslateMessage(&enter);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nOffset, 32);
  EXPECT_EQ(dlg.m_nWidth, 400);

  // Chinese texts; Cancel closes.
  g_LanguageTable.m_nLanguage = 0;
  CManualFFCDlg chinese(&host, Record);
  chinese.m_nStep = 16, chinese.m_nMaximum = 16384, chinese.m_nOffset = 0, chinese.m_nWidth = 16384;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(chinese.m_strTitle, "手动FFC");
    EXPECT_EQ(Text(&chinese, IDOK), "确定");
    chinese.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  });
  EXPECT_EQ(chinese.DoModal(), IDCANCEL);
}

TEST_F(ToolWindows, OpenRawImageDialog) {
  struct Case {
    int height, depthIndex;
    bool eightBitOnly;
    uint64_t size;
    const char* message;  // nullptr: accepted
    int bits;
  };
  const Case cases[] = {
      {1000, 0, false, 16384000, nullptr, 8},
      {500, 1, false, 16384000, "Image height must beyond 1000！", 0},
      {1000, 1, false, 32768000, nullptr, 16},
      {1000, 1, true, 32768000, "The specified image does not match the file size.", 0},  // counts as 8 bits
      {2000, 1, true, 32768000, nullptr, 8},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    COpenRawImageDlg dlg(Record);
    dlg.m_nWidth = 16384, dlg.m_nHeight = 1000, dlg.m_nDepthIndex = c.depthIndex;
    dlg.m_nFileSize = c.size, dlg.m_bEightBitOnly = c.eightBitOnly, dlg.m_pFont = &font;
    QTimer::singleShot(0, [&] {
      EXPECT_FALSE(dlg.GetDlgItem(2254)->IsWindowEnabled());
      EXPECT_EQ(dlg.GetDlgItem(1009)->IsWindowVisible(), !c.eightBitOnly);
      EXPECT_FALSE(dlg.GetDlgItem(1003)->IsWindowVisible());
      dlg.SetDlgItemText(1006, std::to_string(c.height).c_str());
      if (c.height == 500) Shot("dialog_open_raw_image");
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
      if (c.message) {
        EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(dlg.IsWindowVisible());
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.message ? IDCANCEL : IDOK) << c.height;
    if (!c.message) {
      EXPECT_EQ(dlg.m_nImageHeight, c.height);
      EXPECT_EQ(dlg.m_nBitDepth, c.bits);
      EXPECT_EQ(dlg.m_nChannels, 1);
    }
  }
}

// Reading a raw image: the dialog confirms the geometry, the pixels are the
// whole file; a file that cannot be opened is reported.
TEST_F(ToolWindows, ReadsARawImageFile) {
  const std::string path = std::string(std::getenv("VORN_BINARY_DIR")) + "/tool_windows_raw.raw";
  {
    std::vector<unsigned char> bytes(16384u * 1000u);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  COpenRawImageDlg dlg(Record);
  dlg.m_pFont = &font;
  QTimer::singleShot(0, [&] {
    CString size;
    dlg.GetDlgItemText(1062, size);
    EXPECT_EQ(size, "16384000");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  });
  RawImage image;
  ASSERT_TRUE(ReadRawImageFile(path, dlg, &image));
  EXPECT_EQ(image.width, 16384);
  EXPECT_EQ(image.height, 1000);
  EXPECT_EQ(image.bitDepth, 8);
  ASSERT_EQ(image.pixels.size(), 16384000u);
  EXPECT_EQ(image.pixels[12345], static_cast<unsigned char>(12345 * 7));
  EXPECT_TRUE(g_messages.empty());
  std::filesystem::remove(path);

  COpenRawImageDlg again(Record);
  EXPECT_FALSE(ReadRawImageFile(path, again, &image));
  EXPECT_EQ(g_messages, std::vector<std::string>{"Failed to read image !"});

  // A file of 4 GiB (sparse) is refused before the dialog asks for its geometry.
  g_messages.clear();
  std::FILE* big = std::fopen(path.c_str(), "wb");
  ASSERT_NE(big, nullptr);
  std::fclose(big);
  std::filesystem::resize_file(path, uint64_t{1} << 32);
  COpenRawImageDlg huge(Record);
  bool asked = false;
  QTimer::singleShot(0, [&] {
    if (huge.GetSafeHwnd()) asked = true, huge.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  });
  EXPECT_FALSE(ReadRawImageFile(path, huge, &image));
  QCoreApplication::processEvents();  // the check above runs while huge lives
  EXPECT_FALSE(asked);
  EXPECT_EQ(g_messages, std::vector<std::string>{"Failed to read image !"});
  std::filesystem::remove(path);
}

// The display controls: a picture squeezed over the control, the bracket's
// lines, and centred wrapped text.
TEST_F(ToolWindows, DisplayControlsDraw) {
  CStaticBracket opening, closing;
  ASSERT_TRUE(opening.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 30, 70), &host, 7401));
  ASSERT_TRUE(closing.Create("", WS_CHILD | WS_VISIBLE, CRect(40, 10, 60, 70), &host, 7402));
  closing.m_bClosing = 1;
  const QColor grey(64, 64, 64), white(255, 255, 255);
  const QImage open = Grab(&opening), close = Grab(&closing);
  ASSERT_EQ(open.size(), QSize(20, 60));
  EXPECT_EQ(open.pixelColor(5, 5), grey);
  EXPECT_EQ(open.pixelColor(14, 5), grey);
  EXPECT_EQ(open.pixelColor(15, 5), white);  // lines end before their end point
  EXPECT_EQ(open.pixelColor(5, 30), grey);
  EXPECT_EQ(open.pixelColor(14, 30), white);
  EXPECT_EQ(open.pixelColor(5, 54), grey);
  EXPECT_EQ(open.pixelColor(10, 55), grey);
  EXPECT_EQ(close.pixelColor(15, 30), grey);
  EXPECT_EQ(close.pixelColor(5, 30), white);
  EXPECT_EQ(open.pixelColor(2, 2), white);

  CMultilineStatic text;
  ASSERT_TRUE(text.Create("A text long enough to wrap", WS_CHILD | WS_VISIBLE, CRect(70, 10, 170, 90), &host,
                          7403));
  text.PreSubclassWindow();
  text.m_clrBack = RGB(125, 125, 125);
  text.m_clrText = RGB(255, 255, 0);
  sensorpanel::CreateProgramFont(18, &text.m_font);
  const QImage wrapped = Grab(&text);
  // Yellow text on grey, in rows around the middle but not at the edges.
  auto yellowRows = [](const QImage& image) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).blue() < 100) {
          if (first < 0) first = y;
          last = y;
        }
    return std::make_pair(first, last);
  };
  EXPECT_EQ(wrapped.pixelColor(1, 1), QColor(125, 125, 125));
  const auto [top, bottom] = yellowRows(wrapped);
  ASSERT_GE(top, 0);
  EXPECT_GT(bottom - top, 30) << "more than one line";
  EXPECT_LE(std::abs((top + bottom) / 2 - wrapped.height() / 2), 6);

  // The pages bind the picture to a white-frame static of their template.
  LoadDialogTemplates(R"(
7410 DIALOGEX 0, 0, 120, 60
STYLE DS_SETFONT | WS_CHILD
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 7404, "Static", SS_WHITEFRAME, 10, 10, 60, 30
END
)");
  CDialog page(7410);
  ASSERT_TRUE(page.Create(7410, &host));
  page.MoveWindow(180, 10, 200, 100);
  page.ShowWindow(SW_SHOW);
  MolbImageDisplay picture;
  ASSERT_TRUE(picture.SubclassDlgItem(7404, &page));
  picture.MoveWindow(10, 10, 100, 40);
  QImage halves(200, 200, QImage::Format_RGB32);
  halves.fill(QColor(255, 0, 0));
  for (int y = 0; y < 200; ++y)
    for (int x = 100; x < 200; ++x) halves.setPixelColor(x, y, QColor(0, 0, 255));
  mfc::RegisterBitmap(7405, halves);
  picture.SetPicture(7405);  // 200 x 200 squeezed to 100 x 40
  const QImage squeezed = Grab(&picture);
  ASSERT_EQ(squeezed.size(), QSize(100, 40));
  EXPECT_EQ(squeezed.pixelColor(10, 20), QColor(255, 0, 0));
  EXPECT_EQ(squeezed.pixelColor(48, 38), QColor(255, 0, 0));
  EXPECT_EQ(squeezed.pixelColor(52, 2), QColor(0, 0, 255));
  Shot("display_controls");
  picture.SetPicture(0);  // back to the plain background at once
  EXPECT_NE(Grab(&picture).pixelColor(10, 20), QColor(255, 0, 0));
  picture.SetPicture(9999);  // no such bitmap: nothing of its own
  EXPECT_NE(Grab(&picture).pixelColor(10, 20), QColor(255, 0, 0));
}

}  // namespace
