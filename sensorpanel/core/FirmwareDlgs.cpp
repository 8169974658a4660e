/*
 * Drives the two windows of a firmware upgrade, a notice with a red signal line and a display of
 * the time left. Each creates its large font once in OnInitDialog, while the texts are set by
 * ShowInfo and SetRemainingTime, so they follow the language chosen at that moment. The colours
 * come from OnCtlColor, which runs when a control is about to paint. Both windows must exist
 * before their owner calls these methods.
 */
#include "FirmwareDlgs.h"

#include "SensorpanelApp.h"
#include "language.h"
#include "remaining_time.h"

using sensorpanel::g_LanguageTable;
using sensorpanel::Pick;

namespace {
constexpr UINT IDD_FIRMWARE_INFO = 196, IDD_FIRMWARE_UPGRADE = 201;
constexpr int IDC_SIGNAL = 1183, IDC_TIME = 1182, IDC_REPOWER = 1804, IDC_CHECK_CAMERA = 1805, IDC_TIME_LABEL = 1803;

}  // namespace

BEGIN_MESSAGE_MAP(CFirmwareInforDlg, CBaseDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFirmwareInforDlg::CFirmwareInforDlg(CWnd* parent) : CBaseDialogEx(IDD_FIRMWARE_INFO, parent) {}

BOOL CFirmwareInforDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  sensorpanel::SetDialogFont(this);
  // CreatePointFont counts in tenths of a point, so 180 is 18 points. The font is a member because
  // the control uses its handle without owning it, and it must last as long as the control does.
  m_fontSignal.CreatePointFont(180, "WenQuanYi Micro Hei");
  GetDlgItem(IDC_SIGNAL)->SetFont(&m_fontSignal);
  return TRUE;
}

void CFirmwareInforDlg::ShowInfo(CWnd* owner) {
  CenterWindow(owner);
  ShowWindow(SW_SHOW);
  SetTitle(Pick("Firmware Information", "固件信息"));
  SetDlgItemText(IDC_REPOWER, Pick("Re-Power Camera to Finish Firmware Upgrading Process!", "重新启动相机，完成固件升级过程!"));
  SetDlgItemText(IDC_CHECK_CAMERA, Pick("Caution: Double Check Camera ", "注意:仔细检查相机 "));
  SetDlgItemText(IDC_SIGNAL, Pick("Signal RED! ! !", "信号灯变红! ! !"));
  SetDlgItemText(IDOK, Pick("OK", "确定"));
}

HBRUSH CFirmwareInforDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CBaseDialogEx::OnCtlColor(dc, wnd, ctlColor);
  // The colour is set after the base class has prepared the device context, so its own settings do
  // not replace it. The base's brush is still returned for the background.
  if (wnd && wnd->GetDlgCtrlID() == IDC_SIGNAL) {
    dc->SetTextColor(RGB(255, 0, 0));
    dc->SetBkMode(TRANSPARENT);
  }
  return brush;
}

BEGIN_MESSAGE_MAP(CFirmwareUpgradeDlg, CBaseDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFirmwareUpgradeDlg::CFirmwareUpgradeDlg(CWnd* parent) : CBaseDialogEx(IDD_FIRMWARE_UPGRADE, parent) {}

BOOL CFirmwareUpgradeDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  sensorpanel::SetDialogFont(this);
  m_fontTime.CreatePointFont(240, "WenQuanYi Micro Hei");
  GetDlgItem(IDC_TIME)->SetFont(&m_fontTime);
  return TRUE;
}

// Takes milliseconds and leaves the wording to RemainingTimeText. The label and title are set on
// each call too, so the first call completes the window.
void CFirmwareUpgradeDlg::SetRemainingTime(int ms) {
  SetDlgItemText(IDC_TIME, sensorpanel::RemainingTimeText(ms).c_str());
  SetDlgItemText(IDC_TIME_LABEL, Pick("Estimated Time Remaining:", "固件升级预估剩余时间:"));
  SetTitle(Pick("Firmware Upgrading...", "固件升级..."));
}

// Runs before the dialog's own key handling, which would turn Enter and Escape into OK and Cancel.
BOOL CFirmwareUpgradeDlg::PreTranslateMessage(MSG* msg) {
  // Only its owner closes the progress window.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  return CBaseDialogEx::PreTranslateMessage(msg);
}

HBRUSH CFirmwareUpgradeDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CBaseDialogEx::OnCtlColor(dc, wnd, ctlColor);
  if (wnd && wnd->GetDlgCtrlID() == IDC_TIME) {
    dc->SetTextColor(RGB(0, 0, 255));
    dc->SetBkMode(TRANSPARENT);
  }
  return brush;
}
