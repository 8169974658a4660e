// "ROI Bad Pixel": watches the live frames inside one area and traps the
// first frame in which a pixel leaves its channel's [lower, upper] band: the
// hits are listed, the grab stops and the trapped frame goes back into the
// document's frame. One-channel frames also show the area's mean.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <atomic>
#include <thread>

#include "analysis_host.h"
#include "bad_pixel_dialog.h"
#include "threshold_controls.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_ROI_BAD_PIXEL = 497;

class CROIBadPixelDlg : public CBaseDialogEx {
 public:
  explicit CROIBadPixelDlg(mfc::CWnd* parent = nullptr);
  ~CROIBadPixelDlg() override;

  // The main frame's side: the host, hidden creation, the command that shows
  // it, UpdateImageFormat after a format change and the per-frame notice.
  void Attach(AnalysisHost* host);
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  void Open();
  void UpdateImageFormat();
  void NotifyFrame();
  bool Searching() const { return !m_bSearchDone; }

  mfc::BOOL OnInitDialog() override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg mfc::LRESULT OnTakeFrame(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnTrapHit(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnSearchDone(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnAverage(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnRangeChanged(mfc::WPARAM, mfc::LPARAM);
  afx_msg void OnKillFocusBand(mfc::UINT id) { m_thresholds.ApplyEdit(static_cast<int>(id)); }
  afx_msg void OnStart();
  afx_msg void OnStop();
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnDestroy();

  std::atomic<mfc::BOOL> m_bActive{FALSE};
  analysis::RoiSearchLimits m_limits;
  int m_rcArea[4] = {0, 0, 1000, 1000};  // X Start, Y Start, Width, Height
  ThresholdControls m_thresholds;
  analysis::PixelRect m_rcScan;
  CStatisticalBadPixelShowDlg m_table;

 private:
  void SearchProc();
  void EnableControls(bool enable);
  int CheckedArea() const;

  AnalysisHost* m_pDoc = nullptr;
  std::atomic<bool> m_bRunning{false}, m_bSearchDone{true}, m_bFrameReady{false}, m_bHitShown{false};
  // The hits of the running search, handed to the table when it has ended.
  analysis::BadPixelRows m_foundRows;
  // The search's table could not be allocated: it ended at once.
  bool m_bMemoryShort = false;
  std::thread m_hThread;
  // The trapped frame, copied in the pass that found the hit.
  ImageBuffer m_trapped;
  std::mutex m_csTrapped;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
