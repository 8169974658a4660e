/*
 * Reduces frame samples to histograms, moments and per-column statistics. Each pass checks its
 * input first, then picks a 16-bit or 8-bit row loop by the frame's sample width. Line and column
 * statistics are one-pixel-thick rectangles sent through the region pass, whose sums Moments turns
 * into results. The frame pass also gathers sums per column, converts them in place and summarises
 * them. The row loops poll the optional running flag between rows, so a stopped pass has read
 * whole rows.
 */
#include "statistics.h"

#include "imagekit/pixel_rules.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// A null flag means the pass cannot be stopped. Relaxed order is enough because the flag only ends
// loops and no other data is read on the strength of it.
bool Stopped(const std::atomic<bool>* running) { return running && !running->load(std::memory_order_relaxed); }

// Adds the samples of one channel over a rectangle known to be inside the
// frame; the row loop is kept plain so it vectorises.
template <class T>
void AddRegion(const FrameView& f, const PixelRect& r, int channel, Moments& m, const std::atomic<bool>* running) {
  const int step = f.channels;
  for (int y = r.top; y < r.bottom; ++y) {
    if (Stopped(running)) return;
    const T* p = reinterpret_cast<const T*>(f.row(y)) + static_cast<size_t>(r.left) * step + channel;
    // Works on local copies and commits them after the row, so sums, extremes and n agree when a
    // stop ends the pass. The initial minimum of 65536 lies above every 16-bit sample, so the
    // first sample replaces it.
    unsigned lo = static_cast<unsigned>(m.min), hi = static_cast<unsigned>(m.max);
    uint64_t s1 = 0, s2 = 0;
    const int n = r.width();
    for (int i = 0; i < n; ++i) {
      unsigned v = p[static_cast<size_t>(i) * step];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      s1 += v;
      s2 += static_cast<uint64_t>(v) * v;
    }
    m.min = static_cast<int32_t>(lo);
    m.max = static_cast<int32_t>(hi);
    m.s1 += s1;
    m.s2 += s2;
    m.n += n;
  }
}

}  // namespace

HistogramStats Moments::Finish() const {
  // Without this the initial minimum of 65536 would show up as a result.
  if (n == 0) return kNoStats;
  HistogramStats s;
  s.min = min;
  s.max = max;
  s.range = max - min;
  // A single sample keeps mean and deviation at 0, although min and max hold its value.
  if (n > 1) {
    const double dn = static_cast<double>(n);
    const double d1 = static_cast<double>(s1);
    s.mean = static_cast<int64_t>(d1 / dn);
    const double pairCount = dn * (dn - 1);
    // Samples 1, 2, 4 give s1 = 7, s2 = 21 and 21/2 - 49/6 = 2.33, so a deviation of 1.53 beside a
    // truncated mean of 2. Rounding can push the difference for equal samples just below 0, where
    // sqrt would give NaN; fabs prevents that.
    const double variance = std::fabs(static_cast<double>(s2) / (dn - 1) - (d1 / pairCount) * d1);
    s.deviation = std::sqrt(variance);
  }
  return s;
}

HistogramStats RegionStats(const FrameView& f, const PixelRect& r, int channel, const std::atomic<bool>* running) {
  // AddRegion does no bounds checks of its own, so the channel and rectangle must be settled here.
  if (!f.present() || channel < 0 || channel >= f.channels || r.empty() || !r.inside(f) || Stopped(running))
    return kNoStats;
  Moments m;
  if (f.wide())
    AddRegion<uint16_t>(f, r, channel, m, running);
  else
    AddRegion<uint8_t>(f, r, channel, m, running);
  return m.Finish();
}

HistogramStats LineStats(const FrameView& f, int line, int channel, const PixelRect& span,
                         const std::atomic<bool>* running) {
  // A ROI that no longer fits the frame (after a smaller format) gives no
  // line, as it gives no frame statistics.
  if (line < span.top || line >= span.bottom || !span.inside(f)) return kNoStats;
  return RegionStats(f, {span.left, line, span.right, line + 1}, channel, running);
}

HistogramStats ColumnStats(const FrameView& f, int column, int channel, const PixelRect& span,
                           const std::atomic<bool>* running) {
  // The whole span is tested, since a single column could fit the frame while its span does not.
  if (column < span.left || column >= span.right || !span.inside(f)) return kNoStats;
  return RegionStats(f, {column, span.top, column + 1, span.bottom}, channel, running);
}

void HistogramSet::Clear() { std::fill(block_.begin(), block_.end(), 0); }

void HistogramSet::Add(const HistogramSet& other) {
  // Needs both blocks at the constructor's size; a caller resizing one through block() would break
  // this loop and the table pointers.
  for (size_t i = 0; i < block_.size(); ++i) block_[i] += other.block_[i];
}

namespace {

template <class T>
void CountRows(const FrameView& f, const PixelRect& r, GrayRule rule, HistogramSet& even, HistogramSet* odd,
               uint64_t sums[4], const std::atomic<bool>* running) {
  const int c = f.channels;
  uint64_t s[4] = {0, 0, 0, 0};
  for (int y = r.top; y < r.bottom; ++y) {
    if (Stopped(running)) break;
    const T* p = reinterpret_cast<const T*>(f.row(y)) + static_cast<size_t>(r.left) * c;
    const int n = r.width();
    if (c == 1) {
      if (!odd) {
        uint64_t* g = even.gray();
        for (int i = 0; i < n; ++i) {
          ++g[p[i]];
          s[0] += p[i];
        }
      } else {
        for (int i = 0; i < n; ++i) {
          ++((i & 1) ? odd : &even)->gray()[p[i]];
          s[0] += p[i];
        }
      }
      // The colour loop below reads p[1] and p[2], which a one-channel pixel does not have.
      continue;
    }
    for (int i = 0; i < n; ++i, p += c) {
      HistogramSet& h = (odd && (i & 1)) ? *odd : even;
      // Samples lie in memory as blue, green, red, while the sums below start with red.
      const unsigned b = p[0], g = p[1], rd = p[2];
      // The rules differ in the last step: b = 0, g = 0, r = 2 weighs 0.598, which gives 1 for
      // Integer and Rounded but 0 for Truncated.
      const unsigned lum = rule == GrayRule::Integer   ? GrayInteger(b, g, rd)
                           : rule == GrayRule::Rounded ? GrayRounded(b, g, rd)
                                                       : GrayTruncated(b, g, rd);
      ++h.blue()[b];
      ++h.green()[g];
      ++h.red()[rd];
      ++h.gray()[std::min(lum, static_cast<unsigned>(kHistogramBins - 1))];
      s[0] += rd;
      s[1] += g;
      s[2] += b;
      if (c == 4) {
        ++h.clear()[p[3]];
        s[3] += p[3];
      }
    }
  }
  if (sums)
    for (int i = 0; i < 4; ++i) sums[i] = s[i];
}

}  // namespace

void CountHistograms(const FrameView& f, const PixelRect& r, GrayRule rule, HistogramSet& even, HistogramSet* odd,
                     uint64_t sums[4], const std::atomic<bool>* running) {
  // Sums start afresh on each call and read 0 for rejected input. The histograms are only added
  // to, so a caller wanting a single frame's counts clears them first.
  if (sums)
    for (int i = 0; i < 4; ++i) sums[i] = 0;
  if (!f.present() || r.empty() || !r.inside(f)) return;
  if (f.channels != 1 && f.channels != 3 && f.channels != 4) return;
  if (f.wide())
    CountRows<uint16_t>(f, r, rule, even, odd, sums, running);
  else
    CountRows<uint8_t>(f, r, rule, even, odd, sums, running);
}

bool CompareMatches(int mode, int v, int value) { return imagekit::CompareValue(mode, v, value); }

namespace {

ColumnSummary Summarise(const std::vector<double>& values, const std::atomic<bool>* running) {
  if (values.empty()) return kNoSummary;
  ColumnSummary s;
  double sum = 0;
  for (double m : values) {
    // The starting values 65536 and 0 work because means and deviations of 16-bit samples are
    // never negative and stay below 65536.
    s.min = std::min(s.min, m);
    s.max = std::max(s.max, m);
    sum += m;
  }
  s.range = s.max - s.min;
  s.mean = sum / static_cast<double>(values.size());
  if (values.size() > 1) {
    double sq = 0;
    for (double m : values) {
      if (Stopped(running)) break;
      sq += (m - s.mean) * (m - s.mean);
    }
    s.deviation = std::sqrt(std::fabs(sq) / static_cast<double>(values.size() - 1));
  }
  return s;
}

template <class T>
void FrameRows(const FrameView& f, int channel, const SearchRequest& search, FramePassResult& out, Moments& m,
               const std::atomic<bool>* running) {
  // During this pass the two vectors hold each column's plain sum and sum of squares; FramePass
  // turns them into mean and deviation afterwards.
  double* mean = out.columnMean.data();
  double* sq = out.columnRms_.data();
  bool searching = search.active;
  for (int y = 0; y < f.height; ++y) {
    if (Stopped(running)) return;
    const T* p = reinterpret_cast<const T*>(f.row(y)) + channel;
    for (int x = 0; x < f.width; ++x) {
      const unsigned v = p[static_cast<size_t>(x) * f.channels];
      m.Add(v);
      mean[x] += v;
      sq[x] += static_cast<double>(v) * v;
      if (searching && CompareMatches(search.mode, static_cast<int>(v), search.value)) {
        // Ends the comparisons after the first hit, so a later match cannot overwrite the
        // position.
        searching = false;
        out.found = true;
        out.foundX = x;
        out.foundY = y;
      }
    }
  }
}

}  // namespace

void FramePass(const FrameView& f, int channel, const SearchRequest& search, FramePassResult& out,
               const std::atomic<bool>* running) {
  out.frame = kNoStats;
  out.eachColumn = out.columnRms = kNoSummary;
  // foundX and foundY are not reset, so they mean something only when found is true.
  out.found = false;
  if (!f.present() || channel < 0 || channel >= f.channels || Stopped(running)) return;
  out.columnMean.assign(f.width, 0.0);
  out.columnRms_.assign(f.width, 0.0);
  Moments m;
  if (f.wide())
    FrameRows<uint16_t>(f, channel, search, out, m, running);
  else
    FrameRows<uint8_t>(f, channel, search, out, m, running);
  const double h = f.height;
  for (int x = 0; x < f.width; ++x) {
    // Both sums are read before their slots are overwritten. A column of 10, 20, 30 has s1 = 60
    // and s2 = 1400: mean 20, and 1400/2 - 60/6 * 60 = 100, so deviation 10.
    const double s1 = static_cast<double>(static_cast<int64_t>(out.columnMean[x]));
    const double s2 = static_cast<double>(static_cast<int64_t>(out.columnRms_[x]));
    out.columnMean[x] = s1 / h;
    // One line has no sample deviation; it reads 0 rather than dividing by 0.
    out.columnRms_[x] = f.height > 1 ? std::sqrt(std::fabs(s2 / (h - 1) - (s1 / (h * (h - 1))) * s1)) : 0.0;
  }
  out.frame = m.Finish();
  out.eachColumn = Summarise(out.columnMean, running);
  out.columnRms = Summarise(out.columnRms_, running);
}

std::optional<int> ExtraBitsOfBuffer(int bufferBits, int colorCode) {
  switch (bufferBits) {
    case 8: case 24: case 32: return 0;
    case 10: case 30: case 40: return 2;
    case 12: case 36: return 4;
    case 14: case 42: case 56: return 6;
    case 16: case 64: return 8;
    // 48 bits split two ways: three channels of 16 bits, or four of 12.
    case 48: return (colorCode == 1 || colorCode == 3) ? 8 : 4;
    default: return std::nullopt;
  }
}

MaxMinRatio RatioOf(const HistogramStats& s) {
  // Avoids dividing by zero, and also catches kNoStats, whose minimum is 0.
  if (s.min == 0) return {0.0, 0};
  const double r = static_cast<double>(s.max) / static_cast<double>(s.min);
  return {r, r > 1.67 ? 1 : 2};
}

}  // namespace analysis
