/*
 * These dialogs show and change the state behind the shared environment: application settings, the
 * document and its board. The setup code copies that state into the controls. The start prompt and
 * the system configuration write it back when they close, while the Bayer setting writes at each
 * click. The register tool and the signal check keep nothing in the settings and call the board
 * directly. In the signal check, a start registers board events, a timer shows the counts, and a
 * stop must unregister the same events before the dialog goes.
 */
#include "WorkbenchDialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Grabcore.h"
#include "notices.h"

namespace grabstudio {

namespace {
// Tested in PreTranslateMessage, before the base class can turn Return into a press of the default
// button.
bool ReturnKeyDown(const MSG* msg) {
  return msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
}
}  // namespace

// Each character shifts the value by one hex digit. "0x1F" runs 0, 0, 1, 31: the x adds a zero
// digit in front and changes nothing.
uint32_t ParseRegisterHex(const std::string& text) {
  uint32_t value = 0;  // wraps modulo 2^32: only the last eight characters count
  for (char c : text) {
    // The character tests are undefined for negative arguments, which a plain char above 127 can
    // give.
    const unsigned char u = static_cast<unsigned char>(c);
    const uint32_t digit = std::isdigit(u)    ? static_cast<uint32_t>(u - '0')
                           : std::isxdigit(u) ? static_cast<uint32_t>(std::tolower(u) - 'a' + 10)
                                              : 0u;
    value = value * 16 + digit;
  }
  return value;
}

// ---- register tool -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRWRegisterDlg, CBaseDialogEx)
ON_BN_CLICKED(1091, OnRead)
ON_BN_CLICKED(1090, OnWrite)
END_MESSAGE_MAP()

BOOL CRWRegisterDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  SetTitle("Send Command");
  CenterWindow();
  return TRUE;
}

// Reads the edit at the moment of the call, so a button press works with the text as it stands. An
// empty edit gives register or value 0.
uint32_t CRWRegisterDlg::Field(UINT id) {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return ParseRegisterHex(std::string(text));
}

// Takes the address from edit 1295 and shows the value in 1297 as hex without a prefix. Only a
// return of 1 counts as success; on failure 1297 keeps its former text.
void CRWRegisterDlg::OnRead() {
  if (!env_.document) return;
  unsigned value = 0;
  if (VornReadRegister(env_.document->board, Field(1295), &value) == 1) {
    CString text;
    text.Format("%x", value);
    SetDlgItemText(1297, text);
  } else {
    env_.ShowMessage(this, "Failed to read register");
  }
}

// Shares the address edit 1295 with OnRead, but takes the value from 1296, so a value just read
// into 1297 is not written back.
void CRWRegisterDlg::OnWrite() {
  if (!env_.document) return;
  if (VornWriteRegister(env_.document->board, Field(1295), Field(1296)) != 1)
    env_.ShowMessage(this, "Failed to write register");
}

BOOL CRWRegisterDlg::PreTranslateMessage(MSG* msg) {
  if (ReturnKeyDown(msg)) return TRUE;  // reaches no control and does not close the tool
  return CBaseDialogEx::PreTranslateMessage(msg);
}

// ---- start prompt ------------------------------------------------------------------

BOOL CStartPromptDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  SetTitle("Information");
  if (env_.settings) CheckDlgButton(1403, env_.settings->startupInfo);
  return TRUE;
}

// The tick is stored on both ways out, here and in OnCancel, so dismissing the prompt also keeps
// the choice. It is read before the base call ends the dialog.
void CStartPromptDlg::OnOK() {
  if (env_.settings) env_.settings->startupInfo = IsDlgButtonChecked(1403) != 0;
  CBaseDialogEx::OnOK();
}

void CStartPromptDlg::OnCancel() {
  if (env_.settings) env_.settings->startupInfo = IsDlgButtonChecked(1403) != 0;
  CBaseDialogEx::OnCancel();
}

// ---- system configuration ----------------------------------------------------------

namespace {
// One row ties a check box to a bool of AppSettings through member pointers, so loading and
// storing walk the same table and cannot drift apart. A null pointer means that the form has no
// such box, and the row is skipped.
struct PaneBox {
  UINT id;
  bool AppSettings::*camera;  // the setting of dialog 500
  bool AppSettings::*cxp;     // the setting of dialog 503 (nullptr: not offered)
};
// The same id can mean different settings: box 1405 is panePixelClock on dialog 500 but
// paneFrameLost on 503. A new check box needs only a row here.
constexpr PaneBox kPaneBoxes[] = {
    {1402, &AppSettings::paneRate, &AppSettings::paneRate},
    {1407, &AppSettings::panePixelClockNum, nullptr},
    {1403, &AppSettings::paneSerialPort, nullptr},
    {1408, &AppSettings::paneFrameGrabber, &AppSettings::paneFrameGrabber},
    {1404, &AppSettings::paneMarker, &AppSettings::paneMarker},
    {1409, &AppSettings::panePcieState, &AppSettings::panePcieState},
    {1405, &AppSettings::panePixelClock, &AppSettings::paneFrameLost},
    {1410, &AppSettings::paneLineValid, nullptr},
    {1406, &AppSettings::paneFrameValid, nullptr},
    {1416, nullptr, &AppSettings::paneConnect},
    {1419, &AppSettings::bufferAuto, &AppSettings::bufferAuto},
    {1321, &AppSettings::startupInfo, &AppSettings::startupInfo},
};
}  // namespace

BEGIN_MESSAGE_MAP(CQzSystemParamDlg, CBaseDialogEx)
ON_EN_KILLFOCUS(1429, OnDpiKillFocus)
ON_EN_KILLFOCUS(1430, OnDpiKillFocus)
END_MESSAGE_MAP()

BOOL CQzSystemParamDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  SetTitle("System Configuration");
  // The template id picks the column of kPaneBoxes; StoreSettings must make the same choice.
  const bool cxp = m_nIDTemplate == 503;
  if (AppSettings* s = env_.settings) {
    for (const PaneBox& b : kPaneBoxes)
      if (bool AppSettings::*f = cxp ? b.cxp : b.camera)
        CheckDlgButton(static_cast<int>(b.id), s->*f);
    CheckDlgButton(1323, s->tifCompression != 0);
    videoFrameRate = s->videoFrameRate, dpiX = s->tifDpiX, dpiY = s->tifDpiY,
    bufferCount = s->bufferCount;
  }
  // Moves the members into the edits, so it has to follow the loading above. Without settings the
  // edits show the member defaults 30, 96, 96 and 5.
  UpdateData(FALSE);
  tips_.Create(this);
  tips_.Activate(TRUE);
  for (UINT id : {1429u, 1430u}) tips_.AddTool(GetDlgItem(static_cast<int>(id)), "96 ~ 1000");
  return TRUE;
}

// Runs in both directions: UpdateData(FALSE) fills the edits, UpdateData(TRUE) reads and checks
// them. Each range check directly follows the transfer of its own edit, so that the framework
// returns the focus to the right one. A failed check ends the exchange, and the edits after it are
// not read.
void CQzSystemParamDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, 1428, videoFrameRate);
  DDX_Text(dx, 1429, dpiX);
  DDV_MinMaxInt(dx, dpiX, 96, 1000);
  DDX_Text(dx, 1430, dpiY);
  DDV_MinMaxInt(dx, dpiY, 96, 1000);
  DDX_Text(dx, 1431, bufferCount);
  DDV_MinMaxInt(dx, bufferCount, 1, 2147483647);
}

// Pulls a resolution back into range when its edit loses the focus. A typed 50 is already in dpiX
// when its check fails, so the clamp makes it 96 and the second UpdateData shows that. The result
// of the first call is therefore not needed.
void CQzSystemParamDlg::OnDpiKillFocus() {
  if (closing_) return;
  UpdateData(TRUE);
  dpiX = std::clamp(dpiX, 96, 1000);
  dpiY = std::clamp(dpiY, 96, 1000);
  UpdateData(FALSE);
}

// Boxes are read from the controls but numbers from the members, so UpdateData(TRUE) must have
// succeeded first.
void CQzSystemParamDlg::StoreSettings() {
  AppSettings* s = env_.settings;
  if (!s) return;
  const bool cxp = m_nIDTemplate == 503;
  for (const PaneBox& b : kPaneBoxes)
    if (bool AppSettings::*f = cxp ? b.cxp : b.camera)
      s->*f = IsDlgButtonChecked(static_cast<int>(b.id)) != 0;
  // The setting is a number, not a bool: anything but 0 ticks the box on loading, and a ticked box
  // is stored as 1.
  s->tifCompression = IsDlgButtonChecked(1323) ? 1 : 0;
  s->videoFrameRate = videoFrameRate, s->tifDpiX = dpiX, s->tifDpiY = dpiY,
  s->bufferCount = bufferCount;
}

// The values are checked before anything is stored: an out-of-range one
// keeps the dialog open with the framework's range message and changes nothing.
void CQzSystemParamDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  StoreSettings();
  // Set before EndDialog, because closing can take the focus from a resolution edit and so call
  // OnDpiKillFocus.
  closing_ = true;
  EndDialog(IDOK);
}

void CQzSystemParamDlg::OnCancel() {
  closing_ = true;
  CBaseDialogEx::OnCancel();
}

// Covers a window that is destroyed without passing through OnOK or OnCancel.
BOOL CQzSystemParamDlg::DestroyWindow() {
  closing_ = true;
  return CBaseDialogEx::DestroyWindow();
}

BOOL CQzSystemParamDlg::PreTranslateMessage(MSG* msg) {
  if (m_nIDTemplate == 500) tips_.RelayEvent(msg);
  // Return confirms whichever control has the focus, even the Cancel button, and still goes
  // through the range checks of OnOK.
  if (ReturnKeyDown(msg)) {
    OnOK();
    return TRUE;
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}

// ---- Bayer setting -----------------------------------------------------------------

namespace {
// Index i stands for bayerPattern i + 1, so radio 1174 is pattern 1.
constexpr UINT kBayerRadios[4] = {1174, 1175, 1176, 1177};
// Index p pairs a picture control with row p of kQuarters; the orders of both tables must stay in
// step.
constexpr UINT kBayerPictures[4] = {1179, 1054, 1055, 1056};
// The four quarters of each pattern, row by row.
constexpr COLORREF kR = RGB(255, 0, 0), kG = RGB(0, 255, 0), kB = RGB(0, 0, 255);
constexpr COLORREF kQuarters[4][4] = {
    {kB, kG, kG, kR}, {kR, kG, kG, kB}, {kG, kB, kR, kG}, {kG, kR, kB, kG}};
}  // namespace

BEGIN_MESSAGE_MAP(CBayerSetting, CBaseDialogEx)
ON_BN_CLICKED(1174, OnPattern)
ON_BN_CLICKED(1175, OnPattern)
ON_BN_CLICKED(1176, OnPattern)
ON_BN_CLICKED(1177, OnPattern)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CBayerSetting::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  // Without a document the pattern is 0, which matches no radio, so all four start clear.
  const int pattern = env_.document ? env_.document->General().bayerPattern : 0;
  for (int i = 0; i < 4; ++i) CheckDlgButton(static_cast<int>(kBayerRadios[i]), pattern == i + 1);
  SetTitle("Bayer Setting");
  return TRUE;
}

// The click takes effect in the document immediately; there is no later step that stores or
// reverts it.
void CBayerSetting::OnPattern() {
  if (!env_.document) return;
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(static_cast<int>(kBayerRadios[i])))
      env_.document->General().bayerPattern = i + 1;
  // Without a continuous grab the views show the pattern at once.
  if (!env_.document->callbacksRegistered) PostNotice(env_.document->view, grabstudio::WM_PAINT);
}

// Draws on the dialog's own surface at the places of the picture controls, whose screen rectangles
// are first converted to client coordinates.
void CBayerSetting::OnPaint() {
  CPaintDC dc(this);
  for (int p = 0; p < 4; ++p) {
    CRect rc;
    GetDlgItem(static_cast<int>(kBayerPictures[p]))->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // The right and lower quarters take the odd pixel: a width of 41 splits into 20 and 21,
    // leaving no gap.
    const int mx = rc.left + rc.Width() / 2, my = rc.top + rc.Height() / 2;
    dc.FillSolidRect(rc.left, rc.top, mx - rc.left, my - rc.top, kQuarters[p][0]);
    dc.FillSolidRect(mx, rc.top, rc.right - mx, my - rc.top, kQuarters[p][1]);
    dc.FillSolidRect(rc.left, my, mx - rc.left, rc.bottom - my, kQuarters[p][2]);
    dc.FillSolidRect(mx, my, rc.right - mx, rc.bottom - my, kQuarters[p][3]);
  }
}

// ---- signal check ------------------------------------------------------------------

namespace {
// Control ids are a base plus the row: row 3 uses box 1422, polarity list 1008 and count text
// 1408. Row 0 has controls too, but the checking loops begin at row 1.
constexpr UINT kRowBoxes = 1419, kRowPolarity = 1005, kRowCount = 1405;
// Indexed by row and read when the board does the counting; entry 0 is a filler.
constexpr unsigned kCountParams[8] = {0,          0x20000009, 0x2000000A, 0x2000000B,
                                      0x2000000C, 0x2000000D, 0x2000000E, 0x2000000F};
// Set to 0 for counting through callbacks, and to 1 for the board's counters and after every stop.
constexpr unsigned kCountMode = 0x20000011;
constexpr const char* kRowNames[8] = {
    "Internal Trigger", "General Input 1", "General Input 2",      "Shaft Encoder A",
    "Shaft Encoder B",  "Board Sync",      "Integration Signal 1", "Integration Signal 2"};
}  // namespace

BEGIN_MESSAGE_MAP(CCheckSignalDlg, CBaseDialogEx)
ON_BN_CLICKED(1334, OnStart)
ON_BN_CLICKED(1335, OnStop)
ON_BN_CLICKED(1427, OnSelectAll)
ON_CONTROL_RANGE(BN_CLICKED, 1420, 1426, OnRow)
ON_BN_CLICKED(1344, OnMethod)
ON_BN_CLICKED(1345, OnMethod)
ON_WM_TIMER()
END_MESSAGE_MAP()

unsigned CCheckSignalDlg::EventType(int row, int polarity) {
  // The polarity is the selected index of the row's list; 1 picks the first bit and any other
  // value the second. Row 3 with polarity 1 gives 0x400000 + 8 = 0x400008. Rows 0 to 7 stay below
  // the polarity bits, so the sum acts as a bitwise or.
  return (polarity == 1 ? 0x400000u : 0x800000u) + (1u << row);
}

// The argument is the address of one element of counts, handed over in OnStart. The atomic add
// lets a callback run while OnTimer reads the same counter.
void CCheckSignalDlg::CountEdge(void* counter) {
  static_cast<std::atomic<uint32_t>*>(counter)->fetch_add(1);
}

VORN_BOARD_HANDLE CCheckSignalDlg::Board() const {
  return env_.document ? env_.document->board : VORN_INVALID_HANDLE;
}

bool CCheckSignalDlg::Checked(int row) const {
  return IsDlgButtonChecked(static_cast<int>(kRowBoxes + row)) != 0;
}

BOOL CCheckSignalDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  env_.ApplyFont(this);
  SetTitle("Check Signal");
  for (int r = 0; r < 8; ++r) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(kRowPolarity + r)));
    list->AddString("Rising");
    list->AddString("Falling");
    if (r >= 1) {
      list->SetCurSel(0);
      CheckDlgButton(static_cast<int>(kRowBoxes + r), 0);
    }
  }
  CheckRadioButton(1344, 1345, 1344);
  CenterWindow();
  EnableControls();
  return TRUE;
}

// Sets the controls from the board handle and `checking`, so it must run after either changes.
// Without a board only Start and Stop are disabled and the others stay as they are.
void CCheckSignalDlg::EnableControls() {
  const VORN_BOARD_HANDLE board = Board();
  if (board == VORN_INVALID_HANDLE) {
    GetDlgItem(1334)->EnableWindow(FALSE);
    GetDlgItem(1335)->EnableWindow(FALSE);
    return;
  }
  const BOOL idle = !checking;
  for (UINT id : {1334u, 1344u, 1345u, 1427u}) GetDlgItem(static_cast<int>(id))->EnableWindow(idle);
  // Boxes and lists stay locked during a check because OnStop reads them again to find the events
  // to unregister.
  for (int r = 0; r < 8; ++r) {
    GetDlgItem(static_cast<int>(kRowBoxes + r))->EnableWindow(idle);
    GetDlgItem(static_cast<int>(kRowPolarity + r))->EnableWindow(idle);
  }
  GetDlgItem(1335)->EnableWindow(!idle);
}

void CCheckSignalDlg::OnStart() {
  const VORN_BOARD_HANDLE board = Board();
  if (board == VORN_INVALID_HANDLE || board == 0) {
    env_.ShowMessage(this, "Please open the collection card");
    return;
  }
  method = IsDlgButtonChecked(1345) ? 1 : 0;
  // Fixed for this run, so OnTimer does not depend on the radio buttons.
  runningMethod = method;
  bool any = false;
  for (int r = 1; r < 8; ++r) any = any || Checked(r);
  if (!any) {
    env_.ShowMessage(this, "Select the signal you want to check !");
    return;
  }
  // Cleared before any registration, since an event may arrive as soon as its callback is known to
  // the board.
  for (auto& c : counts) c = 0;
  VornSetInfo(board, kCountMode, runningMethod == 0 ? 0 : 1);
  if (runningMethod == 0) {
    checking = false;
    for (int r = 1; r < 8; ++r) {
      if (!Checked(r)) {
        checking = true;
        continue;
      }
      const int polarity =
          static_cast<CComboBox*>(GetDlgItem(static_cast<int>(kRowPolarity + r)))->GetCurSel();
      // The board keeps a pointer into counts, so this dialog must outlive the registration. A
      // failure is reported by the row's name and the loop goes on with the other rows.
      if (VornRegisterCallback(board, EventType(r, polarity), CountEdge,
                               &counts[static_cast<size_t>(r)]) == 1) {
        checking = true;
      } else {
        env_.ShowMessage(this, CString("Resister callback ") + kRowNames[r] + " failure");
      }
    }
  } else {
    // Here the callbacks do nothing; the registration still names the events, and OnTimer fetches
    // the numbers from the board.
    for (int r = 1; r < 8; ++r) {
      if (!Checked(r)) continue;
      const int polarity =
          static_cast<CComboBox*>(GetDlgItem(static_cast<int>(kRowPolarity + r)))->GetCurSel();
      VornRegisterCallback(board, EventType(r, polarity), Ignore, nullptr);
    }
    checking = true;
  }
  if (checking) SetTimer(kTimer, 300, nullptr);
  EnableControls();
}

// Rebuilds each event type from the box and list of its row, which must match what OnStart
// registered. The last counts shown stay on screen.
void CCheckSignalDlg::OnStop() {
  const VORN_BOARD_HANDLE board = Board();
  for (int r = 1; r < 8; ++r) {
    if (!Checked(r)) continue;
    const int polarity =
        static_cast<CComboBox*>(GetDlgItem(static_cast<int>(kRowPolarity + r)))->GetCurSel();
    VornUnRegisterCallback(board, EventType(r, polarity));
  }
  KillTimer(kTimer);
  checking = false;
  EnableControls();
  VornSetInfo(board, kCountMode, 1);
}

void CCheckSignalDlg::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    Default();
    return;
  }
  for (int r = 1; r < 8; ++r) {
    if (!Checked(r)) continue;
    int value = 0;
    // Board counts overwrite the stored ones, and a failed read leaves the previous number. The
    // cast shows counts above 2147483647 as positive: -1 becomes 4294967295.
    if (runningMethod == 1 && VornGetInfo(Board(), kCountParams[r], &value) == 1)
      counts[static_cast<size_t>(r)] = static_cast<uint32_t>(value);
    CString text;
    text.Format("%u", counts[static_cast<size_t>(r)].load());
    SetDlgItemText(static_cast<int>(kRowCount + r), text);
  }
}

void CCheckSignalDlg::OnSelectAll() {
  const UINT all = IsDlgButtonChecked(1427);
  for (int r = 1; r < 8; ++r) CheckDlgButton(static_cast<int>(kRowBoxes + r), all);
}

// Ticks the select-all box exactly when rows 1 to 7 are all ticked. Setting a check in code sends
// no click, so this and OnSelectAll do not trigger each other.
void CCheckSignalDlg::OnRow(UINT) {
  bool all = true;
  for (int r = 1; r < 8; ++r) all = all && Checked(r);
  CheckDlgButton(1427, all);
}

void CCheckSignalDlg::OnMethod() {
  method = IsDlgButtonChecked(1345) ? 1 : 0;
  EnableControls();
}

void CCheckSignalDlg::OnCancel() {
  // The enabled Stop button marks a running check. It has to be stopped first, as the callbacks
  // hold addresses inside this object.
  if (GetDlgItem(1335)->IsWindowEnabled()) OnStop();
  CBaseDialogEx::OnCancel();
}

BOOL CCheckSignalDlg::PreTranslateMessage(MSG* msg) {
  // Return is swallowed, so it neither starts a check nor closes the dialog.
  if (ReturnKeyDown(msg)) return TRUE;
  return CBaseDialogEx::PreTranslateMessage(msg);
}

}  // namespace grabstudio
