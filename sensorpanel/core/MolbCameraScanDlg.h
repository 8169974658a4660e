// The scan dialog: every port a camera may answer on (the boards' COM ports,
// the machine's other COM ports, one per CoaXPress board), probed in worker
// threads for the camera's model and serial numbers; OK opens the chosen
// camera on the application's channel.
#pragma once

#include <mfckit/BaseDialogEx.h>
#include <mfckit/controls/ListCtrlEx.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

struct ZunDeviceInfo {
  int selected = 0;
  int baud = 9600;
  std::string port, type, userType, serial, userSerial;
};

inline constexpr UINT WM_SCAN_PROBE = WM_USER + 10;
inline constexpr UINT WM_SCAN_PROBE_DONE = WM_USER + 15;

class CMolbCameraScanDlg : public CBaseDialogEx {
 public:
  explicit CMolbCameraScanDlg(CWnd* parent = nullptr);
  ~CMolbCameraScanDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override { IdentifyCameraModel(); }
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void IdentifyCameraModel();
  void ResetRows();
  void RefreshRows();
  void EnableControls(BOOL enable);
  static std::string GetKeyValue(const std::string& reply, const std::string& key);
  bool Probing() const { return m_bProbing; }
  // The scan dialog on screen, or null.
  static CMolbCameraScanDlg* Current();
  // The row's check box (the port cell's).
  void SetChecked(int row, bool checked);
  bool IsChecked(int row);
  void KeepColumnWidths();

  // Check box and port, a drop-down of rates (COM rows), model, serial.
  ListCtrlEx::CListCtrlEx m_listPorts;
  std::vector<ZunDeviceInfo> m_records;
  std::mutex m_csTable;
  int m_nBoardRows = 0;
  int m_nStarted = 0, m_nChecked = 0, m_nFinished = 0, m_nAtOnce = 0;
  std::atomic<bool> m_bProbing{false};
  bool m_bIdentifying = false;
  bool m_bRoundDone = false;  // every checked row has reported since the last Probe
  std::vector<bool> m_probed;

  afx_msg void OnProbe();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnAutoProbe(WPARAM, LPARAM);
  afx_msg LRESULT OnProbeDone(WPARAM, LPARAM);
  afx_msg void OnDblClk(NMHDR*, LRESULT* result);

 private:
  void StartProbe(int row);
  static UINT ProbeThread(void* param);
  DECLARE_MESSAGE_MAP()
};
