/*
 * Tests the pixels of a rectangle in each frame against threshold bounds and gathers the bad ones.
 * examine() has classify() fill two maps for the frame with the same pixels, once under a row key
 * and once under a column key, then walks each map in key order, where neighbours have consecutive
 * keys. The finds are merged into three maps that last from frame to frame, and lists() copies
 * those out. The workers share the two frame maps and insert under a lock; the merge starts after
 * they are done.
 */
#include "BadPixelDetection.h"

#include <algorithm>

#include "ImageBuffer.h"

namespace {

constexpr uint16_t kNoValue = 65535;

struct PixelValues {
  uint16_t v[4];
};

// Walks a frame's map in key order; keys one apart continue a run.
template <typename OnNode>
void walkRuns(const BadPixelMap& map, OnNode&& onNode) {
  // The run is told as it stands at each node, not once at its end: keys 5, 6, 7 give start 5 with
  // length 1, then 2, then 3.
  int64_t start = 0, previous = 0, length = 0;
  for (const BadPixelNode* node = map.first(); node; node = map.next(node)) {
    if (length > 0 && node->key == previous + 1) {
      ++length;
    } else {
      start = node->key;
      length = 1;
    }
    previous = node->key;
    onNode(*node, start, length);
  }
}

// Undoes the key packing. Key 196613 is 3 x 65536 + 5, so high is 3 and low is 5: row 3, column 5
// for a row key, and the reverse for a column key.
BadPixelEntry entryFrom(const BadPixelNode& node, bool columnMajor) {
  BadPixelEntry entry;
  const int32_t high = static_cast<int32_t>(node.key >> 16);
  const int32_t low = static_cast<int32_t>(node.key & 0xFFFF);
  entry.column = columnMajor ? high : low;
  entry.row = columnMajor ? low : high;
  entry.size = static_cast<int32_t>(node.count);
  entry.value0 = node.value0;
  entry.value1 = node.value1;
  entry.value2 = node.value2;
  entry.value3 = node.value3;
  return entry;
}

std::vector<BadPixelEntry> listOf(const BadPixelMap& map, bool columnMajor) {
  std::vector<BadPixelEntry> list;
  list.reserve(static_cast<size_t>(map.count()));
  // nodeAt() reads in insertion order, so entries of an earlier frame stand before those a later
  // frame added.
  for (int32_t i = 0; i < map.count(); ++i) list.push_back(entryFrom(map.nodeAt(i), columnMajor));
  return list;
}

}  // namespace

// With bounds 10 and 20, the value 10 is bad in modes 1 and 3 but not in 0 and 2. An unknown mode
// finds nothing bad.
bool classifyValue(int rangeMode, int value, int lower, int upper) {
  switch (rangeMode) {
    case 0:
      return lower < value && value < upper;
    case 1:
      return lower <= value && value <= upper;
    case 2:
      return value < lower || value > upper;
    case 3:
      return value <= lower || value >= upper;
    default:
      return false;
  }
}

BadPixelDetector::BadPixelDetector(const BadPixelRequest& request) : request_(request) {
  // The first factor is widened so that the product is formed in 64 bits: 10 frames of 20000 x
  // 20000 are 4000000000 pixels, past the 32-bit signed range, and are then clamped to the
  // ceiling.
  const int64_t pixels = int64_t{request.frameCount} * request.height * request.width;
  capacity_ = static_cast<uint32_t>(std::clamp<int64_t>(pixels, 0, kBadPixelCeiling));
  singles_.init(capacity_);
  horizontal_.init(capacity_);
  vertical_.init(capacity_);
}

template <typename Sample>
void BadPixelDetector::classify(const ImageBuffer& image, BadPixelMap& rows, BadPixelMap& columns,
                                const std::atomic<bool>& running) {
  const int channels = image.channels;
  if (channels != 1 && channels != 3 && channels != 4) return;
  const BadPixelBounds& b = request_.bounds;
  const int mode = b.rangeMode;
  const int useC = channels == 4 ? request_.useC : 0;
  // One bit for each channel in use; a pixel is bad only when all of them are. With red, green and
  // blue in use wanted is 7, so a pixel with just red and green in range reaches 6 and passes as
  // good.
  const int wanted = 8 * useC + 4 * request_.useR + 2 * request_.useG + request_.useB;
  // A rectangle reaching past the frame is cut to it: nothing outside is read.
  const int32_t x1 = std::max(request_.detectionRect.x1, 0);
  const int32_t y1 = std::max(request_.detectionRect.y1, 0);
  // The last column taken is at most 65534. The low half of a row key thus never reaches 65535,
  // which leaves a gap between the end of one row (65534) and the start of the next (65536), so no
  // run wraps around.
  const int32_t x2 = std::min(request_.detectionRect.x2, std::min(image.width, 65535) - 1);
  const int32_t y2 = std::min(request_.detectionRect.y2, std::min(image.height, 32767) - 1);
  if (x1 > x2 || y1 > y2) return;
  // Bytes up to the end of the last sample read. The last row counts only as far as x2, so a
  // buffer without padding after its final row is accepted.
  const size_t need = static_cast<size_t>(image.step) * static_cast<size_t>(y2) +
                      static_cast<size_t>(x2 + 1) * static_cast<size_t>(channels) * sizeof(Sample);
  if (image.isEmpty() || image.byteSize < need) return;

#pragma omp parallel for schedule(static)
  for (int32_t y = y1; y <= y2; ++y) {
    // An OpenMP loop cannot be left with break, so the remaining rows are passed over one by one.
    if (!running.load(std::memory_order_relaxed)) continue;
    const auto* line = reinterpret_cast<const Sample*>(image.data +
                                                       static_cast<size_t>(image.step) * y);
    for (int32_t x = x1; x <= x2; ++x) {
      const Sample* s = line + static_cast<size_t>(channels) * x;
      PixelValues values{{kNoValue, kNoValue, kNoValue, kNoValue}};
      bool bad;
      if (channels == 1) {
        bad = classifyValue(mode, s[0], b.grayLower, b.grayUpper);
        values.v[0] = s[0];
      } else {
        int found = 0;
        if (request_.useR && classifyValue(mode, s[2], b.redLower, b.redUpper)) found += 4;
        if (request_.useG && classifyValue(mode, s[1], b.greenLower, b.greenUpper)) found += 2;
        if (request_.useB && classifyValue(mode, s[0], b.blueLower, b.blueUpper)) found += 1;
        if (useC && classifyValue(mode, s[3], b.cLower, b.cUpper)) found += 8;
        bad = found == wanted;
        values.v[0] = s[2];
        values.v[1] = s[1];
        values.v[2] = s[0];
        if (channels == 4) values.v[3] = s[3];
      }
      if (!bad) continue;
#pragma omp critical(bad_pixel_maps)
      {
        // An insert relinks the tree of a map that all workers share, so one worker at a time may
        // do it. The lock is taken for bad pixels only.
        rows.insert(rowKey(x, y), 1, values.v[0], values.v[1], values.v[2], values.v[3]);
        columns.insert(columnKey(x, y), 1, values.v[0], values.v[1], values.v[2], values.v[3]);
      }
    }
  }
}

void BadPixelDetector::examine(const ImageBuffer& image, const std::atomic<bool>& running) {
  BadPixelMap rows, columns;
  rows.init(capacity_);
  columns.init(capacity_);
  if (image.depth == 8) {
    classify<uint8_t>(image, rows, columns, running);
  } else {
    classify<uint16_t>(image, rows, columns, running);
  }
  walkRuns(rows, [&](const BadPixelNode& node, int64_t start, int64_t length) {
    // A long enough run is inserted at each further node under the same start key, and insert()
    // raises its count. With a minimum of 2, keys 5, 6, 7 store nothing, then length 2, then
    // length 3. A run with the same start in another frame keeps the longer length.
    if (length >= request_.horizontalMinimum)
      horizontal_.insert(start, length, kNoValue, kNoValue, kNoValue, kNoValue);
    singles_.insert(node.key, 1, node.value0, node.value1, node.value2, node.value3);
  });
  walkRuns(columns, [&](const BadPixelNode&, int64_t start, int64_t length) {
    if (length >= request_.verticalMinimum)
      vertical_.insert(start, length, kNoValue, kNoValue, kNoValue, kNoValue);
  });
}

BadPixelLists BadPixelDetector::lists() const {
  BadPixelLists lists;
  lists.singles = listOf(singles_, false);
  lists.horizontal = listOf(horizontal_, false);
  lists.vertical = listOf(vertical_, true);
  // The maps hold at most the ceiling, so a count equal to it is the sign that later keys may have
  // been dropped.
  lists.overflow = singles_.count() >= kBadPixelCeiling ||
                   horizontal_.count() >= kBadPixelCeiling || vertical_.count() >= kBadPixelCeiling;
  return lists;
}
