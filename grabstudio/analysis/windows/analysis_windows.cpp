/*
 * Creates the analysis windows in a fixed order and passes the main frame's events on to them.
 * Create must run first, since it attaches the host and makes the window handles that many of the
 * later notices test. Notices go out either as direct calls or as posted messages, and several are
 * limited to windows that are active or visible.
 */
#include "analysis_windows.h"

#include <initializer_list>
#include <utility>

namespace grabstudio {

using namespace mfc;

bool AnalysisToolWindows::Create(CWnd* frame, AnalysisHost* host, PixelCaptureSettings* capture, LengthSettings* lengths,
                             std::function<void()> onMeasureClosed, std::function<void()> onMeasureSet,
                             const FrameSteps& steps) {
  // Attached before any window is created, because the dialogs use the host while they initialise,
  // for instance for their font.
  histogram.Attach(host);
  advancedHistogram.Attach(host);
  roiStatistics.Attach(host);
  badPixels.Attach(host);
  roiBadPixels.Attach(host);
  pixelCapture.Attach(capture, host);
  measureLength.Attach(lengths, std::move(onMeasureClosed), std::move(onMeasureSet));
  pixelViewer.Attach(host);
  // The first failure ends the sequence with false, and the windows made up to then stay as they
  // are.
  if (!pixelViewer.CreateHidden(frame)) return false;
  if (steps.afterDataGrid) steps.afterDataGrid();
  if (!(badPixels.CreateHidden(frame) && measureLength.CreateHidden(frame) && roiStatistics.CreateHidden(frame) &&
        histogram.CreateHidden(frame) && advancedHistogram.CreateHidden(frame) && pixelCapture.CreateHidden(frame)))
    return false;
  // An empty step counts as success; one that returns false stops the creation here.
  if (steps.beforeRoiBadPixel && !steps.beforeRoiBadPixel()) return false;
  if (!roiBadPixels.CreateHidden(frame)) return false;
  // The windows with a host give their controls the dialog font as they
  // initialise; the measuring dialog has none.
  ApplyDialogFont(measureLength, *host);
  return true;
}

void AnalysisToolWindows::CentreHiddenOverFrame() {
  // A visible window is left alone, so one the user has already placed does not jump.
  for (CWnd* w : std::initializer_list<CWnd*>{&histogram, &advancedHistogram, &roiStatistics, &badPixels,
                                              &roiBadPixels, &pixelCapture})
    if (w->m_hWnd && !w->IsWindowVisible()) w->CenterWindow();
}

void AnalysisToolWindows::NotifyNewFrame() {
  roiStatistics.NotifyRoiFrame();
  // With the ROI statistics in use the ROI bad-pixel search is told as well
  // (it then hears of the frame twice; a second notice only marks it ready again).
  if (roiStatistics.m_hWnd && roiStatistics.m_bActive) roiBadPixels.NotifyFrame();
  histogram.NotifyNewFrame();
  advancedHistogram.NotifyNewFrame();
  roiBadPixels.NotifyFrame();
}

void AnalysisToolWindows::NotifyPoint(int x, int y) {
  histogram.NotifyPoint(x, y);
  advancedHistogram.NotifyPoint(x, y);
  roiStatistics.NotifyPoint(x, y);
}

void AnalysisToolWindows::NotifyDisplayChanged() {
  // The ROI statistics recompute with flag 1: its edits keep what the user typed.
  if (roiStatistics.m_hWnd && roiStatistics.m_bActive) {
    // Posted ahead of the frame notice so that the format is dealt with before the frame.
    roiStatistics.PostMessage(WM_ANALYSIS_FORMAT);
    roiStatistics.NotifyRoiFrame();
  }
  if (roiBadPixels.m_bActive) {
    roiBadPixels.UpdateImageFormat();
    roiBadPixels.NotifyFrame();
  }
  // The cast gives both pointers one type, which the braced list needs to be deduced.
  for (CHistogramAnalyticsDlg* d : {&histogram, static_cast<CHistogramAnalyticsDlg*>(&advancedHistogram)})
    if (d->m_hWnd && d->m_bActive) {
      d->PostMessage(WM_ANALYSIS_FORMAT);
      d->PostMessage(WM_ANALYSIS_NEW_FRAME);
    }
}

void AnalysisToolWindows::FollowFrame(bool shown) {
  const std::pair<CWnd*, bool> windows[] = {{&pixelViewer, pixelViewer.m_bActive != 0},
                                            {&badPixels, badPixels.m_bActive != 0},
                                            {&measureLength, measureLength.m_bActive != 0}};
  // The active flag is not touched here, so restoring the frame brings back just the windows that
  // were in use when it was minimised.
  for (const auto& [window, on] : windows)
    if (on && window->m_hWnd) window->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void AnalysisToolWindows::PostMarkerReset() {
  for (CHistogramAnalyticsDlg* d : {&histogram, static_cast<CHistogramAnalyticsDlg*>(&advancedHistogram),
                                    static_cast<CHistogramAnalyticsDlg*>(&roiStatistics)})
    if (d->m_hWnd && d->IsWindowVisible()) d->PostMessage(WM_ANALYSIS_POINT, 0, 0);
}

void AnalysisToolWindows::NotifyFormatChanged() {
  // Called even while the dialog is hidden; its thresholds then already fit the new format.
  badPixels.UpdateImageFormat();
  pixelCapture.UpdateImageFormat();
  if (pixelViewer.m_bActive) pixelViewer.RefreshTable();
}

}  // namespace grabstudio
