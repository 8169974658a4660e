// The pixel-capture rules that the workbench and the viewer share: the four
// compare operations of a set value, and the search for the first pixel that
// breaks a generated test pattern.
#pragma once

#include <opencv2/core/mat.hpp>
#include <optional>

namespace imagekit {

// 0 equal, 1 greater, 2 less, 3 unequal; any other code never holds.
bool CompareValue(int op, int value, int setValue);

struct TestPattern {
  int kind = 0;           // 0 rows of one value, 1 equal columns in runs, 2 slant
  int bits = 8;           // values wrap at 2 to this power
  int equalRun = 1;       // kind 1: pixels of one value along a row (0 counts as 1)
  int horizontalAdd = 1;  // kind 1: step per run; kind 2: step per pixel
  int verticalAdd = 1;    // kinds 0 and 2: allowed step between rows' first values
  // A row's first value of 2^bits itself loses 2^bits as larger ones do
  // (the workbench's rule); otherwise it is kept (the viewer's).
  bool startWrapsAtModulus = false;
};

// The first pixel, row by row from the top left, whose samples do not all
// equal the value the pattern expects there; nothing when the frame (8 or 16
// bits, 1, 3 or 4 channels) follows the pattern or the pattern is unknown.
std::optional<cv::Point> FindPatternBreak(const cv::Mat& frame, const TestPattern& pattern);

}  // namespace imagekit
