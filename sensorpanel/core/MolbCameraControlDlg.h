// The control terminal: a plain text terminal on the application's channel.
// A line typed goes out with a carriage return; a poll thread shows what the
// camera sends, line by line.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <mfckit/BaseMenu.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

inline constexpr UINT WM_TERMINAL_TEXT = WM_USER + 50;
// The output's context menu.
inline constexpr UINT ID_TERMINAL_SELECT_ALL = 32833, ID_TERMINAL_COPY = 32832, ID_TERMINAL_CLEAR = 32796;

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
  // The output: a right click shows the terminal's menu only, never the edit's own.
  class COutputEdit : public CEdit {
   public:
    afx_msg void OnContextMenu(CWnd*, CPoint) {}
    DECLARE_MESSAGE_MAP()
  };
  COutputEdit m_editOutput;
  // Where Save writes when no one can pick a file (tests); empty: ask.
  std::string m_strScriptFile;

  afx_msg void OnSend();
  afx_msg void OnSave();
  afx_msg LRESULT OnTerminalText(WPARAM, LPARAM text);
  afx_msg void OnSelectAll();
  afx_msg void OnCopy();
  afx_msg void OnClearOutput();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnOutputSetFocus();
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  // Copy is offered only while the output has a selection.
  bool CanCopy() const;

 private:
  void PollThread();
  void StopPoll();
  void ShowContextMenu();
  // Up and Down in the command line browse the history; the caret goes to the text's end.
  void BrowseHistory(bool up);
  // Puts every control where the resize rule keeps it for a client area of cx x cy.
  void LayOut(int cx, int cy);

  std::string m_strOutput;  // the output with its CR LF pairs, as Save writes it
  bool m_bLineFeedAdded = false;  // the last text ended in a CR that got its LF here
  std::thread m_pollThread;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{false};
  CRect m_rcClient;                  // the client area as laid out at start
  std::map<UINT, CRect> m_rcControls;  // every control's rectangle then, by id
  CBaseMenu m_menuContext;
  DECLARE_MESSAGE_MAP()
};
