// The video recorder: rate control, pacing at the asked rate, the split of a
// recording into numbered files that a reference decoder reads, and its guards.
#include <atomic>
#include <chrono>
#include <thread>

#include "test_support.h"
#include "video_recorder.h"

namespace grabstudio {
namespace {

TEST(VideoRate, BitrateFromRateAndWidth) {
  EXPECT_EQ(VideoBitrateKbps(25, 2048), 6826);
  EXPECT_EQ(VideoBitrateKbps(30, 2048), 8192);
  EXPECT_EQ(VideoBitrateKbps(12.9, 100), 172);
  EXPECT_EQ(VideoBitrateKbps(20, 2048), 5461);
}

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir();
    recorder_.notifyWindow = &frame_;
    recorder_.probe = &probe_;
  }
  static std::vector<uint8_t> Frame(int i) { return test::RandomBytes(kWidth * kHeight, 500 + i); }
  // Frames the reference decoder counts in a file; -1 when it cannot decode it.
  static int DecodedFrames(const std::filesystem::path& file) {
    std::string out;
    if (test::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                  "-of csv=p=0 " + file.string(), &out) != 0)
      return -1;
    return std::atoi(out.c_str());
  }
  void WaitWritten(uint32_t frames) {
    while (recorder_.framesWritten() < frames && recorder_.running()) std::this_thread::yield();
  }
  static constexpr int kWidth = 160, kHeight = 120;
  std::filesystem::path dir_;
  test::NoticeRecorder frame_;
  test::FakeProbe probe_;
  VideoRecorder recorder_;
};

// A file that would reach the size limit ends with code 2; the recording goes
// on in run_1.h264, and both files decode with the frames written to them.
TEST_F(Recorder, SplitRecordingDecodesInBothFiles) {
  recorder_.keepEveryFrame = true;
  recorder_.fileSizeLimit = 40000;
  const auto first = dir_ / "run.h264";
  ASSERT_TRUE(recorder_.Open(first, kWidth, kHeight, 0, 8, 30));
  for (int i = 0; i < 40; ++i) recorder_.PushFrame(Frame(i).data(), kWidth * kHeight);
  const auto notice = frame_.WaitFor(WM_VIDEO_STATUS);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->lParam, VideoRecorder::kFileTooLarge);
  recorder_.Wait();
  const uint32_t inFirst = recorder_.framesWritten();
  ASSERT_GT(inFirst, 0u);
  ASSERT_LT(inFirst, 40u);
  EXPECT_LT(std::filesystem::file_size(first), 40000u);

  const std::string next = recorder_.NextFileName();
  EXPECT_EQ(next, (dir_ / "run_1.h264").string());
  recorder_.fileSizeLimit = uint64_t{1} << 31;
  ASSERT_TRUE(recorder_.Open(next, kWidth, kHeight, 0, 8, 30));
  for (int i = 0; i < 5; ++i) recorder_.PushFrame(Frame(100 + i).data(), kWidth * kHeight);
  WaitWritten(5);
  recorder_.Close();
  EXPECT_EQ(DecodedFrames(first), static_cast<int>(inFirst));
  EXPECT_EQ(DecodedFrames(next), 5);
}

TEST_F(Recorder, NextFileNameSkipsExistingFiles) {
  ASSERT_TRUE(recorder_.Open(dir_ / "v.h264", kWidth, kHeight, 1, 8, 25));
  test::WriteFile(dir_ / "v_1.h264", "x", 1);
  EXPECT_EQ(recorder_.NextFileName(), (dir_ / "v_2.h264").string());
  EXPECT_EQ(recorder_.NextFileName(), (dir_ / "v_2.h264").string()) << "no file was made under it";
  test::WriteFile(dir_ / "v_2.h264", "x", 1);
  EXPECT_EQ(recorder_.NextFileName(), (dir_ / "v_3.h264").string());
}

// Pacing follows the asked rate: 10 frames a second at rate 10, not 100.
TEST_F(Recorder, PacesAtTheAskedFrameRate) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  recorder_.clock = [&now] { return now; };
  ASSERT_TRUE(recorder_.Open(dir_ / "p.h264", kWidth, kHeight, 0, 8, 10));
  const auto frame = Frame(0);
  int accepted = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    accepted += recorder_.PushFrame(frame.data(), kWidth * kHeight);
    now += std::chrono::milliseconds(1);
  }
  EXPECT_EQ(accepted, 10);
}

TEST_F(Recorder, SixteenBitFramesAreRecordedFromTheirTopBits) {
  recorder_.keepEveryFrame = true;
  const auto path = dir_ / "deep.h264";
  ASSERT_TRUE(recorder_.Open(path, kWidth, kHeight, 1, 12, 30));
  std::vector<uint16_t> samples(kWidth * kHeight * 3, 0x0ABC);
  for (int i = 0; i < 3; ++i) recorder_.PushFrame(samples.data(), static_cast<uint32_t>(samples.size() * 2));
  WaitWritten(3);
  recorder_.Close();
  EXPECT_EQ(DecodedFrames(path), 3);
}

// A memory load of 91 % with the frame, and a memory state that cannot be
// read, end the recording with code 1.
TEST_F(Recorder, MemoryShortageEndsTheRecordingWithCodeOne) {
  struct Case {
    uint32_t load;
    uint64_t total;  // 0: the state cannot be read
  } cases[] = {{91, uint64_t{16} << 30}, {10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    test::NoticeRecorder notices;
    recorder_.notifyWindow = &notices;
    probe_.loadPercent = 10;
    probe_.totalPhysical = uint64_t{16} << 30;
    recorder_.keepEveryFrame = true;
    ASSERT_TRUE(recorder_.Open(dir_ / "m.h264", kWidth, kHeight, 0, 8, 30));
    probe_.loadPercent = c.load;
    probe_.totalPhysical = c.total;
    const auto frame = Frame(0);
    EXPECT_FALSE(recorder_.PushFrame(frame.data(), kWidth * kHeight));
    EXPECT_FALSE(recorder_.PushFrame(frame.data(), kWidth * kHeight));
    recorder_.Wait();  // the encoder thread ends by itself
    EXPECT_EQ(notices.Count(WM_VIDEO_STATUS), 2);  // at once, then at the thread's end
    for (const auto& n : notices.All()) EXPECT_EQ(n.lParam, VideoRecorder::kOutOfMemory);
    recorder_.notifyWindow = &frame_;
  }
}

// Frames of another size than the recording's (padded lines) are refused and
// none is written; a frame of the former geometry, taken while the recording
// is opened again with another, is never handed to the new one, which ends
// by its own stop with every frame it was given written.
TEST_F(Recorder, FramesOfAnotherGeometryAreNotRecorded) {
  recorder_.keepEveryFrame = true;
  ASSERT_TRUE(recorder_.Open(dir_ / "padded.h264", kWidth, kHeight, 0, 8, 30));
  const auto padded = test::RandomBytes((kWidth + 16) * kHeight, 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(recorder_.PushFrame(padded.data(), static_cast<uint32_t>(padded.size())));
  recorder_.Close();
  EXPECT_EQ(recorder_.framesWritten(), 0u);

  // Taken by the pacing of one recording, queued after the next was opened.
  const auto large = Frame(0);
  ASSERT_TRUE(recorder_.Open(dir_ / "before.h264", kWidth, kHeight, 0, 8, 30));
  ASSERT_TRUE(recorder_.Admit(static_cast<uint32_t>(large.size())));
  ASSERT_TRUE(recorder_.Open(dir_ / "after.h264", kWidth / 2, kHeight / 2, 0, 8, 30));
  EXPECT_FALSE(recorder_.Queue(large.data(), static_cast<uint32_t>(large.size())));
  recorder_.Close();
  EXPECT_EQ(recorder_.framesWritten(), 0u);

  // A feeder of full-size frames while the recording is reopened at half size.
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    // Paced a little, so that the queue of a slow encoder stays small.
    while (feeding) {
      recorder_.PushFrame(large.data(), static_cast<uint32_t>(large.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(recorder_.Open(dir_ / ("large" + std::to_string(round) + ".h264"), kWidth, kHeight, 0, 8, 30));
    WaitWritten(2);
    ASSERT_TRUE(recorder_.Open(dir_ / ("small" + std::to_string(round) + ".h264"), kWidth / 2, kHeight / 2, 0, 8, 30));
    const auto small = test::RandomBytes(kWidth / 2 * kHeight / 2, 9);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(recorder_.PushFrame(small.data(), static_cast<uint32_t>(small.size())));
    WaitWritten(2);
    EXPECT_TRUE(recorder_.running());
    EXPECT_EQ(recorder_.stopCode(), VideoRecorder::kNone);
    recorder_.Close();
    EXPECT_EQ(recorder_.framesWritten(), 2u);
  }
  feeding = false;
  feeder.join();
}

size_t OpenFiles() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator{}));
}

// Refusals: too little disk, and an encoder that cannot be set up, which also
// leaves no file open behind it.
TEST_F(Recorder, OpenRefusals) {
  probe_.freeDisk = (uint64_t{19} << 30) / 10;
  EXPECT_FALSE(recorder_.Open(dir_ / "d.h264", kWidth, kHeight, 0, 8, 30));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "d.h264"));
  probe_.freeDisk = uint64_t{100} << 30;
  const size_t before = OpenFiles();
  EXPECT_FALSE(recorder_.Open(dir_ / "e.h264", 0, kHeight, 0, 8, 30));
  EXPECT_EQ(OpenFiles(), before);
  EXPECT_FALSE(recorder_.running());
}

}  // namespace
}  // namespace grabstudio
