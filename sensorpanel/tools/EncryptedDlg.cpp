/*
 * Prompts for the settings-lock password in one of two ways chosen by m_bLocked. Unlocked, OnOK
 * hashes the typed text into the caller's string; locked, it has the lock check the text against
 * that string. Either success ends the dialog with IDOK, while an empty or refused entry goes
 * through Tell and leaves the dialog open for another try.
 */
#include "EncryptedDlg.h"

#include "SensorpanelApp.h"
#include "language.h"

using sensorpanel::Pick;

namespace {
constexpr int IDC_PASSWORD = 2553, IDC_PASSWORD_LABEL = 2554;
CEncryptedDlg* g_current = nullptr;
}  // namespace

CEncryptedDlg* CEncryptedDlg::Current() { return g_current; }

CEncryptedDlg::~CEncryptedDlg() {
  // Clears the pointer only if it is still this dialog's, so a dialog opened later keeps its own
  // entry.
  if (g_current == this) g_current = nullptr;
}

BEGIN_MESSAGE_MAP(CEncryptedDlg, CBaseDialogEx)
END_MESSAGE_MAP()

CEncryptedDlg::CEncryptedDlg(sensorpanel::CSettingsLock& lock, std::string& stored, bool locked)
    : CBaseDialogEx(IDD, nullptr), m_lock(lock), m_stored(stored), m_bLocked(locked) {}

BOOL CEncryptedDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  g_current = this;
  sensorpanel::SetDialogFont(this);
  const int language = sensorpanel::g_LanguageTable.m_nLanguage;
  // Under any other language number the texts of the dialog template stay as they are.
  if (language == 0 || language == 1) {
    SetTitle(m_bLocked ? Pick("Please enter password", "请输入密码") : Pick("Please set password", "请设置密码"));
    SetDlgItemText(IDC_PASSWORD_LABEL,
                   m_bLocked ? Pick("Please enter password:", "请输入密码:") : Pick("Please set password:", "请设置密码:"));
    SetDlgItemText(IDOK, Pick("Ok", "确定"));
    SetDlgItemText(IDCANCEL, Pick("Cancel", "取消"));
  }
  if (theApp.m_pMainWnd) CenterWindow(theApp.m_pMainWnd);
  return TRUE;
}

BOOL CEncryptedDlg::PreTranslateMessage(MSG* msg) {
  // Enter and Escape stop here, before dialog handling could turn them into OnOK or a cancel.
  if ((msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) ||
      msg->message == WM_MOUSEWHEEL)
    return TRUE;
  return CBaseDialogEx::PreTranslateMessage(msg);
}

void CEncryptedDlg::Tell(const char* english, const char* chinese) {
  const int language = sensorpanel::g_LanguageTable.m_nLanguage;
  if (language == 0 || language == 1) sensorpanel::ShowMessageBox(this, Pick(english, chinese), "Information", MB_ICONINFORMATION);
}

void CEncryptedDlg::OnOK() {
  CString text;
  GetDlgItemText(IDC_PASSWORD, text);
  const std::string typed = text.str();
  if (typed.empty()) return Tell("The password is empty, please reenter? ", "密码为空，请重新输入？");
  if (!m_bLocked) {
    m_stored = sensorpanel::HashLockPassword(typed);
    EndDialog(IDOK);
    return;
  }
  if (m_lock.Check(typed, &m_stored) == sensorpanel::LockCheck::Accepted) EndDialog(IDOK);
  else Tell("Password  error, please reenter? ", "密码错误，请重新输入？");
}
