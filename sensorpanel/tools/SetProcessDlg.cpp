/*
 * Runs the progress and conflict windows that the main dialog keeps and reuses. OnInitDialog
 * attaches the custom controls and the font; after that each operation calls BeginProgress to
 * store its total and empty the bar, then SetProgress with the work done. Cancel and OK only hide
 * the window and enable its owner again, so the same object serves the next operation.
 * ShowConflict cuts its text into runs and hands them to the text control for drawing.
 */
#include "SetProcessDlg.h"

#include "FlatFieldToolDlgs.h"
#include "language.h"

using sensorpanel::Pick;

namespace {

constexpr int IDC_PROGRESS = 1072, IDC_CONFLICT_TEXT = 1228;

const char kTemplates[] = R"(
146 DIALOGEX 0, 0, 203, 14
STYLE DS_SETFONT | WS_POPUP
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 1072, "msctls_progress32", WS_BORDER, 0, 0, 172, 14
    PUSHBUTTON "Cancel", IDCANCEL, 172, 0, 31, 14
END
168 DIALOGEX 0, 0, 204, 15
STYLE DS_SETFONT | WS_POPUP
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 1072, "msctls_progress32", WS_BORDER, 0, 0, 204, 14
END
231 DIALOGEX 0, 0, 324, 116
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Infor", 1228, 11, 7, 304, 78
    DEFPUSHBUTTON "OK", IDOK, 263, 92, 50, 14
END
356 DIALOGEX 0, 0, 204, 97
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 9, "MS Shell Dlg"
BEGIN
    LTEXT "请输入密码:", 2554, 8, 24, 86, 12
    EDITTEXT 2553, 96, 22, 100, 14, ES_PASSWORD | ES_AUTOHSCROLL
    DEFPUSHBUTTON "Ok", IDOK, 40, 64, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 114, 64, 50, 14
END
)";

// The progress dialogs have no close button on their caption.
void InitProgressDialog(CBaseDialogEx* dlg, CTextProgressCtrl* bar) {
  // The base initialisation has already run at this point, so the caption is laid out and painted
  // again without the button.
  dlg->m_bCloseButton = FALSE;
  dlg->LayoutCaption();
  dlg->OnNcPaint();
  // CTextProgressCtrl::SetPos ignores calls until the control is attached here.
  bar->SubclassDlgItem(IDC_PROGRESS, dlg);
}

// Readies the bar for a new operation. The range is set before SetPos, which computes the filled
// width from it.
void StartBar(CBaseDialogEx* dlg, CTextProgressCtrl* bar, int* storedTotal, int total) {
  *storedTotal = total;
  bar->m_nMin = 0;
  bar->m_nMax = 100;
  // No real width is -1, so the SetPos below redraws even if the last run also ended with nothing
  // filled.
  bar->m_nFilledWidth = -1;
  bar->SetPos(0);
  if (CWnd* owner = dlg->GetParent()) dlg->CenterWindow(owner);
}

// done of total as a whole percentage, truncated.
int Percent(int done, int total) { return total ? static_cast<int>(done * 100.0 / total) : 0; }

// Enter never ends a progress dialog, nor Escape one without a Cancel button.
bool SwallowKeys(const MSG* msg) {
  // Returning TRUE from PreTranslateMessage for these keys keeps them from the dialog's default
  // handling. CSetProcessDlg takes Escape out before it asks here.
  return msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}

// Hides instead of ending the dialog, so the window and its attached controls survive for the next
// use.
void HideAndEnableOwner(CWnd* dlg) {
  dlg->ShowWindow(SW_HIDE);
  if (CWnd* owner = dlg->GetParent()) owner->EnableWindow(TRUE);
}

}  // namespace

// One call registers this file's templates together with those of the flat-field dialogs.
void RegisterToolResources() {
  LoadDialogTemplates(kTemplates);
  RegisterFlatFieldToolResources();
}

// ---- CSetProcessDlg -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CSetProcessDlg, CBaseDialogEx)
ON_BN_CLICKED(IDCANCEL, OnBnClickedCancel)
END_MESSAGE_MAP()

CSetProcessDlg::CSetProcessDlg(std::function<void()> onCancel) : CBaseDialogEx(IDD, nullptr), m_onCancel(std::move(onCancel)) {}

BOOL CSetProcessDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  InitProgressDialog(this, &m_progress);
  sensorpanel::GiveChildrenFont(this, m_pFont);
  return TRUE;
}

BOOL CSetProcessDlg::PreTranslateMessage(MSG* msg) {
  // Escape is the dialog's cancel, as its Cancel button.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // Called directly, so the key takes the same path as the button, callback included.
    OnBnClickedCancel();
    return TRUE;
  }
  return SwallowKeys(msg) ? TRUE : CBaseDialogEx::PreTranslateMessage(msg);
}

// The texts are picked at every start, so a changed language shows from the next operation on.
void CSetProcessDlg::BeginProgress(int total) {
  SetTitle(Pick("Camera Data Set...", "相机数据设置..."));
  SetDlgItemText(IDCANCEL, Pick("Cancel", "取消"));
  StartBar(this, &m_progress, &m_nTotal, total);
}

// With a total of 200, 50 done gives 25, and 200 done gives 99 instead of 100. A total of 0 gives
// 0.
void CSetProcessDlg::SetProgress(int done) { m_progress.SetPos(std::min(Percent(done, m_nTotal), 99)); }

// The callback comes first, so the transfer has been told to stop before the owner accepts input
// again.
void CSetProcessDlg::OnBnClickedCancel() {
  if (m_onCancel) m_onCancel();
  HideAndEnableOwner(this);
}

// ---- CLoadDataDlg -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLoadDataDlg, CBaseDialogEx)
END_MESSAGE_MAP()

CLoadDataDlg::CLoadDataDlg() : CBaseDialogEx(IDD, nullptr) {}

BOOL CLoadDataDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  InitProgressDialog(this, &m_progress);
  sensorpanel::GiveChildrenFont(this, m_pFont);
  return TRUE;
}

// With both keys swallowed here and OnOK and OnCancel empty, the user cannot end the operation
// from the keyboard.
BOOL CLoadDataDlg::PreTranslateMessage(MSG* msg) {
  return SwallowKeys(msg) ? TRUE : CBaseDialogEx::PreTranslateMessage(msg);
}

void CLoadDataDlg::BeginProgress(int total) { StartBar(this, &m_progress, &m_nTotal, total); }

// Not capped, unlike CSetProcessDlg: 200 of 200 shows 100.
void CLoadDataDlg::SetProgress(int done) { m_progress.SetPos(Percent(done, m_nTotal)); }

// ---- CParaConflictDlg ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CParaConflictDlg, CBaseDialogEx)
ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

CParaConflictDlg::CParaConflictDlg() : CBaseDialogEx(IDD, nullptr) {}

BOOL CParaConflictDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  m_wndText.SubclassDlgItem(IDC_CONFLICT_TEXT, this);
  sensorpanel::GiveChildrenFont(this, m_pFont);
  return TRUE;
}

void CParaConflictDlg::ShowConflict(const CString& text, const std::vector<std::string>& names) {
  const int language = sensorpanel::g_LanguageTable.m_nLanguage;
  // Any other language value keeps the title the window already has.
  if (language == 0 || language == 1) SetTitle(Pick("Error: Parameter Conflict!", "错误:参数冲突！"));
  if (CWnd* owner = GetParent()) CenterWindow(owner);
  // The same names must go to both calls: the first cuts the text at them, the second recognises
  // them again to choose the font.
  m_arrParts = sensorpanel::SplitConflictText(text.str(), names);
  m_wndText.SetTextParts(m_arrParts, names);
}

// The owner is enabled before m_onClosed runs, so the callback finds a usable main dialog.
void CParaConflictDlg::OnBnClickedOk() {
  HideAndEnableOwner(this);
  if (m_onClosed) m_onClosed();
}
