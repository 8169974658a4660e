// Statistics passes of the histogram and ROI tools: per-channel and gray
// histograms, minimum / maximum / mean / sample deviation of one channel over
// a line, a column or a rectangle, and the per-column statistics of the
// advanced histogram. Pure functions over a FrameView; a pass stops early
// (keeping what it read) when the caller's running flag clears.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "frame_view.h"

namespace analysis {

inline constexpr int kHistogramBins = 65536;

// Result of one statistics pass.
struct HistogramStats {
  int32_t min = 65536;  // 65,536 before a pass; 0 when it found no data
  int32_t max = 0;
  int32_t range = 0;
  int64_t mean = 0;  // truncated
  double deviation = 0;
  bool operator==(const HistogramStats&) const = default;
};
inline constexpr HistogramStats kNoStats{0, 0, 0, 0, 0};

// Sums of one pass; Finish applies the tools' formulas: truncated mean and the
// sample deviation sqrt(|S2/(n-1) - S1^2/(n(n-1))|), both only for n > 1.
struct Moments {
  int32_t min = 65536, max = 0;
  uint64_t s1 = 0, s2 = 0;
  int64_t n = 0;
  void Add(unsigned v) {
    if (static_cast<int32_t>(v) < min) min = static_cast<int32_t>(v);
    if (static_cast<int32_t>(v) > max) max = static_cast<int32_t>(v);
    s1 += v;
    s2 += static_cast<uint64_t>(v) * v;
    ++n;
  }
  HistogramStats Finish() const;
};

// One channel over a rectangle of the frame. No data (an empty or outside
// rectangle, a channel the frame lacks, no frame) gives kNoStats.
HistogramStats RegionStats(const FrameView& frame, const PixelRect& rect, int channel,
                           const std::atomic<bool>* running = nullptr);
// The line (column) passes: the part of line y (column x) inside `span`;
// a line (column) outside the span, or a span beyond the frame, gives kNoStats.
HistogramStats LineStats(const FrameView& frame, int line, int channel, const PixelRect& span,
                         const std::atomic<bool>* running = nullptr);
HistogramStats ColumnStats(const FrameView& frame, int column, int channel, const PixelRect& span,
                           const std::atomic<bool>* running = nullptr);

// Five count tables of 65,536 bins in one block: red, blue, green, gray, clear
// (channel 2, 0, 1, luminance, 3).
class HistogramSet {
 public:
  HistogramSet() : block_(5 * static_cast<size_t>(kHistogramBins)) {}
  uint64_t* red() { return &block_[0]; }
  uint64_t* blue() { return &block_[kHistogramBins]; }
  uint64_t* green() { return &block_[2 * kHistogramBins]; }
  uint64_t* gray() { return &block_[3 * kHistogramBins]; }
  uint64_t* clear() { return &block_[4 * kHistogramBins]; }
  const uint64_t* red() const { return &block_[0]; }
  const uint64_t* blue() const { return &block_[kHistogramBins]; }
  const uint64_t* green() const { return &block_[2 * kHistogramBins]; }
  const uint64_t* gray() const { return &block_[3 * kHistogramBins]; }
  const uint64_t* clear() const { return &block_[4 * kHistogramBins]; }
  void Clear();
  void Add(const HistogramSet& other);
  std::vector<uint64_t>& block() { return block_; }
  const std::vector<uint64_t>& block() const { return block_; }

 private:
  std::vector<uint64_t> block_;
};

// Luminance of the histogram dialogs (integer) and of the ROI dialog (double).
inline unsigned GrayInteger(unsigned b, unsigned g, unsigned r) { return (587 * g + 299 * r + 114 * b + 500) / 1000; }
inline unsigned GrayRounded(unsigned b, unsigned g, unsigned r) {
  return static_cast<unsigned>(0.114 * b + 0.587 * g + 0.299 * r + 0.5);
}
// The viewer's histogram windows truncate: (299 r + 587 g + 114 b) / 1000.
inline unsigned GrayTruncated(unsigned b, unsigned g, unsigned r) { return (299 * r + 587 * g + 114 * b) / 1000; }
enum class GrayRule { Integer, Rounded, Truncated };

// Counts the rectangle into `even` (columns at even offsets from its left
// edge) and `odd`; with odd null every column goes to `even`. One-channel
// frames fill only gray with the raw samples; channel counts other than 1, 3
// and 4 count nothing. `sums` (optional) receives the per-channel sums in the
// order red (or the only channel), green, blue, clear.
void CountHistograms(const FrameView& frame, const PixelRect& rect, GrayRule gray, HistogramSet& even,
                     HistogramSet* odd = nullptr, uint64_t sums[4] = nullptr,
                     const std::atomic<bool>* running = nullptr);

// Statistics over the per-column means or deviations (doubles).
struct ColumnSummary {
  double min = 65536, max = 0, range = 0, mean = 0, deviation = 0;
};
inline constexpr ColumnSummary kNoSummary{0, 0, 0, 0, 0};

enum class CompareMode { Equal = 0, Greater = 1, Less = 2, Unequal = 3 };
bool CompareMatches(int mode, int v, int value);

// The advanced histogram's frame pass: the frame statistics of one channel,
// each column's mean and sample deviation, the statistics over both, and an
// optional search for the first sample (row by row) that matches.
struct FramePassResult {
  HistogramStats frame = kNoStats;
  ColumnSummary eachColumn = kNoSummary;
  ColumnSummary columnRms = kNoSummary;
  std::vector<double> columnMean, columnRms_;  // one per column
  bool found = false;
  int foundX = 0, foundY = 0;
};
struct SearchRequest {
  bool active = false;
  int mode = 0;
  int value = 128;
};
// A one-line frame has no sample deviation per column: those are 0.
void FramePass(const FrameView& frame, int channel, const SearchRequest& search, FramePassResult& out,
               const std::atomic<bool>* running = nullptr);

// Bits per channel above 8 of a board buffer format (bits per pixel, colour
// code): 8/24/32 -> 0, 10/30/40 -> 2, 12/36 -> 4, 14/42/56 -> 6, 16/64 -> 8,
// 48 -> 8 for colour codes 1 and 3 (three 16-bit components), else 4; none
// for other values.
std::optional<int> ExtraBitsOfBuffer(int bufferBits, int colorCode);

// The ratio shown as "Max / Min" and its colour class (0 minimum 0, 1 above
// 1.67, 2 otherwise).
struct MaxMinRatio {
  double ratio = 0;
  int colorClass = 0;
};
MaxMinRatio RatioOf(const HistogramStats& s);

}  // namespace analysis
