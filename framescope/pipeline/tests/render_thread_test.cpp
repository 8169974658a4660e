// The render thread on planted frames: display bytes for the display formats,
// the Bayer code by flips, the 16-bit window, the background and the grid.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "kernels/BicubicBayer.h"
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

// A view smaller than one magnified pixel holds no whole pixel: the partly
// visible ones fill it. 2 x 2 pixels at 48:1 from (-40, -40): pixel column
// 0 covers view x 0 .. 7, column 1 from 8 on; rows alike.
TEST_F(RenderThread, PartlyVisiblePixelsFillAViewWithoutAWholeOne) {
  Publish<uint8_t>(2, 2, 1, {10, 20, 30, 40});
  ViewDisplayParam p = View(50, 50);
  p.scale = 48;
  p.offsetX = p.offsetY = -40;
  const std::vector<uint8_t> shown = Render(p);
  ASSERT_EQ(shown.size(), 50u * 50u);
  auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * 50 + x]; };
  EXPECT_EQ(at(3, 3), 10);
  EXPECT_EQ(at(30, 3), 20);
  EXPECT_EQ(at(3, 30), 30);
  EXPECT_EQ(at(30, 30), 40);
  EXPECT_EQ(at(49, 49), 40);
}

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

// The chosen method demosaics every region: a mosaic narrower than the
// ten-pixel margin, and the visible part of a large one (through images of the
// region's size), 8-bit and 12 bits in 16, shown adaptive.
TEST_F(RenderThread, TheChosenMethodDemosaicsNarrowMosaicsAndVisibleParts) {
  struct Case {
    int width, height, depth;
    double scale, offset;  // the view shows 16 x 12 image pixels from (-offset / scale) on
  };
  const int saved = bayerInterMethod;
  bayerInterMethod = 1;  // bicubic
  for (const Case& c : {Case{8, 6, 8, 1, 0}, Case{8, 6, 16, 1, 0}, Case{128, 96, 8, 4, -160}, Case{128, 96, 16, 4, -160}}) {
    const bool deep = c.depth == 16;
    cv::Mat mosaic(c.height, c.width, deep ? CV_16UC1 : CV_8UC1);
    for (int i = 0; i < c.width * c.height; ++i) {
      const int v = (i * 37 + (i / c.width) * 11) % (deep ? 4096 : 256);
      if (deep) mosaic.at<uint16_t>(i / c.width, i % c.width) = static_cast<uint16_t>(v);
      else mosaic.at<uint8_t>(i / c.width, i % c.width) = static_cast<uint8_t>(v);
    }
    if (deep) Publish<uint16_t>(c.width, c.height, 1, std::vector<uint16_t>(mosaic.begin<uint16_t>(), mosaic.end<uint16_t>()));
    else Publish<uint8_t>(c.width, c.height, 1, std::vector<uint8_t>(mosaic.begin<uint8_t>(), mosaic.end<uint8_t>()));
    const int shownW = std::min(c.width, 16), shownH = std::min(c.height, 12);
    ViewDisplayParam p = View(static_cast<int>(shownW * c.scale), static_cast<int>(shownH * c.scale));
    p.bayerCode = 2;
    p.scale = c.scale;
    p.offsetX = p.offsetY = c.offset;
    p.adaptive = true;
    p.significantBits = deep ? 12 : 8;
    const std::vector<uint8_t> got = Render(p);
    // The whole mosaic through the method, then the bits the view shows.
    const int code = bayerCodeFor(2, false, false);
    cv::Mat bgr(c.height, c.width, deep ? CV_16UC3 : CV_8UC3), library;
    if (deep) bicubicBayerToBgr16(mosaic, bgr, code, 12);
    else bicubicBayerToBgr8(mosaic, bgr, code, 8);
    cv::cvtColor(mosaic, library, code);
    if (deep) {  // bits 4 to 11
      cv::Mat_<uint16_t> low(bgr.reshape(1)), lowLibrary(library.reshape(1));
      for (uint16_t& v : low) v >>= 4;
      for (uint16_t& v : lowLibrary) v >>= 4;
      bgr.convertTo(bgr, CV_8UC3);
      library.convertTo(library, CV_8UC3);
    }
    const int c0 = static_cast<int>(-c.offset / c.scale);
    int same = 0, sameAsLibrary = 0;
    for (int y = 0; y < shownH; ++y)
      for (int x = 0; x < shownW; ++x) {
        const size_t at = (static_cast<size_t>(y * c.scale) * p.viewWidth + static_cast<size_t>(x * c.scale)) * 3;
        const cv::Vec3b want = bgr.at<cv::Vec3b>(c0 + y, c0 + x), lib = library.at<cv::Vec3b>(c0 + y, c0 + x);
        same += got[at] == want[2] && got[at + 1] == want[1] && got[at + 2] == want[0];
        sameAsLibrary += got[at] == lib[2] && got[at + 1] == lib[1] && got[at + 2] == lib[0];
      }
    EXPECT_EQ(same, shownW * shownH) << c.width << " x " << c.height << ", " << c.depth << " bits";
    EXPECT_LT(sameAsLibrary, shownW * shownH) << "the two methods differ on this mosaic";
  }
  bayerInterMethod = saved;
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

// The denoise filter takes 8, 10, 12, 14 and 16 significant bits; at other
// depths the frame is shown as it came, not an image left unfilled.
TEST_F(RenderThread, DenoiseAtAnUntakenDepthShowsTheFrame) {
  std::vector<uint16_t> samples(6 * 4);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(40 + 17 * i);
  Publish<uint16_t>(6, 4, 1, samples);
  for (const int bits : {9, 11}) {
    ViewDisplayParam p = View(6, 4);
    p.significantBits = bits;
    p.bitShift = 1;
    denoiseThreshold = 100;
    const std::vector<uint8_t> denoised = Render(p);
    denoiseThreshold = 0;
    const std::vector<uint8_t> plain = Render(p);
    EXPECT_EQ(denoised, plain) << bits << " bits";
    EXPECT_NE(plain, std::vector<uint8_t>(plain.size(), plain.front()));
  }
}
