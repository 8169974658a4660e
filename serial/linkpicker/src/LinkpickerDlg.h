// The main dialog: lists the Camera Link serial ports of the universal
// serial library and keeps one camera-detection mode per port.
#pragma once

#include <mfc/mfc.h>

#include <vector>

#include "SerialLibrary.h"

// Registers the dialog template and the icon.
void RegisterLinkpickerResources();

class CLinkpickerDlg : public mfc::CDialogEx {
 public:
  explicit CLinkpickerDlg(mfc::CWnd* parent = nullptr);

  mfc::BOOL OnInitDialog() override;

  // Detection mode held for each entry of the port list, in list order.
  const std::vector<mfc::DWORD>& Modes() const { return m_modes; }
  // Result of binding the universal library at initialisation.
  CLINT32 BindResult() const { return m_nBindResult; }

  mfc::CComboBox m_cbPort;
  mfc::CComboBox m_cbMapping;
  mfc::CComboBox m_cbDetection;
  mfc::CComboBox m_cbBaudRate;

 protected:
  void DoDataExchange(mfc::CDataExchange* dx) override;
  afx_msg void OnSelchangePort();
  afx_msg void OnSelchangeDetection();
  afx_msg void OnSave();
  afx_msg void OnClose();
  afx_msg void OnSysCommand(mfc::UINT id, mfc::LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillPortList();
  void ShowMode(int mode);

  linkpicker::SerialLibrary m_library;
  CLINT32 m_nBindResult = CL_ERR_NO_ERR;
  std::vector<mfc::DWORD> m_modes;
  mfc::HICON m_hIcon = nullptr;
};
