// The canvas composition of the main image window at zoom 1, 96 and 384 for
// the display formats, against the frame's own pixels; bit windows, text
// colours and the YCrCb conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "GrabstudioROIWnd.h"
#include "composition.h"
#include "display_canvas.h"
#include "image_buffer.h"

namespace grabstudio {
namespace {

struct Frame {
  ImageBuffer raw, colour, converted;
  std::mutex lock;
  CompositionSources sources;
  Frame(int width, int height, int channels, int bits = 8) {
    AllocImageBuffer(&raw, bits, channels, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * channels; ++x) {
        const int v = (x * 7 + y * 13) % 256;
        if (bits == 8)
          raw.data[y * raw.stride + x] = static_cast<uint8_t>(v);
        else
          reinterpret_cast<uint16_t*>(raw.data + y * raw.stride)[x] = static_cast<uint16_t>(v * 16);
      }
    if (channels == 1)
      AllocImageBuffer(&converted, bits, 1, width / 2, height / 2);
    else
      AllocImageBuffer(&converted, bits, channels, width, height);
    sources.raw = &raw, sources.colour = &colour, sources.converted = &converted,
    sources.lock = &lock;
    sources.pixelBits = bits * channels;
  }
  ~Frame() {
    ReleaseImageBuffer(&raw);
    ReleaseImageBuffer(&colour);
    ReleaseImageBuffer(&converted);
  }
};

// Composes into a canvas of cw x ch at the zoom, with the image at (left, top),
// and returns the canvas as shown (first row at the top).
cv::Mat Compose(Frame& f, int format, double zoom, double left, double top, int cw, int ch,
                int depth = 8) {
  ImageViewState v;
  v.displayFormat = format;
  v.zoom = zoom;
  const ImageBuffer* shown = DisplaySource(f.sources, format);
  v.imageRect = {left, top, left + shown->width * zoom, top + shown->height * zoom};
  DisplayCanvas canvas;
  canvas.Allocate(cw, ch, shown->channels);
  ComposeCanvas(canvas, v, f.sources, cw, ch);
  cv::Mat out;
  cv::flip(*canvas.PrepareForDisplay(depth), out, 0);
  return out.clone();
}

TEST(Composition, ZoomOneShowsEveryPixelAndTheBackgroundAround) {
  Frame f(40, 20, 1);
  cv::Mat shown = Compose(f, kShowRgb, 1, 10, 5, 64, 32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(shown.at<uint8_t>(5 + y, 10 + x), f.raw.data[y * f.raw.stride + x]);
  EXPECT_EQ(shown.at<uint8_t>(2, 2), 85);  // the canvas background
}

TEST(Composition, QuadChannelsShowOneSampleOfEveryCell) {
  Frame f(40, 20, 1);
  struct Case {
    int format, dx, dy;
  };
  for (Case c : {Case{kShowChannel0, 0, 0}, Case{kShowChannel1, 1, 0}, Case{kShowChannel2, 0, 1},
                 Case{kShowChannel3, 1, 1}}) {
    ExtractQuadChannel(&f.raw, &f.converted, c.format);
    cv::Mat shown = Compose(f, c.format, 1, 0, 0, 20, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(shown.at<uint8_t>(y, x), f.raw.data[(2 * y + c.dy) * f.raw.stride + 2 * x + c.dx])
            << c.format;
  }
}

TEST(Composition, ChannelFormatsShowOnePlaneInGrey) {
  Frame f(16, 8, 3);
  for (int format : {kShowBlue, kShowGreen, kShowRed}) {
    cv::Mat shown = Compose(f, format, 1, 0, 0, 16, 8);
    ASSERT_EQ(shown.channels(), 1);
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(shown.at<uint8_t>(3, x), f.raw.data[3 * f.raw.stride + x * 3 + format - 1]);
  }
  cv::Mat rgb = Compose(f, kShowRgb, 1, 0, 0, 16, 8);
  ASSERT_EQ(rgb.channels(), 3);
  EXPECT_EQ(rgb.at<cv::Vec3b>(2, 5)[2], f.raw.data[2 * f.raw.stride + 5 * 3 + 2]);
}

TEST(Composition, LargeZoomsCarryGridAndPixelTexts) {
  Frame f(8, 8, 1);
  for (double zoom : {96.0, 384.0}) {
    // Pixel (1, 1) fills the window; its neighbours are partly visible.
    const double at = -zoom + 10;
    cv::Mat plain = Compose(f, kShowRgb, zoom, at, at, 200, 200);
    const int value = f.raw.data[1 * f.raw.stride + 1];
    int differ = 0;
    for (int y = 20; y < 100; ++y)
      for (int x = 20; x < 100; ++x) differ += plain.at<uint8_t>(y, x) != value;
    EXPECT_GT(differ, 20) << "texts drawn at zoom " << zoom;
  }
  cv::Mat none = Compose(f, kShowRgb, 64, -54, -54, 100, 100);
  int differ = 0;
  const int value = f.raw.data[1 * f.raw.stride + 1];
  for (int y = 20; y < 60; ++y)
    for (int x = 20; x < 60; ++x) differ += none.at<uint8_t>(y, x) != value;
  EXPECT_EQ(differ, 0) << "no texts at zoom 64";
}

TEST(Composition, CellsOfLargeZoomsCarryThePixelGridAndFill) {
  Frame f(8, 8, 3);
  for (double zoom : {96.0, 384.0}) {
    // Pixel (1, 1) starts at window (10, 10); the grid runs along its edges.
    const double at = 10 - zoom;
    cv::Mat shown = Compose(f, kShowRgb, zoom, at, at, 500, 500);
    const std::string dir = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/grabstudio";
    std::filesystem::create_directories(dir);
    cv::imwrite(dir + "/canvas_zoom" + std::to_string(static_cast<int>(zoom)) + ".png", shown);
    const uint8_t* bgr = f.raw.data + 1 * f.raw.stride + 1 * 3;
    const cv::Vec3b green(0, 255, 0), fill(bgr[0], bgr[1], bgr[2]);
    EXPECT_EQ(shown.at<cv::Vec3b>(50, 10), green) << zoom;
    EXPECT_EQ(shown.at<cv::Vec3b>(10, 50), green) << zoom;
    // Near the cell's far corner no text reaches: the pixel's own colour.
    const int corner = 10 + static_cast<int>(zoom) - 4;
    EXPECT_EQ(shown.at<cv::Vec3b>(corner, corner), fill) << zoom;
    // The coordinates "(1, 1)" are written in the cell's top-left band.
    const double s = zoom == 384 ? 3.0 : 0.75;
    int text = 0;
    for (int y = 10; y < 10 + static_cast<int>(30 * s); ++y)
      for (int x = 10 + static_cast<int>(10 * s); x < 10 + static_cast<int>(60 * s); ++x)
        text += shown.at<cv::Vec3b>(y, x) != fill;
    EXPECT_GT(text, 10) << zoom;
  }
}

// At zoom 384 a client lower than a cell holds no whole pixel row: the
// partly visible rows above and below the empty block still show their
// pixels, in 8 and in 16 bits.
TEST(Composition, HighestZoomWithoutAWholeRowShowsThePartlyVisibleOnes) {
  for (int bits : {8, 16}) {
    Frame f(8, 8, 3, bits);
    // Pixel column 1 starts at window x 10; rows 0 and 1 meet at y 284.
    cv::Mat shown = Compose(f, kShowRgb, 384, 10 - 384, -100, 500, 300, bits);
    auto pixel = [&](int x, int y, int c) {
      return bits == 8 ? f.raw.data[y * f.raw.stride + x * 3 + c]
                       : reinterpret_cast<const uint16_t*>(f.raw.data + y * f.raw.stride)[x * 3 + c];
    };
    auto at = [&](int wy, int wx, int c) {
      return bits == 8 ? shown.at<cv::Vec3b>(wy, wx)[c] : shown.at<cv::Vec3w>(wy, wx)[c];
    };
    // Beyond the texts, near the cells' right edge.
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(at(280, 390, c), pixel(1, 0, c)) << bits << " bits, row 0, sample " << c;
      EXPECT_EQ(at(296, 390, c), pixel(1, 1, c)) << bits << " bits, row 1, sample " << c;
    }
  }
}

TEST(Composition, YCrCbOfAColourFrameIsTheLibrarysConversion) {
  Frame f(16, 8, 3);
  cv::Mat shown = Compose(f, kShowYCrCb, 1, 0, 0, 16, 8);
  cv::Mat expected;
  cv::cvtColor(f.raw.header->image, expected, cv::COLOR_BGR2YCrCb);
  EXPECT_EQ(cv::norm(shown, expected, cv::NORM_INF), 0);
  cv::Mat y = Compose(f, kShowY, 1, 0, 0, 16, 8);
  cv::Mat plane;
  cv::extractChannel(expected, plane, 0);
  EXPECT_EQ(cv::norm(y, plane, cv::NORM_INF), 0);
}

TEST(DisplayCanvas, BitWindowAndAdaptiveShift) {
  DisplayCanvas c;
  c.Allocate(3, 1, 1);
  c.canvas16.at<uint16_t>(0, 0) = 4095;
  c.canvas16.at<uint16_t>(0, 1) = 4096;
  c.ExtractBitWindow(4);
  EXPECT_EQ(c.canvas8.at<uint8_t>(0, 0), 255);
  c.ExtractBitWindow(0);
  EXPECT_EQ(c.canvas8.at<uint8_t>(0, 0), 255);
  EXPECT_EQ(c.canvas8.at<uint8_t>(0, 1), 0);
  c.ShiftUp(AdaptiveShift(12, 1));
  EXPECT_EQ(c.canvas16.at<uint16_t>(0, 0), 65520);
  EXPECT_EQ(AdaptiveShift(48, 3), 0);  // three 16-bit channels
  EXPECT_EQ(AdaptiveShift(48, 4), 4);  // four 12-bit channels
  EXPECT_EQ(AdaptiveShift(56, 4), 2);  // four 14-bit channels
}

TEST(DisplayCanvas, TextColourContrastsWithThePixel) {
  DisplayCanvas c;
  const double white[4] = {255}, black[4] = {0}, red[4] = {0, 0, 255};
  EXPECT_EQ(c.GetTextColour(8, 1, white, 0), DisplayCanvas::black8);
  EXPECT_EQ(c.GetTextColour(8, 1, black, 0), DisplayCanvas::white8);
  EXPECT_EQ(c.GetTextColour(8, 3, red, 0), DisplayCanvas::white8);  // luminance 76.2
  EXPECT_EQ(c.GetTextColour(8, 3, red, 3), DisplayCanvas::black8);  // the red plane: 255
  EXPECT_EQ(DisplayCanvas::CellOrigin(1, {0, 0, 10, 10}, 96).left, -86);
}

TEST(YCrCb, DeepFramesKeepTheirChromaRange) {
  Frame f(1, 1, 4, 16);
  uint16_t* p = reinterpret_cast<uint16_t*>(f.raw.data);
  p[0] = 0, p[1] = 0, p[2] = 4095, p[3] = 7;  // pure red, 12 bits
  f.sources.pixelBits = 48;
  ConvertToYCrCb(&f.raw, &f.converted, 48, 2, kShowYCrCb);
  const uint16_t* q = reinterpret_cast<uint16_t*>(f.converted.data);
  EXPECT_EQ(q[0], static_cast<uint16_t>(0.299 * 4095));
  EXPECT_EQ(q[1], static_cast<uint16_t>(0.5 * 4095 + 2048));  // not clipped at 255
  EXPECT_EQ(q[3], 7);
  // Back to colour gives the frame again, within rounding.
  ConvertToYCrCb(&f.raw, &f.converted, 48, 2, kShowYCrCbToRgb);
  EXPECT_NEAR(q[2], 4095, 3);
  EXPECT_NEAR(q[1], 0, 3);
}

// A white 16-bit four-channel pixel gives the brightest Y of its pixel
// format: 255 for the 8-bit codes, 256 for a code outside the table.
TEST(YCrCb, BrightnessClampsAtThePixelFormatsMaximum) {
  const struct {
    int pixelBits, imageType, maximum;
  } cases[] = {{8, 2, 255},   {24, 2, 255},  {32, 2, 255},   {10, 2, 1023}, {40, 2, 1023}, {12, 2, 4095},
               {56, 2, 16383}, {16, 2, 65535}, {64, 2, 65535}, {48, 3, 65535}, {48, 2, 4095}, {20, 2, 256}};
  for (const auto& c : cases) {
    Frame f(1, 1, 4, 16);
    uint16_t* p = reinterpret_cast<uint16_t*>(f.raw.data);
    p[0] = p[1] = p[2] = 65535;
    ConvertToYCrCb(&f.raw, &f.converted, c.pixelBits, c.imageType, kShowYCrCb);
    const double white = std::trunc(0.299 * 65535 + 0.587 * 65535 + 0.114 * 65535);  // just under 65535
    EXPECT_EQ(reinterpret_cast<uint16_t*>(f.converted.data)[0], std::min<double>(c.maximum, white))
        << c.pixelBits << " " << c.imageType;
  }
}

}  // namespace
}  // namespace grabstudio

namespace grabstudio {
namespace {

TEST(RoiWindowImages, CellPositionsOfBayerFramesAndTheRawImageOtherwise) {
  mfc::EnsureApplication();
  CGrabstudioROIWnd w;
  AllocImageBuffer(w.rawImage, 8, 1, 16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      w.rawImage->data[y * w.rawImage->stride + x] = static_cast<uint8_t>(x + 16 * y);
  AllocImageBuffer(w.colourImage, 8, 3, 16, 8);
  AllocImageBuffer(w.quadImage, 8, 1, 8, 4);
  for (int format = 0; format <= 4; ++format) {
    w.view.displayFormat = format;
    EXPECT_EQ(w.CompositionFormat(), kShowRgb) << "no pattern: the raw image";
  }
  w.bayerPattern = 1;
  w.view.displayFormat = 3;
  ASSERT_EQ(w.CompositionFormat(), kShowChannel0);
  ImageViewState v;
  v.displayFormat = w.CompositionFormat();
  v.imageRect = {0, 0, 8, 4};
  DisplayCanvas canvas;
  canvas.Allocate(8, 4, 1);
  ComposeCanvas(canvas, v, w.Sources(), 8, 4);
  cv::Mat shown;
  cv::flip(canvas.canvas8, shown, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(shown.at<uint8_t>(y, x), 2 * x + 16 * 2 * y) << "the top-left pixel of each cell";
}

}  // namespace
}  // namespace grabstudio
