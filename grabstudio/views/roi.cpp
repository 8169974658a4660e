/*
 * Keeps a rectangle in two forms, inclusive image pixels and window pixels relative to the shown
 * image's origin, and lets the mouse reshape the second. Drag rebuilds `window` from `atDragStart`
 * and `dragHandle`, so both must be stored before the first move. Set and Drag leave the handles
 * where they were; UpdateHandles or Clamp has to follow before the next HitTest. Drag and Clamp do
 * not touch `image`.
 */
#include "roi.h"

#include <algorithm>

namespace grabstudio {

bool RoiState::Set(const ImageViewState& v, int W, int H, int x, int y, int width, int height,
                   bool wholeImage) {
  // Both refusals come before the first write, so a failed call leaves the former ROI in place.
  if (W < 2 || H < 2) return false;
  const double w = v.imageRect.Width(), h = v.imageRect.Height();
  if (wholeImage) {
    window = {0, 0, w, h};
    image = {0, 0, W, H};
  } else {
    if (x + width > W || y + height > H || width < 1 || height < 1) return false;
    // Inclusive corners here, outer edges in `window`: x 10 and width 5 give pixels 10 to 14, and
    // at half scale the window edges 5 and 7.5.
    image = {x, y, x + width - 1, y + height - 1};
    // One scale, taken from the width, serves both axes, so the shown image must keep its
    // proportions.
    const double s = w / W;
    window = {x * s, y * s, (x + width) * s, (y + height) * s};
  }
  hasRoi = true;
  return true;
}

IRect RoiState::ImageRect(int W, int H) {
  if (!hasRoi) return {};
  image.left = std::clamp(image.left, 0, W), image.right = std::clamp(image.right, 0, W);
  image.top = std::clamp(image.top, 0, H), image.bottom = std::clamp(image.bottom, 0, H);
  // Corners may be crossed and may equal W or H, so the end is limited after adding 1: with W 640,
  // a right corner of 639 or 640 gives 640.
  return {std::min(image.left, image.right), std::min(image.top, image.bottom),
          std::min(std::max(image.left, image.right) + 1, W),
          std::min(std::max(image.top, image.bottom) + 1, H)};
}

IRect RoiState::WindowRect(const ImageViewState& v) const {
  const int x1 = static_cast<int>(v.imageRect.left + window.left),
            x2 = static_cast<int>(v.imageRect.left + window.right);
  const int y1 = static_cast<int>(v.imageRect.top + window.top),
            y2 = static_cast<int>(v.imageRect.top + window.bottom);
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int RoiState::HitTest(const ImageViewState& v, int x, int y) const {
  // Handles are tested before the body because their squares overlap the ROI's border.
  for (int i = 0; i < 8; ++i)
    if (handles[i].Contains(x, y)) return i + 2;
  return WindowRect(v).Contains(v.marker.x, v.marker.y) ? 1 : 0;
}

void RoiState::UpdateHandles(const ImageViewState& v) {
  const IRect r = WindowRect(v);
  const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  const IPoint at[8] = {{r.left, r.top}, {mx, r.top},        {r.right, r.top}, {r.left, my},
                        {r.right, my},   {r.left, r.bottom}, {mx, r.bottom},   {r.right, r.bottom}};
  for (int i = 0; i < 8; ++i) handles[i] = {at[i].x - 3, at[i].y - 3, at[i].x + 3, at[i].y + 3};
}

void RoiState::Drag(const ImageViewState& v, int x, int y) {
  const double dx = x - v.marker.x, dy = y - v.marker.y;
  DRect r = atDragStart;
  // Which coordinate is the left (top) edge; on a tie the second corner moves.
  double& left = r.left < r.right ? r.left : r.right;
  double& right = r.left < r.right ? r.right : r.left;
  double& top = r.top < r.bottom ? r.top : r.bottom;
  double& bottom = r.top < r.bottom ? r.bottom : r.top;
  const bool moveLeft = dragHandle == 2 || dragHandle == 5 || dragHandle == 7;
  const bool moveRight = dragHandle == 4 || dragHandle == 6 || dragHandle == 9;
  const bool moveTop = dragHandle == 2 || dragHandle == 3 || dragHandle == 4;
  const bool moveBottom = dragHandle == 7 || dragHandle == 8 || dragHandle == 9;
  if (dragHandle == 1) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  } else {
    if (moveLeft) (r.left == r.right ? r.right : left) += dx;
    // On a tie `right` refers to r.left, so equality is tested again to move the second corner
    // here too.
    if (moveRight) (r.left == r.right ? r.right : right) += dx;
    if (moveTop) (r.top == r.bottom ? r.bottom : top) += dy;
    if (moveBottom) (r.top == r.bottom ? r.bottom : bottom) += dy;
  }
  // The limits are the shown image's size in window pixels, not in image pixels.
  const double W = v.imageRect.Width(), H = v.imageRect.Height();
  // A moved ROI keeps its extent at the bounds; a resized one stops at them.
  auto keep = [](double& a, double& b, double limit, bool whole) {
    // With limit 100, edges -10 and 30 become 0 and 40; an extent larger than the limit is cut by
    // the final clamp.
    if (whole) {
      if (std::min(a, b) < 0) {
        const double s = -std::min(a, b);
        a += s, b += s;
      }
      if (std::max(a, b) > limit) {
        const double s = std::max(a, b) - limit;
        a -= s, b -= s;
      }
    }
    a = std::clamp(a, 0.0, limit), b = std::clamp(b, 0.0, limit);
  };
  keep(r.left, r.right, W, dragHandle == 1);
  keep(r.top, r.bottom, H, dragHandle == 1);
  window = r;
}

// Corners are clamped one by one, so a ROI reaching past the image shrinks instead of shifting.
void RoiState::Clamp(const ImageViewState& v) {
  const double W = v.imageRect.Width(), H = v.imageRect.Height();
  window.left = std::clamp(window.left, 0.0, W), window.right = std::clamp(window.right, 0.0, W);
  window.top = std::clamp(window.top, 0.0, H), window.bottom = std::clamp(window.bottom, 0.0, H);
  UpdateHandles(v);
}

}  // namespace grabstudio
