#include "ErrorMessageDlg.h"

#include "SensorpanelApp.h"
#include "language.h"
#include "resource.h"

using sensorpanel::g_LanguageTable;

BEGIN_MESSAGE_MAP(CErrorMessageDlg, CBaseDialogEx)
  ON_BN_CLICKED(IDC_SKIP_ALL, OnSkipAll)
END_MESSAGE_MAP()

CErrorMessageDlg::CErrorMessageDlg(CWnd* parent, const CString& message)
    : CBaseDialogEx(IDD_ERROR_MESSAGE, parent), m_strMessage(message) {}

BOOL CErrorMessageDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  sensorpanel::SetDialogFont(this);
  SetDlgItemText(IDC_ERROR_TEXT, m_strMessage);
  m_bSkipAll = FALSE;
  const bool english = g_LanguageTable.m_nLanguage == 1;
  SetTitle(english ? "Caution!" : "警告!");
  SetDlgItemText(IDOK, english ? "Skip" : "跳过");
  SetDlgItemText(IDC_SKIP_ALL, english ? "Skip All" : "跳过所有");
  SetDlgItemText(IDCANCEL, english ? "Stop" : "停止");
  return TRUE;
}

void CErrorMessageDlg::OnOK() {
  m_bSkipAll = FALSE;
  EndDialog(IDOK);
}

void CErrorMessageDlg::OnSkipAll() {
  m_bSkipAll = TRUE;
  EndDialog(IDOK);
}

void CErrorMessageDlg::OnCancel() {
  m_bSkipAll = FALSE;
  EndDialog(IDCANCEL);
}
