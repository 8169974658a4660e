// The main dialog: the status line, the tab control with the open camera
// type's pages, the menu bar, the command service and the page host.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "command_service.h"
#include "page_contract.h"
#include "settings_lock.h"
#include "user_sets.h"

class CMolbCameraControlDlg;
class CFirmwareInforDlg;
class CFirmwareUpgradeDlg;
class CFirmwareMenu;
class CSetProcessDlg;
class CLoadDataDlg;
class CParaConflictDlg;

inline constexpr UINT WM_TOOL_WINDOW_CLOSED = 1224;
inline constexpr UINT WM_TIMED_PROGRESS = 1230;  // wparam: the bar's position
inline constexpr UINT WM_TEMPERATURE_READ = 1231;  // the poll thread has a reply for the read-out

class CSensorpanelDlg : public CBaseDialogEx,
                        public sensorpanel::CCommandService,
                        public sensorpanel::ICameraPageHost,
                        public sensorpanel::IUserSetHost {
 public:
  explicit CSensorpanelDlg(CWnd* parent = nullptr);
  ~CSensorpanelDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;
  void OnOK() override {}

  // The page host.
  bool SendCommand(const CString& command, int waitMs, int flag = 1) override {
    return CCommandService::SendCommand(command.str(), waitMs, flag);
  }
  bool GetParamInt(const CString& key, int* value) const override { return CCommandService::GetParamInt(key.str(), value); }
  bool GetParamDouble(const CString& key, double* value) const override {
    return CCommandService::GetParamDouble(key.str(), value);
  }
  bool GetParamText(const CString& key, CString* value) const override;
  int LastError() const override { return m_nLastError; }
  CString LastReply() const override { return m_strLastReply.c_str(); }
  int Language() const override;
  CFont* DialogFont() override;
  bool QueryChannel(const CString& command, int waitMs, CString* reply) override {
    std::string text;
    const bool ok = CCommandService::QueryChannel(command.str(), waitMs, &text);
    if (reply) *reply = text.c_str();
    return ok;
  }
  int CameraType() const override { return app_.m_nCameraType; }
  int SensorMode() const override { return app_.m_nSensorMode; }
  CString CameraModel() const override { return app_.m_strCameraModel.c_str(); }
  bool GammaFirmware() const override;
  void SetSensorMode(int mode) override { app_.m_nSensorMode = mode; }
  int ExtraTimeoutMs() const override { return m_nExtraTimeoutMs; }
  void SetExtraTimeoutMs(int ms) override { m_nExtraTimeoutMs = ms; }
  CString ListCommand() const override { return app_.GetListCommand().c_str(); }
  bool SendTextCommand(const CString& command, int waitMs) override;
  bool SendCommandWithProgress(const CString& command, int stepMs, int steps) override {
    return CCommandService::SendCommandWithProgress(command.str(), stepMs, steps);
  }
  void SetStatusText(const CString& text) override { SetStatusLine(text.str()); }
  void SetStatusAttention(const CString& text) override {
    m_nStatusState = 2;
    SetStatusLine(text.str());
  }
  void ShowInformation(const CString& text) override { InformationBox(text.str()); }
  void ShowPlainMessage(const CString& text) override;
  void SetBaudRate(int rate) override { app_.m_nBaudRate = rate; }
  void ShowCommandStatus(bool show) override { m_bShowStatus = show; }
  void ShowConflict(const CString& text, const std::vector<CString>& names) override;
  void BeginTransfer(int totalSteps) override;
  void SetTransferProgress(int stepsDone) override;
  void EndTransfer() override;
  bool TransferCancelled() const override { return app_.m_bCancel; }
  void BeginLoad(int count) override;
  void SetLoadProgress(int index) override;
  void EndLoad() override;
  int AskFailedStep(const CString& text, CWnd* owner = nullptr) override;
  bool AskRawLayout(int width, long long fileSize, bool only8Bit, int* height, int* channels, int* depth) override;
  bool AskRegion(int step, int maximum, int* start, int* count) override;
  bool ChooseFile(bool save, const CString& extension, const CString& filter, CString* path) override;
  bool SettingsUnlocked() override { return !app_.m_bSettingsLocked || PasswordDialog(); }

  // The open camera's tabs, in the present language; select is chosen.
  void SetupTabs(int select = 0);
  void RefreshCameraPages(int opened) override;
  bool SwitchLanguage();
  void RelabelMainDialog();
  void SetMenuForCameraType();
  void OnOpenCamera();
  // Takes the chosen camera's listing (theApp.m_strScanListing) and shows its pages.
  void ShowOpenedCamera();
  void SaveParameterFile();
  bool LoadParameterFile();
  void SaveUserSet(int n) override;
  void LoadUserSet(int n) override;
  // The settings-lock password dialog (set or enter by the lock state).
  bool PasswordDialog();
  bool UserSetUnlocked(int n);
  void OnReadCurrent();
  void OnControlTerminal();
  bool IsFirmwareAbove8200() const;
  sensorpanel::CCameraPage* Page(const std::string& object) const;
  sensorpanel::CCameraPage* ShownPage() const;

  CTabCtrl m_tabPages;
  CStatic m_stcStatus;
  CButton m_btnCancel;
  CButton m_btnRefresh;
  CStatic m_picLogo;
  CBitmap m_bmpLogo;  // the program's logo, without a branding picture
  HICON m_hIcon = nullptr;
  CRect m_rcCancelButton, m_rcCancelButtonShifted;
  int m_nConf = 0;
  int m_nCurrentUserSet = 0;
  bool m_bFirmwareAbove8200 = false;
  std::atomic<bool> m_bAllowTemperaturePoll{false};
  int m_nTransferSteps = 0;  // of the page transfer in progress
  int m_nExtraTimeoutMs = 0;  // the reply time some pages add to their waits
  CMolbCameraControlDlg* m_pToolWnd = nullptr;
  // The firmware windows live, hidden, as long as the dialog.
  std::unique_ptr<CFirmwareInforDlg> m_pFirmwareInforDlg;
  std::unique_ptr<CFirmwareUpgradeDlg> m_pFirmwareUpgradeDlg;
  // The progress dialogs of long operations and the parameter-conflict
  // dialog, hidden until an operation shows them.
  std::unique_ptr<CSetProcessDlg> m_pSetProcessDlg;
  std::unique_ptr<CLoadDataDlg> m_pLoadDataDlg;
  std::unique_ptr<CParaConflictDlg> m_pParaConflictDlg;
  // The "System Upgrade" entries and what their downloads keep.
  std::unique_ptr<CFirmwareMenu> m_pFirmwareMenu;
  sensorpanel::CSettingsLock m_settingsLock;
  // Where a save or load goes when no one can pick a file (tests); empty: ask.
  std::string m_strScriptFile;

  afx_msg void OnTabSelChange(NMHDR*, LRESULT* result);
  // Where every page stands: the tab control's display area.
  CRect PageArea() const;
  afx_msg void OnCancelButtonClicked() { OnCancelButton(); }
  afx_msg void OnMenuCommand(UINT id);
  afx_msg void OnUpdateMenu(CCmdUI* ui);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg LRESULT OnToolWindowClosed(WPARAM, LPARAM);
  afx_msg LRESULT OnUpdateTimingPicture(WPARAM, LPARAM);
  afx_msg LRESULT OnRefreshTimingLimits(WPARAM, LPARAM);
  afx_msg LRESULT OnTimedProgress(WPARAM, LPARAM);
  afx_msg LRESULT OnTemperatureRead(WPARAM, LPARAM);

  // The progress window's bar moved by elapsed time against expectedMs (at
  // most 99 %) while a command that reports no progress runs; End stops it.
  void BeginTimedProgress(int expectedMs);
  void EndTimedProgress();

 protected:
  void SetStatusLine(const std::string& text) override;
  std::string StatusLine() const override;
  void ShowCancelButton(bool show) override;
  void InformationBox(const std::string& text) override;
  void SendToPage(const std::string& page, unsigned message, const std::string& reply) override;
  // The progress dialog of commands with progress markers and page transfers.
  void BeginProgress(const std::string& caption, int totalMs) override;
  void SetProgress(int percent) override;
  void EndProgress() override;
  void AllowTemperaturePoll(bool allow) override { m_bAllowTemperaturePoll = allow; }
  bool TemperaturePollAllowed() const override { return m_bAllowTemperaturePoll; }

 private:
  void TimedProgressThread();
  void TemperaturePollThread();
  void ShowTemperature(const std::string& reply);
  void TranslatePage(CWnd* page);

  std::map<std::string, std::unique_ptr<sensorpanel::CCameraPage>> m_pages;
  std::thread m_pollThread;
  std::atomic<bool> m_bStopPoll{false};
  // The poll thread's last reply, shown by the window thread: the thread
  // never waits on the window thread, so the destructor's join cannot hang.
  std::mutex m_csTemperature;
  std::string m_strTemperatureReply;
  std::thread m_timedProgressThread;
  std::atomic<bool> m_bTimedProgress{false};
  std::atomic<int> m_nTimedProgressMs{0};
  DECLARE_MESSAGE_MAP()
};

// The about box: the open camera's name, version and serial number.
class CAboutDlg : public CBaseDialogEx {
 public:
  explicit CAboutDlg(CSensorpanelDlg* parent);
  BOOL OnInitDialog() override;

 private:
  CSensorpanelDlg* m_pMain;
};
