// The analysis windows of the main frame in one member: created hidden with
// the frame, and the frame's notices to them in one place each.
#pragma once

#include "advanced_histogram_dialog.h"
#include "bad_pixel_dialog.h"
#include "histogram_dialog.h"
#include "pixel_capture_dialog.h"
#include "roi_bad_pixel_dialog.h"
#include "roi_statistics_dialog.h"
#include "tool_dialogs.h"

namespace grabstudio {

struct AnalysisToolWindows {
  CHistogramAnalyticsDlg histogram;
  CHistogramAnalyticsAdvancedDlg advancedHistogram;
  CROIAnalyticsDlg roiStatistics;
  CStatisticalBadPixelDlg badPixels;
  CROIBadPixelDlg roiBadPixels;
  CPixelCaptureDlg pixelCapture;
  CMeasureLengthDlg measureLength;
  CShowDiagram pixelViewer;

  // While the frame creates its window; false when one cannot be created.
  // The data grid comes first, then `afterDataGrid` runs; `beforeRoiBadPixel`
  // makes the frame's own window that precedes the ROI bad-pixel search.
  struct FrameSteps {
    std::function<void()> afterDataGrid;
    std::function<bool()> beforeRoiBadPixel;
  };
  bool Create(mfc::CWnd* frame, AnalysisHost* host, PixelCaptureSettings* capture, LengthSettings* lengths,
              std::function<void()> onMeasureClosed, std::function<void()> onMeasureSet = {},
              const FrameSteps& steps = {});
  // Each processed frame: the new-frame notices of the visible windows.
  // The windows that centre themselves as they are made, made with the frame
  // at its first place: centred over it again, while still hidden, once the
  // frame has its place on the screen.
  void CentreHiddenOverFrame();
  void NotifyNewFrame();
  // A pixel picked in the main image window (image coordinates, clamped).
  void NotifyPoint(int x, int y);
  // What the main window shows changed: the format notice, then a new frame.
  void NotifyDisplayChanged();
  // The board's image format changed (file opened, configuration applied).
  void NotifyFormatChanged();
  // The frame was minimised (false) or restored (true): the data grid, the
  // bad-pixel statistics and the measuring dialog go with it while they are on.
  void FollowFrame(bool shown);
  // The image memory was rebuilt: the visible histogram and ROI statistics
  // windows start again at the top-left pixel.
  void PostMarkerReset();
};

}  // namespace grabstudio
