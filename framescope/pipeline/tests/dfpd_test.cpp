// The directional demosaicing: uniform and edge images where the chosen
// direction gives exact grey, the copied outer rows and columns, and the
// vector path against the scalar one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <opencv2/core.hpp>

#include "ImageProcessing.h"
#include "kernels/DfpdBayer.h"

namespace {

constexpr unsigned kCodes[] = {46, 47, 48, 49};

std::vector<DfpdPath> Paths() {
  if (processorFeatures.avx2()) return {DfpdPath::kScalar, DfpdPath::kAvx2};
  return {DfpdPath::kScalar};
}

cv::Mat Demosaic(const cv::Mat& source, unsigned code, DfpdPath path) {
  cv::Mat out(source.size(), CV_MAKETYPE(source.depth(), 3), cv::Scalar::all(7));
  if (source.depth() == CV_8U)
    dfpdBayerToBgr8(source, out, code, 8, path);
  else
    dfpdBayerToBgr16(source, out, code, 12, path);
  return out;
}

// Grey source: every channel of the output equals the source inside `inner`.
void ExpectGrey(const cv::Mat& source, const cv::Mat& out, cv::Rect inner, const char* what) {
  for (int y = inner.y; y < inner.br().y; ++y)
    for (int x = inner.x; x < inner.br().x; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(out.ptr<uint8_t>(y)[3 * x + c], source.at<uint8_t>(y, x))
            << what << " at (" << y << ", " << x << ")";
}

}  // namespace

TEST(DfpdBayer, UniformImagesStayUniformEverywhere) {
  for (DfpdPath path : Paths())
    for (unsigned code : kCodes)
      for (cv::Size size : {cv::Size(40, 12), cv::Size(41, 13)}) {
        cv::Mat source(size, CV_16UC1, cv::Scalar(3000));
        const cv::Mat out = Demosaic(source, code, path);
        EXPECT_EQ(cv::countNonZero(out.reshape(1) != 3000), 0) << code << " " << size;
      }
}

// Full 16-bit samples: saturated areas stay at the top (less its lowest bit),
// not black; narrow images with a whole cell are converted at every width.
TEST(DfpdBayer, SixteenSignificantBitsAndNarrowImages) {
  for (DfpdPath path : Paths())
    for (unsigned code : kCodes)
      for (auto [bits, value] : {std::pair{16, 65535}, {16, 65534}, {16, 40001}, {15, 32767},
                                 {15, 20000}}) {
        cv::Mat source(12, 40, CV_16UC1, cv::Scalar(value));
        cv::Mat out(source.size(), CV_16UC3, cv::Scalar::all(7));
        dfpdBayerToBgr16(source, out, code, static_cast<unsigned>(bits), path);
        double low = 0, high = 0;
        cv::minMaxLoc(out.reshape(1), &low, &high);
        SCOPED_TRACE(::testing::Message() << "code " << code << " bits " << bits << " value "
                                          << value << " path " << static_cast<int>(path));
        EXPECT_GE(low, bits == 16 ? value - 1 : value);
        EXPECT_LE(high, value);
      }
  // Red in column 0 (codes 46, 49) or column 1 (47, 48): a whole cell needs
  // two columns from there.
  const struct {
    unsigned code;
    int firstWidthWithACell;
  } phases[] = {{46, 2}, {49, 2}, {47, 3}, {48, 3}};
  for (const auto& phase : phases)
    for (int width = 1; width <= 4; ++width) {
      cv::Mat source(8, width, CV_8UC1, cv::Scalar(90));
      const cv::Mat out = Demosaic(source, phase.code, DfpdPath::kScalar);
      const int expected = width >= phase.firstWidthWithACell ? 90 : 7;
      EXPECT_EQ(cv::countNonZero(out.reshape(1) != expected), 0)
          << "code " << phase.code << " width " << width;
    }
}

TEST(DfpdBayer, EdgesChooseTheDirectionAlongThem) {
  for (DfpdPath path : Paths())
    for (unsigned code : kCodes) {
      // Changes only from column to column: the vertical estimates are exact.
      // The border rows' differences (sample minus its row neighbour) reach
      // a few rows in, so only rows well inside are exact.
      cv::Mat columns(32, 48, CV_8UC1);
      for (int x = 0; x < columns.cols; ++x) columns.col(x).setTo(x < 21 ? 50 : 200);
      SCOPED_TRACE(::testing::Message() << "code " << code << " path " << static_cast<int>(path));
      ExpectGrey(columns, Demosaic(columns, code, path), {6, 10, 36, 12}, "vertical edge");
      // Changes only from row to row: the horizontal estimates stay.
      cv::Mat rows(32, 48, CV_8UC1);
      for (int y = 0; y < rows.rows; ++y) rows.row(y).setTo(y < 15 ? 60 : 180);
      ExpectGrey(rows, Demosaic(rows, code, path), {6, 10, 36, 12}, "horizontal edge");
    }
}

TEST(DfpdBayer, OuterRowsAndColumnsRepeatTheirNeighbours) {
  cv::Mat source(12, 13, CV_8UC1);
  cv::randu(source, 0, 256);
  const cv::Mat odd =
      Demosaic(source, 46, DfpdPath::kScalar);  // red at (0, 0): the last column is outside
  EXPECT_EQ(cv::countNonZero(odd.col(12).reshape(1) != odd.col(11).reshape(1)), 0);
  cv::Mat even = source.colRange(0, 12).clone();
  const cv::Mat shifted =
      Demosaic(even, 47, DfpdPath::kScalar);  // red at (0, 1): both outer columns
  EXPECT_EQ(cv::countNonZero(shifted.col(0).reshape(1) != shifted.col(1).reshape(1)), 0);
  EXPECT_EQ(cv::countNonZero(shifted.col(11).reshape(1) != shifted.col(10).reshape(1)), 0);
  const cv::Mat lower = Demosaic(even, 49, DfpdPath::kScalar);  // red at (1, 0): row 0 outside
  EXPECT_EQ(cv::countNonZero(lower.row(0).reshape(1) != lower.row(1).reshape(1)), 0);
  cv::Mat untouched = Demosaic(even, 45, DfpdPath::kScalar);
  EXPECT_EQ(cv::countNonZero(untouched.reshape(1) != 7), 0) << "other codes leave the destination";
}

TEST(DfpdBayer, VectorPathAgreesWithScalarWithinAUnitMostly) {
  if (!processorFeatures.avx2()) GTEST_SKIP() << "no AVX2 on this processor";
  cv::Mat source(64, 96, CV_8UC1);
  for (int y = 0; y < source.rows; ++y)
    for (int x = 0; x < source.cols; ++x)
      source.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 3 + y * 2) % 256);
  cv::Mat noise(source.size(), CV_8UC1);
  cv::randu(noise, 0, 9);
  source += noise;
  for (unsigned code : kCodes) {
    const cv::Mat scalar = Demosaic(source, code, DfpdPath::kScalar),
                  vector = Demosaic(source, code, DfpdPath::kAvx2);
    cv::Mat diff;
    cv::absdiff(scalar, vector, diff);
    diff = diff.reshape(1);
    const double total = static_cast<double>(diff.total());
    EXPECT_GE(cv::countNonZero(diff == 0) / total, 0.9) << code;
    EXPECT_GE(cv::countNonZero(diff <= 1) / total, 0.97) << code;
  }
}

TEST(DfpdBayer, IsMethodTwoOfTheConversionLayer) {
  ImageBuffer source, viaLayer;
  source.create(32, 16, 8, 1);
  cv::randu(source.header->image, 0, 256);
  viaLayer.create(32, 16, 8, 3);
  convertImageBufferColor(&source, &viaLayer, 48, 8, 2);
  const cv::Mat direct = Demosaic(source.header->image, 48,
                                  processorFeatures.avx2() ? DfpdPath::kAvx2 : DfpdPath::kScalar);
  EXPECT_EQ(cv::countNonZero(viaLayer.header->image.reshape(1) != direct.reshape(1)), 0);
}

// The processor record against the kernel's own account in /proc/cpuinfo:
// vendor, AVX2 and FMA, and one register quadruple per leaf.
TEST(ProcessorFeatures, AgreeWithTheKernelsCpuInfo) {
  std::ifstream info("/proc/cpuinfo");
  if (!info) GTEST_SKIP() << "no /proc/cpuinfo";
  std::string line, vendor, flags;
  while (std::getline(info, line) && (vendor.empty() || flags.empty())) {
    if (line.rfind("vendor_id", 0) == 0) vendor = line.substr(line.find(':') + 2);
    if (line.rfind("flags", 0) == 0) flags = " " + line.substr(line.find(':') + 2) + " ";
  }
  EXPECT_EQ(std::string(processorFeatures.vendor), vendor);
  EXPECT_EQ(processorFeatures.avx2(), flags.find(" avx2 ") != std::string::npos);
  EXPECT_EQ(processorFeatures.fma(), flags.find(" fma ") != std::string::npos);
  ASSERT_EQ(processorFeatures.standardData.size(), processorFeatures.standardLeaves + 1u);
  EXPECT_EQ(processorFeatures.standardData[0][0], processorFeatures.standardLeaves);
  if (processorFeatures.extendedLeaves >= 0x80000000u) {
    ASSERT_EQ(processorFeatures.extendedData.size(), processorFeatures.extendedLeaves - 0x80000000u + 1);
    EXPECT_EQ(processorFeatures.extendedData[0][0], processorFeatures.extendedLeaves);
  }
}
