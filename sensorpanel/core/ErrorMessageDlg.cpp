#include "ErrorMessageDlg.h"

#include <algorithm>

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
  KeepOwnerInView();
  return TRUE;
}

// Centred over a window smaller than itself (the progress window of a
// transfer) the prompt would hide it whole, bar and Cancel with it: it opens
// just below it then, centred across it, within the work area. Over a larger
// owner it is centred as any modal dialog.
void CErrorMessageDlg::KeepOwnerInView() {
  CWnd* owner = GetParent();
  if (!owner || !owner->IsWindowVisible()) return;
  CRect mine, theirs, work;
  GetWindowRect(&mine);
  owner->GetWindowRect(&theirs);
  if (mine.Width() < theirs.Width() || mine.Height() < theirs.Height()) return;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const int x = std::clamp<int>(theirs.left + (theirs.Width() - mine.Width()) / 2, work.left,
                                std::max<int>(work.left, work.right - mine.Width()));
  int y = theirs.bottom;
  if (y + mine.Height() > work.bottom) y = std::max<int>(work.top, theirs.top - mine.Height());
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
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
