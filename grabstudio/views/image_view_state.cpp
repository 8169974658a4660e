/*
 * Holds the arithmetic that places an image in a window and converts between window and image
 * pixels. The centre of it is imageRect, the zoomed image in fractional window pixels, which the
 * mappings divide by and which panning, zooming and alignment move. zoom and imageRect must agree:
 * a caller stores the old zoom in previousZoom, sets the new one, and then calls ApplyZoom to
 * rescale the rectangle. The free functions work out zoom steps, fitting zooms and scroll ranges
 * from their arguments alone.
 */
#include "image_view_state.h"

#include <algorithm>
#include <cmath>

namespace grabstudio {

namespace {
constexpr double kEpsilon = 1e-8;
// Cuts toward zero, so -0.5 becomes 0 and not -1.
int Trunc(double v) { return static_cast<int>(v); }
}  // namespace

// Doubling is capped at 32, so a fitted zoom of 20 goes to 32 and not 40. Fixed steps follow, and
// 384 stays 384.
double ZoomStepUp(double zoom) {
  if (zoom >= 128) return 384;
  if (zoom >= 96) return 128;
  if (zoom >= 64) return 96;
  if (zoom >= 32) return 64;
  return std::min(zoom * 2, 32.0);
}

// Only the exact step values walk back down the fixed list; a zoom between them is halved, such as
// 100 to 50.
double ZoomStepDown(double zoom) {
  if (zoom == 384) return 128;
  if (zoom == 128) return 96;
  if (zoom == 96) return 64;
  if (zoom == 64) return 32;
  double z = zoom / 2;
  return z <= kMinZoom ? kMinZoom : z;
}

bool ImageViewState::RectIsZero() const {
  return std::fabs(imageRect.left) < kEpsilon && std::fabs(imageRect.top) < kEpsilon &&
         std::fabs(imageRect.right) < kEpsilon && std::fabs(imageRect.bottom) < kEpsilon;
}

// With W = 100 and a rectangle from 10 to 210, px = 51 gives 41 * 100 / 200 = 20.5, so pixel 20.
// Results are capped at W, one past the last pixel, and can be negative left of the image.
IPoint ImageViewState::MapToImage(int W, int H, double px, double py) const {
  const DRect& r = imageRect;
  if (std::fabs(r.Width()) < kEpsilon && std::fabs(r.Height()) < kEpsilon) return {};
  IPoint p{Trunc((px - r.left) * W / r.Width() + kEpsilon),
           Trunc((py - r.top) * H / r.Height() + kEpsilon)};
  p.x = std::min(p.x, W);
  p.y = std::min(p.y, H);
  return p;
}

IPoint ImageViewState::MapToImageClamped(int W, int H, double px, double py) const {
  IPoint p = MapToImage(W, H, px, py);
  // The inner max keeps the upper bound from dropping below 0 for an empty image, which std::clamp
  // does not allow.
  return {std::clamp(p.x, 0, std::max(W - 1, 0)), std::clamp(p.y, 0, std::max(H - 1, 0))};
}

IPoint ImageViewState::MapPointToImage(int W, int H, int px, int py) const {
  const DRect& r = imageRect;
  if (std::fabs(r.Width()) < kEpsilon && std::fabs(r.Height()) < kEpsilon) return {};
  double sx = W / r.Width(), sy = H / r.Height();
  // Enlarged images use the exact offset; at zoom 1 or below the offset is first floored to a
  // whole window pixel. With sx = 2, left = 0.5 and px = 10, the offset 9.5 becomes 9 and gives
  // pixel 18, not 19. The result is not clamped.
  if (sx < 1) return {Trunc((px - r.left) * sx), Trunc((py - r.top) * sy)};
  return {Trunc(std::floor(px - r.left) * sx), Trunc(std::floor(py - r.top) * sy)};
}

IPoint ImageViewState::WindowToImagePixel(int W, int H, int px, int py) const {
  IPoint p = MapPointToImage(W, H, px, py);
  return {std::clamp(p.x, 0, std::max(W - 1, 0)), std::clamp(p.y, 0, std::max(H - 1, 0))};
}

bool ImageViewState::ImageToWindow(int W, int H, double x, double y, DPoint& out) const {
  if (W < 2 || H < 2) return false;
  const DRect& r = imageRect;
  // Positions outside the image land on its nearest edge. Ordering the edges by min and max keeps
  // the clamp bounds valid.
  out.x =
      std::clamp(r.Width() / W * x + r.left, std::min(r.left, r.right), std::max(r.left, r.right));
  out.y =
      std::clamp(r.Height() / H * y + r.top, std::min(r.top, r.bottom), std::max(r.top, r.bottom));
  return true;
}

// Gives a distance from the image's corner, without adding imageRect's left and top, capped at the
// zoomed size.
DPoint ImageViewState::ImageToRoiOffset(int W, int H, double x, double y) const {
  if (W < 2 || H < 2) return {};
  return {std::min(imageRect.Width() / W * x, imageRect.Width()),
          std::min(imageRect.Height() / H * y, imageRect.Height())};
}

bool ImageViewState::IsImageVisible(int cw, int ch) const {
  return imageRect.right >= 0 && imageRect.bottom >= 0 && imageRect.left < cw && imageRect.top < ch;
}

bool ImageViewState::IsImageInside(int cw, int ch) const {
  return imageRect.left > 0 && imageRect.top > 0 && imageRect.right < cw && imageRect.bottom < ch;
}

void ImageViewState::GetVisiblePixelRange(int cw, int ch, IPoint& first, IPoint& last,
                                          DPoint& exactFirst, DPoint& exactLast) const {
  first = last = {};
  exactFirst = exactLast = {};
  if (!IsImageVisible(cw, ch)) return;
  // One axis: leading edge lo, trailing edge hi, client extent c.
  auto axis = [&](double lo, double hi, int c, int& f, int& l, double& ef, double& el) {
    if (lo < 0) {
      // Steps in whole image pixels to the first pixel boundary inside the window: lo = -5 at zoom
      // 4 gives -5 + 2 * 4 = 3.
      double s = lo + std::ceil(-lo / zoom) * zoom;
      f = Trunc(s), ef = s;
    } else {
      f = Trunc(std::ceil(lo)), ef = lo;
    }
    if (hi >= c) {
      // Steps back to the last boundary at or before c - 1: hi = 103, c = 100 and zoom 4 give 103
      // - 4 = 99.
      double e = hi - std::ceil((hi - c + 1) / zoom) * zoom;
      l = Trunc(e), el = e;
    } else {
      l = Trunc(std::ceil(hi)), el = hi;
    }
    f = std::max(f, 0);
    l = std::min(l, c);
  };
  axis(imageRect.left, imageRect.right, cw, first.x, last.x, exactFirst.x, exactLast.x);
  axis(imageRect.top, imageRect.bottom, ch, first.y, last.y, exactFirst.y, exactLast.y);
}

bool ImageViewState::RectFitsImage(int W, int H) const {
  return std::fabs(imageRect.Width() - W * zoom) < 0.5 && std::fabs(imageRect.Height() - H * zoom) < 0.5;
}

void ImageViewState::ResetZoom(int W, int H, int cw, int ch, bool recentre) {
  // The rectangle is the image at the zoom: the same image keeps its corner,
  // an image of another size is laid out afresh.
  const bool sameImage = !RectIsZero() && RectFitsImage(W, H);
  // Must come after the sameImage test, which reads zoom.
  zoom = previousZoom = 1.0;
  if (recentre) marker = {cw / 2, ch / 2};
  if (recentre || !sameImage) {
    imageRect.left = W < cw ? (cw - W) / 2 : 0;
    imageRect.top = H < ch ? (ch - H) / 2 : 0;
  }
  imageRect.right = imageRect.left + W;
  imageRect.bottom = imageRect.top + H;
}

// Keeps the point (cx, cy) fixed: edges 0 and 100 about 50 at ratio 2 become -50 and 150.
// previousZoom must not be 0 and is not updated here, so a second call would scale again.
void ImageViewState::ApplyZoom(double cx, double cy) {
  double ratio = zoom / previousZoom, f = 1 - ratio;
  imageRect.left = imageRect.left * ratio + cx * f;
  imageRect.right = imageRect.right * ratio + cx * f;
  imageRect.top = imageRect.top * ratio + cy * f;
  imageRect.bottom = imageRect.bottom * ratio + cy * f;
}

// An axis counts as filled when its size is within about one pixel of the target. For w = 640, h =
// 360, top = 100 in 640 x 480, dy = 100 - 59.5, cut to 40, so top becomes 60. The marker moves
// along and stays on the same image point.
void ImageViewState::AlignToRect(int left, int top, int right, int bottom) {
  const double w = imageRect.Width(), h = imageRect.Height();
  int dx = 0, dy = 0;
  if (std::fabs(w - (right - left)) <= 1.00000001) {
    dx = Trunc(imageRect.left);
    dy = Trunc(imageRect.top - ((bottom - top - 1) - h) * 0.5);
  }
  if (std::fabs(h - (bottom - top)) <= 1.00000001) {
    dx = Trunc(imageRect.left - ((right - left - 1) - w) * 0.5);
    dy = Trunc(imageRect.top);
  }
  if (dx || dy) {
    marker.x -= dx, marker.y -= dy;
    Pan(-dx, -dy);
  }
}

void ImageViewState::CenterOnImagePoint(int W, int H, int x, int y) {
  DPoint w;
  if (!ImageToWindow(W, H, x, y, w)) return;
  // Half a zoomed pixel is taken off so that the pixel's middle, not its corner, meets the marker.
  double dx = marker.x - w.x - zoom / 2, dy = marker.y - w.y - zoom / 2;
  imageRect.left += dx, imageRect.right += dx;
  imageRect.top += dy, imageRect.bottom += dy;
}

void ImageViewState::Pan(int dx, int dy) {
  imageRect.left += dx, imageRect.right += dx;
  imageRect.top += dy, imageRect.bottom += dy;
}

// 1000 x 500 into 500 x 400 gives min(0.5, 0.8) = 0.5. The 0 for an empty image lies below
// kMinZoom, so it cannot be mistaken for a real zoom.
double FitZoom(int W, int H, int w, int h) {
  if (W <= 0 || H <= 0) return 0;
  return std::clamp(std::min(double(w) / W, double(h) / H), kMinZoom, kMaxZoom);
}

// Compares distances between first and last pixels, hence the -1: 101 x 51 in 201 x 201 gives
// min(2, 4) = 2. Unlike FitZoom, it does not apply the zoom limits.
double ClientFitZoom(int W, int H, int cw, int ch) {
  if (W < 2 || H < 2) return 0;
  double rx = double(cw - 1) / (W - 1), ry = double(ch - 1) / (H - 1);
  bool wide = W >= cw, tall = H >= ch;
  if (wide == tall) return std::min(rx, ry);
  return wide ? rx : ry;
}

// Position is the negated leading edge: size 100 at zoom 4 in a client of 300 has maximum 101, and
// an edge at -50 gives position 50.
ScrollAxis ScrollFor(int size, double zoom, int client, double leadingEdge) {
  ScrollAxis a;
  int zoomed = Trunc(size * zoom);
  if (zoomed <= client) return a;
  a.maximum = Trunc(size * zoom - client + 1);
  a.position = leadingEdge < 0 ? std::min(Trunc(-leadingEdge), a.maximum) : 0;
  return a;
}

void ImageViewState::FitDisplayFormat(int channels, bool basicMode) {
  if ((displayFormat == kShowClear && channels == 3) || (channels == 1 && basicMode)) displayFormat = kShowRgb;
}

}  // namespace grabstudio
