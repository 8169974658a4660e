// The main frame's side of the windows that other modules make: the profile
// panes, the analysis tools, the configuration sheet, the system, register,
// Bayer, signal-check, image-sequence and pixel dialogs, and the frame as the
// analysis tools' host.
#include <algorithm>

#include "ConfigurationSheet.h"
#include "DisplaySetting.h"
#include "GrabstudioApp.h"
#include "GrabstudioView.h"
#include "ImageDialogs.h"
#include "roi_parameter_dialog.h"
#include "MainFrm.h"
#include "command_ids.h"
#include "grabstudio_doc.h"

namespace grabstudio {

using namespace mfc;

namespace {
CGrabstudioApp& App() { return *static_cast<CGrabstudioApp*>(AfxGetApp()); }

// Shows a modeless window when hidden and hides it when shown.
void TogglePane(CMainFrame& f, CDockablePane& pane) { f.ShowPane(&pane, !pane.IsVisible(), FALSE, TRUE); }

// The handle is tested first, so a window not yet created counts as hidden.
bool Visible(CWnd& w) { return w.m_hWnd && w.IsWindowVisible(); }

void Show(CWnd& w) {
  if (w.m_hWnd) w.ShowWindow(SW_SHOW);
}
}  // namespace

// Refills the one shared m_sheetEnv and returns a reference to it, so a later call changes what
// earlier holders of the reference see. Some callers ignore the result and call it just for the
// refresh.
const SheetEnvironment& CMainFrame::SheetEnv() {
  CGrabstudioApp& app = App();
  CGrabstudioDoc* doc = Document();
  m_sheetEnv.document = doc;
  // Without a document the application's own state stands in, so app is set either way.
  m_sheetEnv.app = doc ? &doc->app() : &app.state();
  m_sheetEnv.settings = &app.settings();
  m_sheetEnv.profile = &app.profile();
  m_sheetEnv.dialogFont = &app.appFont;
  m_sheetEnv.softwareName = app.branding().softwareName.c_str();
  return m_sheetEnv;
}

// Stops at the first pane that fails to be created and returns false, before any pane is docked.
bool CMainFrame::CreateDockingPanes() {
  const DWORD paneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!m_wndOutput.Create(LoadStringResource(101), this, CRect(0, 0, 100, 100), TRUE, ID_MESSAGE_WINDOW,
                          paneStyle | CBRS_BOTTOM) ||
      !m_wndProfileX.Create(LoadStringResource(102), this, CRect(0, 0, 100, 100), TRUE, ID_PROFILE_X,
                            paneStyle | CBRS_BOTTOM) ||
      !m_wndProfileY.Create(LoadStringResource(103), this, CRect(0, 0, 100, 200), TRUE, ID_PROFILE_Y,
                            paneStyle | CBRS_RIGHT))
    return false;
  m_wndProfileX.Attach(this);
  m_wndProfileY.Attach(this);
  // Docking has to be enabled on a pane before DockPane can place it.
  m_wndOutput.EnableDocking(CBRS_ALIGN_BOTTOM);
  m_wndProfileX.EnableDocking(CBRS_ALIGN_BOTTOM);
  m_wndProfileY.EnableDocking(CBRS_ALIGN_RIGHT);
  DockPane(&m_wndOutput);
  DockPane(&m_wndProfileX);
  DockPane(&m_wndProfileY);
  // The profile panes are hidden after docking, so their menu commands later show them in the
  // place already assigned.
  ShowPane(&m_wndProfileX, FALSE, FALSE, FALSE);
  ShowPane(&m_wndProfileY, FALSE, FALSE, FALSE);
  return true;
}

// The data grid first, then the timers, then the other tool dialogs.
bool CMainFrame::CreateToolWindows() {
  // Called for its side effect: the next line reads m_sheetEnv.app. The capture pointer therefore
  // refers to whichever state was current at this moment, and a later SheetEnv call does not
  // redirect it.
  SheetEnv();
  PixelCaptureSettings* capture = &m_sheetEnv.app->pixelCapture;
  // The callbacks look up document and view each time they run, because either may be absent or
  // replaced by then. The mode is cleared before the repaint is requested, so that the image
  // window paints with the tool already off.
  auto measureClosed = [this] {
    if (CGrabstudioDoc* doc = Document()) doc->measureMode = 0;
    if (CGrabstudioView* view = View()) view->ImageWindow().Invalidate(FALSE);
  };
  m_analysis.roiStatistics.onClosed = [this] {
    if (CGrabstudioDoc* doc = Document()) doc->roiStatisticsMode = 0;
    if (CGrabstudioView* view = View()) view->ImageWindow().Invalidate(FALSE);
  };
  auto measureSet = [this] {
    if (CGrabstudioView* view = View()) view->ImageWindow().Invalidate(FALSE);
  };
  // Starting the timers and creating the register dialog are passed in as steps, which lets
  // m_analysis.Create run them between its own windows and keep the creation order.
  const AnalysisToolWindows::FrameSteps steps{[this] { StartTimers(); },
                                              [this] { return m_dlgRegister.Create(474, this) != FALSE; }};
  // The signal dialog comes last and is skipped when the analysis windows fail; either failure
  // makes the result false.
  return m_analysis.Create(this, this, capture, &App().settings().ruler, measureClosed, measureSet, steps) &&
         m_dlgCheckSignal.Create(502, this);
}

// Runs the configuration sheet between a snapshot of the settings and a round of updates. The
// updates to tools, panes and views follow a cancel as well, since Apply may already have changed
// the board.
void CMainFrame::RunBoardConfiguration() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  // Reading the board first makes its present values the baseline for the comparison below.
  doc->ReadBoardParameters();
  // A signal check still in progress is stopped before the sheet opens.
  if (m_dlgCheckSignal.m_hWnd && m_dlgCheckSignal.checking) m_dlgCheckSignal.OnStop();
  BindDocumentPanes();
  // These must be copies: a reference would follow the sheet's edits, and the comparison
  // afterwards would never find a difference.
  const BoardSettings settingsBefore = *doc->settings;
  const ImageFormatSettings formatBefore = doc->Format();
  // 1 is the value of IDOK.
  const bool accepted = RunBoardConfigurationSheet(SheetEnv()) == 1;
  if (accepted) doc->PrepareAcquisition();
  // The closing question asks once the board's configuration changed, also
  // through the sheet's Apply before a cancel.
  if (!doc->configModified)
    doc->configModified = doc->Format() != formatBefore || *doc->settings != settingsBefore;
  if (accepted) ApplyBufferCount();
  FollowImageFormat();
  // Posted rather than sent, so both updates are handled after this method has returned to the
  // message loop.
  PostMessage(WM_UPDATE_PCIE_STATE);
  PostMessage(WM_UPDATE_RATE, 1);
  ApplyStatusPaneVisibility();
  if (m_dlgCheckSignal.m_hWnd) m_dlgCheckSignal.EnableControls();
  if (CGrabstudioView* view = View()) view->RefreshImageViews();
}

// Copies the channel count of the current frame buffer to the pixel capture settings, then tells
// the tools. Without a buffer the old channel mode stays, but the tools are notified all the same.
void CMainFrame::FollowImageFormat() {
  CGrabstudioDoc* doc = Document();
  if (doc && doc->rawImage) doc->app().pixelCapture.channelMode = doc->rawImage->channels;
  m_analysis.NotifyFormatChanged();
}

// Fills the command table and the global callback tables through which other modules reach this
// frame. An entry holds the action, then a query for whether its window is open, then a condition
// on the document; empty braces leave a slot unset. The callbacks capture this, so
// ReleaseToolCommands has to run before the frame goes away.
void CMainFrame::RegisterToolCommands() {
  RegisterFileCommands();
  auto& c = ToolCommands();
  c[ID_BOARD_CONFIG] = {[](CMainFrame& f) { f.RunBoardConfiguration(); }, {}};
  c[ID_SYSTEM_CONFIG] = {[](CMainFrame& f) {
                           const SheetEnvironment& env = f.SheetEnv();
                           const bool cxp = env.app->isCoaXPressBoard;
                           const INT_PTR answer = cxp ? CQzSystemParamCxpDlg(env, &f).DoModal()
                                                      : CQzSystemParamDlg(env, &f).DoModal();
                           // Pane visibility depends on the settings, so it is applied again after
                           // OK; a cancel leaves the bar alone.
                           if (answer == IDOK) f.ApplyStatusPaneVisibility();
                         },
                         {}};
  c[ID_BAYER_PATTERN] = {[](CMainFrame& f) { CBayerSetting(f.SheetEnv(), &f).DoModal(); }, {},
                         [](CMainFrame& f) {
                           CGrabstudioDoc* doc = f.Document();
                           return doc && doc->General().bayerEnabled;
                         }};
  c[ID_SAVE_IMAGE_SEQUENCE] = {[](CMainFrame& f) {
                                 CPageSaveContinuousImage page(f.SheetEnv(), &f);
                                 // The directory goes into the dialog and comes back on OK alone,
                                 // so a cancelled dialog leaves the remembered one unchanged.
                                 page.savePath = f.m_strSaveImageDir.c_str();
                                 if (page.DoModal() == IDOK) f.m_strSaveImageDir = std::string(page.savePath);
                               },
                               {},
                               [](CMainFrame& f) {
                                 CGrabstudioDoc* doc = f.Document();
                                 return doc && doc->callbacksRegistered;
                               }};
  c[ID_PROFILE_X] = {[](CMainFrame& f) { TogglePane(f, f.m_wndProfileX); },
                     [](CMainFrame& f) { return f.m_wndProfileX.IsVisible() != FALSE; }};
  c[ID_PROFILE_Y] = {[](CMainFrame& f) { TogglePane(f, f.m_wndProfileY); },
                     [](CMainFrame& f) { return f.m_wndProfileY.IsVisible() != FALSE; }};
  c[ID_IMAGE_ANALYTICS] = {[](CMainFrame& f) {
                             // Toggling comes first, so BindDocumentPanes already sees the
                             // window's new state.
                             f.m_analysis.histogram.Toggle();
                             f.BindDocumentPanes();
                           },
                           [](CMainFrame& f) { return f.m_analysis.histogram.m_bActive != FALSE; }};
  c[ID_ADVANCED_HISTOGRAM] = {[](CMainFrame& f) {
                                f.m_analysis.advancedHistogram.Toggle();
                                f.BindDocumentPanes();
                              },
                              [](CMainFrame& f) { return f.m_analysis.advancedHistogram.m_bActive != FALSE; }};
  c[ID_DATA_GRID] = {[](CMainFrame& f) { f.m_analysis.pixelViewer.Toggle(); },
                     [](CMainFrame& f) { return f.m_analysis.pixelViewer.m_bActive != 0; }};
  // Unlike the toggling commands, this one just shows the window; choosing it again does not hide
  // it.
  c[ID_PIXEL_CAPTURE] = {[](CMainFrame& f) { Show(f.m_analysis.pixelCapture); }, {}};
  c[ID_SEND_COMMAND] = {[](CMainFrame& f) {
                          // Brings the shared environment up to date before the modeless dialog
                          // appears, since the document may have changed since the last call.
                          f.SheetEnv();
                          Show(f.m_dlgRegister);
                        },
                        {}};
  c[ID_ROI_BAD_PIXEL] = {[](CMainFrame& f) { f.m_analysis.roiBadPixels.Open(); }, {}};
  c[ID_BAD_PIXEL_STATISTICS] = {[](CMainFrame& f) { f.m_analysis.badPixels.Open(); }, {}};
  c[ID_ROI_DISPLAY] = {[](CMainFrame& f) { f.ToggleRoiDisplays(); },
                      [](CMainFrame& f) { return !f.m_roiDisplays.empty(); }};
  c[ID_CHECK_SIGNAL] = {[](CMainFrame& f) {
                          f.SheetEnv();
                          Show(f.m_dlgCheckSignal);
                          f.m_dlgCheckSignal.EnableControls();
                        },
                        {}};

  AnalysisLink& link = TheAnalysisLink();
  link.redrawProfiles = [this] {
    for (CWaveformWnd* pane : {static_cast<CWaveformWnd*>(&m_wndProfileX), static_cast<CWaveformWnd*>(&m_wndProfileY)})
      if (pane->m_hWnd && pane->IsVisible()) {
        // Invalidate marks the whole pane and UpdateWindow paints it at once instead of waiting
        // for the message queue.
        pane->Invalidate(TRUE);
        pane->UpdateWindow();
      }
  };
  link.frameProcessed = [this](long only) {
    // A value of 1 skips the analysis tools, while the ROI displays are refreshed in either case.
    if (only != 1) m_analysis.NotifyNewFrame();
    for (auto& w : m_roiDisplays) w->UpdateRoiImages();
  };
  link.roiDisplayClosed = [this](long index) {
    // Matches on the stored ROI index, not the position in the vector, because the two drift
    // apart: after ROI 1 of 0, 1, 2 closes, ROI 2 sits at position 1. Erasing also destroys the
    // window object.
    std::erase_if(m_roiDisplays, [index](const auto& w) { return w->m_nRoiIndex == index; });
  };
  link.roiRefresh = [this] {
    // The refresh is posted just for a visible window, so a hidden one costs no work.
    if (Visible(m_analysis.roiStatistics)) m_analysis.roiStatistics.PostMessage(WM_ANALYSIS_REFRESH);
  };
  link.markerPixel = [this](int x, int y) { m_analysis.NotifyPoint(x, y); };
  // A changed ROI reaches the ROI statistics window shown or not.
  link.roiChanged = [this] {
    if (m_analysis.roiStatistics.m_hWnd) m_analysis.roiStatistics.PostMessage(WM_ANALYSIS_NEW_FRAME);
  };
  link.measureLine = [this](const IRegion& pixels) {
    if (m_analysis.measureLength.m_bActive)
      m_analysis.measureLength.UpdateLength(pixels.left, pixels.top, pixels.right, pixels.bottom);
  };
  link.pixelCaptureHit = [this] { m_analysis.pixelCapture.ShowCapturePoint(); };
  link.pixelCaptureList = [this] { m_analysis.pixelCapture.RefreshList(); };
  link.pixelCaptureFinished = [this] {
    if (m_analysis.pixelCapture.m_hWnd) m_analysis.pixelCapture.EnableControls();
  };

  // The pixel goes in as the dialog's starting value and is written back on OK; on false the
  // caller's pixel is untouched.
  TheViewDialogs().gotoPixel = [this](int maxColumn, int maxRow, IPoint& pixel) {
    CPagePixelSetting dialog(SheetEnv(), this);
    dialog.maxX = maxColumn;
    dialog.maxY = maxRow;
    dialog.x = pixel.x;
    dialog.y = pixel.y;
    if (dialog.DoModal() != IDOK) return false;
    pixel.x = dialog.x;
    pixel.y = dialog.y;
    return true;
  };
  TheViewDialogs().imagesChanged = [this] {
    m_analysis.NotifyDisplayChanged();
    if (m_analysis.pixelViewer.m_bActive) m_analysis.pixelViewer.RefreshTable();
  };
  // With the image gone, the tools' point goes back to 0, 0.
  TheViewDialogs().imageBlanked = [this] { m_analysis.NotifyPoint(0, 0); };
}

// Finds the window behind a command ID. The ROI displays are looked up apart from the table
// because their number varies: the first one stands for the group, and the result is null when
// none is open or the ID is unknown.
CWnd* CMainFrame::ToolWindow(unsigned id) {
  const std::pair<unsigned, CWnd*> windows[] = {
      {ID_PROFILE_X, &m_wndProfileX},
      {ID_PROFILE_Y, &m_wndProfileY},
      {ID_IMAGE_ANALYTICS, &m_analysis.histogram},
      {ID_ADVANCED_HISTOGRAM, &m_analysis.advancedHistogram},
      {ID_DATA_GRID, &m_analysis.pixelViewer},
      {ID_ROI_ANALYTICS, &m_analysis.roiStatistics},
      {ID_MEASURE, &m_analysis.measureLength},
      {ID_PIXEL_CAPTURE, &m_analysis.pixelCapture},
      {ID_SEND_COMMAND, &m_dlgRegister},
      {ID_ROI_BAD_PIXEL, &m_analysis.roiBadPixels},
      {ID_BAD_PIXEL_STATISTICS, &m_analysis.badPixels},
      {ID_CHECK_SIGNAL, &m_dlgCheckSignal},
  };
  for (const auto& [command, window] : windows)
    if (command == id) return window;
  if (id == ID_ROI_DISPLAY && !m_roiDisplays.empty()) return m_roiDisplays.front().get();
  return nullptr;
}

// Closes all ROI displays if there are any, otherwise asks for the regions and opens one window
// for each. An empty m_roiDisplays is what marks the feature as off, also for the menu's check
// mark.
void CMainFrame::ToggleRoiDisplays() {
  if (!m_roiDisplays.empty()) {
    m_roiDisplays.clear();
    return;
  }
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  CROIParameterDlg table(this);
  {
    // The lock covers just the reading of the size. Held across DoModal, it would block everything
    // else that needs the frame for as long as the dialog is open.
    std::lock_guard<std::mutex> frame(doc->imageLock);
    if (doc->rawImage) {
      table.m_nImageWidth = doc->rawImage->width;
      table.m_nImageHeight = doc->rawImage->height;
    }
  }
  if (table.DoModal() == IDOK) {
    const int count = static_cast<int>(table.m_rois.size());
    for (int i = 0; i < count; ++i) {
      auto w = std::make_unique<CROIDisplayDlg>(*this);
      w->m_nRoiIndex = i;
      w->m_nRoiCount = count;
      w->m_roi = table.m_rois[i];
      // Display settings belong to the document, so a change made from one ROI window is pushed to
      // all of them.
      w->runDisplaySetting = [this] {
        if (CGrabstudioDoc* d = Document()) CDisplaySetting(d, this, DialogFont()).DoModal();
        PushDisplaySettingsToRoiWindows();
      };
      // A window that fails to open is dropped here and destroyed, so the indices in the vector
      // may have gaps while the ROI count stays that of the table.
      if (w->Open(this)) m_roiDisplays.push_back(std::move(w));
    }
  }
  PushDisplaySettingsToRoiWindows();
}

// Copies the document's display state into each ROI window, then rebuilds its images. It has to
// run again after such a setting changes, because the windows hold copies.
void CMainFrame::PushDisplaySettingsToRoiWindows() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  const GeneralSettings& g = doc->General();
  for (auto& w : m_roiDisplays) {
    CGrabstudioROIWnd& r = *w->m_pRoiWnd;
    // A pattern of 0 tells the ROI window that Bayer conversion is off, whatever pattern is still
    // stored in the settings.
    r.bayerPattern = g.bayerEnabled ? g.bayerPattern : 0;
    r.pixelFormatCode = g.pixelBits;
    r.colourLayout = g.imageType;
    r.adaptive = doc->adaptive;
    r.eightBitWindow = doc->eightBitWindow;
    r.bitRangeLsb = doc->bitRangeLsb;
    // Preparation follows the field assignments and precedes the update, so the images are drawn
    // with the new format.
    w->PrepareRoiImages();
    w->UpdateRoiImages();
  }
}

// Empties the tables that RegisterToolCommands filled, so that no callback can reach the frame
// through a stale this.
void CMainFrame::ReleaseToolCommands() {
  ToolCommands().clear();
  TheAnalysisLink() = {};
  TheViewDialogs() = {};
}

// Installs a callback that offers incoming frames to m_frameQueue. The shape is captured by value
// at this moment, so a changed image format needs another call.
void CMainFrame::TapFramesForStatistics() {
  CGrabstudioDoc* doc = Document();
  if (!doc) return;
  ImageBuffer* image = doc->rawImage;
  if (!image || IsImageBufferEmpty(image)) {
    // Without a usable buffer the tap is removed, or an earlier one would go on reading frames
    // with an outdated shape.
    doc->grab.frameTap = nullptr;
    return;
  }
  const analysis::FrameView shape = ViewOf(image);
  // The cast comes first so that the product is formed in size_t: 32768 by 32768 pixels with 3
  // channels of 2 bytes make 6,442,450,944 bytes, more than an int holds.
  const size_t need = static_cast<size_t>(shape.width) * shape.channels * shape.sampleBytes() * shape.height;
  doc->grab.frameTap = [this, shape, need](const void* address, uint32_t bytes) {
    // A frame shorter than the captured shape is skipped, as the view would read past its end. For
    // 640 by 480 pixels with one channel of one byte, the limit is 307,200 bytes; extra bytes are
    // ignored.
    if (bytes < need) return;
    m_frameQueue.Offer(analysis::PackedView(address, shape.width, shape.height, shape.channels, shape.bits));
  };
}

// ---- AnalysisHost --------------------------------------------------------------

namespace {
std::mutex g_noFrameLock;  // the lock handed out while there is no document
}

// Gives callers a mutex they can lock without asking whether a document exists. It is returned
// unlocked, and RawFrame does not lock it either.
std::mutex& CMainFrame::FrameLock() {
  CGrabstudioDoc* doc = Document();
  return doc ? doc->imageLock : g_noFrameLock;
}

ImageBuffer* CMainFrame::RawFrame() {
  CGrabstudioDoc* doc = Document();
  return doc ? doc->rawImage : nullptr;
}

bool CMainFrame::ShowsConvertedImage() {
  CGrabstudioView* view = View();
  if (!view) return false;
  // The comparison is by address: the image counts as converted when the window draws from a
  // buffer other than the raw one.
  const ImageBuffer* shown = view->ImageWindow().GetDisplaySource();
  return shown && shown != RawFrame();
}

const ImageBuffer* CMainFrame::DisplayImage() {
  CGrabstudioView* view = View();
  const ImageBuffer* shown = view ? view->ImageWindow().GetDisplaySource() : nullptr;
  // Falls back to the raw frame, so the result is null only if that is missing too.
  return shown ? shown : RawFrame();
}

CFont* CMainFrame::DialogFont() { return &App().appFont; }

void CMainFrame::CreateAppFont(CFont& font, int size) { App().CreateAppFont(font, size); }

// The tools measure on the scale of the camera's samples: the bits of one
// pixel over all its components (30 for three 10-bit ones), not the 16-bit
// words the frame buffer stores them in, and the image type tells three
// 16-bit components (type 1 or 3) from four 12-bit ones at 48 bits.
int CMainFrame::BufferBits() {
  CGrabstudioDoc* doc = Document();
  return doc ? doc->General().pixelBits : 8;
}

int CMainFrame::ColorCode() {
  CGrabstudioDoc* doc = Document();
  return doc ? doc->General().imageType : 0;
}

// SendMessage returns after the stop command has been handled, so the caller continues with that
// work done.
void CMainFrame::StopGrab() { SendMessage(WM_COMMAND, ID_GRAB_STOP); }

bool CMainFrame::GrabUnderWay() {
  CGrabstudioDoc* doc = Document();
  // The idle flags are inverted: 0 means the operation is still running. One of the three
  // conditions is enough.
  return doc && (doc->stopIdle == 0 || doc->callbacksRegistered || doc->grabOnceIdle == 0);
}

void CMainFrame::CenterOnImagePoint(int x, int y) {
  if (CGrabstudioView* view = View()) view->ImageWindow().CenterOnImagePoint(x, y);
}

void CMainFrame::FocusImageWindow() {
  if (CGrabstudioView* view = View()) view->ImageWindow().SetFocus();
}

void CMainFrame::PostImagePaint() {
  if (CGrabstudioView* view = View(); view && view->ImageWindow().m_hWnd) view->ImageWindow().PostMessage(WM_PAINT);
}

analysis::PixelRect CMainFrame::RoiRect() {
  CGrabstudioView* view = View();
  if (!view) return {};
  const IRect r = view->ImageWindow().GetRoiImageRect();
  return {r.left, r.top, r.right, r.bottom};
}

bool CMainFrame::SetRoiRect(int x, int y, int width, int height, bool whole) {
  CGrabstudioView* view = View();
  return view && view->ImageWindow().SetRoiRect(x, y, width, height, whole);
}

// Reports the visible part of the image twice, as the range's own points and as image pixels. The
// four outputs are written just before true is returned; on false they keep their old values.
bool CMainFrame::VisiblePixelRange(POINT& first, POINT& end, POINT& firstPixel, POINT& endPixel) {
  CGrabstudioView* view = View();
  if (!view) return false;
  CGrabstudioMainWnd& w = view->ImageWindow();
  const CRect client = w.Client();
  if (!w.view.IsImageVisible(client.Width(), client.Height())) return false;
  IPoint a, b;
  DPoint exactA, exactB;
  w.view.GetVisiblePixelRange(client.Width(), client.Height(), a, b, exactA, exactB);
  first = {a.x, a.y};
  end = {b.x, b.y};
  int W = 0, H = 0;
  w.GetImageSize(W, H);
  // The pixels are mapped from the fractional corners, not from a and b, so that integer rounding
  // does not enter the mapping.
  const IPoint pa = w.view.MapToImage(W, H, exactA.x, exactA.y), pb = w.view.MapToImage(W, H, exactB.x, exactB.y);
  firstPixel = {pa.x, pa.y};
  endPixel = {pb.x, pb.y};
  return true;
}

POINT CMainFrame::MapPointToImage(POINT window) {
  CGrabstudioView* view = View();
  // Without a view there is nothing to map by, and the point comes back unchanged.
  if (!view) return window;
  int W = 0, H = 0;
  view->ImageWindow().GetImageSize(W, H);
  const IPoint p = view->ImageWindow().view.MapPointToImage(W, H, window.x, window.y);
  return {p.x, p.y};
}

POINT CMainFrame::ClickPoint() {
  CGrabstudioView* view = View();
  if (!view) return {0, 0};
  const IPoint m = view->ImageWindow().view.marker;
  return {m.x, m.y};
}

SIZE CMainFrame::ImageWindowSize() {
  CGrabstudioView* view = View();
  if (!view) return {0, 0};
  const CRect client = view->ImageWindow().Client();
  return {client.Width(), client.Height()};
}

bool CMainFrame::AdaptiveDepth() {
  CGrabstudioDoc* doc = Document();
  // Having no document counts as adaptive, so here the fallback is true, unlike in the other
  // queries.
  return !doc || doc->adaptive;
}

int CMainFrame::BitRangeLsb() {
  CGrabstudioDoc* doc = Document();
  return doc ? doc->bitRangeLsb : 0;
}

}  // namespace grabstudio
