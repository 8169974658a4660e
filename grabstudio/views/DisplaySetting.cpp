/*
 * Lets the user pick how frames deeper than 8 bits per channel are shown. OnInitDialog copies the
 * document's three display settings into the controls, which then hold the choice while the dialog
 * is open; each click or list change only invalidates the dialog so that the bit picture is drawn
 * again. Store is the one place that writes back to the document, so Cancel leaves it unchanged.
 * LoadDisplaySettingTemplate has to run before the dialog is created, as it registers the template
 * under the number that the constructor passes on.
 */
#include "DisplaySetting.h"

#include <algorithm>
#include <cstdio>

#include "bit_range_picture.h"
#include "image_buffer.h"
#include "image_document.h"

namespace grabstudio {

using namespace mfc;

namespace {
// The control numbers in this text must equal the IDC_ values in the header; nothing checks that
// at compile time, and a mismatch makes GetDlgItem look for a control that is not there.
const char kTemplate[] = R"tmpl(
335 DIALOGEX 0, 0, 269, 178
STYLE DS_SETFONT | WS_POPUP
FONT 8, "MS Shell Dlg"
BEGIN
    GROUPBOX "Pixel Depth", IDC_STATIC, 6, 7, 245, 51
    AUTORADIOBUTTON "8 bits", 1134, 42, 19, 33, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "16 bits", 1135, 103, 19, 37, 10
    AUTORADIOBUTTON "Adaptive", 1139, 168, 19, 45, 10
    LTEXT "Select the pixel depth of image to be display.   (8 bits should select bit range)", IDC_STATIC, 42, 34, 152, 19
    GROUPBOX "Bit Range", IDC_STATIC, 6, 59, 244, 91
    LTEXT "Bit Range LSB", IDC_STATIC, 42, 71, 51, 8
    COMBOBOX 1136, 130, 69, 55, 48, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    LTEXT "", 1138, 42, 90, 201, 32
    LTEXT "Select the Bit range of the image to be display.  (8 Bits Monochrome or 8 Bits per RGB color)  ", IDC_STATIC, 42, 127, 156, 17
    PUSHBUTTON "OK", 1090, 120, 156, 50, 14
    PUSHBUTTON "Cancel", 1137, 193, 156, 50, 14
END
)tmpl";
}  // namespace

void LoadDisplaySettingTemplate() { LoadDialogTemplates(kTemplate); }

BEGIN_MESSAGE_MAP(CDisplaySetting, CBaseDialogEx)
ON_BN_CLICKED(IDC_SHOW_8_BITS, On8Bits)
ON_BN_CLICKED(IDC_SHOW_16_BITS, OnWholeRange)
ON_BN_CLICKED(IDC_SHOW_ADAPTIVE, OnWholeRange)
ON_BN_CLICKED(IDC_DISPLAY_OK, OnClickedOk)
ON_BN_CLICKED(IDC_DISPLAY_CANCEL, OnClickedCancel)
ON_CBN_SELCHANGE(IDC_BIT_RANGE_LIST, OnRangeChange)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDisplaySetting::CDisplaySetting(ImageDocument* document, CWnd* parent, CFont* dialogFont)
    : CBaseDialogEx(IDD_DISPLAY_SETTING, parent), document_(document), dialogFont_(dialogFont) {}

// Divides the bits of a whole pixel by its channels: 48 bits over 3 channels gives 16. Without a
// document the answer is 8, and a channel count of 0 is raised to 1 so that the division stays
// defined.
int CDisplaySetting::BitsPerChannel() const {
  if (!document_) return 8;
  const int channels = std::max(document_->Format().channels, 1);
  return document_->General().pixelBits / channels;
}

BOOL CDisplaySetting::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  if (dialogFont_ && dialogFont_->m_hObject)
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_->m_hObject), TRUE, TRUE);
  SetTitle("Display Setting");
  SetWindowText("Display Setting");
  if (!document_ || !document_->rawImage) return FALSE;
  CComboBox* list = List();
  // A frame of 8 bits has nothing to choose: the other two modes and the list are disabled and the
  // list stays empty.
  if (document_->rawImage->bits == 8) {
    list->EnableWindow(FALSE);
    GetDlgItem(IDC_SHOW_16_BITS)->EnableWindow(FALSE);
    GetDlgItem(IDC_SHOW_ADAPTIVE)->EnableWindow(FALSE);
    CheckRadioButton(IDC_SHOW_8_BITS, IDC_SHOW_ADAPTIVE, IDC_SHOW_8_BITS);
    return TRUE;
  }
  char entry[16];
  // One entry for each LSB that still has eight bits from it upwards: 12 bits per channel gives 0
  // to 4. An entry's index equals its LSB, which lets Store save the selected index directly.
  for (int lsb = 0; lsb <= BitsPerChannel() - 8; ++lsb) {
    std::snprintf(entry, sizeof entry, "%d", lsb);
    list->AddString(entry);
  }
  if (!document_->adaptive) {
    list->SetCurSel(document_->bitRangeLsb);
    if (document_->eightBitWindow) {
      CheckDlgButton(IDC_SHOW_8_BITS, 1);
    } else {
      CheckDlgButton(IDC_SHOW_16_BITS, 1);
      list->SetCurSel(-1);
      list->EnableWindow(FALSE);
    }
  } else {
    CheckDlgButton(IDC_SHOW_ADAPTIVE, 1);
    list->SetCurSel(-1);
    list->EnableWindow(FALSE);
  }
  return TRUE;
}

// The whole-range modes clear the selection, so coming back to 8 bits starts again at LSB 0.
void CDisplaySetting::On8Bits() {
  List()->SetCurSel(0);
  List()->EnableWindow(TRUE);
  Invalidate();
}

void CDisplaySetting::OnWholeRange() {
  List()->SetCurSel(-1);
  List()->EnableWindow(FALSE);
  Invalidate();
}

void CDisplaySetting::Store(bool keepAdaptive) {
  if (!document_ || !document_->rawImage) return;
  // Adaptive and the 8-bit window are stored as true just for 16-bit buffers; for others both
  // buttons count as off.
  const bool deep = document_->rawImage->bits == 16;
  if (!keepAdaptive) document_->adaptive = IsDlgButtonChecked(IDC_SHOW_ADAPTIVE) && deep;
  document_->eightBitWindow = IsDlgButtonChecked(IDC_SHOW_8_BITS) && deep;
  // GetCurSel gives -1 while nothing is selected, as in the whole-range modes, and that is stored
  // as LSB 0.
  document_->bitRangeLsb = std::max(0, List()->GetCurSel());
  if (CWnd* parent = GetParent()) parent->Invalidate(FALSE);
}

void CDisplaySetting::OnClickedOk() {
  Store(false);
  EndDialog(IDOK);
}

void CDisplaySetting::OnOK() {
  Store(true);
  EndDialog(IDOK);
}

void CDisplaySetting::OnPaint() {
  CPaintDC dc(this);
  DrawBitPicture(dc);
}

// The bits of a channel as ticks, most significant on the left; the eight
// shown bits (or all of them) blackened under the ticks. Drawn by the dialog
// over the empty static's place: what a device context of the static itself
// drew would not reach the screen, as the static paints its own face.
void CDisplaySetting::DrawBitPicture(CDC& dc) {
  CWnd* picture = GetDlgItem(IDC_BIT_PICTURE);
  if (!picture) return;
  CRect rc;
  picture->GetWindowRect(&rc);
  ScreenToClient(&rc);
  const bool window =
      !IsDlgButtonChecked(IDC_SHOW_16_BITS) && !IsDlgButtonChecked(IDC_SHOW_ADAPTIVE);
  DrawBitRangePicture(dc, rc, BitsPerChannel(), window, std::max(0, List()->GetCurSel()));
}

}  // namespace grabstudio
