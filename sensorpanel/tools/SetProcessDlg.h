// The progress dialog of long transfers: a caption, a bar and Cancel, which
// sets the application's cancel flag and ends the command being waited for.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <functional>

class CSetProcessDlg : public CBaseDialogEx {
 public:
  explicit CSetProcessDlg(std::function<void()> onCancel);
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;
  void OnOK() override {}
  void BeginProgress(const CString& caption);
  void SetProgress(int percent);

  static constexpr UINT IDD = 229;

 private:
  CProgressCtrl m_wndBar;
  std::function<void()> m_onCancel;
  DECLARE_MESSAGE_MAP()
};

// The tools' dialog templates (progress, settings-lock password).
void RegisterToolResources();
