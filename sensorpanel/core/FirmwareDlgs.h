// The two windows of a camera firmware upgrade: the notice shown when it has
// finished (or needs the camera powered again), and the time left while it runs.
#pragma once

#include <mfckit/BaseDialogEx.h>

class CFirmwareInforDlg : public CBaseDialogEx {
 public:
  explicit CFirmwareInforDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // Centres the window over its owner, shows it and sets its texts.
  void ShowInfo(CWnd* owner);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  // OK, Escape and the cross only hide it: the next upgrade shows it again.
  void OnOK() override { ShowWindow(SW_HIDE); }
  void OnCancel() override { ShowWindow(SW_HIDE); }
  CFont m_fontSignal;

 private:
  DECLARE_MESSAGE_MAP()
};

class CFirmwareUpgradeDlg : public CBaseDialogEx {
 public:
  explicit CFirmwareUpgradeDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void SetRemainingTime(int ms);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  CFont m_fontTime;

 private:
  DECLARE_MESSAGE_MAP()
};
