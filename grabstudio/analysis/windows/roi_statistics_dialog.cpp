/*
 * Restricts the histogram dialog's passes to the document's ROI and lets the user type that ROI.
 * TakeFrame picks up the ROI and the frame and sets the pass events; ComputeHistogram counts even
 * and odd columns apart, publishes both sets under m_csHistDisplay and posts WM_HISTOGRAM_READY,
 * whose handler merges them into the chart by statistics mode. ROI changes travel a second path: a
 * notice sets m_bSyncRoiEdits, the next TakeFrame consumes it, and OnRoiChanged fills the edits.
 */
#include "roi_statistics_dialog.h"

namespace grabstudio {

using namespace mfc;

// MFC searches this map before the base class's, so OnNewFrameRoi and OnRoiStatsReady call the
// base handlers themselves to keep their work.
BEGIN_MESSAGE_MAP(CROIAnalyticsDlg, CHistogramAnalyticsDlg)
  ON_MESSAGE(WM_ANALYSIS_NEW_FRAME, OnNewFrameRoi)
  ON_MESSAGE(WM_ROI_CHANGED, OnRoiChanged)
  ON_MESSAGE(WM_HISTOGRAM_READY, OnHistogramReadyRoi)
  ON_MESSAGE(WM_FRAME_STATS_READY, OnRoiStatsReady)
  ON_CONTROL_RANGE(BN_CLICKED, 1302, 1304, OnStatMode)
  ON_BN_CLICKED(1090, OnSetRoi)
  ON_BN_CLICKED(1091, OnWholeArea)
  ON_BN_CLICKED(1092, OnZoomIn)
  ON_BN_CLICKED(1093, OnZoomOut)
  ON_WM_CTLCOLOR()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CROIAnalyticsDlg::CROIAnalyticsDlg(CWnd* parent)
    : CHistogramAnalyticsDlg(IDD_ROI_ANALYTICS, AnalysisUser::RoiStatistics, "ROI Analytics", parent) {}

void CROIAnalyticsDlg::DoDataExchange(CDataExchange* dx) {
  CHistogramAnalyticsDlg::DoDataExchange(dx);
  const int ids[4] = {1295, 1296, 1297, 1298};
  for (int i = 0; i < 4; ++i) DDX_Text(dx, ids[i], m_rcEdit[i]);
}

BOOL CROIAnalyticsDlg::OnInitDialog() {
  CHistogramAnalyticsDlg::OnInitDialog();
  // The last two ids are crossed on purpose of pairing: spin 1355 belongs to X Stop (1297) and
  // spin 1354 to Y Stop (1298).
  const int spins[4] = {1352, 1353, 1355, 1354};
  const int edits[4] = {1295, 1296, 1297, 1298};
  for (int i = 0; i < 4; ++i) {
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(spins[i]));
    spin->SetBuddy(GetDlgItem(edits[i]));
    spin->SetRange32(0, 2147483647);
  }
  CheckRadioButton(1302, 1304, 1302);
  UpdateData(FALSE);  // the spins reset their buddies
  return TRUE;
}

void CROIAnalyticsDlg::Open() {
  if (!m_pDoc) return;
  ShowWindow(SW_SHOW);
  m_bActive = TRUE;
  SetAnalysisUserActive(m_user, true);
  PostMessage(WM_ANALYSIS_FORMAT);
  // Flag 1 marks a plain frame notice, which leaves m_bSyncRoiEdits as it is.
  PostMessage(WM_ANALYSIS_NEW_FRAME, 1, 1);
  PostMessage(WM_ANALYSIS_REFRESH);
}

void CROIAnalyticsDlg::OnClose() {
  CHistogramAnalyticsDlg::OnClose();
  {
    // With the worker ended, the shown histograms go too: a later recompose
    // (a statistics-mode click) finds nothing of this run.
    std::lock_guard<std::mutex> hold(m_csHistDisplay);
    m_displayEven.Clear();
    m_displayOdd.Clear();
  }
  // Called after the lock's scope has ended, so the callback does not run with m_csHistDisplay
  // held.
  if (onClosed) onClosed();
}

void CROIAnalyticsDlg::NotifyRoiFrame() {
  if (m_hWnd && m_bActive) PostMessage(WM_ANALYSIS_NEW_FRAME, 1, 1);
}

LRESULT CROIAnalyticsDlg::OnNewFrameRoi(WPARAM, LPARAM lParam) {
  // A ROI change of the main window (flag 0) is copied into the edits.
  if (lParam != 1) m_bSyncRoiEdits = true;
  return OnNewFrame(0, 0);
}

void CROIAnalyticsDlg::TakeFrame() {
  if (!m_pDoc) return;
  m_rcRoi = m_pDoc->RoiRect();
  // The exchange consumes a pending ROI change exactly once. Frames without one post 0, and
  // OnRoiChanged then leaves the edits alone.
  PostMessage(WM_ROI_CHANGED, m_bSyncRoiEdits.exchange(false) ? 1 : 0);
  bool changed = false;
  bool copied = false;
  if (!m_rcRoi.empty()) {
    copied = CopyShownFrame(changed);
  } else {
    // An empty ROI copies no pixels, but the chart still needs the frame's channel count and
    // scale, read here under the frame lock.
    std::lock_guard<std::mutex> frame(m_pDoc->FrameLock());
    const ImageBuffer* raw = m_pDoc->RawFrame();
    changed = (raw ? raw->channels : 0) != m_chart.m_nChannels;
    m_chart.m_nChannels = raw ? raw->channels : 0;
    TakeBufferScale();  // the empty ROI's axis reads the frame's scale too
  }
  if (changed) PostMessage(WM_FRAME_TAKEN, 0, 0);
  if (copied) PostMessage(WM_FRAME_TAKEN, 0, 1);
  // The events are set for an empty ROI too; the histogram pass then publishes cleared histograms
  // in place of the previous ones.
  for (int e = PassEvents::kHistogram; e <= PassEvents::kFrame; ++e) m_hEvents.Set(e);
}

void CROIAnalyticsDlg::ComputeHistogram(const analysis::FrameView& view) {
  m_work.Clear();
  m_odd.Clear();
  // A ROI that does not lie inside the view, for instance after a smaller frame arrived, is not
  // counted and leaves both sets cleared.
  const bool fits = view.present() && !m_rcRoi.empty() && m_rcRoi.inside(view);
  if (fits)
    analysis::CountHistograms(view, m_rcRoi, analysis::GrayRule::Rounded, m_work, &m_odd, nullptr, &m_bRunning);
  {
    // Counting runs on m_work and m_odd without the lock; it is held just for the copy, so
    // ComposeChart waits briefly and sees a matching pair.
    std::lock_guard<std::mutex> hold(m_csHistDisplay);
    m_displayEven.block() = m_work.block();
    m_displayOdd.block() = m_odd.block();
  }
  PostMessage(WM_HISTOGRAM_READY);
}

void CROIAnalyticsDlg::ComposeChart() {
  // The display lock is taken before the chart's lock; code that needs both must keep this order
  // to avoid a deadlock.
  std::lock_guard<std::mutex> hold(m_csHistDisplay);
  std::lock_guard<std::mutex> hist(m_chart.m_csHist);
  // Two extra bits, for example, give 256 << 2 = 1024 bins.
  const int n = 256 << m_chart.m_nExtraBits;
  const analysis::HistogramSet& e = m_displayEven;
  const analysis::HistogramSet& o = m_displayOdd;
  const uint64_t* even[5] = {e.red(), e.green(), e.blue(), e.gray(), e.clear()};
  const uint64_t* odd[5] = {o.red(), o.green(), o.blue(), o.gray(), o.clear()};
  int64_t* to[5] = {m_chart.m_pRedHist, m_chart.m_pGreenHist, m_chart.m_pBlueHist, m_chart.m_pGrayHist,
                    m_chart.m_pClearHist};
  // Mode 0 adds both sets, mode 1 drops the even one and mode 2 the odd one. Parity counts from
  // the ROI's left edge: with left = 101, column 101 is even.
  for (int c = 0; c < 5; ++c)
    for (int i = 0; i < n; ++i)
      to[c][i] = static_cast<int64_t>((m_nStatMode != 1 ? even[c][i] : 0) + (m_nStatMode != 2 ? odd[c][i] : 0));
}

LRESULT CROIAnalyticsDlg::OnHistogramReadyRoi(WPARAM, LPARAM) {
  ComposeChart();
  m_chart.Invalidate(FALSE);
  return 0;
}

void CROIAnalyticsDlg::OnStatMode(UINT id) {
  // Buttons 1302 to 1304 map to modes 0 to 2. The kept histograms are merged again, so no new
  // count is needed.
  m_nStatMode = static_cast<int>(id) - 1302;
  OnHistogramReadyRoi(0, 0);
}

LRESULT CROIAnalyticsDlg::OnRoiStatsReady(WPARAM w, LPARAM l) {
  const analysis::MaxMinRatio r = analysis::RatioOf(m_statFrame);
  // Stored before the text is set, because OnCtlColor picks the text colour from it when the
  // control repaints.
  m_nRatioClass = r.colorClass;
  CString text;
  text.Format("%.3f", r.ratio);
  SetDlgItemText(1242, text);
  GetDlgItem(1242)->Invalidate();
  return OnFrameStatsReady(w, l);
}

LRESULT CROIAnalyticsDlg::OnRoiChanged(WPARAM sync, LPARAM) {
  if (!sync) return 1;
  const analysis::PixelRect r = m_rcRoi;
  if (r.empty()) {
    for (int i = 0; i < 4; ++i) m_rcEdit[i] = m_rcApplied[i] = 0;
    UpdateData(FALSE);
    return 0;
  }
  bool changed = false;
  // Values are compared with those last applied, not with the edits, so an unchanged ROI does not
  // overwrite them.
  if (m_rcApplied[0] != r.left) m_rcEdit[0] = m_rcApplied[0] = r.left, changed = true;
  if (m_rcApplied[1] != r.top) m_rcEdit[1] = m_rcApplied[1] = r.top, changed = true;
  // Stops are inclusive, and m_rcApplied[0] already holds the new left here. From applied 0 to 10,
  // a ROI with left 100 and width 200 gives 10 - 100 + 1 = -89, which differs from 200, so X Stop
  // becomes 100 + 200 - 1 = 299.
  if (m_rcApplied[2] - m_rcApplied[0] + 1 != r.width())
    m_rcEdit[2] = m_rcApplied[2] = m_rcEdit[0] + r.width() - 1, changed = true;
  if (m_rcApplied[3] - m_rcApplied[1] + 1 != r.height())
    m_rcEdit[3] = m_rcApplied[3] = m_rcEdit[1] + r.height() - 1, changed = true;
  if (changed) UpdateData(FALSE);
  return 0;
}

void CROIAnalyticsDlg::OnSetRoi() {
  UpdateData(TRUE);
  if (m_rcEdit[0] < 0 || m_rcEdit[1] < 0 || m_rcEdit[2] < m_rcEdit[0] || m_rcEdit[3] < m_rcEdit[1]) {
    ShowToolMessage(this, "Please check if the Settings are correct !");
    return;
  }
  if (!m_pDoc) return;
  // Inclusive stops become sizes: X Start 10 and X Stop 19 give a width of 10.
  if (!m_pDoc->SetRoiRect(m_rcEdit[0], m_rcEdit[1], m_rcEdit[2] - m_rcEdit[0] + 1, m_rcEdit[3] - m_rcEdit[1] + 1,
                          false)) {
    ShowToolMessage(this, "Setting out of range, please reset !");
    return;
  }
  // Recorded after success, so that the same ROI coming back through OnRoiChanged counts as
  // unchanged.
  std::copy(m_rcEdit, m_rcEdit + 4, m_rcApplied);
}

void CROIAnalyticsDlg::OnWholeArea() {
  if (m_pDoc) m_pDoc->SetRoiRect(0, 0, 0, 0, true);
}

HBRUSH CROIAnalyticsDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  HBRUSH brush = CHistogramAnalyticsDlg::OnCtlColor(dc, wnd, kind);
  if (wnd && wnd->GetDlgCtrlID() == 1242) {
    // Indexed by the ratio's colour class, which must stay within 0 to 2.
    const COLORREF colours[3] = {RGB(0, 0, 0), RGB(0, 127, 63), RGB(255, 0, 21)};
    dc->SetTextColor(colours[m_nRatioClass]);
  }
  return brush;
}

}  // namespace grabstudio
