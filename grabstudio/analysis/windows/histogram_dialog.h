// "Image Analytics": histograms of the shown frame in the histogram chart and
// minimum, maximum, range, mean and deviation of one channel along a line, a
// column and the whole frame, with the means of every channel. A worker
// thread copies each new frame into the shared analysis image and runs the
// passes; results come back as posted messages.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <atomic>
#include <thread>
#include <vector>

#include "analysis_host.h"
#include "histogram_chart.h"
#include "pass_events.h"
#include "statistics.h"

namespace grabstudio {

// Notices of the workbench to the analysis windows, and of their workers.
enum : mfc::UINT {
  WM_ANALYSIS_POINT = mfc::WM_USER + 1,
  WM_ANALYSIS_NEW_FRAME = mfc::WM_USER + 2,
  WM_ANALYSIS_REFRESH = mfc::WM_USER + 3,
  WM_ANALYSIS_FORMAT = mfc::WM_USER + 4,
  WM_ANALYSIS_TRAP_FRAME = mfc::WM_USER + 5,
  WM_LINE_STATS_READY = mfc::WM_USER + 109,
  WM_COLUMN_STATS_READY = mfc::WM_USER + 110,
  WM_FRAME_STATS_READY = mfc::WM_USER + 111,
  WM_FRAME_TAKEN = mfc::WM_USER + 112,
  // New histograms in the chart: the worker posts it rather than touching the
  // chart's window, whose calls would wait for the window's thread.
  WM_HISTOGRAM_READY = mfc::WM_USER + 113,
  WM_PIXEL_FOUND = mfc::WM_USER + 999,
  WM_SCAN_DONE = mfc::WM_USER + 1000,
};

inline constexpr mfc::UINT IDD_HISTOGRAM_ANALYTICS = 498;
// Registers the analysis windows' dialog templates (once).
void LoadAnalysisTemplates();

class CHistogramAnalyticsDlg : public CBaseDialogEx {
 public:
  explicit CHistogramAnalyticsDlg(mfc::CWnd* parent = nullptr)
      : CHistogramAnalyticsDlg(IDD_HISTOGRAM_ANALYTICS, AnalysisUser::Histogram, "Analytics", parent) {}
  ~CHistogramAnalyticsDlg() override;

  // The main frame's side: the host, hidden creation, the "Image Analytics"
  // toggle, and the per-frame and marked-point notices (posted while shown).
  void Attach(AnalysisHost* host) { m_pDoc = host; }
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  void Toggle();
  void NotifyNewFrame();
  void NotifyPoint(int x, int y);

  // Results and state the window shows (tests read them).
  analysis::HistogramStats m_statLine, m_statColumn, m_statFrame;
  int m_nAverage[4] = {0, 0, 0, 0};
  int m_nChannelSel = 0;
  int m_nColumn = 0, m_nLine = 0;
  int m_nWidth = 0, m_nHeight = 0;
  std::atomic<mfc::BOOL> m_bActive{FALSE};
  mfc::BOOL m_bYCbCr = FALSE;
  CHistogramChart m_chart;
  // Counts of notices shown (tests wait for them).
  std::atomic<int> m_nShown{0};

  mfc::BOOL OnInitDialog() override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  void DoDataExchange(mfc::CDataExchange* dx) override;

  afx_msg mfc::LRESULT OnSetPoint(mfc::WPARAM wParam, mfc::LPARAM lParam);
  afx_msg mfc::LRESULT OnNewFrame(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnRefreshProfiles(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnUpdateFormat(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnLineStatsReady(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnColumnStatsReady(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnFrameStatsReady(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnFrameTaken(mfc::WPARAM, mfc::LPARAM lParam);
  afx_msg mfc::LRESULT OnHistogramReady(mfc::WPARAM, mfc::LPARAM);
  afx_msg void OnSelChangeChannel();
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnChannelButton(mfc::UINT id);
  afx_msg void OnKillFocusLine() { ApplyLine(); }
  afx_msg void OnKillFocusColumn() { ApplyColumn(); }
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);
  // Menu 325 over the chart: toggles of the five histograms.
  afx_msg void OnContextMenu(mfc::CWnd* wnd, mfc::CPoint point);
  afx_msg void OnToggleHistogram(mfc::UINT id);
  afx_msg void OnUpdateHistogramItem(mfc::CCmdUI* ui);
  // The templates' shared controls.
  bool HasChannelButtons() const { return m_btnGray.m_hWnd != nullptr; }

 protected:
  CHistogramAnalyticsDlg(mfc::UINT templateId, AnalysisUser user, const char* caption, mfc::CWnd* parent);
  // The shared design of both histogram dialogs.
  virtual void TakeFrame();
  virtual void ComputeHistogram(const analysis::FrameView& view);
  virtual void ComputeFrameStats(const analysis::FrameView& view);
  // The pixels the passes and the point entries cover: the frame here, the
  // ROI in the ROI dialog.
  virtual analysis::PixelRect Span(const analysis::FrameView& view) const { return analysis::WholeFrame(view); }
  virtual analysis::PixelRect PointRange() const { return {0, 0, m_nWidth, m_nHeight}; }
  virtual const char* OutOfRangeText() const { return "Set value is out of range"; }
  // After the column was picked, typed or refreshed (the advanced dialog feeds its FFT).
  virtual void ColumnChanged() {}
  // The channel buttons read Red, Green, Blue, (Clear,) Gray from the left;
  // true: Red, Blue, Green, (Clear,) Gray.
  virtual bool GreenNextToGray() const { return false; }
  // The worker is about to start (its events reset).
  virtual void WorkerStarting() {}
  void RunPass(int pass);
  void StartWorker();
  void StopWorker();
  void ShowStats(int column, const analysis::HistogramStats& s);
  void ApplyLine();
  void ApplyColumn();
  void ApplyPoint(int editId, int& member, int lo, int hi, int event);
  void ValidatePoint();
  void LayoutChannelButtons();
  void SyncChannelButtons();
  // Copies the shown frame into the analysis image; false when it cannot.
  bool CopyShownFrame(bool& channelsChanged);
  // The chart's bins follow the board's format; called with the frame lock held.
  void TakeBufferScale();

  AnalysisHost* m_pDoc = nullptr;
  AnalysisUser m_user;
  mfc::CString m_strCaption;
  std::atomic<bool> m_bRunning{true};
  std::atomic<bool> m_bLineBusy{false}, m_bColumnBusy{false}, m_bFrameBusy{false};
  bool m_bDestroyed = false;
  std::thread m_hThread;
  PassEvents m_hEvents;
  analysis::HistogramSet m_work;
  int m_nBtnSpan[5] = {0, 0, 0, 0, 0};
  // The resizable window's layout: its window rectangle at initialisation,
  // then each child's in child order (screen coordinates); empty for the
  // dialogs that keep their size.
  std::vector<mfc::CRect> m_layout;
  mfc::CRect m_rcInitial;
  mfc::CEdit m_editLine, m_editColumn;
  mfc::CStatic m_staticZoom;
  mfc::CButton m_btnRed, m_btnBlue, m_btnGreen, m_btnClear, m_btnGray;

 private:
  void ThreadProc();
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
