// The one-frame hand-over: latest frame wins, frozen frames stay, and JPEG
// frames decode as the reference decoder does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "circle_buffer.h"
#include "pixel_capture.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// Writes frames into a CircleBuffer and compares what Read copies into memory owned by the test. A
// write takes a byte count and a flag for JPEG data, which comes back from Read as pixels. Reading
// does not use the frame up, so several reads may follow one write. Capture settings and the
// notify window are attached by pointer and declared before the ring, so they outlive it.
TEST(FrameRing, LatestFrameWinsAndStaysReadable) {
  CircleBuffer ring(16);
  EXPECT_EQ(ring.capacity(), 16u + 1024u);
  uint8_t out[16];
  uint64_t size = 0;
  EXPECT_FALSE(ring.Read(out, sizeof out, &size));  // nothing written yet
  const std::vector<uint8_t> first(16, 1), second(16, 2);
  ring.Write(16, first.data(), false);
  ring.Write(16, second.data(), false);
  ASSERT_TRUE(ring.Read(out, sizeof out, &size));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(out[0], 2);
  // Clearing the byte shows that the next read copies the frame again, rather than leaving the old
  // 2 in place.
  out[0] = 0;
  ASSERT_TRUE(ring.Read(out, sizeof out, &size));
  EXPECT_EQ(out[0], 2);
  ring.Write(0, first.data(), false);  // stores nothing
  ASSERT_TRUE(ring.Read(out, sizeof out, &size));
  EXPECT_EQ(out[15], 2);
}

// The board's buffer can go away under a write: the fault is caught and
// reported, and the frame counts as written all the same.
TEST(FrameRing, WriteFromMemoryThatWentAwayIsCaught) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  auto* source = static_cast<uint8_t*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(source, MAP_FAILED);
  std::memset(source, 7, page);
  // Only the second page goes, so the copy starts on valid memory and faults halfway through.
  munmap(source + page, page);
  CircleBuffer ring(static_cast<uint32_t>(2 * page));
  std::ostringstream log;
  // The log stream is local, so std::clog gets its own buffer back before the test ends; otherwise
  // later output would go to a destroyed object.
  std::streambuf* was = std::clog.rdbuf(log.rdbuf());
  ring.Write(static_cast<uint32_t>(2 * page), source, false);
  std::clog.rdbuf(was);
  munmap(source, page);
  EXPECT_NE(log.str().find("CircleBuffer::Write Catch unhandle execption"), std::string::npos) << log.str();
  std::vector<uint8_t> out(2 * page);
  EXPECT_TRUE(ring.Read(out.data(), out.size(), nullptr)) << "the frame counts as written";
}

TEST(FrameRing, OversizedWritesAreCutAndResizeForgetsTheFrame) {
  CircleBuffer ring(8);
  // That is 1042 bytes against a capacity of 8 + 1024 = 1032, so the last ten do not fit.
  const auto big = test::RandomBytes(8 + 1024 + 10, 3);
  ring.Write(static_cast<uint32_t>(big.size()), big.data(), false);
  EXPECT_EQ(ring.writtenSize(), ring.capacity());
  EXPECT_TRUE(ring.Resize(8));
  uint8_t out[8];
  EXPECT_FALSE(ring.Read(out, sizeof out, nullptr));
  EXPECT_TRUE(ring.Resize(32));
  EXPECT_EQ(ring.frameSize(), 32u);
}

TEST(FrameRing, FrozenDisplayKeepsItsFrameAndArmedToolKeepsARecord) {
  PixelCaptureSettings capture;
  CircleBuffer ring(4);
  ring.SetCaptureSettings(&capture);
  const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  ring.Write(4, a, false);
  // The ring sees later changes to the settings it was given, so no second SetCaptureSettings is
  // needed.
  capture.frozen = true;
  ring.Write(4, b, false);
  uint8_t out[4];
  capture.armed = true;
  ASSERT_TRUE(ring.Read(out, 4, nullptr));
  EXPECT_EQ(out[0], 1);
  ASSERT_NE(ring.record(), nullptr);
  EXPECT_EQ(ring.record()[3], 4);
}

// Reads a binary PPM (P6) as written by the reference decoder.
cv::Mat ReadPpm(const std::vector<uint8_t>& bytes) {
  std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  std::istringstream in(head);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  // The stream stops right after the last digit of the maximum, and one whitespace byte separates
  // it from the samples. With "P6\n83 61\n255\n" that is position 12, so the pixels start at 13.
  const size_t offset = static_cast<size_t>(in.tellg()) + 1;
  cv::Mat rgb(height, width, CV_8UC3);
  std::memcpy(rgb.data, bytes.data() + offset, rgb.total() * 3);
  return rgb;
}

TEST(FrameRing, JpegFrameDecodesLikeTheReferenceDecoder) {
  const auto dir = test::ScratchDir();
  cv::Mat picture(61, 83, CV_8UC3);
  cv::randu(picture, 0, 256);
  cv::GaussianBlur(picture, picture, cv::Size(5, 5), 2);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
  test::WriteFile(dir / "frame.jpg", jpeg.data(), jpeg.size());
  std::string ppm;
  ASSERT_EQ(test::Run("djpeg -pnm " + (dir / "frame.jpg").string(), &ppm), 0);
  const cv::Mat reference = ReadPpm(std::vector<uint8_t>(ppm.begin(), ppm.end()));

  // The ring is sized for the decoded picture, 15189 bytes, while Write gets the compressed
  // length.
  const uint32_t frameSize = 83 * 61 * 3;
  CircleBuffer ring(frameSize);
  ring.Write(static_cast<uint32_t>(jpeg.size()), jpeg.data(), true);
  cv::Mat decoded(61, 83, CV_8UC3, cv::Scalar::all(0));
  uint64_t size = 0;
  ASSERT_TRUE(ring.Read(decoded.data, frameSize, &size));
  EXPECT_EQ(size, frameSize);
  cv::Mat bgr;
  cv::cvtColor(reference, bgr, cv::COLOR_RGB2BGR);
  EXPECT_EQ(cv::norm(bgr, decoded, cv::NORM_INF), 0);

  // A destination of 10 rows takes 10 rows and nothing more.
  std::vector<uint8_t> small(83 * 3 * 10 + 5, 0xAB);
  // A row has 83 * 3 = 249 bytes, so 2495 bytes hold ten rows and five spare ones. The reported
  // size is still the whole frame's, so it does not tell how much was copied.
  ASSERT_TRUE(ring.Read(small.data(), small.size(), &size));
  EXPECT_EQ(size, frameSize);
  EXPECT_EQ(std::memcmp(small.data(), decoded.data, 83 * 3 * 10), 0);
  EXPECT_EQ(small.back(), 0xAB);
}

TEST(FrameRing, CorruptJpegIsReportedWithTheTextInTheNotice) {
  test::NoticeRecorder frame;
  CircleBuffer ring(300);
  ring.SetNotifyWindow(&frame);
  cv::Mat picture(10, 10, CV_8UC3, cv::Scalar(10, 200, 30));
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
  jpeg.resize(jpeg.size() / 2);  // cut in the middle of the scan
  ring.Write(static_cast<uint32_t>(jpeg.size()), jpeg.data(), true);
  std::vector<uint8_t> out(300);
  // A damaged frame still reads as true; the error shows only in the notice.
  EXPECT_TRUE(ring.Read(out.data(), out.size(), nullptr));
  const auto texts = frame.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_FALSE(texts[0].empty());

  const uint8_t garbage[40] = {0xFF, 0xD8, 1, 2, 3};
  ring.Write(sizeof garbage, garbage, true);
  EXPECT_TRUE(ring.Read(out.data(), out.size(), nullptr));
  EXPECT_GT(frame.Texts().size(), texts.size());
}

}  // namespace
}  // namespace grabstudio
