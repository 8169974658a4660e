// The vector transform of real samples against the library's transform, and
// the spectrum picture of the vector path against the library path, on
// sizes of every factor mix, odd ones and padded ones.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "ImageProcessing.h"
#include "kernels/SpectrumFft.h"

namespace {

bool VectorPath() { return processorFeatures.avx2() && processorFeatures.fma(); }

struct Size2 {
  int width, height;
};

// 1 x 1, single rows and columns, odd factors, radix 4, 2, 3 and 5 mixed,
// a frame to pad, and the benchmark's 2048 x 2048.
constexpr Size2 kSizes[] = {{1, 1},  {1, 12},  {15, 1},  {2, 2},  {3, 5},    {5, 3},
                            {6, 10}, {45, 64}, {64, 45}, {9, 25}, {101, 73}, {2048, 2048}};

cv::Mat Samples(Size2 s, int type, uint64_t seed) {
  cv::Mat m(s.height, s.width, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, type == CV_16UC1 ? 4096 : 256);
  return m;
}

// The library's full complex spectrum of the samples padded to `padded`.
cv::Mat LibraryTransform(const cv::Mat& samples, cv::Size padded, int depth) {
  cv::Mat real = cv::Mat::zeros(padded, depth), complex;
  cv::Mat corner = real(cv::Rect(0, 0, samples.cols, samples.rows));
  samples.convertTo(corner, depth);
  cv::dft(real, complex, cv::DFT_COMPLEX_OUTPUT);
  return complex;
}

cv::Size Padded(Size2 s) {
  return {cv::getOptimalDFTSize(s.width), cv::getOptimalDFTSize(s.height)};
}

}  // namespace

TEST(SpectrumFft, HalfSpectrumMatchesTheLibraryTransform) {
  if (!VectorPath()) GTEST_SKIP() << "no AVX2 and FMA";
  for (int depth : {CV_32F, CV_64F})
    for (int type : {CV_8UC1, CV_16UC1})
      for (Size2 s : kSizes) {
        if (type == CV_16UC1 && s.width == 2048) continue;  // one large case per precision
        SCOPED_TRACE(::testing::Message()
                     << s.width << " x " << s.height << " depth " << depth << " type " << type);
        const cv::Mat samples = Samples(s, type, s.width * 131 + s.height);
        const cv::Size padded = Padded(s);
        cv::Mat half;
        realFft2dHalf(samples, padded, depth, half);
        const cv::Mat expected = LibraryTransform(samples, padded, depth);
        ASSERT_EQ(half.rows, padded.height);
        ASSERT_EQ(half.cols, padded.width / 2 + 1);
        ASSERT_EQ(half.type(), CV_MAKETYPE(depth, 2));
        // Errors grow with the largest coefficient (the sum of all samples).
        const double largest = cv::norm(expected, cv::NORM_INF);
        const double tolerance = (depth == CV_64F ? 1e-13 : 2e-6) * std::max(largest, 1.0);
        EXPECT_LE(cv::norm(half, expected.colRange(0, half.cols), cv::NORM_INF), tolerance);
      }
}

TEST(SpectrumFft, PictureMatchesTheLibraryPath) {
  if (!VectorPath()) GTEST_SKIP() << "no AVX2 and FMA";
  for (Size2 s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const cv::Mat samples = Samples(s, CV_16UC1, s.width + 7 * s.height);
    cv::Mat picture[2][2];  // [path][precision]
    for (int path = 0; path < 2; ++path)
      for (int precise = 0; precise < 2; ++precise)
        logSpectrumImage(samples, picture[path][precise], 4095, precise ? CV_64F : CV_32F,
                         path ? SpectrumPath::kAvx2 : SpectrumPath::kLibrary);
    const cv::Mat& reference = picture[0][1];
    ASSERT_EQ(picture[1][1].size(), reference.size());
    if (reference.empty()) continue;
    for (int precise = 0; precise < 2; ++precise) {
      const cv::Mat& vector = picture[1][precise];
      ASSERT_EQ(vector.type(), precise ? CV_64FC1 : CV_32FC1);
      double low = 0, high = 0;
      cv::minMaxLoc(vector, &low, &high);
      EXPECT_EQ(low, 0);
      EXPECT_NEAR(high, 4095, 1e-9);
    }
    EXPECT_LE(cv::norm(picture[1][1], reference, cv::NORM_INF), 1e-9 * 4095);
    // Single precision: no further from the double picture than the library's.
    cv::Mat single[2];
    for (int path = 0; path < 2; ++path) picture[path][0].convertTo(single[path], CV_64F);
    const double libraryError = cv::norm(single[0], reference, cv::NORM_INF);
    const double vectorError = cv::norm(single[1], reference, cv::NORM_INF);
    EXPECT_LE(vectorError, 2 * libraryError + 1e-6 * 4095);
  }
}

// Both sizes odd: one value of the half spectrum stands only in the row and
// the column the even cut drops, so it must not set the range. Small frames
// make it the extreme often enough over a few seeds.
TEST(SpectrumFft, TheCutOffValuesDoNotSetTheRange) {
  if (!VectorPath()) GTEST_SKIP() << "no AVX2 and FMA";
  for (Size2 s : {Size2{3, 5}, Size2{5, 5}, Size2{5, 3}, Size2{15, 9}})
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height << " seed " << seed);
      const cv::Mat samples = Samples(s, CV_8UC1, seed);
      cv::Mat vector, library;
      logSpectrumImage(samples, vector, 255, CV_64F, SpectrumPath::kAvx2);
      logSpectrumImage(samples, library, 255, CV_64F, SpectrumPath::kLibrary);
      ASSERT_LE(cv::norm(vector, library, cv::NORM_INF), 1e-9 * 255);
    }
}

TEST(SpectrumFft, FlatPicturesAreZero) {
  if (!VectorPath()) GTEST_SKIP() << "no AVX2 and FMA";
  // All zero samples: every log magnitude is 0.
  cv::Mat spectrum;
  logSpectrumImage(cv::Mat::zeros(24, 30, CV_8UC1), spectrum, 255, CV_32F, SpectrumPath::kAvx2);
  ASSERT_EQ(spectrum.size(), cv::Size(30, 24));
  EXPECT_EQ(cv::countNonZero(spectrum), 0);
  // A uniform 45 x 75 frame (radix 3 and 5 only): its zero frequency alone.
  logSpectrumImage(cv::Mat(75, 45, CV_8UC1, cv::Scalar(200)), spectrum, 255, CV_64F,
                   SpectrumPath::kAvx2);
  ASSERT_EQ(spectrum.size(), cv::Size(44, 74));
  EXPECT_EQ(spectrum.at<double>(37, 22), 255.0);
  EXPECT_EQ(cv::countNonZero(spectrum), 1);
}
