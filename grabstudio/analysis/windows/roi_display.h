// What the ROI display windows do with each region of the ROI table, apart
// from the image window that shows it (the views' region window): where each
// window tiles the screen, preparing and refreshing its region image from the
// raw frame, its caption, and the zoom-fit rules of its menu.
#pragma once

#include <mutex>
#include <string>

#include "analysis_host.h"
#include "roi_table.h"

namespace grabstudio {

inline constexpr mfc::UINT WM_ROI_DISPLAY_CLOSED = mfc::WM_USER + 555;

// Window i of n on a screen of width x height: trunc(sqrt(n)) rows.
struct RoiTile {
  int x = 0, y = 0, width = 0, height = 0;
};
RoiTile TileOf(int index, int count, int screenWidth, int screenHeight);

// The region image for the raw frame's format and the region's size; false
// when it cannot be allocated.
bool PrepareRoiImage(const ImageBuffer* frame, const analysis::RoiRecord& roi, ImageBuffer* region);
// Copies the region out of the raw frame when it fits (the caller holds the
// frame lock, then the window's image lock); returns the window's caption,
// which ends with " Out of range" when it does not fit.
std::string UpdateRoiImage(ImageBuffer* frame, const analysis::RoiRecord& roi, int index, ImageBuffer* region);

// "Zoom Fit": the zoom that fits an image of w x h into a window of W x H,
// within 1/384 ... 384; and whether the menu item carries its check mark at
// `zoom` for a client area of cw x ch.
double ZoomFitFactor(int windowWidth, int windowHeight, int w, int h);
bool ZoomFitChecked(double zoom, int cw, int ch, int w, int h);

}  // namespace grabstudio
