// The Bayer kernels against the vision library's conversion, and the image
// record's own paths for large images.
#include <opencv2/imgproc.hpp>

#include "image_buffer.h"
#include "imagekit/bayer.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// Compares the Bayer kernels, and ConvertImageBuffer on records marked large, with what
// cv::cvtColor gives for the same random source. BayerExact takes its image size as the test
// parameter and runs it through both depths and every pattern code. Separate tests fix the results
// at the smallest sizes, where there are few or no pixels with a full set of neighbours. The
// LargeRecords tests share two records that the fixture releases.
struct BayerCase {
  int width;
  int height;
};

class BayerExact : public ::testing::TestWithParam<BayerCase> {};

// Every code and both depths on random frames give exactly the library's result.
TEST_P(BayerExact, MatchesLibraryConversion) {
  const auto [width, height] = GetParam();
  for (int depth : {CV_8U, CV_16U}) {
    cv::Mat source(height, width, depth);
    // The upper bound of randu is exclusive, so 256 and 65536 cover the full range of each depth.
    cv::randu(source, 0, depth == CV_8U ? 256 : 65536);
    // Stepping from BG to GR relies on the four codes being consecutive, 46 to 49.
    for (int code = imagekit::kBayerBG2BGR; code <= imagekit::kBayerGR2BGR; ++code) {
      cv::Mat expected;
      cv::cvtColor(source, expected, code);
      // Pre-filled with 77 so that a pixel the kernel fails to write shows up as a difference.
      cv::Mat actual(height, width, CV_MAKETYPE(depth, 3), cv::Scalar::all(77));
      if (depth == CV_8U)
        imagekit::BayerToBgr8(source, actual, code);
      else
        imagekit::BayerToBgr16(source, actual, code);
      // NORM_INF is the largest single difference, so 0 demands equality in each channel of each
      // pixel.
      ASSERT_EQ(cv::norm(expected, actual, cv::NORM_INF), 0)
          << width << "x" << height << " depth " << depth << " code " << code;
    }
  }
}

// Mixes odd and even sizes, starting at 3x3, the smallest with an inner pixel. Widths such as 33
// and 641 leave one pixel over after blocks of 16.
INSTANTIATE_TEST_SUITE_P(Sizes, BayerExact,
                         ::testing::Values(BayerCase{3, 3}, BayerCase{4, 4}, BayerCase{5, 7}, BayerCase{18, 3},
                                           BayerCase{33, 9}, BayerCase{64, 48}, BayerCase{101, 77},
                                           BayerCase{640, 480}, BayerCase{641, 479}));

// Below three pixels in either direction no pixel has all its neighbours. The nines in the output
// must be overwritten with zeros, not merely left; the second image is tall enough and only too
// narrow.
TEST(Bayer, TinyImagesAreZeros) {
  cv::Mat source(2, 2, CV_8U, cv::Scalar(200));
  cv::Mat out(2, 2, CV_8UC3, cv::Scalar::all(9));
  imagekit::BayerToBgr8(source, out, imagekit::kBayerRG2BGR);
  // countNonZero accepts a single channel only, hence the reshape.
  EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0);
  cv::Mat narrow(5, 2, CV_16U, cv::Scalar(500));
  cv::Mat narrowOut(5, 2, CV_16UC3, cv::Scalar::all(9));
  imagekit::BayerToBgr16(narrow, narrowOut, imagekit::kBayerGB2BGR);
  EXPECT_EQ(cv::countNonZero(narrowOut.reshape(1)), 0);
}

// Only the pixel at (1, 1) has eight neighbours, so its colour is repeated into the border on all
// sides.
TEST(Bayer, ThreeByThreeFillsEveryRowFromTheCentre) {
  cv::Mat source = (cv::Mat_<uint8_t>(3, 3) << 10, 20, 30, 40, 50, 60, 70, 80, 90);
  cv::Mat out(3, 3, CV_8UC3);
  imagekit::BayerToBgr8(source, out, imagekit::kBayerBG2BGR);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.at<cv::Vec3b>(y, x), out.at<cv::Vec3b>(1, 1));
}

// The index order is not the numeric order of the codes; 0 and the out-of-range 5 both map to 0.
TEST(Bayer, PatternIndexMapsToLibraryCodes) {
  EXPECT_EQ(imagekit::BayerCodeForPattern(0), 0);
  EXPECT_EQ(imagekit::BayerCodeForPattern(1), 48);
  EXPECT_EQ(imagekit::BayerCodeForPattern(2), 46);
  EXPECT_EQ(imagekit::BayerCodeForPattern(3), 49);
  EXPECT_EQ(imagekit::BayerCodeForPattern(4), 47);
  EXPECT_EQ(imagekit::BayerCodeForPattern(5), 0);
}

// Large records take the workbench's own paths; marking small records large
// exercises them against the library's answers.
class LargeRecords : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, and also for a record that was never allocated: the swap
  // test leaves b_ untouched.
  void TearDown() override {
    ReleaseImageBuffer(&a_);
    ReleaseImageBuffer(&b_);
  }
  ImageBuffer a_, b_;
};

TEST_F(LargeRecords, BayerConversionMatchesLibrary) {
  for (int bits : {8, 16}) {
    AllocImageBuffer(&a_, bits, 1, 37, 21);
    cv::randu(a_.header->image, 0, bits == 8 ? 256 : 65536);
    AllocImageBuffer(&b_, bits, 3, 37, 21);
    a_.isLarge = true;
    ConvertImageBuffer(&a_, &b_, imagekit::kBayerGR2BGR);
    cv::Mat expected;
    cv::cvtColor(a_.header->image, expected, imagekit::kBayerGR2BGR);
    EXPECT_EQ(cv::norm(expected, b_.header->image, cv::NORM_INF), 0) << bits;
  }
}

TEST_F(LargeRecords, RedBlueSwapInPlace) {
  for (int bits : {8, 16}) {
    AllocImageBuffer(&a_, bits, 3, 5, 4);
    cv::randu(a_.header->image, 0, bits == 8 ? 256 : 65536);
    cv::Mat expected;
    // Computed before the conversion below, which overwrites its own source.
    cv::cvtColor(a_.header->image, expected, cv::COLOR_BGR2RGB);
    a_.isLarge = true;
    ConvertImageBuffer(&a_, &a_, cv::COLOR_BGR2RGB);
    EXPECT_EQ(cv::norm(expected, a_.header->image, cv::NORM_INF), 0) << bits;
  }
}

}  // namespace
}  // namespace grabstudio
