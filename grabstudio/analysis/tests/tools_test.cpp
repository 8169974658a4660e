// The FFT against numpy.fft, and the small readouts of the image tools.
#include "fft.h"
#include "measure.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>

#include "reference.h"

using namespace analysis;

namespace {

TEST(FftTest, SpectrumMatchesNumpy) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pick(0, 4095);
  for (int count : {1000, 1024, 643, 7, 2, 4096}) {
    std::vector<double> column(count);
    for (int i = 0; i < count; ++i) column[i] = std::floor(pick(rng)) + 40 * std::sin(i * 0.3);
    const std::string path = reference::Folder() + "/column.f64";
    reference::WriteFile(path, column.data(), column.size() * sizeof(double));
    auto ref = reference::Run("fft " + path + " " + std::to_string(count));
    const int n = static_cast<int>(reference::Numbers(ref.find("size")->second).at(0));
    const auto mag = reference::Numbers(ref.find("mag")->second);
    EXPECT_EQ(FftSizeFor(count), n);

    std::vector<Complex> data(n);
    for (int i = 0; i < count; ++i) data[i] = column[i];
    FftTransform(data.data(), n);
    for (int k = 0; k <= n / 2; ++k)
      EXPECT_NEAR(std::abs(data[k]) / mag[0], mag[k] / mag[0], 1e-12) << count << " bin " << k;

    const Spectrum s = ColumnSpectrum(column.data(), count);
    ASSERT_EQ(s.y.size(), static_cast<size_t>(n / 2));
    double top = 1;
    for (int k = 1; k <= n / 2; ++k) top = std::max(top, mag[k]);
    for (int k = 1; k <= n / 2; ++k) {
      EXPECT_EQ(s.x[k - 1], k);
      EXPECT_NEAR(s.y[k - 1], mag[k] / top, 1e-9) << count << " bin " << k;
    }
  }
}

// Buffers of a new size that cannot be had leave the workspace as it was
// (the spectrum shown before stays), and the next call allocates again. The
// column is a zero mapping that reserves no memory; the address space is then
// capped a little above what the process holds.
TEST(FftTest, FailedAllocationComputesNothing) {
  constexpr int kCount = 1 << 27;
  SpectrumWorkspace workspace;
  const std::vector<double> ramp = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(ColumnSpectrum(ramp.data(), 8, workspace));
  const std::vector<double> before = workspace.spectrum.y;
  void* zeros = mmap(nullptr, size_t(kCount) * sizeof(double), PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit capped = old;
  capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64u << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  const bool computed = ColumnSpectrum(static_cast<const double*>(zeros), kCount, workspace);
  const Spectrum failed = ColumnSpectrum(static_cast<const double*>(zeros), kCount);
  setrlimit(RLIMIT_AS, &old);
  munmap(zeros, size_t(kCount) * sizeof(double));
  EXPECT_FALSE(computed);
  EXPECT_FALSE(failed.allocated);
  EXPECT_TRUE(failed.x.empty());
  EXPECT_EQ(workspace.spectrum.fftSize, 8);
  EXPECT_EQ(workspace.spectrum.y, before);
  EXPECT_EQ(workspace.buffer.size(), 8u);
  std::vector<double> flat(16, 3);
  ASSERT_TRUE(ColumnSpectrum(flat.data(), 16, workspace));
  EXPECT_EQ(workspace.spectrum.fftSize, 16);
  EXPECT_EQ(workspace.spectrum.y.size(), 8u);
}

TEST(FftTest, ShapesOfTheColumnSpectrum) {
  std::vector<double> constant(1000, 77);
  Spectrum s = ColumnSpectrum(constant.data(), 1000);
  EXPECT_EQ(s.fftSize, 1024);
  EXPECT_EQ(s.x.back(), 512);
  std::vector<double> flat(256, 5);  // a power of two: only DC
  s = ColumnSpectrum(flat.data(), 256);
  for (double y : s.y) EXPECT_NEAR(y, 0, 1e-9);

  std::vector<double> alternating(64);
  for (int i = 0; i < 64; ++i) alternating[i] = (i & 1) ? 255 : 0;
  s = ColumnSpectrum(alternating.data(), 64);
  EXPECT_DOUBLE_EQ(s.y.back(), 1.0);  // the Nyquist bin
  EXPECT_NEAR(s.y[0], 0, 1e-9);

  for (int count : {0, 1}) {
    double one = 3;
    EXPECT_TRUE(ColumnSpectrum(&one, count).y.empty()) << count;
  }
  std::vector<Complex> d = {1, 2, 3, 4};
  FftTransformScaled(d.data(), 4, 0.5);
  EXPECT_NEAR(d[0].real(), 5, 1e-12);
  EXPECT_NEAR(d[2].real(), -1, 1e-12);
}

TEST(MeasureTest, LengthsCountBothEnds) {
  const struct {
    int x1, y1, x2, y2;
    double s, h, v, c;
  } cases[] = {
      {10, 20, 10, 20, 1.0, 1.0, 1.0, std::sqrt(2.0)},
      {0, 0, 99, 0, 0.5, 50.0, 0.5, std::sqrt(50.0 * 50.0 + 0.25)},
      {5, 9, 2, 1, 2.0, 8.0, 18.0, std::sqrt(64.0 + 324.0)},
  };
  for (const auto& c : cases) {
    const LengthReadout r = MeasureLength(c.x1, c.y1, c.x2, c.y2, c.s);
    EXPECT_DOUBLE_EQ(r.horizontal, c.h);
    EXPECT_DOUBLE_EQ(r.vertical, c.v);
    EXPECT_DOUBLE_EQ(r.cartesian, c.c);
  }
}

TEST(MeasureTest, PointsDifferBeyondTheTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    PointD a, b;
    bool differ;
  } cases[] = {
      {{0, 0}, {0, 0}, false},      {{0, 0}, {1e-8, -1e-8}, false}, {{0, 0}, {0, 2e-8}, true},
      {{0, 0}, {2e-8, 0}, true},    {{nan, 0}, {nan, 0}, true},     {{3, nan}, {3, 1}, true},
      {{1e9, 5}, {1e9 + 1, 5}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a != c.b, c.differ) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
    EXPECT_EQ(c.b != c.a, c.differ);
  }
}

TEST(PixelViewerTest, CellTexts) {
  // Two pixels per row, two rows.
  const uint8_t gray8[] = {1, 2, 254, 15};
  const uint8_t gray16[] = {0x34, 0x12, 0, 0, 0xFF, 0xFF, 1, 0};
  const uint8_t bgr8[] = {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t bgrc16[] = {1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0xFF, 0, 1, 0, 0, 9, 0};
  const struct {
    const uint8_t* data;
    int code, r, c;
    bool hex;
    const char* text;
  } cases[] = {
      {gray8, 0, 0, 0, false, "  Image Data  "},
      {gray8, 0, 0, 2, false, "  Column 2  "},
      {gray8, 0, 3, 0, false, "  Row 3  "},
      {gray8, 0, 2, 1, false, "254"},
      {gray8, 0, 2, 1, true, "fe"},
      {gray16, 1, 1, 1, true, "1234"},
      {gray16, 1, 2, 1, false, "65535"},
      {bgr8, 2, 1, 1, false, "30 20 10 "},
      {bgr8, 2, 2, 2, true, "9 8 7 "},
      {bgrc16, 5, 1, 1, false, "3 2 1 4 "},
      {bgrc16, 5, 1, 2, true, "0 100 ffff 9 "},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelCellText(c.data, c.code, 2, c.r, c.c, c.hex), c.text) << c.code;
  // Four 16-bit decimal values of 5 digits fill more than the 30-character buffer.
  const uint8_t full[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(PixelCellText(full, 5, 1, 1, 1, false), "65535 65535 65535 65535 ");

  const struct {
    int bits, channels, code;
  } layouts[] = {{8, 1, 0}, {16, 1, 1}, {8, 3, 2}, {16, 3, 3}, {8, 4, 4}, {16, 4, 5}, {12, 3, 0}};
  for (const auto& l : layouts) EXPECT_EQ(PixelLayoutCode(l.bits, l.channels), l.code);
}

TEST(ProfileTest, ValueScaleOfTheBufferFormat) {
  const struct {
    int bits, code, full, shift;
  } cases[] = {{8, 0, 255, 0},     {24, 0, 255, 0},     {10, 0, 1023, 2}, {36, 0, 4095, 4},
               {42, 0, 16383, 6},  {64, 0, 65535, 8},   {48, 3, 65535, 8}, {48, 0, 4095, 4},
               {20, 0, 256, 0}};
  for (const auto& c : cases) {
    const ProfileScale s = ProfileScaleOf(c.bits, c.code);
    EXPECT_EQ(s.fullScale, c.full) << c.bits;
    EXPECT_EQ(s.shift, c.shift) << c.bits;
  }
}

TEST(ProfileTest, BarsMixTheChannelsAdditively) {
  using analysis::BarSegment;
  // Levels: larger is lower (a smaller value). Bottom 100.
  const struct {
    int yB, yG, yR;
    std::vector<std::tuple<uint32_t, int, int>> want;
  } cases[] = {
      // Equal values: white to the top, the other pieces empty.
      {40, 40, 40, {{kWhite, 40, 100}, {kYellow, 40, 40}, {kGreen, 40, 40}}},
      // Red and green above blue, green highest: white to blue, yellow to red, green above.
      {80, 20, 50, {{kWhite, 80, 100}, {kYellow, 50, 80}, {kGreen, 20, 50}}},
      // Green lowest, red highest: white, magenta (blue and red), red.
      {60, 90, 10, {{kWhite, 90, 100}, {kMagenta, 60, 90}, {kRed, 10, 60}}},
      // Red lowest, blue highest: white, cyan, blue.
      {5, 30, 70, {{kWhite, 70, 100}, {kCyan, 30, 70}, {kBlue, 5, 30}}},
  };
  for (const auto& c : cases) {
    const auto got = MixedBarSegments(c.yB, c.yG, c.yR, 100, false);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(std::make_tuple(got[i].rgb, got[i].from, got[i].to), c.want[i]) << c.yB << "," << c.yG << "," << c.yR;
  }
  EXPECT_EQ(ProfileLevel(200, 255, 100, 255), 100);
  EXPECT_EQ(ProfileLevel(200, 1, 100, 255), 200);  // truncating
}

TEST(ProfileTest, SamplesFollowTheWindowPositions) {
  // A 12-bit gray frame of 8 x 2 whose pixel x holds 16 * x + 4095 * y.
  std::vector<uint8_t> bytes;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      const int v = std::min(4095, 16 * x + 4095 * y);
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  const auto view = analysis::PackedView(bytes.data(), 8, 2, 1, 16);
  // Zoom 4: window x maps to image column x / 4, row 0; the image starts at x = 0.
  auto map = [](int p, int& x, int& y) {
    x = p / 4;
    y = 0;
  };
  auto s = SampleProfile(view, 0, 40, 5, false, map, false, 0);
  ASSERT_EQ(s.samples.size(), 32u - 6u);  // positions 6 ... 31; 32 ... 39 lie off the image
  EXPECT_EQ(s.samples.front().position, 6);
  EXPECT_EQ(s.firstPixel, 1);
  EXPECT_EQ(s.lastPixel, 7);
  EXPECT_EQ(s.samples[2].values[0], 32);  // position 8: column 2
  EXPECT_EQ(s.samples[2].values[1], 0);   // missing channels read 0
  // "Adaptive": a 12-bit frame shown from LSB 4 plots (v >> 4) & 255.
  s = SampleProfile(view, 0, 40, -1, false, map, true, 4);
  EXPECT_EQ(s.samples[8].values[0], 2);
  // A row below the image: no samples.
  auto below = [](int p, int& x, int& y) {
    x = p;
    y = 5;
  };
  EXPECT_TRUE(SampleProfile(view, 0, 8, -1, false, below, false, 0).samples.empty());
}

}  // namespace
