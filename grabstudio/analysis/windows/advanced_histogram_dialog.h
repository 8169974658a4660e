// "Advanced Analytics": the histogram dialog's passes plus statistics over the
// per-column means and deviations, a search for the first sample that matches
// a comparison (which stops the grab and shows that frame), and the FFT
// window fed with the current column of the raw frame.
#pragma once

#include "histogram_dialog.h"
#include "tool_dialogs.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_HISTOGRAM_ADVANCED = 499;

class CHistogramAnalyticsAdvancedDlg : public CHistogramAnalyticsDlg {
 public:
  explicit CHistogramAnalyticsAdvancedDlg(mfc::CWnd* parent = nullptr);
  ~CHistogramAnalyticsAdvancedDlg() override;

  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg mfc::LRESULT OnFrameStatsReadyAdvanced(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnPixelFound(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnFeedFft(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnFrameTakenAdvanced(mfc::WPARAM, mfc::LPARAM);
  afx_msg void OnStart();
  afx_msg void OnStop();
  afx_msg void OnShowFft();
  afx_msg void OnClose();
  void FeedFft();

  analysis::FramePassResult m_pass;
  int m_nCompareMode = 0;
  int m_nCompareValue = 128;
  std::atomic<bool> m_searchActive{false}, m_found{false};
  CFftDlg m_fft;

 protected:
  void TakeFrame() override;
  void ColumnChanged() override { FeedFft(); }
  void WorkerStarting() override { FeedFft(); }
  void ComputeFrameStats(const analysis::FrameView& view) override;

 private:
  // The frame the match was found in, kept apart from the shared analysis
  // image, which another dialog may refill before the match is shown.
  ImageBuffer m_foundFrame;
  std::mutex m_csFound;
  std::vector<double> m_pFftData;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
