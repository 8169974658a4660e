/*
 * Runs the main window: it opens a camera through the scan dialog, shows the tab pages its type
 * calls for and sends their commands through the inherited command service. The camera type and
 * model in theApp choose tabs, menu, dictionary and pages, so after they change
 * RefreshCameraPages, SwitchLanguage and SetupTabs run in that order. The temperature poll and the
 * timed progress have threads of their own that only post messages, and the window's thread
 * updates the controls. m_bAllowTemperaturePoll keeps the poll off the channel during long
 * operations, and each operation that clears it must set it again.
 */
#include "SensorpanelDlg.h"

#include <chrono>
#include <cstring>
#include <cstdlib>

#include "ErrorMessageDlg.h"
#include "FlatFieldToolDlgs.h"
#include "FirmwareDlgs.h"
#include "EncryptedDlg.h"
#include "FirmwareMenu.h"
#include "SetProcessDlg.h"
#include "command_dictionary.h"
#include "MolbCameraControlDlg.h"
#include "MolbCameraScanDlg.h"
#include "SensorpanelApp.h"
#include "camera_config.h"
#include "command_result.h"
#include "language.h"
#include "menu_table.h"
#include "page_table.h"
#include "param_file.h"
#include "protocol.h"
#include "resource.h"

using namespace sensorpanel;

// Menu commands and menu updates share one id range, so an entry added inside it reaches
// OnMenuCommand and OnUpdateMenu without a new line here.
BEGIN_MESSAGE_MAP(CSensorpanelDlg, CBaseDialogEx)
  ON_NOTIFY(TCN_SELCHANGE, IDC_TAB_PAGES, OnTabSelChange)
  ON_BN_CLICKED(IDC_CANCEL_COMMAND, OnCancelButtonClicked)
  ON_COMMAND_RANGE(32771, 32902, OnMenuCommand)
  ON_UPDATE_COMMAND_UI_RANGE(32771, 32902, OnUpdateMenu)
  ON_WM_CTLCOLOR()
  ON_WM_SYSCOMMAND()
  ON_MESSAGE(WM_TOOL_WINDOW_CLOSED, OnToolWindowClosed)
  ON_MESSAGE(WM_UPDATE_TIMING_PICTURE, OnUpdateTimingPicture)
  ON_MESSAGE(WM_REFRESH_TIMING_LIMITS, OnRefreshTimingLimits)
  ON_MESSAGE(WM_TIMED_PROGRESS, OnTimedProgress)
  ON_MESSAGE(WM_TEMPERATURE_READ, OnTemperatureRead)
END_MESSAGE_MAP()

namespace {

// The main dialog's message boxes are captioned "Information" in either language.
CString Caption() { return "Information"; }

}  // namespace

// Only the page objects are made here; their windows follow in OnInitDialog. The language files
// must be written before OnInitDialog calls SwitchLanguage, which loads them from the temporary
// folder. The message box has no parent because this window does not exist yet.
CSensorpanelDlg::CSensorpanelDlg(CWnd* parent) : CBaseDialogEx(IDD_SENSORPANEL_DIALOG, parent), CCommandService(theApp) {
  for (const std::string& object : AllPageObjects()) m_pages[object] = CreatePage(PageClass(object));
  if (!ExtractLanguageFiles())
    sensorpanel::ShowMessageBox(nullptr, "Set translation between English and Chinese failure", "Information",
                                MB_ICONINFORMATION);
}

CSensorpanelDlg::~CSensorpanelDlg() {
  // Both threads use members of this object, so they are told to stop and joined before anything
  // is torn down. Destroying a std::thread that is still joinable would end the program.
  m_bStopPoll = true;
  if (m_pollThread.joinable()) m_pollThread.join();
  m_bTimedProgress = false;
  if (m_timedProgressThread.joinable()) m_timedProgressThread.join();
  // These are the modeless windows that OnInitDialog creates. A pointer is null if the dialog
  // never got that far, and a window may already be gone, so both are tested.
  for (CBaseDialogEx* w : {static_cast<CBaseDialogEx*>(m_pFirmwareInforDlg.get()),
                           static_cast<CBaseDialogEx*>(m_pFirmwareUpgradeDlg.get()),
                           static_cast<CBaseDialogEx*>(m_pSetProcessDlg.get()), static_cast<CBaseDialogEx*>(m_pLoadDataDlg.get()),
                           static_cast<CBaseDialogEx*>(m_pParaConflictDlg.get())})
    if (w && w->m_hWnd) w->DestroyWindow();
}

void CSensorpanelDlg::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_TAB_PAGES, m_tabPages);
  DDX_Control(dx, IDC_STATUS_LINE, m_stcStatus);
  DDX_Control(dx, IDC_CANCEL_COMMAND, m_btnCancel);
  DDX_Control(dx, IDC_REFRESH, m_btnRefresh);
  DDX_Control(dx, IDC_LOGO, m_picLogo);
}

// Builds everything the other methods take for granted: the modeless tool windows, the firmware
// menu and the page windows come first, then the tabs and language that use them, and the poll
// thread last.
BOOL CSensorpanelDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  if (CMenu* system = GetSystemMenu(FALSE)) {
    const CString about = LoadStringResource(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      system->AppendMenu(MF_SEPARATOR);
      system->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  m_hIcon = theApp.m_hIcon ? theApp.m_hIcon : theApp.LoadIcon(IDR_MAINFRAME);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // The branding picture, or the program's own logo without one.
  if (!theApp.m_bmpBackground.m_hObject) m_bmpLogo.LoadBitmap(IDB_LOGO);
  const CBitmap& logo = theApp.m_bmpBackground.m_hObject ? theApp.m_bmpBackground : m_bmpLogo;
  if (logo.m_hObject) m_picLogo.SetBitmap(static_cast<HBITMAP>(logo.m_hObject));
  m_bShowSuccess = m_bShowStatus = m_bShowCancelButton = true;
  m_btnCancel.GetWindowRect(&m_rcCancelButton);
  // The button's place is kept in client coordinates, as MoveWindow needs them. The copy 100 units
  // to the right is the place used for camera type 1.
  ScreenToClient(&m_rcCancelButton);
  m_rcCancelButtonShifted = m_rcCancelButton;
  m_rcCancelButtonShifted.OffsetRect(100, 0);
  m_bBusy = false;
  m_nConf = 0;
  ShowCancelButton(false);
  m_pFirmwareUpgradeDlg = std::make_unique<CFirmwareUpgradeDlg>(this);
  m_pFirmwareUpgradeDlg->Create(201, this);
  m_pFirmwareInforDlg = std::make_unique<CFirmwareInforDlg>(this);
  m_pFirmwareInforDlg->Create(196, this);
  // Cancel has two parts: the flag stops a loop before its next step, and CancelWait ends the wait
  // for a reply that is in progress.
  m_pSetProcessDlg = std::make_unique<CSetProcessDlg>([] {
    theApp.m_bCancel = true;
    if (theApp.m_pCameraConfig) theApp.m_pCameraConfig->CancelWait();
  });
  m_pSetProcessDlg->m_pFont = &theApp.m_fontDialog;
  m_pSetProcessDlg->Create(CSetProcessDlg::IDD, this);
  // The tool windows are created once, kept hidden, and only shown and hidden afterwards.
  m_pSetProcessDlg->ShowWindow(SW_HIDE);
  m_pParaConflictDlg = std::make_unique<CParaConflictDlg>();
  m_pParaConflictDlg->m_pFont = &theApp.m_fontDialog;
  m_pParaConflictDlg->Create(CParaConflictDlg::IDD, this);
  m_pParaConflictDlg->ShowWindow(SW_HIDE);
  m_pLoadDataDlg = std::make_unique<CLoadDataDlg>();
  m_pLoadDataDlg->m_pFont = &theApp.m_fontDialog;
  m_pLoadDataDlg->Create(CLoadDataDlg::IDD, this);
  m_pLoadDataDlg->ShowWindow(SW_HIDE);
  m_pFirmwareMenu = std::make_unique<CFirmwareMenu>(*this);

  // Every page lies in the tab control's display area, hidden until chosen.
  const CRect area = PageArea();
  for (auto& [object, page] : m_pages) {
    // The pages are children of the tab control, so the rectangle from PageArea, in that control's
    // client coordinates, fits them directly.
    page->Create(page->m_nIDTemplate, &m_tabPages);
    page->MoveWindow(area.left, area.top, area.Width(), area.Height());
    page->ShowWindow(SW_HIDE);
  }
  m_strCameraSerial.clear();
  m_strCameraType.clear();
  m_strCameraVersion.clear();
  SetupTabs();
  RefreshCameraPages(0);
  m_nStatusState = 0;
  SwitchLanguage();
  m_stcStatus.SetWindowText(Pick("Command", "命令"));

  m_bAllowTemperaturePoll = true;
  // Started last, because the thread posts to this window and reads the flags set above.
  m_pollThread = std::thread([this] { TemperaturePollThread(); });
  return TRUE;
}

BOOL CSensorpanelDlg::PreTranslateMessage(MSG* msg) {
  // Return and Escape are swallowed; otherwise the dialog would take them as OK or Cancel and
  // close.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  // A press anywhere ends a caption button's highlight the pointer left behind.
  if (msg->message == WM_LBUTTONDOWN && (m_bMinHot || m_bMaxHot || m_bCloseHot)) {
    m_bMinHot = m_bMaxHot = m_bCloseHot = FALSE;
    OnNcPaint();
  }
  return CBaseDialogEx::PreTranslateMessage(msg);
}

bool CSensorpanelDlg::GetParamText(const CString& key, CString* value) const {
  std::string text;
  // On failure the caller's value is left as it was.
  if (!CCommandService::GetParamText(key.str(), &text)) return false;
  *value = text;
  return true;
}

int CSensorpanelDlg::Language() const { return g_LanguageTable.m_nLanguage; }
CFont* CSensorpanelDlg::DialogFont() { return &theApp.m_fontDialog; }

// --- what the pages ask of the main dialog ------------------------------------

void CSensorpanelDlg::ShowConflict(const CString& text, const std::vector<CString>& names) {
  std::vector<std::string> settings(names.begin(), names.end());
  m_pParaConflictDlg->ShowConflict(text, settings);
  m_pParaConflictDlg->ShowWindow(SW_SHOW);
  EnableWindow(FALSE);  // until the dialog's OK
  // Enabled after the main dialog is disabled, so that the conflict window is the one the user can
  // still reach.
  m_pParaConflictDlg->EnableWindow(TRUE);
}

// Must be paired with EndTransfer on every way out, or the main dialog stays disabled and the
// temperature poll stays off. The cancel flag is cleared here so that an earlier Cancel does not
// stop the new transfer at once.
void CSensorpanelDlg::BeginTransfer(int totalSteps) {
  m_nTransferSteps = totalSteps;
  theApp.m_bCancel = false;
  m_bAllowTemperaturePoll = false;
  m_bShowCancelButton = false;
  BeginProgress("", totalSteps);
}

void CSensorpanelDlg::SetTransferProgress(int stepsDone) {
  // Three steps of eight show 37 percent. The bar stops at 99 even when all steps are done, and a
  // total of zero or less leaves it alone.
  if (m_nTransferSteps > 0) SetProgress(std::min(stepsDone * 100 / m_nTransferSteps, 99));
}

bool CSensorpanelDlg::SendTextCommand(const CString& command, int waitMs) {
  // The guard turns upper-casing back on at every way out, an exception included. It sets the flag
  // to true and does not restore an earlier value.
  struct KeepCase {
    bool& upper;
    ~KeepCase() { upper = true; }
  } keep{theApp.m_bUpperCaseCommands};
  theApp.m_bUpperCaseCommands = false;
  return SendCommand(command, waitMs, 1);
}

bool CSensorpanelDlg::GammaFirmware() const {
  if (app_.m_strCameraModel != "QJ6KCL-79KC") return false;
  // The firmware number is the four hexadecimal digits after the version's first "-".
  const std::string version = m_strCameraVersion;
  // Without a dash the whole version has to be the four digits. A version ending in "-8201" passes
  // the comparison below, while "-8200" does not.
  const size_t dash = version.find('-');
  const std::string digits = dash == std::string::npos ? version : version.substr(dash + 1);
  // Checked first because stoul throws on text that does not start with a number.
  if (digits.size() != 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  return std::stoul(digits, nullptr, 16) > 0x8200;
}

// Returns 2 when the prompt is left without OK, 1 for OK with "skip all" set and 0 for a plain OK.
// Without an owner the prompt belongs to the progress window, since the main dialog is disabled
// during a transfer.
int CSensorpanelDlg::AskFailedStep(const CString& text, CWnd* owner) {
  CErrorMessageDlg prompt(owner ? owner : m_pSetProcessDlg.get(), text);
  if (prompt.DoModal() != IDOK) return 2;
  return prompt.m_bSkipAll ? 1 : 0;
}

bool CSensorpanelDlg::AskRawLayout(int width, long long fileSize, bool only8Bit, int* height, int* channels,
                                   int* depth) {
  COpenRawImageDlg dlg([this](const CString& text) { InformationBox(text.str()); });
  // A negative file size is passed on as 0, because the cast to unsigned would turn it into a huge
  // number.
  dlg.Offer(width, fileSize < 0 ? 0 : static_cast<uint64_t>(fileSize));
  dlg.m_bEightBitOnly = only8Bit;
  dlg.m_pFont = &theApp.m_fontDialog;
  if (dlg.DoModal() != IDOK) return false;
  *height = dlg.m_nImageHeight;
  *channels = dlg.m_nChannels;
  *depth = dlg.m_nBitDepth;
  // The three results are written only after OK; on a cancel the caller's values are untouched.
  return true;
}

bool CSensorpanelDlg::AskRegion(int step, int maximum, int* start, int* count) {
  CManualFFCDlg dlg(this, [this](const CString& text) { InformationBox(text.str()); });
  dlg.m_nStep = step;
  dlg.m_nMaximum = maximum;
  // The start and count go both ways: the caller's values fill the dialog, and only OK replaces
  // them.
  dlg.m_nOffset = *start;
  dlg.m_nWidth = *count;
  if (dlg.DoModal() != IDOK) return false;
  *start = dlg.m_nOffset;
  *count = dlg.m_nWidth;
  return true;
}

bool CSensorpanelDlg::ChooseFile(bool save, const CString& extension, const CString& filter, CString* path) {
  // Scripts and tests name the file instead of picking it.
  if (!m_strScriptFile.empty()) {
    *path = m_strScriptFile.c_str();
    return true;
  }
  CFileDialog dialog(save ? FALSE : TRUE, extension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
  if (dialog.DoModal() != IDOK) return false;
  *path = dialog.GetPathName();
  return true;
}

void CSensorpanelDlg::BeginProgress(const std::string& caption, int) {
  // The callers count in percent. The progress window's Cancel is all the
  // user can reach until the operation ends.
  m_pSetProcessDlg->BeginProgress(100);
  // An empty caption keeps the one the window already has.
  if (!caption.empty()) m_pSetProcessDlg->SetCaption(caption.c_str());
  EnableWindow(FALSE);
  m_pSetProcessDlg->ShowWindow(SW_SHOW);
  m_pSetProcessDlg->EnableWindow(TRUE);
}

void CSensorpanelDlg::SetProgress(int percent) { m_pSetProcessDlg->SetProgress(percent); }

void CSensorpanelDlg::BeginLoad(int count) {
  m_pLoadDataDlg->SetCaption(Pick("Load Data......", "加载数据......"));
  m_pLoadDataDlg->BeginProgress(count);
  m_pLoadDataDlg->ShowWindow(SW_SHOW);
  // Disabled until EndLoad, so each BeginLoad needs its EndLoad.
  EnableWindow(FALSE);
}

void CSensorpanelDlg::SetLoadProgress(int index) { m_pLoadDataDlg->SetProgress(index); }

void CSensorpanelDlg::EndLoad() {
  // The main dialog is enabled before the other window is hidden. Windows does not hand the
  // activation to a disabled window, and another program could come to the front instead.
  // EndProgress keeps the same order.
  EnableWindow(TRUE);
  m_pLoadDataDlg->ShowWindow(SW_HIDE);
}

void CSensorpanelDlg::EndProgress() {
  EnableWindow(TRUE);
  m_pSetProcessDlg->ShowWindow(SW_HIDE);
}

void CSensorpanelDlg::BeginTimedProgress(int expectedMs) {
  // A previous run has to be joined first: assigning to a std::thread that is still joinable ends
  // the program. The expected time and the flag are set before the new thread starts and reads
  // them.
  EndTimedProgress();
  m_nTimedProgressMs = expectedMs;
  m_bTimedProgress = true;
  m_timedProgressThread = std::thread([this] { TimedProgressThread(); });
}

void CSensorpanelDlg::EndTimedProgress() {
  // The thread looks at the flag about every 10 ms, so the join is short. After a run that ended
  // by itself the thread is still joinable and is joined here too.
  m_bTimedProgress = false;
  if (!m_timedProgressThread.joinable()) return;
  m_timedProgressThread.join();  // positions it posted after this are dropped
}

// Moves the progress window's bar over the expected time of a command that
// reports nothing while it runs. The bar is the interface thread's: the
// positions travel as posted messages.
void CSensorpanelDlg::TimedProgressThread() {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  int shown = 0;
  while (m_bTimedProgress) {
    const long long elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
    // With 2000 ms expected, 500 ms gives 25 percent. The bar holds at 99 when the command takes
    // longer, and an expected time of zero shows 99 at once.
    const int percent = m_nTimedProgressMs > 0 ? static_cast<int>(std::min(elapsed * 100 / m_nTimedProgressMs, 99LL)) : 99;
    // Posted only when the percentage changes, so the 10 ms loop does not fill the message queue.
    if (percent != shown) PostMessage(WM_TIMED_PROGRESS, static_cast<WPARAM>(shown = percent));
    if (elapsed > m_nTimedProgressMs) break;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

LRESULT CSensorpanelDlg::OnTimedProgress(WPARAM percent, LPARAM) {
  // A position posted before the join can arrive after it; the cleared flag keeps it from moving
  // the bar of a later operation.
  if (m_bTimedProgress) m_pSetProcessDlg->SetProgress(static_cast<int>(percent));
  return 0;
}

// Undoes BeginTransfer: the main dialog is enabled again, and the poll and the cancel button are
// allowed once more.
void CSensorpanelDlg::EndTransfer() {
  EndProgress();
  m_bAllowTemperaturePoll = true;
  m_bShowCancelButton = true;
}

// --- the window side of the command service --------------------------------

void CSensorpanelDlg::SetStatusLine(const std::string& text) {
  m_stcStatus.SetWindowText(text.c_str());
  m_stcStatus.Invalidate();
}

std::string CSensorpanelDlg::StatusLine() const {
  CString text;
  m_stcStatus.GetWindowText(text);
  return text.str();
}

void CSensorpanelDlg::ShowCancelButton(bool show) { m_btnCancel.ShowWindow(show ? SW_SHOW : SW_HIDE); }

void CSensorpanelDlg::InformationBox(const std::string& text) {
  sensorpanel::ShowMessageBox(this, text.c_str(), Caption(), MB_ICONINFORMATION);
}

void CSensorpanelDlg::ShowPlainMessage(const CString& text) {
  sensorpanel::ShowMessageBox(this, text, theApp.m_strSoftwareName.c_str(), MB_OK);
}

void CSensorpanelDlg::SendToPage(const std::string& page, unsigned message, const std::string& reply) {
  if (CCameraPage* p = Page(page)) {
    CString text = reply;
    // Sent, not posted: the text lives on this stack frame, so the page must be done with it
    // before the call returns.
    p->SendMessage(message, 0, reinterpret_cast<LPARAM>(&text));
  }
}

HBRUSH CSensorpanelDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CBaseDialogEx::OnCtlColor(dc, wnd, ctlColor);
  // The state indexes the colour table, so only 0 to 2 are used; any other value keeps the default
  // colour.
  if (wnd && wnd->GetDlgCtrlID() == IDC_STATUS_LINE && m_nStatusState >= 0 && m_nStatusState <= 2)
    dc->SetTextColor(kStatusColours[m_nStatusState]);
  return brush;
}

// --- pages -----------------------------------------------------------------

CCameraPage* CSensorpanelDlg::Page(const std::string& object) const {
  // Null for a name without a page. Callers test the result, so a table may name an object that
  // was not created and it is skipped.
  auto it = m_pages.find(object);
  return it == m_pages.end() ? nullptr : it->second.get();
}

CCameraPage* CSensorpanelDlg::ShownPage() const {
  // A window counts as visible only if its parents are, so the result is null while the tab
  // control is hidden.
  for (const auto& [object, page] : m_pages)
    if (page->IsWindowVisible()) return page.get();
  return nullptr;
}

// Rebuilds the tabs for the current type, model and sensor mode. Entries without a title get no
// tab and no index. A selection outside the new range falls back to the first tab.
void CSensorpanelDlg::SetupTabs(int select) {
  m_tabPages.DeleteAllItems();
  int index = 0;
  for (const TabPage& tab : TabsOfType(theApp.m_nCameraType, theApp.m_strCameraModel, theApp.m_nSensorMode))
    if (!tab.title.empty()) m_tabPages.InsertItem(index++, g_LanguageTable.Translate(tab.title).c_str());
  if (m_tabPages.GetItemCount() > 0) {
    m_tabPages.SetCurSel(select >= 0 && select < m_tabPages.GetItemCount() ? select : 0);
    LRESULT r = 0;
    // SetCurSel sends no selection notification, so the handler is called directly to bring up the
    // page. It does not use its first argument, which may therefore be null.
    OnTabSelChange(nullptr, &r);
  }
}

void CSensorpanelDlg::OnTabSelChange(NMHDR*, LRESULT* result) {
  // All pages are hidden before one is shown, so at most one is visible, as ShownPage expects.
  for (auto& [object, page] : m_pages) page->ShowWindow(SW_HIDE);
  const int type = theApp.m_nCameraType;
  const int index = m_tabPages.GetCurSel();
  if (CCameraPage* page = Page(PageAtSelection(type, index, theApp.m_strCameraModel, theApp.m_nSensorMode))) {
    // The display area lies below the tabs of the type now shown.
    const CRect area = PageArea();
    page->MoveWindow(area.left, area.top, area.Width(), area.Height());
    page->ShowWindow(SW_SHOW);
    // The index counts from zero, so this is the fifth tab of types 49 and 50, whose controls are
    // brought up to date each time it is shown.
    if ((type == 49 || type == 50) && index == 4) page->UpdateFfcControlsEnabled();
  }
  *result = 0;
}

// The tab control's client area (L, T, R, B) below its row of tabs (height
// H): x L + 2, y T + 4 + H, right R - 4, bottom B - 2.
CRect CSensorpanelDlg::PageArea() const {
  CRect client;
  m_tabPages.GetClientRect(&client);
  CRect shown = client;
  m_tabPages.AdjustRect(FALSE, &shown);  // its top lies H below the client's
  const int tabHeight = shown.top - client.top;
  // With a client area of 800 by 600 at the origin and tabs 24 high, the page gets left 2, top 28,
  // right 796 and bottom 598.
  return CRect(client.left + 2, client.top + 4 + tabHeight, client.right - 4, client.bottom - 2);
}

bool CSensorpanelDlg::IsFirmwareAbove8200() const {
  const std::string& v = m_strCameraVersion;
  size_t dash = v.find('-');
  size_t start = dash == std::string::npos ? 0 : dash + 1;
  // The start is never past the end of the text, so the unsigned subtraction cannot wrap. A dash
  // at the very end leaves length 0 and gives false.
  if (v.size() - start != 4) return false;
  // strtoul stops at the first character that is not hexadecimal and gives 0 if there is none
  // before it, so such text compares as a small number and does not throw.
  return std::strtoul(v.substr(start).c_str(), nullptr, 16) > 0x8200;
}

// Brings title, user set, temperature read-out and pages in line with the current listing and
// type. Called with 1 after a camera was opened and with 0 at the start and after a user set was
// loaded.
void CSensorpanelDlg::RefreshCameraPages(int opened) {
  m_bFirmwareAbove8200 = theApp.m_strCameraModel == "QJ6KCL-79KC" && IsFirmwareAbove8200();
  std::string title = theApp.m_strSoftwareName + theApp.m_strVersionText;
  if (!m_strCameraType.empty()) title += " - " + m_strCameraType;
  // The title grows as details are known: name and version, then " - " and the camera type, then
  // the serial number and the port.
  if (!m_strCameraSerial.empty()) title += "(SN:" + m_strCameraSerial + ") - " + theApp.m_strPortName;
  SetTitle(title.c_str());
  if (GetParamInt("conf", &m_nConf)) m_nCurrentUserSet = m_nConf;
  // The read-out and the cancel button are first put back to their normal state, so the branches
  // below only deal with types 0 and 1, which differ from it.
  GetDlgItem(IDC_TEMPERATURE_LABEL)->ShowWindow(SW_SHOW);
  GetDlgItem(IDC_TEMPERATURE)->ShowWindow(SW_SHOW);
  m_btnCancel.MoveWindow(&m_rcCancelButton);
  m_btnRefresh.ShowWindow(SW_HIDE);
  const int type = theApp.m_nCameraType;
  if (type == 0) {
    m_picLogo.ShowWindow(SW_SHOW);
    m_tabPages.ShowWindow(SW_HIDE);
    GetDlgItem(IDC_TEMPERATURE_LABEL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_TEMPERATURE)->ShowWindow(SW_HIDE);
  } else if (type >= 1 && type <= 61) {
    m_picLogo.ShowWindow(SW_HIDE);
    for (const std::string& object : RefreshPages(type))
      if (CCameraPage* page = Page(object)) page->ReadCameraParams(TakesOpenedFlag(page->m_strPageClass) ? opened : 0);
    m_tabPages.ShowWindow(SW_SHOW);
    if (type == 1) {
      GetDlgItem(IDC_TEMPERATURE_LABEL)->ShowWindow(SW_HIDE);
      GetDlgItem(IDC_TEMPERATURE)->ShowWindow(SW_HIDE);
      m_btnCancel.MoveWindow(&m_rcCancelButtonShifted);
    }
  }
  int init = 0;
  // A non-zero "init" in the listing is reported as a command result once the pages have been
  // read.
  if (GetParamInt("init", &init) && init != 0) {
    CString text;
    text.Format(Pick("@Camera initialization failed , error code %d", "@相机初始化失败，错误代码为%d"), init);
    ShowCommandResult("", text.str());
  }
}

// A new image format moves the family 03 General page's period and exposure limits.
LRESULT CSensorpanelDlg::OnRefreshTimingLimits(WPARAM, LPARAM) {
  if (CCameraPage* page = Page("CCam03_GeneralDlg")) page->SendMessage(WM_REFRESH_TIMING_LIMITS, 0, 0);
  return 0;
}

LRESULT CSensorpanelDlg::OnUpdateTimingPicture(WPARAM, LPARAM) {
  // Several pages can carry the picture, and which ones depends on the type; names without a page
  // are skipped.
  for (const std::string& object : TimingPicturePages(theApp.m_nCameraType))
    if (CCameraPage* page = Page(object)) page->UpdateTimingPicture();
  return 0;
}

// --- language and menu -----------------------------------------------------

void CSensorpanelDlg::SetMenuForCameraType() {
  SetMenuBar(MenuIdForType(theApp.m_nCameraType, theApp.m_nSensorMode, g_LanguageTable.m_nLanguage));
}

// Gives the page and its children the dialog font and translates each text from what is shown at
// the moment. Text the language table does not know is left as it is.
void CSensorpanelDlg::TranslatePage(CWnd* page) {
  page->SetFont(&theApp.m_fontDialog);
  for (CWnd* child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    child->SetFont(&theApp.m_fontDialog);
    if (child->GetClassNameString().Find("ComboBox") >= 0) {
      auto* combo = static_cast<CComboBox*>(child);
      // A combo box cannot change an entry in place, so its list is rebuilt. The selection is
      // restored by index, which relies on the entries going back in the same order; a box that
      // sorts itself would end up on another entry.
      int selected = combo->GetCurSel();
      std::vector<CString> items;
      for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        std::string translated = g_LanguageTable.Lookup(text.str());
        items.push_back(translated.empty() ? text : CString(translated));
      }
      combo->ResetContent();
      for (const CString& item : items) combo->AddString(item);
      combo->SetCurSel(selected);
    } else {
      CString text;
      child->GetWindowText(text);
      std::string translated = g_LanguageTable.Lookup(text.str());
      if (!translated.empty()) child->SetWindowText(translated.c_str());
    }
  }
}

void CSensorpanelDlg::RelabelMainDialog() {
  // Each tab's title is translated where it stands, so the tab the user is on
  // stays chosen and shown.
  for (int i = 0; i < m_tabPages.GetItemCount(); ++i) {
    char title[261] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    // One less than the buffer, which leaves room for the closing zero.
    item.cchTextMax = 260;
    if (!m_tabPages.GetItem(i, &item)) continue;
    std::string translated = g_LanguageTable.Translate(title);
    // The item points into the translated string, which therefore has to live until SetItem
    // returns.
    item.pszText = translated.data();
    m_tabPages.SetItem(i, &item);
  }
  m_tabPages.SetFont(&theApp.m_fontDialog);
  // Pick has texts for two languages only, so any other language number leaves these labels
  // unchanged.
  if (g_LanguageTable.m_nLanguage == 0 || g_LanguageTable.m_nLanguage == 1) {
    m_btnCancel.SetWindowText(Pick("Cancel", "取消"));
    SetDlgItemText(IDC_TEMPERATURE_LABEL, Pick("Temp:", "温度:"));
  }
  for (UINT id : {IDC_STATUS_LINE, IDC_REFRESH, IDC_CANCEL_COMMAND, IDC_TEMPERATURE_LABEL, IDC_TEMPERATURE})
    GetDlgItem(static_cast<int>(id))->SetFont(&theApp.m_fontDialog);
}

// Expects the wanted language to be in g_LanguageTable.m_nLanguage already. A failed load returns
// before the dictionary, menu or labels are touched, and the caller puts the old number back, as
// OnMenuCommand does.
bool CSensorpanelDlg::SwitchLanguage() {
  const int type = theApp.m_nCameraType;
  // Without an open camera the model is passed as empty text.
  if (!g_LanguageTable.LoadLanguageFile(theApp.m_strTempFolder, type != 0 ? theApp.m_strCameraModel : "")) {
    InformationBox(Pick("Failed to switch between Chinese and English", "中英文切换失败"));
    return false;
  }
  sensorpanel::BuildCommandDictionary(type, theApp.m_strCameraModel, g_LanguageTable.m_nLanguage,
                                      &theApp.m_mapCommandText);
  SetMenuForCameraType();
  RelabelMainDialog();
  if (type >= 1 && type <= 61) {
    const sensorpanel::LanguagePages pages = sensorpanel::LanguagePagesOfType(type, theApp.m_strCameraModel);
    CCameraPage* fix = pages.modelFix.empty() ? nullptr : Page(pages.modelFix);
    for (const std::string& object : pages.translated)
      if (CCameraPage* page = Page(object)) {
        TranslatePage(page);
        // TranslatePage has just set the dialog font on the page, so the model's own fonts are
        // applied again after each page and not before.
        if (fix) fix->ApplyLanguageFont();
      }
    // The hooks run after all pages are translated; run earlier, their fonts would be replaced by
    // the dialog font.
    for (const std::string& object : pages.hooks)
      if (CCameraPage* page = Page(object)) page->ApplyLanguageFont();
  }
  Invalidate();
  return true;
}

void CSensorpanelDlg::OnUpdateMenu(CCmdUI* ui) {
  // The state is gathered anew for each entry at the moment it is updated, so changes to the port,
  // lock or language need no separate menu refresh.
  MenuContext c;
  c.terminalOpen = theApp.m_bToolWindowOpen;
  c.portOpen = theApp.m_pCameraConfig && theApp.m_pCameraConfig->IsOpen();
  c.cameraType = theApp.m_nCameraType;
  c.language = g_LanguageTable.m_nLanguage;
  c.currentUserSet = m_nCurrentUserSet;
  c.settingsLocked = theApp.m_bSettingsLocked;
  // Counts as not ready while the firmware menu object does not exist.
  for (int kind = 0; kind < 3; ++kind)
    c.firmwareReady[kind] = m_pFirmwareMenu && m_pFirmwareMenu->Ready(static_cast<sensorpanel::FirmwareKind>(kind));
  EntryState s = MenuEntryState(ui->m_nID, c);
  ui->Enable(s.enabled);
  ui->SetCheck(s.checked ? 1 : 0);
}

void CSensorpanelDlg::OnMenuCommand(UINT id) {
  bool isSave = false;
  // User set commands are recognised first and never reach the switch; any other command gives a
  // negative number.
  if (int n = UserSetOfCommand(id, &isSave); n >= 0) {
    isSave ? SaveUserSet(n) : LoadUserSet(n);
    return;
  }
  switch (id) {
    case ID_CAMERA_SCAN: OnOpenCamera(); break;
    case ID_CONTROL_TERMINAL: OnControlTerminal(); break;
    case ID_SAVE_TO_FILE: SaveParameterFile(); break;
    case ID_LOAD_FROM_FILE: LoadParameterFile(); break;
    case ID_READ_CURRENT: OnReadCurrent(); break;
    case ID_EXIT: OnCancel(); break;
    case ID_CHINESE:
    case ID_ENGLISH: {
      // The language is changed before the switch because SwitchLanguage reads it, and put back if
      // the switch fails.
      const int before = g_LanguageTable.m_nLanguage;
      g_LanguageTable.m_nLanguage = id == ID_CHINESE ? 0 : 1;
      if (SwitchLanguage()) {
        m_nStatusState = 0;
        SetStatusLine(id == ID_CHINESE ? "中英文切换完成" : "Switch completed in Chinese and English");
      } else {
        g_LanguageTable.m_nLanguage = before;
      }
      break;
    }
    case ID_ENCRYPTED:
      // The password is asked for both locking and unlocking, and the lock changes only when the
      // dialog ends with OK.
      if (PasswordDialog()) theApp.m_bSettingsLocked = !theApp.m_bSettingsLocked;
      break;
    case ID_ABOUT: {
      CAboutDlg about(this);
      about.DoModal();
      break;
    }
    default:
      // Everything not handled above goes to the firmware menu.
      if (m_pFirmwareMenu) m_pFirmwareMenu->OnCommand(id);
      break;
  }
}

void CSensorpanelDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off.
  // IDM_ABOUTBOX must have them clear to match.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.DoModal();
    return;
  }
  CBaseDialogEx::OnSysCommand(id, lParam);
}

// --- the about box -------------------------------------------------------------

CAboutDlg::CAboutDlg(CSensorpanelDlg* parent) : CBaseDialogEx(IDD_ABOUTBOX, parent), m_pMain(parent) {}

BOOL CAboutDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  sensorpanel::SetDialogFont(this);
  const std::string software = theApp.m_strSoftwareName + theApp.m_strVersionText;
  // These texts are read from the main dialog, so they stay blank until a camera has been opened.
  SetDlgItemText(IDC_ABOUT_NAME, m_pMain->m_strCameraType.c_str());
  SetDlgItemText(IDC_ABOUT_SERIAL, m_pMain->m_strCameraSerial.c_str());
  SetDlgItemText(IDC_ABOUT_VERSION, m_pMain->m_strCameraVersion.c_str());
  SetDlgItemText(IDC_ABOUT_SOFTWARE, software.c_str());
  SetTitle((std::string(Pick("About ", "关于 ")) + software).c_str());
  SetDlgItemText(1799, Pick("Camera Name : ", "相机名称 : "));
  SetDlgItemText(1800, Pick("Camera Ver : ", "相机版本 : "));
  SetDlgItemText(1801, Pick("Camera SN : ", "相机序列号 : "));
  SetDlgItemText(1802, Pick("Copyright (C) All rights reserved.", "版权所有，保留所有权利。"));
  SetDlgItemText(IDOK, Pick("OK", "确定"));
  if (auto* icon = static_cast<CStatic*>(GetDlgItem(IDC_ABOUT_ICON))) icon->SetIcon(m_pMain->GetIcon(TRUE));
  return TRUE;
}

// --- camera opening, files and user sets ------------------------------------

void CSensorpanelDlg::OnOpenCamera() {
  if (m_bBusy) {
    InformationBox(Pick("Other settings are in progress, please exit and continue", "其他设置正在运行中，请退出并重试"));
    return;
  }
  m_bAllowTemperaturePoll = false;
  CMolbCameraConfig* channel = theApp.m_pCameraConfig.get();
  bool wasOpen = false;
  if (channel->IsOpen()) {
    // The port is released before the scan, because a COM port that is still open here could not
    // be opened again by the probe. Pending waits are ended first.
    channel->CancelWait();
    channel->Close();
    ShowCancelButton(false);
    wasOpen = true;
  }
  CMolbCameraScanDlg scan(this);
  INT_PTR result = scan.DoModal();
  // OK alone is not enough: the pages are filled only if the listing the scan kept names a camera
  // type.
  if (result == IDOK && HasKey(theApp.m_strScanListing, "Type")) {
    ShowOpenedCamera();
  } else if (result != IDOK && wasOpen) {
    // After a cancelled scan the camera that was open before is opened again with the port and
    // rate still stored in theApp.
    channel->Open(theApp.m_strPortName, theApp.m_nBaudRate);
  }
  m_bAllowTemperaturePoll = true;
}

void CSensorpanelDlg::ShowOpenedCamera() {
  // The listing is kept first, because the values read below are looked up in it. Type 1 uses the
  // shorter keys "SN" and "Ver".
  KeepListing(theApp.m_strScanListing);
  std::string value;
  const bool one = theApp.m_nCameraType == 1;
  if (CCommandService::GetParamText("Type", &value)) m_strCameraType = value;
  if (CCommandService::GetParamText(one ? "SN" : "Serial", &value)) m_strCameraSerial = value;
  if (CCommandService::GetParamText(one ? "Ver" : "Version", &value)) m_strCameraVersion = value;
  // The dictionary and the menu follow the new type even when its language
  // section is missing and SwitchLanguage stops early.
  sensorpanel::BuildCommandDictionary(theApp.m_nCameraType, theApp.m_strCameraModel, g_LanguageTable.m_nLanguage,
                                      &theApp.m_mapCommandText);
  SetMenuForCameraType();
  m_nStatusState = 0;
  SetStatusLine(Pick("Command", "命令"));
  RefreshCameraPages(1);
  SwitchLanguage();
  // The tabs come last, since their titles are translated with the language table that
  // SwitchLanguage has just loaded for this model.
  SetupTabs();
}

void CSensorpanelDlg::SaveParameterFile() {
  // The records below are built from m_strParamListing, so a listing is requested first. Type 1
  // answers to "sta", the others to their list command.
  CCommandService::SendCommand(theApp.m_nCameraType == 1 ? "sta" : theApp.GetListCommand(),
                               theApp.m_nCameraType == 1 ? 4000 : 5000, 1);
  std::string path = m_strScriptFile;
  if (path.empty()) {
    CFileDialog dialog(FALSE, "ini", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "ini(*.ini)|*.ini||", this);
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName().str();
  }
  if (!ParameterFile(path).WriteParameterFile(BuildParameterRecords(m_strParamListing, theApp.m_nCameraType)))
    InformationBox(Pick("Save Zun File Failure", "保存Zun文件失败"));
}

// False means only that the file belongs to another camera. A cancelled file dialog, an unreadable
// file and a load that was stopped all return true.
bool CSensorpanelDlg::LoadParameterFile() {
  std::string path = m_strScriptFile;
  if (path.empty()) {
    CFileDialog dialog(TRUE, "ini", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "ini(*.ini)|*.ini||", this);
    if (dialog.DoModal() != IDOK) return true;
    path = dialog.GetPathName().str();
  }
  std::vector<ZunFileData> records;
  if (!ParameterFile(path).ReadParameterFile(&records)) {
    InformationBox(Pick("Load Zun File Failure", "加载Zun文件失败"));
    return true;
  }
  // The first record identifies the camera the file was made for; a successful read is taken to
  // have delivered at least that one.
  if (!MatchesOpenCamera(records[0].command, m_strCameraType)) {
    InformationBox(Pick("The file data does not match the current camera", "文件数据与当前相机不匹配"));
    return false;
  }
  // Every line may wait a minute for its reply: the progress window shows how
  // far the load is and its Cancel ends the wait in progress and the load.
  BeginTransfer(static_cast<int>(records.size()));
  LoadHooks hooks;
  hooks.send = [this](const std::string& c, int wait) { return CCommandService::SendCommand(c, wait, 1); };
  hooks.storeBaud = [](int baud) { theApp.m_nBaudRate = baud; };
  // A negative index stands for the end of the load. It is turned into the full step count, which
  // SetTransferProgress shows as 99.
  hooks.progress = [this](int index) { SetTransferProgress(index < 0 ? m_nTransferSteps : index); };
  hooks.prompt = [this] { return AskFailedStep(Pick("Write Data Failure!", "写入数据失败！")); };
  // The progress window's Cancel sets this flag, and BeginTransfer cleared it just before.
  hooks.cancelled = [] { return theApp.m_bCancel; };
  hooks.listCommand = theApp.GetListCommand();
  LoadParameterRecords(records, theApp.m_nCameraType, hooks);
  EndTransfer();
  return true;
}

bool CSensorpanelDlg::PasswordDialog() {
  // The profile keeps only the password's salted hash.
  const std::string kept = theApp.GetProfileString("Encyption", "EncryptedPassword", "").str();
  std::string stored = kept;
  CEncryptedDlg lock(m_settingsLock, stored, theApp.m_bSettingsLocked);
  const bool ok = lock.DoModal() == IDOK;
  // The profile is written only when the dialog changed the hash, and this does not depend on how
  // the dialog ended.
  if (stored != kept) theApp.WriteProfileString("Encyption", "EncryptedPassword", stored.c_str());
  return ok;
}

// While locked, user sets 0 to 7 of camera types 13 and 14 need the password.
bool CSensorpanelDlg::UserSetUnlocked(int n) {
  const int type = theApp.m_nCameraType;
  // The tests run from left to right, so the password is asked only when all the others fail: set
  // 7 of a locked type 13 asks, set 8 does not. A right password admits this one operation and
  // leaves the lock on.
  return !theApp.m_bSettingsLocked || (type != 13 && type != 14) || n > 7 || PasswordDialog();
}

void CSensorpanelDlg::SaveUserSet(int n) {
  if (!UserSetUnlocked(n)) return;
  // Type 1 saves with a single command and no question, so whatever number was chosen, the current
  // set becomes 1.
  if (theApp.m_nCameraType == 1) {
    if (CCommandService::SendCommand("w", 4000, 1)) m_nCurrentUserSet = 1;
    return;
  }
  CString question;
  question.Format(Pick("Whether to save the parameters to the user%d ?", "是否保存参数到用户%d？"), n);
  if (sensorpanel::ShowMessageBox(this, question, theApp.m_strSoftwareName.c_str(), MB_YESNO | MB_ICONINFORMATION) !=
      IDYES)
    return;
  CString command;
  command.Format("SAVE=%d", n);
  // The menu's current set moves only after the camera has accepted the command.
  if (CCommandService::SendCommand(command.str(), 15000, 1)) m_nCurrentUserSet = n;
}

// Loads a set and then reads the listing to refresh the pages. For types other than 1 a failed
// load can mean that the camera now talks at another rate, so the rates are searched before the
// listing is read.
void CSensorpanelDlg::LoadUserSet(int n) {
  if (!UserSetUnlocked(n)) return;
  // The listing after a load: type 1 reads its state with "sta" (or "l"
  // loads and answers with it); a failure means the link is gone. A set
  // given is the current one before the pages take the listing's "conf".
  auto listing = [this](const std::string& command, int current) {
    if (CCommandService::SendCommand(command, 2000, 1)) {
      if (current >= 0) m_nCurrentUserSet = current;
      RefreshCameraPages(0);
      return true;
    }
    // The channel is closed at once, so that the poll and the menu treat the camera as gone.
    theApp.m_pCameraConfig->Close();
    SetStatusLine(Pick("Camera disconnected, please reconnect!", "相机已断开，请重新连接！"));
    InformationBox(Pick("Camera disconnected, please reconnect!", "相机已断开，请重新连接！"));
    return false;
  };
  if (theApp.m_nCameraType == 1) {
    // Type 1 has two sets: "z" loads set 0 and needs "sta" to read the result, while "l" loads set
    // 1 and answers with the state itself. Other numbers do nothing.
    if (n == 0 && CCommandService::SendCommand("z", 2000, 1)) {
      m_nCurrentUserSet = 0;
      listing("sta", -1);
    } else if (n == 1) {
      m_nCurrentUserSet = 1;
      listing("l", -1);
    }
    return;
  }
  CString question;
  if (n == 0) question = Pick("Whether to load factory parameters ?", "是否加载出厂参数？");
  else question.Format(Pick("Whether to load user %d parameters ?", "是否加载用户%d参数？"), n);
  if (sensorpanel::ShowMessageBox(this, question, theApp.m_strSoftwareName.c_str(), MB_YESNO | MB_ICONINFORMATION) !=
      IDYES)
    return;
  CString command;
  command.Format("LOAD=%d", n);
  if (CCommandService::SendCommand(command.str(), 20000, 1)) {
    m_nCurrentUserSet = 0;
    listing(theApp.GetListCommand(), -1);
    return;
  }
  // An error of -2 ends the load here; any other failure goes on to the search.
  if (m_nLastError == -2) return;
  // The set may have changed the camera's rate: find it again, keeping the
  // windows alive while the search runs.
  m_bAllowTemperaturePoll = false;
  m_nStatusState = 0;
  SetStatusLine(Pick("Probe......", "探测......"));
  m_pLoadDataDlg->SetCaption(Pick("Probe......", "探测......"));
  m_pLoadDataDlg->BeginProgress(100);
  m_pLoadDataDlg->ShowWindow(SW_SHOW);
  // Messages are pumped during the search, so the main dialog is disabled to keep the user from
  // starting another command meanwhile.
  EnableWindow(FALSE);
  std::atomic<bool> done{false};
  std::atomic<int> searched{0};  // written by the search, shown here
  // The search runs on its own thread, and this one shows its progress. Both atomics are captured
  // by reference, so the thread has to be joined before this method returns.
  std::thread search([this, &done, &searched] {
    BaudSearch([&searched](int percent) { searched = percent; });
    done = true;
  });
  while (!done) {
    m_pLoadDataDlg->SetProgress(searched);
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  search.join();
  m_pLoadDataDlg->ShowWindow(SW_HIDE);
  EnableWindow(TRUE);
  m_bAllowTemperaturePoll = true;
  // The set number is handed on here, so it becomes the current set only if the camera answers at
  // the rate that was found.
  listing(theApp.GetListCommand(), n);
}

void CSensorpanelDlg::OnReadCurrent() {
  if (theApp.m_nCameraType == 1) CCommandService::SendCommand("sta", 4000, 1);
  else CCommandService::SendCommand(theApp.GetListCommand(), 5000, 1);
}

void CSensorpanelDlg::OnControlTerminal() {
  if (m_bBusy) {
    InformationBox(Pick("Other settings are in progress, please exit and continue", "其他设置正在运行中，请退出并重试"));
    return;
  }
  // While the terminal is open, the pages are disabled and the poll is paused, so that neither
  // mixes commands into the session. OnToolWindowClosed undoes all of it.
  m_tabPages.EnableWindow(FALSE);
  m_bAllowTemperaturePoll = false;
  theApp.m_bToolWindowOpen = true;
  // The window is modeless and outlives this method; OnToolWindowClosed destroys and deletes it.
  m_pToolWnd = new CMolbCameraControlDlg(this);
  m_pToolWnd->m_bModal = false;
  m_pToolWnd->Create(IDD_CONTROL_TERMINAL, this);
  m_pToolWnd->ShowWindow(SW_SHOW);
}

// Reached by message when the terminal closes, and called directly by OnCancel. The pointer is
// cleared, so a second call only sets the flags again.
LRESULT CSensorpanelDlg::OnToolWindowClosed(WPARAM, LPARAM) {
  if (m_pToolWnd) {
    m_pToolWnd->DestroyWindow();
    delete m_pToolWnd;
    m_pToolWnd = nullptr;
  }
  m_bAllowTemperaturePoll = true;
  m_tabPages.EnableWindow(TRUE);
  theApp.m_bToolWindowOpen = false;
  return 0;
}

// --- temperature and closing -------------------------------------------------

void CSensorpanelDlg::TemperaturePollThread() {
  using namespace std::chrono;
  auto next = steady_clock::now() + seconds(5);
  while (!m_bStopPoll) {
    if (steady_clock::now() < next) {
      // Short sleeps instead of one long one, so the destructor's join does not have to wait out
      // the five seconds.
      std::this_thread::sleep_for(milliseconds(50));
      continue;
    }
    next = steady_clock::now() + seconds(5);
    CMolbCameraConfig* channel = theApp.m_pCameraConfig.get();
    const int type = theApp.m_nCameraType;
    // No reading without a camera, for type 1, or while a long operation has the channel; the next
    // try comes five seconds later.
    if (type == 0 || type == 1 || !m_bAllowTemperaturePoll || !channel || !channel->IsOpen()) continue;
    std::string reply;
    {
      // The reply buffer is shared with the other users of the channel, so the lock is held from
      // clearing it until the reply has been copied out.
      std::lock_guard<std::recursive_mutex> lock(theApp.m_csReply);
      // A long operation may have begun while this thread waited for the lock.
      if (!m_bAllowTemperaturePoll) continue;
      char* buffer = theApp.m_pReplyBuffer.get();
      std::memset(buffer, 0, kReplyBufferSize);
      // An incomplete answer is dropped without a message, and the last temperature stays on show.
      if (channel->SendAndWait("TEMP", buffer, 500) != kComplete) continue;
      reply = buffer;
    }
    {
      // A lock of its own, so the window's thread can fetch the text without waiting for a reply
      // that is still under way on the channel.
      std::lock_guard<std::mutex> lock(m_csTemperature);
      m_strTemperatureReply = reply;
    }
    PostMessage(WM_TEMPERATURE_READ);
  }
}

LRESULT CSensorpanelDlg::OnTemperatureRead(WPARAM, LPARAM) {
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(m_csTemperature);
    // The swap empties the shared text. If two messages arrive for one reply, the second finds
    // nothing and changes nothing.
    reply.swap(m_strTemperatureReply);
  }
  if (!reply.empty()) ShowTemperature(reply);
  return 0;
}

void CSensorpanelDlg::ShowTemperature(const std::string& reply) {
  std::string first, second;
  if (!TemperatureValues(reply, &first, &second)) return;
  auto formatted = [](const std::string& value) {
    CString text;
    text.Format("%.2f C", std::atof(value.c_str()));
    return text;
  };
  // The read-out shows the first value, or the second without a first; the
  // cooler page of the open type gets the second (sensor) value, formatted
  // beside a first, as the camera sent it without one.
  CString sensor;
  // For the values "41.256" and "-10" the read-out shows "41.26 C" and the page gets "-10.00 C".
  // For "-10.5" as the second value alone, the read-out shows "-10.50 C" and the page gets
  // "-10.5".
  if (!first.empty()) {
    SetDlgItemText(IDC_TEMPERATURE, formatted(first));
    if (!second.empty()) sensor = formatted(second);
  } else if (!second.empty()) {
    SetDlgItemText(IDC_TEMPERATURE, formatted(second));
    sensor = second.c_str();
  }
  if (sensor.IsEmpty()) return;
  if (CCameraPage* page = Page(TemperaturePage(theApp.m_nCameraType))) page->SetTemperatureText(sensor);
}

void CSensorpanelDlg::OnCancel() {
  // The terminal goes first, since it is a window of its own that must be destroyed and deleted
  // before this dialog ends.
  if (m_pToolWnd) OnToolWindowClosed(0, 0);
  // Ends whatever is still running before the question appears: the flag stops loops, and
  // CancelWait releases a wait for a reply.
  theApp.m_bCancel = true;
  if (theApp.m_pCameraConfig) theApp.m_pCameraConfig->CancelWait();
  if (theApp.m_bParametersChanged && theApp.m_pCameraConfig && theApp.m_pCameraConfig->IsOpen() &&
      (g_LanguageTable.m_nLanguage == 0 || g_LanguageTable.m_nLanguage == 1)) {
    if (sensorpanel::ShowMessageBox(this, Pick("Parameter changes,Exit or not?", "参数更改，是否退出?"),
                                    theApp.m_strSoftwareName.c_str(), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
      // The user stays, so the flag is cleared again; left set, it would still read as a cancel to
      // later operations.
      theApp.m_bCancel = false;
      return;
    }
  }
  // The poll is told to stop here and joined in the destructor.
  m_bStopPoll = true;
  EndDialog(IDCANCEL);
}
