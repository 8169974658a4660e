/*
 * Runs the main window: it builds the bars, panes and tool windows, starts and stops grabs, loads
 * and saves images and video, and shows the board's state in the status bar. Commands act on the
 * active document. Its workers report through the frame's notice queue, which BindDocumentPanes
 * connects, and the message handlers turn those notices into output lines and pane texts. A stop
 * must be claimed before it starts, so that one runs at a time. Tools are reached through two
 * tables: ToolCommands for menu and toolbar entries, TheAnalysisLink for image and pointer events.
 */
#include "MainFrm.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "GrabcoreParams.h"
#include "GrabstudioApp.h"
#include "GrabstudioView.h"
#include "command_ids.h"
#include "configuration_files.h"
#include "file_dialogs.h"
#include "grabstudio_doc.h"
#include "image_buffer.h"
#include "pixel_capture.h"
#include "status_texts.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace grabstudio {

using namespace mfc;

namespace {
enum : UINT_PTR {
  kTimerDataGrid = 0x40002,
  kTimerStatusPoll = 0x4000A,
  kTimerStartup = 0x4000B,
  kTimerFrames = 0x4000C,
  kTimerFrameLost = 0x4000D,
};
enum : UINT {
  WM_UPDATE_PIXEL_CLOCK = kWmUser + 101,
  WM_UPDATE_SERIAL_PORT = kWmUser + 113,
  IDR_TOOLBAR_MAIN = 315,
  IDR_TOOLBAR_ZOOM = 475,
};
constexpr unsigned kGrabMode = 0x1000000C, kCountedGrabReturns = 0x1000000E,
                   kSoftwareTrigger = 0x10000060;
constexpr unsigned kPixelClockParameter = 0x10000055, kPcieLinkParameter = 0x20000002,
                   kFrameLossParameter = 0x20000003;
constexpr int kStatusBusyGrabbing = 40;
constexpr UINT kFrameValidPaneId = 61207;

// The position in this array is the pane's index, by which the rest of the code addresses it. An
// entry added or removed here shifts the indices after it, and with them the lists of numbers in
// OnCreate and ApplyStatusPaneVisibility.
constexpr UINT kIndicators[kStatusPaneCount] = {
    61214, 61208, 61215, 61208, 61210, 61208, 61211, 61208, 32815, 61208, 61213,
    117,   61216, 61208, 61212, 61208, 61205, 61208, 61206, 61208, kFrameValidPaneId,
};
// The last six entries of the main toolbar are the advanced tools.
constexpr int kAdvancedToolCount = 6;

CGrabstudioApp& App() { return *static_cast<CGrabstudioApp*>(AfxGetApp()); }

// The status of the library's last failure, optionally reset.
int LastErrorStatus(bool reset) {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, reset ? 1 : 0);
  return e.status;
}
}  // namespace

// The table is made on the first call, so code in other source files can add entries without
// depending on the order in which static objects are constructed.
std::map<unsigned, ToolCommand>& ToolCommands() {
  static std::map<unsigned, ToolCommand> commands;
  return commands;
}

AnalysisLink& TheAnalysisLink() {
  static AnalysisLink link;
  return link;
}

namespace {
// An empty hook is skipped, so a notice that arrives while no tool has set its hook does nothing.
template <typename Hook, typename... Args>
void Call(const Hook& hook, Args... args) {
  if (hook) hook(args...);
}
}  // namespace

// Without a readable value the basic mode holds. Otherwise the top byte decides: 0x0F000000 gives
// 15 and stays basic, 0x10000000 gives 16 and turns the advanced tools on.
bool ReadBasicMode() {
  win32::DWORD value = 0, size = sizeof(value);
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Version",
                          win32::RRF_RT_REG_DWORD, nullptr, &value, &size) != win32::ERROR_SUCCESS)
    return true;
  return (value >> 24) < 16;
}

// As many frames as fit into 128 MiB, but at least 2 and at most 32. A frame of 1920 x 1080 with 3
// bytes per pixel has 6220800 bytes and gets 21 buffers, one of 4 MiB gets 32, and one of 100 MiB
// is raised from 1 to 2. A frame above 2147483647 bytes is large and gets a single buffer; a size
// of 0 also gives 1, which avoids the division.
int FrameBufferCountFor(uint64_t frameSize, bool& large) {
  large = frameSize > 0x7FFFFFFFull;
  if (large || frameSize == 0) return 1;
  return static_cast<int>(std::clamp<uint64_t>(134217728ull / frameSize, 2, 32));
}

IMPLEMENT_DYNCREATE(CMainFrame, CBaseFrameWndEx)

#define TOOL_COMMAND(id)                  \
  ON_COMMAND_RANGE(id, id, OnToolCommand) \
  ON_UPDATE_COMMAND_UI_RANGE(id, id, OnUpdateToolCommand)

BEGIN_MESSAGE_MAP(CMainFrame, CBaseFrameWndEx)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_SYSCOMMAND()
ON_COMMAND(ID_GRAB_ONCE, OnGrabOnce)
ON_COMMAND(ID_GRAB_CONTINUOUS, OnGrabContinuous)
ON_COMMAND(ID_GRAB_STOP, OnGrabStop)
ON_COMMAND(ID_SOFTWARE_TRIGGER, OnSoftwareTrigger)
ON_COMMAND(ID_CALIBRATION, OnCalibration)
ON_UPDATE_COMMAND_UI(ID_GRAB_ONCE, OnUpdateIdle)
ON_UPDATE_COMMAND_UI(ID_GRAB_CONTINUOUS, OnUpdateIdle)
ON_UPDATE_COMMAND_UI(ID_OPEN_IMAGE, OnUpdateIdle)
ON_UPDATE_COMMAND_UI(ID_GRAB_STOP, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_SOFTWARE_TRIGGER, OnUpdateSoftwareTrigger)
ON_UPDATE_COMMAND_UI(ID_CALIBRATION, OnUpdateCalibration)
ON_UPDATE_COMMAND_UI(kFrameValidPaneId, OnUpdateFrameValidPane)
ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateExit)
ON_COMMAND(ID_SAVE_IMAGE, OnSaveImage)
ON_UPDATE_COMMAND_UI(ID_SAVE_IMAGE, OnUpdateSaveImage)
ON_COMMAND(ID_OPEN_IMAGE, OnOpenImage)
ON_COMMAND(ID_MESSAGE_WINDOW, OnMessageWindow)
ON_UPDATE_COMMAND_UI(ID_MESSAGE_WINDOW, OnUpdateMessageWindow)
ON_COMMAND(ID_MARKER, OnMarker)
ON_COMMAND(ID_MEASURE, OnMeasure)
ON_COMMAND(ID_ROI_ANALYTICS, OnRoiAnalytics)
ON_UPDATE_COMMAND_UI(ID_MARKER, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_MEASURE, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_ROI_ANALYTICS, OnUpdateMode)
TOOL_COMMAND(ID_BOARD_CONFIG)
TOOL_COMMAND(ID_SYSTEM_CONFIG)
TOOL_COMMAND(ID_BAYER_PATTERN)
TOOL_COMMAND(ID_OPEN_CONFIG)
TOOL_COMMAND(ID_SAVE_CONFIG)
TOOL_COMMAND(ID_SAVE_IMAGE_SEQUENCE)
ON_COMMAND(ID_START_SAVE_VIDEO, OnStartSaveVideo)
ON_COMMAND(ID_STOP_SAVE_VIDEO, OnStopSaveVideo)
ON_UPDATE_COMMAND_UI(ID_START_SAVE_VIDEO, OnUpdateStartSaveVideo)
ON_UPDATE_COMMAND_UI(ID_STOP_SAVE_VIDEO, OnUpdateStopSaveVideo)
TOOL_COMMAND(ID_PROFILE_X)
TOOL_COMMAND(ID_PROFILE_Y)
TOOL_COMMAND(ID_IMAGE_ANALYTICS)
TOOL_COMMAND(ID_ADVANCED_HISTOGRAM)
TOOL_COMMAND(ID_DATA_GRID)
TOOL_COMMAND(ID_ROI_DISPLAY)
TOOL_COMMAND(ID_PIXEL_CAPTURE)
TOOL_COMMAND(ID_SEND_COMMAND)
TOOL_COMMAND(ID_ROI_BAD_PIXEL)
TOOL_COMMAND(ID_BAD_PIXEL_STATISTICS)
TOOL_COMMAND(ID_CHECK_SIGNAL)
TOOL_COMMAND(ID_HELP_DOCUMENT)
TOOL_COMMAND(ID_SHOW_LOG)
TOOL_COMMAND(ID_VERSION)
// The panes' handlers; 61208 and 61209 are the separators between them.
ON_COMMAND_RANGE(61205, 61207, OnStatusPane)
ON_COMMAND_RANGE(61210, 61216, OnStatusPane)
ON_COMMAND_RANGE(32815, 32815, OnStatusPane)
ON_MESSAGE(WM_OUTPUT_TEXT, OnOutputText)
ON_MESSAGE(WM_UPDATE_RATE, OnUpdateRate)
ON_MESSAGE(WM_UPDATE_PIXEL_CLOCK, OnUpdatePixelClock)
ON_MESSAGE(WM_UPDATE_MARKER, OnUpdateMarker)
ON_MESSAGE(WM_CHECK_CAMERA_STATUS, OnCheckCameraStatus)
ON_MESSAGE(WM_UPDATE_FRAME_COUNT, OnUpdateFrameCount)
ON_MESSAGE(WM_FRAME_LOST, OnFrameLost)
ON_MESSAGE(WM_UPDATE_PCIE_STATE, OnUpdatePcieState)
ON_MESSAGE(WM_UPDATE_SERIAL_PORT, OnUpdateSerialPort)
ON_MESSAGE(WM_RESTART_STATUS_POLL, OnRestartStatusPoll)
ON_MESSAGE(WM_GRAB_TIMEOUT, OnGrabTimeout)
ON_MESSAGE(WM_REQUEST_GRAB_STOP, OnRequestGrabStop)
ON_MESSAGE(WM_CAMERA_POWER, OnCameraPower)
ON_MESSAGE(WM_IMAGE_SAVED, OnImageSaved)
ON_MESSAGE(WM_VIDEO_STATUS, OnVideoStatus)
ON_MESSAGE(WM_BIND_PANES, OnBindPanes)
ON_MESSAGE(WM_STARTUP_CHECKS, OnStartupChecks)
ON_MESSAGE(WM_REDRAW_PROFILES, OnRedrawProfiles)
ON_MESSAGE(WM_FRAME_PROCESSED, OnFrameProcessed)
ON_MESSAGE(WM_ROI_REFRESH, OnRoiRefresh)
ON_MESSAGE(WM_PIXEL_CAPTURE_HIT, OnPixelCaptureHit)
ON_MESSAGE(WM_PIXEL_CAPTURE_LIST, OnPixelCaptureList)
ON_MESSAGE(WM_ROI_DISPLAY_CLOSED, OnRoiDisplayClosed)
ON_REGISTERED_MESSAGE(AFX_WM_RESETTOOLBAR, OnIgnoredNotice)
ON_REGISTERED_MESSAGE(AFX_WM_TOOLBARMENU, OnIgnoredNotice)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

// The requested show state is ignored and the frame comes up maximized. The hidden tool windows
// are centred on the first activation only, when the frame has its size; later activations leave
// them where the user put them.
void CMainFrame::ActivateFrame(int) {
  CBaseFrameWndEx::ActivateFrame(SW_SHOWMAXIMIZED);
  if (!std::exchange(toolWindowsPlaced_, true)) m_analysis.CentreHiddenOverFrame();
}

// Null when no document is active, as during startup and closing, so the handlers test it before
// use.
CGrabstudioDoc* CMainFrame::Document() {
  return dynamic_cast<CGrabstudioDoc*>(GetActiveDocument());
}
CGrabstudioView* CMainFrame::View() { return dynamic_cast<CGrabstudioView*>(GetActiveView()); }

void CMainFrame::Output(const std::string& text) {
  // The document's lines still waiting in the notice queue were written
  // earlier: they go first, so the pane keeps the order of events.
  for (std::string queued; notices.TakeText(WM_OUTPUT_TEXT, queued);) m_wndOutput.AppendMessage(queued);
  m_wndOutput.AppendMessage(text);
}

// A pane repaints at once when its text or colour changes; the same text again
// needs no paint (every repaint of a pane redraws the whole frame window).
void CMainFrame::SetPaneText(int pane, const std::string& text, unsigned colour) {
  if (std::string(m_wndStatusBar.GetPaneText(pane)) != text) m_wndStatusBar.SetPaneText(pane, text.c_str(), TRUE);
  // The colour 0xFFFFFFFF stands for no change and leaves the pane's present colour.
  if (colour != 0xFFFFFFFF) SetPaneColour(pane, colour);
}

void CMainFrame::SetPaneColour(int pane, unsigned colour) {
  if (m_wndStatusBar.GetPaneTextColor(pane) != colour) m_wndStatusBar.SetPaneTextColor(pane, colour, TRUE);
}

// Returning -1 makes the creation of the window fail. The fonts come first because the bars and
// panes take their sizes from them, the edition is read before the toolbar is trimmed, and the
// tool windows exist before their commands are registered.
int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CBaseFrameWndEx::OnCreate(cs) == -1) return -1;
  CGrabstudioApp& app = App();
  if (HICON icon = app.appIcon) {
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
  }
  // The common dialog font, and the caption font a size larger.
  app.CreateAppFont(app.appFont, 11);
  CFont caption;
  app.CreateAppFont(caption, 13);
  LOGFONT lf;
  caption.GetLogFont(&lf);
  g_fontCaption.DeleteObject();
  // The local font ends with this method, so the shared caption font is created anew from its
  // description and does not borrow its handle.
  g_fontCaption.CreateFontIndirect(&lf);
  CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerVS2005));
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT, AFX_DEFAULT_TOOLBAR_STYLE, CRect(1, 1, 1, 1), AFX_IDW_MENUBAR))
    return -1;
  m_wndMenuBar.SetPaneStyle(m_wndMenuBar.GetPaneStyle() | CBRS_SIZE_DYNAMIC | CBRS_TOOLTIPS | CBRS_FLYBY);
  m_wndMenuBar.SetPaneStyle(m_wndMenuBar.GetPaneStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));
  CSize button(40, 32);
  if (app.dpiScale != 1.0)
    button = CSize(static_cast<int>(40 * app.dpiScale), static_cast<int>(32 * app.dpiScale));
  CMFCPopupMenu::SetForceMenuFocus(FALSE);
  const CSize image(40, 32);
  CMFCToolBar::SetMenuSizes(CSize(button.cx + 6, button.cx), image);
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS |
                         CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR_MAIN, 321, 320, FALSE, 0, 0, 322)) {
    WorkbenchMessageBox(this, "Failed to create toolbar", app.branding().softwareName.c_str(),
                        MB_ICONINFORMATION);
    return -1;
  }
  m_wndToolBar.SetSizes(button, image);
  m_wndToolBar.SetWindowText("Standard");
  m_wndToolBar.SetBorders(0, 0, 0, 0);
  g_bBasicMode = ReadBasicMode();
  if (g_bBasicMode) {
    // The count shrinks with each removal, so the last button is taken six times: with 20 buttons
    // those at 19 down to 14 go. The advanced tools must therefore stay at the end of the toolbar
    // resource.
    for (int i = 0; i < kAdvancedToolCount; ++i)
      m_wndToolBar.RemoveButton(m_wndToolBar.GetCount() - 1);
    m_wndToolBar.AdjustLayout();
  }
  if (!m_wndZoomToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(1, 1, 1, 1),
                                 AFX_IDW_TOOLBAR + 1) ||
      !m_wndZoomToolBar.LoadToolBar(IDR_TOOLBAR_ZOOM, 477, 479, FALSE, 0, 0, 478)) {
    WorkbenchMessageBox(this, "未能创建工具栏", app.branding().softwareName.c_str(),
                        MB_ICONINFORMATION);
    return -1;
  }
  m_wndZoomToolBar.SetSizes(button, image);
  m_wndZoomToolBar.SetWindowText("Zoom");
  m_wndZoomToolBar.SetBorders(0, 0, 0, 0);
  if (!m_wndStatusBar.Create(this)) return -1;
  // The panes are as wide as their prototype texts in the font they are drawn with.
  m_wndStatusBar.SetFont(&app.appFont, FALSE);
  if (!m_wndStatusBar.SetIndicators(kIndicators, kStatusPaneCount)) return -1;
  for (int pane : {0, 2, 4, 6, 8, 10, 14, 16, 18, 20})
    m_wndStatusBar.SetPaneStyle(pane, SBPS_NOBORDERS);
  m_wndStatusBar.SetPaneStyle(kPaneFiller, SBPS_NOBORDERS | SBPS_STRETCH);
  CDockingManager::SetDockingMode(DT_SMART);
  EnableAutoHidePanes(CBRS_ALIGN_ANY);
  if (!CreateDockingPanes()) return -1;
  m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndZoomToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockPane(&m_wndMenuBar);
  DockPane(&m_wndToolBar);
  DockPane(&m_wndZoomToolBar);
  // The zoom bar is docked first and hidden afterwards, so it already has its place when it is
  // shown.
  ShowPane(&m_wndZoomToolBar, FALSE, FALSE, FALSE);
  if (!CreateToolWindows()) return -1;
  RegisterToolCommands();
  // The folders are this system's paths: the files are written where they say.
  m_strOpenImageDir = m_strSaveImageDir = PublicPicturesFolder();
  const std::string install = InstallationDirectory();
  if (!install.empty())
    m_strOpenConfigDir = m_strSaveConfigDir = m_strVideoDir = win32::HostPath(install + "\\CamFiles");
  m_imageSaver.notifyWindow = &notices;
  // The font message reaches the child windows that exist at this moment, so this must follow the
  // creation of the bars, panes and tool windows.
  app.ApplyAppFont(*this);
  LOGFONT menuFont;
  if (app.appFont.GetLogFont(&menuFont)) CMFCMenuBar::SetMenuFont(&menuFont, TRUE);
  m_wndOutput.List().SetFont(&app.appFont);
  // Posted and not sent, because the checks may open dialogs and need the document and view, which
  // are not yet bound while the window is being created.
  PostMessage(WM_STARTUP_CHECKS);
  return 0;
}

void CMainFrame::StartTimers() {
  SetTimer(kTimerDataGrid, 35, nullptr);
  SetTimer(kTimerStatusPoll, 200, nullptr);
  SetTimer(kTimerStartup, 1200, nullptr);
  SetTimer(kTimerFrames, 80, nullptr);
  SetTimer(kTimerFrameLost, 500, nullptr);
}

// The tool windows are told before the frame itself changes. Maximizing does not concern them, so
// only minimize and restore are passed on.
void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
  const UINT command = id & 0xFFF0;
  if (command == SC_MINIMIZE || command == SC_RESTORE) m_analysis.FollowFrame(command == SC_RESTORE);
  CBaseFrameWndEx::OnSysCommand(id, lParam);
}

// The document sets the whole title (software, version, file); the framework
// adds nothing to it.
void CMainFrame::OnUpdateFrameTitle(BOOL) { CBaseFrameWndEx::OnUpdateFrameTitle(FALSE); }

// A close can be refused in three ways: the document is already closing, a stop is still waiting
// in OnGrabTimeout, or the user cancels the save question. In the second case the wish is
// remembered and OnGrabTimeout posts the close again. Closing at that point would destroy the
// document under the handler that is still using it further up the stack.
void CMainFrame::OnClose() {
  CGrabstudioDoc* doc = Document();
  if (doc && doc->closing) return;
  if (stopWaits_ > 0) {
    closeDeferred_ = true;
    return;
  }
  if (doc && doc->configModified) {
    if (App().AskSaveConfiguration(*doc) == IDCANCEL) return;
    // Answered: the framework's own check before it closes asks no second time.
    doc->configModified = false;
  }
  CBaseFrameWndEx::OnClose();
}

// Takes the grab down before the things it reports to. The watchdog flag and the board stop come
// first so the workers can finish, then the workers and the processing thread are awaited, then
// the callbacks are removed, and only then are the saver, the recorder and the links to the frame
// let go. Another order would let a running thread use a link that is already null.
void CMainFrame::OnDestroy() {
  ReleaseToolCommands();
  m_frameQueue.Stop();
  KillTimer(kTimerFrames);
  KillTimer(kTimerFrameLost);
  if (CGrabstudioDoc* doc = Document()) {
    doc->watchdogRun = 0;
    VornStopGrab(doc->board);
    // The one-shot, stop and watchdog workers end before the links they
    // report through go; the watchdog's and the one-shot's synchronous
    // notices are answered meanwhile.
    doc->EndWorkers([] { PumpMessages(); });
    doc->grab.StopProcessing([] { PumpMessages(); });
    if (doc->callbacksRegistered) doc->UnregisterBoardCallbacks();
    doc->grab.frameTap = nullptr;
    doc->saver.Stop();
    doc->recorder.Close();
    doc->mainFrame = nullptr;
    doc->outputPane = nullptr;
  }
  m_imageSaver.Stop();
  m_roiDisplays.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  CBaseFrameWndEx::OnDestroy();
}

// Connects the document to the frame's and the image window's notice queues. It may be called
// repeatedly, and the commands do so because the document or view may not have been there the last
// time. FALSE means that there is no document or that it is closing, and the caller should give
// up.
BOOL CMainFrame::BindDocumentPanes() {
  CGrabstudioDoc* doc = Document();
  if (!doc || doc->closing) return FALSE;
  doc->outputPane = &notices;
  doc->mainFrame = &notices;
  if (CGrabstudioView* view = View()) {
    view->ImageWindow().host = this;
    doc->view = &view->ImageWindow().notices;
    doc->imageWindow = &view->ImageWindow().notices;
    doc->imagePainting = &view->ImageWindow().painting;
  }
  return TRUE;
}

void CMainFrame::OnTimer(UINT_PTR id) {
  CGrabstudioDoc* doc = Document();
  switch (id) {
    case kTimerStatusPoll:
      // Polling is for the time without callbacks; while they are registered the status arrives
      // through them. The two quiet flags and force are joined for the evaluation, so one set flag
      // is enough here.
      if (doc && doc->board != VORN_INVALID_HANDLE && !doc->callbacksRegistered) {
        unsigned status = 0x11FF;
        VornGetCameraStatus(doc->board, &status);
        UpdateCameraStatusPanes(static_cast<int>(status), false, true, false);
      }
      break;
    case kTimerStartup:
      BindDocumentPanes();
      // The timer is ended on its first tick, which makes this a delayed one-time step.
      KillTimer(kTimerStartup);
      OpenCommandLineFileOnce();
      if (!doc || doc->board == VORN_INVALID_HANDLE) {
        Output("No device has been selected.");
      } else {
        OnUpdateSerialPort(0, 0);
        PostMessage(WM_UPDATE_PCIE_STATE);
      }
      break;
    case kTimerDataGrid:
      if (m_analysis.pixelViewer.m_bActive && m_analysis.pixelViewer.m_grid.m_hWnd)
        m_analysis.pixelViewer.m_grid.Invalidate(FALSE);
      break;
    case kTimerFrames:
      if (doc)
        SetPaneText(kPaneFrames,
                    FramesGrabbedText(static_cast<unsigned>(doc->grab.framesGrabbed.load())));
      break;
    case kTimerFrameLost:
      UpdateFrameLostPane();
      break;
    default:
      break;
  }
  Default();
}

// ---- grab and board commands ------------------------------------------------

bool CMainFrame::GrabBusy(const char* stopRunningText) {
  CGrabstudioDoc* doc = Document();
  const char* text = doc->grabOnceIdle == 0 ? "Grab(once) process is running.Please wait..."
                     : doc->stopIdle == 0   ? stopRunningText
                                            : nullptr;
  if (text)
    WorkbenchMessageBox(this, text, App().branding().softwareName.c_str(), MB_ICONINFORMATION);
  return text != nullptr;
}

// The common start of both grab commands: it connects the notice queues, resets the title and sets
// both counters and their panes back. After true the document is known to exist.
bool CMainFrame::BeginGrabCommand() {
  if (!BindDocumentPanes()) return false;
  CGrabstudioDoc* doc = Document();
  doc->UpdateTitle("");
  doc->grab.framesGrabbed = 0;
  doc->grab.framesLost = 0;
  SetPaneText(kPaneFrames, FramesGrabbedText(0));
  UpdateFrameLostPane();
  return true;
}

// Reads the frame size from the board, chooses the number of buffers and sets it. The size comes
// in two 32-bit halves; when the low half cannot be read, the older single value is used with one
// buffer. On failure the reason is written out, the library's error is reset and false is
// returned.
bool CMainFrame::ApplyBufferCount() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return false;
  int low = 0, high = 0, count = 2;
  const bool lowRead = VornGetInfo(doc->board, VRN_FRAME_SIZE_LOW, &low) == 1;
  VornGetInfo(doc->board, VRN_FRAME_SIZE_HIGH, &high);
  VornGetInfo(doc->board, VRN_FRAME_BUFFER_COUNT, &count);
  uint64_t size = 0;
  bool large = false;
  // The low half is read as a signed number, so a size from 2147483648 up appears negative and
  // falls into the next branch. There the halves are joined without sign: high 1 and low 0 give
  // 4294967296 bytes, one buffer and the large flag.
  if (lowRead && high == 0 && low > 0) {
    size = static_cast<uint32_t>(low);
    count = FrameBufferCountFor(size, large);
  } else if (lowRead) {
    size = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    count = 1;
    large = true;
  } else {
    int whole = 0;
    VornGetInfo(doc->board, VRN_FRAME_SIZE, &whole);
    size = static_cast<uint32_t>(whole);
    count = 1;
  }
  doc->SetLargeFrame(large);
  // A count fixed in the settings replaces the one computed above, also for large frames.
  if (!App().settings().bufferAuto) count = App().settings().bufferCount;
  if (VornSetInfo(doc->board, VRN_FRAME_BUFFER_COUNT, count) != 1) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Allocate Virtual Memory Fail.<Frame Count:%d Frame Size:%lld>\n", count,
                  static_cast<long long>(size));
    Output(text);
    LastErrorStatus(true);
    return false;
  }
  doc->ResizeFrameRing();
  return true;
}

// Must succeed before a grab starts: it brings the images back to the board's format, sets the
// buffer count and fits the frame ring. The buffer count depends on the frame size, so the
// geometry is restored first. The statistics tap is set last, when there is memory for frames.
bool CMainFrame::PrepareGrabMemory() {
  CGrabstudioDoc* doc = Document();
  // An image file replaced the frame images, or the images still have
  // another shape than the board's (the start screen's picture before the
  // first grab): back to the board's geometry.
  if (doc->imageReplaced || !doc->ImagesFitFormat()) {
    doc->ReadBoardParameters();
    doc->PrepareAcquisition();
    doc->imageReplaced = false;
    FollowImageFormat();
  }
  if (!ApplyBufferCount()) return false;
  if (!doc->ResizeFrameRing() || !doc->app().imageMemoryReady) {
    Output("Allocate Virtual Memory Fail.");
    return false;
  }
  TapFramesForStatistics();
  return true;
}

// The single shot runs in a worker. grabOnceIdle goes to 0 before the worker starts, so that a
// second command or the menu state sees it as busy from the first moment. If the worker does not
// start, the mark and the status poll are restored here, since no worker will do it.
void CMainFrame::OnGrabOnce() {
  if (!BeginGrabCommand()) return;
  CGrabstudioDoc* doc = Document();
  if (GrabBusy("Grab(continuous) process is running.Please wait...")) return;
  if (doc->board == VORN_INVALID_HANDLE) {
    Output("Board has not been selected.\n");
    return;
  }
  if (!PrepareGrabMemory()) return;
  KillTimer(kTimerStatusPoll);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  doc->grabOnceIdle = 0;
  if (!doc->StartGrabOnce()) {
    doc->grabOnceIdle = 1;
    Output("Grab (1 shot) fail.Please check the paramter and camera signal.\n");
    OnRestartStatusPoll(0, 0);
  }
}

// Starts the endless grab. The status poll is ended, memory is prepared, callbacks are registered,
// and then the board is started; callbacks must be in place by then or the first frames would find
// no receiver. Processing and the watchdog start last, after the board has accepted the grab.
void CMainFrame::OnGrabContinuous() {
  if (!BeginGrabCommand()) return;
  CGrabstudioDoc* doc = Document();
  if (GrabBusy("Grab(continuouse) process is running.Please wait...")) return;
  if (doc->board == VORN_INVALID_HANDLE) {
    Output("Board has not been opened.\n");
    return;
  }
  KillTimer(kTimerStatusPoll);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  VornSetInfo(doc->board, kGrabMode, 2);
  // A start that fails here has no callbacks to restart the poll.
  if (!PrepareGrabMemory()) {
    OnRestartStatusPoll(0, 0);
    return;
  }
  // An older error is cleared, so that the status read after a failed start belongs to this start.
  LastErrorStatus(true);
  doc->RegisterBoardCallbacks();
  VornSetInfo(doc->board, kCountedGrabReturns, 1);
  int jpeg = 0;
  if (VornGetInfo(doc->board, VRN_JPEG_COMPRESS_ENABLE, &jpeg) == 1)
    doc->recorder.paused = jpeg != 0;
  if (VornStartGrab(doc->board, 0) != 1) {
    Output(LastErrorStatus(false) == kStatusBusyGrabbing
               ? "Grab(continuous) process is running.\n"
               : "Grab(continuous) fail.Please check the parameter and camera signal.\n");
    doc->UnregisterBoardCallbacks();
    return;
  }
  Output("Start Grab");
  doc->grab.StartProcessing();
  doc->StartWatchDog([] { PumpMessages(); });
}

// The caller must already hold the stop claim. If the worker cannot start, setting stopIdle to 1
// gives the claim back, as otherwise later stops would be turned away as still running.
void CMainFrame::StartStopWorker(const char* failureText) {
  CGrabstudioDoc* doc = Document();
  if (!doc->StartStopGrab()) {
    doc->stopIdle = 1;
    Output(failureText);
  }
}

void CMainFrame::OnGrabStop() {
  if (!BindDocumentPanes()) return;
  CGrabstudioDoc* doc = Document();
  // Taken here, before the worker runs, so that a second stop (or the
  // watchdog) finds it taken.
  if (!doc->ClaimStop()) {
    Output("The Grab Stop process is running.\n");
    return;
  }
  if (doc->boardIndex == -1 && doc->boardType == -1) {
    // This path leaves after the claim was taken, so it must be given back here.
    doc->stopIdle = 1;
    Output("Board has not been selected.\n");
    return;
  }
  m_frameQueue.Stop();  // a multi-frame statistics run waits for no more frames
  doc->grab.frameWindow = &notices;
  doc->grab.ring.SetNotifyWindow(&notices);
  StartStopWorker("Stop Grab(continuous) fail.Please click 'Grab Stop' button manually\n");
}

void CMainFrame::OnSoftwareTrigger() {
  CGrabstudioDoc* doc = Document();
  if (doc && VornSetInfo(doc->board, kSoftwareTrigger, 1) != 1)
    doc->ReportSetFailure("Software trigger start");
}

// Passes when the camera's signals are present and the image width suits the tap number. Both
// checks run and write their lines, so the user sees a bad width even when the signal has failed
// too.
void CMainFrame::OnCalibration() {
  BindDocumentPanes();
  CGrabstudioDoc* doc = Document();
  if (!doc || doc->board == VORN_INVALID_HANDLE) {
    Output("Board has not been selected.\n");
    if (doc) doc->calibrationPassed = false;
    return;
  }
  unsigned status = static_cast<unsigned>(-1);
  VornGetCameraStatus(doc->board, &status);
  bool pass = false;
  if (LastErrorStatus(false) != 1)
    Output("Can't get the camera signal\n");
  else
    pass = UpdateCameraStatusPanes(static_cast<int>(status), false, false, false);
  const int tap = doc->General().tapNumber, width = doc->Format().width;
  // With 4 taps a width of 1920 leaves no remainder and is accepted, while 1930 leaves 2 and
  // fails. Other tap numbers are not checked.
  if ((tap == 2 || tap == 4 || tap == 8 || tap == 10) && width % tap != 0) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "When the tap number is %d,the image width must be divided by %d.\n", tap, tap);
    Output(text);
    pass = false;
  }
  if (pass) Output("Calibration Pass\n");
  doc->calibrationPassed = pass;
}

// Idle means a document without registered callbacks and without a single shot under way. Without
// a document it is false, so the commands that depend on it are disabled.
bool Idle(CGrabstudioDoc* doc) { return doc && !doc->callbacksRegistered && doc->grabOnceIdle == 1; }

void CMainFrame::OnUpdateIdle(CCmdUI* ui) { ui->Enable(Idle(Document())); }

void CMainFrame::OnUpdateSoftwareTrigger(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  bool softwareSource = false;
  if (doc) {
    const TriggerIoSettings& c = doc->settings->triggerIo;
    softwareSource = c.cc1Source == 5 || c.cc2Source == 5 || c.cc3Source == 5 || c.cc4Source == 5;
  }
  // A trigger makes sense while a grab is waiting for it, so besides a software source on one of
  // the four lines a continuous or single grab must be running.
  ui->Enable(doc && softwareSource && (doc->callbacksRegistered || doc->grabOnceIdle == 0));
}

void CMainFrame::OnUpdateCalibration(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  ui->Enable(Idle(doc) && !doc->app().isCoaXPressBoard);
}

// A camera without frame-valid signal (line scan, no frame-valid check) has
// its "Frame Valid" pane drawn disabled.
void CMainFrame::OnUpdateFrameValidPane(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  ui->Enable(doc && (doc->General().scanType != 0 || doc->General().frameValid));
}

void CMainFrame::OnUpdateExit(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  // Leaving by the menu is blocked during a continuous grab, but possible when there is no
  // document.
  ui->Enable(!doc || !doc->callbacksRegistered);
}

// The processing thread has to end before the stop worker begins. While it ends, messages are
// pumped, so other commands and even a close can arrive in the middle of this handler. The claim
// turns away a second stop, and stopWaits_ makes OnClose put the close off.
LRESULT CMainFrame::OnGrabTimeout(WPARAM, LPARAM) {
  Output("Grab(continuouse) time out!\n");
  CGrabstudioDoc* doc = Document();
  // One stop at a time: a stop already running, or a Grab (Stop) clicked
  // while the processing thread is being stopped below, finds it taken.
  if (!doc || !doc->ClaimStop()) return 0;
  ++stopWaits_;
  doc->grab.StopProcessing([] { PumpMessages(); });
  --stopWaits_;
  StartStopWorker("Stop Grab(continuouse) fail.Please click the 'Grab Stop' button manually.\n");
  // A close that came in during the wait is taken up now. It is posted, so it runs after this
  // handler has returned, and the flag is cleared by the same step so it is posted once.
  if (stopWaits_ == 0 && std::exchange(closeDeferred_, false)) PostMessage(WM_CLOSE);
  return 0;
}

LRESULT CMainFrame::OnRequestGrabStop(WPARAM, LPARAM) {
  OnGrabStop();
  return 0;
}

LRESULT CMainFrame::OnCameraPower(WPARAM powered, LPARAM) {
  CGrabstudioDoc* doc = Document();
  if (!doc || !doc->app().isCoaXPressBoard) return 0;
  Output(powered == 1 ? "Camera is Power on" : "Camera is Power off");
  // Without power no more frames come, so a grab is stopped in the same way as by the user's
  // command.
  if (powered != 1) OnGrabStop();
  return 0;
}

// ---- image files --------------------------------------------------------------

void CMainFrame::OnUpdateSaveImage(CCmdUI* ui) { ui->Enable(!m_imageSaver.running()); }

// Asks for a name and format, remembers the choices for the next time and hands one frame to the
// image saver. The dialog closes before the image lock is taken, so grabbing is not held up while
// the user decides.
void CMainFrame::OnSaveImage() {
  CGrabstudioDoc* doc = Document();
  if (!doc || !doc->rawImage) return;
  CGrabstudioApp& app = App();
  ImageSaveMemory memory = ImageSaveMemory::Load(&app);
  CMolbFileDialog dlg(ImageSaveFilter(), doc->rawImage, doc->General(), doc->Format(),
                      doc->app().largeFrame, memory, this);
  dlg.m_ofn.nFilterIndex = static_cast<DWORD>(app.settings().saveReadType);
  dlg.m_ofn.lpstrTitle = "Save Image";
  dlg.dialogFont = &app.appFont;
  if (!m_strSaveImageDir.empty()) dlg.m_ofn.lpstrInitialDir = m_strSaveImageDir.c_str();
  if (dlg.DoModal() != IDOK) return;
  app.settings().saveReadType = static_cast<int>(dlg.m_ofn.nFilterIndex);
  const std::string path(dlg.GetPathName());
  const std::string ext(dlg.GetFileExt());
  m_strSaveImageDir = std::string(dlg.GetFolderPath());
  app.settings().imageType = dlg.imageType;
  memory.Store(&app);
  // The lock is held to the end of the method, so that the image's size, channels and bytes belong
  // together while they are passed to the saver.
  std::lock_guard guard(doc->imageLock);
  ApplyTiffSettings(app.settings(), m_imageSaver);
  m_imageSaver.bayerEnabled = doc->General().bayerEnabled;
  dlg.ApplyTo(m_imageSaver);
  m_imageSaver.singleFile = true;
  const ImageBuffer* raw = doc->rawImage;
  m_imageSaver.Start(1, 0, raw->bits, raw->channels, path, ext, raw->width, raw->height);
  bool pushed = false;
  const bool jpeg = doc->grab.ring.frameIsJpeg();
  // The stored frame is preferred to the displayed image. The first frame with content is taken,
  // and the flag makes the remaining visits do nothing; if the ring has none, the flag stays false
  // and the displayed image is used below.
  doc->grab.ring.VisitStored([&](const uint8_t* bytes, uint32_t size) {
    if (pushed || !size) return;
    m_imageSaver.Push(bytes, size, jpeg);
    pushed = true;
  });
  // An image opened from a file (or a frame not yet in the ring) is saved as it is shown.
  if (!pushed) m_imageSaver.Push(raw->data, static_cast<uint32_t>(raw->byteSize), false);
}

void CMainFrame::OnOpenImage() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  CGrabstudioApp& app = App();
  CFileDialog dlg(TRUE, "BMP", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "BMP|*.bmp|JPEG|*.jpg;*.jpeg|Png|*.Png|TIFF|*.tif;*.tiff|raw|*.raw|zqi|*.zqi||",
                  this);
  dlg.m_ofn.nFilterIndex = static_cast<DWORD>(app.settings().saveReadType);
  dlg.m_ofn.lpstrTitle = "Open Image File";
  if (!m_strOpenImageDir.empty()) dlg.m_ofn.lpstrInitialDir = m_strOpenImageDir.c_str();
  if (dlg.DoModal() != IDOK) return;
  app.settings().saveReadType = static_cast<int>(dlg.m_ofn.nFilterIndex);
  CWaitCursor wait;
  m_strOpenImageDir = std::string(dlg.GetFolderPath());
  if (doc->LoadImageFile(std::string(dlg.GetFileExt()), std::string(dlg.GetPathName()))) {
    // The mark tells PrepareGrabMemory that the images no longer have the board's shape, so the
    // next grab rebuilds them. It is set only when the file could be loaded.
    doc->imageReplaced = true;
    doc->UpdateTitle(std::string(dlg.GetPathName()));
    if (CGrabstudioView* view = View()) view->RefreshImageViews();
  }
  // The tools follow the image's depth and channels: pixel capture compares
  // a grey image's one sample, not three colour samples.
  FollowImageFormat();
}

void CMainFrame::OnUpdateStartSaveVideo(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  ui->Enable(doc && !doc->recorder.running() && !doc->recorder.paused);
}

void CMainFrame::OnUpdateStopSaveVideo(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  ui->Enable(doc && doc->callbacksRegistered && doc->recorder.running());
}

// Shared by the first file and the continuation files. The rate is remembered because
// OnVideoStatus derives the next one from it. The recorder wants the bits of one channel: 24 bits
// in 3 channels give 8. A channel count of 0 is treated as 1 to avoid a division by zero.
bool CMainFrame::OpenVideo(const std::string& path, double rate) {
  CGrabstudioDoc* doc = Document();
  const ImageFormatSettings& f = doc->Format();
  videoRate_ = rate;
  return doc->recorder.Open(path, f.width, f.height, doc->General().imageType,
                            doc->General().pixelBits / std::max(f.channels, 1), rate);
}

// The frame rate is read after the dialog closes, so it is the one current when recording begins.
// Without a positive rate no file is opened.
void CMainFrame::OnStartSaveVideo() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  CFileDialog dlg(FALSE, "Video h264", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "File (*.h264)|*.h264||", this);
  dlg.m_ofn.lpstrTitle = "Save Video File";
  if (!m_strVideoDir.empty()) dlg.m_ofn.lpstrInitialDir = m_strVideoDir.c_str();
  if (dlg.DoModal() != IDOK) return;
  m_strVideoDir = std::string(dlg.GetFolderPath());
  double rate = 0.0;
  VornGetFrameRate(doc->board, &rate);
  // A line-scan camera's rate counts lines.
  if (doc->General().scanType == 0 && doc->Format().height > 0) rate /= doc->Format().height;
  doc->recorder.keepEveryFrame = !g_bBasicMode;
  // In basic mode the recording is paced, so the rate is capped by the setting; otherwise the full
  // rate is kept along with each frame.
  if (g_bBasicMode) rate = std::min(rate, static_cast<double>(App().settings().videoFrameRate));
  const char* caption = App().branding().softwareName.c_str();
  if (rate <= 0) {
    WorkbenchMessageBox(this, "Frame rate is 0, exit save", caption, MB_ICONINFORMATION);
    return;
  }
  doc->recorder.StartNewSeries();  // continuation files follow this recording's name
  if (!OpenVideo(std::string(dlg.GetPathName()), rate))
    WorkbenchMessageBox(this, "Failed to create video file", caption, MB_ICONINFORMATION);
}

void CMainFrame::OnStopSaveVideo() {
  if (CGrabstudioDoc* doc = Document()) doc->recorder.Close();
}

// wParam 1: a file could not be written; the saver has said which.
LRESULT CMainFrame::OnImageSaved(WPARAM failed, LPARAM) {
  if (failed == 0) Output("Image saved successfully");
  return 0;
}

// Turns a recorder notice into one output line and, for paced recordings, starts the next file.
// The code from 0 to 3 selects the text from one of two tables, depending on whether recording
// goes on afterwards.
LRESULT CMainFrame::OnVideoStatus(WPARAM notice, LPARAM code) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 0;
  const bool keep = doc->recorder.keepEveryFrame;
  static const char* kKeep[] = {
      "Video saved successfully", "Out of memory, waiting for the image to save ...",
      "Save video file is too large, Exit save", "Failed to write data, Exit saving"};
  static const char* kSplit[] = {"Video saved successfully",
                                 "Out of memory, waiting for the image to save ...",
                                 "Save video file is too large, Let's save it next time",
                                 "Failed to write data,  Let's save it next time"};
  // The memory guard tells of its stop at once and the encoder again once it
  // has closed the file: one line, and the next file only after the close.
  const bool early = notice == VideoRecorder::kNoticeBeforeEnd;
  // An early notice finds the flag false, prints its line and leaves it true. The final notice
  // then reads true, prints nothing and sets it back to false. A final notice without an early one
  // reads false and so prints its own line.
  const bool shown = early ? std::exchange(videoStopShown_, true) : std::exchange(videoStopShown_, false);
  // A recording that ended by itself or was stopped without a frame in its
  // file saved nothing: it says so and does not go on.
  if (!early && code == 0 && doc->recorder.framesWritten() == 0) {
    Output(kKeep[3]);
    return 0;
  }
  if (!shown && code >= 0 && code <= 3) Output((keep ? kKeep : kSplit)[code]);
  if (early) return 0;
  // Paced recordings go on in a new file at half the rate while the grab runs.
  if (!keep && code != 0 && doc->callbacksRegistered) {
    const std::string next = doc->recorder.NextFileName();
    if (!OpenVideo(next, std::max(videoRate_ / 2, 1.0))) Output("Failed to create video file");
  }
  return 0;
}

// ---- tool windows and pointer modes -------------------------------------------

void CMainFrame::OnToolCommand(UINT id) {
  auto it = ToolCommands().find(id);
  if (it != ToolCommands().end() && it->second.run) it->second.run(*this);
}

// An entry without a registered action is disabled. The board configuration also needs an idle
// document. A tool's own test is asked last, and a tool without one counts as enabled.
void CMainFrame::OnUpdateToolCommand(CCmdUI* ui) {
  auto it = ToolCommands().find(ui->m_nID);
  const bool known = it != ToolCommands().end() && it->second.run;
  ui->Enable(known && (ui->m_nID != ID_BOARD_CONFIG || Idle(Document())) &&
             (!it->second.enabled || it->second.enabled(*this)));
  if (known && it->second.checked) ui->SetCheck(it->second.checked(*this));
}

void CMainFrame::OnMessageWindow() {
  ShowPane(&m_wndOutput, !m_wndOutput.IsVisible(), FALSE, TRUE);
}
void CMainFrame::OnUpdateMessageWindow(CCmdUI* ui) { ui->SetCheck(m_wndOutput.IsVisible()); }

namespace {
void InvalidateViews(CGrabstudioView* view) {
  if (view) view->ImageWindow().Invalidate(FALSE);
}
}  // namespace

// Marker, measuring and region statistics exclude each other: turning one on clears the other two
// modes and closes or hides their windows. The image is redrawn because its overlay depends on the
// mode.
void CMainFrame::OnMarker() {
  if (CGrabstudioDoc* doc = Document()) {
    doc->markerMode = !doc->markerMode;
    doc->measureMode = doc->roiStatisticsMode = 0;
    CloseMeasureAndRoiStatistics();
    InvalidateViews(View());
  }
}

// The mode is kept in the document and mirrored in the dialog's m_bActive, and both must change
// together. The dialog's window is hidden when measuring ends and not destroyed, so its settings
// are loaded again before it is shown.
void CMainFrame::OnMeasure() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  doc->measureMode = !doc->measureMode;
  CMeasureLengthDlg& measure = m_analysis.measureLength;
  if (doc->measureMode) {
    doc->markerMode = doc->roiStatisticsMode = 0;
    if (measure.m_hWnd) {
      measure.LoadSettings();
      measure.ShowWindow(SW_SHOW);
    }
    measure.m_bActive = 1;
    if (m_analysis.roiStatistics.m_hWnd) m_analysis.roiStatistics.PostMessage(WM_CLOSE);
  } else {
    if (measure.m_hWnd) measure.ShowWindow(SW_HIDE);
    measure.m_bActive = 0;
  }
  InvalidateViews(View());
}

// Unlike the measuring window, this one is closed by a posted message, so it ends through its own
// close handling after this command has returned.
void CMainFrame::OnRoiAnalytics() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  doc->roiStatisticsMode = !doc->roiStatisticsMode;
  if (doc->roiStatisticsMode) {
    doc->markerMode = doc->measureMode = 0;
    if (m_analysis.measureLength.m_hWnd) m_analysis.measureLength.ShowWindow(SW_HIDE);
    m_analysis.measureLength.m_bActive = 0;
    m_analysis.roiStatistics.Open();
  } else if (m_analysis.roiStatistics.m_hWnd) {
    m_analysis.roiStatistics.PostMessage(WM_CLOSE);
  }
  InvalidateViews(View());
}

// Does not touch the document's mode values; the caller clears them.
void CMainFrame::CloseMeasureAndRoiStatistics() {
  if (m_analysis.measureLength.m_hWnd) m_analysis.measureLength.ShowWindow(SW_HIDE);
  m_analysis.measureLength.m_bActive = 0;
  if (m_analysis.roiStatistics.m_hWnd) m_analysis.roiStatistics.PostMessage(WM_CLOSE);
}

// One handler serves three entries: an id other than the marker's and the measuring tool's is
// taken as the region statistics.
void CMainFrame::OnUpdateMode(CCmdUI* ui) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  const int mode = ui->m_nID == ID_MARKER    ? doc->markerMode
                   : ui->m_nID == ID_MEASURE ? doc->measureMode
                                             : doc->roiStatisticsMode;
  ui->SetCheck(mode != 0);
}

// ---- status panes ----------------------------------------------------------------

void CMainFrame::ApplyStatusPaneVisibility() {
  CGrabstudioDoc* doc = Document();
  const bool cxp = doc && doc->app().isCoaXPressBoard;
  const std::vector<bool> shown = VisiblePanes(App().settings(), cxp);
  for (int pane = 0; pane < kStatusPaneCount; ++pane)
    if (pane < kPaneFiller || pane > 13)
      m_wndStatusBar.ShowStatusPane(pane, shown[static_cast<size_t>(pane)]);
}

// Evaluates a status word, colours the signal panes and writes the messages the evaluation gives.
// The result is true when clock and line are good and, for scan type 1, the frame signal as well.
// With force set it is true whatever the signals say.
bool CMainFrame::UpdateCameraStatusPanes(int status, bool quietA, bool quietB, bool force) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return false;
  // This kind of board has no separate line and frame signals, so the status passed in is ignored,
  // a fresh word is read, and link and speed share the clock pane. The result is true even when
  // the word could not be read.
  if (doc->app().isCoaXPressBoard) {
    unsigned word = 0;
    if (VornGetCameraStatus(doc->board, &word) == 1) {
      if (!(word & 0x10))
        SetPaneText(kPanePixelClock, "Disconncet", kBadColour);
      else
        SetPaneText(kPanePixelClock, CoaXPressSpeedText(static_cast<int>(word)), kGoodColour);
    }
    return true;
  }
  const int scanType = doc->General().scanType;
  // A status of -1 is evaluated but not remembered, so it does not replace the last one received.
  if (status != -1) doc->grab.lastStatus = status;
  const CameraSignals s = EvaluateCameraSignals(status, scanType, quietA || quietB || force);
  for (const std::string& m : s.messages) Output(m);
  auto colour = [](bool good) { return good ? kGoodColour : kBadColour; };
  if (scanType == 1 || doc->General().frameValid) {
    SetPaneText(kPanePixelClock, "Pixel Clock");
    SetPaneColour(kPaneFrameValid, colour(s.frameValid));
  }
  SetPaneColour(kPaneLineValid, colour(s.lineValid));
  SetPaneColour(kPanePixelClock, colour(s.pixelClock));
  // The clock's number is read by a message of its own, after the present handler has finished.
  PostMessage(WM_UPDATE_PIXEL_CLOCK, s.pixelClock ? 0 : 1);
  int temperature = 0;
  const bool hot = doc->app().fpgaFirmwareType == 10 &&
                   VornGetInfo(doc->board, VRN_CXP_TEMPERATURE, &temperature) == 1;
  m_wndStatusBar.ShowStatusPane(kPaneTemperature, hot);
  // The pane and the separator after it are switched together, or a separator would stay alone in
  // the bar.
  m_wndStatusBar.ShowStatusPane(kPaneTemperature + 1, hot);
  if (hot) SetPaneText(kPaneTemperature, "Temp: " + std::to_string(temperature) + " ℃");
  if (force) return true;
  return s.pixelClock && s.lineValid && (s.frameValid || scanType != 1);
}

void CMainFrame::UpdateFrameLostPane() {
  if (m_nFrameLostState == 0)
    SetPaneText(kPaneFrameLost, "", kGoodColour);
  else
    SetPaneText(kPaneFrameLost, "Frame Lost", kBadColour);
}

LRESULT CMainFrame::OnOutputText(WPARAM, LPARAM) {
  std::string text;
  // One text per notice, so lines and other notices keep their order (a
  // frame line written meanwhile has taken the queued ones already).
  if (notices.TakeText(WM_OUTPUT_TEXT, text)) m_wndOutput.AppendMessage(text);
  return 0;
}

// With wParam 1 both stored rates and the pane go to zero without asking the board. Otherwise scan
// type 0 updates the line rate and type 1 the frame rate; other types are left alone.
LRESULT CMainFrame::OnUpdateRate(WPARAM reset, LPARAM) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 0;
  const int scanType = doc->General().scanType;
  if (reset == 1) {
    doc->grab.lineRate = 0.0;
    doc->grab.frameRate = 0.0;
    SetPaneText(kPaneRate, RateText(scanType, 0.0));
    return 0;
  }
  if (scanType != 0 && scanType != 1) return 0;
  double rate = 0;
  VornGetFrameRate(doc->board, &rate);
  (scanType == 0 ? doc->grab.lineRate : doc->grab.frameRate) = rate;
  SetPaneText(kPaneRate, RateText(scanType, rate));
  return 0;
}

LRESULT CMainFrame::OnUpdatePixelClock(WPARAM, LPARAM) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 0;
  int clock = 0;
  VornGetInfo(doc->board, kPixelClockParameter, &clock);
  SetPaneText(kPanePixelClockNum, PixelClockText(clock));
  return 0;
}

// The marker can lie outside the image, for example after a smaller one was loaded, so its
// position is checked before a pixel is read. The return value is 1 when the pane was updated and
// 0 when there was nothing to show.
LRESULT CMainFrame::OnUpdateMarker(WPARAM, LPARAM) {
  CGrabstudioDoc* doc = Document();
  CGrabstudioView* view = View();
  if (!doc || !view || !doc->rawImage || IsImageBufferEmpty(doc->rawImage)) return 0;
  const IPoint p = view->ImageWindow().MarkerPixel();
  if (p.x < 0 || p.y < 0 || p.x >= doc->rawImage->width || p.y >= doc->rawImage->height) return 0;
  double values[4] = {};
  {
    std::lock_guard guard(doc->imageLock);
    // The row comes before the column in this call, in contrast to the order in the point and in
    // MarkerText.
    GetPixelValue(doc->rawImage, values, p.y, p.x);
  }
  SetPaneText(kPaneMarker, MarkerText(p.x, p.y, doc->rawImage->channels, values,
                                      view->ImageWindow().view.dataFormat == kHexadecimal));
  PixelCaptureSettings& capture = doc->app().pixelCapture;
  // While a capture is armed the stored point is its own, so a moving marker must not overwrite
  // it.
  if (!capture.armed) {
    capture.column = p.x, capture.row = p.y;
    Call(TheAnalysisLink().pixelCaptureHit);  // the capture dialog shows the point
  }
  return 1;
}

// Modes 0 and 2 evaluate the last status of the grab and return 1 whatever it shows; mode 2 asks
// for a quiet evaluation. Modes 1 and 4 evaluate the document's camera status and return the
// verdict, which mode 1 forces to true. Other modes do nothing.
LRESULT CMainFrame::OnCheckCameraStatus(WPARAM, LPARAM mode) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 1;
  switch (mode) {
    case 0:
      UpdateCameraStatusPanes(doc->grab.lastStatus, false, false, false);
      return 1;
    case 1:
      return UpdateCameraStatusPanes(doc->cameraStatus, false, false, true);
    case 2:
      UpdateCameraStatusPanes(doc->grab.lastStatus, true, false, false);
      return 1;
    case 4:
      return UpdateCameraStatusPanes(doc->cameraStatus, false, true, false);
    default:
      return 1;
  }
}

LRESULT CMainFrame::OnUpdateFrameCount(WPARAM, LPARAM) {
  if (CGrabstudioDoc* doc = Document())
    SetPaneText(kPaneFrames,
                FramesGrabbedText(static_cast<unsigned>(doc->grab.framesGrabbed.load())));
  return 0;
}

// The loss state is shown while frames are counted as lost and the board's loss parameter is not
// 0, and is taken back otherwise. The parameter is preset to 1, so a read that leaves it unchanged
// lets the count decide.
LRESULT CMainFrame::OnFrameLost(WPARAM fromCallback, LPARAM) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 0;
  int condition = 1;
  VornGetInfo(doc->board, kFrameLossParameter, &condition);
  if (doc->grab.framesLost != 0 && condition != 0) {
    if (m_nFrameLostState != 1) {
      m_nFrameLostState = 1;
      UpdateFrameLostPane();
    }
    return 0;
  }
  if (fromCallback == 1) DebugTrace("Grabcore lost frame for thread context change.\n");
  m_nFrameLostState = 0;
  UpdateFrameLostPane();
  return 0;
}

// The exchange takes the notice of a changed board and clears it in one step, so that the warning
// appears at most once per change, while the pane's text is renewed each time. A link word of 0
// holds nothing to show and ends the handler early.
LRESULT CMainFrame::OnUpdatePcieState(WPARAM, LPARAM) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 1;
  const bool notice = doc->app().boardChangedNotice.exchange(false);
  int word = 0;
  VornGetInfo(doc->board, kPcieLinkParameter, &word);
  LastErrorStatus(true);
  if (word == 0) return 1;
  const PcieLink link =
      EvaluatePcieLink(word, doc->app().isCoaXPressBoard, doc->app().fpgaFirmwareType);
  SetPaneText(kPanePcie, link.text);
  if (!link.sufficient && notice)
    WorkbenchMessageBox(
        this,
        "Warning : The line link is insufficient. It is recommended to replace the board or slot.",
        App().branding().softwareName.c_str(), MB_ICONINFORMATION);
  return 1;
}

// Finds out whether the board's serial port exists by opening it briefly. Only board type 2 is
// asked for a port number; 0 means that there is none.
LRESULT CMainFrame::OnUpdateSerialPort(WPARAM, LPARAM) {
  CGrabstudioDoc* doc = Document();
  if (!doc) return 0;
  int number = doc->boardType == 2 ? doc->GetBoardComNumber(doc->boardIndex) : 0;
  bool present = false;
  if (number != 0) {
    win32::HANDLE port =
        win32::CreateFileA(ComPortPath(number).c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE,
                           0, nullptr, win32::OPEN_EXISTING, win32::FILE_FLAG_OVERLAPPED, nullptr);
    // Access denied means that the port exists but is held by another program, so it counts as
    // present. If the open succeeded the handle is closed at once, which leaves the port free for
    // others.
    present =
        port != win32::INVALID_HANDLE_VALUE || win32::GetLastError() == win32::ERROR_ACCESS_DENIED;
    if (port != win32::INVALID_HANDLE_VALUE) win32::CloseHandle(port);
  }
  SetPaneText(kPaneSerialPort, SerialPortText(number, present));
  return 0;
}

LRESULT CMainFrame::OnRestartStatusPoll(WPARAM, LPARAM) {
  // Setting a timer with the same id replaces the running one, so repeated requests do not lead to
  // double polling.
  SetTimer(kTimerStatusPoll, 200, nullptr);
  return 0;
}

LRESULT CMainFrame::OnBindPanes(WPARAM, LPARAM) {
  BindDocumentPanes();
  return 0;
}

// Runs from the message OnCreate posted. The notice queues are connected first so that output of
// the board checks has a receiver, and the command line's file comes last, after the board has
// been looked at.
LRESULT CMainFrame::OnStartupChecks(WPARAM, LPARAM) {
  BindDocumentPanes();
  ApplyStatusPaneVisibility();
  CGrabstudioApp& app = App();
  // The mark is cleared as it is read, so the message appears once.
  if (std::exchange(app.state().backgroundMissing, false))
    WorkbenchMessageBox(this, "Load Background Image Fail!", app.branding().softwareName.c_str(), 0);
  if (app.settings().startupInfo && !app.brandingLoaded() &&
      CStartPromptDlg(SheetEnv(), this).DoModal() == IDOK)
    SendMessage(WM_COMMAND, ID_HELP_DOCUMENT);
  RunStartupBoardChecks();
  OpenCommandLineFileOnce();
  return 0;
}

// Called from the startup checks and again from the startup timer, because the document may not be
// ready at the first call. Without a document nothing is marked as done, and the later call gets
// its chance.
void CMainFrame::OpenCommandLineFileOnce() {
  CGrabstudioApp& app = App();
  CGrabstudioDoc* doc = Document();
  if (!doc || app.commandLineFileDone() || app.commandLineFile().empty()) return;
  // Set before the file is opened: if messages are handled during loading, the startup timer can
  // come here again and would otherwise open the file a second time.
  app.commandLineFileDone() = true;
  const std::string line = OpenCommandLineFile(*doc, app.commandLineFile());
  if (line == kConfigurationLoaded) RefreshAfterConfiguration();
  if (!line.empty()) Output(line);
  ApplyStatusPaneVisibility();
  // The images may have a new size: show them whole again.
  if (CGrabstudioView* view = View()) view->ImageWindow().ResetZoom(true);
}

// ---- the analysis tools' side -------------------------------------------------

void CMainFrame::RedrawProfiles() { Call(TheAnalysisLink().redrawProfiles); }
void CMainFrame::MarkerPixelChanged(int x, int y) { Call(TheAnalysisLink().markerPixel, x, y); }
void CMainFrame::RoiChanged() { Call(TheAnalysisLink().roiChanged); }
void CMainFrame::MeasureLine(const IRegion& pixels) { Call(TheAnalysisLink().measureLine, pixels); }
int CMainFrame::MeasureUnit() const { return App().settings().ruler.unit; }
double CMainFrame::MeasurePixelSize() const { return App().settings().ruler.pixelLength; }

LRESULT CMainFrame::OnRedrawProfiles(WPARAM, LPARAM) {
  RedrawProfiles();
  return 0;
}

LRESULT CMainFrame::OnFrameProcessed(WPARAM, LPARAM lParam) {
  Call(TheAnalysisLink().frameProcessed, static_cast<long>(lParam));
  return 0;
}

LRESULT CMainFrame::OnRoiRefresh(WPARAM, LPARAM) {
  Call(TheAnalysisLink().roiRefresh);
  return 0;
}

// Ends an armed capture: the view moves to the found pixel, the capture is disarmed, and then the
// tools are told. Disarming comes before the hooks so that they already see the finished state.
// The focus goes back to the image last, after the tools have updated their windows.
LRESULT CMainFrame::OnPixelCaptureHit(WPARAM, LPARAM) {
  CGrabstudioDoc* doc = Document();
  CGrabstudioView* view = View();
  if (!doc || !view) return 0;
  PixelCaptureSettings& capture = doc->app().pixelCapture;
  view->ImageWindow().CenterOnImagePoint(capture.column, capture.row);
  capture.armed = false;
  Call(TheAnalysisLink().pixelCaptureHit);
  Call(TheAnalysisLink().pixelCaptureFinished);
  view->ImageWindow().SetFocus();
  return 0;
}

LRESULT CMainFrame::OnPixelCaptureList(WPARAM, LPARAM) {
  Call(TheAnalysisLink().pixelCaptureList);
  return 0;
}

LRESULT CMainFrame::OnRoiDisplayClosed(WPARAM, LPARAM index) {
  Call(TheAnalysisLink().roiDisplayClosed, static_cast<long>(index));
  return 0;
}

}  // namespace grabstudio
