/*
 * Runs a live search for a matching sample on top of the inherited histogram passes, and feeds a
 * second window with one image column. TakeFrame copies the shown frame and wakes the passes;
 * ComputeFrameStats then runs the search and, on a match, keeps its own copy of the frame.
 * OnPixelFound, on the window's thread, stops the grab, puts that copy back into the document and
 * centres on the match. The atomics m_searchActive and m_found carry the state between the two
 * sides: while m_found is set, TakeFrame ignores new frames.
 */
#include "advanced_histogram_dialog.h"

#include <chrono>
#include <thread>

namespace grabstudio {

using namespace mfc;

namespace {
// The current column for the FFT window, read on the window's thread.
constexpr UINT WM_FEED_FFT = WM_USER + 114;

CString Fixed(const char* format, double v) {
  CString s;
  s.Format(format, v);
  return s;
}
}  // namespace

BEGIN_MESSAGE_MAP(CHistogramAnalyticsAdvancedDlg, CHistogramAnalyticsDlg)
  ON_MESSAGE(WM_FRAME_STATS_READY, OnFrameStatsReadyAdvanced)
  ON_MESSAGE(WM_PIXEL_FOUND, OnPixelFound)
  ON_MESSAGE(WM_FEED_FFT, OnFeedFft)
  ON_MESSAGE(WM_FRAME_TAKEN, OnFrameTakenAdvanced)
  ON_BN_CLICKED(1334, OnStart)
  ON_BN_CLICKED(1335, OnStop)
  ON_BN_CLICKED(1336, OnShowFft)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CHistogramAnalyticsAdvancedDlg::CHistogramAnalyticsAdvancedDlg(CWnd* parent)
    : CHistogramAnalyticsDlg(IDD_HISTOGRAM_ADVANCED, AnalysisUser::AdvancedHistogram, "Advanced Analytics", parent) {}

CHistogramAnalyticsAdvancedDlg::~CHistogramAnalyticsAdvancedDlg() {
  // The worker ends first, because ComputeFrameStats writes m_foundFrame.
  StopWorker();
  ReleaseImageBuffer(&m_foundFrame);
}

void CHistogramAnalyticsAdvancedDlg::DoDataExchange(CDataExchange* dx) {
  CHistogramAnalyticsDlg::DoDataExchange(dx);
  DDX_Radio(dx, 1344, m_nCompareMode);
  DDX_Text(dx, 1295, m_nCompareValue);
}

BOOL CHistogramAnalyticsAdvancedDlg::OnInitDialog() {
  CHistogramAnalyticsDlg::OnInitDialog();
  m_searchActive = m_found = false;
  GetDlgItem(1334)->EnableWindow(TRUE);
  GetDlgItem(1335)->EnableWindow(FALSE);
  CreateToolWindow(m_fft, this);
  if (m_pDoc) ApplyDialogFont(m_fft, *m_pDoc);
  return TRUE;
}

void CHistogramAnalyticsAdvancedDlg::TakeFrame() {
  if (!m_pDoc || !m_bActive) return;
  // A pending match keeps its frame: no new frame is taken, no pass woken.
  if (m_found) return;
  bool changed = false;
  // The result travels only in the message's lParam: the passes are woken and the FFT fed even
  // when nothing was copied.
  const bool copied = CopyShownFrame(changed);
  PostMessage(WM_FRAME_TAKEN, 0, copied ? 1 : 0);
  for (int e = PassEvents::kHistogram; e <= PassEvents::kFrame; ++e) m_hEvents.Set(e);
  PostMessage(WM_FEED_FFT);
}

void CHistogramAnalyticsAdvancedDlg::ComputeFrameStats(const analysis::FrameView& view) {
  // The request is copied at the start of the pass, so a Start or Stop pressed meanwhile counts
  // from the next pass.
  analysis::SearchRequest search{m_searchActive, m_nCompareMode, m_nCompareValue};
  if (m_bRunning)
    analysis::FramePass(view, m_nChannelSel, search, m_pass, &m_bRunning);
  else
    m_pass = analysis::FramePassResult{};
  m_statFrame = m_pass.frame;
  if (m_pass.found) {
    // The pass holds the analysis image's lock: copy the frame it searched.
    std::lock_guard<std::mutex> hold(m_csFound);
    // If the copy fails, m_searchActive stays set and the next pass searches again.
    if (SnapshotImage(g_pAnalysisImage, &m_foundFrame)) {
      m_searchActive = false;
      m_found = true;
      PostMessage(WM_PIXEL_FOUND);
    }
  }
}

LRESULT CHistogramAnalyticsAdvancedDlg::OnFrameStatsReadyAdvanced(WPARAM w, LPARAM l) {
  const analysis::ColumnSummary& e = m_pass.eachColumn;
  const double each[5] = {e.min, e.max, e.range, e.mean, e.deviation};
  const analysis::ColumnSummary& r = m_pass.columnRms;
  const double rms[5] = {r.min, r.max, r.range, r.mean, r.deviation};
  for (int row = 0; row < 5; ++row) {
    // Ids 1242 to 1246 take the column figures and 1247 to 1251 the RMS ones. Row 3, the mean,
    // goes to 1245 with two decimals, so 127.456 reads 127.46.
    SetDlgItemText(1242 + row, Fixed(row < 3 ? "%.1f" : "%.2f", each[row]));
    SetDlgItemText(1247 + row, Fixed("%.2f", rms[row]));
  }
  return OnFrameStatsReady(w, l);
}

LRESULT CHistogramAnalyticsAdvancedDlg::OnPixelFound(WPARAM, LPARAM) {
  if (!m_pDoc) return 0;
  // RestoreFrame pumps messages while it waits for the grab to end, so other handlers can run
  // inside this call.
  RestoreFrame(*m_pDoc, &m_foundFrame, m_csFound);
  m_pDoc->CenterOnImagePoint(m_pass.foundX, m_pass.foundY);
  m_pDoc->FocusImageWindow();
  m_searchActive = m_found = false;
  GetDlgItem(1334)->EnableWindow(TRUE);
  GetDlgItem(1335)->EnableWindow(FALSE);
  return 0;
}

void CHistogramAnalyticsAdvancedDlg::OnStart() {
  // The comparison is read from the controls before m_searchActive is set, so a pass that sees the
  // flag also sees the new mode and value.
  UpdateData(TRUE);
  m_found = false;
  m_searchActive = true;
  GetDlgItem(1334)->EnableWindow(FALSE);
  GetDlgItem(1335)->EnableWindow(TRUE);
}

void CHistogramAnalyticsAdvancedDlg::OnStop() {
  m_searchActive = m_found = false;
  GetDlgItem(1334)->EnableWindow(TRUE);
  GetDlgItem(1335)->EnableWindow(FALSE);
}

void CHistogramAnalyticsAdvancedDlg::OnShowFft() {
  // Shown first, because FeedFft draws only into a visible window.
  m_fft.ShowWindow(SW_SHOW);
  FeedFft();
}

// No channel buttons to lay out: every taken frame, copied or not, checks the point.
LRESULT CHistogramAnalyticsAdvancedDlg::OnFrameTakenAdvanced(WPARAM, LPARAM) {
  ValidatePoint();
  return 0;
}

LRESULT CHistogramAnalyticsAdvancedDlg::OnFeedFft(WPARAM, LPARAM) {
  FeedFft();
  return 0;
}

void CHistogramAnalyticsAdvancedDlg::FeedFft() {
  if (!m_pDoc || !m_bActive) return;
  {
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    const analysis::FrameView v = ViewOf(m_pDoc->RawFrame());
    try {
      // Sized and zeroed before the range test, so an unusable column gives a flat line: column
      // 700 of a 640 by 480 frame yields 480 zeros.
      m_pFftData.assign(static_cast<size_t>(std::max(0, v.height)), 0.0);
    } catch (const std::bad_alloc&) {
      m_pFftData.clear();
      return;
    }
    if (v.present() && m_nColumn >= 0 && m_nColumn < v.width && m_nChannelSel < v.channels)
      for (int y = 0; y < v.height; ++y) m_pFftData[y] = v.sample(m_nColumn, y, m_nChannelSel);
  }
  // Drawn after the frame lock is released, from the copied column, so drawing does not hold up
  // the grab.
  if (m_bRunning && m_fft.m_hWnd && m_fft.IsWindowVisible())
    m_fft.ShowColumnSpectrum(m_pFftData.data(), static_cast<int>(m_pFftData.size()), m_nColumn);
}

void CHistogramAnalyticsAdvancedDlg::OnClose() {
  m_fft.ShowWindow(SW_HIDE);
  CHistogramAnalyticsDlg::OnClose();
  m_pass = analysis::FramePassResult{};
}

}  // namespace grabstudio
