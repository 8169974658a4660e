// "ROI Analytics": the histogram dialog's passes restricted to the main
// window's ROI, with the ROI's histograms over all columns or over the
// columns at odd or even offsets from its left edge, the typed ROI and the
// ratio maximum / minimum of the ROI.
#pragma once

#include "histogram_dialog.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_ROI_ANALYTICS = 470;
inline constexpr mfc::UINT WM_ROI_CHANGED = mfc::WM_USER + 128;

class CROIAnalyticsDlg : public CHistogramAnalyticsDlg {
 public:
  explicit CROIAnalyticsDlg(mfc::CWnd* parent = nullptr);
  // The worker ends before this dialog's parts it uses are gone.
  ~CROIAnalyticsDlg() override { StopWorker(); }

  // The main frame's "ROI Analytics" command when the mode goes on.
  void Open();
  // The frame's per-frame notice: WM_USER + 2 (1, 1).
  void NotifyRoiFrame();
  // The frame's side of every close, the window's own button included: the
  // ROI mode ends with the window.
  std::function<void()> onClosed;

  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg mfc::LRESULT OnNewFrameRoi(mfc::WPARAM wParam, mfc::LPARAM lParam);
  afx_msg mfc::LRESULT OnRoiChanged(mfc::WPARAM sync, mfc::LPARAM);
  afx_msg mfc::LRESULT OnHistogramReadyRoi(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnRoiStatsReady(mfc::WPARAM, mfc::LPARAM);
  afx_msg void OnStatMode(mfc::UINT id);
  afx_msg void OnSetRoi();
  afx_msg void OnWholeArea();
  afx_msg void OnClose();
  afx_msg mfc::HBRUSH OnCtlColor(mfc::CDC* dc, mfc::CWnd* wnd, mfc::UINT kind);

  int m_nStatMode = 0;  // 0 all columns, 1 "X Odd", 2 "X Even"
  analysis::PixelRect m_rcRoi;
  int m_rcEdit[4] = {0, 0, 10, 10};     // X Start, Y Start, X Stop, Y Stop
  int m_rcApplied[4] = {0, 0, 10, 10};
  // A ROI change of the main window waits here for the next frame taken, so
  // per-frame notices arriving meanwhile cannot drop it.
  std::atomic<bool> m_bSyncRoiEdits{true};
  int m_nRatioClass = 0;

 protected:
  bool GreenNextToGray() const override { return true; }
  void TakeFrame() override;
  void ComputeHistogram(const analysis::FrameView& view) override;
  analysis::PixelRect Span(const analysis::FrameView&) const override { return m_rcRoi; }
  analysis::PixelRect PointRange() const override { return m_rcRoi; }
  const char* OutOfRangeText() const override { return "Set value is out of ROI range"; }

 private:
  void ComposeChart();
  analysis::HistogramSet m_odd, m_displayEven, m_displayOdd;
  std::mutex m_csHistDisplay;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
