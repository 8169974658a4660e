// The pixel capture test's one process-wide record, written by its dialog and
// the main window, and the check that the display loop runs on every shown
// frame while a test runs.
#pragma once

#include <atomic>

struct ImageBuffer;

// Which pixels are examined: 0 the point, 1 the row captureY (every column; a
// hit gives the column), 2 the column captureX (every row; a hit gives the
// row), 3 the frame, 4 the frame against a test pattern.
enum CaptureMode {
  CapturePoint = 0,
  CaptureColumn = 1,
  CaptureRow = 2,
  CaptureFrame = 3,
  CaptureTestImage = 4
};
// The pattern of mode 4.
enum TestImageType { HorizontalEqual = 0, VerticalEqual = 1, Slant = 2 };

struct PixelCaptureSettings {
  int mode = CapturePoint;
  int testType = HorizontalEqual;
  // Written last at start and read first by the check: a check that sees a
  // running test sees its settings.
  std::atomic<bool> running{false};
  std::atomic<bool> hit{false};
  int channelCount = 3;
  int bitDepth = 8;
  int monoCompare = 0;
  int monoValue = 128;
  bool channelEnabled[4] = {true, true, true, true};  // R, G, B, C
  int channelCompare[4] = {0, 0, 0, 0};
  int channelValue[4] = {128, 128, 128, 128};
  std::atomic<int> captureX{0};
  std::atomic<int> captureY{0};
  int equalPixelNumber = 1;
  int horizontalAdd = 1;
  int verticalAdd = 1;
};

extern PixelCaptureSettings pixelCaptureSettings;

// Whether the pixel (x, y) meets the condition of the settings.
bool pixelMeetsCondition(const PixelCaptureSettings& settings, const ImageBuffer& frame, int x,
                         int y);
// Examines the frame as the mode says; on a hit records its position and
// returns true (the caller stops acquisition, sets `hit` and moves the
// marker). A capture point outside the frame examines nothing.
bool findPixelCaptureHit(PixelCaptureSettings& settings, const ImageBuffer& frame);
