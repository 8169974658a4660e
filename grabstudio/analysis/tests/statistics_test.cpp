// The statistics passes and histograms against numpy on synthetic frames of
// every depth and channel count, and the hand-computed cases of the tools.
#include "statistics.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "reference.h"

using namespace analysis;

namespace {

// Owns the sample bytes that view() points into, so a view is good only while its Frame lives and
// bytes keeps its size. Changing a byte in place is fine, and the search test below relies on
// that.
struct Frame {
  int width, height, channels, bits;
  std::vector<uint8_t> bytes;
  FrameView view() const { return PackedView(bytes.data(), width, height, channels, bits); }
};

// Builds a packed frame of noise plus a ramp that rises by 3 per column. Depths above 8 bits take
// two bytes per sample, so a 12-bit frame is stored like a 16-bit one but tops out at 4095. The
// seed fixes the noise, which makes a failing case repeatable.
Frame Synthetic(int w, int h, int c, int bits, unsigned seed) {
  Frame f{w, h, c, bits, {}};
  std::mt19937 rng(seed);
  const unsigned top = bits > 8 ? (1u << bits) - 1 : 255;
  std::uniform_int_distribution<unsigned> pick(0, top);
  const size_t samples = static_cast<size_t>(w) * h * c;
  f.bytes.resize(samples * (bits > 8 ? 2 : 1));
  // i / c is the pixel and its remainder by w the column, so all channels of a pixel share one
  // ramp step. In the 64-wide 8-bit frame the last column adds 63 * 3 = 189 to noise of up to 127;
  // the sum can reach 316, hence the clamp to top.
  for (size_t i = 0; i < samples; ++i) {
    // A ramp under the noise keeps columns and lines apart.
    const unsigned v = std::min(top, pick(rng) / 2 + static_cast<unsigned>((i / c) % w) * 3);
    if (bits > 8) {
      // Low byte first: 0x0ABC is stored as BC, 0A.
      f.bytes[2 * i] = static_cast<uint8_t>(v);
      f.bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    } else {
      f.bytes[i] = static_cast<uint8_t>(v);
    }
  }
  return f;
}

// The reference line holds min, max, mean and deviation in that order; range is derived from the
// first two. The mean must agree to the last bit, while the deviation may differ by 1e-9 of its
// size, or by 1e-9 outright when it is below 1.
void ExpectStats(const HistogramStats& s, const std::string& reference, const std::string& what) {
  const auto v = reference::Numbers(reference);
  // A failed ASSERT leaves only this helper, before v is indexed; the calling test carries on with
  // its next check.
  ASSERT_EQ(v.size(), 4u) << what;
  EXPECT_EQ(s.min, v[0]) << what;
  EXPECT_EQ(s.max, v[1]) << what;
  EXPECT_EQ(s.range, v[1] - v[0]) << what;
  EXPECT_EQ(s.mean, v[2]) << what;
  EXPECT_NEAR(s.deviation, v[3], 1e-9 * std::max(1.0, v[3])) << what;
}

// Same four-number layout as for ExpectStats, but every figure gets a fixed tolerance, the
// deviation a wider one.
void ExpectSummary(const ColumnSummary& s, const std::string& reference, const std::string& what) {
  const auto v = reference::Numbers(reference);
  ASSERT_EQ(v.size(), 4u) << what;
  EXPECT_NEAR(s.min, v[0], 1e-9) << what;
  EXPECT_NEAR(s.max, v[1], 1e-9) << what;
  EXPECT_NEAR(s.mean, v[2], 1e-9) << what;
  EXPECT_NEAR(s.deviation, v[3], 1e-6) << what;
}

// Writes the filled bins as "index:count" pairs split by single spaces, such as "3:2 5:2", and an
// empty string when all are zero. The result is compared as text with the reference's lines, so
// the format has to stay in step with them.
std::string NonZero(const uint64_t* bins) {
  std::ostringstream out;
  bool first = true;
  for (int i = 0; i < kHistogramBins; ++i)
    if (bins[i]) {
      out << (first ? "" : " ") << i << ":" << bins[i];
      first = false;
    }
  return out.str();
}

TEST(StatisticsTest, PassesAndHistogramsMatchNumpy) {
  const struct {
    int w, h, c, bits;
  } cases[] = {{64, 48, 1, 8}, {37, 21, 3, 8}, {40, 30, 4, 8}, {50, 33, 1, 16}, {31, 17, 3, 12},
               {24, 20, 4, 16}, {1, 9, 1, 8}, {9, 1, 3, 16}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.c) + "@" +
                             std::to_string(c.bits);
    const Frame f = Synthetic(c.w, c.h, c.c, c.bits, seed++);
    // Each case overwrites the same file. That works because reference::Run waits for the script
    // to end before it returns.
    const std::string path = reference::Folder() + "/frame.raw";
    reference::WriteFile(path, f.bytes.data(), f.bytes.size());
    auto ref = reference::Run("stats " + path + " " + std::to_string(c.w) + " " + std::to_string(c.h) + " " +
                              std::to_string(c.c) + " " + std::to_string(c.bits));
    const FrameView v = f.view();
    const PixelRect all = WholeFrame(v);
    for (int ch = 0; ch < c.c; ++ch) {
      const std::string n = std::to_string(ch);
      ExpectStats(RegionStats(v, all, ch), ref.find("frame" + n)->second, what + " frame" + n);
      // The middle line and column stay in range for the one-pixel-wide and one-pixel-high cases
      // too, where the halved size gives index 0.
      ExpectStats(LineStats(v, c.h / 2, ch, all), ref.find("line" + n)->second, what + " line" + n);
      ExpectStats(ColumnStats(v, c.w / 2, ch, all), ref.find("column" + n)->second, what + " column" + n);
      FramePassResult pass;
      FramePass(v, ch, {}, pass);
      // The whole-frame figures of the combined pass must equal those of RegionStats exactly,
      // which was itself checked against numpy just above.
      EXPECT_EQ(pass.frame, RegionStats(v, all, ch)) << what;
      ExpectSummary(pass.eachColumn, ref.find("eachcol" + n)->second, what + " each column" + n);
      ExpectSummary(pass.columnRms, ref.find("colrms" + n)->second, what + " column rms" + n);
    }
    HistogramSet h;
    uint64_t sums[4];
    CountHistograms(v, all, GrayRule::Integer, h, nullptr, sums);
    EXPECT_EQ(NonZero(h.gray()), ref.find("histgray")->second) << what;
    if (c.c > 1) {
      EXPECT_EQ(NonZero(h.blue()), ref.find("histblue")->second) << what;
      EXPECT_EQ(NonZero(h.green()), ref.find("histgreen")->second) << what;
      EXPECT_EQ(NonZero(h.red()), ref.find("histred")->second) << what;
    }
    if (c.c == 4) {
      EXPECT_EQ(NonZero(h.clear()), ref.find("histclear")->second) << what;
    }
    std::ostringstream means;
    // Pixels, not samples, because each entry of sums covers one channel. The division truncates,
    // so the means are compared as whole numbers.
    const uint64_t n = static_cast<uint64_t>(c.w) * c.h;
    for (int i = 0; i < (c.c == 1 ? 1 : c.c); ++i) means << (i ? " " : "") << sums[i] / n;
    EXPECT_EQ(means.str(), ref.find("means")->second) << what;
  }
}

// A frame with the same value in every pixel of each channel.
Frame Uniform(int w, int h, std::vector<unsigned> pixel, int bits = 8) {
  // The channel count comes from the length of pixel, whose values are stored in the order given:
  // blue, green, red for a colour frame.
  Frame f{w, h, static_cast<int>(pixel.size()), bits, {}};
  for (int i = 0; i < w * h; ++i)
    for (unsigned v : pixel) {
      f.bytes.push_back(static_cast<uint8_t>(v));
      if (bits > 8) f.bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  return f;
}

TEST(StatisticsTest, HandComputedCases) {
  // b = 10, g = 20, r = 30: gray (587*20 + 299*30 + 114*10 + 500) / 1000 = 22.
  const Frame bgr = Uniform(4, 3, {10, 20, 30});
  HistogramSet h;
  uint64_t sums[4];
  CountHistograms(bgr.view(), WholeFrame(bgr.view()), GrayRule::Integer, h, nullptr, sums);
  EXPECT_EQ(h.gray()[22], 12u);
  EXPECT_EQ(h.red()[30], 12u);
  EXPECT_EQ(sums[0], 30u * 12);  // red first

  // One sample: min = max = the sample, mean and deviation stay 0.
  const Frame column = Uniform(1, 5, {200});
  EXPECT_EQ(LineStats(column.view(), 2, 0, WholeFrame(column.view())), (HistogramStats{200, 200, 0, 0, 0}));

  // Two channels: no histograms, the passes still work.
  const Frame two = Uniform(3, 3, {7, 9});
  HistogramSet empty;
  CountHistograms(two.view(), WholeFrame(two.view()), GrayRule::Integer, empty);
  EXPECT_EQ(NonZero(empty.gray()), "");
  EXPECT_EQ(RegionStats(two.view(), WholeFrame(two.view()), 1).max, 9);

  // Each call runs while the table is built. Rectangles are left, top, right, bottom with the last
  // two exclusive, so {2, 1, 2, 3} has no columns and {0, 0, 5, 3} reaches one column past the
  // 4-wide frame. A region that sticks out yields kNoStats instead of being clipped.
  struct Case {
    const char* what;
    HistogramStats got;
  } zero[] = {
      {"channel beyond the frame after a format change", RegionStats(bgr.view(), WholeFrame(bgr.view()), 3)},
      {"line outside", LineStats(bgr.view(), 3, 0, WholeFrame(bgr.view()))},
      {"column outside the ROI", ColumnStats(bgr.view(), 0, 0, {1, 0, 3, 3})},
      {"ROI beyond the frame", RegionStats(bgr.view(), {0, 0, 5, 3}, 0)},
      {"line of a ROI beyond the frame", LineStats(bgr.view(), 1, 0, {0, 0, 5, 3})},
      {"column of a ROI beyond the frame", ColumnStats(bgr.view(), 1, 0, {0, 0, 3, 5})},
      {"empty ROI", RegionStats(bgr.view(), {2, 1, 2, 3}, 0)},
      {"no frame", RegionStats(FrameView{}, {0, 0, 1, 1}, 0)},
  };
  for (const Case& c : zero) EXPECT_EQ(c.got, kNoStats) << c.what;

  // Despite the variable's name, false is the value expected to end the pass: the same frame and
  // region without a flag would give real figures.
  std::atomic<bool> stopped{false};
  EXPECT_EQ(RegionStats(bgr.view(), WholeFrame(bgr.view()), 0, &stopped), kNoStats);
}

TEST(StatisticsTest, RoiHistogramsSplitColumnsByOffsetFromTheLeftEdge) {
  // Columns hold their own index; the ROI starts at odd column 3.
  Frame f{8, 2, 1, 8, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) f.bytes.push_back(static_cast<uint8_t>(x));
  HistogramSet even, odd;
  // Column 3 has offset 0 and therefore lands in the even set although its index is odd. Each bin
  // counts 2, one per line.
  CountHistograms(f.view(), {3, 0, 8, 2}, GrayRule::Rounded, even, &odd);
  EXPECT_EQ(NonZero(even.gray()), "3:2 5:2 7:2");  // left, left + 2, ...
  EXPECT_EQ(NonZero(odd.gray()), "4:2 6:2");
  // Add merges the odd columns into even, so the separate sets have to be checked before this.
  even.Add(odd);
  EXPECT_EQ(NonZero(even.gray()), "3:2 4:2 5:2 6:2 7:2");
  // The ROI dialog's luminance rounds a double.
  EXPECT_EQ(GrayRounded(10, 20, 30), static_cast<unsigned>(0.114 * 10 + 0.587 * 20 + 0.299 * 30 + 0.5));
}

TEST(StatisticsTest, FramePassColumnsAndSearch) {
  // Constant columns: every column deviation 0, "each column" over 0, 1, 2, 3.
  Frame f{4, 6, 1, 8, {}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) f.bytes.push_back(static_cast<uint8_t>(x * 40));
  // The other samples reach at most 3 * 40 = 120, so this is the only one above the search value
  // of 128.
  f.bytes[4 * 5 + 1] = 200;  // line 5, column 1
  FramePassResult r;
  FramePass(f.view(), 0, {true, 1, 128}, r);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.foundX, 1);
  EXPECT_EQ(r.foundY, 5);
  EXPECT_DOUBLE_EQ(r.columnRms_[0], 0);
  EXPECT_DOUBLE_EQ(r.eachColumn.min, 0);

  // The first match row by row wins; later ones are not considered.
  f.bytes[4 * 2 + 3] = 250;
  FramePass(f.view(), 0, {true, 1, 128}, r);
  EXPECT_EQ(r.foundX, 3);
  EXPECT_EQ(r.foundY, 2);

  // One line: no division by height - 1.
  const Frame line = Uniform(5, 1, {9});
  FramePass(line.view(), 0, {}, r);
  EXPECT_DOUBLE_EQ(r.columnRms.max, 0);
  EXPECT_DOUBLE_EQ(r.eachColumn.mean, 9);
  // One column: its mean, deviation 0.
  const Frame col = Uniform(1, 4, {60});
  FramePass(col.view(), 0, {}, r);
  EXPECT_DOUBLE_EQ(r.eachColumn.mean, 60);
  EXPECT_DOUBLE_EQ(r.eachColumn.deviation, 0);

  // Mode 0 matches equal values, 1 greater ones, and 2 and 3 both smaller ones; the unknown mode 7
  // matches nothing, even on equal values.
  const struct {
    int mode, v, value;
    bool match;
  } compares[] = {{0, 5, 5, true}, {0, 4, 5, false}, {1, 6, 5, true}, {1, 5, 5, false},
                  {2, 4, 5, true}, {2, 5, 5, false}, {3, 4, 5, true}, {3, 5, 5, false}, {7, 5, 5, false}};
  for (const auto& c : compares) EXPECT_EQ(CompareMatches(c.mode, c.v, c.value), c.match) << c.mode;
}

TEST(StatisticsTest, BufferFormatTables) {
  // bits counts a whole pixel, and extra is the sample depth beyond 8: 30 is 3 x 10 bits, giving
  // 2. 48 can be 3 x 16 or 4 x 12, so there the code decides between 8 and 4. An unknown size
  // gives nullopt, which differs from 0 extra bits.
  const struct {
    int bits, code;
    std::optional<int> extra;
  } cases[] = {{8, 0, 0},  {24, 0, 0}, {32, 0, 0}, {10, 0, 2}, {30, 0, 2}, {40, 0, 2}, {12, 0, 4},
               {36, 0, 4}, {14, 0, 6}, {42, 0, 6}, {56, 0, 6}, {16, 0, 8}, {64, 0, 8}, {48, 1, 8},
               {48, 3, 8}, {48, 2, 4}, {20, 0, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ExtraBitsOfBuffer(c.bits, c.code), c.extra) << c.bits << "/" << c.code;

  // The ratio is max / min, and the class changes between 1.67 and 1.68. A min of 0 gives ratio 0
  // and class 0 in place of a division by zero.
  const struct {
    int min, max;
    double ratio;
    int cls;
  } ratios[] = {{100, 167, 1.67, 2}, {100, 168, 1.68, 1}, {0, 50, 0, 0}};
  for (const auto& c : ratios) {
    const MaxMinRatio r = RatioOf({c.min, c.max, 0, 0, 0});
    EXPECT_DOUBLE_EQ(r.ratio, c.ratio);
    EXPECT_EQ(r.colorClass, c.cls) << c.max;
  }
}

}  // namespace
