/*
 * Runs the save dialog and the raw-geometry dialog on templates held as text, which have to be
 * registered before either opens. The save dialog fills its lists from the frame, the settings and
 * the remembered choices, keeps them consistent while the user changes them, and turns them into
 * result fields and new remembered choices when a file name is accepted. ApplyTo then hands those
 * results to the saver. The raw dialog is seeded through SetInitialValues before it is shown, and
 * its OnOK converts the radio indices back into channels and bits.
 */
#include "file_dialogs.h"

#include <algorithm>

#include "bit_range_picture.h"
#include "image_saver.h"

namespace grabstudio {

using namespace mfc;

namespace {

// The control numbers here repeat the IDD_ and IDC_ values of the header, so a change on one side
// needs the same change on the other.
const char kTemplates[] = R"(
464 DIALOGEX 0, 0, 330, 92
STYLE DS_SETFONT | WS_CHILD | WS_CLIPSIBLINGS
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Image Type:", 1280, 7, 8, 60, 8
    COMBOBOX 1005, 70, 6, 90, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    LTEXT "Data Format:", IDC_STATIC, 7, 26, 60, 8
    COMBOBOX 1006, 70, 24, 90, 40, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    LTEXT "Select the pixel depth of image to be saved.", IDC_STATIC, 166, 26, 160, 8
    LTEXT "Bit Range LSB:", IDC_STATIC, 7, 44, 60, 8
    COMBOBOX 1278, 70, 42, 90, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    LTEXT "Select the bit range of the image to be saved.  (8 Bits Monochrome or 8 Bits per RGB color)  ", IDC_STATIC, 166, 40, 160, 18
    CONTROL "", 1279, "Static", SS_ETCHEDFRAME, 7, 62, 316, 24
END
484 DIALOGEX 0, 0, 200, 132
STYLE DS_SETFONT | WS_POPUP
CAPTION "Open Raw Image"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Data start position:", IDC_STATIC, 7, 9, 70, 8
    EDITTEXT 1051, 80, 7, 110, 12, ES_AUTOHSCROLL | ES_NUMBER
    LTEXT "Width:", IDC_STATIC, 7, 27, 70, 8
    EDITTEXT 1049, 80, 25, 110, 12, ES_AUTOHSCROLL | ES_NUMBER
    LTEXT "Height:", IDC_STATIC, 7, 45, 70, 8
    EDITTEXT 1050, 80, 43, 110, 12, ES_AUTOHSCROLL | ES_NUMBER
    GROUPBOX "Channels", IDC_STATIC, 7, 60, 90, 28
    AUTORADIOBUTTON "1", 1345, 14, 72, 22, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "3", 1346, 40, 72, 22, 10
    AUTORADIOBUTTON "4", 1347, 66, 72, 22, 10
    GROUPBOX "Depth", IDC_STATIC, 103, 60, 87, 28
    AUTORADIOBUTTON "8 bit", 1348, 110, 72, 36, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "16 bit", 1349, 148, 72, 38, 10
    LTEXT "Size:", IDC_STATIC, 7, 98, 30, 8
    LTEXT "0", 1350, 40, 98, 150, 8
    DEFPUSHBUTTON "OK", IDOK, 86, 112, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 140, 112, 50, 14
END
)";

constexpr const char* kSection = "ImageSave";
// The position of a name in its list is the value stored as imageType, in the profile too, so
// reordering entries changes what saved settings select.
const char* const kFourChannelTypes[] = {"RGB", "Mono", "RGBC"};
const char* const kBayerTypes[] = {"Gray", "BGGR", "RGGB", "GBRG", "GRBG"};
// Same order as the radio buttons in the template, because DDX_Radio delivers an index into these
// arrays.
constexpr int kChannelValues[] = {1, 3, 4};
constexpr int kDepthValues[] = {8, 16};

CString SoftwareName() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pszAppName : CString();
}

template <size_t N>
int IndexOf(const int (&values)[N], int value) {
  auto it = std::find(std::begin(values), std::end(values), value);
  return it == std::end(values) ? -1 : static_cast<int>(it - std::begin(values));
}

}  // namespace

void LoadFileDialogTemplates() { LoadDialogTemplates(kTemplates); }

CString ImageSaveFilter() {
  CString filter;
  // The order of the entries fixes nFilterIndex, which counts from 1 and is compared with
  // kFilterRaw and kFilterZqi in OnFileNameOK. The last entry's %s is split across two adjacent
  // literals, which the compiler joins.
  filter.Format(
      "Bitmap(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|PNG(*.png)|*.png|TIFF(*.tif)|*.tif|raw(*.raw)|*.raw|%"
      "s(*.%s)|*.%s||",
      "zqi", "zqi", "zqi");
  return filter;
}

ImageSaveMemory ImageSaveMemory::Load(CWinApp* app) {
  ImageSaveMemory m;
  if (!app) return m;
  // Just the lower bound can be enforced here. The upper one depends on which list the dialog
  // shows, so OnInitDialog applies it, and it checks shiftIntercept as well.
  m.imageType = std::max(0, static_cast<int>(app->GetProfileInt(kSection, "ImageType", 0)));
  m.intercept = app->GetProfileInt(kSection, "Intercept", 0) != 0;
  m.shiftIntercept = static_cast<int>(app->GetProfileInt(kSection, "ShiftIntercept", 0));
  return m;
}

void ImageSaveMemory::Store(CWinApp* app) const {
  if (!app) return;
  app->WriteProfileInt(kSection, "ImageType", imageType);
  app->WriteProfileInt(kSection, "Intercept", intercept ? 1 : 0);
  app->WriteProfileInt(kSection, "ShiftIntercept", shiftIntercept);
}

BEGIN_MESSAGE_MAP(CMolbFileDialog, CFileDialog)
ON_CBN_SELCHANGE(IDC_DATA_FORMAT, OnDataFormatChange)
ON_CBN_SELCHANGE(IDC_IMAGE_TYPE, OnImageTypeChange)
ON_CBN_SELCHANGE(IDC_BIT_RANGE_LSB, OnBitRangeChange)
ON_WM_PAINT()
END_MESSAGE_MAP()

CMolbFileDialog::CMolbFileDialog(LPCTSTR filter, const ImageBuffer* frame,
                                 const GeneralSettings& general, const ImageFormatSettings& format,
                                 bool largeFrame, ImageSaveMemory& memory, CWnd* parent)
    : CFileDialog(FALSE, "BMP", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent, 0,
                  FALSE),
      frame_(frame),
      general_(general),
      format_(format),
      largeFrame_(largeFrame),
      memory_(memory) {
  // The settings were copied, but frame_ and memory_ refer to the caller's objects, which must
  // outlive the dialog.
  m_ofn.Flags &= ~OFN_EXPLORER;
  SetTemplate(IDD_IMAGE_SAVE_EXTRA);
}

// Divides the configured bits per pixel by the channels: 36 bits over 3 channels give 12. The
// clamp keeps the result within 8 to 16, and a channel count of 0 counts as 16 bits.
int CMolbFileDialog::PictureBits() const {
  if (!frame_ || frame_->bits <= 8) return 8;
  return std::clamp(format_.channels > 0 ? general_.pixelBits / format_.channels : 16, 8, 16);
}

void CMolbFileDialog::OnPaint() {
  // Constructed before the early return, because BeginPaint validates the window; without it
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  CWnd* picture = GetDlgItem(IDC_BIT_RANGE_PICTURE);
  if (!picture) return;
  CRect rc;
  picture->GetWindowRect(&rc);
  // GetWindowRect answers in screen coordinates, while the paint DC draws in client coordinates.
  ScreenToClient(&rc);
  CComboBox* range = Combo(IDC_BIT_RANGE_LSB);
  // An enabled, filled range list stands for "8 bits", the same test that OnFileNameOK uses for
  // to8Bit. With no selection GetCurSel gives -1, drawn as shift 0.
  const bool eight = range->IsWindowEnabled() && range->GetCount() > 0 && PictureBits() > 8;
  DrawBitRangePicture(dc, rc, PictureBits(), eight, std::max(range->GetCurSel(), 0));
}

BOOL CMolbFileDialog::OnInitDialog() {
  CFileDialog::OnInitDialog();
  // Has to follow the base call, since the child controls must exist to receive the font.
  if (dialogFont) SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont->m_hObject), TRUE, FALSE);
  CComboBox* type = Combo(IDC_IMAGE_TYPE);
  auto fill = [&](const auto& names) {
    for (const char* name : names) type->AddString(name);
  };
  // Four channels take precedence over the Bayer setting. If neither applies the list stays empty,
  // is hidden below, and imageType later reads as 0.
  if (frame_ && frame_->channels == 4)
    fill(kFourChannelTypes);
  else if (general_.bayerEnabled)
    fill(kBayerTypes);
  if (type->GetCount() == 0) {
    type->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_IMAGE_TYPE_LABEL)->ShowWindow(SW_HIDE);
  } else {
    // The remembered index may come from the longer list: 4, saved with the Bayer names, becomes 2
    // among the three four-channel names.
    type->SetCurSel(std::min(memory_.imageType, type->GetCount() - 1));
  }

  CComboBox* dataFormat = Combo(IDC_DATA_FORMAT);
  CComboBox* range = Combo(IDC_BIT_RANGE_LSB);
  dataFormat->AddString("8 bits");
  // Such frames get a single format entry and an empty range list. Other methods rely on both
  // signs to tell that there is nothing to convert.
  if (!frame_ || frame_->bits <= 8) {
    dataFormat->SetCurSel(0);
    range->EnableWindow(FALSE);
    return TRUE;
  }
  dataFormat->AddString("16 bits");
  // Significant bits per channel; a configuration outside 8..16 cannot name a
  // shift within the stored 16 bits.
  const int channelBits = PictureBits();
  // The list index equals the shift, so GetCurSel can be used as the shift directly. With 12 bits
  // the entries are 0 to 4, and shift 4 keeps bits 4 to 11.
  for (int shift = 0; shift <= channelBits - 8; ++shift) {
    CString entry;
    entry.Format("%d", shift);
    range->AddString(entry);
  }
  if (!memory_.intercept) {
    dataFormat->SetCurSel(1);
    range->SetCurSel(-1);
    range->EnableWindow(FALSE);
  } else {
    dataFormat->SetCurSel(0);
    range->EnableWindow(TRUE);
    int count = range->GetCount();
    // A remembered shift that does not fit this depth falls back to the highest one: 6 with five
    // entries selects 4. The list holds at least entry 0, as PictureBits is never below 8.
    range->SetCurSel(memory_.shiftIntercept >= 0 && memory_.shiftIntercept < count
                         ? memory_.shiftIntercept
                         : count - 1);
  }
  return TRUE;
}

// "8 bits" enables the bit range (entry "0" when asked to reset); "16 bits"
// clears and disables it.
void CMolbFileDialog::ApplyDataFormat(bool resetShift) {
  CComboBox* range = Combo(IDC_BIT_RANGE_LSB);
  // The count matters for 8-bit frames, where "8 bits" is selected but there is no range to choose
  // from.
  bool eightBits = Combo(IDC_DATA_FORMAT)->GetCurSel() == 0 && range->GetCount() > 0;
  range->EnableWindow(eightBits);
  if (!eightBits)
    range->SetCurSel(-1);
  else if (resetShift || range->GetCurSel() < 0)
    range->SetCurSel(0);
  // OnPaint reads the lists anew, so a repaint is enough to bring the picture up to date.
  Invalidate();
}

// Runs on the user's choice alone; SetCurSel in code sends no CBN_SELCHANGE, which is why
// OnInitDialog sets the enabled state itself.
void CMolbFileDialog::OnDataFormatChange() { ApplyDataFormat(true); }

void CMolbFileDialog::OnImageTypeChange() {
  memory_.imageType = std::max(0, Combo(IDC_IMAGE_TYPE)->GetCurSel());
  // A new image type keeps the shift already chosen.
  ApplyDataFormat(false);
}

BOOL CMolbFileDialog::OnFileNameOK() {
  if (largeFrame_ && m_ofn.nFilterIndex != kFilterRaw && m_ofn.nFilterIndex != kFilterZqi) {
    ShowMessageBox("Big data images currently only support raw and zqi file formats",
                   SoftwareName(), MB_OK | MB_ICONINFORMATION, this);
    // TRUE rejects the name and leaves the dialog open, so the user can pick another type; FALSE
    // at the end accepts it.
    return TRUE;
  }
  CComboBox* range = Combo(IDC_BIT_RANGE_LSB);
  CComboBox* dataFormat = Combo(IDC_DATA_FORMAT);
  to8Bit = range->IsWindowEnabled() && range->GetCount() > 0;
  lsbShift = std::max(0, range->GetCurSel());
  imageType = std::max(0, Combo(IDC_IMAGE_TYPE)->GetCurSel());
  // Two entries mean the frame has more than 8 bits. Saving an 8-bit frame therefore leaves the
  // remembered depth and shift alone.
  if (dataFormat->GetCount() == 2) {
    memory_.intercept = dataFormat->GetCurSel() == 0;
    // With "16 bits" the selection is cleared and lsbShift is 0, so the earlier shift is kept for
    // the next 8-bit save.
    if (memory_.intercept) memory_.shiftIntercept = lsbShift;
  }
  memory_.imageType = imageType;
  return FALSE;
}

void CMolbFileDialog::ApplyTo(ImageSaver& saver) const {
  saver.to8Bit = to8Bit;
  saver.lsbShift = static_cast<uint16_t>(lsbShift);
  saver.imageType = imageType;
}

COpenRawImageDlg::COpenRawImageDlg(CWnd* parent) : CBaseDialogEx(IDD_OPEN_RAW_IMAGE, parent) {}

BOOL COpenRawImageDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  SetTitle("Open Raw Image");
  SetWindowText("Open Raw Image");
  if (dialogFont) SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont->m_hObject), TRUE, FALSE);
  return TRUE;
}

void COpenRawImageDlg::SetInitialValues(int w, int h, int c, int b, int dataStart,
                                        uint64_t fileSize) {
  width = w;
  height = h;
  offset = dataStart;
  fileSize_ = fileSize;
  // An index, not the count, drives the radio buttons: 3 channels give index 1. The results are
  // then derived from the indices, so they agree with the buttons even when the given value was
  // not in the table.
  if (int i = IndexOf(kChannelValues, c); i >= 0) channelChoice_ = i;
  if (int i = IndexOf(kDepthValues, b); i >= 0) depthChoice_ = i;
  channels = kChannelValues[channelChoice_];
  bits = kDepthValues[depthChoice_];
}

void COpenRawImageDlg::DoDataExchange(CDataExchange* dx) {
  // Each range check follows the exchange of its own field, because on failure MFC puts the focus
  // on the control exchanged last.
  DDX_Text(dx, IDC_RAW_DATA_START, offset);
  DDV_MinMaxInt(dx, offset, 0, 2147483647);
  DDX_Text(dx, IDC_RAW_WIDTH, width);
  DDV_MinMaxInt(dx, width, 1, 2147483647);
  DDX_Text(dx, IDC_RAW_HEIGHT, height);
  DDV_MinMaxInt(dx, height, 1, 2147483647);
  // DDX_Radio takes the first button of a group; WS_GROUP in the template marks where each group
  // starts.
  DDX_Radio(dx, IDC_RAW_CHANNELS_1, channelChoice_);
  DDX_Radio(dx, IDC_RAW_DEPTH_8, depthChoice_);
  CString size;
  size.Format("%llu", static_cast<unsigned long long>(fileSize_));
  if (!dx->m_bSaveAndValidate) SetDlgItemText(IDC_RAW_FILE_SIZE, size);
}

void COpenRawImageDlg::OnOK() {
  // A field that fails conversion or its range check keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  // DDX_Radio yields -1 when no button is selected; the clamp turns that into the first entry.
  channels = kChannelValues[std::clamp(channelChoice_, 0, 2)];
  bits = kDepthValues[std::clamp(depthChoice_, 0, 1)];
  // The exchange has already refused negative offsets, so the cast keeps the value. A file size of
  // 0 refuses every start position.
  if (static_cast<uint64_t>(offset) >= fileSize_) {
    ShowMessageBox("The data start position is greater than or equal to the file size.",
                   SoftwareName(), MB_OK | MB_ICONINFORMATION, this);
    return;
  }
  EndDialog(IDOK);
}

bool AskRawImageGeometryWithDialog(RawImageRequest& request, COpenRawImageDlg& dlg) {
  // The request's start position is limited to what the dialog's int field can hold.
  int dataStart = static_cast<int>(std::clamp<int64_t>(request.dataStart, 0, 2147483647));
  dlg.SetInitialValues(request.width, request.height, request.channels, request.bits, dataStart,
                       request.fileSize);
  // On cancel the request is left as it came in.
  if (dlg.DoModal() != IDOK) return false;
  request.width = dlg.width;
  request.height = dlg.height;
  request.channels = dlg.channels;
  request.bits = dlg.bits;
  request.dataStart = dlg.offset;
  return true;
}

}  // namespace grabstudio
