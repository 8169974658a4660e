// The pixel capture rules on generated frames: the condition per channel
// count, the scan of each mode with the position it records, and the first
// break of each test pattern.
#include <cstring>
#include <gtest/gtest.h>

#include "ImageBuffer.h"
#include "PixelCapture.h"

namespace {

struct Frame {
  ImageBuffer image;
  Frame(int width, int height, int channels, int bits) {
    image.create(width, height, bits, channels);
    std::memset(image.data, 0, image.byteSize);
  }
  void set(int x, int y, int c, int v) {
    const size_t i = static_cast<size_t>(y) * image.step +
                     (static_cast<size_t>(x) * image.channels + c) * (image.depth / 8);
    image.data[i] = static_cast<uint8_t>(v);
    if (image.depth == 16) image.data[i + 1] = static_cast<uint8_t>(v >> 8);
  }
  void setPixel(int x, int y, int v) {
    for (int c = 0; c < image.channels; ++c) set(x, y, c, v);
  }
};

void Arm(PixelCaptureSettings& s, int mode, int channels, int x = 0, int y = 0) {
  s.mode = mode;
  s.channelCount = channels;
  s.captureX = x;
  s.captureY = y;
}

TEST(PixelCapture, ModesRecordTheirHit) {
  Frame f(8, 6, 3, 8);
  f.setPixel(5, 2, 128);
  f.setPixel(3, 4, 128);
  struct Case {
    int mode, x, y;
    bool hit;
    int hitX, hitY;
  } cases[] = {
      {CapturePoint, 5, 2, true, 5, 2},     {CapturePoint, 4, 2, false, 4, 2},
      {CaptureColumn, 0, 2, true, 5, 2},  // "Column" scans row y and finds the column
      {CaptureRow, 3, 0, true, 3, 4},     // "Row" scans column x and finds the row
      {CaptureFrame, 7, 5, true, 5, 2},     {CaptureColumn, 0, 3, false, 0, 3},
      {CaptureRow, 6, 0, false, 6, 0},
      {CapturePoint, 40, 2, false, 40, 2},  // outside the frame: nothing read
      {CaptureColumn, 0, -1, false, 0, -1},
  };
  for (const Case& c : cases) {
    PixelCaptureSettings s;
    Arm(s, c.mode, 3, c.x, c.y);
    EXPECT_EQ(findPixelCaptureHit(s, f.image), c.hit) << "mode " << c.mode;
    EXPECT_EQ(s.captureX, c.hitX) << "mode " << c.mode;
    EXPECT_EQ(s.captureY, c.hitY) << "mode " << c.mode;
  }
}

TEST(PixelCapture, ConditionsByChannelCount) {
  Frame colour(2, 1, 4, 16);
  colour.set(0, 0, 2, 300);  // R
  colour.set(0, 0, 1, 20);   // G
  colour.set(0, 0, 0, 10);   // B
  colour.set(0, 0, 3, 7);    // C
  PixelCaptureSettings s;
  Arm(s, CapturePoint, 4);
  s.channelCompare[0] = 1;  // R > 128
  s.channelCompare[1] = 2;  // G < 128
  s.channelCompare[2] = 3;  // B != 128
  s.channelCompare[3] = 0;  // C == 7
  s.channelValue[3] = 7;
  EXPECT_TRUE(pixelMeetsCondition(s, colour.image, 0, 0));
  s.channelValue[3] = 8;
  EXPECT_FALSE(pixelMeetsCondition(s, colour.image, 0, 0));
  s.channelEnabled[3] = false;
  EXPECT_TRUE(pixelMeetsCondition(s, colour.image, 0, 0));
  s.channelCompare[0] = 9;  // no such compare: an enabled channel never meets it
  EXPECT_FALSE(pixelMeetsCondition(s, colour.image, 0, 0));
  for (bool& e : s.channelEnabled) e = false;
  EXPECT_TRUE(pixelMeetsCondition(s, colour.image, 1, 0));  // nothing enabled: every pixel

  Frame mono(1, 1, 1, 8);
  mono.set(0, 0, 0, 200);
  PixelCaptureSettings m;
  Arm(m, CapturePoint, 1);
  struct Case {
    int op, value;
    bool met;
  } cases[] = {{0, 200, true}, {1, 199, true}, {2, 201, true}, {3, 200, false}, {4, 200, false}};
  for (const Case& c : cases) {
    m.monoCompare = c.op;
    m.monoValue = c.value;
    m.channelEnabled[0] = false;  // plays no part for one channel
    EXPECT_EQ(pixelMeetsCondition(m, mono.image, 0, 0), c.met) << c.op;
  }
  Frame two(1, 1, 2, 8);
  EXPECT_FALSE(pixelMeetsCondition(m, two.image, 0, 0));
}

// Frames of each pattern, and where a planted fault is found.
TEST(PixelCapture, TestPatterns) {
  const auto run = [](int type, const Frame& f, int equal, int hAdd, int vAdd, int bits = 8) {
    PixelCaptureSettings s;
    Arm(s, CaptureTestImage, f.image.channels);
    s.testType = type;
    s.bitDepth = bits;
    s.equalPixelNumber = equal;
    s.horizontalAdd = hAdd;
    s.verticalAdd = vAdd;
    const bool hit = findPixelCaptureHit(s, f.image);
    return hit ? std::pair<int, int>(s.captureX, s.captureY) : std::pair<int, int>(-1, -1);
  };
  // Rows counting up by one and wrapping from 255 to 0, one row repeated.
  Frame rows(4, 300, 1, 8);
  int v = 250;
  for (int y = 0; y < 300; ++y) {
    if (y != 100) v = (v + 1) % 256;
    for (int x = 0; x < 4; ++x) rows.setPixel(x, y, v);
  }
  EXPECT_EQ(run(HorizontalEqual, rows, 1, 1, 1), std::make_pair(-1, -1));
  rows.setPixel(2, 7, 0);
  EXPECT_EQ(run(HorizontalEqual, rows, 1, 1, 1), std::make_pair(2, 7));
  rows.setPixel(0, 9, 3);
  EXPECT_EQ(run(HorizontalEqual, rows, 1, 1, 1), std::make_pair(2, 7));

  // Runs of four equal values: e, e, e, e, e+1, ... on every row, 12 bits.
  Frame columns(12, 3, 3, 16);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) columns.setPixel(x, y, (4094 + x / 4) % 4096);
  EXPECT_EQ(run(VerticalEqual, columns, 4, 1, 0, 12), std::make_pair(-1, -1));
  columns.set(9, 2, 1, 5);  // one channel of one pixel
  EXPECT_EQ(run(VerticalEqual, columns, 4, 1, 0, 12), std::make_pair(9, 2));
  EXPECT_EQ(run(VerticalEqual, columns, 0, 1, 0, 12).second,
            0);  // a run of 0 counts as 1, no division

  // 12 bits in 16: a row's first value is taken less M only when above M
  // (4096 stays 4096, 4100 reads 4).
  Frame beyond(3, 2, 1, 16);
  for (int x = 0; x < 3; ++x) beyond.setPixel(x, 0, 4096), beyond.setPixel(x, 1, 4096);
  EXPECT_EQ(run(HorizontalEqual, beyond, 1, 1, 0, 12), std::make_pair(-1, -1));
  beyond.setPixel(0, 1, 4100);
  EXPECT_EQ(run(HorizontalEqual, beyond, 1, 1, 0, 12), std::make_pair(0, 1)) << "4 follows neither 4096 nor 4097";

  // A slant: each row starts one higher, each pixel two higher.
  Frame slant(5, 4, 1, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) slant.setPixel(x, y, (254 + y + 2 * x) % 256);
  EXPECT_EQ(run(Slant, slant, 1, 2, 1), std::make_pair(-1, -1));
  EXPECT_EQ(run(Slant, slant, 1, 2, 2), std::make_pair(0, 1));  // the row start broke the rule
}

}  // namespace
