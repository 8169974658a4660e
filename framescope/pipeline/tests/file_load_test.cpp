// Image files shown through the acquisition thread: ".zqi" with its header
// checked against the data, ".raw" with the user's layout, and the formats
// the vision library decodes, with the marker columns of their names.
#include <gtest/gtest.h>
#include <imagekit/zqi.h>

#include <QTemporaryDir>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "QUIThread.h"
#include "ZunFrameGrabber.h"

namespace {

class FileLoad : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
  // A ".zqi" file; `extra` bytes more (or fewer) data than the header promises.
  std::string WriteZqi(const char* name, int w, int h, int channels, bool rgbOrder,
                       const std::vector<uint8_t>& data) {
    imagekit::ZqiHeader header = imagekit::MakeZqiHeader(w, h, 8, channels);
    header.colourOrderFlag = rgbOrder ? 1 : 0;
    uint8_t bytes[imagekit::kZqiHeaderSize];
    imagekit::EncodeZqiHeader(header, bytes);
    const std::string path = Path(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
  }
  std::vector<uint8_t> Pixels() {
    FrameLocker lock(FrameLocker::kRead);
    return isImageBufferEmpty(currentFrame)
               ? std::vector<uint8_t>{}
               : std::vector<uint8_t>(currentFrame->data,
                                      currentFrame->data + currentFrame->byteSize);
  }
  QTemporaryDir dir_;
  QUIThread thread_;
};

}  // namespace

TEST_F(FileLoad, ZqiColourOrderFollowsItsFlag) {
  const std::vector<uint8_t> pixel = {10, 20, 30, 40, 50, 60};
  ASSERT_TRUE(
      thread_.loadImageFile(QString::fromStdString(WriteZqi("bgr.zqi", 2, 1, 3, false, pixel))));
  EXPECT_EQ(thread_.framePixelFormat(), kPixelBgr);
  EXPECT_EQ(Pixels(), pixel);
  ASSERT_TRUE(
      thread_.loadImageFile(QString::fromStdString(WriteZqi("RGB.ZQI", 2, 1, 3, true, pixel))))
      << "the extension is compared in lower case";
  EXPECT_EQ(thread_.framePixelFormat(), kPixelRgb);
  EXPECT_EQ(Pixels(), (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
  EXPECT_EQ(thread_.width, 2);
  EXPECT_EQ(thread_.imageChannels, 3);
}

TEST_F(FileLoad, ZqiWhoseHeaderDisagreesWithItsDataIsRefused) {
  ASSERT_TRUE(thread_.loadImageFile(
      QString::fromStdString(WriteZqi("good.zqi", 2, 2, 1, false, {1, 2, 3, 4}))));
  for (const std::vector<uint8_t>& data :
       {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{1, 2, 3, 4, 5}}) {
    EXPECT_FALSE(
        thread_.loadImageFile(QString::fromStdString(WriteZqi("bad.zqi", 2, 2, 1, false, data))))
        << data.size() << " bytes for a 2 x 2 image";
    EXPECT_EQ(Pixels(), (std::vector<uint8_t>{1, 2, 3, 4})) << "the frame on screen stays";
  }
}

TEST_F(FileLoad, SixteenBitColourImagesAndMarkerColumnsOfTheName) {
  cv::Mat image(3, 5, CV_16UC3, cv::Scalar(1000, 2000, 3000));
  const std::string path = Path("part-1-2-3-4-5-6-7.png");
  ASSERT_TRUE(cv::imwrite(path, image));
  ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(path)));
  EXPECT_EQ(thread_.imageDepth, 16);
  EXPECT_EQ(thread_.imageChannels, 3);
  EXPECT_EQ(thread_.framePixelFormat(), kPixelBgr);
  {
    FrameLocker lock(FrameLocker::kRead);
    EXPECT_EQ(getImageBufferPixel(currentFrame, 2, 4),
              (std::array<double, 4>{1000, 2000, 3000, 0}));
  }
  const int expected[6] = {2, 3, 4, 5, 6, 0};  // the last part is "7.png"
  for (int i = 0; i < 6; ++i) EXPECT_EQ(columnMarkers[i], expected[i]) << i;
  ASSERT_TRUE(cv::imwrite(Path("a-1-2.png"), image));
  ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(Path("a-1-2.png"))));
  EXPECT_EQ(columnMarkers[0], kNoColumnMarker);
  EXPECT_FALSE(thread_.loadImageFile(QString::fromStdString(Path("missing.png"))));
}

TEST_F(FileLoad, RawFilesTakeTheUsersLayout) {
  const std::string path = Path("frame.raw");
  FILE* f = std::fopen(path.c_str(), "wb");
  const uint8_t bytes[] = {0xFF, 0xFF, 0x80, 0x31,
                           0x40, 0x80, 0x31, 0x40};  // 2 header bytes, then 3-byte packs
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  EXPECT_FALSE(thread_.loadImageFile(QString::fromStdString(path))) << "nobody to ask: cancelled";
  RawFileLayout asked;
  thread_.askRawFileLayout = [&](const QString&, int64_t size,
                                 const RawFileLayout& preset) -> std::optional<RawFileLayout> {
    EXPECT_EQ(size, 8);
    asked = preset;
    RawFileLayout layout;
    layout.width = 4;
    layout.height = 1;
    layout.bitDepth = 10;
    layout.packing = 1;
    layout.headerOffset = 2;
    return layout;
  };
  ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(path)));
  EXPECT_EQ(asked.bitDepth, 8) << "the present geometry as the preset";
  EXPECT_EQ(thread_.imageDepth, 16);
  FrameLocker lock(FrameLocker::kRead);
  EXPECT_EQ(getImageBufferPixel(currentFrame, 0, 0)[0], 0x201);
  EXPECT_EQ(getImageBufferPixel(currentFrame, 0, 3)[0], 0x103);
}

// A layout whose image the memory cannot hold is refused with a message, and
// the image on screen stays.
TEST_F(FileLoad, ARawLayoutTooLargeForMemoryIsRefused) {
  const std::string path = Path("small.raw");
  FILE* f = std::fopen(path.c_str(), "wb");
  const uint8_t bytes[16] = {7, 7, 7, 7};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  LanguageType = 1;
  QStringList messages;
  QObject::connect(&thread_, &QUIThread::signal_command_status,
                   [&](const QString& text, int) { messages << text; });
  struct Case {
    int width, height, channels, bitDepth;
  };
  const Case cases[] = {
      {4, 4, 1, 8},           // fits: the image shown before the refusals
      {65536, 65536, 1, 8},   // 4 GiB: 0 in 32 bits
      {65536, 65537, 1, 16},  // 8 GiB + 128 KiB: 128 KiB in 32 bits
      {40000, 40000, 3, 8},   // 4.8 GB
  };
  for (const Case& c : cases) {
    thread_.askRawFileLayout = [c](const QString&, int64_t, const RawFileLayout&) -> std::optional<RawFileLayout> {
      RawFileLayout layout;
      layout.width = c.width;
      layout.height = c.height;
      layout.channels = c.channels;
      layout.bitDepth = c.bitDepth;
      layout.format = c.channels == 3 ? 1 : 0;
      return layout;
    };
    messages.clear();
    const bool fits = c.width == 4;
    EXPECT_EQ(thread_.loadImageFile(QString::fromStdString(path)), fits) << c.width << " x " << c.height;
    EXPECT_EQ(messages.filter("memory").isEmpty(), fits) << messages.join("; ").toStdString();
    FrameLocker lock(FrameLocker::kRead);
    ASSERT_FALSE(isImageBufferEmpty(currentFrame));
    EXPECT_EQ(currentFrame->width, 4);
    EXPECT_EQ(currentFrame->byteSize, 16u);
  }
}
