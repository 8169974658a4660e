// The main dialog's progress and conflict dialogs: a bar with Cancel for
// transfers the user may stop, a bar without a button for operations that
// run to their end, and the explanation of a parameter conflict with the
// names of the settings involved. All are created hidden and shown by the
// operation that uses them.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <functional>
#include <string>
#include <vector>

#include "ToolControls.h"

class CSetProcessDlg : public CBaseDialogEx {
 public:
  // onCancel raises the cancel flag and ends the command being waited for.
  explicit CSetProcessDlg(std::function<void()> onCancel = {});
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override {}
  // Caption and button in the current language, range 0 to 100, the bar
  // empty, centred over the owner; total is the work SetProgress divides by.
  void BeginProgress(int total);
  // done of total, never above 99 while the transfer runs.
  void SetProgress(int done);
  void SetCaption(const CString& text) { SetTitle(text); }

  static constexpr UINT IDD = 146;
  int m_nTotal = 100;
  CTextProgressCtrl m_progress;
  CFont* m_pFont = nullptr;  // the program's dialog font

 protected:
  afx_msg void OnBnClickedCancel();
  DECLARE_MESSAGE_MAP()

 private:
  std::function<void()> m_onCancel;
};

class CLoadDataDlg : public CBaseDialogEx {
 public:
  CLoadDataDlg();
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override {}
  void OnCancel() override {}
  void BeginProgress(int total);
  // done of total; a finished operation shows 100%.
  void SetProgress(int done);
  void SetCaption(const CString& text) { SetTitle(text); }

  static constexpr UINT IDD = 168;
  CTextProgressCtrl m_progress;
  int m_nTotal = 100;
  CFont* m_pFont = nullptr;

  DECLARE_MESSAGE_MAP()
};

class CParaConflictDlg : public CBaseDialogEx {
 public:
  CParaConflictDlg();
  BOOL OnInitDialog() override;
  // Caption in the current language, centred, the text cut into runs; the
  // caller shows the dialog and disables the main dialog while it is up.
  void ShowConflict(const CString& text, const std::vector<std::string>& names);

  static constexpr UINT IDD = 231;
  CMyColorStatic m_wndText;
  std::vector<std::string> m_arrParts;
  CFont* m_pFont = nullptr;
  // Called when OK hid the dialog (the main dialog is enabled again).
  std::function<void()> m_onClosed;

 protected:
  afx_msg void OnBnClickedOk();
  DECLARE_MESSAGE_MAP()
};

// The tools' dialog templates.
void RegisterToolResources();
