// The pixel-capture checks on synthetic frames with planted hits.
#include "image_buffer.h"
#include "pixel_capture.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// The members are public because the spoil functions reach them through a Capture reference, which
// protected access would not allow from the classes that TEST_F derives.
class Capture : public ::testing::Test {
 public:
  void SetUp() override { targets_ = {&window_, &frame_, &probe_}; }
  void TearDown() override { ReleaseImageBuffer(&image_); }
  // Fills byteSize bytes, row padding included. At() below takes the row first and addresses one
  // byte per pixel, so it fits only the 8-bit single-channel images made here.
  void Grey(int width, int height, uint8_t value) {
    AllocImageBuffer(&image_, 8, 1, width, height);
    std::fill(image_.data, image_.data + image_.byteSize, value);
  }
  uint8_t& At(int y, int x) { return image_.data[y * image_.stride + x]; }
  void Mono(int op, int threshold) {
    s_.channelMode = 1;
    s_.monoOp = op;
    s_.monoThreshold = threshold;
  }
  bool Frozen() const { return s_.frozen; }
  // The armed check does not fire; after `spoil` it fires at (row, column).
  void ExpectHitAfter(void (*spoil)(Capture&), int row, int column) {
    // The first run must find nothing, which proves that the planted frame is good and leaves the
    // check armed. The second run then owes its hit to the spoiled samples alone.
    RunPixelCapture(s_, &image_, targets_);
    EXPECT_FALSE(Frozen());
    spoil(*this);
    RunPixelCapture(s_, &image_, targets_);
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(s_.row, row);
    EXPECT_EQ(s_.column, column);
  }

  PixelCaptureSettings s_;
  ImageBuffer image_;
  test::NoticeRecorder window_, frame_;
  test::FakeProbe probe_;
  PixelCaptureTargets targets_;
};

// Operator 1 is a strict "greater than" (201 passes 200, 200 does not) and operator 2 is "less
// than" (10 passes 50, 60 does not). Samples come in blue, green, red order while condition 1
// tests red, the third sample.
TEST_F(Capture, Comparisons) {
  Mono(1, 200);
  const double hit[4] = {201, 0, 0, 0}, miss[4] = {200, 0, 0, 0};
  EXPECT_TRUE(PixelMatches(s_, hit));
  EXPECT_FALSE(PixelMatches(s_, miss));
  // Three-channel mode: conditions 2 and 3 off, only red (the third sample) decides.
  s_.channelMode = 3;
  s_.channelEnabled[2] = s_.channelEnabled[3] = false;
  s_.channelOp[1] = 2;
  s_.channelThreshold[1] = 50;
  const double red[4] = {255, 255, 10, 0}, notRed[4] = {0, 0, 60, 0};
  EXPECT_TRUE(PixelMatches(s_, red));
  EXPECT_FALSE(PixelMatches(s_, notRed));
  // The same settings and samples that matched in mode 3 must not match in mode 2.
  s_.channelMode = 2;
  EXPECT_FALSE(PixelMatches(s_, red));
}

// A point check already knows its place, so a match freezes the picture and repaints the window
// but sends the frame no hit notice.
TEST_F(Capture, PointFreezesWithoutHitNotice) {
  Grey(8, 8, 0);
  At(3, 5) = 250;
  Mono(1, 200);
  s_.row = 3;
  s_.column = 5;
  RunPixelCapture(s_, &image_, targets_);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(window_.Count(WM_PAINT), 1);
  EXPECT_EQ(frame_.Count(WM_PIXEL_CAPTURE_HIT), 0);
}

TEST_F(Capture, RowAndColumnFindTheFirstMatch) {
  Grey(10, 6, 0);
  At(4, 7) = 99;
  At(4, 8) = 99;
  At(5, 2) = 99;
  Mono(0, 99);
  // Kind 1 keeps the row and searches its columns; kind 2 keeps the column and searches the rows.
  // The result is written into the other coordinate, so column 7 from the first search has to be
  // set to 2 before the second.
  s_.kind = 1;
  s_.row = 4;
  RunPixelCapture(s_, &image_, targets_);
  EXPECT_EQ(s_.column, 7);
  EXPECT_EQ(frame_.Count(WM_PIXEL_CAPTURE_HIT), 1);
  // The first hit froze the capture; it is armed again by hand. The notice count runs on, hence 2
  // at the end.
  s_.frozen = false;
  s_.kind = 2;
  s_.column = 2;
  RunPixelCapture(s_, &image_, targets_);
  EXPECT_EQ(s_.row, 5);
  EXPECT_EQ(frame_.Count(WM_PIXEL_CAPTURE_HIT), 2);
}

TEST_F(Capture, ConsecutiveRowsNeedARun) {
  Mono(1, 100);
  s_.kind = 3;
  // Rows 5 and 7 match but are not neighbours. A match in row 6 completes the run, and the hit is
  // reported at the run's first row with that row's column, 9. The columns need not line up.
  s_.consecutiveRows = 2;
  Grey(12, 10, 0);
  At(5, 9) = 200;
  At(7, 1) = 200;  // row 6 between them has no match
  ExpectHitAfter([](Capture& t) { t.At(6, 4) = 200; }, 5, 9);
}

TEST_F(Capture, VerticalRampWrapsAndFailsAtABrokenRowStart) {
  s_.kind = 4;
  s_.patternKind = 0;
  Grey(4, 4, 0);
  // 254, 255, 0 crosses the 8-bit wrap, and the repeated 0 in the last row is accepted as well. A
  // 2 there is not, and the failure is placed at the row's start, column 0.
  const uint8_t rows[4] = {254, 255, 0, 0};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) At(y, x) = rows[y];
  ExpectHitAfter([](Capture& t) { for (int x = 0; x < 4; ++x) t.At(3, x) = 2; }, 3, 0);
}

// A row's first sample of the modulus or more loses the modulus: a 12-bit
// ramp stored in 16 bits whose rows hold 4096 expects 0 there.
TEST_F(Capture, RowStartOfTheModulusLosesIt) {
  // The modulus for 12 bits is 4096. The expected value at the row start is 4096 - 4096 = 0 but
  // the sample still reads 4096, so the very first pixel is the hit.
  s_.kind = 4;
  s_.patternKind = 0;
  s_.patternBits = 12;
  AllocImageBuffer(&image_, 16, 1, 4, 2);
  auto* samples = reinterpret_cast<uint16_t*>(image_.data);
  std::fill(samples, samples + 8, uint16_t{4096});
  RunPixelCapture(s_, &image_, targets_);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(s_.row, 0);
  EXPECT_EQ(s_.column, 0);
}

// With a step of 4 a value lasts four columns, so a row reads 10 four times, then 11, then 12.
// Column 4 should hold 11; writing 12 there breaks row 1 after row 0 has passed.
TEST_F(Capture, HorizontalRampWithStep) {
  s_.kind = 4;
  s_.patternKind = 1;
  s_.patternStep = 4;
  Grey(12, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x) At(y, x) = static_cast<uint8_t>(10 + x / 4);
  ExpectHitAfter([](Capture& t) { t.At(1, 4) = 12; }, 1, 4);
}

// A pixel holds 4090 + 5 * row + 3 * column, modulo 4096, so row 0 already wraps to 0 at column 2.
// At row 2, column 3 the value is 4109 - 4096 = 13; flipping its lowest bit gives 12 in one
// channel, which is enough for a hit.
TEST_F(Capture, SlantedRampSixteenBits) {
  s_.kind = 4;
  s_.patternKind = 2;
  s_.patternBits = 12;
  s_.patternIncrement = 3;
  s_.patternRowIncrement = 5;
  AllocImageBuffer(&image_, 16, 3, 6, 4);
  auto* samples = reinterpret_cast<uint16_t*>(image_.data);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c) samples[(y * 6 + x) * 3 + c] = static_cast<uint16_t>((4090 + 5 * y + 3 * x) % 4096);
  // One channel of one pixel.
  ExpectHitAfter([](Capture& t) { reinterpret_cast<uint16_t*>(t.image_.data)[(2 * 6 + 3) * 3 + 1] ^= 1; }, 2, 3);
}

TEST_F(Capture, RecordingSavesTheFrameOrFreezesOnAFullDisk) {
  const auto dir = test::ScratchDir();
  s_.savePath = dir.string();
  s_.recordMode = 1;
  s_.channelMode = 4;
  AllocImageBuffer(&image_, 8, 4, 3, 3);
  image_.header->image.at<cv::Vec4b>(1, 1) = cv::Vec4b(1, 2, 3, 4);
  s_.row = 1;
  s_.column = 1;
  // Conditions 1 to 3 test red, green and blue; the fourth the fourth sample.
  const int thresholds[5] = {0, 3, 2, 1, 4};
  for (int n = 1; n <= 4; ++n) s_.channelThreshold[n] = thresholds[n];
  RunPixelCapture(s_, &image_, targets_);
  ASSERT_EQ(s_.records.size(), 1u);
  EXPECT_EQ(s_.records[0].values, "1,2,3,4");
  EXPECT_TRUE(std::filesystem::exists(dir / (s_.records[0].time + ".tif")));
  // While recording works a match does not freeze the picture, so later frames go on being
  // checked.
  EXPECT_FALSE(Frozen());
  EXPECT_EQ(frame_.Count(WM_PIXEL_CAPTURE_LIST), 1);

  probe_.freeDisk = 1 << 20;  // 1 MiB free for a 4 MiB frame
  AllocImageBuffer(&image_, 8, 1, 2048, 2048);
  s_.channelMode = 1;
  s_.monoOp = 0;
  s_.monoThreshold = 3;
  RunPixelCapture(s_, &image_, targets_);
  // Without room for the file the capture freezes and sends the hit notice, yet the match is still
  // added to the list, making two records and two list notices.
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(frame_.Count(WM_PIXEL_CAPTURE_HIT), 1);
  EXPECT_EQ(frame_.Count(WM_PIXEL_CAPTURE_LIST), 2);
  EXPECT_EQ(s_.records.size(), 2u);
}

}  // namespace
}  // namespace grabstudio
