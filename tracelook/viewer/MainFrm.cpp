/*
 * Builds the main window and brings log lines from disk to the list. OnCreate finds the log folder
 * in the registry, loads the numbered files into the model and gives each to the engine as a
 * reader. The engine's update call then collects new lines, which pass through the model to the
 * active view. The engine's executor reaches this thread through a posted message or a window
 * timer, so its wake handler is set once the window exists and removed before the window goes. The
 * menu commands work on the same model, view and document.
 */
#include "MainFrm.h"

#include <mfc/filedialog.h>
#include <mfc/mfc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "TracelookDoc.h"
#include "TracelookView.h"
#include "resource.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace tracelook {

using namespace mfc;

namespace {

// wParam carries a due time and lParam says whether there is one, so a wake without a time is not
// mistaken for time zero.
constexpr UINT WM_EXECUTOR_WAKE = WM_APP + 1;
constexpr UINT_PTR kExecutorTimer = 1;
// Counts the terminating zero, so the longest folder text has 259 characters.
constexpr std::size_t kFolderBuffer = 260;
constexpr int kLogFileCount = 10;

// A plain count fits a message parameter; OnExecutorWake turns the same nanoseconds back into a
// time point.
long long DueTicks(GuiExecutor::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWndEx)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWndEx)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ACTIVATE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_EXECUTOR_WAKE, OnExecutorWake)
  ON_COMMAND(ID_FILE_SAVE_ALL_MESSAGES, OnSaveAllMessages)
  ON_COMMAND(ID_FILE_LOAD_CONFIGURATION, OnLoadConfiguration)
  ON_COMMAND(ID_FILE_SAVE_CONFIGURATION, OnSaveConfiguration)
  ON_COMMAND(ID_FILE_SAVE_CONFIGURATION_AS, OnSaveConfigurationAs)
  ON_COMMAND(ID_EDIT_CLEAR_ALL, OnClearAll)
  ON_COMMAND(ID_EDIT_FIND, OnFind)
  ON_COMMAND(ID_OPTIONS_ALWAYS_ON_TOP, OnAlwaysOnTop)
  ON_UPDATE_COMMAND_UI(ID_OPTIONS_ALWAYS_ON_TOP, OnUpdateAlwaysOnTop)
  ON_COMMAND(ID_OPTIONS_VIEWER_GUI_SETTINGS, OnViewerGuiSettings)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : model_(&engine_.Timer(), nullptr) {}

// The handler holds this frame's pointer, so it is removed here as well, before the members are
// destroyed.
CMainFrame::~CMainFrame() { engine_.Executor().SetWakeHandler(nullptr); }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWndEx::PreCreateWindow(cs)) return FALSE;
  // Without this style the framework does not add the document's title to the caption.
  cs.style &= ~static_cast<DWORD>(FWS_ADDTOTITLE);
  // The frame starts wide enough for every column of the list (with the
  // frame's and the list's borders and a scroll bar), as far as the screen's
  // work area allows, and in its middle.
  CRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const int wanted = CTracelookView::ColumnsWidth() + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYVSCROLL) + 8;
  // The larger of the proposed and the wanted width, cut to the work area. With a work area from
  // 60 to 1920, a proposed 800 and a wanted 1300, cx is 1300 and x becomes 60 + (1860 - 1300) / 2
  // = 340.
  cs.cx = std::min(std::max(cs.cx, wanted), static_cast<int>(work.Width()));
  cs.cy = std::min(cs.cy, static_cast<int>(work.Height()));
  cs.x = work.left + (work.Width() - cs.cx) / 2;
  cs.y = work.top + (work.Height() - cs.cy) / 2;
  return TRUE;
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  // Returning -1 from here makes the creation of the window fail.
  if (CFrameWndEx::OnCreate(cs) == -1) return -1;
  CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerVS2008));
  if (!menuBar_.Create(this)) return -1;
  menuBar_.SetPaneStyle(menuBar_.GetPaneStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  static const UINT kIndicators[] = {ID_SEPARATOR};
  if (!statusBar_.Create(this) || !statusBar_.SetIndicators(kIndicators, 1)) return -1;
  // Both the bar and the frame have to allow docking before DockPane can place the bar.
  menuBar_.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockPane(&menuBar_);
  CDockingManager::SetDockingMode(DT_SMART);
  EnableAutoHidePanes(CBRS_ALIGN_ANY);

  engine_.SubscribeToUpdate([this] { return OnLogSourcesUpdate(); });
  // The engine's executor runs its calls on this thread: a wake from any
  // thread becomes a message of this window, a timed call a window timer.
  engine_.Executor().SetWakeHandler([this](std::optional<GuiExecutor::Clock::time_point> due) {
    // Posting returns at once, so the thread that wakes the executor does not wait for this one.
    PostMessage(WM_EXECUTOR_WAKE, due ? static_cast<WPARAM>(DueTicks(*due)) : 0, due ? 1 : 0);
  });
  PostMessage(WM_EXECUTOR_WAKE, 0, 0);  // what was posted before the handler

  std::wstring folder;
  if (!ReadLogFolder(folder)) {
    ShowMessageBox("Can not open log file!", LoadStringResource(AFX_IDS_APP_TITLE), MB_OK, nullptr);
    // _Exit runs no destructors or exit handlers and need not flush streams, so the C streams are
    // flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  for (int d = 0; d < kLogFileCount; ++d) {
    // The digit follows the folder text without a separator: "C:\App\Bin\Logs" gives
    // "C:\App\Bin\Logs0.txt" up to "Logs9.txt".
    std::wstring name = folder + std::to_wstring(d) + L".txt";
    std::ifstream probe(win32::HostPath(ToNarrow(name)));
    // The first gap ends the search: with files 0 and 2 but no 1, only 0 is loaded.
    if (!probe) break;
    LoadLogFile(name);
    engine_.AddLogFileReader(name);
  }
  // Created once with the frame; OnFind only shows it, and closing it only hides it.
  if (!finder_.Create(IDD_FINDER, this)) return -1;
  return 0;
}

void CMainFrame::OnDestroy() {
  // The handler goes first, so that no new wake is posted to a window being destroyed.
  engine_.Executor().SetWakeHandler(nullptr);
  KillTimer(kExecutorTimer);
  if (finder_.m_hWnd) finder_.DestroyWindow();
  CFrameWndEx::OnDestroy();
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CFrameWndEx::OnActivate(state, other, minimized);
  // An activated frame gives its view the keyboard focus, so that the
  // list's keys work from the start, without a click into it first. The
  // focus alone makes no row the focused one (the layer's list would).
  CTracelookView* view = ActiveLogView();
  if (state == WA_INACTIVE || minimized || !view) return;
  CListCtrl& list = view->GetListCtrl();
  const bool focusedRow = list.GetNextItem(-1, LVNI_FOCUSED) >= 0;
  list.SetFocus();
  // Index -1 addresses every row, so this takes away the focus mark that SetFocus may have given.
  // A row that was focused before keeps it.
  if (!focusedRow) list.SetItemState(-1, 0, LVIS_FOCUSED);
}

bool CMainFrame::ReadLogFolder(std::wstring& folder) {
  win32::SYSTEM_INFO info{};
  // Reports the real machine even to a 32-bit process. On a 64-bit one the key is then opened in
  // the 64-bit registry view, whatever the width of this program.
  win32::GetNativeSystemInfo(&info);
  win32::REGSAM access = win32::KEY_READ;
  if (info.wProcessorArchitecture == win32::PROCESSOR_ARCHITECTURE_AMD64 ||
      info.wProcessorArchitecture == win32::PROCESSOR_ARCHITECTURE_IA64)
    access |= win32::KEY_WOW64_64KEY;
  char buffer[kFolderBuffer] = {};
  bool ok = false;
  win32::HKEY key = nullptr;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0, access, &key) ==
      win32::ERROR_SUCCESS) {
    win32::DWORD type = 0, size = sizeof buffer;
    // A value longer than the buffer makes the query fail, and a value of another type is refused,
    // so both end in false.
    ok = win32::RegQueryValueExA(key, "Directory", nullptr, &type, reinterpret_cast<win32::BYTE*>(buffer), &size) ==
             win32::ERROR_SUCCESS &&
         type == win32::REG_SZ;
    win32::RegCloseKey(key);
  }
  // A registry string may be stored without its terminating zero, so the length is bounded by the
  // buffer.
  std::string text = ok ? std::string(buffer, strnlen(buffer, sizeof buffer)) : std::string();
  text += "\\Bin\\Logs";
  // The folder is written even on failure, so callers must go by the result. The suffix has 9
  // characters, so a directory of 250 makes 259 and passes, while 251 makes 260 and fails.
  folder = ToWide(text);
  // The text and its terminating zero have to fit the buffer.
  return ok && text.size() < kFolderBuffer;
}

void CMainFrame::PumpExecutor() { engine_.Executor().PumpMessages(std::chrono::milliseconds(0)); }

LRESULT CMainFrame::OnExecutorWake(WPARAM due, LPARAM hasDue) {
  if (!hasDue) {
    PumpExecutor();
    return 0;
  }
  // The newest due time replaces the one before. Calling OnTimer directly then drops the old timer
  // and either pumps at once or sets a new timer.
  executorDue_ = GuiExecutor::Clock::time_point(std::chrono::nanoseconds(static_cast<long long>(due)));
  OnTimer(kExecutorTimer);
  return 0;
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kExecutorTimer) {
    CFrameWndEx::OnTimer(id);
    return;
  }
  // Window timers repeat until killed, and each one here is meant to fire once.
  KillTimer(kExecutorTimer);
  if (executorDue_) {
    // Rounded up: 0.4 ms left becomes 1 ms. Rounded down it would be 0, and the call would be
    // pumped before it is due.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*executorDue_ - GuiExecutor::Clock::now());
    if (left.count() > 0) {
      // Not yet due (a timer may fire a little early): wait for the rest.
      SetTimer(kExecutorTimer, static_cast<UINT>(left.count()), nullptr);
      return;
    }
    executorDue_.reset();
  }
  PumpExecutor();
}

bool CMainFrame::OnLogSourcesUpdate() {
  std::vector<LogLine> lines = engine_.CollectLines();
  if (lines.empty()) return false;
  ProcessLines(lines);
  return true;
}

CTracelookView* CMainFrame::ActiveLogView() const { return dynamic_cast<CTracelookView*>(GetActiveView()); }

CTracelookDoc* CMainFrame::ActiveLogDocument() const {
  CTracelookView* view = ActiveLogView();
  return view ? view->GetDocument() : nullptr;
}

void CMainFrame::ProcessLines(const std::vector<LogLine>& lines) {
  CTracelookView* view = ActiveLogView();
  if (!view) return;
  // The model may clear itself while it takes the lines, so the count is read before and compared
  // after.
  std::size_t clears = model_.Clears();
  model_.ProcessLines(lines);
  // A truncated file cleared the records: the list starts over.
  if (model_.Clears() != clears) view->ClearRows();
  view->AppendRecordRow();
  view->UpdateRowCount();
}

void CMainFrame::ClearAll() {
  model_.ClearAll();
  // The records are cleared even when no view is active.
  if (CTracelookView* view = ActiveLogView()) view->ClearRows();
}

bool CMainFrame::SaveAllMessages(const std::wstring& path) {
  // Shows the wait cursor until the function returns.
  CWaitCursor wait;
  return model_.SaveAllMessages(path);
}

void CMainFrame::SaveAllMessagesCommand() {
  // FALSE makes this a save dialog, which adds the extension when the user types none and asks
  // before replacing a file.
  CFileDialog dialog(FALSE, "qzlog", "VornLog", OFN_OVERWRITEPROMPT,
                     "Vorn Log Files (*.qzlog)|*.qzlog|All Files (*.*)|*.*||", this);
  dialog.m_ofn.lpstrTitle = "Save all messages in memory buffer";
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  if (!SaveAllMessages(ToWide(path.GetString()))) {
    CString text;
    text.Format("Fail to save messages to <%s>.\n", path.GetString());
    ShowMessageBox(text, "Tracelook", MB_OK | MB_ICONERROR, this);
  }
}

void CMainFrame::OnLoadConfiguration() {
  CTracelookDoc* doc = ActiveLogDocument();
  if (!doc) return;
  CFileDialog dialog(TRUE, "ini", "Configuration", OFN_OVERWRITEPROMPT, "Tracelook (*.ini)|*.ini||", this);
  dialog.m_ofn.lpstrTitle = "Load configuration file";
  if (dialog.DoModal() != IDOK) return;
  doc->LoadViewerSettings(ToWide(dialog.GetPathName().GetString()));
  // The loaded switches and lists apply to the records shown now as well,
  // not only to those that arrive later.
  if (CTracelookView* view = ActiveLogView()) {
    view->RebuildFilterList();
    view->RefilterRows();
  }
}

void CMainFrame::OnSaveConfiguration() {
  if (CTracelookDoc* doc = ActiveLogDocument()) doc->SaveViewerSettings();
}

void CMainFrame::OnSaveConfigurationAs() {
  CTracelookDoc* doc = ActiveLogDocument();
  if (!doc) return;
  CFileDialog dialog(FALSE, "ini", "Configuration", OFN_OVERWRITEPROMPT, "Tracelook (*.ini)|*.ini||", this);
  dialog.m_ofn.lpstrTitle = "Save configuration file";
  if (dialog.DoModal() != IDOK) return;
  doc->SaveViewerSettings(ToWide(dialog.GetPathName().GetString()));
}

void CMainFrame::OnFind() {
  if (!finder_.m_hWnd) return;
  // Centred only when it was hidden, so a finder the user has moved stays in its place.
  if (!finder_.IsWindowVisible()) PlaceOverMainWindow(finder_);
  finder_.ShowWindow(SW_SHOW);
}

void CMainFrame::ToggleAlwaysOnTop() {
  CTracelookDoc* doc = ActiveLogDocument();
  if (!doc) return;
  // The window's own style is the state that is toggled, and OnUpdateAlwaysOnTop reads the same
  // bit for the check mark. The document is told the new value as well.
  bool top = !(GetExStyle() & WS_EX_TOPMOST);
  doc->SetAlwaysOnTop(top);
  // The flags make the four zeros count for nothing: only the stacking order changes.
  SetWindowPos(top ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CMainFrame::OnUpdateAlwaysOnTop(CCmdUI* ui) { ui->SetCheck((GetExStyle() & WS_EX_TOPMOST) ? 1 : 0); }

void CMainFrame::OnViewerGuiSettings() {
  CTracelookView* view = ActiveLogView();
  if (!view) return;
  ViewerGUISetting dialog(this);
  if (dialog.DoModal() != IDOK) return;
  // OK has already stored the settings in the document. The filter list is rebuilt before the rows
  // are filtered again, as after loading a configuration.
  view->RebuildFilterList();
  view->RefilterRows();
}

}  // namespace tracelook
