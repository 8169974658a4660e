#include "SetProcessDlg.h"

#include <algorithm>

#include "language.h"

namespace {

constexpr int IDC_PROGRESS_BAR = 1010, IDC_PROGRESS_TEXT = 1011;

const char kTemplates[] = R"(
229 DIALOGEX 0, 0, 240, 62
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 9, "MS Shell Dlg"
BEGIN
    CONTROL "", 1010, "msctls_progress32", WS_BORDER, 10, 10, 170, 14
    CTEXT "0%", 1011, 184, 12, 46, 12
    PUSHBUTTON "Cancel", IDCANCEL, 95, 36, 50, 14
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

}  // namespace

void RegisterToolResources() { LoadDialogTemplates(kTemplates); }

BEGIN_MESSAGE_MAP(CSetProcessDlg, CBaseDialogEx)
END_MESSAGE_MAP()

CSetProcessDlg::CSetProcessDlg(std::function<void()> onCancel) : CBaseDialogEx(IDD, nullptr), m_onCancel(std::move(onCancel)) {}

BOOL CSetProcessDlg::OnInitDialog() {
  m_bCloseButton = FALSE;  // only Cancel ends a transfer
  CBaseDialogEx::OnInitDialog();
  m_wndBar.SubclassDlgItem(IDC_PROGRESS_BAR, this);
  m_wndBar.SetRange32(0, 100);
  return TRUE;
}

BOOL CSetProcessDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  return CBaseDialogEx::PreTranslateMessage(msg);
}

void CSetProcessDlg::OnCancel() {
  if (m_onCancel) m_onCancel();
}

void CSetProcessDlg::BeginProgress(const CString& caption) {
  SetTitle(caption);
  SetDlgItemText(IDCANCEL, sensorpanel::Pick("Cancel", "取消"));
  SetProgress(0);
}

void CSetProcessDlg::SetProgress(int percent) {
  percent = std::clamp(percent, 0, 99);
  m_wndBar.SetPos(percent);
  SetDlgItemText(IDC_PROGRESS_TEXT, (std::to_string(percent) + "%").c_str());
}
