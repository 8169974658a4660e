// The raster steps both image displays share (the main view's render thread
// and the picture viewer's canvas): which part of an image a zoomed and
// scrolled view shows, copying that part into a buffer of the view's size,
// the 8-bit picture of that buffer and the pixel grid with value texts.
#pragma once

#include <array>
#include <vector>

class ImageBuffer;

// Image columns [c0, c1) and rows [r0, r1) that are wholly visible, and the
// view pixels [x0, x1) x [y0, y1) they cover.
struct VisibleRegion {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool bounded = false;  // inside the image and the view, maybe with no whole pixel
  bool valid = false;    // bounded, and at least one whole pixel in view
};

struct ViewPlacement {
  int imageWidth = 0, imageHeight = 0;
  int viewWidth = 0, viewHeight = 0;
  double scale = 1.0;  // view pixels per image pixel
  double offsetX = 0, offsetY = 0;  // view position of the image's top-left corner
};

// A placement from display settings that name the same fields.
template <class Param>
ViewPlacement placementOf(const Param& p, int imageWidth, int imageHeight) {
  ViewPlacement placement;
  placement.imageWidth = imageWidth;
  placement.imageHeight = imageHeight;
  placement.viewWidth = p.viewWidth;
  placement.viewHeight = p.viewHeight;
  placement.scale = p.scale;
  placement.offsetX = p.offsetX;
  placement.offsetY = p.offsetY;
  return placement;
}

// The whole image in a view of the given size, centred along the axis with room left.
struct ZoomFit {
  double scale, offsetX, offsetY;
};
ZoomFit zoomFitPlacement(int viewWidth, int viewHeight, int imageWidth, int imageHeight);

VisibleRegion visibleRegion(const ViewPlacement& p);
// The visible region with the partly visible pixel on each side added (where
// the image has one): the cells of the pixel grid.
VisibleRegion gridRegion(const ViewPlacement& p);
// Values are printed at the four grid scales only, unless the format is 2 (none).
bool showsPixelGrid(double scale, int valueFormat);

// Copies the visible part of `plane` (whole pixels and the partly visible
// ones around them) onto `zoom`, a buffer of the view's size with the same
// depth and channels; area interpolation when magnified, else `interpolation`.
void renderVisibleRegion(ImageBuffer* plane, ImageBuffer* zoom, const ViewPlacement& p,
                         int interpolation);

// 8-bit picture of `zoom` in `out` (1 channel, or R, G, B): 16-bit samples
// show bits shift .. shift + 7 (higher bits cut, not saturated); `pick`
// (1 to 4) shows one channel of a colour buffer alone, 0 all.
void convertToDisplay(const ImageBuffer* zoom, ImageBuffer* out, int shift, int pick);

// The green grid over the cells of gridRegion(p) and, per cell, "(column,
// row)" and the samples in `values` (row by row, `channels` of them per
// cell), in black or white against the picture under the cell's centre.
void drawPixelGrid(ImageBuffer* out, const ViewPlacement& p, int valueFormat, int channels,
                   const std::vector<std::array<double, 4>>& values);
// The samples drawPixelGrid prints, read from `source` (whose size the
// placement describes); false when no grid is shown.
bool collectGridValues(const ImageBuffer* source, const ViewPlacement& p, int valueFormat,
                       std::vector<std::array<double, 4>>& values, int* channels);
