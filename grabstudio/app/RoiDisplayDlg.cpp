/*
 * Runs one region's popup window around a hosted image window that holds the images and the view
 * state. PrepareRoiImages sizes the image buffers for the current raw frame, and UpdateRoiImages
 * then copies the region from a frame and asks for a repaint. The menu commands change the hosted
 * window's view and invalidate it, while the update handlers read the same view to check and
 * enable the items. The region index and count must be set before Open, because creation uses them
 * for the child's id, the caption and the tile. Both image functions take the frame lock before
 * the image lock.
 */
#include "RoiDisplayDlg.h"

#include <mutex>

#include "GrabstudioApp.h"
#include "GrabstudioView.h"
#include "command_ids.h"

namespace grabstudio {

using namespace mfc;

namespace {

const char kTemplate[] = R"tpl(
511 DIALOGEX 0, 0, 320, 240
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME
CAPTION "ROI"
FONT 8, "MS Shell Dlg"
BEGIN
END
)tpl";

// Base of the hosted window's id; the region index is added, so region 3 gets 0x40013.
constexpr UINT kRoiWindowId = 0x40010;
constexpr UINT kContextMenu = 336;
constexpr auto kContextMenuHold = std::chrono::milliseconds(350);

// The display-mode items in menu order, with their texts under Bayer naming.
struct ModeItem {
  UINT id;
  const char* text;
  const char* bayerText;
};
constexpr ModeItem kModeItems[] = {{ID_SHOW_RGB, "RGB", "Bayer"},
                                   {ID_SHOW_RED, "Red", "Channel 0"},
                                   {ID_SHOW_GREEN, "Green", "Channel 1"},
                                   {ID_SHOW_BLUE, "Blue", "Channel 2"},
                                   {ID_SHOW_CLEAR, "Clear", "Channel 3"}};

void RegisterRoiDisplayResources() {
  LoadDialogTemplates(kTemplate);
  std::vector<MenuTemplateItem> modes;
  for (const ModeItem& m : kModeItems) modes.push_back({m.text, m.id});
  // The zoom items carry bare numbers, which reach OnFixedZoom only while they lie within
  // ID_ZOOM_X2 to ID_ZOOM_1_32 in the message map below.
  RegisterMenu(kContextMenu,
               {{"Context Menu",
                 0,
                 MF_POPUP,
                 {{"Display Setting...", ID_DISPLAY_SETTING},
                  {"Goto Pixel...", ID_GOTO_PIXEL},
                  {"Zoom Fit", ID_ZOOM_FIT2},
                  {"Original Size", ID_ORIGINAL_SIZE2},
                  {"Maximum Image", ID_MAXIMUM_IMAGE},
                  {"Blank Image", ID_BLANK_IMAGE},
                  {"Zoom In", 0, MF_POPUP, {{"X 2", 32857}, {"X 4", 32858}, {"X 8", 32859}, {"X 16", 32860}, {"X 32", 32861}}},
                  {"Zoom Out",
                   0,
                   MF_POPUP,
                   {{"X 1/2", 32862}, {"X 1/4", 32863}, {"X 1/8", 32864}, {"X 1/16", 32865}, {"X 1/32", 32866}}},
                  {"Data Format", 0, MF_POPUP, {{"Decimal ", ID_DECIMAL}, {"Hexadecimal", ID_HEXADECIMAL}, {"No", ID_NO_VALUES}}},
                  {"Display Mode", 0, MF_POPUP, std::move(modes)}}}});
}

}  // namespace

// Some ranges begin and end with the same id: the range form passes the id to the handler, which
// lets one handler serve commands whose ids do not adjoin.
BEGIN_MESSAGE_MAP(CROIDisplayDlg, CDialogEx)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_CONTEXTMENU()
ON_WM_INITMENUPOPUP()
ON_COMMAND(ID_ZOOM_FIT2, OnZoomFit)
ON_UPDATE_COMMAND_UI(ID_ZOOM_FIT2, OnUpdateZoomFit)
ON_COMMAND_RANGE(ID_ZOOM_X2, ID_ZOOM_1_32, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_X2, ID_ZOOM_1_32, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_ORIGINAL_SIZE2, ID_ORIGINAL_SIZE2, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_ORIGINAL_SIZE2, ID_ORIGINAL_SIZE2, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_MAXIMUM_IMAGE, ID_MAXIMUM_IMAGE, OnFixedZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_MAXIMUM_IMAGE, ID_MAXIMUM_IMAGE, OnUpdateFixedZoom)
ON_COMMAND_RANGE(ID_HEXADECIMAL, ID_DECIMAL, OnDataFormat)
ON_UPDATE_COMMAND_UI_RANGE(ID_HEXADECIMAL, ID_DECIMAL, OnUpdateDataFormat)
ON_COMMAND_RANGE(ID_NO_VALUES, ID_NO_VALUES, OnDataFormat)
ON_UPDATE_COMMAND_UI_RANGE(ID_NO_VALUES, ID_NO_VALUES, OnUpdateDataFormat)
ON_COMMAND_RANGE(ID_SHOW_RGB, ID_SHOW_CLEAR, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_RGB, ID_SHOW_CLEAR, OnUpdateDisplayMode)
ON_COMMAND_RANGE(ID_SHOW_RED, ID_SHOW_BLUE, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_RED, ID_SHOW_BLUE, OnUpdateDisplayMode)
ON_COMMAND(ID_GOTO_PIXEL, OnGotoPixel)
ON_COMMAND(ID_DISPLAY_SETTING, OnDisplaySetting)
ON_UPDATE_COMMAND_UI(ID_BLANK_IMAGE, OnUpdateBlankImage)
END_MESSAGE_MAP()

CROIDisplayDlg::CROIDisplayDlg(AnalysisHost& host)
    : CDialogEx(IDD_ROI_DISPLAY), m_pRoiWnd(std::make_unique<CGrabstudioROIWnd>()), host_(host) {}

// The window goes while this class's members still exist, since OnDestroy uses m_pRoiWnd.
CROIDisplayDlg::~CROIDisplayDlg() {
  if (m_hWnd) DestroyWindow();
}

bool CROIDisplayDlg::Open(CWnd* parent) {
  static std::once_flag once;
  // The template and menu are registered once for the whole program, however many region windows
  // open, and before Create looks the template up by its number.
  std::call_once(once, RegisterRoiDisplayResources);
  if (!Create(IDD_ROI_DISPLAY, parent)) return false;
  ShowWindow(SW_SHOW);
  return true;
}

int CROIDisplayDlg::OnCreate(CREATESTRUCT* cs) {
  if (CDialogEx::OnCreate(cs) == -1) return -1;
  // The child starts with an empty rectangle and gets its size from FitRoiWindow; if it cannot be
  // made, -1 makes the creation of the popup fail too.
  if (!m_pRoiWnd->Create(nullptr, "", WS_CHILD | WS_VISIBLE | 0x8000, CRect(0, 0, 0, 0), this,
                         kRoiWindowId + m_nRoiIndex))
    return -1;
  CString caption;
  caption.Format("ROI %d", m_nRoiIndex);
  SetWindowText(caption);
  return 0;
}

BOOL CROIDisplayDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  if (auto* app = dynamic_cast<CGrabstudioApp*>(AfxGetApp())) SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(app->appFont.m_hObject), TRUE);
  // The tile follows from the region's index, the number of regions and the usable screen size, so
  // siblings need the same count to fit together.
  const RoiTile t = TileOf(m_nRoiIndex, m_nRoiCount, GetSystemMetrics(SM_CXFULLSCREEN),
                           GetSystemMetrics(SM_CYFULLSCREEN));
  MoveWindow(t.x, t.y, t.width, t.height, TRUE);
  return TRUE;
}

void CROIDisplayDlg::FitRoiWindow() {
  CRect client;
  GetClientRect(&client);
  // A minimised window has an empty client area; the child then keeps its last size.
  if (m_pRoiWnd->m_hWnd && client.Width() >= 1 && client.Height() >= 1)
    m_pRoiWnd->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CROIDisplayDlg::OnPaint() {
  // The paint context validates the update region even though nothing is drawn here; without it
  // the paint message would keep coming back.
  CPaintDC dc(this);
  FitRoiWindow();
}

void CROIDisplayDlg::OnSize(UINT type, int cx, int cy) {
  CDialogEx::OnSize(type, cx, cy);
  if (cx >= 1 && cy >= 1) FitRoiWindow();
}

void CROIDisplayDlg::OnClose() {
  // Posted rather than sent, so the frame handles the notice only after this handler has returned
  // to the message loop. The region index travels in lParam.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_ROI_DISPLAY_CLOSED, 0, m_nRoiIndex);
  CDialogEx::OnClose();
}

void CROIDisplayDlg::OnDestroy() {
  CDialogEx::OnDestroy();
  if (m_pRoiWnd->m_hWnd) m_pRoiWnd->DestroyWindow();
}

void CROIDisplayDlg::PrepareRoiImages() {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  {
    // The frame lock keeps the raw frame in place while it is read, and the image lock guards the
    // region's buffers. Any code that needs both must take them in this order, or two threads
    // could block each other.
    std::lock_guard<std::mutex> frame(host_.FrameLock());
    std::lock_guard<std::mutex> images(w.imageLock);
    if (!PrepareRoiImage(host_.RawFrame(), m_roi, w.rawImage)) return;
    if (w.bayerPattern != 0) {
      const ImageBuffer& r = *w.rawImage;
      // The colour image has the region's full size with three channels, the plane image half of
      // each side: a region of 640 by 480 gives a plane of 320 by 240, and an odd side is rounded
      // down. If either allocation fails, the zoom reset below is skipped.
      if (!TryAllocImageBuffer(w.colourImage, r.bits, 3, r.width, r.height) ||
          !TryAllocImageBuffer(w.quadImage, r.bits, 1, r.width / 2, r.height / 2))
        return;
    } else {
      ReleaseImageBuffer(w.colourImage);
      ReleaseImageBuffer(w.quadImage);
    }
  }
  // Both locks are released by now, so the zoom reset runs without holding up whoever waits for
  // the frame.
  w.recompose = true;
  w.ResetZoom(true);
}

void CROIDisplayDlg::UpdateRoiImages() {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  std::string title;
  {
    std::lock_guard<std::mutex> frame(host_.FrameLock());
    std::lock_guard<std::mutex> images(w.imageLock);
    title = UpdateRoiImage(host_.RawFrame(), m_roi, m_nRoiIndex, w.rawImage);
  }
  // The caption text is made under the locks but set after them, because setting it sends a window
  // message.
  SetWindowText(title.c_str());
  w.recompose = true;
  if (w.m_hWnd) w.Invalidate(FALSE);
}

}  // namespace grabstudio

namespace grabstudio {

void CROIDisplayDlg::OnContextMenu(CWnd*, CPoint point) {
  // A right button held for 350 ms or longer opens no menu; a press of 200 ms does.
  if (m_pRoiWnd->RightButtonHeld() >= kContextMenuHold) return;
  if (auto* app = dynamic_cast<CWinAppEx*>(AfxGetApp()))
    app->GetContextMenuManager()->ShowPopupMenu(kContextMenu, point.x, point.y, this, TRUE);
}

// The window receives its menu's commands, so it also sets the items' states and texts.
void CROIDisplayDlg::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  if (!sysMenu) UpdateMenuItems(popup, this, FALSE);
}

const ImageBuffer* CROIDisplayDlg::ShownImage() const {
  const CGrabstudioROIWnd& w = *m_pRoiWnd;
  // Display format 0 shows the whole region; any other format of a Bayer region shows the
  // half-size plane, so callers must take the dimensions from the image returned here.
  const bool plane = w.bayerPattern != 0 && !IsImageBufferEmpty(w.colourImage) && w.view.displayFormat != 0;
  const ImageBuffer* shown = plane ? w.quadImage : w.rawImage;
  return IsImageBufferEmpty(shown) ? nullptr : shown;
}

bool CROIDisplayDlg::BayerNaming() const {
  const CGrabstudioROIWnd& w = *m_pRoiWnd;
  return !host_.ToolbarReduced() && w.bayerPattern != 0 && !IsImageBufferEmpty(w.colourImage);
}

void CROIDisplayDlg::SetZoom(double zoom) {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  // Asking for the maximum again only repaints, which leaves previousZoom and the scroll position
  // as they are.
  if (zoom == kMaxZoom && w.view.zoom == kMaxZoom) {
    w.Invalidate(TRUE);
    return;
  }
  // The old factor has to be saved before the new one replaces it. The zoom is then applied with
  // the client area's centre, (400, 300) for a client of 800 by 600.
  w.view.previousZoom = w.view.zoom;
  w.view.zoom = std::min(zoom, kMaxZoom);
  const CRect c = w.Client();
  w.view.ApplyZoom(c.Width() / 2.0, c.Height() / 2.0);
  w.UpdateScrollBars();
  w.Invalidate(FALSE);
}

void CROIDisplayDlg::OnFixedZoom(UINT id) { SetZoom(FixedZoomFor(id)); }
// The factors are compared exactly, so a fitted zoom that lies between the fixed steps checks none
// of these items.
void CROIDisplayDlg::OnUpdateFixedZoom(CCmdUI* ui) { ui->SetCheck(m_pRoiWnd->view.zoom == FixedZoomFor(ui->m_nID)); }

void CROIDisplayDlg::OnZoomFit() {
  const ImageBuffer* shown = ShownImage();
  if (!shown) return;
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  CRect outer;
  // The fit is measured on the outer rectangle, which stays the same when scroll bars appear or
  // vanish, unlike the client area.
  w.GetWindowRect(&outer);
  w.view.previousZoom = w.view.zoom;
  w.view.zoom = ZoomFitFactor(outer.Width(), outer.Height(), shown->width, shown->height);
  const CRect c = w.Client();
  w.view.ApplyZoom(c.Width() / 2.0, c.Height() / 2.0);
  w.view.AlignToRect(0, 0, outer.Width(), outer.Height());
  w.UpdateScrollBars();
  w.Invalidate(FALSE);
}

void CROIDisplayDlg::OnUpdateZoomFit(CCmdUI* ui) {
  const ImageBuffer* shown = ShownImage();
  if (!shown) return;
  const CRect c = m_pRoiWnd->Client();
  ui->SetCheck(ZoomFitChecked(m_pRoiWnd->view.zoom, c.Width(), c.Height(), shown->width, shown->height));
}

void CROIDisplayDlg::OnDataFormat(UINT id) {
  m_pRoiWnd->view.dataFormat = DataFormatFor(id);
  m_pRoiWnd->Invalidate(TRUE);
}

void CROIDisplayDlg::OnUpdateDataFormat(CCmdUI* ui) {
  ui->SetCheck(m_pRoiWnd->view.dataFormat == DataFormatFor(ui->m_nID));
}

void CROIDisplayDlg::OnDisplayMode(UINT id) {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  const int mode = DisplayFormatFor(id);
  if (mode < 0) return;
  // Going between format 0 and a channel swaps the full-size image for the half-size plane, so
  // under Bayer naming the zoom is reset. Going from one channel to another keeps the image size
  // and the zoom.
  const bool planeChanges = (w.view.displayFormat == 0) != (mode == 0);
  const bool bayer = BayerNaming();
  w.view.displayFormat = mode;
  w.recompose = true;
  if (bayer && planeChanges) w.ResetZoom(true);
  w.Invalidate(TRUE);
}

void CROIDisplayDlg::OnUpdateDisplayMode(CCmdUI* ui) {
  const CGrabstudioROIWnd& w = *m_pRoiWnd;
  const ModeItem* item = nullptr;
  for (const ModeItem& m : kModeItems)
    if (m.id == ui->m_nID) item = &m;
  if (!item) return;
  const bool current = w.view.displayFormat == DisplayFormatFor(ui->m_nID);
  if (BayerNaming()) {
    ui->SetText(item->bayerText);
    ui->Enable(TRUE);
    ui->SetCheck(current);
    return;
  }
  if (!host_.ToolbarReduced()) ui->SetText(item->text);
  const int channels = IsImageBufferEmpty(w.rawImage) ? 0 : w.rawImage->channels;
  // Clear needs colour layout 2 or 4 or a four-channel image; the other items are disabled only
  // for layout 0 with one channel. With layout 0 and three channels, Red is enabled and Clear is
  // not. Without an image the channel count is 0, which leaves the other items enabled.
  const bool enabled = ui->m_nID == ID_SHOW_CLEAR ? w.colourLayout == 2 || w.colourLayout == 4 || channels == 4
                                                  : !(w.colourLayout == 0 && channels == 1);
  ui->Enable(enabled);
  ui->SetCheck(enabled && current);
}

void CROIDisplayDlg::OnGotoPixel() {
  CGrabstudioROIWnd& w = *m_pRoiWnd;
  const auto& dialog = TheViewDialogs().gotoPixel;
  if (!dialog) return;
  int maxX = 0, maxY = 0;
  // Pixel numbers start at 0, so a region of 640 by 480 allows up to 639 and 479; without an image
  // both limits stay 0.
  if (!IsImageBufferEmpty(w.rawImage)) maxX = w.rawImage->width - 1, maxY = w.rawImage->height - 1;
  // The marker's pixel is the dialog's starting value, and the same variable brings back the
  // chosen one.
  IPoint pixel = w.MarkerPixel();
  if (!dialog(maxX, maxY, pixel)) return;
  w.CenterOnImagePoint(pixel.x, pixel.y);
  w.SetFocus();
}

}  // namespace grabstudio
