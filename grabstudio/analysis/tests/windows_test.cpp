// The tool windows on a live grab of the simulated Camera Link board, in a
// real X server of the test's own: what they show, and screenshots into
// screenshots/grabstudio_analysis/.
#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <thread>

#include "GrabcoreParams.h"
#include "grabstudio_doc.h"
#include "advanced_histogram_dialog.h"
#include "analysis_windows.h"
#include "bad_pixel_dialog.h"
#include "histogram_dialog.h"
#include "pixel_capture_dialog.h"
#include "profile_panes.h"
#include "roi_bad_pixel_dialog.h"
#include "roi_display.h"
#include "roi_parameter_dialog.h"
#include "roi_statistics_dialog.h"
#include "reference.h"
#include "threshold_controls.h"
#include "screen_session.h"
#include "test_support.h"
#include "tool_dialogs.h"
#include <mfckit/resources.h>

namespace grabstudio {
namespace {

using namespace mfc;

// The X server, started before the GUI application so Qt connects to it.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    xvfb_.emplace();
    screen::UseOwnXServer(*xvfb_);
    setenv("VORN_SIM_FILE", (std::string(getenv("VORN_SOURCE_DIR")) + "/grabstudio/analysis/tests/analysis_boards.sim").c_str(),
           1);
    EnsureApplication();
    // What the workbench's start-up sets for its skinned dialogs.
    UseKitResources(kWorkbenchKit);
    g_fontCaption.DeleteObject();
    g_fontCaption.CreatePointFont(90, "MS Shell Dlg");
  }
  void TearDown() override { xvfb_.reset(); }

 private:
  std::optional<screen::Child> xvfb_;
};
::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new XServer);

bool WaitFor(const std::function<bool()>& done, int ms = 8000) {
  for (int i = 0; i < ms / 5 && !done(); ++i) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

QImage Shoot(CWnd& w, const char* name) {
  for (int i = 0; i < 30; ++i) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CRect rc;
  w.GetWindowRect(&rc);
  QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, rc.left, rc.top, rc.Width(), rc.Height()).toImage();
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/grabstudio_analysis";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/" + name));
  return shot;
}

// The document as the analysis windows see it.
class DocumentHost : public AnalysisHost {
 public:
  explicit DocumentHost(CGrabstudioDoc& doc) : doc_(doc) {}
  std::mutex& FrameLock() override { return doc_.imageLock; }
  ImageBuffer* RawFrame() override { return doc_.rawImage; }
  int BufferBits() override { return doc_.Format().bufferBits; }
  // Off the window thread the message waits for that thread, as the main
  // frame's does, while `answerMessages` is off (bounded: 5 s).
  void OutputMessage(const std::string& text) override {
    std::unique_lock guard(messageLock);
    messages.push_back(text);
    if (std::this_thread::get_id() == windowThread) return;
    ++waitingMessages;
    messageChanged.notify_all();
    messageChanged.wait_for(guard, std::chrono::seconds(5), [&] { return answerMessages; });
    --waitingMessages;
  }
  const ImageBuffer* DisplayImage() override { return refuseImage ? nullptr : RawFrame(); }
  std::mutex messageLock;
  std::condition_variable messageChanged;
  int waitingMessages = 0;
  bool answerMessages = true;
  std::atomic<bool> refuseImage{false};
  const std::thread::id windowThread = std::this_thread::get_id();
  // As the main frame's "Grab (Stop)": the stop runs on a worker and the
  // processing thread goes on writing frames until it has ended.
  void StopGrab() override {
    ++stops;
    if (!onStop) return;
    JoinStop();
    stopping = true;
    stopper = std::thread([this] {
      onStop();
      stopping = false;
    });
  }
  bool GrabUnderWay() override { return stopping || doc_.callbacksRegistered; }
  void JoinStop() {
    if (stopper.joinable()) stopper.join();
  }
  ~DocumentHost() override { JoinStop(); }
  std::function<void()> onStop;
  std::atomic<bool> stopping{false};
  std::thread stopper;
  void CenterOnImagePoint(int x, int y) override { centred = {x, y}; }
  // The focus is given after the window was centred.
  void FocusImageWindow() override { focusedCentred = centred.first >= 0; }
  void PostImagePaint() override { ++paints; }
  bool focusedCentred = false;
  int paints = 0;
  analysis::StatisticsFrameQueue* FrameQueue() override { return &queue; }
  analysis::PixelRect RoiRect() override { return roi; }
  // The main window's rule: the ROI stays inside the frame.
  bool SetRoiRect(int x, int y, int w, int h, bool whole) override {
    const int fw = doc_.rawImage->width, fh = doc_.rawImage->height;
    if (whole) {
      roi = {0, 0, fw, fh};
      return true;
    }
    if (w < 1 || h < 1 || x + w > fw || y + h > fh) return false;
    roi = {x, y, x + w, y + h};
    return true;
  }
  analysis::PixelRect roi{40, 10, 140, 50};
  // The main image window: the frame at zoom 2 from the window's corner, in a
  // client area of 600 x 200.
  bool VisiblePixelRange(POINT& first, POINT& end, POINT& firstPixel, POINT& endPixel) override {
    first = {0, 0};
    end = {std::min(600, 2 * doc_.rawImage->width), std::min(200, 2 * doc_.rawImage->height)};
    firstPixel = MapPointToImage(first);
    endPixel = MapPointToImage(end);
    return true;
  }
  POINT MapPointToImage(POINT p) override { return {p.x / 2, p.y / 2}; }
  POINT ClickPoint() override { return click; }
  SIZE ImageWindowSize() override { return {600, 200}; }
  POINT click{100, 40};
  std::vector<std::string> messages;
  int stops = 0;
  std::pair<int, int> centred{-1, -1};
  analysis::StatisticsFrameQueue queue;

 private:
  CGrabstudioDoc& doc_;
};

// Collects the texts of the message boxes shown while it lives.
struct MessageBoxes {
  std::vector<CString> texts;
  MessageBoxes() {
    SetMessageBoxHandler([this](const CString& text, const CString&, UINT) {
      texts.push_back(text);
      return IDOK;
    });
  }
  ~MessageBoxes() { SetMessageBoxHandler(nullptr); }
};

class AnalysisWindows : public ::testing::Test {
 protected:
  void SetUp() override { Open(1); }
  // A document on the simulated board's frames of 248 x 64 pixels of
  // `channels` 8-bit samples.
  void Open(int channels) {
    if (doc) {
      if (host) host->JoinStop();
      StopFeeding();
      doc->StopGrabThreadProc();
      doc.reset();
    }
    const char* base = getenv("VORN_RUNTIME_DIR");
    setenv("VORN_RUNTIME_DIR", (std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid())).c_str(), 1);
    doc = std::make_unique<CGrabstudioDoc>(app);
    doc->mainFrame = &frame;
    doc->outputPane = &pane;
    doc->imageWindow = &imageWindow;
    doc->stopSettleMs = 0;
    GeneralSettings& g = doc->General();
    g.imageType = channels == 1 ? 0 : channels == 4 ? 2 : 1, g.pixelBits = 8 * channels, g.scanType = 1, g.bayerEnabled = false,
    g.bayerPattern = 0;
    ImageFormatSettings& f = doc->Format();
    f.width = 248, f.height = 64, f.channels = channels, f.bufferBits = 8 * channels;
    doc->PrepareAcquisition();
    ASSERT_TRUE(VornSetInfo(doc->board, VRN_FRAME_BUFFER_COUNT, 4));
    host = std::make_unique<DocumentHost>(*doc);
  }
  // The main frame's side of every processed frame: the notice to the
  // analysis windows and the offer to the statistics frame queue.
  void Feed() {
    int seen = 0;
    while (feeding) {
      const int now = doc->grab.framesGrabbed;
      if (now != seen) {
        seen = now;
        if (onFrame) onFrame();
        std::lock_guard<std::mutex> hold(doc->imageLock);
        host->queue.Offer(ViewOf(doc->rawImage));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void StartGrab() {
    doc->RegisterBoardCallbacks();
    ASSERT_TRUE(doc->grab.StartProcessing());
    ASSERT_TRUE(VornStartGrab(doc->board, 0));  // continuous
    ASSERT_TRUE(WaitFor([&] { return doc->grab.framesGrabbed >= 3; }));
    // A frame was shown: the frame image holds a grabbed frame.
    ASSERT_TRUE(imageWindow.WaitFor(grabstudio::WM_PAINT, std::chrono::seconds(10)));
    feeding = true;
    feeder = std::thread([this] { Feed(); });
  }
  void StopFeeding() {
    feeding = false;
    if (feeder.joinable()) feeder.join();
  }
  void TearDown() override {
    if (host) host->JoinStop();
    StopFeeding();
    if (doc) doc->StopGrabThreadProc();
  }

  WorkbenchState app;
  test::NoticeRecorder frame, pane;
  test::NoticeRecorder imageWindow;
  std::unique_ptr<CGrabstudioDoc> doc;
  std::unique_ptr<DocumentHost> host;
  std::function<void()> onFrame;
  std::atomic<bool> feeding{false};
  std::thread feeder;
};

TEST_F(AnalysisWindows, HistogramDialogFollowsTheGrab) {
  CHistogramAnalyticsDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  onFrame = [&] { dlg.NotifyNewFrame(); };
  StartGrab();
  dlg.Toggle();
  dlg.NotifyPoint(100, 30);  // before the first frame: outside the (empty) frame
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nWidth == 248; }));
  EXPECT_EQ(dlg.m_nLine, 0);
  dlg.NotifyPoint(100, 30);
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= 6 && dlg.m_nLine == 30; }));
  EXPECT_EQ(dlg.m_nWidth, 248);
  EXPECT_EQ(dlg.m_nColumn, 100);
  // The frame statistics are those of the frame in the analysis image.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(g_csAnalysisImage);
    const auto v = ViewOf(g_pAnalysisImage);
    return dlg.m_statFrame.max > 0 && dlg.m_statFrame.max <= 255 && v.present();
  }));
  CString shown;
  dlg.GetDlgItem(1232)->GetWindowText(shown);
  EXPECT_NE(shown, "0");
  int64_t total = 0;
  {
    std::lock_guard<std::mutex> hold(dlg.m_chart.m_csHist);
    for (int i = 0; i < 256; ++i) total += dlg.m_chart.m_pGrayHist[i];
  }
  EXPECT_EQ(total, 248 * 64);
  EXPECT_FALSE(dlg.GetDlgItem(1321)->IsWindowVisible());  // one channel: only Gray
  Shoot(dlg, "histogram_dialog.png");
  // Resizing: the chart takes what the window gains, the statistics follow
  // the bottom edge, the zoom buttons stay.
  EXPECT_TRUE(dlg.m_bMinBox && dlg.m_bMaxBox);
  auto place = [&](int id) {
    CRect rc;
    dlg.GetDlgItem(id)->GetWindowRect(&rc);
    return rc;
  };
  const CRect chartBefore = place(1408), statBefore = place(1227), zoomBefore = place(1090);
  CRect window;
  dlg.GetWindowRect(&window);
  dlg.MoveWindow(window.left, window.top, window.Width() + 200, window.Height() + 100);
  PumpMessages();
  EXPECT_EQ(place(1408).Width(), chartBefore.Width() + 200);
  EXPECT_EQ(place(1408).Height(), chartBefore.Height() + 100);
  EXPECT_EQ(place(1227), CRect(statBefore.left, statBefore.top + 100, statBefore.right, statBefore.bottom + 100));
  EXPECT_EQ(place(1090), zoomBefore);
  Shoot(dlg, "histogram_dialog_resized.png");
  dlg.MoveWindow(&window);
  PumpMessages();
  EXPECT_EQ(place(1408), chartBefore);
  // Menu 325 over the chart: with one channel only Gray is enabled; it hides the gray bars.
  UINT redState = 0, grayState = 0;
  SetMenuTrackHook([&](CMenu* menu, CPoint, CWnd*) -> UINT {
    redState = menu->GetMenuState(32819, MF_BYCOMMAND);
    grayState = menu->GetMenuState(32822, MF_BYCOMMAND);
    return 32822;
  });
  CRect chartRect;
  dlg.m_chart.GetWindowRect(&chartRect);
  dlg.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg.m_chart.m_hWnd),
                  MAKELPARAM(chartRect.left + 20, chartRect.top + 20));
  PumpMessages();
  SetMenuTrackHook(nullptr);
  EXPECT_TRUE(redState & MF_GRAYED);
  EXPECT_TRUE(grayState & MF_CHECKED);
  EXPECT_FALSE(dlg.m_chart.m_bShowGray);
  EXPECT_FALSE(dlg.IsDlgButtonChecked(1325));
  // A typed line beyond the frame is clamped with a message.
  {
    MessageBoxes boxes;
    dlg.GetDlgItem(1214)->SetWindowText("5000");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1214, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1214)->m_hWnd));
    EXPECT_EQ(dlg.m_nLine, 63);
    EXPECT_EQ(boxes.texts, std::vector<CString>{"Set value is out of range"});
  }
  StopFeeding();
  dlg.SendMessage(WM_CLOSE);
  EXPECT_FALSE(dlg.m_bActive);
  EXPECT_TRUE(IsImageBufferEmpty(g_pAnalysisImage));  // the last user released it
}

// A worker whose image is refused tells the message pane with no lock held:
// while its message waits for the window thread, that thread takes the
// frame's and the analysis image's locks and then closes the window.
TEST_F(AnalysisWindows, RefusedImageIsToldWithNoLockHeld) {
  host->refuseImage = true;
  auto check = [&](CHistogramAnalyticsDlg& dlg, const std::function<void()>& open,
                   const std::function<void()>& notify) {
    ASSERT_TRUE(dlg.CreateHidden(nullptr));
    {
      std::lock_guard guard(host->messageLock);
      host->answerMessages = false;
    }
    open();
    notify();
    // Pumped: the window starts its worker on the posted notices.
    EXPECT_TRUE(WaitFor([&] {
      std::lock_guard guard(host->messageLock);
      return host->waitingMessages > 0;
    })) << "no message from the worker";
    std::unique_lock frameLock(doc->imageLock, std::try_to_lock);
    std::unique_lock imageLock(g_csAnalysisImage, std::try_to_lock);
    EXPECT_TRUE(frameLock.owns_lock()) << "the frame's lock is held across the message";
    EXPECT_TRUE(imageLock.owns_lock()) << "the analysis image's lock is held across the message";
    if (frameLock.owns_lock()) frameLock.unlock();
    if (imageLock.owns_lock()) imageLock.unlock();
    {
      std::lock_guard guard(host->messageLock);
      host->answerMessages = true;
      EXPECT_EQ(host->messages.back(), "Allocate Virtual Memory Fail.");
    }
    host->messageChanged.notify_all();
    dlg.SendMessage(WM_CLOSE);
    EXPECT_FALSE(dlg.m_bActive);
  };
  {
    SCOPED_TRACE("Pixel Statistics");
    CHistogramAnalyticsDlg dlg;
    dlg.Attach(host.get());
    check(dlg, [&] { dlg.Toggle(); }, [&] { dlg.NotifyNewFrame(); });
  }
  {
    SCOPED_TRACE("ROI Analytics");
    CROIAnalyticsDlg dlg;
    dlg.Attach(host.get());
    check(dlg, [&] { dlg.Open(); }, [&] { dlg.NotifyRoiFrame(); });
  }
}

TEST_F(AnalysisWindows, FftWindowShowsAColumnSpectrum) {
  StartGrab();
  std::vector<double> column;
  {
    std::lock_guard<std::mutex> hold(doc->imageLock);
    const auto v = ViewOf(doc->rawImage);
    for (int y = 0; y < v.height; ++y) column.push_back(v.sample(12, y, 0));
  }
  ASSERT_GT(column.size(), 4u);
  CFftDlg fft;
  ASSERT_TRUE(fft.CreateHidden(nullptr));
  fft.ShowWindow(SW_SHOW);
  fft.ShowColumnSpectrum(column.data(), static_cast<int>(column.size()), 12);
  CString text;
  fft.m_staticColumn.GetWindowText(text);
  EXPECT_EQ(text, "Colomn : 12");
  EXPECT_EQ(fft.m_nFftSize, 64);
  ASSERT_EQ(fft.m_pSeries->GetPointsCount(), 32u);
  const analysis::Spectrum want = analysis::ColumnSpectrum(column.data(), static_cast<int>(column.size()));
  for (unsigned k = 0; k < 32; ++k) EXPECT_DOUBLE_EQ(fft.m_pSeries->GetYPointValue(k), want.y[k]) << k;
  EXPECT_DOUBLE_EQ(*std::max_element(want.y.begin(), want.y.end()), 1.0);
  Shoot(fft, "fft_window.png");
  // Enter and Escape do not close it.
  MSG key{};
  key.message = WM_KEYDOWN;
  key.wParam = VK_ESCAPE;
  EXPECT_TRUE(fft.PreTranslateMessage(&key));
}

TEST_F(AnalysisWindows, MeasureLengthReadout) {
  LengthSettings settings{0.5, 1};
  bool closed = false;
  CMeasureLengthDlg dlg;
  dlg.Attach(&settings, [&] { closed = true; });
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  dlg.LoadSettings();
  dlg.ShowWindow(SW_SHOW);
  dlg.UpdateLength(0, 0, 99, 0);
  const struct {
    int id;
    const char* text;
  } cells[] = {{1297, "(0,0)"}, {1298, "(99,0)"}, {1299, "50.00"}, {1300, "0.50"}, {1301, "50.00"}};
  for (const auto& c : cells) {
    CString t;
    dlg.GetDlgItem(c.id)->GetWindowText(t);
    EXPECT_EQ(t, c.text) << c.id;
  }
  Shoot(dlg, "measure_length.png");
  {
    MessageBoxes boxes;
    dlg.GetDlgItem(1295)->SetWindowText("-1");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), 0);
    EXPECT_EQ(boxes.texts, std::vector<CString>{"Please enter a number greater than 0 !"});
  }
  EXPECT_EQ(settings.pixelLength, 0.5);
  dlg.SendMessage(WM_CLOSE);
  EXPECT_TRUE(closed);
}

TEST_F(AnalysisWindows, PixelViewerReadsTheLiveFrame) {
  StartGrab();
  CShowDiagram viewer;
  viewer.Attach(host.get());
  ASSERT_TRUE(viewer.CreateHidden(nullptr));
  viewer.Toggle();
  EXPECT_EQ(viewer.m_nRowCount, 65);
  EXPECT_EQ(viewer.m_nColumnCount, 249);
  EXPECT_EQ(viewer.m_grid.GetRowCount(), 65);
  viewer.m_bHex = 0;
  {
    // The cell reads the frame under the frame lock: hold it, stop the grab
    // from replacing it, and compare.
    doc->StopGrabThreadProc();
    const auto v = ViewOf(doc->rawImage);
    EXPECT_EQ(viewer.CellText(3, 5), CString(std::to_string(v.sample(4, 2, 0)).c_str()));
  }
  EXPECT_EQ(viewer.CellText(0, 2), "  Column 2  ");
  EXPECT_EQ(viewer.CellText(70, 2), "");  // beyond the frame
  viewer.m_bHex = 1;
  viewer.m_grid.Refresh();
  Shoot(viewer, "pixel_viewer.png");
}

TEST_F(AnalysisWindows, BadPixelStatisticsOverFramesOfTheGrab) {
  StartGrab();
  CStatisticalBadPixelDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  dlg.Open();
  EXPECT_FALSE(dlg.GetDlgItem(1310)->IsWindowVisible());  // one channel: the gray layout
  ThresholdControls& t = dlg.m_thresholds;
  EXPECT_EQ(t.m_nMaxValue, 255);
  EXPECT_EQ(t.Interval(0), std::pair(0, 255));
  EXPECT_TRUE(dlg.GetDlgItem(1304)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(1305)->IsWindowVisible());
  auto type = [&](int id, const char* text) {
    dlg.SetDlgItemText(id, text);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg.GetDlgItem(id)->m_hWnd));
  };
  auto shown = [&](int id) {
    CString text;
    dlg.GetDlgItem(id)->GetWindowText(text);
    return std::string(text);
  };
  type(1296, "200");  // values above 200 are bad
  EXPECT_EQ(t.Interval(0), std::pair(0, 200));
  // A lower end above the upper one stops at it, on the slider too.
  type(1295, "300");
  EXPECT_EQ(shown(1295), "200");
  EXPECT_EQ(t.Interval(0), std::pair(200, 200));
  type(1295, "-5");
  EXPECT_EQ(t.Interval(0), std::pair(0, 200));
  // The slider's right arrow: the upper threshold and its edit follow.
  Shoot(dlg, "bad_pixel_sliders.png");
  const CPoint arrow = CRect(t.m_sliders[0].m_rcRightArrow).CenterPoint();
  t.m_sliders[0].SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(arrow.x, arrow.y));
  t.m_sliders[0].SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(arrow.x, arrow.y));
  EXPECT_EQ(t.m_nUpper[0], 201);
  EXPECT_EQ(shown(1296), "201");
  type(1296, "200");

  // Ten frames from the statistics frame queue.
  dlg.SetDlgItemText(1145, "10");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1090)->m_hWnd));
  ASSERT_TRUE(WaitFor([&] { return !dlg.Running() && dlg.GetDlgItem(1090)->IsWindowEnabled(); }));
  CString remaining;
  dlg.GetDlgItem(1326)->GetWindowText(remaining);
  EXPECT_EQ(remaining, "0");
  EXPECT_GT(dlg.m_tables[0].m_rows.count, 0);
  EXPECT_EQ(dlg.m_tables[0].m_list.GetItemCount(), dlg.m_tables[0].m_rows.count);

  // One frame: the copy of the frame as it stands, against the kernel.
  StopFeeding();
  doc->StopGrabThreadProc();
  analysis::BadPixelRows want[3];
  {
    analysis::BadPixelCriteria k;
    k.upper[0] = 200;
    analysis::BadPixelRun run(k, {0, 0, 248, 64}, 2, 2, 1, 248, 64);
    run.AddFrame(ViewOf(doc->rawImage));
    run.Transfer(want);
  }
  // The worker's rows reach the tables on the window's thread only: once the
  // worker has ended and before its notice is handled they hold the last run's.
  const analysis::BadPixelInfor* before[3];
  for (int t = 0; t < 3; ++t) before[t] = dlg.m_tables[t].m_rows.rows.data();
  dlg.SetDlgItemText(1145, "1");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1090)->m_hWnd));
  while (dlg.Running()) std::this_thread::yield();  // no messages handled meanwhile
  for (int t = 0; t < 3; ++t) EXPECT_EQ(dlg.m_tables[t].m_rows.rows.data(), before[t]) << t;
  ASSERT_TRUE(WaitFor([&] { return !dlg.Running() && dlg.GetDlgItem(1090)->IsWindowEnabled(); }));
  for (int t = 0; t < 3; ++t) {
    ASSERT_EQ(dlg.m_tables[t].m_rows.count, want[t].count) << t;
    for (int i = 0; i < want[t].count; ++i)
      ASSERT_EQ(std::tie(dlg.m_tables[t].m_rows.rows[i].col, dlg.m_tables[t].m_rows.rows[i].row,
                         dlg.m_tables[t].m_rows.rows[i].size),
                std::tie(want[t].rows[i].col, want[t].rows[i].row, want[t].rows[i].size));
  }
  EXPECT_GT(want[1].count, 0);  // the ramps hold runs above 200
  // The horizontal table on its tab, sorted by size, largest first.
  dlg.m_tab.SetCurSel(1);
  LRESULT r = 0;
  dlg.OnSelChangeTab(nullptr, &r);
  dlg.m_tables[1].OnColumnClick(4);
  EXPECT_GE(dlg.m_tables[1].m_rows.rows[0].size, dlg.m_tables[1].m_rows.rows[want[1].count - 1].size);
  CString cell = dlg.m_tables[1].m_list.GetItemText(0, 4);
  EXPECT_EQ(cell, CString(std::to_string(dlg.m_tables[1].m_rows.rows[0].size).c_str()));
  Shoot(dlg, "bad_pixel_statistics.png");

  // The export is the shown table's positions, read by Python's csv module.
  const std::string path = reference::Folder() + "/clusters.csv";
  ASSERT_TRUE(dlg.ExportTable(1, path));
  auto lines = reference::Run("csv " + path);
  // Two header lines, one per cluster, and the closing zero byte as a row.
  EXPECT_EQ(static_cast<int>(lines.count("row")), want[1].count + 3);

  // A least cluster length beyond the frame is refused.
  MessageBoxes boxes;
  dlg.SetDlgItemText(1319, "249");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1090)->m_hWnd));
  EXPECT_EQ(boxes.texts, std::vector<CString>{"Please reset the cluster count range!"});
  EXPECT_FALSE(dlg.Running());
}

// The last of the four dialogs to close releases the shared analysis image.
// A dialog that goes into use while the release waits for the image's lock (it
// is copying its frame in) keeps the image.
TEST(AnalysisImageRelease, ADialogGoingIntoUseKeepsTheImage) {
  for (AnalysisUser u : {AnalysisUser::Histogram, AnalysisUser::AdvancedHistogram, AnalysisUser::RoiStatistics,
                         AnalysisUser::RoiBadPixel})
    SetAnalysisUserActive(u, false);
  auto empty = [] {
    std::lock_guard<std::mutex> hold(g_csAnalysisImage);
    return IsImageBufferEmpty(g_pAnalysisImage);
  };
  {
    std::lock_guard<std::mutex> hold(g_csAnalysisImage);
    AllocImageBuffer(g_pAnalysisImage, 8, 1, 16, 16);
  }
  std::thread closing;
  {
    std::lock_guard<std::mutex> copying(g_csAnalysisImage);
    std::atomic<bool> started{false};
    closing = std::thread([&] {
      started = true;
      ReleaseAnalysisImageIfUnused();
    });
    while (!started) std::this_thread::yield();
    // Time for the release to reach the lock; the outcome must not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetAnalysisUserActive(AnalysisUser::Histogram, true);
  }
  closing.join();
  EXPECT_FALSE(empty());
  SetAnalysisUserActive(AnalysisUser::Histogram, false);
  ReleaseAnalysisImageIfUnused();
  EXPECT_TRUE(empty());
}

// A 12-bit monochrome format and then a 10-bit colour one (two boards'
// Apply): every channel runs over the whole 10-bit range, its sliders, its
// edits and the thresholds a run takes.
TEST_F(AnalysisWindows, BadPixelThresholdsFollowEachFormat) {
  CStatisticalBadPixelDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  auto format = [&](int bits, int channels) {
    std::lock_guard<std::mutex> hold(doc->imageLock);
    doc->Format().bufferBits = bits * channels;
    AllocImageBuffer(doc->rawImage, 16, channels, 248, 64);
  };
  ThresholdControls& t = dlg.m_thresholds;
  format(12, 1);
  dlg.Open();
  EXPECT_EQ(t.Interval(0), std::pair(0, 4095));
  format(10, 3);
  dlg.UpdateImageFormat();
  EXPECT_EQ(t.m_nMaxValue, 1023);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(t.Interval(c), std::pair(0, 1023)) << c;
    EXPECT_EQ(t.m_nUpper[c + 1], 1023) << c;
  }
  for (int id : {1296, 1298, 1300}) {
    CString text;
    dlg.GetDlgItemText(id, text);
    EXPECT_EQ(text, "1023") << id;
  }
  Shoot(dlg, "bad_pixel_statistics_ten_bit_colour.png");
  dlg.SendMessage(WM_CLOSE);
}

// Three channels: red, green and blue spread over the four columns' width, the
// fourth hidden; the run takes the sliders' intervals.
TEST_F(AnalysisWindows, BadPixelThresholdsOfAColourFrame) {
  Open(3);
  StartGrab();
  CStatisticalBadPixelDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  CRect red, fourth;
  dlg.GetDlgItem(1304)->GetWindowRect(&red);
  dlg.GetDlgItem(1307)->GetWindowRect(&fourth);
  dlg.Open();
  ThresholdControls& t = dlg.m_thresholds;
  EXPECT_FALSE(t.m_bGrayLayout);
  for (int id : {1309, 1310, 1311, 1305, 1306, 1297, 1300}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
  for (int id : {1318, 1312, 1307, 1301}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
  CRect green, blue;
  dlg.GetDlgItem(1305)->GetWindowRect(&green);
  dlg.GetDlgItem(1306)->GetWindowRect(&blue);
  EXPECT_EQ(green.left, (red.left + fourth.left) / 2);
  EXPECT_EQ(blue, fourth);
  // 8 bits of each of three channels.
  EXPECT_EQ(t.m_nMaxValue, 255);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(t.Interval(c), std::pair(0, 255)) << c;
  // Green alone above 100 is bad: one frame, against the kernel.
  dlg.CheckDlgButton(1309, BST_UNCHECKED);
  dlg.CheckDlgButton(1311, BST_UNCHECKED);
  dlg.SetDlgItemText(1298, "100");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1298, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1298)->m_hWnd));
  StopFeeding();
  doc->StopGrabThreadProc();
  dlg.SetDlgItemText(1145, "1");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1090)->m_hWnd));
  ASSERT_TRUE(WaitFor([&] { return !dlg.Running() && dlg.GetDlgItem(1090)->IsWindowEnabled(); }));
  EXPECT_EQ(t.m_nUpper[2], 100);
  analysis::BadPixelCriteria k;
  for (int i = 1; i < 5; ++i) k.upper[i] = 255;
  k.upper[2] = 100;
  k.enabled[0] = k.enabled[2] = false;
  analysis::BadPixelRun run(k, {0, 0, 248, 64}, 2, 2, 1, 248, 64);
  run.AddFrame(ViewOf(doc->rawImage));
  analysis::BadPixelRows want[3];
  run.Transfer(want);
  EXPECT_GT(want[0].count, 0);
  EXPECT_EQ(dlg.m_tables[0].m_rows.count, want[0].count);
  Shoot(dlg, "bad_pixel_statistics_colour.png");
  dlg.SendMessage(WM_CLOSE);
}

// Four channels: every column shown at its place, and the fourth channel's
// edits show the range its slider starts with.
TEST_F(AnalysisWindows, BadPixelThresholdsOfAFourChannelFrame) {
  Open(4);
  StartGrab();
  StopFeeding();
  ASSERT_EQ(doc->rawImage->channels, 4);
  CStatisticalBadPixelDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  dlg.Open();
  for (int id : {1312, 1307, 1301, 1302, 1305, 1306}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
  EXPECT_EQ(dlg.m_thresholds.Interval(3), std::pair(0, 255));
  CString upper;
  dlg.GetDlgItem(1302)->GetWindowText(upper);
  EXPECT_EQ(upper, "255");
  Shoot(dlg, "bad_pixel_statistics_four_channels.png");
}

// The worker's start feeds the FFT window the column of the frame at once.
TEST_F(AnalysisWindows, AdvancedHistogramFeedsTheFftAsItsWorkerStarts) {
  CHistogramAnalyticsAdvancedDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  dlg.ShowWindow(SW_SHOW);
  dlg.m_bActive = TRUE;
  dlg.m_fft.ShowWindow(SW_SHOW);
  ASSERT_EQ(dlg.m_fft.m_pSeries->GetPointsCount(), 0);
  dlg.SendMessage(WM_ANALYSIS_NEW_FRAME);  // no message is served meanwhile
  EXPECT_EQ(dlg.m_fft.m_pSeries->GetPointsCount(), 32);  // half the frame's 64 lines
  dlg.SendMessage(WM_CLOSE);
}

TEST_F(AnalysisWindows, AdvancedHistogramSearchesAndFeedsTheFft) {
  CHistogramAnalyticsAdvancedDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  onFrame = [&] { dlg.NotifyNewFrame(); };
  StartGrab();
  dlg.Toggle();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nWidth == 248 && dlg.m_nShown >= 6; }));
  dlg.NotifyPoint(40, 10);
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nColumn == 40; }));
  CString each;
  dlg.GetDlgItem(1245)->GetWindowText(each);  // "Each Column" mean
  EXPECT_NE(each, "0");
  EXPECT_FALSE(dlg.m_bMaxBox);  // it keeps its size
  Shoot(dlg, "advanced_histogram_dialog.png");
  dlg.OnShowFft();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_fft.m_pSeries->GetPointsCount() == 32; }));
  CString column;
  dlg.m_fft.m_staticColumn.GetWindowText(column);
  EXPECT_EQ(column, "Colomn : 40");
  Shoot(dlg.m_fft, "advanced_histogram_fft.png");

  // Greater than 250: the grab stops and the frame it was found in is shown.
  host->onStop = [&] {
    feeding = false;
    doc->StopGrabThreadProc();
  };
  dlg.CheckRadioButton(1344, 1347, 1345);
  dlg.SetDlgItemText(1295, "250");
  dlg.OnStart();
  ASSERT_TRUE(WaitFor([&] { return host->stops > 0 && !dlg.m_found && host->centred.first >= 0; }));
  StopFeeding();
  const auto v = ViewOf(doc->rawImage);
  const auto [fx, fy] = host->centred;
  EXPECT_GT(v.sample(fx, fy, 0), 250u);
  EXPECT_TRUE(host->focusedCentred);
  for (int y = 0; y <= fy; ++y)
    for (int x = 0; x < (y == fy ? fx : v.width); ++x) ASSERT_LE(v.sample(x, y, 0), 250u) << x << "," << y;
  EXPECT_TRUE(dlg.GetDlgItem(1334)->IsWindowEnabled());

  // With the grab stopped, the spectrum follows a picked column, a typed one
  // and the frame's refresh notice.
  auto spectrumColumn = [&] {
    CString text;
    dlg.m_fft.m_staticColumn.GetWindowText(text);
    return text;
  };
  dlg.NotifyPoint(70, 10);
  ASSERT_TRUE(WaitFor([&] { return spectrumColumn() == "Colomn : 70"; })) << spectrumColumn();
  CWnd* columnEdit = dlg.GetDlgItem(1215);
  columnEdit->SetWindowText("90");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1215, EN_KILLFOCUS), reinterpret_cast<LPARAM>(columnEdit->m_hWnd));
  EXPECT_EQ(spectrumColumn(), "Colomn : 90");
  // Enter in the column edit, as the keyboard delivers it to the focused edit.
  columnEdit->SetWindowText("110");
  columnEdit->GetClientWidget()->window()->activateWindow();
  columnEdit->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return CWnd::GetFocus() == columnEdit; }, 2000));
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(columnEdit->GetClientWidget(), &key);
  }
  EXPECT_EQ(spectrumColumn(), "Colomn : 110");
  dlg.m_fft.m_pSeries->ClearSerie();
  dlg.SendMessage(WM_ANALYSIS_REFRESH);
  EXPECT_EQ(dlg.m_fft.m_pSeries->GetPointsCount(), 32);
  dlg.SendMessage(WM_CLOSE);
}

TEST_F(AnalysisWindows, RoiStatisticsCoverTheRoi) {
  CROIAnalyticsDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  onFrame = [&] { dlg.NotifyRoiFrame(); };
  StartGrab();
  dlg.Open();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= 6; }));
  // The main window's ROI change: the notice with flag 0.
  ASSERT_TRUE(host->SetRoiRect(40, 10, 100, 40, false));
  dlg.PostMessage(WM_ANALYSIS_NEW_FRAME, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return dlg.m_rcApplied[2] == 139; }));
  const int want[4] = {40, 10, 139, 49};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.m_rcEdit[i], want[i]) << i;
  dlg.NotifyPoint(20, 30);  // left of the ROI: the column stays
  dlg.NotifyPoint(60, 30);
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nColumn == 60 && dlg.m_nLine == 30; }));
  EXPECT_EQ(dlg.m_nColumn, 60);

  // With the frame held still, the results are those of the ROI.
  StopFeeding();
  doc->StopGrabThreadProc();
  WaitFor([] { return false; }, 300);  // what was under way is shown
  const int shown = dlg.m_nShown;
  dlg.NotifyRoiFrame();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= shown + 3; }));
  const auto v = ViewOf(doc->rawImage);
  EXPECT_EQ(dlg.m_statFrame, analysis::RegionStats(v, host->roi, 0));
  EXPECT_EQ(dlg.m_statLine, analysis::LineStats(v, 30, 0, host->roi));
  EXPECT_EQ(dlg.m_statColumn, analysis::ColumnStats(v, 60, 0, host->roi));
  CString ratio;
  dlg.GetDlgItem(1242)->GetWindowText(ratio);
  CString wantRatio;
  wantRatio.Format("%.3f", analysis::RatioOf(dlg.m_statFrame).ratio);
  EXPECT_EQ(ratio, wantRatio);
  auto total = [&] {
    int64_t n = 0;
    std::lock_guard<std::mutex> hold(dlg.m_chart.m_csHist);
    for (int i = 0; i < 256; ++i) n += dlg.m_chart.m_pGrayHist[i];
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return total() == 100 * 40; }));
  dlg.CheckRadioButton(1302, 1304, 1303);
  dlg.OnStatMode(1303);  // "X Odd": columns 41, 43, ...
  EXPECT_EQ(total(), 50 * 40);
  dlg.CheckRadioButton(1302, 1304, 1302);
  dlg.OnStatMode(1302);
  Shoot(dlg, "roi_statistics.png");

  // A ROI that no longer fits the frame (as after a smaller format): frame,
  // line and column statistics are all zero, and the histogram is empty.
  host->roi = {40, 10, 260, 50};
  const int before = dlg.m_nShown;
  dlg.NotifyRoiFrame();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= before + 3; }));
  EXPECT_EQ(dlg.m_statFrame, analysis::kNoStats);
  EXPECT_EQ(dlg.m_statLine, analysis::kNoStats);
  EXPECT_EQ(dlg.m_statColumn, analysis::kNoStats);
  EXPECT_EQ(total(), 0);
  host->roi = {40, 10, 140, 50};

  // A typed ROI beyond the frame is refused; a typed line outside the ROI is clamped.
  MessageBoxes boxes;
  dlg.SetDlgItemText(1297, "500");
  dlg.OnSetRoi();
  dlg.SetDlgItemText(1214, "3");
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1214, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg.GetDlgItem(1214)->m_hWnd));
  EXPECT_EQ(dlg.m_nLine, 10);
  EXPECT_EQ(boxes.texts,
            (std::vector<CString>{"Setting out of range, please reset !", "Set value is out of ROI range"}));
  dlg.SendMessage(WM_CLOSE);

  // Closed, the window keeps no histogram: shown again with no frame coming,
  // a click on "X Odd" draws an empty chart.
  StopFeeding();
  dlg.ShowWindow(SW_SHOW);
  QWidget* odd = dlg.GetDlgItem(1303)->GetClientWidget();
  ASSERT_NE(odd, nullptr);
  QTest::mouseClick(odd, Qt::LeftButton, {}, QPoint(5, odd->height() / 2));
  PumpMessages();
  EXPECT_EQ(dlg.m_nStatMode, 1);
  EXPECT_EQ(std::accumulate(dlg.m_chart.m_pGrayHist, dlg.m_chart.m_pGrayHist + 256, int64_t{0}), 0);
  dlg.ShowWindow(SW_HIDE);
}

TEST_F(AnalysisWindows, RoiBadPixelTrapsTheFrameOfTheHit) {
  CROIBadPixelDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  onFrame = [&] { dlg.NotifyFrame(); };
  host->onStop = [&] {
    feeding = false;
    doc->StopGrabThreadProc();
  };
  StartGrab();
  dlg.Open();
  EXPECT_TRUE(dlg.GetDlgItem(1384)->IsWindowVisible());  // "Gray"
  // The hit table lies in list 1394, 2 pixels beyond its client area on every side.
  CWnd* list = dlg.GetDlgItem(1394);
  ASSERT_TRUE(dlg.m_table.GetParent() && list);
  EXPECT_EQ(dlg.m_table.GetParent()->m_hWnd, list->m_hWnd);
  EXPECT_TRUE(list->IsWindowVisible());
  EXPECT_TRUE(dlg.m_table.IsWindowVisible());
  CRect client, table;
  list->GetClientRect(&client);
  dlg.m_table.GetWindowRect(&table);
  list->ScreenToClient(&table);
  EXPECT_EQ(table, CRect(-2, -2, client.right + 2, client.bottom + 2));
  // Quadrant "A" (0, 0, 124, 32); values above 254 are hits.
  for (auto [id, text] : {std::pair{1299, "0"}, std::pair{1300, "254"}}) {
    dlg.SetDlgItemText(id, text);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg.GetDlgItem(id)->m_hWnd));
  }
  EXPECT_EQ(dlg.m_thresholds.Interval(0), std::pair(0, 254));
  dlg.CheckRadioButton(1395, 1399, 0);
  dlg.CheckDlgButton(1399, BST_UNCHECKED);
  dlg.CheckDlgButton(1395, BST_CHECKED);
  dlg.OnStart();
  ASSERT_TRUE(WaitFor([&] { return host->stops > 0 && !dlg.Searching() && dlg.GetDlgItem(1392)->IsWindowEnabled(); }));
  StopFeeding();
  EXPECT_EQ(dlg.m_rcScan.right, 124);
  EXPECT_EQ(dlg.m_rcScan.bottom, 32);
  const analysis::BadPixelRows& hits = dlg.m_table.m_rows;
  ASSERT_GT(hits.count, 0);
  EXPECT_EQ(dlg.m_table.m_list.GetItemCount(), hits.count);
  // The document's frame is the trapped one: every hit is 255 there.
  const auto v = ViewOf(doc->rawImage);
  int expected = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 124; ++x) expected += v.sample(x, y, 0) > 254;
  EXPECT_EQ(hits.count, expected);
  for (int i = 0; i < hits.count; ++i) {
    EXPECT_EQ(v.sample(hits.rows[i].col, hits.rows[i].row, 0), 255u);
    EXPECT_EQ(hits.rows[i].size, 0);
  }
  CString average;
  dlg.GetDlgItem(1400)->GetWindowText(average);
  EXPECT_NE(average, "0");
  Shoot(dlg, "roi_bad_pixel.png");
  dlg.SendMessage(WM_CLOSE);
  EXPECT_EQ(dlg.m_table.m_rows.count, 0);
  EXPECT_EQ(host->paints, 1);  // the main view repaints without the search
}

// A search that finds nothing shows the mean of its area of the frames it
// examines, runs until the window goes, and ends with it.
TEST_F(AnalysisWindows, RoiBadPixelSearchEndsWithTheWindow) {
  auto dlg = std::make_unique<CROIBadPixelDlg>();
  dlg->Attach(host.get());
  ASSERT_TRUE(dlg->CreateHidden(nullptr));
  onFrame = [&] { dlg->NotifyFrame(); };
  StartGrab();
  dlg->Open();
  for (auto [id, text] : {std::pair{1299, "0"}, std::pair{1300, "255"}}) {
    dlg->SetDlgItemText(id, text);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)->m_hWnd));
  }
  dlg->CheckDlgButton(1399, BST_UNCHECKED);
  dlg->CheckDlgButton(1397, BST_CHECKED);  // "D": columns 124 ... 247, rows 32 ... 63
  dlg->OnStart();
  ASSERT_TRUE(dlg->Searching());
  // The camera's frames differ only in their counter, in the first row.
  int64_t sum = 0;
  {
    std::lock_guard<std::mutex> hold(doc->imageLock);
    const auto v = ViewOf(doc->rawImage);
    for (int y = 32; y < 64; ++y)
      for (int x = 124; x < 248; ++x) sum += v.sample(x, y, 0);
  }
  const CString mean(std::to_string(sum / (124 * 32)).c_str());
  CString average;
  EXPECT_TRUE(WaitFor([&] {
    PumpMessages();
    dlg->GetDlgItem(1400)->GetWindowText(average);
    return average == mean;
  })) << average << " | " << mean;
  // Header clicks on the hit table while the search runs sort nothing of the worker's.
  for (int column : {1, 2, 2}) dlg->m_table.OnColumnClick(column);
  EXPECT_EQ(dlg->m_table.m_rows.count, 0);
  EXPECT_TRUE(dlg->Searching());
  StopFeeding();
  dlg->DestroyWindow();
  EXPECT_FALSE(dlg->Searching());
}

// Start with the default area (All, 0, 0, 1000 x 1000) on the 248 x 64 frames
// of a running grab, by the user's clicks: the refusal's box is up while
// frames keep arriving, its OK closes it, and the dialog goes on taking frames.
TEST_F(AnalysisWindows, RoiBadPixelRefusesAnAreaBeyondTheFrameWhileGrabbing) {
  CROIBadPixelDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  std::atomic<int> notices{0};
  onFrame = [&] {
    dlg.NotifyFrame();
    ++notices;
  };
  StartGrab();
  dlg.Open();
  ASSERT_TRUE(WaitFor([&] { return dlg.IsWindowVisible(); }));
  screen::FakeInput input(getenv("DISPLAY"));
  ASSERT_TRUE(input.ok());
  QString boxText;
  int noticesAtBox = -1;
  // Once the box is up and three more frames were offered to the dialog, its OK is clicked.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    if (!box) return;
    if (noticesAtBox < 0) {
      noticesAtBox = notices;
      boxText = box->text();
    }
    if (notices < noticesAtBox + 3) return;
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    const QPoint at = ok->mapToGlobal(ok->rect().center());
    poll.stop();
    input.Click(at.x(), at.y(), 1);
  });
  poll.start(50);
  CRect start;
  dlg.GetDlgItem(1392)->GetWindowRect(&start);
  input.Click(start.CenterPoint().x, start.CenterPoint().y, 1);
  ASSERT_TRUE(WaitFor([&] { return noticesAtBox >= 0 && !poll.isActive(); }, 20000)) << "the box did not come or stay";
  for (int i = 0; i < 20; ++i) PumpMessages();
  EXPECT_EQ(boxText, "Set value is out of range");
  EXPECT_FALSE(dlg.Searching());
  EXPECT_TRUE(dlg.GetDlgItem(1392)->IsWindowEnabled());
  // A frame offered afterwards is taken as before.
  const int seen = notices;
  EXPECT_TRUE(WaitFor([&] { return notices > seen + 2; }));
  StopFeeding();
  dlg.SendMessage(WM_CLOSE);
}

// The chart alone, filled with the histograms of a colour frame.
TEST(HistogramChartTest, ColourBarsReadOutAndZoom) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "chart", WS_POPUP | WS_VISIBLE, CRect(20, 20, 620, 320), nullptr, 0));
  CButton placeholder;
  ASSERT_TRUE(placeholder.Create("Histogram", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 300), &top, 1408));
  CHistogramChart chart;
  ASSERT_TRUE(chart.SubclassDlgItem(1408, &top));
  chart.PreSubclassWindow();
  // Three channels: blue a ramp, green around 128, red high.
  std::vector<uint8_t> bgr;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      bgr.push_back(static_cast<uint8_t>(x));
      bgr.push_back(static_cast<uint8_t>(96 + (x * y) % 64));
      bgr.push_back(static_cast<uint8_t>(200 + (x + y) % 40));
    }
  const auto view = analysis::PackedView(bgr.data(), 256, 64, 3, 8);
  analysis::HistogramSet h;
  analysis::CountHistograms(view, analysis::WholeFrame(view), analysis::GrayRule::Integer, h);
  {
    std::lock_guard<std::mutex> hold(chart.m_csHist);
    chart.ClearBlock();
    for (int i = 0; i < 256; ++i) {
      chart.m_pRedHist[i] = static_cast<int64_t>(h.red()[i]);
      chart.m_pGreenHist[i] = static_cast<int64_t>(h.green()[i]);
      chart.m_pBlueHist[i] = static_cast<int64_t>(h.blue()[i]);
      chart.m_pGrayHist[i] = static_cast<int64_t>(h.gray()[i]);
    }
  }
  chart.m_nChannels = 3;
  chart.Invalidate(FALSE);
  QImage shot = Shoot(top, "histogram_chart_colour.png");
  const CRect plot(chart.PlotRect());
  ASSERT_GT(plot.Width(), 100);
  EXPECT_EQ(chart.CountMax(), *std::max_element(h.gray(), h.gray() + 256));

  // The read-out names the colour arrays, or Y, Cr, Cb for a converted image.
  const CPoint inside(plot.left + 1, plot.bottom - 2);
  CString tip = chart.TipTextAt(inside);
  EXPECT_EQ(tip, CString("X:0\nRed:0\nGreen:0\nBlue:64\nGray:0\n"));
  chart.m_bYCbCr = true;
  EXPECT_EQ(chart.TipTextAt(inside), CString("X:0\nCb:0\nCr:0\nY:64\nGray:0\n"));
  chart.m_nChannels = 1;
  EXPECT_EQ(chart.TipTextAt(inside), CString("X:0\nGray:0\n"));
  EXPECT_EQ(chart.TipTextAt(CPoint(0, 0)), "");
  chart.m_nChannels = 4;
  chart.m_bYCbCr = false;
  chart.m_bShowRed = chart.m_bShowGreen = false;
  EXPECT_EQ(chart.TipTextAt(inside), CString("X:0\nBlue:64\nClear:0\nGray:0\n"));

  // Held down and moved, the left button shows the read-out in a tip, black
  // on white, one line per count; its release takes the tip away.
  chart.m_nChannels = 3;
  chart.m_bShowRed = chart.m_bShowGreen = true;
  QWidget* plotWidget = chart.GetClientWidget();
  ASSERT_NE(plotWidget, nullptr);
  auto shownTip = []() -> QLabel* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && (l->windowFlags() & Qt::ToolTip) && l->isVisible()) return l;
    return nullptr;
  };
  QTest::mousePress(plotWidget, Qt::LeftButton, {}, QPoint(inside.x, inside.y));
  QTest::mouseMove(plotWidget, QPoint(inside.x, inside.y - 1));
  ASSERT_TRUE(WaitFor([&] { return shownTip() != nullptr; }, 2000));
  QLabel* label = shownTip();
  EXPECT_EQ(label->text(), QString("X:0\nRed:0\nGreen:0\nBlue:64\nGray:0"));
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  QTest::mouseRelease(plotWidget, Qt::LeftButton, {}, QPoint(inside.x, inside.y - 1));
  EXPECT_TRUE(WaitFor([&] { return shownTip() == nullptr; }, 2000));

  // Zoom: at 4 the plot shows a quarter of the bins, starting at the left.
  chart.m_nChannels = 3;
  chart.m_bShowRed = chart.m_bShowGreen = true;
  chart.m_nZoom = 4;
  chart.ApplyZoom();
  chart.Invalidate(FALSE);
  Shoot(top, "histogram_chart_zoom4.png");
  EXPECT_EQ(chart.FirstBin(), 0);
  EXPECT_NEAR(chart.EndBin(), 64, 1);
}

// The profile panes' drawing of the row and the column through the click.
TEST_F(AnalysisWindows, LineProfilesOfTheClickedPoint) {
  StartGrab();
  StopFeeding();
  doc->StopGrabThreadProc();
  const auto v = ViewOf(doc->rawImage);
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/grabstudio_analysis";
  struct Case {
    CWaveformWnd* pane;
    int w, h;
    const char* file;
  };
  CWaveformXWnd horizontal;
  CWaveformYWnd vertical;
  vertical.m_nDrawMode = 1;  // lines
  for (const Case& c : {Case{&horizontal, 600, 160, "profile_horizontal.png"}, Case{&vertical, 220, 200, "profile_vertical.png"}}) {
    c.pane->Attach(host.get());
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, c.w, c.h));
    CBitmap* old = dc.SelectObject(&bitmap);
    c.pane->Draw(dc, CRect(0, 0, c.w, c.h));
    dc.SelectObject(old);
    ASSERT_TRUE(bitmap.Image());
    QDir().mkpath(dir);
    EXPECT_TRUE(bitmap.Image()->save(dir + "/" + c.file));
    const auto& samples = c.pane->m_last.samples;
    ASSERT_GT(samples.size(), 10u) << c.file;
    for (const auto& s : samples) {
      const int x = c.pane == &horizontal ? s.position / 2 : 50;
      const int y = c.pane == &horizontal ? 20 : s.position / 2;
      ASSERT_EQ(s.values[0], static_cast<int>(v.sample(x, y, 0))) << c.file << " " << s.position;
    }
  }
  // Horizontal: two samples per image column, up to the image's right edge.
  EXPECT_EQ(horizontal.m_last.samples.back().position, 495);
  EXPECT_EQ(horizontal.m_last.lastPixel, 247);
  // The vertical pane covers the 64 rows shown 2 : 1 from below its labels.
  EXPECT_EQ(vertical.m_last.samples.back().position, 127);
  // A click below the image gives no profile.
  host->click = {100, 150};
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 600, 160);
  CBitmap* old = dc.SelectObject(&bitmap);
  horizontal.Draw(dc, CRect(0, 0, 600, 160));
  dc.SelectObject(old);
  EXPECT_TRUE(horizontal.m_last.samples.empty());
}

// Clicks the menu row `row` of `rows` equal rows of the popup shown on top.
void ClickPopupRow(int row, int rows, bool hoverOnly) {
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  const int height = (popup->height() - 2) / rows;
  const QPoint at(popup->width() / 2, 1 + row * height + height / 2);
  QTest::mouseMove(popup->windowHandle(), at);
  if (!hoverOnly) QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, at);
}

// The vertical pane docked at the right of a frame: its samples stand at the
// image window's rows less the pane's caption bar, and its context menu's
// "Mode" / "Line" and "Adaptive" are chosen with the mouse.
TEST_F(AnalysisWindows, DockedVerticalProfileAndItsMenuByClicks) {
  StartGrab();
  StopFeeding();
  doc->StopGrabThreadProc();
  const auto v = ViewOf(doc->rawImage);
  auto* profiles = new CFrameWnd;
  ASSERT_TRUE(profiles->Create(nullptr, "Profiles", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 500)));
  CWaveformYWnd pane;
  pane.Attach(host.get());
  ASSERT_TRUE(pane.Create("Vertical Line Profile", profiles, CRect(0, 0, 100, 200), TRUE, 0x8016,
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_RIGHT));
  pane.EnableDocking(CBRS_ALIGN_RIGHT);
  profiles->EnableDocking(CBRS_ALIGN_ANY);
  profiles->DockPane(&pane);
  profiles->ShowPane(&pane, TRUE, FALSE, FALSE);
  profiles->ShowWindow(SW_SHOW);
  ASSERT_TRUE(WaitFor([&] { return pane.GetCaptionHeight() > 0 && !pane.m_last.samples.empty(); }));
  pane.Invalidate(FALSE);
  PumpMessages();
  const int caption = pane.GetCaptionHeight();
  // The image window shows the frame 2 : 1 from its corner, 128 rows high, and
  // the click lies on column 50.
  const auto& samples = pane.m_last.samples;
  ASSERT_GT(samples.size(), 10u);
  for (const auto& s : samples)
    ASSERT_EQ(s.values[0], static_cast<int>(v.sample(50, (s.position + caption) / 2, 0))) << s.position;
  EXPECT_EQ(samples.back().position, 127 - caption);
  Shoot(*profiles, "profile_vertical_docked.png");

  // A right click opens the menu; "Mode" opens its submenu, "Line" is clicked.
  QWidget* client = pane.GetClientWidget();
  ASSERT_NE(client, nullptr);
  auto rightClick = [&] {
    const QPoint at = client->mapTo(client->window(), QPoint(client->width() / 2, client->height() / 2));
    QTest::mouseClick(client->window()->windowHandle(), Qt::RightButton, {}, at);
  };
  QTimer::singleShot(100, [] {
    ClickPopupRow(4, 6, true);  // "Mode"
    QTimer::singleShot(100, [] { ClickPopupRow(1, 2, false); });  // "Bar", "Line"
  });
  rightClick();
  EXPECT_TRUE(WaitFor([&] { return pane.m_nDrawMode == 1; }));
  QTimer::singleShot(100, [] { ClickPopupRow(5, 6, false); });  // "Adaptive"
  rightClick();
  EXPECT_TRUE(WaitFor([&] { return pane.m_bAdaptive; }));
  pane.DestroyWindow();
  profiles->DestroyWindow();  // the frame deletes itself
}

// The panes' menus on a colour frame: which items are offered and checked,
// and what choosing one changes.
TEST_F(AnalysisWindows, LineProfileMenus) {
  Open(3);
  StartGrab();
  StopFeeding();
  CWaveformXWnd horizontal;
  CWaveformYWnd vertical;
  struct Case {
    CWaveformWnd* pane;
    UINT red, clear, bar, line, adaptive;
    CRect place;
  };
  for (const Case& c : {Case{&horizontal, 32917, 32958, 32992, 32993, 33004, {10, 10, 610, 170}},
                        Case{&vertical, 32923, 32960, 32994, 32995, 33007, {10, 200, 230, 400}}}) {
    c.pane->Attach(host.get());
    ASSERT_TRUE(c.pane->CreateEx(0, nullptr, "profile", WS_POPUP | WS_VISIBLE, c.place, nullptr, 0));
    std::map<UINT, UINT> states;
    auto choose = [&](UINT command) {
      SetMenuTrackHook([&](CMenu* menu, CPoint, CWnd*) -> UINT {
        for (UINT id : {c.red, c.clear, c.bar, c.line, c.adaptive}) states[id] = menu->GetMenuState(id, MF_BYCOMMAND);
        return command;
      });
      c.pane->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.pane->m_hWnd), MAKELPARAM(100, 50));
      PumpMessages();
      SetMenuTrackHook(nullptr);
    };
    choose(c.line);
    EXPECT_FALSE(states[c.red] & MF_GRAYED) << c.red;
    EXPECT_TRUE(states[c.red] & MF_CHECKED) << c.red;
    EXPECT_TRUE(states[c.clear] & MF_GRAYED) << c.clear;  // three channels
    EXPECT_FALSE(states[c.clear] & MF_CHECKED) << c.clear;
    EXPECT_TRUE(states[c.bar] & MF_CHECKED) << c.bar;
    EXPECT_EQ(c.pane->m_nDrawMode, 1);
    choose(c.red);
    EXPECT_TRUE(states[c.line] & MF_CHECKED) << c.line;
    EXPECT_FALSE(c.pane->m_bShowRed);
    choose(c.adaptive);
    EXPECT_FALSE(states[c.red] & MF_CHECKED) << c.red;
    EXPECT_TRUE(c.pane->m_bAdaptive);
    // The other pane's commands are not this one's.
    choose(c.pane == &horizontal ? 32925 : 32919);
    EXPECT_TRUE(c.pane->m_bShowBlue);
  }
  Shoot(horizontal, "profile_horizontal_menu.png");
  Shoot(vertical, "profile_vertical_menu.png");
}

TEST_F(AnalysisWindows, PixelCaptureSettingsRecordsAndTheirFile) {
  PixelCaptureSettings settings;
  settings.channelMode = 3;
  CPixelCaptureDlg dlg;
  dlg.Attach(&settings, host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  dlg.ShowWindow(SW_SHOW);
  settings.column = 12;
  settings.row = 7;
  dlg.ShowCapturePoint();
  CString x;
  dlg.GetDlgItem(1328)->GetWindowText(x);
  EXPECT_EQ(x, "12");
  {
    // Three channels with none ticked cannot start.
    MessageBoxes boxes;
    for (int id : {1327, 1336, 1337}) dlg.CheckDlgButton(id, BST_UNCHECKED);
    dlg.OnStart();
    EXPECT_EQ(boxes.texts, std::vector<CString>{"Select the pixel capture type"});
    EXPECT_FALSE(settings.armed);
  }
  dlg.CheckDlgButton(1327, BST_CHECKED);
  dlg.SetDlgItemText(1295, "200");
  dlg.OnStart();
  EXPECT_TRUE(settings.armed);
  EXPECT_EQ(settings.channelThreshold[1], 200);
  EXPECT_FALSE(dlg.GetDlgItem(1334)->IsWindowEnabled());
  // The engine's records, listed and saved as time and pixel text per line.
  {
    std::lock_guard<std::mutex> hold(settings.recordsLock);
    settings.records = {{"12-15 10.00.01.5", "201,3,4"}, {"12-15 10.00.02.7", "230,3,4"}};
  }
  dlg.RefreshList();
  dlg.OnStop();
  // Switching from Test Image with "Slant" to another mode selects "Capture".
  dlg.OnModeTestImage();
  dlg.OnSlantType();
  EXPECT_TRUE(dlg.GetDlgItem(1420)->IsWindowVisible());
  dlg.OnMode(1343);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1347));
  Shoot(dlg, "pixel_capture.png");
  const std::string path = reference::Folder() + "/capture.txt";
  ASSERT_TRUE(dlg.SaveListTo(path));
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "12-15 10.00.01.5201,3,4\r\n12-15 10.00.02.7230,3,4\r\n");
  // A one-channel format shows only the gray condition.
  settings.channelMode = 1;
  dlg.UpdateImageFormat();
  EXPECT_FALSE(dlg.GetDlgItem(1336)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(1327)->IsWindowVisible());
  EXPECT_TRUE(dlg.GetDlgItem(1295)->IsWindowVisible());
  EXPECT_TRUE(dlg.GetDlgItem(1005)->IsWindowVisible());
  // ... and starts with its check box hidden.
  dlg.OnStart();
  EXPECT_TRUE(settings.armed);
}

TEST(RoiDisplayTest, TilesCaptionsAndZoomFit) {
  const struct {
    int index, count;
    RoiTile want;
  } tiles[] = {{0, 1, {0, 0, 1200, 900}},   {3, 4, {600, 450, 600, 450}},
               {4, 5, {400, 450, 400, 450}}, {2, 5, {800, 0, 400, 450}}};
  for (const auto& t : tiles) {
    const RoiTile got = TileOf(t.index, t.count, 1200, 900);
    EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height), std::tie(t.want.x, t.want.y, t.want.width, t.want.height))
        << t.index << "/" << t.count;
  }

  // A 16-bit three-channel frame of 64 x 32 whose pixel (x, y) holds x + 100 y.
  ScopedImage frame;
  AllocImageBuffer(frame.get(), 16, 3, 64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c)
        reinterpret_cast<uint16_t*>(frame->data + frame->stride * y)[x * 3 + c] = static_cast<uint16_t>(x + 100 * y + c);
  ScopedImage region;
  const analysis::RoiRecord last{60, 28, 63, 31};  // reaches the last pixel
  ASSERT_TRUE(PrepareRoiImage(frame.get(), last, region.get()));
  EXPECT_EQ(UpdateRoiImage(frame.get(), last, 2, region.get()), "ROI2 ,Rect(60,28,63,31)");
  double v[4];
  GetPixelValue(region.get(), v, 1, 2);
  EXPECT_EQ(v[0], 62 + 100 * 29);
  EXPECT_EQ(v[2], 62 + 100 * 29 + 2);
  GetPixelValue(frame.get(), v, 0, 0);  // the frame's region is whole again
  EXPECT_EQ(frame->header->Region().width, 64);
  const analysis::RoiRecord beyond{60, 28, 64, 31};
  EXPECT_EQ(UpdateRoiImage(frame.get(), beyond, 0, region.get()), "ROI0 ,Rect(60,28,64,31) Out of range");

  EXPECT_DOUBLE_EQ(ZoomFitFactor(400, 300, 200, 50), 2.0);
  EXPECT_DOUBLE_EQ(ZoomFitFactor(1, 1, 100000, 100000), 1.0 / 384);
  EXPECT_TRUE(ZoomFitChecked(0.5, 51, 101, 101, 201));   // larger both ways: the smaller ratio
  EXPECT_TRUE(ZoomFitChecked(49.0 / 200, 201, 50, 101, 201));  // narrower, higher: the height's
  EXPECT_FALSE(ZoomFitChecked(1.0, 201, 50, 101, 201));
}

// The ROI table editor, run modally as the main frame runs it, edited through
// its list's in-place editors.
class RoiParameterDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    path = reference::Folder() + "/ROIConfig.ini";
    std::filesystem::remove(path);
  }
  // Runs the dialog for a 64 x 64 frame with `script` inside its modal loop.
  int Run(const std::function<void(CROIParameterDlg&)>& script) {
    dlg = std::make_unique<CROIParameterDlg>();
    dlg->m_strPath = path;
    dlg->m_nImageWidth = dlg->m_nImageHeight = 64;
    QTimer::singleShot(0, [&] {
      script(*dlg);
      // A script that failed half-way still ends the modal run.
      if (dlg->m_hWnd && dlg->IsWindowVisible()) dlg->EndDialog(-2);
    });
    return static_cast<int>(dlg->DoModal());
  }
  static void Type(CROIParameterDlg& d, int row, int column, const char* text) {
    CRect rc;
    ASSERT_TRUE(d.m_list.GetCellRect(row, column, rc));
    const CPoint p = rc.CenterPoint();
    d.m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    d.m_list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    auto* edit = qobject_cast<QLineEdit*>(ListCtrlEx::CInPlaceEdit::GetInstance()->GetClientWidget());
    ASSERT_NE(edit, nullptr);
    // The editor ends when it loses the focus: it must have had it.
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }, 2000));
    edit->setText(text);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(edit, &key);
    }
    PumpMessages();
  }
  static std::vector<std::string> Row(CROIParameterDlg& d, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < 4; ++c) cells.emplace_back(d.m_list.GetItemText(row, c));
    return cells;
  }
  static void Click(CROIParameterDlg& d, int id) {
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(d.GetDlgItem(id)->m_hWnd));
  }
  std::string path;
  std::unique_ptr<CROIParameterDlg> dlg;
};

TEST_F(RoiParameterDialog, EditValidateAndSaveTheTable) {
  MessageBoxes boxes;
  const int result = Run([&](CROIParameterDlg& d) {
    // No file: one region (0, 0, 100, 100), which a 64 x 64 frame refuses.
    ASSERT_EQ(d.m_list.GetItemCount(), 1);
    EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"0", "0", "100", "100"}));
    EXPECT_EQ(d.m_list.GetExtendedStyle(), 0x25u);
    EXPECT_EQ(d.m_list.GetColumnKind(3), ListCtrlEx::kEdit);
    EXPECT_EQ(d.m_list.m_sortSettings[3].type, ListCtrlEx::kSortNumber);
    Click(d, IDOK);
    EXPECT_TRUE(d.IsWindowVisible());
    // The stop on the last pixel is accepted.
    Type(d, 0, 2, "63");
    Type(d, 0, 3, "63");
    EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"0", "0", "63", "63"}));
    // "Add" without a selection appends; with one it inserts above it.
    d.m_list.SetSelectionMark(-1);
    Click(d, 1090);
    ASSERT_EQ(d.m_list.GetItemCount(), 2);
    EXPECT_EQ(Row(d, 1), (std::vector<std::string>{"0", "0", "100", "100"}));
    Type(d, 1, 0, "5");
    d.m_list.SetSelectionMark(1);
    Click(d, 1090);
    ASSERT_EQ(d.m_list.GetItemCount(), 3);
    EXPECT_EQ(Row(d, 1)[0], "0");
    EXPECT_EQ(Row(d, 2)[0], "5");
    d.m_list.SetSelectionMark(2);
    Click(d, 1091);
    ASSERT_EQ(d.m_list.GetItemCount(), 2);
    // A negative start, then a single column (stop = start), are refused.
    Type(d, 1, 0, "-1");
    Type(d, 1, 2, "40");
    Type(d, 1, 3, "40");
    Click(d, IDOK);
    Type(d, 1, 0, "40");
    Click(d, IDOK);
    Type(d, 1, 0, "10");
    Type(d, 1, 1, "20");
    Shoot(d, "roi_parameter.png");
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(boxes.texts, (std::vector<CString>{"The size setting of ROI0 is not reasonable, please reset",
                                               "The size setting of ROI1 is not reasonable, please reset",
                                               "The size setting of ROI1 is not reasonable, please reset"}));
  const std::vector<analysis::RoiRecord> want = {{0, 0, 63, 63}, {10, 20, 40, 40}};
  EXPECT_EQ(dlg->m_rois, want);
  EXPECT_EQ(analysis::LoadRoiTable(path), want);
  auto keys = reference::Run("ini " + path);
  std::map<std::string, std::string> got;
  for (auto& [name, rest] : keys) got[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
  EXPECT_EQ(got["ROICount"], "2");
  EXPECT_EQ(got["ROI1StartY"], "20");
}

TEST_F(RoiParameterDialog, EmptyTableCancelAndRemoveWithoutSelection) {
  analysis::SaveRoiTable(path, {});
  MessageBoxes boxes;
  // Cancel keeps the file as it was.
  EXPECT_EQ(Run([&](CROIParameterDlg& d) {
              EXPECT_EQ(d.m_list.GetItemCount(), 0);
              d.m_list.SetSelectionMark(-1);
              Click(d, 1091);
              Click(d, 1090);
              Click(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(boxes.texts, std::vector<CString>{"Select the row that you want to delete"});
  EXPECT_TRUE(analysis::LoadRoiTable(path).empty());
  // Confirming the empty table writes a count of 0.
  EXPECT_EQ(Run([&](CROIParameterDlg& d) { Click(d, IDOK); }), IDOK);
  EXPECT_TRUE(dlg->m_rois.empty());
  EXPECT_TRUE(analysis::LoadRoiTable(path).empty());
}

// The texts of the visible channel buttons (1321-1325), from the left.
std::string ChannelButtonsFromLeft(CDialog& dlg) {
  std::vector<std::pair<int, std::string>> shown;
  for (int id = 1321; id <= 1325; ++id) {
    CWnd* b = dlg.GetDlgItem(id);
    if (!b || !b->IsWindowVisible()) continue;
    CRect rc;
    b->GetWindowRect(&rc);
    CString text;
    b->GetWindowText(text);
    shown.emplace_back(rc.left, std::string(text));
  }
  std::sort(shown.begin(), shown.end());
  std::string names;
  for (const auto& [left, text] : shown) names += (names.empty() ? "" : " ") + text;
  return names;
}

TEST_F(AnalysisWindows, HistogramDialogOnAColourGrab) {
  Open(3);
  CHistogramAnalyticsDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  onFrame = [&] { dlg.NotifyNewFrame(); };
  StartGrab();
  ASSERT_EQ(doc->rawImage->channels, 3);
  dlg.Toggle();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= 6 && dlg.m_chart.m_nChannels == 3; }));
  auto* selector = static_cast<CComboBox*>(dlg.GetDlgItem(1005));
  ASSERT_TRUE(WaitFor([&] { return selector->GetCount() == 3; }));
  CString entry;
  selector->GetLBText(2, entry);
  EXPECT_EQ(entry, "Red");
  // The red channel (sample 2) selected: its frame statistics.
  selector->SetCurSel(2);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1005, CBN_SELCHANGE), reinterpret_cast<LPARAM>(selector->m_hWnd));
  EXPECT_EQ(dlg.m_nChannelSel, 2);
  ASSERT_TRUE(WaitFor([&] { return dlg.IsDlgButtonChecked(1321) && dlg.GetDlgItem(1321)->IsWindowVisible(); }));
  StopFeeding();
  doc->StopGrabThreadProc();
  WaitFor([] { return false; }, 300);
  const int shown = dlg.m_nShown;
  dlg.NotifyNewFrame();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= shown + 3; }));
  const auto v = ViewOf(doc->rawImage);
  EXPECT_EQ(dlg.m_statFrame, analysis::RegionStats(v, analysis::WholeFrame(v), 2));
  EXPECT_EQ(ChannelButtonsFromLeft(dlg), "Red Green Blue Gray");
  Shoot(dlg, "histogram_dialog_colour.png");
  dlg.SendMessage(WM_CLOSE);
}

// The ROI statistics dialog places its channel buttons in an order of its own.
TEST_F(AnalysisWindows, RoiStatisticsChannelButtonsOfAColourGrab) {
  Open(3);
  CROIAnalyticsDlg dlg;
  dlg.Attach(host.get());
  ASSERT_TRUE(dlg.CreateHidden(nullptr));
  onFrame = [&] { dlg.NotifyRoiFrame(); };
  StartGrab();
  dlg.Open();
  ASSERT_TRUE(WaitFor([&] { return dlg.m_nShown >= 6 && dlg.GetDlgItem(1321)->IsWindowVisible(); }));
  StopFeeding();
  doc->StopGrabThreadProc();
  EXPECT_EQ(ChannelButtonsFromLeft(dlg), "Red Blue Green Gray");
  EXPECT_FALSE(dlg.GetDlgItem(1324)->IsWindowVisible());  // no "Clear" for three channels
  Shoot(dlg, "roi_statistics_colour.png");
  dlg.SendMessage(WM_CLOSE);
}

// The main frame's member: every window created hidden, the notices reaching
// the windows in use.
TEST_F(AnalysisWindows, AllWindowsOfTheMainFrame) {
  PixelCaptureSettings capture;
  LengthSettings lengths;
  AnalysisToolWindows windows;
  ASSERT_TRUE(windows.Create(nullptr, host.get(), &capture, &lengths, [] {}));
  EXPECT_FALSE(windows.histogram.IsWindowVisible());
  onFrame = [&] { windows.NotifyNewFrame(); };
  StartGrab();
  windows.histogram.Toggle();
  windows.roiStatistics.Open();
  ASSERT_TRUE(WaitFor([&] { return windows.histogram.m_nShown >= 3 && windows.roiStatistics.m_nShown >= 3; }));
  EXPECT_EQ(windows.advancedHistogram.m_nShown, 0);  // not in use: no notices
  windows.NotifyPoint(70, 20);
  ASSERT_TRUE(WaitFor([&] { return windows.histogram.m_nColumn == 70 && windows.roiStatistics.m_nColumn == 70; }));
  windows.NotifyFormatChanged();
  StopFeeding();
  windows.histogram.SendMessage(WM_CLOSE);
  windows.roiStatistics.SendMessage(WM_CLOSE);
}

}  // namespace
}  // namespace grabstudio
