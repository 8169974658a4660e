/*
 * Hosts the image window as a child that fills the view, and carries out the zoom, value format,
 * display mode and pixel commands on it. Menu ids are turned into values by small tables, and the
 * same lookups serve the commands and the check marks, so the two agree. Most handlers change the
 * image window's view state and then invalidate it. OnInitialUpdate lends the document pointers
 * into the image window, which OnDestroy takes back before that window goes.
 */
#include "GrabstudioView.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "DisplaySetting.h"
#include "command_ids.h"
#include "grabstudio_doc.h"
#include "image_buffer.h"

namespace grabstudio {

using namespace mfc;

bool g_bBasicMode = true;

// The one shared set of callbacks, made on the first call. An entry may be unset, so each use in
// this code tests it before calling.
ViewDialogs& TheViewDialogs() {
  static ViewDialogs dialogs;
  return dialogs;
}

namespace {
constexpr UINT kImageWindowId = 0x40001;
// The USB device interface class: cameras plugged in or out.
constexpr GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
// Separates a right click, which opens the menu, from a longer hold of the right button, which
// does not.
constexpr auto kContextMenuHold = std::chrono::milliseconds(350);

struct ZoomCommand {
  UINT id;
  double zoom;
};
constexpr ZoomCommand kFixedZooms[] = {
    {ID_ORIGINAL_SIZE, 1},
    {ID_ORIGINAL_SIZE2, 1},
    {ID_MAXIMIZATION, 384},
    {ID_MAXIMUM_IMAGE, 384},
    {32857, 2},
    {32858, 4},
    {32859, 8},
    {32860, 16},
    {32861, 32},
    {32862, 0.5},
    {32863, 0.25},
    {32864, 0.125},
    {32865, 0.0625},
    {32866, 0.03125},
};
struct ModeCommand {
  UINT id;
  int format;
};
// The formats are the numbers stored in view.displayFormat. A command missing here is ignored by
// OnDisplayMode.
constexpr ModeCommand kModes[] = {
    {ID_SHOW_RGB, 0},   {ID_SHOW_BLUE, 1},
    {ID_SHOW_GREEN, 2}, {ID_SHOW_RED, 3},
    {ID_SHOW_CLEAR, 4}, {33008, 5},
    {33009, 6},         {33010, 7},
    {33011, 8},         {ID_SHOW_YCRCB, 9},
    {ID_SHOW_Y, 10},    {ID_SHOW_CR, 11},
    {ID_SHOW_CB, 12},   {ID_SHOW_YCRCB_RGB, 13},
};
}  // namespace

// Zero marks an id that is not in the table. OnFixedZoom passes the result on without a test, so
// every command in the id ranges of the message map needs an entry.
double FixedZoomFor(unsigned id) {
  for (const ZoomCommand& z : kFixedZooms)
    if (z.id == id) return z.zoom;
  return 0;
}

// Any id other than the two number formats switches the values off, ID_NO_VALUES included.
int DataFormatFor(unsigned id) {
  return id == ID_DECIMAL ? kDecimal : id == ID_HEXADECIMAL ? kHexadecimal : kNoValues;
}

// The failure value is -1 because 0 is a real format, the one for ID_SHOW_RGB.
int DisplayFormatFor(unsigned id) {
  for (const ModeCommand& m : kModes)
    if (m.id == id) return m.format;
  return -1;
}

IMPLEMENT_DYNCREATE(CGrabstudioView, CView)

BEGIN_MESSAGE_MAP(CGrabstudioView, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_WM_RBUTTONUP()
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_COMMAND(ID_ZOOM_FIT, OnZoomFit)
ON_COMMAND(ID_ZOOM_FIT2, OnZoomFit)
ON_UPDATE_COMMAND_UI(ID_ZOOM_FIT, OnUpdateZoomFit)
ON_UPDATE_COMMAND_UI(ID_ZOOM_FIT2, OnUpdateZoomFit)
ON_COMMAND_RANGE(ID_ZOOM_X2, ID_ZOOM_1_32, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_X2, ID_ZOOM_1_32, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_MAXIMIZATION, ID_ORIGINAL_SIZE2, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_MAXIMIZATION, ID_ORIGINAL_SIZE2, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_MAXIMUM_IMAGE, ID_MAXIMUM_IMAGE, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_MAXIMUM_IMAGE, ID_MAXIMUM_IMAGE, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_ORIGINAL_SIZE, ID_ORIGINAL_SIZE, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_ORIGINAL_SIZE, ID_ORIGINAL_SIZE, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_HEXADECIMAL, ID_DECIMAL, OnDataFormat)
ON_UPDATE_COMMAND_UI_RANGE(ID_HEXADECIMAL, ID_DECIMAL, OnUpdateDataFormat)
ON_COMMAND_RANGE(ID_NO_VALUES, ID_NO_VALUES, OnDataFormat)
ON_UPDATE_COMMAND_UI_RANGE(ID_NO_VALUES, ID_NO_VALUES, OnUpdateDataFormat)
ON_COMMAND_RANGE(ID_SHOW_RGB, ID_SHOW_RGB, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_RGB, ID_SHOW_RGB, OnUpdateDisplayMode)
ON_COMMAND_RANGE(ID_SHOW_BLUE, ID_SHOW_BLUE, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_BLUE, ID_SHOW_BLUE, OnUpdateDisplayMode)
ON_COMMAND_RANGE(ID_SHOW_GREEN, ID_SHOW_GREEN, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_GREEN, ID_SHOW_GREEN, OnUpdateDisplayMode)
ON_COMMAND_RANGE(ID_SHOW_RED, ID_SHOW_RED, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_RED, ID_SHOW_RED, OnUpdateDisplayMode)
ON_COMMAND_RANGE(ID_SHOW_CLEAR, ID_SHOW_CLEAR, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_CLEAR, ID_SHOW_CLEAR, OnUpdateDisplayMode)
ON_COMMAND_RANGE(ID_SHOW_CHANNEL0, ID_SHOW_Y, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_CHANNEL0, ID_SHOW_Y, OnUpdateDisplayMode)
ON_COMMAND(ID_DISPLAY_SETTING, OnDisplaySetting)
ON_COMMAND(ID_GOTO_PIXEL, OnGotoPixel)
ON_COMMAND(ID_BLANK_IMAGE, OnBlankImage)
ON_UPDATE_COMMAND_UI(ID_BLANK_IMAGE, OnUpdateBlankImage)
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
END_MESSAGE_MAP()

CGrabstudioView::CGrabstudioView() = default;
CGrabstudioView::~CGrabstudioView() = default;

// Gives null both when no document is attached and when it is of another type, so callers have to
// test the result.
CGrabstudioDoc* CGrabstudioView::GetWorkbenchDocument() const {
  return dynamic_cast<CGrabstudioDoc*>(GetDocument());
}

BOOL CGrabstudioView::PreCreateWindow(CREATESTRUCT& cs) {
  // Double clicks, a whole repaint on every size change, the arrow cursor and
  // a pale yellow background wherever the image window leaves the view bare.
  const CBrush background(RGB(255, 255, 183));
  cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(background.GetSafeHandle()), nullptr);
  return CView::PreCreateWindow(cs);
}

int CGrabstudioView::OnCreate(CREATESTRUCT* cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  // Created with an empty rectangle; OnSize gives it the view's size later. Returning -1 makes the
  // creation of the view fail.
  if (!imageWindow_.Create(nullptr, nullptr,
                           WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                           CRect(0, 0, 0, 0), this, kImageWindowId))
    return -1;
  DEV_BROADCAST_DEVICEINTERFACE filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kUsbDeviceInterface;
  // A failed registration leaves a null handle and does not stop the view from opening; OnDestroy
  // tests for it.
  deviceNotify_ = RegisterDeviceNotification(GetSafeHwnd(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  return 0;
}

void CGrabstudioView::OnInitialUpdate() {
  if (CGrabstudioDoc* doc = GetWorkbenchDocument()) {
    imageWindow_.SetDocument(doc);
    // These point at members of the image window, so they hold only as long as this view does.
    doc->imageWindow = &imageWindow_.notices;
    doc->imagePainting = &imageWindow_.painting;
  }
  CView::OnInitialUpdate();
}

void CGrabstudioView::OnDestroy() {
  // The document lets go of the image window before it is destroyed, so that code which reads
  // these pointers afterwards finds null.
  if (CGrabstudioDoc* doc = GetWorkbenchDocument()) {
    doc->imageWindow = nullptr;
    doc->imagePainting = nullptr;
  }
  if (deviceNotify_) UnregisterDeviceNotification(std::exchange(deviceNotify_, nullptr));
  imageWindow_.DestroyWindow();
  CView::OnDestroy();
}

void CGrabstudioView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  // A minimised view reports a size of zero, and a size can arrive before the child exists; in
  // both cases the image window is left alone.
  if (cx > 0 && cy > 0 && imageWindow_.m_hWnd)
    imageWindow_.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
}

void CGrabstudioView::OnPaint() {
  // Constructing the paint context validates the view even though nothing is drawn with it;
  // without that, Windows would keep sending paint messages.
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // Two sizes in a row make the image window lay itself out again.
  imageWindow_.SetWindowPos(nullptr, 0, 0, rc.Width() + 1, rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
  imageWindow_.SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

// Lays the image out again without recentring it, for when the pixels or the image size have
// changed, and then tells the other dialogs through their callback.
void CGrabstudioView::RefreshImageViews() {
  imageWindow_.ResetZoom(false);
  imageWindow_.Invalidate(TRUE);
  if (TheViewDialogs().imagesChanged) TheViewDialogs().imagesChanged();
}

// The path of all zoom commands in this view. Asking for 384 while it is already in force just
// repaints.
void CGrabstudioView::SetZoom(double zoom) {
  CGrabstudioMainWnd& w = imageWindow_;
  if (zoom == 384 && w.view.zoom == 384) {
    w.Invalidate(TRUE);
    return;
  }
  // The old zoom must be saved before it is overwritten, since ApplyZoom scales the region by
  // their quotient: from 2 to 4 the ratio is 2.
  w.view.previousZoom = w.view.zoom;
  w.view.zoom = std::min(zoom, kMaxZoom);
  w.ApplyZoom(false);
  w.Invalidate(FALSE);
}

void CGrabstudioView::OnZoomIn() {
  SetZoom(ZoomStepUp(imageWindow_.view.zoom));
  imageWindow_.SetFocus();
}

void CGrabstudioView::OnZoomOut() {
  SetZoom(ZoomStepDown(imageWindow_.view.zoom));
  imageWindow_.SetFocus();
}

void CGrabstudioView::OnZoomFit() {
  int W, H;
  imageWindow_.GetImageSize(W, H);
  // An empty image has no fitting zoom, so the command does nothing.
  if (W <= 0 || H <= 0) return;
  CRect outer;
  imageWindow_.GetWindowRect(&outer);
  SetZoom(FitZoom(W, H, outer.Width(), outer.Height()));
  // Aligning comes after SetZoom, because the position depends on the image's size at the new
  // zoom.
  imageWindow_.view.AlignToRect(0, 0, outer.Width(), outer.Height());
}

void CGrabstudioView::OnUpdateZoomFit(CCmdUI* ui) {
  int W, H;
  imageWindow_.GetImageSize(W, H);
  const CRect c = imageWindow_.Client();
  const double fit = ClientFitZoom(W, H, c.Width(), c.Height());
  // If no positive fit can be computed, the check mark is left as it is.
  if (fit > 0) ui->SetCheck(imageWindow_.view.zoom == fit);
}

void CGrabstudioView::OnFixedZoom(UINT id) { SetZoom(FixedZoomFor(id)); }
void CGrabstudioView::OnUpdateFixedZoom(CCmdUI* ui) {
  // Exact comparison works for the table's values, as they are powers of two or whole numbers,
  // which a double holds without rounding; 1/32 is exactly 0.03125.
  ui->SetCheck(imageWindow_.view.zoom == FixedZoomFor(ui->m_nID));
}

void CGrabstudioView::OnDataFormat(UINT id) {
  imageWindow_.view.dataFormat = DataFormatFor(id);
  imageWindow_.Invalidate(FALSE);
  // The frame is told by a posted notice, so this handler does not wait for the marker display to
  // be refreshed.
  if (CGrabstudioDoc* doc = GetWorkbenchDocument()) PostNotice(doc->mainFrame, WM_UPDATE_MARKER);
}

void CGrabstudioView::OnUpdateDataFormat(CCmdUI* ui) {
  const int format = DataFormatFor(ui->m_nID);
  ui->SetCheck(imageWindow_.view.dataFormat == format);
}

// In basic mode only the formats up to kShowClear are accepted and the layout stays as it is.
// Otherwise a one-channel frame may change its shown size with the mode, so the order of
// resetting, switching and painting below matters.
void CGrabstudioView::OnDisplayMode(UINT id) {
  const int format = DisplayFormatFor(id);
  CGrabstudioDoc* doc = GetWorkbenchDocument();
  if (format < 0 || !doc) return;
  ImageViewState& v = imageWindow_.view;
  if (g_bBasicMode) {
    if (format > kShowClear) return;
    v.displayFormat = format;
    imageWindow_.Invalidate(TRUE);
    return;
  }
  const bool oneChannel = doc->rawImage && doc->rawImage->channels == 1;
  // The shown image changes size between the quad-channel group and modes
  // 0-4: recentred first, laid out for the new mode's image by the paint.
  const bool intoQuad = IsQuadChannelFormat(format) && !IsQuadChannelFormat(v.displayFormat);
  const bool outOfQuad = format <= kShowClear && IsQuadChannelFormat(v.displayFormat);
  // Runs while the old format is still set, so this reset works on the layout of the old mode.
  if (oneChannel && (intoQuad || outOfQuad)) imageWindow_.ResetZoom(true);
  v.displayFormat = format;
  imageWindow_.Invalidate(FALSE);
  imageWindow_.UpdateWindow();  // the new mode is painted at once
  // UpdateWindow paints before it returns, so this second reset asks for the image size with the
  // new mode already shown, and the region's window corners follow it.
  imageWindow_.ResetZoom(false);
  imageWindow_.Invalidate(FALSE);
  if (TheViewDialogs().imagesChanged) TheViewDialogs().imagesChanged();
}

// Decides from the current frame which modes make sense. Here a grey frame has one channel and
// image type 0. The item is checked by the format in use, even when it is disabled.
void CGrabstudioView::OnUpdateDisplayMode(CCmdUI* ui) {
  const int format = DisplayFormatFor(ui->m_nID);
  CGrabstudioDoc* doc = GetWorkbenchDocument();
  if (!doc || !doc->rawImage) return;
  const int channels = doc->rawImage->channels;
  const GeneralSettings& g = doc->General();
  const bool oneChannel = channels == 1, grey = oneChannel && g.imageType == 0;
  const bool bayer = g.bayerEnabled && g.bayerPattern != 0 && !IsImageBufferEmpty(doc->colourImage);
  bool enabled = true;
  if (format == kShowRgb) {
    enabled = !(g_bBasicMode && grey);
    if (!g_bBasicMode && oneChannel)
      ui->SetText(bayer ? "Bayer" : "Gray");
    else
      ui->SetText("RGB");
  } else if (format <= kShowRed) {
    // Outside basic mode a grey frame still offers blue, green and red if Bayer is enabled with a
    // pattern and a colour image exists; in basic mode it does not.
    enabled = g_bBasicMode ? !grey : (oneChannel && bayer) || !grey;
  } else if (format == kShowClear) {
    // Needs image type 2 or 4, or four channels. Outside basic mode a one-channel frame is refused
    // even if its type matches.
    enabled =
        (g.imageType == 2 || g.imageType == 4 || channels == 4) && !(oneChannel && !g_bBasicMode);
  } else if (IsQuadChannelFormat(format)) {
    // The quad-channel formats need a frame with one channel, and the formats after them need more
    // than one, so the two groups are never enabled together.
    enabled = oneChannel;
  } else {
    enabled = !oneChannel;
  }
  ui->Enable(enabled);
  ui->SetCheck(imageWindow_.view.displayFormat == format);
}

void CGrabstudioView::OnDisplaySetting() {
  CGrabstudioDoc* doc = GetWorkbenchDocument();
  if (!doc) return;
  CDisplaySetting dialog(doc, this, imageWindow_.host ? imageWindow_.host->DialogFont() : nullptr);
  dialog.DoModal();
  // DoModal returns once the dialog is closed. The repaint follows whatever button ended it, and
  // after Cancel it shows the unchanged settings.
  Invalidate(FALSE);
  imageWindow_.Invalidate(FALSE);
  // The line-profile panes show the new depth too.
  if (imageWindow_.host) imageWindow_.host->RedrawProfiles();
}

void CGrabstudioView::OnGotoPixel() {
  CGrabstudioDoc* doc = GetWorkbenchDocument();
  if (!doc || !doc->rawImage || !TheViewDialogs().gotoPixel) return;
  // The pixel goes in as the marker's position and comes back as the user's choice. The limits are
  // the last valid indices, so a frame 640 pixels wide passes 639. A false answer leaves the view
  // where it was.
  IPoint pixel = imageWindow_.MarkerPixel();
  if (!TheViewDialogs().gotoPixel(doc->rawImage->width - 1, doc->rawImage->height - 1, pixel))
    return;
  imageWindow_.CenterOnImagePoint(pixel.x, pixel.y);
  imageWindow_.SetFocus();
}

void CGrabstudioView::OnBlankImage() {
  CGrabstudioDoc* doc = GetWorkbenchDocument();
  if (!doc || !doc->rawImage || !doc->rawImage->data) return;
  {
    // The lock covers the fill alone. The image window gives out this same lock with the images,
    // so holding it through the callback and the refresh could block code that takes it there.
    std::lock_guard guard(doc->imageLock);
    // Sets each byte, not each sample, to 3: an 8-bit sample becomes 3 and a 16-bit one 3 * 256 +
    // 3 = 771.
    std::memset(doc->rawImage->data, 3, doc->rawImage->byteSize);
  }
  if (TheViewDialogs().imageBlanked) TheViewDialogs().imageBlanked();
  doc->PostImageNotices();
  RefreshImageViews();
}

void CGrabstudioView::OnUpdateBlankImage(CCmdUI* ui) {
  // Blanking is offered only while the document has no callbacks registered and the image window
  // has a document.
  ui->Enable(!GetWorkbenchDocument()
                 ? FALSE
                 : !GetWorkbenchDocument()->callbacksRegistered && imageWindow_.GetDocument());
}

// Any device arriving or leaving: the frame binds the document's panes again.
LRESULT CGrabstudioView::OnDeviceChange(WPARAM, LPARAM) {
  // Sent and not posted, so the panes are bound again before this handler returns.
  if (CFrameWnd* frame = GetParentFrame()) frame->SendMessage(WM_BIND_PANES);
  return TRUE;
}

// Takes screen coordinates. Basic mode decides the menu first, whatever the Bayer setting; only
// outside it does that setting choose between the other two. Without an extended application
// object or a document no menu appears.
void CGrabstudioView::ShowContextMenu(CPoint screen) {
  auto* app = dynamic_cast<CWinAppEx*>(AfxGetApp());
  CGrabstudioDoc* doc = GetWorkbenchDocument();
  if (!app || !doc) return;
  const UINT menu = g_bBasicMode                  ? IDR_MENU_BASIC_VIEW
                    : doc->General().bayerEnabled ? IDR_MENU_BAYER_VIEW
                                                  : IDR_MENU_COLOUR_VIEW;
  app->GetContextMenuManager()->ShowPopupMenu(menu, screen.x, screen.y, this);
}

// The point of this message is already in screen coordinates, so it is passed on unconverted.
void CGrabstudioView::OnContextMenu(CWnd*, CPoint point) {
  if (imageWindow_.RightButtonHeld() < kContextMenuHold) ShowContextMenu(point);
}

// The point is in client coordinates and has to be converted first. The base class is not called,
// because the default handling of this message would send a context-menu message and open the menu
// a second time.
void CGrabstudioView::OnRButtonUp(UINT, CPoint point) {
  if (imageWindow_.RightButtonHeld() >= kContextMenuHold) return;
  ClientToScreen(&point);
  ShowContextMenu(point);
}

}  // namespace grabstudio
