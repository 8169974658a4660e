/*
 * Runs an image window: mouse, wheel, scroll bar and size messages change the shared view state,
 * and painting turns that state into pixels. Input handlers update view, adjust the scroll bars
 * where needed and invalidate the window. OnPaint then makes canvas and image rectangle match the
 * client and the image, composes the canvas, and hands it to the renderer with the overlays on
 * top. The recompose flag lets one paint reuse the canvas that is already composed.
 */
#include "image_window_base.h"

#include <algorithm>

#include "image_buffer.h"

namespace grabstudio {

using namespace mfc;

BEGIN_MESSAGE_MAP(CImageWindowBase, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_REPAINT_REQUEST, OnRepaintRequest)
ON_MESSAGE(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
END_MESSAGE_MAP()

CImageWindowBase::CImageWindowBase() = default;
CImageWindowBase::~CImageWindowBase() = default;

// Falls back to one channel without an image, so a canvas can still be allocated.
int CImageWindowBase::CanvasChannels() const {
  const ImageBuffer* composed = HasImages() ? ComposedImage(Sources(), CompositionFormat()) : nullptr;
  return composed && composed->channels > 0 ? composed->channels : 1;
}

ImageBuffer* CImageWindowBase::GetDisplaySource() const {
  return HasImages() ? DisplaySource(Sources(), CompositionFormat()) : nullptr;
}

// Reports 0 x 0 without an image, which makes UpdateScrollBars hide both bars.
void CImageWindowBase::GetImageSize(int& width, int& height) const {
  const ImageBuffer* image = GetDisplaySource();
  width = image ? image->width : 0;
  height = image ? image->height : 0;
}

CRect CImageWindowBase::Client() const {
  CRect rc;
  GetClientRect(&rc);
  return rc;
}

// Not clamped: a marker beside the image gives a pixel outside it.
IPoint CImageWindowBase::MarkerPixel() const {
  int W, H;
  GetImageSize(W, H);
  return view.MapPointToImage(W, H, view.marker.x, view.marker.y);
}

// The drawing surface is the whole window, under the scroll bars too; the
// viewport is the client above the horizontal bar (OpenGL counts from the bottom).
void CImageWindowBase::SetViewport(const CRect& client) {
  CRect outer;
  GetWindowRect(&outer);
  // With a window 500 high and a client 480 high, the viewport starts 20 pixels above the bottom
  // of the surface.
  glViewport(0, std::max(0, static_cast<int>(outer.Height()) - static_cast<int>(client.Height())), client.Width(),
             client.Height());
}

// A new canvas holds only the background: the next paint composes it, even
// when it was asked to redraw the overlays alone.
void CImageWindowBase::RecreateCanvas() {
  const CRect c = Client();
  // At least 1 x 1, so that a client without area still gets a canvas.
  canvas.Allocate(std::max(c.Width(), 1), std::max(c.Height(), 1), CanvasChannels());
  recompose = true;
}

void CImageWindowBase::ResetZoom(bool recentre) {
  // The bars of zoom 1 first: they decide the client the image is laid out in.
  view.zoom = 1.0;
  UpdateScrollBars();
  // Comes after the bars have changed the client, and before view.ResetZoom, which takes its
  // layout size from this canvas.
  RecreateCanvas();
  int W, H;
  GetImageSize(W, H);
  view.ResetZoom(W, H, canvas.canvas8.cols, canvas.canvas8.rows, recentre);
  // The second call sets the positions for the rectangle just laid out.
  UpdateScrollBars();
}

// The caller must have set view.previousZoom and view.zoom already; this only rescales the
// rectangle by their ratio.
void CImageWindowBase::ApplyZoom(bool aboutCursor) {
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

// Call this after any change of zoom or rectangle, since the bars hold copies of both. Showing or
// hiding a bar resizes the client, so Windows can send WM_SIZE from in here and OnSize then enters
// this method again.
void CImageWindowBase::UpdateScrollBars() {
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
  // An empty range hides its bar.
  ShowScrollBar(SB_HORZ, x.maximum > 0);
  ShowScrollBar(SB_VERT, y.maximum > 0);
}

// Turns a scroll code into a new position and pans the image there. Codes without a case, such as
// the page ones, keep the current position.
void CImageWindowBase::Scroll(int bar, UINT code, UINT pos) {
  int lo = 0, hi = 0;
  GetScrollRange(bar, &lo, &hi);
  int current = GetScrollPos(bar), next = current;
  switch (code) {
    case SB_LINEUP:
      next = std::max(current - 1, lo);
      break;
    case SB_LINEDOWN:
      next = std::min(current + 1, hi);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      if (static_cast<int>(pos) >= lo && static_cast<int>(pos) <= hi) next = static_cast<int>(pos);
      break;
    case SB_TOP:
      next = lo;
      break;
    case SB_BOTTOM:
      next = hi;
      break;
    default:
      break;
  }
  if (next > hi) return;
  // The image's leading edge is the negated position. The shift is cut to whole pixels: from left
  // = -50.5 to position 60 it is -9, leaving the edge at -59.5.
  if (bar == SB_HORZ)
    view.Pan(static_cast<int>(-next - view.imageRect.left), 0);
  else
    view.Pan(0, static_cast<int>(-next - view.imageRect.top));
  NotifyMarkerMoved();
  Invalidate(FALSE);
  ShownPartMoved();
  SetScrollPos(bar, next);
}

void CImageWindowBase::CenterOnImagePoint(int x, int y) {
  int W, H;
  GetImageSize(W, H);
  view.CenterOnImagePoint(W, H, x, y);
  NotifyMarkerMoved();
  ShownPartMoved();
  Invalidate(FALSE);
}

// Asks for a paint that keeps the composed image and redraws only what lies over it. The request
// lasts for one paint, as OnPaint sets recompose back to true.
void CImageWindowBase::RepaintOverlays() {
  recompose = false;
  Invalidate(TRUE);
}

int CImageWindowBase::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // Returning -1 from WM_CREATE makes Windows abandon the window, so no message handler goes on
  // without a renderer.
  if (!renderer.Create(this)) return -1;
  ShowScrollBar(SB_HORZ, TRUE);
  return 0;
}

void CImageWindowBase::OnDestroy() {
  CWnd::OnDestroy();
  // The font lists belong to this window's context, which must be current when they are deleted.
  // The context is then released before it is deleted, and the device context goes last.
  // renderer.Destroy finds the font base already 0.
  renderer.MakeCurrent();
  renderer.font.Destroy();
  wglMakeCurrent(nullptr, nullptr);
  if (renderer.context) wglDeleteContext(renderer.context);
  renderer.context = nullptr;
  renderer.Destroy();
}

void CImageWindowBase::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimised window reports size 0; the present canvas is kept then.
  if (!m_hWnd || cx <= 0 || cy <= 0) return;
  renderer.MakeCurrent();
  SetViewport(Client());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  RecreateCanvas();
  UpdateScrollBars();  // the window system reports the new position after the size
  NotifyMarkerMoved();
}

void CImageWindowBase::OnPaint() {
  // Constructed even when there is nothing to draw, because it validates the window; otherwise
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!HasImages()) return;
  const auto start = std::chrono::steady_clock::now();
  const CRect c = Client();
  // The canvas follows the client, which the scroll bars narrow when they show.
  if (canvas.canvas8.empty() || canvas.canvas16.empty() || canvas.canvas8.cols != c.Width() ||
      canvas.canvas8.rows != c.Height())
    RecreateCanvas();
  int W, H;
  GetImageSize(W, H);
  // A rectangle still at zero means the image was never laid out, so it is centred together with
  // the marker.
  if (view.RectIsZero())
    ResetZoom(true);
  else if (!view.RectFitsImage(W, H))
    ResetZoom(false);  // the image changed size since it was laid out
  painting = 1;
  renderer.MakeCurrent();
  SetViewport(c);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const CompositionSources sources = Sources();
  // Works on a copy, so that the composition format does not overwrite the display format stored
  // in view.
  ImageViewState composed = view;
  composed.displayFormat = CompositionFormat();
  if (!recompose) {
    recompose = true;
  } else {
    canvas.Clear();
    ComposeCanvas(canvas, composed, sources, canvas.canvas8.cols, canvas.canvas8.rows);
  }
  // Runs for overlay-only paints as well, since the whole back buffer was cleared above.
  // DrawCanvas skips a null image.
  renderer.DrawCanvas(canvas.PrepareForDisplay(DisplayDepth(sources)));
  DrawOverlays(c);
  renderer.SwapBuffers();
  // Reports the paint time in milliseconds, buffer swap included.
  Painted(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count()));
  painting = 0;
}

// After the window moved or was sized, the bars follow its new client area.
LRESULT CImageWindowBase::OnWindowPosChanged(WPARAM, LPARAM) {
  // The default handling of WM_WINDOWPOSCHANGED is what sends WM_SIZE; without it OnSize would not
  // run. The bars are updated after it, when the new client area is in place.
  Default();
  UpdateScrollBars();
  return 0;
}

LRESULT CImageWindowBase::OnRepaintRequest(WPARAM, LPARAM) {
  // Only marks the window, so several requests before the next WM_PAINT end in one paint.
  Invalidate(FALSE);
  return 0;
}

void CImageWindowBase::OnRButtonDown(UINT, CPoint point) {
  SetFocus();
  // Capture keeps the moves and the button release coming when the cursor leaves the window during
  // a pan.
  SetCapture();
  view.panning = 1;
  view.panLast = {point.x, point.y};
  rightDown_ = std::chrono::steady_clock::now();
}

void CImageWindowBase::OnRButtonUp(UINT, CPoint) {
  ReleaseCapture();
  view.panning = 0;
  rightUp_ = std::chrono::steady_clock::now();
}

void CImageWindowBase::OnMouseMove(UINT flags, CPoint point) {
  // Pans with the right button alone; holding the left one as well stops the movement.
  if ((flags & (MK_LBUTTON | MK_RBUTTON)) != MK_RBUTTON || !view.panning || !HasImages()) return;
  view.Pan(point.x - view.panLast.x, point.y - view.panLast.y);
  // Advances the reference point, so each move adds only its own step: x going 10, 15, 18 pans by
  // 5 and then 3.
  view.panLast = {point.x, point.y};
  NotifyMarkerMoved();
  UpdateScrollBars();
  Invalidate(FALSE);
  // Paints at once, so the image follows the hand instead of waiting for the message queue to
  // empty.
  UpdateWindow();
  ShownPartMoved();
}

BOOL CImageWindowBase::OnMouseWheel(UINT, short delta, CPoint) {
  if (!HasImages()) return FALSE;
  // Must be stored before the step, as ApplyZoom scales by zoom / previousZoom. Each wheel message
  // is one step, whatever the size of delta.
  view.previousZoom = view.zoom;
  view.zoom = delta < 0 ? ZoomStepDown(view.zoom) : ZoomStepUp(view.zoom);
  ApplyZoom(true);
  Invalidate(FALSE);
  // At a zoom limit the step changes nothing, and the parent is then not repainted.
  if (view.zoom != view.previousZoom && GetParent()) GetParent()->Invalidate(TRUE);
  NotifyMarkerMoved();
  return TRUE;
}

BOOL CImageWindowBase::OnSetCursor(CWnd*, UINT, UINT) {
  CPoint p;
  GetCursorPos(&p);
  ScreenToClient(&p);
  // Over a scroll bar the point lies outside the client, which gives the arrow. Returning TRUE
  // keeps default handling from setting another cursor.
  SetCursor(LoadCursor(nullptr, Client().PtInRect(p) ? IDC_CROSS : IDC_ARROW));
  return TRUE;
}

void CImageWindowBase::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_HORZ, code, pos); }
void CImageWindowBase::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_VERT, code, pos); }

}  // namespace grabstudio
