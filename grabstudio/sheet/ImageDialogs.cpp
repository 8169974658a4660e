/*
 * Implements two dialogs. The first collects folder, prefix, numbering, format and bit depth,
 * hands them to the document's ImageSaver and keeps the choices in AppSettings for the next time.
 * The second holds a pixel position within its limits. In both, kill-focus handlers correct the
 * typed values and write them back to the edits, and `leaving` is set before closing so that a
 * late focus change does nothing.
 */
#include "ImageDialogs.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include "bit_range_picture.h"

namespace grabstudio {

namespace {
enum : UINT {
  IDC_PATH = 1211,
  IDC_PREFIX = 1212,
  IDC_FIRST = 1214,
  IDC_COUNT = 1213,
  IDC_FORMAT = 1005,
  IDC_NAME_FRAME = 1275,
  IDC_DEPTH = 1006,
  IDC_TYPE = 1007,
  IDC_TYPE_LABEL = 1353,
  IDC_BITS = 1278,
  IDC_BIT_PICTURE = 1279,
  IDC_SAVE = 1090,
  IDC_CANCEL_SAVE = 1091,
};
constexpr const char* kFormats[] = {"BMP (*.bmp)", "JPG (*.jpg)", "PNG(*.png)",
                                    "TIF (*.tif)", "RAW(*.raw)",  "ZQI(*.zqi)"};
// Runs parallel to kFormats: the format list's index picks from both, so an entry added to one
// needs its partner at the same place, and the bound in Extension() must follow.
constexpr const char* kExtensions[] = {"bmp", "jpg", "png", "tif", "raw", "zqi"};

// Empty or non-numeric text gives 0 and huge numbers saturate at the limits of long long, so
// callers bring the result into range before narrowing it to int.
long long EditNumber(const CWnd* dlg, UINT id) {
  CString text;
  dlg->GetDlgItemText(static_cast<int>(id), text);
  return std::strtoll(text, nullptr, 10);
}
}  // namespace

std::string SaveNamePattern(const std::string& prefix, int firstNumber,
                            const std::string& extension) {
  // "Image", 0 and "bmp" give "File Name(Image-0000.bmp)". Numbers above 9999 are shown in full,
  // and a text too long for the buffer is cut.
  char text[512];
  std::snprintf(text, sizeof text, "File Name(%s-%04d.%s)", prefix.c_str(), firstNumber,
                extension.c_str());
  return text;
}

BEGIN_MESSAGE_MAP(CPageSaveContinuousImage, CBaseDialogEx)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_CANCEL_SAVE, OnCancel)
ON_CBN_SELCHANGE(IDC_FORMAT, OnFormat)
ON_EN_KILLFOCUS(IDC_PREFIX, OnPrefix)
ON_EN_KILLFOCUS(IDC_FIRST, OnFirstNumber)
ON_EN_KILLFOCUS(IDC_COUNT, OnCount)
ON_CBN_SELCHANGE(IDC_DEPTH, OnPixelDepth)
ON_CBN_SELCHANGE(IDC_TYPE, OnImageType)
ON_CBN_SELCHANGE(IDC_BITS, OnBitRange)
ON_WM_PAINT()
END_MESSAGE_MAP()

CString CPageSaveContinuousImage::Extension() const {
  const int i = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT))->GetCurSel();
  return i >= 0 && i < 6 ? kExtensions[i] : "bmp";
}

bool CPageSaveContinuousImage::EightBitChosen() const {
  auto* depth = static_cast<CComboBox*>(GetDlgItem(IDC_DEPTH));
  // The depth list has two entries only when the raw image is not 8 bits deep. For an 8-bit image
  // this is therefore false even though "8 bits" is selected, as there is nothing to reduce.
  return depth->GetCount() == 2 && depth->GetCurSel() == 0;
}

int CPageSaveContinuousImage::Samples() const {
  const CGrabstudioDoc* doc = env_.document;
  if (!doc || !doc->settings || !doc->format) return 8;
  const int channels = std::max(doc->format->channels, 1);
  // Bits per channel: 48 bits over 3 channels give 16. A channel count of 0 is treated as 1 to
  // avoid dividing by zero.
  return doc->settings->general.pixelBits / channels;
}

void CPageSaveContinuousImage::ShowPattern() {
  SetDlgItemText(
      IDC_NAME_FRAME,
      SaveNamePattern(std::string(prefix), firstNumber, std::string(Extension())).c_str());
}

void CPageSaveContinuousImage::ShowNumbers() {
  SetDlgItemInt(IDC_FIRST, static_cast<UINT>(firstNumber));
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(fileCount));
  ShowPattern();
}

BOOL CPageSaveContinuousImage::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  SetTitle("Save Image");
  AppSettings* s = env_.settings;
  if (s && s->imageType < 0) s->imageType = 0;
  prefix = "Image", firstNumber = 0, fileCount = 20;
  tips.Create(this);
  tips.Activate(TRUE);
  for (UINT id : {IDC_COUNT, IDC_FIRST}) {
    CString range;
    range.Format("%d~%d", 0, INT_MAX);
    tips.AddTool(GetDlgItem(static_cast<int>(id)), range);
  }
  SetDlgItemText(IDC_PATH, savePath);
  SetDlgItemText(IDC_PREFIX, prefix);
  auto* format = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
  for (const char* f : kFormats) format->AddString(f);
  ShowNumbers();
  CGrabstudioDoc* doc = env_.document;
  if (!doc) return TRUE;
  auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE));
  int rawBits = 8, rawChannels = 1;
  {
    // The values are copied under the lock, so it is not held while the controls are filled.
    std::lock_guard lock(doc->imageLock);
    if (doc->rawImage) rawBits = doc->rawImage->bits, rawChannels = doc->rawImage->channels;
  }
  if (rawChannels == 4) {
    for (const char* t : {"RGB", "Mono", "RGBC"}) type->AddString(t);
  } else if (!doc->General().bayerEnabled) {
    type->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_TYPE_LABEL)->ShowWindow(SW_HIDE);
  } else {
    for (const char* t : {"Gray", "BGGR", "RGGB", "GBRG", "GRBG"}) type->AddString(t);
  }
  // A saved index can come from the longer list. Index 4 does not exist among three entries, so
  // nothing is selected and OnSave falls back to 0.
  if (type->GetCount() > 0 && s) type->SetCurSel(s->imageType);
  auto* depth = static_cast<CComboBox*>(GetDlgItem(IDC_DEPTH));
  auto* bits = static_cast<CComboBox*>(GetDlgItem(IDC_BITS));
  const int saved = s ? s->saveReadType : 0;
  if (rawBits == 8) {
    bits->EnableWindow(FALSE);
    depth->AddString("8 bits");
    depth->SetCurSel(0);
  } else {
    const int b = Samples();
    // Each entry is the lowest bit of an 8-bit window. With 12-bit samples the list runs from 0 to
    // 4, and the default, the last entry, keeps bits 4 to 11.
    for (int i = 0; i <= b - 8; ++i) {
      CString t;
      t.Format("%d", i);
      bits->AddString(t);
    }
    depth->AddString("8 bits");
    depth->AddString("16 bits");
    depth->SetCurSel(0);
    bits->SetCurSel(bits->GetCount() - 1);
    // The last save kept the full depth, so no window applies and the bit list is cleared and
    // disabled.
    if (s && !s->intercept) {
      depth->SetCurSel(1);
      bits->SetCurSel(-1);
      bits->EnableWindow(FALSE);
    } else if (s && s->shiftIntercept >= 0 && s->shiftIntercept < bits->GetCount()) {
      bits->SetCurSel(s->shiftIntercept);
    }
  }
  // saveReadType counts from 1, so 3 selects index 2, PNG, and 0 or less selects BMP.
  format->SetCurSel(saved < 1 ? 0 : saved - 1);
  // ShowNumbers already showed a pattern, but before a format was selected, when Extension() falls
  // back to "bmp".
  ShowPattern();
  Invalidate();
  return TRUE;
}

void CPageSaveContinuousImage::OnFormat() { ShowPattern(); }

void CPageSaveContinuousImage::OnPrefix() {
  if (leaving) return;
  GetDlgItemText(IDC_PREFIX, prefix);
  ShowPattern();
}

// Both handlers take both numbers as they stand in their edits.
void CPageSaveContinuousImage::OnFirstNumber() {
  if (leaving) return;
  firstNumber = static_cast<int>(std::clamp<long long>(EditNumber(this, IDC_FIRST), 0, INT_MAX));
  fileCount = static_cast<int>(std::clamp<long long>(EditNumber(this, IDC_COUNT), 1, INT_MAX));
  // The sum is taken in long long because it can exceed int. A first number of 2147483647 with 20
  // files resets the range to start at 0 with the largest count.
  if (static_cast<long long>(firstNumber) + fileCount > INT_MAX)
    firstNumber = 0, fileCount = INT_MAX;
  ShowNumbers();
}

void CPageSaveContinuousImage::OnCount() {
  if (leaving) return;
  firstNumber = static_cast<int>(std::clamp<long long>(EditNumber(this, IDC_FIRST), 0, INT_MAX));
  fileCount = static_cast<int>(std::clamp<long long>(EditNumber(this, IDC_COUNT), 1, INT_MAX));
  // Same test as in OnFirstNumber, but the count goes back to the initial 20.
  if (static_cast<long long>(firstNumber) + fileCount > INT_MAX) firstNumber = 0, fileCount = 20;
  ShowNumbers();
}

void CPageSaveContinuousImage::OnPixelDepth() {
  auto* bits = static_cast<CComboBox*>(GetDlgItem(IDC_BITS));
  // With a single depth entry this is false too, so the bit list stays disabled for an 8-bit
  // image.
  if (EightBitChosen()) {
    bits->SetCurSel(0);
    bits->EnableWindow(TRUE);
  } else {
    bits->SetCurSel(-1);
    bits->EnableWindow(FALSE);
  }
  Invalidate();
}

void CPageSaveContinuousImage::OnImageType() {
  auto* bits = static_cast<CComboBox*>(GetDlgItem(IDC_BITS));
  if (!EightBitChosen()) bits->SetCurSel(-1);
  bits->EnableWindow(EightBitChosen());
}

void CPageSaveContinuousImage::OnBitRange() { Invalidate(); }

void CPageSaveContinuousImage::OnPaint() {
  // Constructed ahead of the early return because it validates the window. Without it Windows
  // would keep sending WM_PAINT.
  CPaintDC dc(this);
  const int B = Samples();
  if (!env_.document || B < 2) return;
  CRect rc;
  GetDlgItem(IDC_BIT_PICTURE)->GetWindowRect(&rc);
  ScreenToClient(&rc);
  DrawBitRangePicture(dc, rc, B, EightBitChosen(),
                      std::max(static_cast<CComboBox*>(GetDlgItem(IDC_BITS))->GetCurSel(), 0));
}

void CPageSaveContinuousImage::OnSave() {
  // Read from the edits again instead of from the fields. Negative or empty input becomes 0, and a
  // count of 0 or an empty folder leaves the dialog open with nothing saved.
  const long long count = std::max<long long>(EditNumber(this, IDC_COUNT), 0);
  const long long first = std::max<long long>(EditNumber(this, IDC_FIRST), 0);
  const int formatIndex = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT))->GetCurSel();
  const CString extension = Extension();
  GetDlgItemText(IDC_PATH, savePath);
  GetDlgItemText(IDC_PREFIX, prefix);
  if (prefix.IsEmpty()) prefix = "MOLB_IMAGE";
  if (count == 0 || savePath.IsEmpty()) return;
  // Starting at 2147483640 with 10 files would pass INT_MAX, so the save is refused and the dialog
  // stays open for a correction.
  if (first + count > INT_MAX) {
    char text[96];
    std::snprintf(text, sizeof text, "Image name number exceeds %d.Please reset the image number.",
                  INT_MAX);
    env_.ShowMessage(this, text);
    return;
  }
  AppSettings* s = env_.settings;
  if (CGrabstudioDoc* doc = env_.document) {
    // These values go to the saver when no raw image has arrived yet.
    int width = 100, height = 100, bits = 8, channels = 1;
    {
      std::lock_guard lock(doc->imageLock);
      if (doc->rawImage)
        width = doc->rawImage->width, height = doc->rawImage->height, bits = doc->rawImage->bits,
        channels = doc->rawImage->channels;
    }
    auto* depth = static_cast<CComboBox*>(GetDlgItem(IDC_DEPTH));
    // No selection reads as -1, as with 16 bits or an 8-bit image, and becomes a shift of 0. The
    // type list is treated the same way when it is hidden and empty.
    const int lsb = std::max(static_cast<CComboBox*>(GetDlgItem(IDC_BITS))->GetCurSel(), 0);
    const int type = std::max(static_cast<CComboBox*>(GetDlgItem(IDC_TYPE))->GetCurSel(), 0);
    ImageSaver& saver = doc->saver;
    // The saver's options are all set before Start, which receives the rest as arguments.
    saver.to8Bit = EightBitChosen();
    saver.lsbShift = static_cast<uint16_t>(lsb);
    saver.imageType = type;
    if (s) s->imageType = type;
    if (extension == "tif" && s) ApplyTiffSettings(*s, saver);
    saver.bayerEnabled = doc->General().bayerEnabled;
    saver.singleFile = false;
    // The folder and the prefix join with this platform's separator.
    const std::string base =
        (std::filesystem::path(std::string(savePath)) / std::string(prefix)).string();
    saver.Start(static_cast<int>(count), static_cast<int>(first), bits, channels, base,
                std::string(extension), width, height);
    // An 8-bit image offers no choice of depth, so the saved preference is left as it was. The
    // shift is stored only for 8-bit output, so a save at 16 bits does not overwrite it.
    if (depth->GetCount() == 2 && s) {
      s->intercept = EightBitChosen();
      if (s->intercept) s->shiftIntercept = lsb;
    }
  }
  if (s) {
    // Stored counting from 1, as OnInitDialog expects. No selection gives 0, which reads back as
    // BMP.
    s->saveReadType = formatIndex + 1;
    s->savePath = std::string(savePath);
  }
  leaving = true;
  EndDialog(IDOK);
}

void CPageSaveContinuousImage::OnCancel() {
  leaving = true;
  CBaseDialogEx::OnCancel();
}

// ---- pixel setting -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPagePixelSetting, CBaseDialogEx)
ON_EN_KILLFOCUS(1274, OnEdit)
ON_EN_KILLFOCUS(1275, OnEdit)
END_MESSAGE_MAP()

void CPagePixelSetting::Clamp() {
  // Both limits are inclusive and must not be negative, since std::clamp requires the lower bound
  // not to exceed the upper one. The edits are rewritten so that they show the value in force.
  x = std::clamp(x, 0, maxX);
  y = std::clamp(y, 0, maxY);
  SetDlgItemInt(1274, static_cast<UINT>(x));
  SetDlgItemInt(1275, static_cast<UINT>(y));
}

BOOL CPagePixelSetting::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  SetTitle("Pixel Setting");
  Clamp();
  return TRUE;
}

void CPagePixelSetting::OnEdit() {
  if (leaving) return;
  // Limited to int first so that narrowing cannot wrap: 5000000000 becomes INT_MAX, and Clamp then
  // brings it down to maxX.
  x = static_cast<int>(std::clamp<long long>(EditNumber(this, 1274), INT_MIN, INT_MAX));
  y = static_cast<int>(std::clamp<long long>(EditNumber(this, 1275), INT_MIN, INT_MAX));
  Clamp();
}

void CPagePixelSetting::OnOK() {
  // Takes over the edit that still has the focus. It has to come before `leaving` is set, or
  // OnEdit would return at once and the typed value would be lost.
  OnEdit();
  leaving = true;
  CBaseDialogEx::OnOK();
}

void CPagePixelSetting::OnCancel() {
  leaving = true;
  CBaseDialogEx::OnCancel();
}

}  // namespace grabstudio
