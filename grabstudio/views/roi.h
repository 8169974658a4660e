// The main image window's region of interest: its corners in image pixels and
// in window pixels relative to the image's top-left corner, the eight handles
// and the rules for setting, hitting, dragging and clamping it.
#pragma once

#include "image_view_state.h"

namespace grabstudio {

struct IRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct RoiState {
  IRegion image;  // the two corner pixels, inclusive (x1, y1, x2, y2)
  DRect window;   // the corners in window pixels relative to the image origin
  DRect atDragStart;
  bool hasRoi = false;
  int dragHandle = 0;  // 0 none, 1 the whole ROI, 2-9 a handle
  IRect handles[8];

  // False for images below 2 pixels and rectangles outside the image.
  bool Set(const ImageViewState& v, int W, int H, int x, int y, int width, int height,
           bool wholeImage);
  // The ROI as a half-open rectangle of image pixels; empty without one.
  IRect ImageRect(int W, int H);
  // 2-9 for a handle, 1 for the marker inside the ROI, else 0.
  int HitTest(const ImageViewState& v, int x, int y) const;
  void UpdateHandles(const ImageViewState& v);
  // Moves the dragged handle (or the whole ROI) by the point's offset from the marker.
  void Drag(const ImageViewState& v, int x, int y);
  void Clamp(const ImageViewState& v);
  void Remove() { window = {}, hasRoi = false, dragHandle = 0; }
  // The window rectangle of the ROI (absolute window pixels, normalised).
  IRect WindowRect(const ImageViewState& v) const;
};

}  // namespace grabstudio
