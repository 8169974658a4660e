// The statistics of the histogram windows over the viewer's frame record: one
// channel along a line, a column or the whole frame, and the five channel
// histograms with the channel averages. Thin adapters over the shared
// analysis kernels; window-free, so the workers and the tests call them alike.
#pragma once

#include <atomic>
#include <cstdint>

#include "ImageBuffer.h"
#include "frame_view.h"
#include "statistics.h"

namespace framescope {

struct PixelStatistics {
  int minimum = 65536;
  int maximum = 0;
  int maxMin = 0;
  int average = 0;
  double standardDeviation = 0.0;
};

analysis::FrameView frameViewOf(const ImageBuffer& frame);
// True when the record holds a frame its geometry describes.
bool hasFramePixels(const ImageBuffer* frame);

// A run of one sample has no sample deviation: its average is the sample and
// its deviation 0. `span` limits the run to a region (empty: the whole frame);
// lines and columns outside it, or a span beyond the frame, give no result.
bool lineStatistics(const ImageBuffer& frame, int line, int channel, PixelStatistics& out,
                    const std::atomic<bool>* running = nullptr, analysis::PixelRect span = {});
bool columnStatistics(const ImageBuffer& frame, int column, int channel, PixelStatistics& out,
                      const std::atomic<bool>* running = nullptr, analysis::PixelRect span = {});
bool frameStatistics(const ImageBuffer& frame, int channel, PixelStatistics& out,
                     const std::atomic<bool>* running = nullptr, analysis::PixelRect span = {});

// The kernels' result of a run of n samples; false for no data.
bool store(const analysis::HistogramStats& s, int64_t n, PixelStatistics& out);

// Channel numbering of the plots: 0 red, 1 green, 2 blue, 3 clear, 4 gray.
enum HistogramChannel { kRed = 0, kGreen = 1, kBlue = 2, kClear = 3, kGray = 4, kHistogramChannels = 5 };
const uint64_t* channelCounts(const analysis::HistogramSet& set, int channel);

// Counts `rect` of the frame (the whole frame when rect is empty) into `set`
// (cleared first) and fills averages [0] red or gray, [1] green, [2] blue,
// [3] clear over the counted pixels.
// With `odd` the pixels of odd image columns go there, the others to `set`.
void channelHistograms(const ImageBuffer& frame, const analysis::PixelRect& rect, analysis::HistogramSet& set,
                       int averages[4], const std::atomic<bool>* running = nullptr,
                       analysis::HistogramSet* odd = nullptr);

}  // namespace framescope
