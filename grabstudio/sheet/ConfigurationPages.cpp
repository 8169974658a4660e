// The page base, the General page and the Tap Pattern page.
#include "ConfigurationPages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Grabcore.h"
#include "page_rules.h"

namespace grabstudio {

// ---- page base ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CConfigurationPage, CPropertyPage)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL CConfigurationPage::InitPage() {
  // The derived pages call this first and stop with FALSE when it fails, because the rest of their
  // set-up dereferences model.
  CPropertyPage::OnInitDialog();
  if (env) env->ApplyFont(this);
  return model != nullptr;
}

// Works in steps of 5 pixels: content of 600 in a client height of 400 leaves 200 pixels, so 40
// steps. Content that fits gives zero or a negative count, and the range becomes 0 to 0. With
// moveToPageArea set, model must not be null.
void CConfigurationPage::SetupScroll(int contentHeight, bool moveToPageArea) {
  if (contentHeight <= 0) return;
  CRect before;
  GetClientRect(&before);
  if (moveToPageArea) {
    const Rect& a = model->pageArea;
    MoveWindow(a.left, a.top, a.right - a.left, a.bottom - a.top);
  }
  // Moves the controls back to their unscrolled places before the position is reset; otherwise the
  // old offset would stay in the layout with nothing recording it.
  if (scrollPos) ScrollWindow(0, 5 * scrollPos);
  scrollPos = 0;
  CRect after;
  GetClientRect(&after);
  // Measured after the move, since the page area decides how much of the content is visible.
  scrollSteps = (contentHeight - before.top - after.Height()) / 5;
  scrollMax = scrollSteps >= 1 ? scrollSteps : 0;
  SetScrollRange(SB_VERT, 0, scrollMax);
  SetScrollPos(SB_VERT, 0);
}

void CConfigurationPage::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  // A page is the whole scroll range, so one page command reaches an end. The minimum of 1 covers
  // a step count of zero or less.
  const int page = std::max(scrollSteps, 1);
  int move = 0;
  switch (code) {
    case SB_LINEUP:
      move = -1;
      break;
    case SB_LINEDOWN:
      move = 1;
      break;
    case SB_PAGEUP:
      move = -page;
      break;
    case SB_PAGEDOWN:
      move = page;
      break;
    case SB_THUMBTRACK:
      // The thumb reports an absolute position; it is turned into a distance so that all commands
      // share the limit below. The final SB_THUMBPOSITION needs no case, because tracking has
      // already moved the page.
      move = static_cast<int>(pos) - scrollPos;
      break;
    case SB_TOP:
      move = -scrollPos;
      break;
    case SB_BOTTOM:
      move = scrollMax - scrollPos;
      break;
    default:
      break;
  }
  // Limits the target and keeps the distance that is really left. At position 35 of 40, a page of
  // 40 aims at 75, is held at 40 and moves 5 steps, which is 25 pixels.
  move = std::clamp(scrollPos + move, 0, scrollMax) - scrollPos;
  if (move) {
    ScrollWindow(0, -5 * move);
    scrollPos += move;
    SetScrollPos(SB_VERT, scrollPos);
  }
  Default();
}

// No text by default; a page with edit limits overrides this, and OnSetActive asks it once for
// each child control.
CString CConfigurationPage::RangeTip(UINT) const { return {}; }

BOOL CConfigurationPage::OnSetActive() {
  if (m_hWnd && model) {
    tips.Create(this);
    tips.Activate(TRUE);
    // Walks the direct children through the sibling chain, so controls are found without a list of
    // IDs. Those without a range get an empty text.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
      tips.UpdateTipText(RangeTip(static_cast<UINT>(child->GetDlgCtrlID())), child);
  }
  return CPropertyPage::OnSetActive();
}

// Entry order matters, because the handlers store the list position in the model. Resetting the
// list also drops its selection, so callers have to select again afterwards.
void CConfigurationPage::Fill(UINT id, std::initializer_list<const char*> items) {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id)));
  if (!combo) return;
  combo->ResetContent();
  for (const char* item : items) combo->AddString(item);
}
// An index of -1, or one past the last entry, leaves the list without a selection. Setting it from
// code sends no CBN_SELCHANGE, so the rules can correct a list without running its handler again.
void CConfigurationPage::Select(UINT id, int index) {
  if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id))))
    combo->SetCurSel(index);
}
// A missing control and a list without a selection both give CB_ERR, which is -1; many callers
// raise that to 0 before storing it.
int CConfigurationPage::Selected(UINT id) const {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id)));
  return combo ? combo->GetCurSel() : CB_ERR;
}
// Reads the leading number and ignores what follows it; empty or non-numeric text gives 0. The
// wide result lets callers apply their limits before narrowing to int.
long long CConfigurationPage::Number(UINT id) const {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return std::strtoll(text, nullptr, 10);
}
// Like Number, this gives 0 for text that does not start with a number.
double CConfigurationPage::Decimal(UINT id) const {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return std::strtod(text, nullptr);
}
void CConfigurationPage::ShowNumber(UINT id, long long value) {
  CString text;
  text.Format("%lld", value);
  SetDlgItemText(static_cast<int>(id), text);
}
void CConfigurationPage::ShowDecimal(UINT id, double value) {
  CString text;
  text.Format("%.2f", value);
  SetDlgItemText(static_cast<int>(id), text);
}
// An ID that the dialog does not contain is ignored, here and in Enable, so shared rules need no
// check of their own.
void CConfigurationPage::Show(UINT id, bool show) {
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void CConfigurationPage::Enable(UINT id, bool enable) {
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(enable);
}
void CConfigurationPage::Message(const CString& text) {
  if (env) env->ShowMessage(this, text);
}
// The format must hold exactly one "%d" and no other conversion, since one int is passed. Longer
// texts are cut to the buffer.
void CConfigurationPage::Message(const char* format, long long value) {
  char text[160];
  // The texts take "%d": the value is passed as the int it is shown as.
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  Message(CString(text));
}

// The caller receives two objects and must keep both: the control shows the bitmap's handle but
// does not own it, so the bitmap has to outlive the control. When loading fails the result is null
// and the bitmap object is empty.
std::unique_ptr<CStatic> CConfigurationPage::Picture(UINT bitmapId, UINT controlId, CPoint at,
                                                     std::unique_ptr<CBitmap>& bitmap) {
  bitmap = std::make_unique<CBitmap>();
  if (!bitmap->LoadBitmap(bitmapId)) return nullptr;
  BITMAP bm{};
  bitmap->GetBitmap(&bm);
  auto picture = std::make_unique<CStatic>();
  picture->Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE,
                  CRect(at.x, at.y, at.x + bm.bmWidth, at.y + bm.bmHeight), this, controlId);
  picture->SetBitmap(static_cast<HBITMAP>(bitmap->m_hObject));
  return picture;
}

// ---- General page ------------------------------------------------------------------

namespace {
// The numbers have to agree with the dialog template. They need to be unique only within one
// dialog: 1005 is also the tap-number list on the Tap Pattern page.
enum : UINT {
  IDC_BOARD = 1042,
  IDC_LINEAR = 1228,
  IDC_AREA = 1044,
  IDC_DATA_FORMAT = 1006,
  IDC_IMAGE_TYPE = 1005,
  IDC_RGBD = 1407,
  IDC_WIDTH = 1049,
  IDC_HEIGHT = 1050,
  IDC_TAP_OFFSET = 1052,
  IDC_IMAGE_OFFSET = 1051,
  IDC_JPEG = 1403,
  IDC_JPEG_QUALITY = 1058,
  IDC_BAYER = 1236,
  IDC_BAYER_PREVIEW = 1237,
  IDC_WORKING_MODE = 1055,
  IDC_TRIGGER_SOURCE = 1054,
  IDC_FRAME_COUNT = 1053,
  IDC_FRAME_ACTIVE = 1057,
  IDC_DELAY_MODE = 1056,
  IDC_DELAY_LINES = 1149,
  IDC_DELAY_US = 1146,
  IDC_TIME_OUT = 1145,
  IDC_TIME_OUT_INFINITE = 1401,
  IDC_LINE_TIME_OUT = 1147,
  IDC_LINE_TIME_OUT_INFINITE = 1405,
  IDC_LINE_TIME_OUT_MODE = 1059,
  IDC_LINE_VALID_FILTER = 1402,
  IDC_VALID_COLUMN = 1240,
  IDC_FRAME_VALID = 1238,
  IDC_SIGNAL_ENHANCE = 1060,
  IDC_PCIE_BLOCK = 1148,
  IDC_LONG_CABLE = 1406,
  IDC_LIGHT_COUNT = 1150,
  IDC_LONG_DISTANCE = 1404,
  IDC_TEST_IMAGE = 1239,
};
constexpr char kBufferMessage[] =
    "Image size must not exceed internal buffer maximum size: %d MB.\n";
constexpr char kWidthMessage[] = "Image width must be divided by %d !";
// The error status after a failed open that marks a board as held elsewhere; other statuses do not
// count as in use.
constexpr int kBoardInUse = 37;

// Has to be called directly after the failing call, before another library call can replace the
// error. The zeroed structure gives status 0 if nothing is written to it.
int LastErrorStatus() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
  return e.status;
}

// Conversion stops at the first character that is not a digit, so "10-bit" gives 10. Empty text
// gives 0.
int BitsOfText(const CString& text) { return std::atoi(text); }
}  // namespace

BEGIN_MESSAGE_MAP(CPageGeneralConfiguraion, CConfigurationPage)
ON_CBN_SELCHANGE(IDC_BOARD, OnBoardChange)
ON_BN_CLICKED(IDC_LINEAR, OnScanLinear)
ON_BN_CLICKED(IDC_AREA, OnScanArea)
ON_CBN_SELCHANGE(IDC_DATA_FORMAT, OnDataFormat)
ON_CBN_SELCHANGE(IDC_IMAGE_TYPE, OnImageType)
ON_EN_KILLFOCUS(IDC_WIDTH, OnWidth)
ON_EN_KILLFOCUS(IDC_HEIGHT, OnHeight)
ON_EN_KILLFOCUS(IDC_TAP_OFFSET, OnTapOffset)
ON_EN_KILLFOCUS(IDC_IMAGE_OFFSET, OnImageOffset)
ON_BN_CLICKED(IDC_JPEG, OnJpegEnable)
ON_EN_KILLFOCUS(IDC_JPEG_QUALITY, OnJpegQuality)
ON_CBN_SELCHANGE(IDC_BAYER, OnBayerPattern)
ON_CBN_SELCHANGE(IDC_WORKING_MODE, OnWorkingMode)
ON_CBN_SELCHANGE(IDC_TRIGGER_SOURCE, OnTriggerSource)
ON_EN_KILLFOCUS(IDC_FRAME_COUNT, OnFrameCount)
ON_CBN_SELCHANGE(IDC_DELAY_MODE, OnDelayMode)
ON_EN_KILLFOCUS(IDC_DELAY_LINES, OnDelayLines)
ON_EN_KILLFOCUS(IDC_DELAY_US, OnDelayUs)
ON_EN_KILLFOCUS(IDC_TIME_OUT, OnTimeOut)
ON_BN_CLICKED(IDC_TIME_OUT_INFINITE, OnTimeOut)
ON_EN_KILLFOCUS(IDC_LINE_TIME_OUT, OnLineTimeOut)
ON_BN_CLICKED(IDC_LINE_TIME_OUT_INFINITE, OnLineTimeOut)
ON_EN_KILLFOCUS(IDC_PCIE_BLOCK, OnPcieBlock)
ON_EN_KILLFOCUS(IDC_LIGHT_COUNT, OnLightCount)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_FRAME_ACTIVE, IDC_FRAME_ACTIVE, OnListOrCheck)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_LINE_TIME_OUT_MODE, IDC_LINE_TIME_OUT_MODE, OnListOrCheck)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_VALID_COLUMN, IDC_VALID_COLUMN, OnListOrCheck)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_SIGNAL_ENHANCE, IDC_SIGNAL_ENHANCE, OnListOrCheck)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_TEST_IMAGE, IDC_TEST_IMAGE, OnListOrCheck)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_FRAME_VALID, IDC_FRAME_VALID, OnListOrCheck)
ON_CONTROL_RANGE(BN_CLICKED, IDC_LINE_VALID_FILTER, IDC_LINE_VALID_FILTER, OnListOrCheck)
ON_CONTROL_RANGE(BN_CLICKED, IDC_LONG_DISTANCE, IDC_LONG_DISTANCE, OnListOrCheck)
ON_CONTROL_RANGE(BN_CLICKED, IDC_LONG_CABLE, IDC_LONG_CABLE, OnListOrCheck)
ON_CONTROL_RANGE(BN_CLICKED, IDC_RGBD, IDC_RGBD, OnListOrCheck)
ON_WM_PAINT()
END_MESSAGE_MAP()

BoardEntry* CPageGeneralConfiguraion::ChosenBoard() {
  // The result points into model->boards: it can be written through and gives the index by
  // subtraction, but it is valid only while the vector keeps its storage. Null means that no board
  // is selected.
  for (BoardEntry& b : model->boards)
    if (b.selected) return &b;
  return nullptr;
}

BOOL CPageGeneralConfiguraion::OnInitDialog() {
  if (!InitPage()) return FALSE;
  ConfigurationModel& m = *model;
  // The lists are filled before values are selected, because selecting in an empty list has no
  // effect. The positions are the stored values, except for the data format, which is stored in
  // bits.
  Fill(IDC_DATA_FORMAT, {"8-bit", "10-bit", "12-bit", "14-bit", "16-bit"});
  Fill(IDC_IMAGE_TYPE, {"Monochrome", "Bayer RGB", "RGB", "RGBC", "BGR", "BGRC"});
  Fill(IDC_BAYER, {"BGGR", "RGGB", "GBRG", "GRBG"});
  Fill(IDC_WORKING_MODE, {"Free Run", "Hardware Trigger"});
  Fill(IDC_FRAME_ACTIVE, {"Off", "On"});
  Fill(IDC_DELAY_MODE, {"In Lines", "In us"});
  Fill(IDC_LINE_TIME_OUT_MODE, {"Off", "On"});
  Fill(IDC_VALID_COLUMN, {"All", "Even", "Odd"});
  Fill(IDC_FRAME_VALID, {"Disable", "Enable"});
  Fill(IDC_SIGNAL_ENHANCE, {"Off", "On"});
  Fill(IDC_TEST_IMAGE, {"Disable", "Test Image1", "Test Image2"});
  auto* boards = static_cast<CComboBox*>(GetDlgItem(IDC_BOARD));
  boards->ResetContent();
  boardChoice = -1;
  for (size_t i = 0; i < m.boards.size(); ++i) {
    boards->AddString(m.boards[i].name.c_str());
    if (m.boards[i].selected) boardChoice = static_cast<int>(i);
  }
  Select(IDC_BOARD, boardChoice);
  // The range runs from the lower ID to the higher one, so IDC_AREA comes first although it is the
  // second scan type. The IDs listed between the two belong to lists and edit fields.
  CheckRadioButton(IDC_AREA, IDC_LINEAR, m.scanType == 1 ? IDC_AREA : IDC_LINEAR);
  Select(IDC_WORKING_MODE, m.triggerMode);
  Select(IDC_DELAY_MODE, m.triggerDelayMode);
  Select(IDC_FRAME_ACTIVE, m.triggerFrameActiveMode);
  Select(IDC_LINE_TIME_OUT_MODE, m.lineTimeoutReceiveMode);
  ShowNumber(IDC_FRAME_COUNT, m.triggerFrameCount);
  Select(IDC_FRAME_VALID, m.frameValid ? 1 : 0);
  CheckDlgButton(IDC_LINE_VALID_FILTER, m.lineValidFilter);
  CheckDlgButton(IDC_LONG_DISTANCE, m.longDistanceTransmission);
  CheckDlgButton(IDC_LONG_CABLE, m.longCableMode);
  CheckDlgButton(IDC_JPEG, m.jpegEnable);
  CheckDlgButton(IDC_RGBD, m.rgbdExtendedMode);
  ShowNumber(IDC_JPEG_QUALITY, m.jpegQuality);
  Select(IDC_VALID_COLUMN, m.validColumn);
  Select(IDC_SIGNAL_ENHANCE, m.signalEnhanceMode);
  ShowNumber(IDC_LIGHT_COUNT, m.multipleLightCount);
  // Turns bits into a list position: 8 gives 0, 12 gives 2 and 16 gives 4.
  Select(IDC_DATA_FORMAT, (m.dataFormatBits - 8) / 2);
  ShowNumber(IDC_WIDTH, m.imageWidth);
  ShowNumber(IDC_HEIGHT, m.imageHeight);
  Select(IDC_IMAGE_TYPE, m.imageTypeIndex);
  ShowNumber(IDC_IMAGE_OFFSET, m.imageOffsetX);
  ShowNumber(IDC_TAP_OFFSET, m.tapOffsetX);
  ShowTimeOuts();
  ShowNumber(IDC_PCIE_BLOCK, m.pcieKernelBlockSize);
  BayerRule();
  // Recomputes boardFamily from the selected board, so it has to run before the tests on the
  // family below.
  BoardFamilyRule();
  GrabModeRule();
  // Triggered operation is offered for scan type 0 or for board family 2. Other combinations are
  // put back to free run, and the grab-mode rule runs again because the mode it depends on has
  // just changed.
  if (m.scanType == 0 || m.boardFamily == 2) {
    Enable(IDC_WORKING_MODE, true);
  } else {
    Enable(IDC_WORKING_MODE, false);
    Select(IDC_WORKING_MODE, 0);
    m.triggerMode = 0;
    GrabModeRule();
  }
  Enable(IDC_TAP_OFFSET, m.boardFamily != 2);
  Enable(IDC_IMAGE_OFFSET, m.boardFamily != 2);
  Select(IDC_TEST_IMAGE, m.testImage);
  // Needs the family, which decides the entries, and the final trigger mode, which decides whether
  // one of them is selected.
  RebuildTriggerSources();
  if (m.boardFamily == 2 && env && env->app) {
    env->app->isCoaXPressBoard = true;
    if (env->document) env->document->RegisterCameraEvents();
  }
  JpegRule();
  return TRUE;
}

// The value -1 stands for an infinite time-out in both fields. The number field is then disabled
// and not rewritten, so -1 is not shown as a number.
void CPageGeneralConfiguraion::ShowTimeOuts() {
  const ConfigurationModel& m = *model;
  CheckDlgButton(IDC_TIME_OUT_INFINITE, m.timeOutMs == -1);
  if (m.timeOutMs != -1) ShowNumber(IDC_TIME_OUT, m.timeOutMs);
  Enable(IDC_TIME_OUT, m.timeOutMs != -1);
  CheckDlgButton(IDC_LINE_TIME_OUT_INFINITE, m.lineTimeoutFactor == -1);
  if (m.lineTimeoutFactor != -1)
    ShowNumber(IDC_LINE_TIME_OUT, static_cast<unsigned>(m.lineTimeoutFactor));
  Enable(IDC_LINE_TIME_OUT, m.lineTimeoutFactor != -1);
}

// Refreshes the in-use flags by opening the boards for a moment. Without a document it returns at
// once and the flags keep their former values.
void CPageGeneralConfiguraion::BoardProbe() {
  const CGrabstudioDoc* doc = env ? env->document : nullptr;
  if (!doc) return;
  for (BoardEntry& b : model->boards) {
    if (b.selected) {
      // The board selected here counts as in use without being opened.
      b.inUse = true;
    } else if (b.boardType == doc->boardType && b.boardIndex == doc->boardIndex) {
      b.inUse = false;  // opening it here would hand back the document's own handle
    } else if (VORN_BOARD_HANDLE h = VornOpen(b.boardType, static_cast<unsigned>(b.boardIndex));
               h != VORN_INVALID_HANDLE) {
      b.inUse = false;
      // The open was only a test; keeping the handle would hold the board.
      VornClose(h);
    } else {
      // A failed open alone does not mean that the board is taken, so the status decides.
      b.inUse = LastErrorStatus() == kBoardInUse;
    }
  }
}

void CPageGeneralConfiguraion::BoardFamilyRule() {
  ConfigurationModel& m = *model;
  // Disabled first and enabled again only when the family facts allow it, so a change of board
  // leaves no stale state.
  Enable(IDC_LONG_DISTANCE, false);
  const FamilyFacts f = BoardFamilyOf(ChosenBoard());
  // The family is stored in the model, where the trigger, scan and tap rules read it; callers
  // therefore run this rule before those.
  m.boardFamily = f.boardFamily;
  m.extendedFirmware = f.extendedFirmware;
  if (f.longDistanceAvailable) Enable(IDC_LONG_DISTANCE, true);
}

void CPageGeneralConfiguraion::OnBoardChange() {
  ConfigurationModel& m = *model;
  boardChoice = Selected(IDC_BOARD);
  BoardEntry* current = ChosenBoard();
  const int currentIndex = current ? static_cast<int>(current - m.boards.data()) : -1;
  // Kept before BoardFamilyRule overwrites it, because the tap reset below compares the two.
  const int formerFamily = m.boardFamily;
  // Choosing the current board again, or having no selection, ends here before any board is
  // opened.
  if (boardChoice == currentIndex || boardChoice < 0) return;
  // The flags may be out of date, so they are refreshed just before the chosen board's flag is
  // tested.
  BoardProbe();
  BoardEntry& chosen = m.boards[static_cast<size_t>(boardChoice)];
  if (chosen.inUse) {
    // A refused choice goes back to the former board, in the list as well as in the firmware type,
    // before the message appears.
    boardChoice = currentIndex;
    if (current && env && env->app)
      env->app->fpgaFirmwareType = FirmwareTypeOf(current->fpgaVersion);
    Select(IDC_BOARD, boardChoice);
    Message("The board has been opened in other applications");
    return;
  }
  // The former board is released before the new one is marked, so ChosenBoard finds the new one.
  if (current) current->inUse = current->selected = false;
  chosen.inUse = chosen.selected = true;
  if (env && env->app) env->app->fpgaFirmwareType = FirmwareTypeOf(chosen.fpgaVersion);
  // Posted rather than sent, so the sheet handles it after this handler has finished updating the
  // model.
  if (CWnd* sheet = GetParent()) sheet->PostMessage(WM_USER + 99, chosen.fpgaVersion, 0);
  // The family comes first because the trigger-source and scan-type rules below read it.
  BoardFamilyRule();
  RebuildTriggerSources();
  ScanTypeRule(true);
  Enable(IDC_TAP_OFFSET, m.boardFamily != 2);
  Enable(IDC_IMAGE_OFFSET, m.boardFamily != 2);
  // The tap choices differ between families, so a stored pair might not exist on the new board; 1
  // and 1 is the common starting point.
  if (m.boardFamily != formerFamily) m.tapNumber = m.tapArrangement = 1;
  if (env && env->document && m.boardFamily == 2) {
    if (env->app) env->app->isCoaXPressBoard = true;
    env->document->RegisterCameraEvents();
  }
  // Depends on the firmware type set above for the chosen board.
  JpegRule();
}

int CPageGeneralConfiguraion::ChosenBits() const {
  CString text;
  const int i = Selected(IDC_DATA_FORMAT);
  // GetLBText needs a valid position. Without a selection the text stays empty and the result is
  // 0.
  if (i >= 0) static_cast<CComboBox*>(GetDlgItem(IDC_DATA_FORMAT))->GetLBText(i, text);
  return BitsOfText(text);
}

// Tests a proposed frame without changing the model; a nonzero result means it is refused. Scan
// type and buffer size come from the model, since the callers do not change them.
int CPageGeneralConfiguraion::FrameCheck(int bits, int width, int height, int typeIndex) const {
  return FrameSizeCheck(bits, width, height, typeIndex, model->scanType, model->internalBufferSize);
}

// Returns 0 when the width fits, otherwise the number it must be divisible by. That number is also
// kept in widthDivisor for the message; a result of 0 leaves the last one in place.
int CPageGeneralConfiguraion::WidthAlignment(int bits, int width, bool widthHandler) {
  // The firmware type counts only for a change of width; for a change of data format 0 is passed.
  const int firmware = widthHandler && env && env->app ? env->app->fpgaFirmwareType.load() : 0;
  const int d = TapWidthDivisor(WidthRulePage::General, model->imageTypeIndex, model->tapNumber,
                                model->tapArrangement, width, bits, firmware);
  if (d) widthDivisor = d;
  return d;
}

void CPageGeneralConfiguraion::OnDataFormat() {
  ConfigurationModel& m = *model;
  const int bits = ChosenBits();
  if (bits == m.dataFormatBits) return;
  // The new depth is tried against the buffer and then the width, and is stored only if both
  // accept it. A refusal puts the list back to the stored depth.
  if (FrameCheck(bits, m.imageWidth, m.imageHeight, m.imageTypeIndex)) {
    Select(IDC_DATA_FORMAT, (m.dataFormatBits - 8) / 2);
    // The message speaks of MB, so a size of 268435456 bytes is shown as 256.
    Message(kBufferMessage, m.internalBufferSize / 1048576);
  } else if (WidthAlignment(bits, m.imageWidth, false)) {
    Select(IDC_DATA_FORMAT, (m.dataFormatBits - 8) / 2);
    Message(kWidthMessage, widthDivisor);
    return;
  } else {
    m.dataFormatBits = bits;
  }
  JpegRule();
}

void CPageGeneralConfiguraion::OnImageType() {
  ConfigurationModel& m = *model;
  const int type = Selected(IDC_IMAGE_TYPE);
  if (type < 0) return;
  if (FrameCheck(m.dataFormatBits, m.imageWidth, m.imageHeight, type)) {
    Select(IDC_IMAGE_TYPE, m.imageTypeIndex);
    Message(kBufferMessage, m.internalBufferSize / 1048576);
    return;
  }
  // Changing between monochrome and Bayer keeps the tap settings, as both offer the same tap
  // numbers. Any other change returns to one tap, because the new type's list may lack the old
  // number.
  const bool monoBayer =
      (m.imageTypeIndex == 0 || m.imageTypeIndex == 1) && (type == 0 || type == 1);
  if (!monoBayer) m.tapNumber = m.tapArrangement = 1;
  m.imageTypeIndex = type;
  // Set before BayerRule, which shows the stored pattern. Choosing Bayer therefore starts at BGGR.
  if (type == 1) m.bayerPatternIndex = 0;
  BayerRule();
  JpegRule();
}

void CPageGeneralConfiguraion::OnWidth() {
  if (Ignored()) return;
  ConfigurationModel& m = *model;
  const long long value = Number(IDC_WIDTH);
  // Leaving the field unchanged does no checks. This also ends a second loss of focus after a
  // refusal, since the old width has been written back by then.
  if (value == m.imageWidth) return;
  // Limited before narrowing: 4294967297 would otherwise wrap to 1 and could pass the checks.
  const int width = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  if (FrameCheck(m.dataFormatBits, width, m.imageHeight, m.imageTypeIndex)) {
    // The old width is restored before the message, so the field already agrees with the model if
    // it loses focus again.
    ShowNumber(IDC_WIDTH, m.imageWidth);
    Message(kBufferMessage, m.internalBufferSize / 1048576);
  } else if (WidthAlignment(m.dataFormatBits, width, true)) {
    ShowNumber(IDC_WIDTH, m.imageWidth);
    Message(kWidthMessage, widthDivisor);
  } else {
    m.imageWidth = width;
  }
}

void CPageGeneralConfiguraion::OnHeight() {
  if (Ignored()) return;
  ConfigurationModel& m = *model;
  const long long value = Number(IDC_HEIGHT);
  if (value == m.imageHeight) return;
  const int height = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  // Height is checked against the buffer alone; the divisor rule concerns the width.
  if (FrameCheck(m.dataFormatBits, m.imageWidth, height, m.imageTypeIndex)) {
    ShowNumber(IDC_HEIGHT, m.imageHeight);
    Message(kBufferMessage, m.internalBufferSize / 1048576);
  } else {
    m.imageHeight = height;
  }
}

void CPageGeneralConfiguraion::OnTapOffset() {
  if (Ignored()) return;
  const long long value = Number(IDC_TAP_OFFSET);
  // A negative offset is refused by showing the stored one again; larger values are capped at the
  // int range.
  if (value < 0)
    ShowNumber(IDC_TAP_OFFSET, model->tapOffsetX);
  else
    model->tapOffsetX = static_cast<int>(std::min<long long>(value, INT32_MAX));
}

void CPageGeneralConfiguraion::OnImageOffset() {
  if (Ignored()) return;
  const long long value = Number(IDC_IMAGE_OFFSET);
  if (value == model->imageOffsetX) return;
  bool warned = false;
  // All negative entries become -1, so the rule still sees a negative number and narrowing cannot
  // turn one into a positive offset. The rule returns the offset to keep and reports whether a
  // warning is due.
  const int offset = ImageOffsetRule(static_cast<int>(std::clamp<long long>(value, -1, INT32_MAX)),
                                     model->imageOffsetX, warned);
  if (warned) Message("Image offset X must be divided by %d !", 16);
  model->imageOffsetX = offset;
  ShowNumber(IDC_IMAGE_OFFSET, offset);
}

void CPageGeneralConfiguraion::JpegRule() {
  ConfigurationModel& m = *model;
  // A depth or image type that does not qualify clears the setting in both the box and the model,
  // so the two stay in step.
  if (!JpegEligible(m.dataFormatBits, m.imageTypeIndex)) {
    CheckDlgButton(IDC_JPEG, 0);
    m.jpegEnable = false;
  }
  // A missing environment or application counts as firmware without this feature, which disables
  // the controls and clears the setting.
  const bool firmware10 = env && env->app && env->app->fpgaFirmwareType == 10;
  Enable(IDC_JPEG, firmware10);
  Enable(IDC_JPEG_QUALITY, firmware10);
  if (!firmware10) {
    CheckDlgButton(IDC_JPEG, 0);
    m.jpegEnable = false;
  }
}

void CPageGeneralConfiguraion::OnJpegEnable() {
  model->jpegEnable = IsDlgButtonChecked(IDC_JPEG) != 0;
}

void CPageGeneralConfiguraion::OnJpegQuality() {
  if (Ignored()) return;
  // The quality is held between 1 and 100 and written back, so an empty field becomes 1.
  model->jpegQuality = static_cast<int>(std::clamp<long long>(Number(IDC_JPEG_QUALITY), 1, 100));
  ShowNumber(IDC_JPEG_QUALITY, model->jpegQuality);
}

void CPageGeneralConfiguraion::BayerRule() {
  ConfigurationModel& m = *model;
  // A pattern exists only for image type 1. Otherwise it is stored as -1 and the list is cleared,
  // and the repaint then hides the preview.
  if (m.imageTypeIndex == 1) {
    Enable(IDC_BAYER, true);
    Select(IDC_BAYER, m.bayerPatternIndex);
  } else {
    m.bayerPatternIndex = -1;
    Select(IDC_BAYER, -1);
    Enable(IDC_BAYER, false);
  }
  Invalidate();
}

void CPageGeneralConfiguraion::OnBayerPattern() {
  model->bayerPatternIndex = Selected(IDC_BAYER);
  Invalidate();
}

void CPageGeneralConfiguraion::OnPaint() {
  // Created before the early returns because it validates the update region; without it Windows
  // would keep sending WM_PAINT.
  CPaintDC paint(this);
  CWnd* preview = GetDlgItem(IDC_BAYER_PREVIEW);
  if (!preview) return;
  const int pattern = Selected(IDC_BAYER);
  preview->ShowWindow(pattern < 0 ? SW_HIDE : SW_SHOW);
  if (pattern < 0) return;
  // Rows of the 3 x 3 mosaic: the pattern's first row, its second, the first again.
  static const char* const kRows[4][2] = {
      {"BGB", "GRG"}, {"RGR", "GBG"}, {"GBG", "RGR"}, {"GRG", "BGB"}};
  CRect rc;
  preview->GetWindowRect(&rc);
  // The paint context belongs to the page, so the preview's screen rectangle is converted to page
  // coordinates.
  ScreenToClient(&rc);
  const int w = rc.Width(), h = rc.Height();
  // Edges are computed from the full size so that rounding leaves no gap: a width of 100 gives 0,
  // 33, 66 and 100, with the last cell one pixel wider.
  const int xs[4] = {0, w / 3, 2 * w / 3, w}, ys[4] = {0, h / 3, 2 * h / 3, h};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The list position picks the pattern: 0 is BGGR and paints BGB, GRG, BGB.
      const char colour = kRows[pattern][r == 1 ? 1 : 0][c];
      paint.FillSolidRect(rc.left + xs[c], rc.top + ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r],
                          colour == 'R'   ? RGB(255, 0, 0)
                          : colour == 'G' ? RGB(0, 255, 0)
                                          : RGB(0, 0, 255));
    }
}

void CPageGeneralConfiguraion::ScanTypeRule(bool resetFrameValid) {
  ConfigurationModel& m = *model;
  // Scan type 1 works in free run unless the board family is 2. Resetting the mode makes the
  // grab-mode rule necessary, since the trigger controls depend on it.
  if (m.scanType == 1 && m.boardFamily != 2) {
    Enable(IDC_WORKING_MODE, false);
    Select(IDC_WORKING_MODE, 0);
    m.triggerMode = 0;
    if (resetFrameValid) {
      Select(IDC_FRAME_VALID, 1);
      m.frameValid = true;
    }
    GrabModeRule();
  } else {
    Enable(IDC_WORKING_MODE, true);
    // The frame-valid default follows the branch: on for forced free run, off here. A caller
    // passing false keeps the present setting.
    if (resetFrameValid) {
      Select(IDC_FRAME_VALID, 0);
      m.frameValid = false;
    }
  }
}

void CPageGeneralConfiguraion::OnScanLinear() {
  model->scanType = 0;
  ScanTypeRule(true);
}
void CPageGeneralConfiguraion::OnScanArea() {
  model->scanType = 1;
  ScanTypeRule(true);
}

// Brings the trigger controls and their model fields into line with triggerMode, so it must run
// after any change to that field.
void CPageGeneralConfiguraion::GrabModeRule() {
  ConfigurationModel& m = *model;
  const bool freeRun = m.triggerMode == 0;
  if (freeRun) {
    // Free run discards the trigger source and frame-active setting, and sets the delay mode to 1,
    // "In us". The frame count keeps its value while its field is disabled.
    m.triggerSource = 0;
    m.triggerFrameActiveMode = 0;
    Select(IDC_TRIGGER_SOURCE, -1);
    Select(IDC_FRAME_ACTIVE, 0);
    for (UINT id : {IDC_DELAY_US, IDC_DELAY_LINES, IDC_DELAY_MODE}) Enable(id, false);
    m.triggerDelayMode = 1;
    Select(IDC_DELAY_MODE, 1);
  }
  for (UINT id : {IDC_FRAME_COUNT, IDC_TRIGGER_SOURCE, IDC_FRAME_ACTIVE}) Enable(id, !freeRun);
  if (!freeRun) {
    Select(IDC_TRIGGER_SOURCE, m.triggerSource);
    // Runs after the source is selected, because the source decides which delays are shown and
    // editable.
    TriggerDelayRule(m.triggerSource);
  }
}

void CPageGeneralConfiguraion::OnWorkingMode() {
  // No selection counts as mode 0, free run.
  model->triggerMode = std::max(Selected(IDC_WORKING_MODE), 0);
  GrabModeRule();
}

void CPageGeneralConfiguraion::RebuildTriggerSources() {
  ConfigurationModel& m = *model;
  // Read before the list is refilled, because refilling drops the selection.
  int selection = Selected(IDC_TRIGGER_SOURCE);
  // At the page's opening the list had no entries when the grab-mode rule
  // selected the stored source: that source is the previous selection.
  if (selection < 0 && m.triggerMode != 0) selection = m.triggerSource;
  if (m.boardFamily == 2)
    Fill(IDC_TRIGGER_SOURCE, {"General Input 1", "General Input 2", "Shaft Encoder 1"});
  else
    Fill(IDC_TRIGGER_SOURCE,
         {"General Input 1", "General Input 2", "Shaft Encoder 1", "Board Sync 1", "Board Sync 2"});
  // Family 2 has three sources, at positions 0 to 2. "Board Sync 1" at position 3 does not exist
  // there and falls back to "General Input 1", in the model too if triggering is on.
  if (m.boardFamily == 2 && selection > 2) {
    selection = 0;
    if (m.triggerMode != 0) m.triggerSource = 0;
  }
  // In free run the list is left empty, as in GrabModeRule.
  Select(IDC_TRIGGER_SOURCE, m.triggerMode == 0 ? -1 : selection);
  if (m.triggerMode != 0) TriggerDelayRule(m.triggerSource);
}

void CPageGeneralConfiguraion::OnTriggerSource() {
  model->triggerSource = std::max(Selected(IDC_TRIGGER_SOURCE), 0);
  TriggerDelayRule(model->triggerSource);
}

void CPageGeneralConfiguraion::TriggerDelayRule(int source) {
  ConfigurationModel& m = *model;
  // Sources 0 and 1 are the general inputs, which keep separate delays: choosing the second shows
  // the input2 values. Other sources have no adjustable delay.
  if (source == 0 || source == 1) {
    Enable(IDC_DELAY_MODE, true);
    ShowNumber(IDC_DELAY_US, source == 0 ? m.input1Delay : m.input2Delay);
    ShowNumber(IDC_DELAY_LINES, source == 0 ? m.input1DelayLines : m.input2DelayLines);
    // The delay-mode list decides which of the two fields can be edited, so one unit is open at a
    // time.
    const bool lines = Selected(IDC_DELAY_MODE) == 0;
    Enable(IDC_DELAY_LINES, lines);
    Enable(IDC_DELAY_US, !lines);
  } else {
    for (UINT id : {IDC_DELAY_US, IDC_DELAY_LINES, IDC_DELAY_MODE}) Enable(id, false);
    m.triggerDelayMode = 1;
  }
}

void CPageGeneralConfiguraion::OnDelayMode() {
  model->triggerDelayMode = std::max(Selected(IDC_DELAY_MODE), 0);
  // Runs the rule again to switch the editable delay field to the new unit.
  TriggerDelayRule(model->triggerSource);
}

void CPageGeneralConfiguraion::OnDelayLines() {
  if (Ignored()) return;
  // Held to 0 to 65535 before storing, so 70000 is saved and shown as 65535.
  const int lines = static_cast<int>(std::clamp<long long>(Number(IDC_DELAY_LINES), 0, 65535));
  (model->triggerSource == 0 ? model->input1DelayLines : model->input2DelayLines) = lines;
  ShowNumber(IDC_DELAY_LINES, lines);
}

void CPageGeneralConfiguraion::OnDelayUs() {
  if (Ignored()) return;
  const int delay =
      static_cast<int>(std::clamp<long long>(Number(IDC_DELAY_US), INT32_MIN, INT32_MAX));
  (model->triggerSource == 0 ? model->input1Delay : model->input2Delay) = delay;
}

void CPageGeneralConfiguraion::OnTimeOut() {
  if (leaving || !model) return;
  // Serves both the box and the field. Infinite is chosen through the box alone: a typed -1 is
  // raised to 0 and so cannot be taken for it.
  if (IsDlgButtonChecked(IDC_TIME_OUT_INFINITE)) {
    model->timeOutMs = -1;
  } else {
    model->timeOutMs = static_cast<int>(std::clamp<long long>(Number(IDC_TIME_OUT), 0, INT32_MAX));
    ShowNumber(IDC_TIME_OUT, model->timeOutMs);
  }
  Enable(IDC_TIME_OUT, model->timeOutMs != -1);
}

void CPageGeneralConfiguraion::OnLineTimeOut() {
  if (leaving || !model) return;
  if (IsDlgButtonChecked(IDC_LINE_TIME_OUT_INFINITE)) {
    model->lineTimeoutFactor = -1;
  } else {
    // Compared as unsigned: a negative entry is a large factor.
    const unsigned factor = std::max(static_cast<unsigned>(Number(IDC_LINE_TIME_OUT)), 8u);
    model->lineTimeoutFactor = static_cast<int>(factor);
    ShowNumber(IDC_LINE_TIME_OUT, factor);
  }
  Enable(IDC_LINE_TIME_OUT, model->lineTimeoutFactor != -1);
}

void CPageGeneralConfiguraion::OnFrameCount() {
  if (Ignored()) return;
  model->triggerFrameCount =
      static_cast<int>(std::clamp<long long>(Number(IDC_FRAME_COUNT), 1, INT32_MAX));
  ShowNumber(IDC_FRAME_COUNT, model->triggerFrameCount);
}

void CPageGeneralConfiguraion::OnPcieBlock() {
  if (Ignored()) return;
  model->pcieKernelBlockSize =
      static_cast<int>(std::clamp<long long>(Number(IDC_PCIE_BLOCK), 0, 32));
  ShowNumber(IDC_PCIE_BLOCK, model->pcieKernelBlockSize);
}

void CPageGeneralConfiguraion::OnLightCount() {
  if (Ignored()) return;
  model->multipleLightCount =
      static_cast<int>(std::clamp<long long>(Number(IDC_LIGHT_COUNT), 1, 4));
  ShowNumber(IDC_LIGHT_COUNT, model->multipleLightCount);
}

// Each list or box stores only its own field: a list that shows no entry (a
// loaded value it does not offer) keeps that value while another one changes.
void CPageGeneralConfiguraion::OnListOrCheck(UINT id) {
  ConfigurationModel& m = *model;
  // Has a meaning for the check boxes only; the list cases read their selection instead.
  const bool checked = IsDlgButtonChecked(static_cast<int>(id)) != 0;
  switch (id) {
    case IDC_FRAME_ACTIVE: m.triggerFrameActiveMode = std::max(Selected(id), 0); break;
    case IDC_LINE_TIME_OUT_MODE: m.lineTimeoutReceiveMode = std::max(Selected(id), 0); break;
    case IDC_VALID_COLUMN: m.validColumn = std::max(Selected(id), 0); break;
    case IDC_SIGNAL_ENHANCE: m.signalEnhanceMode = std::max(Selected(id), 0); break;
    case IDC_TEST_IMAGE: m.testImage = std::max(Selected(id), 0); break;
    case IDC_FRAME_VALID: m.frameValid = Selected(id) != 0; break;  // no selection counts as enabled
    case IDC_LINE_VALID_FILTER: m.lineValidFilter = checked; break;
    case IDC_LONG_DISTANCE: m.longDistanceTransmission = checked; break;
    case IDC_LONG_CABLE: m.longCableMode = checked; break;
    case IDC_RGBD: m.rgbdExtendedMode = checked; break;
    default: break;
  }
}

CString CPageGeneralConfiguraion::RangeTip(UINT id) const {
  // Limits are looked up by page name and control ID. A control without an entry gets an empty
  // text.
  const EditLimit* limit = FindEditLimit("General", id);
  if (!limit) return {};
  CString tip;
  if (id == IDC_LINE_TIME_OUT)
    tip.Format("%d~%u", static_cast<int>(limit->low), static_cast<unsigned>(limit->high));
  else
    tip.Format("%d~%d", static_cast<int>(limit->low), static_cast<int>(limit->high));
  return tip;
}

// ---- Tap Pattern page --------------------------------------------------------------

namespace {
// The created pictures and radio buttons are numbered upwards from the last two values. The
// message map handles radio IDs 1224 to 1234, which allows for eleven arrangements.
enum : UINT {
  IDC_TAP_NUMBER = 1005,
  IDC_ARRANGEMENT_FRAME = 1245,
  kFirstPicture = 1124,
  kFirstRadio = 1224
};
}

BEGIN_MESSAGE_MAP(CPageTapPatternConfiguration, CConfigurationPage)
ON_CBN_SELCHANGE(IDC_TAP_NUMBER, OnTapNumber)
ON_COMMAND_RANGE(1224, 1234, OnArrangement)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CPageTapPatternConfiguration::OnInitDialog() {
  if (!InitPage()) return FALSE;
  arrangement = model->tapArrangement;
  // The list is filled first, because RebuildButtons takes the tap number from its selection.
  FillTapNumbers();
  RebuildButtons();
  SetupScroll(model->pageContentHeight, true);
  return TRUE;
}

int CPageTapPatternConfiguration::TapNumberShown() const {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TAP_NUMBER));
  CString text;
  if (combo && combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), text);
  // An empty text, left when nothing is selected, gives 0 taps.
  return std::atoi(text);
}

void CPageTapPatternConfiguration::FillTapNumbers() {
  ConfigurationModel& m = *model;
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TAP_NUMBER));
  combo->ResetContent();
  combo->AddString("1");
  combo->AddString("2");
  const int t = m.imageTypeIndex;
  // Outside family 2, monochrome and Bayer offer 1, 2, 3, 4, 8 and 10 taps, RGB and BGR offer 1, 2
  // and 3, and the four-channel types offer 1 and 2. Family 2 adds no entries, but stored settings
  // that do not suit it are set back to 1.
  if (m.boardFamily != 2) {
    if (t == 0 || t == 1)
      for (const char* n : {"3", "4", "8", "10"}) combo->AddString(n);
    else if (t == 2 || t == 4)
      combo->AddString("3");
  } else if (t == 3 || t == 5) {
    if (m.tapNumber > 3 || m.tapArrangement != 1) m.tapNumber = m.tapArrangement = 1;
  } else if (m.tapNumber > 3 || m.tapArrangement > m.tapNumber) {
    m.tapNumber = m.tapArrangement = 1;
  }
  CString text;
  text.Format("%d", m.tapNumber);
  // SelectString takes the first entry that begins with the text. "1" stands before "10", so one
  // tap does not select ten.
  combo->SelectString(-1, text);
}

BOOL CPageTapPatternConfiguration::OnSetActive() {
  if (model) {
    // The model may have changed while another page was active, so list and buttons are rebuilt at
    // each activation. The arrangement is read afterwards, since filling the list can reset it.
    FillTapNumbers();
    arrangement = model->tapArrangement;
    RebuildButtons();
  }
  return CConfigurationPage::OnSetActive();
}

void CPageTapPatternConfiguration::RebuildButtons() {
  // The windows are destroyed before the bitmaps are freed, because the pictures still use the
  // bitmap handles.
  for (auto& p : pictures_) p->DestroyWindow();
  for (auto& r : radios_) r->DestroyWindow();
  pictures_.clear();
  radios_.clear();
  bitmaps_.clear();
  Invalidate();
  const std::vector<unsigned> ids =
      TapPictures(model->imageTypeIndex, TapNumberShown(), model->boardFamily == 2);
  CRect frame;
  GetDlgItem(IDC_ARRANGEMENT_FRAME)->GetWindowRect(&frame);
  ScreenToClient(&frame);
  // The controls are stacked downwards inside the frame. With a frame top of 100 the first starts
  // at 127, and after a picture 50 high the next starts at 189.
  int y = frame.top + 27;
  for (size_t k = 0; k < ids.size(); ++k) {
    std::unique_ptr<CBitmap> bitmap;
    const UINT n = static_cast<UINT>(k);
    auto picture = Picture(ids[k], kFirstPicture + n, CPoint(frame.left + 40, y), bitmap);
    if (!picture) continue;
    CRect pr;
    picture->GetWindowRect(&pr);
    auto radio = std::make_unique<CButton>();
    radio->Create(
        "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (k == 0 ? WS_GROUP : 0),
        CRect(frame.left + 20, y, frame.left + 40, y + pr.Height()), this, kFirstRadio + n);
    // Arrangements count from 1 and the loop from 0.
    radio->SetCheck(static_cast<int>(k) + 1 == arrangement ? BST_CHECKED : BST_UNCHECKED);
    y += pr.Height() + 12;
    // The page takes ownership of all three objects; if one were dropped here, its window or
    // bitmap would vanish at the end of the pass.
    pictures_.push_back(std::move(picture));
    bitmaps_.push_back(std::move(bitmap));
    radios_.push_back(std::move(radio));
  }
}

void CPageTapPatternConfiguration::OnTapNumber() {
  const int taps = TapNumberShown();
  if (taps == model->tapNumber) return;
  model->tapNumber = taps;
  // The available arrangements depend on the tap number, so the choice restarts at the first
  // before the buttons are rebuilt.
  model->tapArrangement = arrangement = 1;
  RebuildButtons();
}

// Tests a proposed arrangement against the stored width and depth without storing it. The result
// is 0 if it fits, otherwise the number the width must be divisible by.
int CPageTapPatternConfiguration::CheckArrangement(int tapNumber, int tapArrangement) const {
  const int firmware = env && env->app ? env->app->fpgaFirmwareType.load() : 0;
  return TapWidthDivisor(WidthRulePage::TapPattern, model->imageTypeIndex, tapNumber,
                         tapArrangement, model->imageWidth, model->dataFormatBits, firmware);
}

void CPageTapPatternConfiguration::OnArrangement(UINT id) {
  // Maps the button ID to the arrangement number: 1224 gives 1 and 1234 gives 11.
  const int n = static_cast<int>(id) - 1223;
  if (!acceptNextClick) {
    acceptNextClick = true;
    return;
  }
  auto checkOnly = [this](int a) {
    for (size_t k = 0; k < radios_.size(); ++k)
      radios_[k]->SetCheck(static_cast<int>(k) + 1 == a ? BST_CHECKED : BST_UNCHECKED);
  };
  if (const int d = CheckArrangement(model->tapNumber, n)) {
    acceptNextClick = false;
    divisor = d;
    // The automatic radio button has already checked itself when the command arrives, so the
    // stored arrangement must be checked again.
    checkOnly(model->tapArrangement);
    Message(kWidthMessage, d);
    return;
  }
  acceptNextClick = true;
  checkOnly(n);
  // The page's copy and the model change together; the copy decides which button is checked at the
  // next rebuild.
  arrangement = model->tapArrangement = n;
}

void CPageTapPatternConfiguration::OnDestroy() {
  // The child windows are destroyed while the page window still exists. The bitmaps stay in their
  // vector and are freed with the page object.
  for (auto& p : pictures_) p->DestroyWindow();
  for (auto& r : radios_) r->DestroyWindow();
  pictures_.clear();
  radios_.clear();
  CConfigurationPage::OnDestroy();
}

}  // namespace grabstudio
