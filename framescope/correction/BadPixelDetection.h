// Finding the pixels of a rectangle whose samples fall inside or outside a
// threshold range, over one or more frames, as single pixels and as
// horizontal and vertical runs. The rows of a frame are tested on OpenMP
// workers; all sets are bounded BadPixelMaps.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "BadPixelMap.h"

struct ImageBuffer;

// The four range modes of the statistics window; a sample is bad when it is
// inside (0, 1) or outside (2, 3) the bounds, 1 and 3 with the bounds included.
bool classifyValue(int rangeMode, int value, int lower, int upper);

struct BadPixelBounds {
  int rangeMode = 0;
  int grayLower = 0, grayUpper = 255;
  int redLower = 0, redUpper = 255;
  int greenLower = 0, greenUpper = 255;
  int blueLower = 0, blueUpper = 255;
  int cLower = 0, cUpper = 255;
};

struct BadPixelRect {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive corners
};

struct BadPixelRequest {
  int32_t horizontalMinimum = 2;
  int32_t verticalMinimum = 2;
  int32_t useR = 1, useG = 1, useB = 1, useC = 1;
  int32_t frameCount = 1;
  int32_t width = 0, height = 0;
  BadPixelRect detectionRect;
  BadPixelBounds bounds;
};

struct BadPixelEntry {
  int32_t column = -1;
  int32_t row = -1;
  int32_t size = 0;
  uint16_t value0 = 0, value1 = 0, value2 = 0, value3 = 0;
};

struct BadPixelLists {
  std::vector<BadPixelEntry> singles;
  std::vector<BadPixelEntry> horizontal;
  std::vector<BadPixelEntry> vertical;
  bool overflow = false;  // a list reached the ceiling of entries
};

inline constexpr int64_t kBadPixelCeiling = 100000;

// Row key: row x 65536 + column; column key: column x 65536 + row.
inline int64_t rowKey(int32_t column, int32_t row) {
  return static_cast<int32_t>(row * 65536 + column);
}
inline int64_t columnKey(int32_t column, int32_t row) {
  return static_cast<int32_t>(column * 65536 + row);
}

// One run of the detection: the result maps live from construction to
// finish(); examine() adds one frame.
class BadPixelDetector {
 public:
  explicit BadPixelDetector(const BadPixelRequest& request);

  // Capacity of every map of the run: frames x height x width, at most the ceiling.
  uint32_t capacity() const { return capacity_; }
  // Tests one frame (8-bit or 16-bit samples, 1, 3 or 4 channels in
  // blue-green-red(-fourth) order). Rows are skipped once `running` clears.
  void examine(const ImageBuffer& image, const std::atomic<bool>& running);
  BadPixelLists lists() const;

 private:
  template <typename Sample>
  void classify(const ImageBuffer& image, BadPixelMap& rows, BadPixelMap& columns,
                const std::atomic<bool>& running);

  BadPixelRequest request_;
  uint32_t capacity_ = 0;
  BadPixelMap singles_, horizontal_, vertical_;
};
