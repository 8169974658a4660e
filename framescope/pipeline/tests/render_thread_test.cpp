// The render thread on planted frames: display bytes for the display formats,
// the Bayer code by flips, the 16-bit window, the background and the grid.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ImageProcessing.h"
#include "MainWndCanvas.h"
#include "PipelineState.h"

namespace {

class RenderThread : public ::testing::Test {
 protected:
  void SetUp() override { canvas_.start(); }
  void TearDown() override {
    canvas_.stop();
    FrameLocker lock(FrameLocker::kWrite);
    releaseImageBuffer(currentFrame);
  }
  // Publishes a frame of the given samples (8-bit or 16-bit).
  template <typename T>
  void Publish(int width, int height, int channels, const std::vector<T>& samples) {
    FrameLocker lock(FrameLocker::kWrite);
    ASSERT_TRUE(createImageBuffer(currentFrame, width, height, 8 * sizeof(T), channels, true));
    std::memcpy(currentFrame->data, samples.data(), samples.size() * sizeof(T));
  }
  // One whole cycle with these settings; the display bytes it produced.
  std::vector<uint8_t> Render(ViewDisplayParam p, int* channels = nullptr) {
    {
      FrameLocker lock(FrameLocker::kRead);
      p.imageWidth = currentFrame->width;
      p.imageHeight = currentFrame->height;
    }
    p.imageChanged = true;
    canvas_.setDisplayParam(p);
    const uint64_t before = canvas_.cycles;
    canvas_.wake(true);
    QElapsedTimer timer;
    timer.start();
    while (canvas_.cycles == before && timer.elapsed() < 5000) QThread::msleep(1);
    canvas_.lockDisplay();
    const ImageBuffer* d = canvas_.displayImage();
    std::vector<uint8_t> out(d->data, d->data + d->byteSize);
    if (channels) *channels = d->channels;
    canvas_.unlockDisplay();
    return out;
  }
  static ViewDisplayParam View(int width, int height) {
    ViewDisplayParam p;
    p.viewWidth = width;
    p.viewHeight = height;
    return p;
  }
  MainWndCanvas canvas_;
};

}  // namespace

TEST_F(RenderThread, DisplayFormatsOfAColourFrame) {
  // Two pixels per row, B G R: (1 2 3) (4 5 6) / (7 8 9) (10 11 12).
  Publish<uint8_t>(2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  struct Case {
    int format, width, height, channels;
    std::vector<uint8_t> bytes;
  };
  for (const Case& c : {
           Case{0, 2, 2, 3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},  // R, G, B for painting
           Case{1, 2, 2, 1, {1, 4, 7, 10}},                            // blue
           Case{3, 2, 2, 1, {3, 6, 9, 12}},                            // red
           Case{4, 2, 2, 3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},  // no fourth channel: all
           Case{6, 2, 1, 3, {9, 8, 7, 12, 11, 10}},                    // row 1
           Case{7, 1, 2, 3, {3, 2, 1, 9, 8, 7}},                       // column 0
       }) {
    ViewDisplayParam p = View(c.width, c.height);
    p.displayFormat = c.format;
    int channels = 0;
    EXPECT_EQ(Render(p, &channels), c.bytes) << "format " << c.format;
    EXPECT_EQ(channels, c.channels) << "format " << c.format;
  }
}

TEST_F(RenderThread, BayerPlanesAndDemosaicing) {
  // 4 x 2 mosaic; format 1 takes row 1, column 0 of every cell.
  Publish<uint8_t>(4, 2, 1, {10, 20, 30, 40, 50, 60, 70, 80});
  ViewDisplayParam p = View(2, 1);
  p.bayerCode = 1;
  for (auto [format, expected] :
       {std::pair{1, std::vector<uint8_t>{50, 70}}, std::pair{2, std::vector<uint8_t>{20, 40}},
        std::pair{3, std::vector<uint8_t>{10, 30}}, std::pair{4, std::vector<uint8_t>{60, 80}}}) {
    p.displayFormat = format;
    EXPECT_EQ(Render(p), expected) << "plane " << format;
  }
  // The whole mosaic demosaiced with the library's conversion, flipped codes included.
  std::vector<uint8_t> mosaic(16 * 16);
  for (size_t i = 0; i < mosaic.size(); ++i) mosaic[i] = static_cast<uint8_t>(i * 7);
  Publish<uint8_t>(16, 16, 1, mosaic);
  for (int code = 1; code <= 4; ++code) {
    ViewDisplayParam q = View(16, 16);
    q.bayerCode = code;
    const std::vector<uint8_t> got = Render(q);
    cv::Mat source(16, 16, CV_8UC1, mosaic.data()), bgr, rgb;
    cv::cvtColor(source, bgr, bayerCodeFor(code, false, false));
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    EXPECT_EQ(std::memcmp(got.data(), rgb.data, got.size()), 0) << "bayer code " << code;
  }
}

TEST(BayerCodes, FollowTheFlips) {
  struct Case {
    int bayer;
    bool x, y;
    int code;
  };
  for (const Case& c :
       {Case{1, false, false, 48}, Case{1, true, false, 49}, Case{1, false, true, 47},
        Case{1, true, true, 46}, Case{2, false, true, 49}, Case{3, true, false, 48},
        Case{4, true, true, 49}, Case{0, false, false, 0}}) {
    EXPECT_EQ(bayerCodeFor(c.bayer, c.x, c.y), c.code) << c.bayer << c.x << c.y;
  }
}

TEST_F(RenderThread, SixteenBitWindowCutsHigherBits) {
  Publish<uint16_t>(1, 1, 1, {0x1234});
  struct Case {
    int shift;
    bool adaptive;
    int bits;
    uint8_t shown;
  };
  for (const Case& c : {Case{4, false, 16, 0x23}, Case{-1, false, 16, 0x34},
                        Case{0, true, 12, 0x23}, Case{8, false, 16, 0x12}}) {
    ViewDisplayParam p = View(1, 1);
    p.bitShift = c.shift;
    p.adaptive = c.adaptive;
    p.significantBits = c.bits;
    EXPECT_EQ(Render(p), std::vector<uint8_t>{c.shown}) << c.shift << " " << c.adaptive;
  }
}

TEST_F(RenderThread, OutsideTheImageIsGreyAndGridOnlyAtGridScales) {
  Publish<uint8_t>(2, 2, 1, {200, 200, 200, 200});
  ViewDisplayParam p = View(6, 4);
  p.offsetX = 2;
  p.offsetY = 1;
  const std::vector<uint8_t> small = Render(p);
  EXPECT_EQ(small[0], 64) << "grey background beside the image";
  EXPECT_EQ(small[1 * 6 + 2], 200);
  ViewDisplayParam grid = View(128, 128);
  grid.scale = 64;
  const std::vector<uint8_t> at64 = Render(grid);
  EXPECT_EQ(at64[10 * 128 + 64], 0) << "a grid line between the two columns";
  EXPECT_EQ(at64[10 * 128 + 100], 200);
  // Black text on the bright pixel somewhere in its cell.
  EXPECT_LT(*std::min_element(at64.begin() + 30 * 128 + 1, at64.begin() + 30 * 128 + 63), 200);
  grid.scale = 48;
  const std::vector<uint8_t> at48 = Render(grid);
  EXPECT_EQ(at48[10 * 128 + 48], 200) << "no grid at scale 48";
}
