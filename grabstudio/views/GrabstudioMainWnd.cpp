#include "GrabstudioMainWnd.h"

#include <algorithm>
#include <cmath>

#include "grabstudio_doc.h"
#include "image_buffer.h"

namespace grabstudio {

using namespace mfc;

BEGIN_MESSAGE_MAP(CGrabstudioMainWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_SETCURSOR()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_REPAINT_REQUEST, OnRepaintRequest)
END_MESSAGE_MAP()

CGrabstudioMainWnd::CGrabstudioMainWnd() = default;
CGrabstudioMainWnd::~CGrabstudioMainWnd() = default;

CompositionSources CGrabstudioMainWnd::Sources() const {
  CompositionSources s;
  if (!document_) return s;
  CGrabstudioDoc& d = *document_;
  s.raw = d.rawImage, s.colour = d.colourImage, s.converted = d.convertedImage, s.lock = &d.imageLock;
  const GeneralSettings& g = d.General();
  s.bayerEnabled = g.bayerEnabled, s.bayerPattern = g.bayerPattern, s.pixelBits = g.pixelBits, s.imageType = g.imageType;
  s.adaptive = d.adaptive, s.eightBitWindow = d.eightBitWindow, s.bitRangeLsb = d.bitRangeLsb;
  return s;
}

ImageBuffer* CGrabstudioMainWnd::GetDisplaySource() const {
  return document_ ? DisplaySource(Sources(), view.displayFormat) : nullptr;
}

void CGrabstudioMainWnd::GetImageSize(int& width, int& height) const {
  const ImageBuffer* image = GetDisplaySource();
  width = image ? image->width : 0;
  height = image ? image->height : 0;
}

CRect CGrabstudioMainWnd::Client() const {
  CRect rc;
  GetClientRect(&rc);
  return rc;
}

IPoint CGrabstudioMainWnd::MarkerPixel() const {
  int W, H;
  GetImageSize(W, H);
  return view.MapPointToImage(W, H, view.marker.x, view.marker.y);
}

void CGrabstudioMainWnd::RecreateCanvas() {
  const CRect c = Client();
  const int channels = document_ ? document_->GetImageChannels(view.displayFormat) : 1;
  canvas.Allocate(std::max(c.Width(), 1), std::max(c.Height(), 1), std::max(channels, 1));
}

void CGrabstudioMainWnd::ResetZoom(bool recentre) {
  RecreateCanvas();
  int W, H;
  GetImageSize(W, H);
  view.ResetZoom(W, H, canvas.canvas8.cols, canvas.canvas8.rows, recentre);
  UpdateScrollBars();
  if (!recentre) return;
  // The ROI keeps its image pixels; its window corners follow the new rectangle.
  IRegion& p = roi.image;
  p = {std::clamp(p.left, 0, W), std::clamp(p.top, 0, H), std::clamp(p.right, 0, W), std::clamp(p.bottom, 0, H)};
  const DPoint a = view.ImageToRoiOffset(W, H, p.left, p.top), b = view.ImageToRoiOffset(W, H, p.right, p.bottom);
  roi.window = {a.x, a.y, b.x, b.y};
}

void CGrabstudioMainWnd::ApplyZoom(bool aboutCursor) {
  const double ratio = view.zoom / view.previousZoom;
  roi.window = {roi.window.left * ratio, roi.window.top * ratio, roi.window.right * ratio, roi.window.bottom * ratio};
  if (aboutCursor) {
    CPoint p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    view.ApplyZoom(p.x, p.y);
  } else {
    view.ApplyZoomAboutMarker();
  }
  UpdateScrollBars();
}

void CGrabstudioMainWnd::UpdateScrollBars() {
  if (!m_hWnd) return;
  int W, H;
  GetImageSize(W, H);
  const CRect c = Client();
  const ScrollAxis x = ScrollFor(W, view.zoom, c.Width(), view.imageRect.left);
  const ScrollAxis y = ScrollFor(H, view.zoom, c.Height(), view.imageRect.top);
  SetScrollRange(SB_HORZ, 0, x.maximum, FALSE);
  SetScrollPos(SB_HORZ, x.position);
  SetScrollRange(SB_VERT, 0, y.maximum, FALSE);
  SetScrollPos(SB_VERT, y.position);
}

void CGrabstudioMainWnd::Scroll(int bar, UINT code, UINT pos) {
  int lo = 0, hi = 0;
  GetScrollRange(bar, &lo, &hi);
  int current = GetScrollPos(bar), next = current;
  switch (code) {
    case SB_LINEUP: next = std::max(current - 1, lo); break;
    case SB_LINEDOWN: next = std::min(current + 1, hi); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK:
      if (static_cast<int>(pos) >= lo && static_cast<int>(pos) <= hi) next = static_cast<int>(pos);
      break;
    case SB_TOP: next = lo; break;
    case SB_BOTTOM: next = hi; break;
    default: break;
  }
  if (next > hi) return;
  if (bar == SB_HORZ) view.Pan(static_cast<int>(-next - view.imageRect.left), 0);
  else view.Pan(0, static_cast<int>(-next - view.imageRect.top));
  NotifyMarkerMoved();
  Invalidate(FALSE);
  if (host) host->RedrawProfiles();
  SetScrollPos(bar, next);
}

void CGrabstudioMainWnd::CenterOnImagePoint(int x, int y) {
  int W, H;
  GetImageSize(W, H);
  view.CenterOnImagePoint(W, H, x, y);
  NotifyMarkerMoved();
  if (host) host->RedrawProfiles();
  Invalidate(FALSE);
}

void CGrabstudioMainWnd::NotifyMarkerMoved() {
  if (!document_) return;
  const IPoint p = MarkerPixel();
  if (host) host->MarkerPixelChanged(p.x, p.y);
  document_->PostImageNotices();
}

void CGrabstudioMainWnd::RepaintOverlays() {
  recompose = false;
  Invalidate(TRUE);
}

int CGrabstudioMainWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!renderer.Create(this)) return -1;
  return 0;
}

void CGrabstudioMainWnd::OnDestroy() {
  CWnd::OnDestroy();
  renderer.MakeCurrent();
  renderer.font.Destroy();
  wglMakeCurrent(nullptr, nullptr);
  if (renderer.context) wglDeleteContext(renderer.context);
  renderer.context = nullptr;
  renderer.Destroy();
}

void CGrabstudioMainWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!m_hWnd || cx <= 0 || cy <= 0) return;
  renderer.MakeCurrent();
  glViewport(0, 0, cx, cy);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  RecreateCanvas();
  NotifyMarkerMoved();
}

void CGrabstudioMainWnd::OnPaint() {
  CPaintDC dc(this);
  if (!document_) return;
  const auto start = std::chrono::steady_clock::now();
  if (canvas.canvas8.empty() || canvas.canvas16.empty()) RecreateCanvas();
  if (view.RectIsZero()) ResetZoom(true);
  painting = 1;
  const CRect c = Client();
  renderer.MakeCurrent();
  glViewport(0, 0, c.Width(), c.Height());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const CompositionSources sources = Sources();
  if (!recompose) {
    recompose = true;
  } else {
    canvas.Clear();
    ComposeCanvas(canvas, view, sources, canvas.canvas8.cols, canvas.canvas8.rows);
  }
  renderer.DrawCanvas(canvas.PrepareForDisplay(DisplayDepth(sources)));
  DrawOverlays(c);
  renderer.SwapBuffers();
  document_->displayTime = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  painting = 0;
}

LRESULT CGrabstudioMainWnd::OnRepaintRequest(WPARAM, LPARAM) {
  Invalidate(FALSE);
  return 0;
}

namespace {
constexpr auto kRoiPress = std::chrono::milliseconds(200);
}  // namespace

bool CGrabstudioMainWnd::RoiOrMeasureMode() const {
  return document_ && (document_->roiStatisticsMode || document_->measureMode);
}

bool CGrabstudioMainWnd::SetRoiRect(int x, int y, int width, int height, bool wholeImage) {
  int W, H;
  GetImageSize(W, H);
  if (!document_ || !roi.Set(view, W, H, x, y, width, height, wholeImage)) return false;
  RepaintOverlays();
  RoiChanged();
  return true;
}

IRect CGrabstudioMainWnd::GetRoiImageRect() {
  int W, H;
  GetImageSize(W, H);
  return roi.ImageRect(W, H);
}

void CGrabstudioMainWnd::RoiPixelsFromWindow() {
  int W, H;
  GetImageSize(W, H);
  const DRect& r = view.imageRect;
  const IPoint a = view.MapToImageClamped(W, H, r.left + roi.window.left, r.top + roi.window.top);
  const IPoint b = view.MapToImageClamped(W, H, r.left + roi.window.right, r.top + roi.window.bottom);
  roi.image = {a.x, a.y, b.x, b.y};
}

void CGrabstudioMainWnd::RoiChanged() {
  if (host) host->RoiChanged();
}

void CGrabstudioMainWnd::DrawOverlays(const CRect& c) {
  if (RoiOrMeasureMode()) roi.Clamp(view);
  const DRect& r = view.imageRect;
  const double x1 = static_cast<int>(r.left + roi.window.left), y1 = static_cast<int>(r.top + roi.window.top);
  const double x2 = static_cast<int>(r.left + roi.window.right), y2 = static_cast<int>(r.top + roi.window.bottom);
  for (int i = 0; i < 8; ++i)
    renderer.handleRects[i] = CRect(roi.handles[i].left, roi.handles[i].top, roi.handles[i].right, roi.handles[i].bottom);
  if (document_->roiStatisticsMode) {
    if (roi.hasRoi) renderer.DrawRoi(true, x1, y1, x2, y2, c);
  } else if (document_->measureMode) {
    if (std::fabs(x1 - x2) > 1e-8 || std::fabs(y1 - y2) > 1e-8) renderer.DrawRoi(false, x1, y1, x2, y2, c);
    if (host) {
      host->MeasureLine(roi.image);
      renderer.DrawRulers(host->MeasureUnit(), host->MeasurePixelSize() / view.zoom, c);
    }
  } else if (document_->markerMode) {
    renderer.DrawMarker(view.marker.x, view.marker.y, c);
  }
}

void CGrabstudioMainWnd::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  SetCapture();
  leftPressed_ = 1;
  leftDownPoint_ = point;
  leftDown_ = std::chrono::steady_clock::now();
  if (!document_) return;
  view.marker = {point.x, point.y};
  NotifyMarkerMoved();
  if (document_->roiStatisticsMode && roi.hasRoi) {
    roi.dragHandle = roi.HitTest(view, point.x, point.y);
    if (roi.dragHandle) roi.atDragStart = roi.window;
  }
  RepaintOverlays();
}

void CGrabstudioMainWnd::OnLButtonUp(UINT, CPoint point) {
  ReleaseCapture();
  const bool held = std::chrono::steady_clock::now() - leftDown_ >= kRoiPress;
  if (document_ && held && RoiOrMeasureMode()) {
    const DRect& r = view.imageRect;
    if (roi.dragHandle) {
      roi.Drag(view, point.x, point.y);
    } else if (leftPressed_ && point == leftDownPoint_) {
      roi.Remove();
    } else if (leftPressed_) {
      roi.window = {view.marker.x - r.left, view.marker.y - r.top, point.x - r.left, point.y - r.top};
      roi.hasRoi = true;
    }
    roi.Clamp(view);
    RoiPixelsFromWindow();
    RepaintOverlays();
    RoiChanged();
  }
  leftPressed_ = 0;
  roi.dragHandle = 0;
}

void CGrabstudioMainWnd::OnLButtonDblClk(UINT, CPoint) {
  if (!document_ || !roi.hasRoi) return;
  roi.Remove();
  int W, H;
  GetImageSize(W, H);
  const IPoint origin = view.WindowToImagePixel(W, H, static_cast<int>(view.imageRect.left), static_cast<int>(view.imageRect.top));
  roi.image = {origin.x, origin.y, origin.x, origin.y};
  RepaintOverlays();
  RoiChanged();
}

void CGrabstudioMainWnd::OnRButtonDown(UINT, CPoint point) {
  SetFocus();
  SetCapture();
  view.panning = 1;
  view.panLast = {point.x, point.y};
  rightDown_ = std::chrono::steady_clock::now();
}

void CGrabstudioMainWnd::OnRButtonUp(UINT, CPoint) {
  ReleaseCapture();
  view.panning = 0;
  rightUp_ = std::chrono::steady_clock::now();
}

void CGrabstudioMainWnd::OnMouseMove(UINT flags, CPoint point) {
  if (!document_) return;
  if ((flags & (MK_LBUTTON | MK_RBUTTON)) == MK_LBUTTON && leftPressed_ && RoiOrMeasureMode()) {
    const DRect& r = view.imageRect;
    if (roi.dragHandle) {
      roi.Drag(view, point.x, point.y);
      RoiPixelsFromWindow();
      RepaintOverlays();
    } else if (std::chrono::steady_clock::now() - leftDown_ >= kRoiPress) {
      roi.window = {view.marker.x - r.left, view.marker.y - r.top, point.x - r.left, point.y - r.top};
      roi.hasRoi = true;
      roi.Clamp(view);
      int W, H;
      GetImageSize(W, H);
      const IPoint a = view.WindowToImagePixel(W, H, leftDownPoint_.x, leftDownPoint_.y);
      const IPoint b = view.WindowToImagePixel(W, H, point.x, point.y);
      roi.image = {a.x, a.y, b.x, b.y};
      RepaintOverlays();
    }
    RoiChanged();
    return;
  }
  if ((flags & (MK_LBUTTON | MK_RBUTTON)) != MK_RBUTTON || !view.panning) return;
  view.Pan(point.x - view.panLast.x, point.y - view.panLast.y);
  view.panLast = {point.x, point.y};
  NotifyMarkerMoved();
  UpdateScrollBars();
  Invalidate(FALSE);
  UpdateWindow();
  if (host) host->RedrawProfiles();
}

BOOL CGrabstudioMainWnd::OnMouseWheel(UINT, short delta, CPoint) {
  if (!document_) return FALSE;
  view.previousZoom = view.zoom;
  view.zoom = delta < 0 ? ZoomStepDown(view.zoom) : ZoomStepUp(view.zoom);
  ApplyZoom(true);
  Invalidate(FALSE);
  if (view.zoom != view.previousZoom && GetParent()) GetParent()->Invalidate(TRUE);
  NotifyMarkerMoved();
  return TRUE;
}

BOOL CGrabstudioMainWnd::OnSetCursor(CWnd*, UINT, UINT) {
  CPoint p;
  GetCursorPos(&p);
  ScreenToClient(&p);
  SetCursor(LoadCursor(nullptr, Client().PtInRect(p) ? IDC_CROSS : IDC_ARROW));
  return TRUE;
}

void CGrabstudioMainWnd::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_HORZ, code, pos); }
void CGrabstudioMainWnd::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_VERT, code, pos); }

}  // namespace grabstudio
