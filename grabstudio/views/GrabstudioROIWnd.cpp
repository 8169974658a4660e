/*
 * Shows one region's images in a window of its own, using buffers and settings that the window
 * holds itself. The constructor allocates the three image records and the destructor frees them,
 * so others may fill them but must not delete them. Painting asks Sources and CompositionFormat
 * what to compose, then DrawOverlays adds the marker.
 */
#include "GrabstudioROIWnd.h"

#include <algorithm>

#include "image_buffer.h"

namespace grabstudio {

using namespace mfc;

// Deleting the record alone would skip ReleaseImageBuffer, so that call comes first. Null is
// accepted and ignored.
void DeleteImageBuffer(ImageBuffer* image) {
  if (!image) return;
  ReleaseImageBuffer(image);
  delete image;
}

BEGIN_MESSAGE_MAP(CGrabstudioROIWnd, CImageWindowBase)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CGrabstudioROIWnd::CGrabstudioROIWnd()
    : rawImage(new ImageBuffer), colourImage(new ImageBuffer), quadImage(new ImageBuffer) {}

CGrabstudioROIWnd::~CGrabstudioROIWnd() {
  DeleteImageBuffer(rawImage);
  DeleteImageBuffer(colourImage);
  DeleteImageBuffer(quadImage);
}

CompositionSources CGrabstudioROIWnd::Sources() const {
  CompositionSources s;
  s.raw = rawImage, s.colour = colourImage, s.converted = quadImage, s.lock = &imageLock;
  s.bayerEnabled = bayerPattern != 0, s.bayerPattern = bayerPattern;
  s.pixelBits = pixelFormatCode, s.imageType = colourLayout;
  // The LSB starts at -1, which is passed on as 0.
  s.adaptive = adaptive, s.eightBitWindow = eightBitWindow != 0,
  s.bitRangeLsb = std::max(bitRangeLsb, 0);
  return s;
}

int CGrabstudioROIWnd::CompositionFormat() const {
  // The ROI window's cell positions as the composition's quad-channel formats.
  static constexpr int kCell[5] = {kShowRgb, kShowChannel2, kShowChannel1, kShowChannel0,
                                   kShowChannel3};
  // The range check also guards the table index below. On a Bayer frame format 1 gives
  // kShowChannel2 and 3 gives kShowChannel0; other formats, or an empty colour image, fall back to
  // kShowRgb.
  const bool quad = bayerPattern != 0 && !IsImageBufferEmpty(colourImage) &&
                    view.displayFormat >= 1 && view.displayFormat <= 4;
  return quad ? kCell[view.displayFormat] : kShowRgb;
}

void CGrabstudioROIWnd::CenterOnImagePoint(int x, int y) {
  int W, H;
  GetImageSize(W, H);
  view.CenterOnImagePoint(W, H, x, y);
  DrawMarkerNow();
  Invalidate(FALSE);
}

void CGrabstudioROIWnd::NotifyMarkerMoved() {
  // The marker can move before the window exists, when there is nothing to draw on.
  if (m_hWnd) DrawMarkerNow();
}

void CGrabstudioROIWnd::DrawMarkerNow() {
  // OpenGL calls act on the current context, so this window's context has to be selected before
  // the cross is drawn.
  renderer.MakeCurrent();
  renderer.DrawMarker(view.marker.x, view.marker.y, Client());
}

void CGrabstudioROIWnd::DrawOverlays(const CRect& client) {
  renderer.DrawMarker(view.marker.x, view.marker.y, client);
}

void CGrabstudioROIWnd::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  SetCapture();
  view.marker = {point.x, point.y};
  DrawMarkerNow();
  RepaintOverlays();
}

void CGrabstudioROIWnd::OnLButtonUp(UINT, CPoint) { ReleaseCapture(); }

}  // namespace grabstudio
