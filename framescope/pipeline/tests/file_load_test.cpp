// Image files shown through the acquisition thread: ".zqi" with its header
// checked against the data, ".raw" with the user's layout, and the formats
// the vision library decodes, with the marker columns of their names.
#include <gtest/gtest.h>
#include <imagekit/zqi.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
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
                       const std::vector<uint8_t>& data, int bits = 8) {
    imagekit::ZqiHeader header = imagekit::MakeZqiHeader(w, h, bits, channels);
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
  // One line of packed 10-bit samples, as the raw-file dialog gives it.
  static RawFileLayout PackedLine(int width, int offset) {
    RawFileLayout layout;
    layout.width = width;
    layout.height = 1;
    layout.bitDepth = 10;
    layout.packing = 1;
    layout.headerOffset = offset;
    return layout;
  }
  std::vector<uint8_t> Pixels() {
    FrameLocker lock(FrameLocker::kRead);
    return isImageBufferEmpty(currentFrame)
               ? std::vector<uint8_t>{}
               : std::vector<uint8_t>(currentFrame->data,
                                      currentFrame->data + currentFrame->byteSize);
  }
  // The output pane's texts from now on.
  QStringList* Messages() {
    QObject::connect(&thread_, &QUIThread::signal_command_status,
                     [this](const QString& text, int) { messages_ << text; });
    return &messages_;
  }
  QTemporaryDir dir_;
  QUIThread thread_;
  QStringList messages_;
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

// The data is everything after the 44-byte header: frames whose bytes are
// not their geometry's (packed, YUV, compressed) load as they were saved;
// the magic and the header size are not read.
TEST_F(FileLoad, ZqiDataIsEverythingAfterItsHeader) {
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(8, 8, CV_8UC1, cv::Scalar(90)), jpeg));
  struct Case {
    const char* name;
    int w, h, channels;
    std::vector<uint8_t> data;
    uint32_t headerWord0, magic;
  } cases[] = {
      {"short data", 2, 2, 1, {1, 2, 3}, 44, imagekit::kZqiMagic},
      {"long data", 2, 2, 1, {1, 2, 3, 4, 5}, 44, imagekit::kZqiMagic},
      {"other magic and header size", 2, 2, 1, {5, 6, 7, 8}, 12, 0x12345678},
      {"YUV 4:2:2 of two pixels", 2, 1, 3, {16, 128, 235, 128}, 44, imagekit::kZqiMagic},
      {"JPEG stream", 8, 8, 1, jpeg, 44, imagekit::kZqiMagic},
  };
  for (const Case& c : cases) {
    const std::string path = WriteZqi("data.zqi", c.w, c.h, c.channels, false, c.data);
    FILE* f = std::fopen(path.c_str(), "r+b");
    std::fwrite(&c.headerWord0, 4, 1, f);
    std::fwrite(&c.magic, 4, 1, f);
    std::fclose(f);
    ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(path))) << c.name;
    EXPECT_EQ(thread_.width, c.w) << c.name;
    EXPECT_EQ(thread_.imageChannels, c.channels) << c.name;
    const std::vector<uint8_t> shown = Pixels();
    const size_t n = std::min(shown.size(), c.data.size());
    EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.begin() + n), std::vector<uint8_t>(c.data.begin(), c.data.begin() + n))
        << c.name;
  }
  // Shorter than its header: refused without a word, the frame on screen stays.
  const std::vector<uint8_t> before = Pixels();
  const std::string cut = Path("cut.zqi");
  FILE* f = std::fopen(cut.c_str(), "wb");
  std::fwrite("00ZQ", 1, 4, f);
  std::fclose(f);
  EXPECT_FALSE(thread_.loadImageFile(QString::fromStdString(cut)));
  EXPECT_EQ(Pixels(), before);
}

// Headers no reader can show end the load with a word, whatever the data:
// 12 stored bits (one byte a sample to the frame, two to the view), two
// channels, no width; the frame on screen stays.
TEST_F(FileLoad, ZqiHeadersNoViewCanShowAreRefused) {
  LanguageType = 1;
  ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(WriteZqi("shown.zqi", 2, 2, 1, false, {1, 2, 3, 4}))));
  const std::vector<uint8_t> before = Pixels();
  QStringList* messages = Messages();
  const struct {
    const char* name;
    int w, h, channels, bits;
    size_t bytes;
    const char* message;
  } cases[] = {
      {"12 bits", 64, 64, 1, 12, 64 * 64 * 2, "the zqi header's sample size is neither 8 nor 16 bits"},
      {"2 channels", 64, 64, 2, 8, 64 * 64 * 2, "the zqi header's channel count is not 1, 3 or 4"},
      {"0 bits", 4, 4, 1, 0, 16, "the zqi header's sample size is neither 8 nor 16 bits"},
      {"no width", 0, 4, 1, 8, 16, "the zqi header's width or height is invalid"},
  };
  for (const auto& c : cases) {
    messages->clear();
    const std::string path =
        WriteZqi("unshowable.zqi", c.w, c.h, c.channels, false, std::vector<uint8_t>(c.bytes, 0xAB), c.bits);
    EXPECT_FALSE(thread_.loadImageFile(QString::fromStdString(path))) << c.name;
    EXPECT_EQ(*messages, QStringList{c.message}) << c.name;
    EXPECT_EQ(Pixels(), before) << c.name;
  }
}

// A decoded picture the frame store cannot hold (4 GiB or more) is refused
// with the memory message before a byte is copied; the header alone is
// enough, its pixels are never read.
TEST_F(FileLoad, ADecodedPictureTooLargeForTheFrameStoreIsRefused) {
  LanguageType = 1;
  ASSERT_TRUE(thread_.loadDecodedImage(cv::Mat(2, 3, CV_8UC1, cv::Scalar(5))));
  const std::vector<uint8_t> before = Pixels();
  QStringList* messages = Messages();
  uint8_t few[64] = {};
  const struct {
    int cols, rows, type;
  } cases[] = {
      {24000, 24000, CV_16UC4},  // 4.6 GB: 313 MB in 32 bits
      {32768, 32768, CV_8UC4},   // 4 GiB: 0 in 32 bits
  };
  for (const auto& c : cases) {
    messages->clear();
    EXPECT_FALSE(thread_.loadDecodedImage(cv::Mat(c.rows, c.cols, c.type, few))) << c.cols;
    EXPECT_EQ(*messages, QStringList{"Apply memory failule"}) << c.cols;
    EXPECT_EQ(Pixels(), before);
  }
}

// A frame of packed 10-bit samples saved as ".zqi" keeps its bytes and its
// header says 16 stored bits: it opens again as the same image.
TEST_F(FileLoad, APackedFrameSavedAsZqiOpensAgain) {
  const std::string raw = Path("packed.raw");
  const uint8_t bytes[10] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22};
  FILE* f = std::fopen(raw.c_str(), "wb");
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  thread_.askRawFileLayout = [](const QString&, int64_t, const RawFileLayout&) -> std::optional<RawFileLayout> {
    return PackedLine(8, 0);
  };
  ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(raw)));
  const std::vector<uint8_t> shown = Pixels();
  ASSERT_EQ(shown.size(), 16u);
  const QString zqi = dir_.path() + "/packed.zqi";
  ASSERT_TRUE(thread_.saveCurrentImage(zqi, false, -1, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread_.imageSaver()->savedCount() == 1 && !thread_.imageSaver()->isRunning(); }, 10000));
  QFile written(zqi);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray file = written.readAll();
  ASSERT_EQ(file.size(), 44 + 10) << "the frame's bytes as they came";
  uint32_t word2 = 0;
  std::memcpy(&word2, file.constData() + 8, 4);
  EXPECT_EQ(word2, (1u << 16) + 16);
  EXPECT_EQ(std::memcmp(file.constData() + 44, bytes, 10), 0);
  thread_.askRawFileLayout = nullptr;
  ASSERT_TRUE(thread_.loadImageFile(zqi));
  EXPECT_EQ(Pixels(), shown);
  EXPECT_EQ(thread_.frameBitDepth(), 10);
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
  // Packed samples are deep whatever the depth box says.
  for (int depthBox : {10, 8}) {
    RawFileLayout asked;
    thread_.askRawFileLayout = [&](const QString&, int64_t size,
                                   const RawFileLayout& preset) -> std::optional<RawFileLayout> {
      EXPECT_EQ(size, 8);
      asked = preset;
      RawFileLayout layout = PackedLine(4, 2);
      layout.bitDepth = depthBox;
      return layout;
    };
    ASSERT_TRUE(thread_.loadImageFile(QString::fromStdString(path))) << depthBox;
    if (depthBox == 10) {
      EXPECT_EQ(asked.bitDepth, 8) << "the present geometry as the preset";
    }
    EXPECT_EQ(thread_.imageDepth, 16) << depthBox;
    FrameLocker lock(FrameLocker::kRead);
    EXPECT_EQ(currentFrame->depth, 16) << depthBox;
    EXPECT_EQ(getImageBufferPixel(currentFrame, 0, 0)[0], 0x201) << depthBox;
    EXPECT_EQ(getImageBufferPixel(currentFrame, 0, 3)[0], 0x103) << depthBox;
  }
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
