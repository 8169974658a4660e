/*
 * Runs the modal sheet around one ConfigurationModel that its pages share by pointer. The model is
 * filled from the document and from a probe of each board before any page window exists, so page
 * handlers can rely on it. Apply goes through Commit, which closes the document's board, opens the
 * selected one and stores the model into new settings. Cancel leaves the document alone and ends
 * with 2, while Apply ends with 1 only if a board is open afterwards.
 */
#include "ConfigurationSheet.h"

#include <cstdio>
#include <optional>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "notices.h"
#include "page_rules.h"
#include "sheet_resources.h"

namespace grabstudio {

namespace {
constexpr int kCameraLinkBoards = 2;
constexpr int kBoardInUse = 37;
constexpr unsigned kUpdateSerialPort = kWmUser + 113;

int LastErrorStatus() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
  return e.status;
}

// An empty result keeps a failed read apart from a version that reads as 0. Commit needs that
// difference to decide whether to replace the firmware type.
std::optional<uint32_t> TryReadVersion(VORN_BOARD_HANDLE h) {
  int version = 0;
  if (VornGetInfo(h, VRN_FPGA_VERSION, &version) != 1) return std::nullopt;
  return static_cast<uint32_t>(version);
}
uint32_t ReadVersion(VORN_BOARD_HANDLE h) { return TryReadVersion(h).value_or(0); }
}  // namespace

BEGIN_MESSAGE_MAP(CSheetConfigurationContainer, CBasePropertySheet)
ON_MESSAGE(WM_BOARD_VERSION, OnBoardVersion)
ON_MESSAGE(WM_RETURN_KEY, OnReturnKey)
END_MESSAGE_MAP()

CSheetConfigurationContainer::CSheetConfigurationContainer(const SheetEnvironment& env)
    : env_(env) {
  LoadSheetResources();
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  for (CConfigurationPage* page : Pages()) AddPage(page);
  // tapPattern was constructed with the address of this vector, so filling it here is enough for
  // the page to see the table.
  tapGeometries = BuildTapGeometryTable();
}

CSheetConfigurationContainer::~CSheetConfigurationContainer() {
  // The pages are members and still exist while this body runs, so their windows have to go now,
  // before the page objects are destroyed.
  for (CConfigurationPage* page : Pages())
    if (page->m_hWnd) page->DestroyWindow();
}

// The order is the tab order, and the indexes given to SetActivePage count along it, with General
// at 0.
std::vector<CConfigurationPage*> CSheetConfigurationContainer::Pages() {
  return {&general, &tapPattern,      &ioControl,      &integration,
          &strobe,  &softwareTrigger, &advancedControl};
}

// Needs the document's settings and format and the environment's profile to be non-null, since all
// three are dereferenced below. Without a document the model keeps its defaults.
void CSheetConfigurationContainer::Load() {
  CGrabstudioDoc* doc = env_.document;
  if (!doc) return;
  // Commit compares against these two to tell a switch of boards from a reopening of the same one.
  loadedBoardIndex = doc->boardIndex;
  loadedBoardType = doc->boardType;
  model.boards.clear();
  unsigned count = 0;
  VornGetBoardCount(kCameraLinkBoards, &count);
  for (unsigned i = 0; i < count; ++i) {
    BoardEntry e;
    char name[1024] = {};
    unsigned size = sizeof name;
    if (VornGetBoardName(kCameraLinkBoards, i, name, &size))
      e.name.assign(name, strnlen(name, sizeof name));
    e.boardType = kCameraLinkBoards;
    e.boardIndex = static_cast<int>(i);
    e.selected = doc->boardType == kCameraLinkBoards && doc->boardIndex == static_cast<int>(i);
    // The document's own board is read through the handle it already holds. The others are opened
    // just long enough to read their version.
    if (e.selected) {
      e.inUse = true;
      e.fpgaVersion = ReadVersion(doc->board);
    } else if (VORN_BOARD_HANDLE h = VornOpen(kCameraLinkBoards, i); h != VORN_INVALID_HANDLE) {
      e.fpgaVersion = ReadVersion(h);
      VornClose(h);
    } else {
      // A failed open marks the board as in use only for this one status.
      e.inUse = LastErrorStatus() == kBoardInUse;
    }
    model.boards.push_back(e);
  }
  // Posted rather than sent, because OnInitDialog still sets the plain title after Load. The
  // message is handled later, so the title with the version is the one that stays.
  for (const BoardEntry& e : model.boards)
    if (e.selected) PostMessage(WM_BOARD_VERSION, e.fpgaVersion, 0);
  GrabcoreBoardIo io(doc->board);
  LoadModelFromDocument(
      model, {*doc->settings, *doc->format, io, doc->board != VORN_INVALID_HANDLE, *env_.profile});
}

BOOL CSheetConfigurationContainer::OnInitDialog() {
  Load();
  // The pointers must be set before the base call, which can create a page whose handlers read the
  // model.
  for (CConfigurationPage* page : Pages()) {
    page->model = &model;
    page->env = &env_;
  }
  CBasePropertySheet::OnInitDialog();
  env_.ApplyFont(this);
  m_strTitle = "Board Configuration";
  OnNcPaint();
  if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->ShowWindow(SW_HIDE);
  LayoutButtons();
  // Visiting a page creates its window and fills its controls. A page not visited has no window
  // until the user opens it, which is why other code tests m_hWnd.
  for (int i = 0; i <= 5; ++i) SetActivePage(i);
  SetActivePage(0);
  return TRUE;
}

void CSheetConfigurationContainer::LayoutButtons() {
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (!ok || !cancel) return;
  // On a screen 1080 high this gives 1020. A sheet of 1100 is then moved to y = 30, cut by 80 and
  // leaves 30 free below, with the buttons 5 under the shortened tab control.
  const int usable = GetSystemMetrics(SM_CYSCREEN) - 60;
  CRect sheet, okRc, cancelRc;
  GetWindowRect(&sheet);
  ok->GetWindowRect(&okRc);
  ScreenToClient(&okRc);
  cancel->GetWindowRect(&cancelRc);
  ScreenToClient(&cancelRc);
  if (sheet.Height() >= usable) {
    const int excess = sheet.Height() - usable;
    const int widen = GetSystemMetrics(SM_CYVSCROLL);
    MoveWindow(sheet.left, 30, sheet.Width() + widen, usable);
    CTabCtrl* tab = GetTabControl();
    CRect tabRc;
    tab->GetWindowRect(&tabRc);
    ScreenToClient(&tabRc);
    tabRc.right += widen;
    tabRc.bottom -= excess;
    tab->MoveWindow(&tabRc);
    const int h = okRc.Height();
    ok->MoveWindow(okRc.left - 25, tabRc.bottom + 5, okRc.Width(), h);
    cancel->MoveWindow(cancelRc.left, tabRc.bottom + 5, cancelRc.Width(), h);
    // The General page scrolls over the tab control's display area.
    if (general.m_hWnd) {
      CRect client, page;
      // Measured before MoveWindow shortens the page, because the scroll range needs the full
      // content height.
      general.GetClientRect(&client);
      general.GetWindowRect(&page);
      ScreenToClient(&page);
      const CRect area(page.left, page.top, page.left + client.Width(), tabRc.bottom);
      general.MoveWindow(&area);
      model.pageContentHeight = client.Height();
      model.pageArea = {area.left, area.top, area.right, area.bottom};
      general.SetupScroll(model.pageContentHeight, false);
    }
  } else {
    ok->MoveWindow(okRc.left - 25, okRc.top, okRc.Width(), okRc.Height());
  }
  ok->SetWindowText("Apply");
  cancel->SetWindowText("Cancel");
}

LRESULT CSheetConfigurationContainer::OnBoardVersion(WPARAM version, LPARAM) {
  const auto v = static_cast<uint32_t>(version);
  char title[96];
  // One byte per part, so 0x010203 shows as 1.2.3 and bits above the lowest 24 are dropped.
  std::snprintf(title, sizeof title, "Board Configuration--CL FrameGrabber %u.%u.%u",
                (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  SetWindowText(title);
  m_strTitle = title;
  OnNcPaint();
  return 0;
}

BOOL CSheetConfigurationContainer::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    // Moving the focus makes the edit being typed in run its kill-focus handler, which brings the
    // value into the model. OnOK is posted so that it runs after that.
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetFocus();
    PostMessage(WM_RETURN_KEY);
  }
  return CBasePropertySheet::PreTranslateMessage(msg);
}

LRESULT CSheetConfigurationContainer::OnReturnKey(WPARAM, LPARAM) {
  OnOK();
  return 0;
}

void CSheetConfigurationContainer::Commit() {
  CGrabstudioDoc* doc = env_.document;
  WorkbenchState* app = env_.app;
  if (!doc || !app) return;
  app->isCoaXPressBoard = model.boardFamily == 2;
  const BoardEntry* chosen = nullptr;
  for (const BoardEntry& e : model.boards)
    if (e.selected) chosen = &e;
  if (chosen) {
    // The old handle is closed first because the chosen board may be the same one, about to be
    // opened again.
    if (doc->board != VORN_INVALID_HANDLE && doc->board != 0) VornClose(doc->board);
    doc->board = VORN_INVALID_HANDLE;
    doc->boardType = chosen->boardType;
    doc->boardIndex = chosen->boardIndex;
    doc->board = VornOpen(chosen->boardType, static_cast<unsigned>(chosen->boardIndex));
    // New records keep the previous board's settings from carrying over into the read-back.
    doc->settings = std::make_unique<BoardSettings>();
    doc->format = std::make_unique<ImageFormatSettings>();
    doc->ReadBoardParameters();
    LastErrorStatus();  // the read-back's failures do not linger
    PostNotice(doc->mainFrame, kUpdateSerialPort);
    if (chosen->boardIndex != loadedBoardIndex || chosen->boardType != loadedBoardType)
      app->boardChangedNotice = true;
  }
  const bool hasBoard = doc->board != VORN_INVALID_HANDLE;
  // A version that cannot be read leaves the firmware type the board had.
  if (!hasBoard) app->fpgaFirmwareType = 0;
  else if (const std::optional<uint32_t> version = TryReadVersion(doc->board))
    app->fpgaFirmwareType = FirmwareTypeOf(*version);
  doc->DetectPort1Board();
  if (!hasBoard) return;
  if (app->isCoaXPressBoard) doc->RegisterCameraEvents();
  GrabcoreBoardIo io(doc->board);
  StoreModelIntoDocument(model, {*doc->settings, *doc->format, io, true, *env_.profile},
                         [this](const ConfigurationModel& m, BoardSettings& s) {
                           ApplyTapGeometry(tapGeometries, s, m.tapArrangement);
                         });
}

void CSheetConfigurationContainer::OnOK() {
  Commit();
  const bool hasBoard = env_.document && env_.document->board != VORN_INVALID_HANDLE;
  if (!hasBoard && env_.document) env_.document->OutputMessage("No device has been selected.");
  EndDialog(hasBoard ? 1 : 2);
}

void CSheetConfigurationContainer::OnCancel() {
  // Set before the dialog closes, so that kill-focus handlers run during the teardown leave the
  // model alone.
  for (CConfigurationPage* page : Pages())
    if (page->m_hWnd) page->leaving = true;
  EndDialog(2);
}

int RunBoardConfigurationSheet(const SheetEnvironment& env) {
  CSheetConfigurationContainer sheet(env);
  return static_cast<int>(sheet.DoModal());
}

}  // namespace grabstudio
