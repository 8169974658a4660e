/*
 * Lets the user choose a calibration region or describe a raw image file, and loads that file. The
 * caller of CManualFFCDlg sets step, maximum, offset and width before the dialog opens, because
 * OnInitDialog derives the spin ranges from them; typing works on separate edit members until OnOK
 * copies them back. ReadRawImageFile opens the file, hands its length to COpenRawImageDlg through
 * Offer, and reads the pixels once OnBnClickedOk has accepted the geometry. Results in either
 * dialog count only after IDOK, since both OK handlers store them before checking them.
 */
#include "FlatFieldToolDlgs.h"

#include "ToolControls.h"
#include "file_limits.h"
#include "language.h"
#include "raw_image.h"

using sensorpanel::Pick;

namespace {

// These numbers must match the ones in kTemplates. The offset label has id -1 there, which is
// 65535 as a 16-bit id.
enum : int {
  IDC_OFFSET_EDIT = 2547, IDC_OFFSET_SPIN = 2548, IDC_WIDTH_EDIT = 2549, IDC_WIDTH_SPIN = 2550,
  IDC_WIDTH_LABEL = 2253, IDC_OFFSET_LABEL = 65535,
  IDC_RAW_SIZE_LABEL = 2249, IDC_RAW_SIZE = 1062, IDC_RAW_WIDTH = 2254, IDC_RAW_HEIGHT_LABEL = 2252,
  IDC_RAW_HEIGHT = 1006, IDC_RAW_DEPTH_LABEL = 2250, IDC_RAW_8BIT = 1008, IDC_RAW_16BIT = 1009,
  IDC_RAW_ONE_CHANNEL = 1003,
};

// 353 and 320 are the IDD values of the two dialogs. WS_GROUP on 1008 and 1003 starts the two
// radio groups that DDX_Radio counts through. The channel row is not visible, so its index stays
// as Offer set it.
const char kTemplates[] = R"(
353 DIALOGEX 0, 0, 239, 114
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg"
BEGIN
    RTEXT "Offset:", -1, 20, 26, 50, 8
    EDITTEXT 2547, 78, 23, 80, 14, ES_AUTOHSCROLL | ES_NUMBER
    CONTROL "", 2548, "msctls_updown32", UDS_ALIGNRIGHT | UDS_ARROWKEYS, 158, 23, 10, 14
    RTEXT "Width:", 2253, 20, 52, 50, 8
    EDITTEXT 2549, 78, 49, 80, 14, ES_AUTOHSCROLL | ES_NUMBER
    CONTROL "", 2550, "msctls_updown32", UDS_ALIGNRIGHT | UDS_ARROWKEYS, 158, 49, 10, 14
    DEFPUSHBUTTON "Ok", IDOK, 60, 86, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 128, 86, 50, 14
END
320 DIALOGEX 0, 0, 209, 204
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg"
BEGIN
    RTEXT "Size:", 2249, 15, 22, 40, 8
    LTEXT "0", 1062, 71, 22, 86, 8
    RTEXT "Width:", 2253, 15, 53, 40, 8
    EDITTEXT 2254, 71, 49, 71, 14, ES_AUTOHSCROLL
    RTEXT "Height:", 2252, 15, 84, 40, 8
    EDITTEXT 1006, 71, 82, 71, 14, ES_AUTOHSCROLL
    RTEXT "Depth:", 2250, 15, 115, 40, 8
    AUTORADIOBUTTON "8bit", 1008, 71, 115, 28, 10, WS_GROUP
    AUTORADIOBUTTON "16bit", 1009, 138, 115, 32, 10
    RTEXT "Channels:", 2251, 15, 146, 40, 8, NOT WS_VISIBLE
    AUTORADIOBUTTON "1", 1003, 71, 144, 20, 10, WS_GROUP | NOT WS_VISIBLE
    AUTORADIOBUTTON "3", 1004, 127, 146, 20, 10, NOT WS_VISIBLE
    AUTORADIOBUTTON "4", 1007, 179, 146, 20, 10, NOT WS_VISIBLE
    DEFPUSHBUTTON "Ok", IDOK, 84, 176, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 152, 176, 50, 14
END
)";

// Language 0 selects the Chinese text, every other value the English one. Without an inform
// function the message is dropped.
void Inform(const InformFunction& inform, const char* english, const char* chinese) {
  if (inform) inform(sensorpanel::g_LanguageTable.m_nLanguage == 0 ? chinese : english);
}

}  // namespace

void RegisterFlatFieldToolResources() { LoadDialogTemplates(kTemplates); }

// ---- CManualFFCDlg ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CManualFFCDlg, CBaseDialogEx)
ON_NOTIFY(UDN_DELTAPOS, IDC_OFFSET_SPIN, OnOffsetDeltaPos)
ON_NOTIFY(UDN_DELTAPOS, IDC_WIDTH_SPIN, OnWidthDeltaPos)
ON_EN_KILLFOCUS(IDC_OFFSET_EDIT, OnOffsetKillFocus)
ON_EN_KILLFOCUS(IDC_WIDTH_EDIT, OnWidthKillFocus)
END_MESSAGE_MAP()

CManualFFCDlg::CManualFFCDlg(CWnd*, InformFunction inform) : CBaseDialogEx(IDD, nullptr), m_inform(std::move(inform)) {}

void CManualFFCDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_OFFSET_EDIT, m_editOffset);
  DDX_Control(dx, IDC_OFFSET_SPIN, m_spinOffset);
  DDX_Control(dx, IDC_WIDTH_EDIT, m_editWidth);
  DDX_Control(dx, IDC_WIDTH_SPIN, m_spinWidth);
  // The boxes exchange with the edit members, not with m_nOffset and m_nWidth, so half-typed
  // numbers do not reach the caller's values before OnOK.
  DDX_Text(dx, IDC_OFFSET_EDIT, m_nOffsetEdit);
  DDX_Text(dx, IDC_WIDTH_EDIT, m_nWidthEdit);
}

BOOL CManualFFCDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  // The limits leave room for at least one step: with step 16 and maximum 4096 the offset runs
  // from 0 to 4080 and the width from 16 to 4096.
  m_spinOffset.SetRange32(0, m_nMaximum - m_nStep);
  m_spinOffset.SetBuddy(&m_editOffset);
  m_spinWidth.SetRange32(m_nStep, m_nMaximum);
  m_spinWidth.SetBuddy(&m_editWidth);
  m_nOffsetEdit = m_nOffset;
  m_nWidthEdit = m_nWidth;
  UpdateData(FALSE);
  // The template's labels are already English, so only the title needs setting in this branch.
  if (sensorpanel::g_LanguageTable.m_nLanguage != 0) {
    SetTitle("Manual FFC");
  } else {
    SetTitle("手动FFC");
    SetDlgItemText(IDC_OFFSET_LABEL, "偏移量:");
    SetDlgItemText(IDC_WIDTH_LABEL, "宽:");
    SetDlgItemText(IDOK, "确定");
    SetDlgItemText(IDCANCEL, "取消");
  }
  return TRUE;
}

// Enter accepts whichever control has the focus. Escape and the mouse wheel are swallowed, which
// leaves the Cancel button as the way to give up.
BOOL CManualFFCDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    OnOK();
    return TRUE;
  }
  if ((msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) || msg->message == WM_MOUSEWHEEL) return TRUE;
  return CBaseDialogEx::PreTranslateMessage(msg);
}

// Reads the box first, so that an arrow continues from a number just typed; text that does not
// convert changes nothing. Only the sign of delta counts, one step per notification. With step 16
// a typed offset of 50 goes up to 66 and is then cut to the multiple 64.
void CManualFFCDlg::Step(CSpinButtonCtrl& spin, int& value, int delta) {
  if (!UpdateData(TRUE)) return;
  int low = 0, high = 0;
  spin.GetRange32(low, high);
  if (delta > 0)
    value = value < high ? value + m_nStep : high;
  else
    value = value > low ? value - m_nStep : low;
  value = Whole(value);
  UpdateData(FALSE);
}

// Limits first and rounds down afterwards. Both lower limits are multiples of the step, so
// rounding cannot fall below them: for a width range of 16 to 4096 and step 16, 5 becomes 16, 100
// becomes 96 and 5000 becomes 4096.
void CManualFFCDlg::Clamp(CSpinButtonCtrl& spin, int& value) {
  if (!UpdateData(TRUE)) return;
  int low = 0, high = 0;
  spin.GetRange32(low, high);
  if (value >= high) value = high;
  if (value <= low) value = low;
  value = Whole(value);
  UpdateData(FALSE);
}

void CManualFFCDlg::OnOffsetDeltaPos(NMHDR* nm, LRESULT* result) {
  *result = 0;
  // The spin controls lack UDS_SETBUDDYINT and do not write into their edit box themselves; the
  // number shown comes from Step.
  Step(m_spinOffset, m_nOffsetEdit, reinterpret_cast<NMUPDOWN*>(nm)->iDelta);
}

void CManualFFCDlg::OnWidthDeltaPos(NMHDR* nm, LRESULT* result) {
  *result = 0;
  Step(m_spinWidth, m_nWidthEdit, reinterpret_cast<NMUPDOWN*>(nm)->iDelta);
}

void CManualFFCDlg::OnOffsetKillFocus() { Clamp(m_spinOffset, m_nOffsetEdit); }

void CManualFFCDlg::OnWidthKillFocus() { Clamp(m_spinWidth, m_nWidthEdit); }

// Enter gets here without the box losing the focus, so Clamp may not have run and the values are
// rounded again. With maximum 4096 and step 16, offset 4000 and width 200 give 4000 + 192 = 4192:
// the message appears and the dialog stays open.
void CManualFFCDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_nOffset = Whole(m_nOffsetEdit);
  m_nWidth = Whole(m_nWidthEdit);
  if (m_nOffset + m_nWidth <= m_nMaximum) {
    EndDialog(IDOK);
    return;
  }
  Inform(m_inform, "The parameter is exceeding range, please check the parameters !", "参数值超范围，请检测参数!");
}

// ---- COpenRawImageDlg ---------------------------------------------------------

BEGIN_MESSAGE_MAP(COpenRawImageDlg, CBaseDialogEx)
ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

COpenRawImageDlg::COpenRawImageDlg(InformFunction inform) : CBaseDialogEx(IDD, nullptr), m_inform(std::move(inform)) {}

void COpenRawImageDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Text(dx, IDC_RAW_WIDTH, m_nWidth);
  DDX_Text(dx, IDC_RAW_HEIGHT, m_nHeight);
  // DDX_Radio takes the first button of a group and exchanges the position of the checked one, or
  // -1 when none is checked.
  DDX_Radio(dx, IDC_RAW_ONE_CHANNEL, m_nChannelIndex);
  DDX_Radio(dx, IDC_RAW_8BIT, m_nDepthIndex);
}

BOOL COpenRawImageDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  SetDlgItemText(IDC_RAW_SIZE, std::to_string(m_nFileSize).c_str());
  sensorpanel::GiveChildrenFont(this, m_pFont);
  // The width is given by Offer and cannot be edited, but it still takes part in the exchange.
  GetDlgItem(IDC_RAW_WIDTH)->EnableWindow(FALSE);
  const bool chinese = sensorpanel::g_LanguageTable.m_nLanguage == 0;
  SetTitle(chinese ? "打开Raw文件" : "Open Raw File");
  const struct {
    int id;
    const char *english, *chinese;
  } texts[] = {{IDC_RAW_SIZE_LABEL, "Size:", "尺寸:"}, {IDC_WIDTH_LABEL, "Width:", "宽:"},
               {IDC_RAW_HEIGHT_LABEL, "Height:", "高:"}, {IDC_RAW_DEPTH_LABEL, "Depth:", "深度:"},
               {IDOK, "Ok", "确定"}, {IDCANCEL, "Cancel", "取消"}};
  for (const auto& t : texts) SetDlgItemText(t.id, chinese ? t.chinese : t.english);
  GetDlgItem(IDC_RAW_16BIT)->ShowWindow(m_bEightBitOnly ? SW_HIDE : SW_SHOW);
  return TRUE;
}

// Must run before DoModal, whose initial exchange puts these values into the controls. The file
// size is also what the geometry is checked against on OK. The font and m_bEightBitOnly are left
// as the caller set them.
void COpenRawImageDlg::Offer(int width, uint64_t fileSize) {
  m_nWidth = width;
  m_nHeight = 1000;
  m_nChannelIndex = 0;
  m_nDepthIndex = 0;
  m_nFileSize = fileSize;
}

void COpenRawImageDlg::OnBnClickedOk() {
  if (!UpdateData(TRUE)) return;
  static const int kChannels[] = {1, 3, 4};
  m_nImageWidth = m_nWidth;
  m_nImageHeight = m_nHeight;
  // An index outside the table, such as -1 for no checked button, counts as one channel.
  m_nChannels = kChannels[m_nChannelIndex >= 0 && m_nChannelIndex < 3 ? m_nChannelIndex : 0];
  // Hiding the 16-bit button does not reset the index, so the restriction is applied here as well.
  m_nBitDepth = m_nDepthIndex == 1 && !m_bEightBitOnly ? 16 : 8;
  // For example, 16384 x 1000 pixels with one channel account for 16,384,000 bytes at 8 bits and
  // 32,768,000 at 16 bits. A refusal leaves the dialog open for another try.
  switch (sensorpanel::CheckRawGeometry(m_nImageWidth, m_nImageHeight, m_nBitDepth, m_nChannels, m_nFileSize)) {
    case sensorpanel::RawGeometry::SizeMismatch:
      Inform(m_inform, "The specified image does not match the file size.", "指定的图像与文件大小不匹配.");
      return;
    case sensorpanel::RawGeometry::TooFewLines:
      Inform(m_inform, "Image height must beyond 1000！", "图像高必须大于1000！");
      return;
    case sensorpanel::RawGeometry::Ok:
      EndDialog(IDOK);
  }
}

bool ReadRawImageFile(const std::string& path, COpenRawImageDlg& dlg, RawImage* image) {
  CRawImageFile file;  // closed on every way out
  if (!file.Open(path, true)) {
    Inform(dlg.m_inform, "Failed to read image !", "读取图像失败！");
    return false;
  }
  // Lengths are 32-bit: a larger file is no image of these cameras, and its
  // pixels would have to fit in memory at once.
  const int64_t length = file.FileSize();
  if (length < 0 || length >= sensorpanel::kWholeFileLimit) {
    Inform(dlg.m_inform, "Failed to read image !", "读取图像失败！");
    return false;
  }
  dlg.Offer(16384, static_cast<uint64_t>(length));
  // Cancelling is not an error, so no message is shown.
  if (dlg.DoModal() != IDOK) return false;
  image->width = dlg.m_nImageWidth, image->height = dlg.m_nImageHeight;
  image->channels = dlg.m_nChannels, image->bitDepth = dlg.m_nBitDepth;
  // The accepted geometry accounts for the whole file, so the file size is also the pixel buffer's
  // size. The image is already filled in when the read below fails; use it only when the function
  // returns true.
  image->pixels.resize(dlg.m_nFileSize);
  if (!file.ReadFrame(image->pixels.data(), dlg.m_nFileSize)) {
    Inform(dlg.m_inform, "Failed to read image !", "读取图像失败！");
    return false;
  }
  return true;
}
