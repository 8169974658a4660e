// The "Display Setting" dialog: how frames of more than 8 bits per channel are
// shown (16 bits as they are, "Adaptive" to the full 16-bit range, or an 8-bit
// window of eight consecutive bits from a chosen LSB), stored in the document.
#pragma once

#include <mfckit/BaseDialogEx.h>

namespace grabstudio {

class ImageDocument;

enum : mfc::UINT {
  IDD_DISPLAY_SETTING = 335,
  IDC_SHOW_8_BITS = 1134,
  IDC_SHOW_16_BITS = 1135,
  IDC_SHOW_ADAPTIVE = 1139,
  IDC_BIT_RANGE_LIST = 1136,
  IDC_BIT_PICTURE = 1138,
  IDC_DISPLAY_OK = 1090,
  IDC_DISPLAY_CANCEL = 1137,
};

// Registers the dialog's template (once per process is enough).
void LoadDisplaySettingTemplate();

class CDisplaySetting : public CBaseDialogEx {
 public:
  // `dialogFont`: the workbench's common dialog font, given to every control.
  CDisplaySetting(ImageDocument* document, mfc::CWnd* parent = nullptr, mfc::CFont* dialogFont = nullptr);
  // What the OK button stores; the Enter key keeps `adaptive` as it was.
  void Store(bool keepAdaptive);

  mfc::BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnClickedOk();
  afx_msg void OnClickedCancel() { EndDialog(mfc::IDCANCEL); }
  afx_msg void On8Bits();
  afx_msg void OnWholeRange();
  afx_msg void OnRangeChange() { Invalidate(); }
  afx_msg void OnPaint();

  // Bits per channel of the document's frame.
  int BitsPerChannel() const;

 private:
  mfc::CComboBox* List() { return static_cast<mfc::CComboBox*>(GetDlgItem(IDC_BIT_RANGE_LIST)); }
  void DrawBitPicture(mfc::CDC& dc);
  ImageDocument* document_;
  mfc::CFont* dialogFont_;
  DECLARE_MESSAGE_MAP()
};

}  // namespace grabstudio
