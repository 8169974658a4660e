/*
 * Shows a histogram chart beside statistics of one line, one column and the whole frame. A
 * new-frame message starts the worker if needed; the worker copies the displayed image into the
 * shared g_pAnalysisImage, runs four passes over it and posts their results to the window's
 * thread, which fills the controls. Locks nest in the order frame lock, g_csAnalysisImage, the
 * chart's m_csHist. A busy flag hands a statistics result between the threads: the worker sets it
 * before writing, the window's thread clears it after showing the values. Closing stops the worker
 * and hides the window, ready for the next Toggle.
 */
#include "histogram_dialog.h"

#include <chrono>
#include <cstdlib>

namespace grabstudio {

using namespace mfc;

namespace {

constexpr int kStatsBase = 1227;  // id = 1227 + 3 x row + column
const UINT kChannelButtons[5] = {1321, 1322, 1323, 1324, 1325};  // Red, Blue, Green, Clear, Gray

}  // namespace

BEGIN_MESSAGE_MAP(CHistogramAnalyticsDlg, CBaseDialogEx)
  ON_MESSAGE(WM_ANALYSIS_POINT, OnSetPoint)
  ON_MESSAGE(WM_ANALYSIS_NEW_FRAME, OnNewFrame)
  ON_MESSAGE(WM_ANALYSIS_REFRESH, OnRefreshProfiles)
  ON_MESSAGE(WM_ANALYSIS_FORMAT, OnUpdateFormat)
  ON_MESSAGE(WM_LINE_STATS_READY, OnLineStatsReady)
  ON_MESSAGE(WM_COLUMN_STATS_READY, OnColumnStatsReady)
  ON_MESSAGE(WM_FRAME_STATS_READY, OnFrameStatsReady)
  ON_MESSAGE(WM_FRAME_TAKEN, OnFrameTaken)
  ON_MESSAGE(WM_HISTOGRAM_READY, OnHistogramReady)
  ON_CBN_SELCHANGE(1005, OnSelChangeChannel)
  ON_BN_CLICKED(1090, OnZoomIn)
  ON_BN_CLICKED(1091, OnZoomOut)
  ON_CONTROL_RANGE(BN_CLICKED, 1321, 1325, OnChannelButton)
  ON_EN_KILLFOCUS(1214, OnKillFocusLine)
  ON_EN_KILLFOCUS(1215, OnKillFocusColumn)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_CONTROL_RANGE(CN_COMMAND, 32819, 32822, OnToggleHistogram)
  ON_CONTROL_RANGE(CN_COMMAND, 32962, 32962, OnToggleHistogram)
  ON_UPDATE_COMMAND_UI_RANGE(32819, 32822, OnUpdateHistogramItem)
  ON_UPDATE_COMMAND_UI_RANGE(32962, 32962, OnUpdateHistogramItem)
END_MESSAGE_MAP()

namespace {

constexpr UINT kHistogramMenu = 325;
// Red, green and blue must stay consecutive in this order, because OnUpdateHistogramItem uses id -
// ID_SHOW_RED as an index into its names. Clear lies outside that range and has its own message
// map entries.
constexpr UINT ID_SHOW_RED = 32819, ID_SHOW_GREEN = 32820, ID_SHOW_BLUE = 32821, ID_SHOW_GRAY = 32822,
               ID_SHOW_CLEAR = 32962;

void RegisterHistogramMenu() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMenu(kHistogramMenu, {{"Popup", 0, MF_POPUP,
                                   {{"Red", ID_SHOW_RED},
                                    {"Green", ID_SHOW_GREEN},
                                    {"Blue", ID_SHOW_BLUE},
                                    {"Clear", ID_SHOW_CLEAR},
                                    {"Gray", ID_SHOW_GRAY}}}});
  });
}

}  // namespace

CHistogramAnalyticsDlg::CHistogramAnalyticsDlg(UINT templateId, AnalysisUser user, const char* caption, CWnd* parent)
    : CBaseDialogEx(templateId, parent), m_user(user), m_strCaption(caption) {}

// Destroying a joinable std::thread ends the program, and the worker uses this object, so it is
// joined first.
CHistogramAnalyticsDlg::~CHistogramAnalyticsDlg() { StopWorker(); }

BOOL CHistogramAnalyticsDlg::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

void CHistogramAnalyticsDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, 1214, m_editLine);
  DDX_Control(dx, 1215, m_editColumn);
  DDX_Control(dx, 1356, m_staticZoom);
  if (GetDlgItem(1325)) {  // the advanced dialog has no channel buttons
    DDX_Control(dx, 1321, m_btnRed);
    DDX_Control(dx, 1322, m_btnBlue);
    DDX_Control(dx, 1323, m_btnGreen);
    DDX_Control(dx, 1324, m_btnClear);
    DDX_Control(dx, 1325, m_btnGray);
  }
  DDX_Control(dx, 1408, m_chart);
}

BOOL CHistogramAnalyticsDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  if (m_pDoc) ApplyDialogFont(*this, *m_pDoc);
  SetTitle(m_strCaption);
  CenterWindow();
  m_chart.Attach(m_pDoc);
  m_chart.PreSubclassWindow();
  m_nColumn = m_nLine = 0;
  m_editLine.SetWindowText("0");
  m_editColumn.SetWindowText("0");
  for (int& a : m_nAverage) a = 0;
  if (m_user == AnalysisUser::Histogram) {
    if (!m_pDoc || !m_pDoc->ToolbarReduced()) {
      m_bMinBox = m_bMaxBox = TRUE;
      LayoutCaption();
      OnNcPaint();
      CRect client;
      GetClientRect(&client);
      // m_layout is still empty here, so OnSize passes this to the base class and moves no
      // control.
      SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    GetWindowRect(&m_rcInitial);
    // Entry 0 is the window, the rest its children in window order, in screen coordinates. OnSize
    // walks the children in the same order and relies on the match.
    m_layout.assign(1, m_rcInitial);
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      CRect rc;
      child->GetWindowRect(&rc);
      m_layout.push_back(rc);
    }
  }
  CButton* buttons[5] = {&m_btnRed, &m_btnBlue, &m_btnGreen, &m_btnClear, &m_btnGray};
  for (int i = 0; i < 5 && HasChannelButtons(); ++i) {
    CRect rc;
    buttons[i]->GetWindowRect(&rc);
    // Measured before LayoutChannelButtons moves the buttons: a span is the width plus a gap of 10
    // pixels.
    m_nBtnSpan[i] = rc.Width() + 10;
  }
  SyncChannelButtons();
  return TRUE;
}

// ---------------------------------------------------------------------------
// The main frame's side.

void CHistogramAnalyticsDlg::Toggle() {
  if (!m_pDoc) return;
  if (!m_bActive) {
    ShowWindow(SW_SHOW);
    // OnNewFrame starts the worker only while this is set, so it must be true by the time the
    // messages posted below are handled.
    m_bActive = TRUE;
    SetAnalysisUserActive(m_user, true);
    PostMessage(WM_ANALYSIS_FORMAT);
    PostMessage(WM_ANALYSIS_NEW_FRAME);
    PostMessage(WM_ANALYSIS_REFRESH);
  } else {
    PostMessage(WM_CLOSE);
  }
}

// Shown exactly while in use; the flag, unlike the window's state, can be
// read from the thread that grabs.
void CHistogramAnalyticsDlg::NotifyNewFrame() {
  if (m_hWnd && m_bActive) PostMessage(WM_ANALYSIS_NEW_FRAME);
}

void CHistogramAnalyticsDlg::NotifyPoint(int x, int y) {
  if (m_hWnd && m_bActive) PostMessage(WM_ANALYSIS_POINT, static_cast<WPARAM>(x), static_cast<LPARAM>(y));
}

// ---------------------------------------------------------------------------
// Worker.

void CHistogramAnalyticsDlg::StartWorker() {
  // StopWorker sets the stop event even when no worker is there to take it, so leftovers are
  // cleared before the new thread waits. Events meant for the new worker must be set after this
  // call.
  m_hEvents.ResetAll();
  m_bRunning = true;
  WorkerStarting();
  m_hThread = std::thread([this] { ThreadProc(); });
}

// Both signals are needed: the event wakes a worker blocked in Wait, and m_bRunning ends the loops
// of a busy one. The caller must hold none of the locks the worker takes, or the join could wait
// forever.
void CHistogramAnalyticsDlg::StopWorker() {
  m_hEvents.Set(PassEvents::kStop);
  m_bRunning = false;
  if (m_hThread.joinable()) m_hThread.join();
}

void CHistogramAnalyticsDlg::ThreadProc() {
  m_bRunning = true;
  while (m_bRunning) {
    const int r = m_hEvents.Wait();
    if (r == PassEvents::kNewFrame)
      TakeFrame();
    else if (r < PassEvents::kStop)
      RunPass(r - 1);
    else
      m_bRunning = false;
    // The frame pass and the stop leave no further pass to drain. After a new frame, TakeFrame has
    // set the pass events, so the loop below runs histogram, line, column and frame in turn before
    // Wait can pick up another frame.
    if (r > PassEvents::kColumn) continue;
    // Drain the higher events once each, in index order.
    for (int i = r + 1; i < PassEvents::kCount && m_bRunning;) {
      const int k = m_hEvents.Poll(i);
      if (k < 0) break;
      if (k == PassEvents::kStop)
        m_bRunning = false;
      else
        RunPass(k - 1);
      i = k + 1;
    }
  }
}

// Size, channel count, bit scale and pixels are read under one hold of the frame lock, so they
// belong to the same frame. channelsChanged compares with the count of the call before and is set
// even when the copy fails and false is returned.
bool CHistogramAnalyticsDlg::CopyShownFrame(bool& channelsChanged) {
  bool copied = false;
  {
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    const ImageBuffer* raw = m_pDoc->RawFrame();
    m_nWidth = raw ? raw->width : 0;
    m_nHeight = raw ? raw->height : 0;
    const int channels = raw ? raw->channels : 0;
    channelsChanged = channels != m_chart.m_nChannels;
    m_chart.m_nChannels = channels;
    TakeBufferScale();
    std::lock_guard<std::mutex> image(g_csAnalysisImage);
    copied = SnapshotImage(m_pDoc->DisplayImage(), g_pAnalysisImage);
    // After a failed copy the buffer is dropped, so the passes do not go on measuring an older
    // frame.
    if (!copied) ReleaseImageBuffer(g_pAnalysisImage);
  }
  // Told with no lock held: the message waits for the window thread, which
  // may itself be taking these locks or joining this worker.
  if (!copied) m_pDoc->OutputMessage(kMemoryShort);
  return copied;
}

void CHistogramAnalyticsDlg::TakeBufferScale() {
  // Without a result the chart keeps its number of extra bits, and with it the number of bins.
  if (auto extra = analysis::ExtraBitsOfBuffer(m_pDoc->BufferBits(), m_pDoc->ColorCode()))
    m_chart.m_nExtraBits = *extra;
}

void CHistogramAnalyticsDlg::TakeFrame() {
  if (!m_pDoc || !m_bActive) return;
  bool changed = false;
  const bool copied = CopyShownFrame(changed);
  // With lParam 1 the window checks line and column against the new size; with 0, as below, it
  // places the channel buttons again.
  if (copied) PostMessage(WM_FRAME_TAKEN, 0, 1);
  // Set after a failed copy too: ComputeHistogram then clears the chart, as no image is present.
  for (int e = PassEvents::kHistogram; e <= PassEvents::kFrame; ++e) m_hEvents.Set(e);
  if (copied && changed) PostMessage(WM_FRAME_TAKEN, 0, 0);
}

void CHistogramAnalyticsDlg::RunPass(int pass) {
  {
    // Held for the whole pass, so the image cannot be replaced while it is read. The pause at the
    // end comes after the release and gives other threads a chance to take the lock.
    std::lock_guard<std::mutex> image(g_csAnalysisImage);
    const analysis::FrameView view = ViewOf(g_pAnalysisImage);
    const analysis::PixelRect all = Span(view);
    switch (pass) {
      case 0:
        // This pass writes m_nAverage, which OnFrameStatsReady reads, so it is skipped while a
        // frame result is still waiting to be shown.
        if (!m_bFrameBusy) ComputeHistogram(view);
        break;
      case 1:
        // The exchange tests and sets in one step. If the flag was already set, the window's
        // thread has yet to show m_statLine, which must not be overwritten, so the pass is
        // skipped.
        if (m_bLineBusy.exchange(true)) break;
        m_statLine = m_bRunning ? analysis::LineStats(view, m_nLine, m_nChannelSel, all, &m_bRunning)
                                : analysis::kNoStats;
        PostMessage(WM_LINE_STATS_READY);
        break;
      case 2:
        if (m_bColumnBusy.exchange(true)) break;
        m_statColumn = m_bRunning ? analysis::ColumnStats(view, m_nColumn, m_nChannelSel, all, &m_bRunning)
                                  : analysis::kNoStats;
        PostMessage(WM_COLUMN_STATS_READY);
        break;
      case 3:
        if (m_bFrameBusy.exchange(true)) break;
        ComputeFrameStats(view);
        PostMessage(WM_FRAME_STATS_READY);
        break;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Counts into m_work first and takes m_csHist just to clear and copy, so a paint never has to wait
// for the count itself.
void CHistogramAnalyticsDlg::ComputeHistogram(const analysis::FrameView& view) {
  uint64_t sums[4] = {0, 0, 0, 0};
  m_work.Clear();
  analysis::CountHistograms(view, Span(view), analysis::GrayRule::Integer, m_work, nullptr, sums, &m_bRunning);
  const uint64_t n = static_cast<uint64_t>(view.width) * view.height;
  {
    std::lock_guard<std::mutex> hist(m_chart.m_csHist);
    m_chart.ClearBlock();
    // Both lists must name the channels in the same order, which is not the order of the chart's
    // block.
    const uint64_t* from[5] = {m_work.red(), m_work.green(), m_work.blue(), m_work.gray(), m_work.clear()};
    int64_t* to[5] = {m_chart.m_pRedHist, m_chart.m_pGreenHist, m_chart.m_pBlueHist, m_chart.m_pGrayHist,
                      m_chart.m_pClearHist};
    if (view.present())
      for (int c = 0; c < 5; ++c) std::copy(from[c], from[c] + analysis::kHistogramBins, to[c]);
    // Integer division drops the fraction: a sum of 1000 over 300 pixels gives 3. With no pixels
    // the averages become 0.
    for (int i = 0; i < 4; ++i) m_nAverage[i] = n ? static_cast<int>(sums[i] / n) : 0;
  }
  PostMessage(WM_HISTOGRAM_READY);
}

void CHistogramAnalyticsDlg::ComputeFrameStats(const analysis::FrameView& view) {
  m_statFrame = m_bRunning ? analysis::RegionStats(view, Span(view), m_nChannelSel, &m_bRunning)
                           : analysis::kNoStats;
}

// ---------------------------------------------------------------------------
// Notices.

LRESULT CHistogramAnalyticsDlg::OnSetPoint(WPARAM wParam, LPARAM lParam) {
  const int x = static_cast<int>(wParam), y = static_cast<int>(lParam);
  const analysis::PixelRect range = PointRange();
  // The coordinates are tested separately, with right and bottom excluded: in a range of 640 x 480
  // from 0, the point (700, 100) leaves the column alone and sets the line to 100.
  if (x >= range.left && x < range.right) {
    m_nColumn = x;
    m_editColumn.SetWindowText(DecimalText(x));
    m_hEvents.Set(PassEvents::kColumn);
    ColumnChanged();
  }
  if (y >= range.top && y < range.bottom) {
    m_nLine = y;
    m_editLine.SetWindowText(DecimalText(y));
    m_hEvents.Set(PassEvents::kLine);
  }
  return 1;
}

LRESULT CHistogramAnalyticsDlg::OnNewFrame(WPARAM, LPARAM) {
  if (!m_hThread.joinable() && m_bActive) StartWorker();
  // Set after StartWorker, whose ResetAll would discard it.
  m_hEvents.Set(PassEvents::kNewFrame);
  return 0;
}

LRESULT CHistogramAnalyticsDlg::OnRefreshProfiles(WPARAM, LPARAM) {
  m_hEvents.Set(PassEvents::kLine);
  m_hEvents.Set(PassEvents::kColumn);
  ColumnChanged();
  return 1;
}

LRESULT CHistogramAnalyticsDlg::OnUpdateFormat(WPARAM, LPARAM) {
  auto* selector = static_cast<CComboBox*>(GetDlgItem(1005));
  if (!m_pDoc) {
    selector->SetCurSel(-1);
    return -1;
  }
  int channels = 0;
  bool ycc = false;
  {
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    const ImageBuffer* raw = m_pDoc->RawFrame();
    channels = raw ? raw->channels : 0;
    ycc = m_pDoc->ShowsConvertedImage();
  }
  const bool same = ycc == static_cast<bool>(m_bYCbCr);
  m_bYCbCr = ycc;
  m_chart.m_bYCbCr = ycc;
  const int entries = selector->GetCount();
  // The selector's entry count stands for the channels it was built for, so with the same
  // conversion and count the captions stay and only the line and column are measured again.
  if (same && entries == channels && (channels == 1 || channels == 3 || channels == 4)) {
    OnRefreshProfiles(0, 0);
    return -1;
  }
  selector->ResetContent();
  // The position in the selector is the channel number handed to the statistics, so this order
  // must match the channel order of the image.
  const char* const colour[4] = {ycc ? "Y" : "Blue", ycc ? "Cr" : "Green", ycc ? "Cb" : "Red", "Clear"};
  const UINT partial[] = {1286, 1285, 1360, 1361};
  auto show = [&](const UINT* ids, size_t n, bool visible) {
    for (size_t i = 0; i < n; ++i)
      if (CWnd* item = GetDlgItem(ids[i])) item->ShowWindow(visible ? SW_SHOW : SW_HIDE);
  };
  const UINT clearIds[] = {1363, 1362};
  if (channels == 1) {
    selector->AddString("Gray");
    SetDlgItemText(1284, "Gray:");
    show(partial, 4, false);
    show(clearIds, 2, false);
  } else if (channels == 3 || channels == 4) {
    for (int i = 0; i < channels; ++i) selector->AddString(colour[i]);
    SetDlgItemText(1284, channels == 4 && ycc ? "Cb:" : "Red:");
    show(partial, 4, true);
    show(clearIds, 2, channels == 4);
  }
  // SetCurSel sends no CBN_SELCHANGE, so the member is set by hand to match the new entry.
  selector->SetCurSel(0);
  m_nChannelSel = 0;
  if (!HasChannelButtons()) return 1;
  m_btnRed.SetWindowText(ycc ? "Cb" : "Red");
  m_btnGreen.SetWindowText(ycc ? "Cr" : "Green");
  m_btnBlue.SetWindowText(ycc ? "Y" : "Blue");
  return 1;
}

// Columns 0, 1 and 2 are line, column and frame; rows are minimum, maximum, range, mean and
// deviation. The frame's mean thus goes to 1227 + 9 + 2 = 1238.
void CHistogramAnalyticsDlg::ShowStats(int column, const analysis::HistogramStats& s) {
  SetDlgItemText(kStatsBase + column, DecimalText(s.min));
  SetDlgItemText(kStatsBase + 3 + column, DecimalText(s.max));
  SetDlgItemText(kStatsBase + 6 + column, DecimalText(s.range));
  SetDlgItemText(kStatsBase + 9 + column, DecimalText(s.mean));
  CString dev;
  dev.Format("%.2f", s.deviation);
  SetDlgItemText(kStatsBase + 12 + column, dev);
}

LRESULT CHistogramAnalyticsDlg::OnLineStatsReady(WPARAM, LPARAM) {
  ShowStats(0, m_statLine);
  m_bLineBusy = false;
  ++m_nShown;
  return 0;
}

LRESULT CHistogramAnalyticsDlg::OnColumnStatsReady(WPARAM, LPARAM) {
  ShowStats(1, m_statColumn);
  m_bColumnBusy = false;
  ++m_nShown;
  return 0;
}

LRESULT CHistogramAnalyticsDlg::OnFrameStatsReady(WPARAM, LPARAM) {
  ShowStats(2, m_statFrame);
  // Average 0 goes to 1359, which stays visible for one-channel images, while OnUpdateFormat hides
  // 1360 to 1362.
  for (int i = 0; i < 4; ++i) SetDlgItemText(1359 + i, DecimalText(m_nAverage[i]));
  m_bFrameBusy = false;
  ++m_nShown;
  return 0;
}

LRESULT CHistogramAnalyticsDlg::OnHistogramReady(WPARAM, LPARAM) {
  m_chart.Invalidate(FALSE);
  return 0;
}

LRESULT CHistogramAnalyticsDlg::OnFrameTaken(WPARAM, LPARAM lParam) {
  if (lParam)
    ValidatePoint();
  else
    LayoutChannelButtons();
  return 0;
}

// ---------------------------------------------------------------------------
// Controls.

void CHistogramAnalyticsDlg::OnSelChangeChannel() {
  const int sel = static_cast<CComboBox*>(GetDlgItem(1005))->GetCurSel();
  if (sel == m_nChannelSel || sel < 0) return;
  m_nChannelSel = sel;
  // The histogram event is not set, because the histogram pass does not use the selected channel.
  m_hEvents.Set(PassEvents::kLine);
  m_hEvents.Set(PassEvents::kColumn);
  m_hEvents.Set(PassEvents::kFrame);
}

void CHistogramAnalyticsDlg::OnZoomIn() {
  // Zoom moves in powers of two from 1 to 256. It must change before ApplyZoom, which compares it
  // with the last zoom to rescale the scroll offset.
  m_chart.m_nZoom = std::min(2 * m_chart.m_nZoom, 256);
  m_chart.ApplyZoom();
  CString s;
  s.Format("Zoom multiples: %d", m_chart.m_nZoom);
  m_staticZoom.SetWindowText(s);
}

void CHistogramAnalyticsDlg::OnZoomOut() {
  m_chart.m_nZoom = std::max(m_chart.m_nZoom / 2, 1);
  m_chart.ApplyZoom();
  CString s;
  s.Format("Zoom multiples: %d", m_chart.m_nZoom);
  m_staticZoom.SetWindowText(s);
}

// The distance from the first button id picks the flag: 1324 - 1321 = 3 is Clear, so the list must
// follow the order of the ids.
void CHistogramAnalyticsDlg::OnChannelButton(UINT id) {
  bool* flags[5] = {&m_chart.m_bShowRed, &m_chart.m_bShowBlue, &m_chart.m_bShowGreen, &m_chart.m_bShowClear,
                    &m_chart.m_bShowGray};
  *flags[id - kChannelButtons[0]] = IsDlgButtonChecked(id) != 0;
  SyncChannelButtons();
  m_chart.Invalidate(FALSE);
}

void CHistogramAnalyticsDlg::SyncChannelButtons() {
  if (!HasChannelButtons()) return;
  m_btnRed.SetCheck(m_chart.m_bShowRed);
  m_btnBlue.SetCheck(m_chart.m_bShowBlue);
  m_btnGreen.SetCheck(m_chart.m_bShowGreen);
  m_btnClear.SetCheck(m_chart.m_bShowClear);
  m_btnGray.SetCheck(m_chart.m_bShowGray);
}

// Packs the buttons leftwards from Gray, which stays in place. With spans of 60 and Gray at 400,
// four channels put Clear at 340, the next two at 280 and 220 and Red at 160; with three, Clear is
// hidden and adds no span, so Red ends up at 220.
void CHistogramAnalyticsDlg::LayoutChannelButtons() {
  if (!m_pDoc || !HasChannelButtons()) return;
  const int channels = m_chart.m_nChannels;
  CRect g;
  m_btnGray.GetWindowRect(&g);
  ScreenToClient(&g);
  // These values also index m_nBtnSpan, which OnInitDialog fills in the same order.
  enum { kRed, kBlue, kGreen, kClear };
  if (channels == 1) {
    for (CButton* b : {&m_btnRed, &m_btnBlue, &m_btnGreen, &m_btnClear}) b->ShowWindow(SW_HIDE);
    return;
  }
  if (channels != 3 && channels != 4) return;
  CButton* const buttons[4] = {&m_btnRed, &m_btnBlue, &m_btnGreen, &m_btnClear};
  // The buttons left of Gray, nearest first; each moves left by its own span
  // and those of the buttons nearer Gray.
  const bool greenNearest = GreenNextToGray();
  const int order[4] = {kClear, greenNearest ? kGreen : kBlue, greenNearest ? kBlue : kGreen, kRed};
  int offset = 0;
  for (int b : order) {
    if (b == kClear && channels == 3) {
      m_btnClear.ShowWindow(SW_HIDE);
      continue;
    }
    offset += m_nBtnSpan[b];
    buttons[b]->MoveWindow(g.left - offset, g.top, g.Width(), g.Height());
    buttons[b]->ShowWindow(SW_SHOW);
  }
}

// Takes over a typed line or column. A value outside lo to hi - 1 is replaced by the nearest bound
// and reported: with hi at 480, 500 becomes 479. Text that does not start with a number reads as
// 0. Callers rule out an empty range beforehand.
void CHistogramAnalyticsDlg::ApplyPoint(int editId, int& member, int lo, int hi, int event) {
  // An edit can lose the focus while the window is being destroyed, when there is nothing left to
  // apply.
  if (m_bDestroyed) return;
  CString text;
  GetDlgItem(editId)->GetWindowText(text);
  const int v = std::atoi(text);
  if (v >= hi || v < lo) {
    // Member and edit are corrected before the message appears, so if the edit is read again
    // meanwhile, its value is valid and no second message follows.
    member = v < lo ? lo : std::max(lo, hi - 1);
    m_hEvents.Set(event);
    SetDlgItemText(editId, DecimalText(member));
    ShowToolMessage(this, OutOfRangeText());
  } else if (v != member) {
    member = v;
    m_hEvents.Set(event);
  }
}

void CHistogramAnalyticsDlg::ApplyLine() {
  const analysis::PixelRect r = PointRange();
  if (r.empty()) return;
  ApplyPoint(1214, m_nLine, r.top, r.bottom, PassEvents::kLine);
}

void CHistogramAnalyticsDlg::ApplyColumn() {
  const analysis::PixelRect r = PointRange();
  if (r.empty()) return;
  ApplyPoint(1215, m_nColumn, r.left, r.right, PassEvents::kColumn);
  ColumnChanged();
}

void CHistogramAnalyticsDlg::ValidatePoint() {
  const analysis::PixelRect r = PointRange();
  struct Edit {
    CEdit& edit;
    int& member;
    int lo, hi;
  } edits[] = {{m_editColumn, m_nColumn, r.left, r.right}, {m_editLine, m_nLine, r.top, r.bottom}};
  for (Edit& e : edits) {
    // The edit with the focus is left alone, so a frame that arrives during typing does not change
    // the number being entered.
    if (CWnd::GetFocus() == &e.edit) continue;
    CString text;
    e.edit.GetWindowText(text);
    // If the image shrinks to 320 columns, a column of 500 becomes 319.
    const int typed = std::atoi(text);
    // Only a value outside the range is replaced, in the edit and the member.
    const int v = typed >= e.hi ? e.hi - 1 : typed < e.lo ? e.lo : typed;
    if (v == typed) continue;
    e.member = v;
    e.edit.SetWindowText(DecimalText(v));
  }
}

BOOL CHistogramAnalyticsDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    if (msg->wParam == VK_RETURN) {
      CWnd* focus = CWnd::GetFocus();
      if (focus == &m_editLine) ApplyLine();
      if (focus == &m_editColumn) ApplyColumn();
    }
    // Taking both keys here keeps the dialog's default handling of Enter and Escape from running,
    // which could close the window.
    return TRUE;
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}

void CHistogramAnalyticsDlg::OnPaint() {
  // Constructing the paint object validates the window; without it WM_PAINT would keep coming.
  CPaintDC dc(this);
  m_chart.Invalidate(FALSE);
}

// The chart takes up what the window gains; the zoom and channel buttons stay
// where they are; every other control keeps its size and follows the window's
// left and bottom edges.
void CHistogramAnalyticsDlg::OnSize(UINT type, int cx, int cy) {
  CBaseDialogEx::OnSize(type, cx, cy);
  // The layout is recorded for the Histogram user alone, so in other windows the controls stay
  // where they are.
  if (m_layout.empty() || type == SIZE_MINIMIZED) return;
  CRect d;
  GetWindowRect(&d);
  const CRect& from = m_rcInitial;
  size_t i = 1;
  for (CWnd* child = GetWindow(GW_CHILD); child && i < m_layout.size(); child = child->GetWindow(GW_HWNDNEXT), ++i) {
    const int id = child->GetDlgCtrlID();
    // The skip still advances child and i together, which keeps the saved rectangles matched to
    // their controls.
    if (id == 1090 || id == 1091 || id == 1356 || (id >= 1321 && id <= 1325)) continue;
    // Starting from the rectangle saved at creation, not the present one, keeps repeated resizing
    // from adding up shifts. If the window's bottom edge alone moves down by 200, the chart grows
    // by 200 and the other controls move down by 200.
    CRect r = m_layout[i];
    if (id == 1408)
      r = CRect(r.left + d.left - from.left, r.top + d.top - from.top, r.right + d.right - from.right,
                r.bottom + d.bottom - from.bottom);
    else
      r.OffsetRect(d.left - from.left, d.bottom - from.bottom);
    // The saved rectangles are in screen coordinates, but MoveWindow expects the parent's client
    // coordinates.
    ScreenToClient(&r);
    child->MoveWindow(&r);
  }
  Invalidate(TRUE);
}

void CHistogramAnalyticsDlg::OnContextMenu(CWnd*, CPoint point) {
  CRect chart;
  m_chart.GetWindowRect(&chart);
  // Point and rectangle are both in screen coordinates; a click beside the chart opens no menu.
  if (!chart.PtInRect(point)) return;
  RegisterHistogramMenu();
  CMenu menu;
  if (!menu.LoadMenu(kHistogramMenu)) return;
  if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CHistogramAnalyticsDlg::OnToggleHistogram(UINT id) {
  bool* flag = id == ID_SHOW_RED     ? &m_chart.m_bShowRed
               : id == ID_SHOW_GREEN ? &m_chart.m_bShowGreen
               : id == ID_SHOW_BLUE  ? &m_chart.m_bShowBlue
               : id == ID_SHOW_CLEAR ? &m_chart.m_bShowClear
                                     : &m_chart.m_bShowGray;
  *flag = !*flag;
  SyncChannelButtons();
  m_chart.Invalidate(FALSE);
}

void CHistogramAnalyticsDlg::OnUpdateHistogramItem(CCmdUI* ui) {
  if (!m_pDoc) return;
  int channels = 0;
  {
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    const ImageBuffer* raw = m_pDoc->RawFrame();
    channels = raw ? raw->channels : 0;
  }
  const UINT id = ui->m_nID;
  if (id == ID_SHOW_GRAY) {
    ui->Enable(TRUE);
    ui->SetCheck(m_chart.m_bShowGray);
  } else if (id == ID_SHOW_CLEAR) {
    ui->Enable(channels == 4);
    // Without a fourth channel the check mark is off, but the flag keeps its value for the next
    // four-channel image.
    ui->SetCheck(channels == 4 && m_chart.m_bShowClear);
  } else {
    const bool flag = id == ID_SHOW_RED ? m_chart.m_bShowRed : id == ID_SHOW_GREEN ? m_chart.m_bShowGreen
                                                                                  : m_chart.m_bShowBlue;
    ui->Enable(channels != 1);
    ui->SetCheck(channels != 1 && flag);
    const char* names[2][3] = {{"Red", "Green", "Blue"}, {"Cb", "Cr", "Y"}};
    ui->SetText(names[m_bYCbCr ? 1 : 0][id - ID_SHOW_RED]);
  }
}

void CHistogramAnalyticsDlg::OnClose() {
  // Stopped first, so the worker cannot write results after they are cleared. A statistics message
  // still in the queue is handled later: it shows the cleared values and releases its busy flag.
  StopWorker();
  m_statLine = m_statColumn = m_statFrame = analysis::kNoStats;
  {
    std::lock_guard<std::mutex> hist(m_chart.m_csHist);
    m_chart.ClearBlock();
  }
  m_bActive = FALSE;
  // Signed off before the release below, so this window no longer counts as a user of the shared
  // image.
  SetAnalysisUserActive(m_user, false);
  ReleaseAnalysisImageIfUnused();
  ShowWindow(SW_HIDE);
}

void CHistogramAnalyticsDlg::OnDestroy() {
  // Joined while the window still exists, since the worker posts messages to it.
  StopWorker();
  m_bDestroyed = true;
  CBaseDialogEx::OnDestroy();
}

}  // namespace grabstudio
