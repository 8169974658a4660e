// "Pixel Statistics": per-channel lower and upper thresholds, a range mode,
// the region and the number of frames; "Calc" lists the bad pixels and the
// horizontal and vertical clusters found over those frames in three owner-data
// tables, "Export to File" writes the shown table's positions as CSV.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <atomic>
#include <thread>

#include "analysis_host.h"
#include "bad_pixels.h"
#include "threshold_controls.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_BAD_PIXEL_STATISTICS = 467;
inline constexpr mfc::UINT IDD_BAD_PIXEL_TABLE = 472;

// One table of bad pixels or clusters over an owner-data list: the rows live
// here, the list asks for the visible cells.
class CStatisticalBadPixelShowDlg : public mfc::CDialogEx {
 public:
  CStatisticalBadPixelShowDlg();
  void Attach(AnalysisHost* host) { m_pHost = host; }
  void InitColumns(int kind);
  // Shows the rows' count (after a run, on the window's thread).
  void ShowRows();
  void OnColumnClick(int column);

  analysis::BadPixelRows m_rows;
  int m_nTableKind = -1;
  mfc::CListCtrl m_list;

  mfc::BOOL OnInitDialog() override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg void OnGetDispInfo(mfc::NMHDR* hdr, mfc::LRESULT* result);
  afx_msg void OnColumnClickNotify(mfc::NMHDR* hdr, mfc::LRESULT* result);
  afx_msg void OnSelectRow(mfc::NMHDR* hdr, mfc::LRESULT* result);
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);

 private:
  AnalysisHost* m_pHost = nullptr;
  char m_cell[64] = {};
  DECLARE_MESSAGE_MAP()
};

// The sort state all tables share: column, direction and the kind sorted last.
struct BadPixelSortState {
  int column = 0;
  bool ascending = false;
  int tableKind = -1;
};
extern BadPixelSortState g_badPixelSort;

class CStatisticalBadPixelDlg : public CBaseDialogEx {
 public:
  explicit CStatisticalBadPixelDlg(mfc::CWnd* parent = nullptr);
  ~CStatisticalBadPixelDlg() override;

  // The main frame's side: the host, hidden creation, the command that shows
  // the window, and UpdateImageFormat after a format change.
  void Attach(AnalysisHost* host);
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  void Open();
  void UpdateImageFormat();
  // Writes table t's (col, row) positions; false when it cannot.
  bool ExportTable(int t, const std::string& path) const;
  bool Running() const { return m_bRunning; }

  mfc::BOOL OnInitDialog() override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg void OnCalc();
  afx_msg void OnExport();
  afx_msg void OnSelChangeTab(mfc::NMHDR*, mfc::LRESULT* result);
  afx_msg mfc::LRESULT OnScanDone(mfc::WPARAM, mfc::LPARAM);
  afx_msg mfc::LRESULT OnRemaining(mfc::WPARAM wParam, mfc::LPARAM);
  afx_msg void OnKillFocusThreshold(mfc::UINT id);
  afx_msg mfc::LRESULT OnRangeChanged(mfc::WPARAM, mfc::LPARAM);
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnDestroy();

  mfc::BOOL m_bActive = FALSE;
  ThresholdControls m_thresholds;
  bool m_bOverflow = false;
  // A tree or table of the last run could not be allocated.
  bool m_bMemoryShort = false;
  int m_nFrames = 0;
  int m_nHorzMin = 0, m_nVertMin = 0;
  int m_nRangeMode = 2;
  int m_nArea = 0;
  int m_rcEdit[4] = {0, 0, 0, 0};  // X Start, Y Start, X Stop, Y Stop
  CStatisticalBadPixelShowDlg m_tables[3];
  mfc::CTabCtrl m_tab;

 private:
  void EnableControls(bool enable);
  void Finish(analysis::BadPixelRun& run);
  void SingleFrameProc(analysis::BadPixelRun run);
  void MultiFrameProc(analysis::BadPixelRun run);
  void StopWorker();

  AnalysisHost* m_pDoc = nullptr;
  int m_nFrameChannels = 0;
  // A finished run's rows, handed from the worker to the window's thread.
  analysis::BadPixelRows m_finishedRows[3];
  ImageBuffer m_snapshot;
  std::mutex m_csSnapshot;
  std::atomic<bool> m_bRunning{false};
  std::thread m_hThread;
  mfc::CSpinButtonCtrl m_spin;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
