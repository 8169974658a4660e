// The control terminal: a plain text terminal on the application's channel.
// A line typed goes out with a carriage return; a poll thread shows what the
// camera sends, line by line.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <atomic>
#include <string>
#include <thread>

inline constexpr UINT WM_TERMINAL_TEXT = WM_USER + 50;

class CMolbCameraControlDlg : public CBaseDialogEx {
 public:
  static constexpr size_t kOutputLimit = 0x6400000;
  static constexpr int kHistory = 20;

  explicit CMolbCameraControlDlg(CWnd* parent = nullptr);
  ~CMolbCameraControlDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;
  void OnOK() override {}
  BOOL DestroyWindow() override;

  void AppendOutput(const std::string& text);
  void AddHistory(const CString& text);
  // Writes the output as it stands; false when the file cannot be written.
  bool SaveOutput(const std::string& path) const;
  const std::string& Output() const { return m_strOutput; }

  bool m_bModal = true;
  CComboBox m_comboCommand;
  CEdit m_editOutput;
  // Where Save writes when no one can pick a file (tests); empty: ask.
  std::string m_strScriptFile;

  afx_msg void OnSend();
  afx_msg void OnSave();
  afx_msg LRESULT OnTerminalText(WPARAM, LPARAM text);

 private:
  void PollThread();
  void StopPoll();

  std::string m_strOutput;  // the output with its CR LF pairs, as Save writes it
  std::thread m_pollThread;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{false};
  DECLARE_MESSAGE_MAP()
};
