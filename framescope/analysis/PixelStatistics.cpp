/*
 * Turns the viewer's frame record into a view for the analysis kernels and their results into
 * PixelStatistics. The line, column and frame functions check span, channel and index first, then
 * pass the kernel's result through store. They return false with `out` at its defaults when a
 * check fails. channelHistograms instead reports an absent frame by cleared sets and zero
 * averages.
 */
#include "PixelStatistics.h"

#include <limits>
#include <utility>

namespace framescope {

// The view borrows the frame's pixels, so the frame must outlive it. Null data marks a record
// without a usable frame.
analysis::FrameView frameViewOf(const ImageBuffer& frame) {
  analysis::FrameView v;
  v.data = frame.isEmpty() ? nullptr : frame.data;
  v.width = frame.width;
  v.height = frame.height;
  v.channels = frame.channels;
  v.bits = frame.depth;
  v.stride = static_cast<size_t>(frame.step);
  if (frame.width <= 0 || frame.height <= 0) v.data = nullptr;
  return v;
}

bool hasFramePixels(const ImageBuffer* frame) { return frame && frameViewOf(*frame).present(); }

bool store(const analysis::HistogramStats& s, int64_t n, PixelStatistics& out) {
  out = PixelStatistics{};
  if (s == analysis::kNoStats && n == 0) return false;
  out.minimum = s.min;
  out.maximum = s.max;
  out.maxMin = s.range;
  // The cast drops the fraction: a mean of 12.9 is stored as 12.
  out.average = n == 1 ? s.min : static_cast<int>(s.mean);
  // One sample has no sample deviation (its N - 1 is 0): shown as not a number.
  out.standardDeviation = n == 1 ? std::numeric_limits<double>::quiet_NaN() : s.deviation;
  return true;
}

namespace {

bool spanOf(const analysis::FrameView& view, analysis::PixelRect& span) {
  // The caller's span is replaced too, so its later width and height are those of the whole frame.
  if (span.empty()) span = analysis::WholeFrame(view);
  return view.present() && span.inside(view);
}

bool runStatistics(const ImageBuffer& frame, int index, int channel, bool column, PixelStatistics& out,
                   const std::atomic<bool>* running, analysis::PixelRect span) {
  const auto view = frameViewOf(frame);
  out = PixelStatistics{};
  if (!spanOf(view, span) || channel < 0 || channel >= view.channels) return false;
  // Right and bottom are exclusive: a span from 10 to 20 accepts columns 10 to 19.
  if (column ? (index < span.left || index >= span.right) : (index < span.top || index >= span.bottom)) return false;
  return column ? store(analysis::ColumnStats(view, index, channel, span, running), span.height(), out)
                : store(analysis::LineStats(view, index, channel, span, running), span.width(), out);
}

}  // namespace

bool lineStatistics(const ImageBuffer& frame, int line, int channel, PixelStatistics& out,
                    const std::atomic<bool>* running, analysis::PixelRect span) {
  return runStatistics(frame, line, channel, false, out, running, span);
}

bool columnStatistics(const ImageBuffer& frame, int column, int channel, PixelStatistics& out,
                      const std::atomic<bool>* running, analysis::PixelRect span) {
  return runStatistics(frame, column, channel, true, out, running, span);
}

bool frameStatistics(const ImageBuffer& frame, int channel, PixelStatistics& out, const std::atomic<bool>* running,
                     analysis::PixelRect span) {
  const auto view = frameViewOf(frame);
  out = PixelStatistics{};
  if (!spanOf(view, span) || channel < 0 || channel >= view.channels) return false;
  // Widened before multiplying, as 65536 by 65536 samples would not fit a 32-bit int.
  return store(analysis::RegionStats(view, span, channel, running), static_cast<int64_t>(span.width()) * span.height(),
               out);
}

const uint64_t* channelCounts(const analysis::HistogramSet& set, int channel) {
  switch (channel) {
    case kRed: return set.red();
    case kGreen: return set.green();
    case kBlue: return set.blue();
    case kClear: return set.clear();
    default: return set.gray();
  }
}

void channelHistograms(const ImageBuffer& frame, const analysis::PixelRect& rect, analysis::HistogramSet& set,
                       int averages[4], const std::atomic<bool>* running, analysis::HistogramSet* odd) {
  // Cleared before the frame test, so no counts of an earlier frame remain when there is none.
  set.Clear();
  if (odd) odd->Clear();
  for (int i = 0; i < 4; ++i) averages[i] = 0;
  const auto view = frameViewOf(frame);
  if (!view.present()) return;
  // A rectangle that is not empty is used as given; StatWorker checks that it lies inside the
  // frame before calling.
  const analysis::PixelRect r = rect.empty() ? analysis::WholeFrame(view) : rect;
  uint64_t sums[4];
  // The kernel splits by offset from the rectangle's left edge; an odd left
  // edge swaps the roles so the split follows image columns.
  analysis::HistogramSet* evenSet = &set;
  // With a left edge of 3, offset 0 is column 3, so the even offsets must go to the caller's odd
  // set. Only the local pointers change places.
  if (odd && (r.left & 1)) std::swap(evenSet, odd);
  analysis::CountHistograms(view, r, analysis::GrayRule::Truncated, *evenSet, odd, sums, running);
  const uint64_t n = static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height());
  if (n == 0) return;
  // The sums cover odd and even columns together; integer division truncates, so 1000 over 300
  // pixels gives 3.
  for (int i = 0; i < 4; ++i) averages[i] = static_cast<int>(sums[i] / n);
}

}  // namespace framescope
