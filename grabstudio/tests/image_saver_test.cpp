// The image saver's runs: file names, formats, the TIFF tags a reference
// reader sees, and what the user is told when files or memory run out.
#include <cstring>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "image_buffer.h"
#include "image_saver.h"
#include "test_support.h"

namespace grabstudio {
namespace {

class Saver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir();
    saver_.notifyWindow = &frame_;
    saver_.probe = &probe_;
  }
  // Runs one saving run of `count` frames and waits for its end notice.
  test::Notice Run(int count, int first, int bits, int channels, int width, int height, const std::string& ext,
                   const std::vector<std::vector<uint8_t>>& frames, bool compressed = false) {
    saver_.Start(count, first, bits, channels, (dir_ / "img").string(), ext, width, height);
    for (const auto& f : frames) saver_.Push(f.data(), static_cast<uint32_t>(f.size()), compressed);
    auto notice = frame_.WaitFor(WM_IMAGE_SAVED);
    saver_.Wait();
    EXPECT_TRUE(notice.has_value());
    return notice.value_or(test::Notice{});
  }
  std::filesystem::path dir_;
  test::NoticeRecorder frame_;
  test::FakeProbe probe_;
  ImageSaver saver_;
};

std::vector<std::vector<uint8_t>> Frames(int count, size_t bytes) {
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < count; ++i) frames.push_back(test::RandomBytes(bytes, 100 + i));
  return frames;
}

// A five-file run of 16-bit colour TIFF, LZW, seen by the reference reader.
TEST_F(Saver, TiffRunPassesTheReferenceReader) {
  saver_.tiffCompression = 1;
  saver_.resolutionX = 300;
  saver_.resolutionY = 150;
  const auto frames = Frames(5, 9 * 7 * 3 * 2);
  const auto notice = Run(5, 10, 16, 3, 9, 7, "TIF", frames);
  EXPECT_EQ(notice.wParam, 0u);
  EXPECT_EQ(saver_.savedCount(), 5);
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img-%04d.tif", 10 + i);
    const auto path = dir_ / name;
    std::string info;
    ASSERT_EQ(test::Run("tiffinfo " + path.string(), &info), 0) << name;
    EXPECT_NE(info.find("Image Width: 9 Image Length: 7"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos);
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos);
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos);
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos);
    EXPECT_NE(info.find("Rows/Strip: 1"), std::string::npos);
    EXPECT_NE(info.find("Planar Configuration: single image plane"), std::string::npos);
    EXPECT_NE(info.find("Resolution: 300, 150"), std::string::npos) << info;
    // The pixels come back in the record's blue-green-red order.
    const cv::Mat back = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.type(), CV_16UC3);
    EXPECT_EQ(std::memcmp(back.data, frames[i].data(), frames[i].size()), 0) << name;
  }
}

TEST_F(Saver, EightBitGreyTiffHasEightRowsPerStrip) {
  saver_.singleFile = true;
  saver_.Start(1, 0, 8, 1, (dir_ / "one.tiff").string(), "tiff", 16, 20);
  const auto frame = test::RandomBytes(320, 1);
  saver_.Push(frame.data(), 320, false);
  ASSERT_TRUE(frame_.WaitFor(WM_IMAGE_SAVED));
  saver_.Wait();
  std::string info;
  ASSERT_EQ(test::Run("tiffinfo " + (dir_ / "one.tiff").string(), &info), 0);
  EXPECT_NE(info.find("Rows/Strip: 8"), std::string::npos);
  EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos);
  EXPECT_NE(info.find("min-is-black"), std::string::npos);
}

TEST_F(Saver, NumberedBitmapsAndQueueLimit) {
  const auto frames = Frames(8, 4 * 4);
  Run(5, 10, 8, 1, 4, 4, "bmp", frames);
  for (int i = 10; i <= 14; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img-%04d.bmp", i);
    EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "img-0015.bmp"));
  EXPECT_EQ(saver_.droppedCount(), 0);  // frames beyond the count are not wanted, not dropped
}

TEST_F(Saver, SixteenBitsStoredAsEightByShift) {
  saver_.to8Bit = true;
  saver_.singleFile = true;
  for (int shift : {4, 0}) {
    saver_.lsbShift = static_cast<uint16_t>(shift);
    const uint16_t samples[2] = {0x0FFF, 0x0123};
    saver_.Start(1, 0, 16, 1, (dir_ / "s.png").string(), "png", 2, 1);
    saver_.Push(samples, 4, false);
    ASSERT_TRUE(frame_.WaitFor(WM_IMAGE_SAVED));
    saver_.Wait();
    const cv::Mat back = cv::imread((dir_ / "s.png").string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.type(), CV_8UC1);
    EXPECT_EQ(back.at<uint8_t>(0, 0), shift == 4 ? 255 : 0xFF);
    EXPECT_EQ(back.at<uint8_t>(0, 1), shift == 4 ? 0x12 : 0x23);
  }
}

TEST_F(Saver, FourChannelImageTypes) {
  const std::vector<uint8_t> pixel = {1, 2, 3, 4, 5, 6, 7, 8};  // two BGRA pixels
  saver_.singleFile = true;
  for (int type : {0, 1, 2}) {
    saver_.imageType = type;
    const auto path = dir_ / ("t" + std::to_string(type) + ".png");
    saver_.Start(1, 0, 8, 4, path.string(), "png", 2, 1);
    saver_.Push(pixel.data(), 8, false);
    ASSERT_TRUE(frame_.WaitFor(WM_IMAGE_SAVED));
    saver_.Wait();
    const cv::Mat back = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
    const int channels[] = {3, 1, 4};
    ASSERT_EQ(back.channels(), channels[type]) << type;
    if (type == 1) { EXPECT_EQ(back.at<uint8_t>(0, 1), 8); }
    if (type == 0) { EXPECT_EQ(back.at<cv::Vec3b>(0, 1), cv::Vec3b(5, 6, 7)); }
  }
}

TEST_F(Saver, BayerFramesAreDemosaiced) {
  saver_.bayerEnabled = true;
  saver_.imageType = 2;  // RGGB
  saver_.singleFile = true;
  cv::Mat mosaic(6, 8, CV_8U);
  cv::randu(mosaic, 0, 256);
  saver_.Start(1, 0, 8, 1, (dir_ / "b.png").string(), "png", 8, 6);
  saver_.Push(mosaic.data, 48, false);
  ASSERT_TRUE(frame_.WaitFor(WM_IMAGE_SAVED));
  saver_.Wait();
  cv::Mat expected;
  cv::cvtColor(mosaic, expected, cv::COLOR_BayerBG2BGR);
  EXPECT_EQ(cv::norm(expected, cv::imread((dir_ / "b.png").string()), cv::NORM_INF), 0);
}

TEST_F(Saver, CompressedFrameSavedAsJpegIsTheStream) {
  saver_.singleFile = true;
  const auto stream = test::RandomBytes(777, 9);
  saver_.Start(1, 0, 8, 3, (dir_ / "c.jpg").string(), "jpg", 100, 100);
  saver_.Push(stream.data(), 777, true);
  ASSERT_TRUE(frame_.WaitFor(WM_IMAGE_SAVED));
  saver_.Wait();
  EXPECT_EQ(test::ReadFile(dir_ / "c.jpg"), stream);
}

// A file that cannot be written is not counted as saved; the end notice says
// so and the text names the file.
TEST_F(Saver, FailedWriteIsReportedNotCountedAsSaved) {
  saver_.singleFile = true;
  const auto path = dir_ / "missing-folder" / "x.tif";
  saver_.Start(1, 0, 8, 1, path.string(), "tif", 2, 2);
  const uint8_t frame[4] = {1, 2, 3, 4};
  saver_.Push(frame, 4, false);
  const auto notice = frame_.WaitFor(WM_IMAGE_SAVED);
  saver_.Wait();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->wParam, 1u);
  EXPECT_EQ(saver_.savedCount(), 0);
  EXPECT_EQ(saver_.failedCount(), 1);
  const auto texts = frame_.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("x.tif"), std::string::npos);
}

// Under memory pressure the saver makes no new buffer: the frame takes the
// place of the newest queued one, and the frames lost are counted and reported.
TEST_F(Saver, MemoryGuardReplacesTheNewestFrame) {
  // The worker's first file is a pipe: opening it waits for the test's reader,
  // which holds the worker while the test pushes.
  const auto pipe = dir_ / "shot-0000.png";
  ASSERT_EQ(test::Run("mkfifo " + pipe.string()), 0);
  saver_.Start(2, 0, 8, 1, (dir_ / "shot").string(), "png", 2, 2);
  probe_.loadPercent = 96;
  const uint8_t first[4] = {1, 1, 1, 1}, second[4] = {2, 2, 2, 2}, third[4] = {3, 3, 3, 3};
  saver_.Push(first, 4, false);
  while (saver_.queuedCount() != 0) std::this_thread::yield();  // the worker holds the first frame
  saver_.Push(second, 4, false);  // an empty queue always takes one frame
  saver_.Push(third, 4, false);   // replaces the second one
  EXPECT_EQ(saver_.droppedCount(), 1);
  EXPECT_EQ(saver_.queuedCount(), 1u);
  const auto written = test::ReadFile(pipe);  // lets the worker finish its file and write the next
  const auto notice = frame_.WaitFor(WM_IMAGE_SAVED);
  saver_.Wait();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->lParam, 1);
  const auto replaced = test::ReadFile(dir_ / "shot-0001.png");
  for (const auto& [bytes, sample] : {std::pair{written, 1}, std::pair{replaced, 3}}) {
    const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.at<uint8_t>(1, 1), sample);
  }
  const auto texts = frame_.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("1 frames"), std::string::npos) << texts[0];
}

}  // namespace
}  // namespace grabstudio
