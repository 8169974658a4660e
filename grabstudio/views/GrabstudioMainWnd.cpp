/*
 * Turns mouse input on the main image into a marker, a region of interest or a measuring line, and
 * reports each change to the host. The region is kept twice: as window offsets from the corner of
 * the shown image, used for drawing and dragging, and as image pixels, which survive a change of
 * layout. A left press sets the marker and the start time, moves stretch or drag the rectangle,
 * and the release settles it and converts it to pixels. Zooming rescales the offsets, while a
 * reset of the zoom rebuilds them from the pixels.
 */
#include "GrabstudioMainWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "grabstudio_doc.h"
#include "image_buffer.h"
#include "measure.h"

namespace grabstudio {

using namespace mfc;

BEGIN_MESSAGE_MAP(CGrabstudioMainWnd, CImageWindowBase)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_CREATE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CGrabstudioMainWnd::CGrabstudioMainWnd() = default;
CGrabstudioMainWnd::~CGrabstudioMainWnd() = default;

// The document's lock travels with its images, so whoever reads them can hold it meanwhile.
// Without a document the default sources are returned.
CompositionSources CGrabstudioMainWnd::Sources() const {
  CompositionSources s;
  if (!document_) return s;
  CGrabstudioDoc& d = *document_;
  s.raw = d.rawImage, s.colour = d.colourImage, s.converted = d.convertedImage,
  s.lock = &d.imageLock;
  const GeneralSettings& g = d.General();
  s.bayerEnabled = g.bayerEnabled, s.bayerPattern = g.bayerPattern, s.pixelBits = g.pixelBits,
  s.imageType = g.imageType;
  s.adaptive = d.adaptive, s.eightBitWindow = d.eightBitWindow, s.bitRangeLsb = d.bitRangeLsb;
  return s;
}

int CGrabstudioMainWnd::CanvasChannels() const {
  return std::max(document_ ? document_->GetImageChannels(view.displayFormat) : 1, 1);
}

void CGrabstudioMainWnd::ResetZoom(bool recentre) {
  // The base class lays the image out first; the corner offsets computed below depend on that new
  // rectangle.
  CImageWindowBase::ResetZoom(recentre);
  int W, H;
  GetImageSize(W, H);
  // The ROI keeps its image pixels; its window corners follow the new rectangle.
  IRegion& p = roi.image;
  // Edges may equal W or H, one past the last pixel. If the image shrinks to 640 pixels wide, a
  // right edge at 800 becomes 640.
  p = {std::clamp(p.left, 0, W), std::clamp(p.top, 0, H), std::clamp(p.right, 0, W),
       std::clamp(p.bottom, 0, H)};
  const DPoint a = view.ImageToRoiOffset(W, H, p.left, p.top),
               b = view.ImageToRoiOffset(W, H, p.right, p.bottom);
  roi.window = {a.x, a.y, b.x, b.y};
}

// Offsets count from the image's corner, so scaling them is enough: going from zoom 1 to 2 moves
// an offset of 50 to 100. The caller must have saved the old zoom in view.previousZoom before
// setting view.zoom.
void CGrabstudioMainWnd::ApplyZoom(bool aboutCursor) {
  const double ratio = view.zoom / view.previousZoom;
  roi.window = {roi.window.left * ratio, roi.window.top * ratio, roi.window.right * ratio,
                roi.window.bottom * ratio};
  CImageWindowBase::ApplyZoom(aboutCursor);
}

void CGrabstudioMainWnd::ShownPartMoved() {
  if (host) host->RedrawProfiles();
}

void CGrabstudioMainWnd::Painted(int milliseconds) {
  if (document_) document_->displayTime = milliseconds;
}

int CGrabstudioMainWnd::OnCreate(CREATESTRUCT* cs) {
  if (CImageWindowBase::OnCreate(cs) == -1) return -1;
  toolTip_.Create(this);
  // The text is a placeholder until the first mouse move in ROI mode puts the pixel's coordinates
  // there.
  toolTip_.AddTool(this, "0,0");
  toolTip_.Activate(TRUE);
  toolTip_.SetTipBkColor(RGB(255, 255, 255));
  toolTip_.SetTipTextColor(RGB(0, 0, 0));
  toolTip_.SetDelayTime(TTDT_INITIAL, 40);
  toolTip_.SetDelayTime(TTDT_RESHOW, 40);
  return 0;
}

// Tests run from the outside in, and the first match wins. Handles come before the body, so a
// handle that overlaps the rectangle shows its sizing cursor rather than the move cursor. During a
// drag the cross is shown wherever the pointer is inside the client area.
UINT_PTR CGrabstudioMainWnd::CursorAt(int x, int y) const {
  if (!Client().PtInRect(CPoint(x, y))) return IDC_ARROW;
  if (!document_ || !document_->roiStatisticsMode || roi.dragHandle) return IDC_CROSS;
  // Handles 2-9: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
  static const UINT_PTR kHandleCursors[8] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                                IDC_SIZEWE,   IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE};
  if (!roi.hasRoi) return IDC_CROSS;
  for (int i = 0; i < 8; ++i)
    if (roi.handles[i].Contains(x, y)) return kHandleCursors[i];
  return roi.WindowRect(view).Contains(x, y) ? IDC_SIZEALL : IDC_CROSS;
}

BOOL CGrabstudioMainWnd::OnSetCursor(CWnd*, UINT, UINT) {
  CPoint p;
  GetCursorPos(&p);
  ScreenToClient(&p);
  SetCursor(LoadCursor(nullptr, CursorAt(p.x, p.y)));
  // TRUE ends the processing of the message, so the window class's own cursor does not replace
  // this one.
  return TRUE;
}

CString CGrabstudioMainWnd::ToolTipText() const { return toolTip_.GetToolText(const_cast<CGrabstudioMainWnd*>(this)); }

void CGrabstudioMainWnd::UpdateToolTip(CPoint point) {
  if (!document_ || !document_->roiStatisticsMode) return;
  // Windows can send mouse moves without any change of position; skipping those avoids needless
  // updates of the tip.
  if (toolTipPoint_ == IPoint{point.x, point.y}) return;
  toolTipPoint_ = {point.x, point.y};
  int W, H;
  GetImageSize(W, H);
  const IPoint p = view.WindowToImagePixel(W, H, point.x, point.y);
  // Two 32-bit integers with signs, the comma and the terminator need at most 24 characters.
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", p.x, p.y);
  toolTip_.UpdateTipText(text, this);
  toolTip_.Update();
}

// Tells the host and the document about the marker's pixel even when the cross is not shown; just
// the immediate drawing depends on marker mode and an existing window.
void CGrabstudioMainWnd::NotifyMarkerMoved() {
  if (!document_) return;
  const IPoint p = MarkerPixel();
  if (host) host->MarkerPixelChanged(p.x, p.y);
  document_->PostImageNotices();
  // The cross follows at once, before the next paint.
  if (document_->markerMode && m_hWnd) {
    renderer.MakeCurrent();
    renderer.DrawMarker(view.marker.x, view.marker.y, Client());
  }
}

namespace {
// A left press shorter than this places the marker and leaves the region alone, so a plain click
// does not draw or remove one.
constexpr auto kRoiPress = std::chrono::milliseconds(200);
}  // namespace

bool CGrabstudioMainWnd::RoiOrMeasureMode() const {
  return document_ && (document_->roiStatisticsMode || document_->measureMode);
}

// When the region refuses the values, or there is no document, nothing is repainted or reported
// and the caller gets false.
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

// Adds the image's corner back before mapping, because the offsets are relative to it while the
// mapping takes window coordinates. The clamped mapping keeps the result within the image.
void CGrabstudioMainWnd::RoiPixelsFromWindow() {
  int W, H;
  GetImageSize(W, H);
  const DRect& r = view.imageRect;
  const IPoint a = view.MapToImageClamped(W, H, r.left + roi.window.left, r.top + roi.window.top);
  const IPoint b =
      view.MapToImageClamped(W, H, r.left + roi.window.right, r.top + roi.window.bottom);
  roi.image = {a.x, a.y, b.x, b.y};
}

void CGrabstudioMainWnd::RoiChanged() {
  if (host) host->RoiChanged();
}

// Draws the overlay of one mode only; ROI statistics win over measuring, and measuring over the
// marker. The offsets are clamped first, so the corners computed below already respect the limits,
// and the corners are then cut to whole window pixels.
void CGrabstudioMainWnd::DrawOverlays(const CRect& c) {
  if (RoiOrMeasureMode()) roi.Clamp(view);
  const DRect& r = view.imageRect;
  const double x1 = static_cast<int>(r.left + roi.window.left),
               y1 = static_cast<int>(r.top + roi.window.top);
  const double x2 = static_cast<int>(r.left + roi.window.right),
               y2 = static_cast<int>(r.top + roi.window.bottom);
  for (int i = 0; i < 8; ++i)
    renderer.handleRects[i] =
        CRect(roi.handles[i].left, roi.handles[i].top, roi.handles[i].right, roi.handles[i].bottom);
  if (document_->roiStatisticsMode) {
    if (roi.hasRoi) renderer.DrawRoi(true, x1, y1, x2, y2, c);
  } else if (document_->measureMode) {
    // A line whose ends fall on the same window pixel is not drawn, though the host is still told
    // its pixels and the rulers still appear.
    if (analysis::PointD{x1, y1} != analysis::PointD{x2, y2}) renderer.DrawRoi(false, x1, y1, x2, y2, c);
    if (host) {
      host->MeasureLine(roi.image);
      // The ruler needs the length of one window pixel: an image pixel of 5 units at zoom 2 gives
      // 2.5.
      renderer.DrawRulers(host->MeasureUnit(), host->MeasurePixelSize() / view.zoom, c);
    }
  } else if (document_->markerMode) {
    renderer.DrawMarker(view.marker.x, view.marker.y, c);
  }
}

void CGrabstudioMainWnd::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  // With the mouse captured, moves and the release still arrive after the pointer has left the
  // window.
  SetCapture();
  leftPressed_ = 1;
  leftDownPoint_ = point;
  leftDown_ = std::chrono::steady_clock::now();
  if (!document_) return;
  // The marker doubles as the fixed corner of a rectangle drawn from this press; OnMouseMove and
  // OnLButtonUp read it back from here.
  view.marker = {point.x, point.y};
  NotifyMarkerMoved();
  if (document_->roiStatisticsMode && roi.hasRoi) {
    // Zero means that no part of the region was hit, and the press may then start a new rectangle.
    roi.dragHandle = roi.HitTest(view, point.x, point.y);
    if (roi.dragHandle) roi.atDragStart = roi.window;
  }
  RepaintOverlays();
}

// A release after a long enough press ends in one of three ways: a grabbed part is dragged to its
// final place, a release on the press point removes the region, and a release elsewhere makes a
// rectangle from the marker to the pointer.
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
      // Window points become offsets by subtracting the image's corner: a press at x 120 with the
      // image starting at 20 is stored as 100.
      roi.window = {view.marker.x - r.left, view.marker.y - r.top, point.x - r.left,
                    point.y - r.top};
      roi.hasRoi = true;
    }
    roi.Clamp(view);
    // The pixels are taken after the clamp, so they describe the limited rectangle and not the raw
    // mouse points.
    RoiPixelsFromWindow();
    RepaintOverlays();
    RoiChanged();
  }
  // The second press of a double click arrives as its own message and not as a button-down, so the
  // release that follows finds both fields at zero and starts no new rectangle.
  leftPressed_ = 0;
  roi.dragHandle = 0;
}

void CGrabstudioMainWnd::OnLButtonDblClk(UINT, CPoint) {
  roi.dragHandle = 0;
  if (!document_ || !roi.hasRoi) return;
  roi.Remove();
  int W, H;
  GetImageSize(W, H);
  const IPoint origin = view.WindowToImagePixel(W, H, static_cast<int>(view.imageRect.left),
                                                static_cast<int>(view.imageRect.top));
  // After removal the pixel region shrinks to a single point, the image pixel at the corner of the
  // shown rectangle, so it has no width or height.
  roi.image = {origin.x, origin.y, origin.x, origin.y};
  RepaintOverlays();
  RoiChanged();
}

void CGrabstudioMainWnd::OnMouseMove(UINT flags, CPoint point) {
  if (!document_) return;
  // The tooltip sees the window's mouse moves, as a tool that subclasses it does.
  MSG move;
  move.hwnd = m_hWnd, move.message = WM_MOUSEMOVE, move.wParam = flags,
  move.lParam = MAKELPARAM(point.x, point.y);
  toolTip_.RelayEvent(&move);
  UpdateToolTip(point);
  // The right button must be up: a move with both buttons down goes on to the base class, like any
  // move that does not shape a region.
  if ((flags & (MK_LBUTTON | MK_RBUTTON)) == MK_LBUTTON && leftPressed_ && RoiOrMeasureMode()) {
    const DRect& r = view.imageRect;
    if (roi.dragHandle) {
      roi.Drag(view, point.x, point.y);
      RoiPixelsFromWindow();
      RepaintOverlays();
    } else if (std::chrono::steady_clock::now() - leftDown_ >= kRoiPress) {
      roi.window = {view.marker.x - r.left, view.marker.y - r.top, point.x - r.left,
                    point.y - r.top};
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
  CImageWindowBase::OnMouseMove(flags, point);
}

}  // namespace grabstudio
