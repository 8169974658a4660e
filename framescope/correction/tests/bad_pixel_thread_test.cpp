// The detection thread over the latest frame and over frames of the image
// saver's lent queue, including a stop in the middle of a run.
#include <cstring>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "ImageBuffer.h"
#include "PipelineState.h"
#include "ZunBadPixelThread.h"
#include "ZunImageSaverThread.h"

namespace {

constexpr int kWidth = 16, kHeight = 8;

std::vector<uint8_t> FrameWith(int x, int y) {
  std::vector<uint8_t> bytes(kWidth * kHeight, 10);
  bytes[static_cast<size_t>(y) * kWidth + x] = 250;
  return bytes;
}

class BadPixelThread : public ::testing::Test {
 protected:
  void SetUp() override {
    thread_.request.width = kWidth;
    thread_.request.height = kHeight;
    thread_.request.detectionRect = {0, 0, kWidth - 1, kHeight - 1};
    thread_.request.bounds = {2, 0, 100};  // out of range
    saver_.convert = [](const QueuedFrame& f, int, ImageBuffer& out) {
      if (out.isEmpty() || f.bytes.size() != out.byteSize) return false;
      std::memcpy(out.data, f.bytes.data(), out.byteSize);
      return true;
    };
  }
  // Waits until the thread has borrowed the queue.
  void WaitLent() {
    for (int i = 0; i < 2000 && !saver_.isAccepting(); ++i) QThread::msleep(1);
    ASSERT_TRUE(saver_.isAccepting());
  }
  void Push(const std::vector<uint8_t>& frame) {
    saver_.pushFrame(frame.data(), frame.size(), false, 0);
  }

  ZunImageSaverThread saver_;
  ZunBadPixelThread thread_{&saver_};
};

TEST_F(BadPixelThread, FramesOfTheLentQueue) {
  thread_.request.frameCount = 2;
  QSignalSpy remaining(&thread_, &ZunBadPixelThread::signal_remaining_frame);
  QSignalSpy exited(&thread_, &ZunBadPixelThread::signal_thread_exit);
  thread_.startDetection(false);
  WaitLent();
  EXPECT_FALSE(saver_.startSaving({}));  // lent: no saving meanwhile
  Push(FrameWith(3, 2));
  Push(FrameWith(5, 5));
  ASSERT_TRUE(thread_.wait(10000));
  ASSERT_EQ(exited.size(), 1);
  ASSERT_EQ(thread_.results.singles.size(), 2u);
  EXPECT_EQ(thread_.results.singles[0].column, 3);
  EXPECT_EQ(thread_.results.singles[1].row, 5);
  ASSERT_EQ(remaining.size(), 3);
  EXPECT_EQ(remaining.at(0).at(0).toInt(), 1);
  EXPECT_EQ(remaining.at(2).at(0).toInt(), 0);
  EXPECT_FALSE(remaining.at(2).at(1).toBool());
  EXPECT_FALSE(saver_.isAccepting());
}

TEST_F(BadPixelThread, StopKeepsWhatWasFound) {
  thread_.request.frameCount = 5;
  QSignalSpy remaining(&thread_, &ZunBadPixelThread::signal_remaining_frame);
  thread_.startDetection(false);
  WaitLent();
  Push(FrameWith(7, 1));
  for (int i = 0; i < 2000 && remaining.isEmpty(); ++i) QThread::msleep(1);
  thread_.stopDetection();
  ASSERT_EQ(thread_.results.singles.size(), 1u);
  EXPECT_EQ(thread_.results.singles[0].column, 7);
  EXPECT_EQ(remaining.last().at(0).toInt(), 0);
  EXPECT_FALSE(saver_.isAccepting());
}

TEST_F(BadPixelThread, LatestFrameOnce) {
  ImageBuffer latest;
  latest.create(kWidth, kHeight, 8, 1);
  const auto pixels = FrameWith(9, 4);
  std::memcpy(latest.data, pixels.data(), latest.byteSize);
  {
    QWriteLocker hold(&frameLock);
    currentFrame = &latest;
  }
  thread_.startDetection(true);
  ASSERT_TRUE(thread_.wait(10000));
  ASSERT_EQ(thread_.results.singles.size(), 1u);
  EXPECT_EQ(thread_.results.singles[0].column, 9);

  latest.width = kWidth / 2;  // another format than asked for: not examined
  thread_.startDetection(true);
  ASSERT_TRUE(thread_.wait(10000));
  EXPECT_TRUE(thread_.results.singles.empty());
  QWriteLocker hold(&frameLock);
  currentFrame = nullptr;
}

// Frames of the lent queue as the view shows them: one that cannot be
// converted is counted off but not examined (its zeros would all be within
// 0 ... 5), a left-right flip reports the column the view shows.
TEST_F(BadPixelThread, LentFramesAreExaminedAsTheViewShowsThem) {
  thread_.request.frameCount = 2;
  thread_.request.bounds = {1, 0, 5};  // within, bounds included
  std::vector<uint8_t> low(kWidth * kHeight, 10);
  low[2 * kWidth + 3] = 4;
  frameFlippedX = true;
  thread_.startDetection(false);
  WaitLent();
  Push(std::vector<uint8_t>(7, 0));  // of another size: no conversion
  Push(low);
  ASSERT_TRUE(thread_.wait(10000));
  frameFlippedX = false;
  ASSERT_EQ(thread_.results.singles.size(), 1u);
  EXPECT_EQ(thread_.results.singles[0].column, kWidth - 1 - 3);
  EXPECT_EQ(thread_.results.singles[0].row, 2);
}

// A sequence save that runs keeps its queue: the run examines nothing and
// the save goes on with its whole budget.
TEST_F(BadPixelThread, ARunningSaveKeepsItsQueue) {
  QTemporaryDir dir;
  SaveOptions save;
  save.sequence = true;
  save.count = 5;
  save.width = kWidth;
  save.height = kHeight;
  save.baseName = dir.path() + "/seq";
  save.extension = "raw";
  ASSERT_TRUE(saver_.startSaving(save));
  thread_.request.frameCount = 3;
  thread_.startDetection(false);
  ASSERT_TRUE(thread_.wait(10000));
  EXPECT_TRUE(thread_.results.singles.empty());
  EXPECT_TRUE(saver_.isRunning());
  EXPECT_EQ(saver_.remainingCount(), 5);
  saver_.stopSaving();
}

}  // namespace
