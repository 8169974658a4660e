// The prompt of a failed step of a long transfer: skip it, skip every further
// failure, or stop.
#pragma once

#include <mfckit/BaseDialogEx.h>

class CErrorMessageDlg : public CBaseDialogEx {
 public:
  CErrorMessageDlg(CWnd* parent, const CString& message);
  BOOL OnInitDialog() override;
  void OnOK() override;      // Skip
  void OnCancel() override;  // Stop
  afx_msg void OnSkipAll();

  CString m_strMessage;
  BOOL m_bSkipAll = FALSE;

 private:
  void KeepOwnerInView();
  DECLARE_MESSAGE_MAP()
};
