/*
 * Works out window tiles and zoom factors for region windows and copies a region of the raw frame
 * into its own image. PrepareRoiImage has to allocate that image first and again after a change of
 * format or size, since UpdateRoiImage copies only when size, bits and channels all match.
 */
#include "roi_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace grabstudio {

// Five windows on 1920 x 1080 make 2 rows and 3 columns of 640 x 540; index 4 lands at (640, 540).
// A count below 1 is treated as one row and one column.
RoiTile TileOf(int index, int count, int screenWidth, int screenHeight) {
  const int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(std::max(1, count)))));
  const int columns = std::max(1, (count + rows - 1) / rows);
  RoiTile t;
  t.width = screenWidth / columns;
  t.height = screenHeight / rows;
  t.x = (index % columns) * t.width;
  t.y = (index / columns) * t.height;
  return t;
}

bool PrepareRoiImage(const ImageBuffer* frame, const analysis::RoiRecord& roi, ImageBuffer* region) {
  if (IsImageBufferEmpty(frame)) return false;
  // Both corners belong to the region, so 0 to 100 is 101 pixels.
  const int w = roi.StopX - roi.StartX + 1, h = roi.StopY - roi.StartY + 1;
  if (w < 1 || h < 1) return false;
  return TryAllocImageBuffer(region, frame->bits, frame->channels, w, h);
}

std::string UpdateRoiImage(ImageBuffer* frame, const analysis::RoiRecord& roi, int index, ImageBuffer* region) {
  char title[128];
  snprintf(title, sizeof title, "ROI%d ,Rect(%d,%d,%d,%d)", index, roi.StartX, roi.StartY, roi.StopX, roi.StopY);
  const bool fits = frame && analysis::RoiFits(roi, frame->width, frame->height) && !IsImageBufferEmpty(frame) &&
                    !IsImageBufferEmpty(region) && region->width == roi.StopX - roi.StartX + 1 &&
                    region->height == roi.StopY - roi.StartY + 1 && region->bits == frame->bits &&
                    region->channels == frame->channels;
  if (!fits) return std::string(title) + " Out of range";
  // The ROI is set on the shared frame itself, so it is widened to the whole frame again after the
  // copy.
  SetImageBufferRoi(frame, roi.StartX, roi.StartY, region->width, region->height);
  CopyImageBuffer(frame, region);
  SetImageBufferRoi(frame, 0, 0, frame->width, frame->height);
  return title;
}

double ZoomFitFactor(int windowWidth, int windowHeight, int w, int h) {
  if (w <= 0 || h <= 0) return 1.0;
  const double f = std::min(static_cast<double>(windowWidth) / w, static_cast<double>(windowHeight) / h);
  return std::clamp(f, 1.0 / 384, 384.0);
}

bool ZoomFitChecked(double zoom, int cw, int ch, int w, int h) {
  if (w <= 1 || h <= 1) return false;
  const double fx = static_cast<double>(cw - 1) / (w - 1), fy = static_cast<double>(ch - 1) / (h - 1);
  const bool wide = w >= cw, high = h >= ch;
  // If both sides or neither reach the client size, the smaller factor counts, otherwise that of
  // the side that does. A 201 x 51 image in 101 x 101 is checked at 0.5. The comparison is exact,
  // so a rounded zoom does not match.
  if (wide == high) return zoom == std::min(fx, fy);
  return zoom == (high ? fy : fx);
}

}  // namespace grabstudio
