// "Pixel Capture": the settings of the capture engine (point, mode, type, a
// comparison per channel, the folder for captured frames), the records the
// engine appends, and the list's text file.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <string>

#include "analysis_host.h"
#include "pixel_capture.h"

namespace grabstudio {

inline constexpr mfc::UINT IDD_PIXEL_CAPTURE = 473;

class CPixelCaptureDlg : public CBaseDialogEx {
 public:
  explicit CPixelCaptureDlg(mfc::CWnd* parent = nullptr);

  // The main frame's side: the application's settings record and the host,
  // hidden creation, and the engine's and the main window's notices.
  void Attach(PixelCaptureSettings* settings, AnalysisHost* host) {
    m_pSettings = settings;
    m_pHost = host;
  }
  mfc::BOOL CreateHidden(mfc::CWnd* parent);
  void UpdateImageFormat();
  void ShowCapturePoint();
  void RefreshList();
  void EnableControls();
  // Writes the listed rows (time and pixel text, CR LF each); false when the
  // file cannot be created.
  bool SaveListTo(const std::string& path);

  mfc::BOOL OnInitDialog() override;
  mfc::BOOL PreTranslateMessage(mfc::MSG* msg) override;
  afx_msg void OnMode(mfc::UINT id);
  afx_msg void OnModeTestImage() { SelectMode(4); }
  afx_msg void OnCaptureType() { SelectType(0); }
  afx_msg void OnStaticalType() { SelectType(1); }
  afx_msg void OnSlantType() { SelectType(2); }
  afx_msg void OnStart();
  afx_msg void OnStop();
  afx_msg void OnSave();
  afx_msg void OnClose();

 private:
  void SelectMode(int mode);
  // 0 Capture / Horizontal Equal, 1 Statical / Vertical Equal, 2 Slant.
  void SelectType(int type);
  int CheckedMode() const;
  void Show(std::initializer_list<int> ids, bool show);
  void Enable(std::initializer_list<int> ids, bool enable);

  PixelCaptureSettings* m_pSettings = nullptr;
  AnalysisHost* m_pHost = nullptr;
  mfc::CListCtrl m_list;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
