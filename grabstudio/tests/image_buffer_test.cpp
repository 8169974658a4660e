// The image record: allocation rules, pixel reads, copies and scaling.
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "image_buffer.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// Both records are released after each test, even when an ASSERT ends the body early, so tests may
// allocate over a record without releasing it first. Several tests leave other_ untouched, so
// release also has to accept a record that was never allocated.
class ImageRecord : public ::testing::Test {
 protected:
  void TearDown() override {
    ReleaseImageBuffer(&image_);
    ReleaseImageBuffer(&other_);
  }
  ImageBuffer image_, other_;
};

TEST_F(ImageRecord, AllocationFillsWithThreeAndKeepsAnUnchangedBlock) {
  AllocImageBuffer(&image_, 8, 1, 100, 10);
  ASSERT_FALSE(IsImageBufferEmpty(&image_));
  EXPECT_EQ(image_.byteSize, 1000u);
  EXPECT_EQ(image_.stride, 100);
  EXPECT_TRUE(std::all_of(image_.data, image_.data + 1000, [](uint8_t b) { return b == 3; }));
  void* block = image_.memory;
  image_.data[5] = 9;
  // 10 x 100 is again 1000 bytes, so the block address stays, but the refill turns the 9 back into
  // 3 and the header takes the new geometry.
  AllocImageBuffer(&image_, 8, 1, 10, 100);  // same byte size, other geometry
  EXPECT_EQ(image_.memory, block);
  EXPECT_EQ(image_.data[5], 3);
  EXPECT_EQ(image_.width, 10);
  EXPECT_EQ(image_.header->image.cols, 10);
  AllocImageBuffer(&image_, 16, 3, 10, 2);
  // 10 pixels x 3 channels x 2 bytes give 60, with no row padding.
  EXPECT_EQ(image_.stride, 60);
  EXPECT_EQ(image_.header->image.type(), CV_16UC3);
}

TEST_F(ImageRecord, FailedAllocationLeavesAnEmptyRecord) {
  AllocImageBuffer(&image_, 8, 1, 4, 4);
  // 2^31 - 1 columns of 2^31 - 1 rows of 8 bytes: beyond any address space.
  EXPECT_FALSE(TryAllocImageBuffer(&image_, 16, 4, INT32_MAX, INT32_MAX));
  // The 4 x 4 block from before is given up too: a failed request empties the record instead of
  // keeping the old image.
  EXPECT_TRUE(IsImageBufferEmpty(&image_));
  EXPECT_EQ(image_.byteSize, 0u);
  AllocImageBuffer(&image_, 8, 1, 4, 4);
  // This call's outcome is read from the record alone, which must end up empty with a null header.
  AllocImageBuffer(&image_, 16, 4, INT32_MAX, INT32_MAX);
  EXPECT_TRUE(IsImageBufferEmpty(&image_));
  EXPECT_EQ(image_.header, nullptr);
  EXPECT_FALSE(TryAllocImageBuffer(&image_, 12, 1, 4, 4));  // no such sample depth
}

TEST_F(ImageRecord, LargeFlagStaysUntilRelease) {
  image_.isLarge = true;  // as a former allocation above 2^31 - 1 bytes left it
  AllocImageBuffer(&image_, 8, 1, 2, 2);
  EXPECT_TRUE(image_.isLarge);
  ReleaseImageBuffer(&image_);
  EXPECT_FALSE(image_.isLarge);
}

TEST_F(ImageRecord, PixelValues) {
  AllocImageBuffer(&image_, 16, 3, 4, 3);
  image_.header->image.at<cv::Vec3w>(2, 1) = cv::Vec3w(1000, 2000, 65535);
  double v[4];
  GetPixelValue(&image_, v, 2, 1);
  EXPECT_EQ(v[0], 1000);
  EXPECT_EQ(v[1], 2000);
  EXPECT_EQ(v[2], 65535);
  EXPECT_EQ(v[3], 0);
  // Coordinates go row first, as in at(): row 3 is past the 3 rows, while column 3 would still be
  // inside the 4 columns.
  GetPixelValue(&image_, v, 3, 0);  // outside
  EXPECT_EQ(v[0], 0);
  AllocImageBuffer(&other_, 8, 2, 4, 3);
  GetPixelValue(&other_, v, 0, 0);
  // The pixel exists and was filled with 3s, yet a two-channel record reads as four zeros.
  EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0);
}

// The copy honours region and channel of interest, through the library and,
// for large records, through the workbench's own loops alike.
TEST_F(ImageRecord, CopyWithRegionAndChannel) {
  for (bool large : {false, true}) {
    AllocImageBuffer(&image_, 8, 3, 6, 5);
    cv::randu(image_.header->image, 0, 256);
    AllocImageBuffer(&other_, 8, 1, 6, 5);
    // Setting the flag by hand sends a tiny image down the path for large records.
    image_.isLarge = other_.isLarge = large;
    // The channel of interest counts from 1 and 0 selects all channels, so 2 matches index 1 in
    // extractChannel below.
    image_.header->coi = 2;
    CopyImageBuffer(&image_, &other_);
    image_.header->coi = 0;
    cv::Mat green;
    cv::extractChannel(image_.header->image, green, 1);
    EXPECT_EQ(cv::norm(green, other_.header->image, cv::NORM_INF), 0) << large;

    AllocImageBuffer(&other_, 8, 3, 6, 5);
    other_.isLarge = large;
    SetImageBufferRoi(&image_, 1, 2, 3, 2);
    SetImageBufferRoi(&other_, 2, 0, 3, 2);
    CopyImageBuffer(&image_, &other_);
    EXPECT_EQ(cv::norm(image_.header->RegionView(), other_.header->RegionView(), cv::NORM_INF), 0) << large;
    // Row 4, column 0 lies outside the target region, so it must keep the fill value 3.
    EXPECT_EQ(other_.header->image.at<cv::Vec3b>(4, 0), cv::Vec3b(3, 3, 3));
  }
}

TEST_F(ImageRecord, NearestScalingRepeatsPixels) {
  AllocImageBuffer(&image_, 8, 1, 4, 1);
  for (int i = 0; i < 4; ++i) image_.data[i] = static_cast<uint8_t>(10 * (i + 1));
  AllocImageBuffer(&other_, 8, 1, 8, 2);
  ResizeNearest(image_.header, other_.header);
  // Each target column x reads source column x * 4 / 8, so x = 5 reads column 2, which holds 30;
  // both target rows repeat the single source row.
  const uint8_t expected[8] = {10, 10, 20, 20, 30, 30, 40, 40};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(other_.header->image.at<uint8_t>(y, x), expected[x]);
}

}  // namespace
}  // namespace grabstudio
