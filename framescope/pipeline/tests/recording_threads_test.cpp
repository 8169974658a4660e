// The H.264 recorder and the image saver fed from a thread of their own, as
// the acquisition's frame callbacks feed them, while this thread starts and
// ends their runs: a recorder whose encoder thread cannot start, and a save
// started again while frames arrive. Under the thread sanitizer too.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "ZunImageSaverThread.h"
#include "ZunVideoX264.h"

namespace {

// Set on a thread: the next standard-library thread it starts fails to
// start, as when the system has no thread left to give. Cleared when used.
thread_local bool t_failThreadStart = false;

}  // namespace

// The threads of this process start here first. Only the standard library's
// own threads are refused: the encoder library starts threads of its own.
extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
                              void* (*routine)(void*), void* __restrict argument) noexcept {
  static const auto real = reinterpret_cast<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(
      dlsym(RTLD_NEXT, "pthread_create"));
  if (t_failThreadStart) {
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(routine), &where) && where.dli_fname &&
        std::strstr(where.dli_fname, "libstdc++")) {
      t_failThreadStart = false;
      return EAGAIN;
    }
  }
  return real(thread, attributes, routine, argument);
}

namespace {

constexpr int kWidth = 64, kHeight = 48;

// Offers one frame after another from a thread of its own until it ends.
class Feeder {
 public:
  template <class Offer>
  explicit Feeder(Offer offer)
      : thread_([this, offer] {
          std::vector<uint8_t> frame(kWidth * kHeight);
          for (uint8_t n = 0; running_; ++n) {
            std::fill(frame.begin(), frame.end(), n);
            offer(frame);
            std::this_thread::yield();
          }
        }) {}
  ~Feeder() {
    running_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> running_{true};
  std::thread thread_;
};

template <class Done>
bool WaitFor(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 20000) QThread::msleep(2);
  return done();
}

// A recording whose encoder thread cannot start did not start: the open
// fails, leaves no file and takes no frame; the next one records.
TEST(RecordingThreads, ARecordingWhoseEncoderThreadCannotStartFails) {
  QTemporaryDir dir;
  ZunVideoX264 video;
  video.everyFrame = true;
  Feeder feeder([&video](const std::vector<uint8_t>& frame) {
    video.pushFrame(frame.data(), static_cast<uint32_t>(frame.size()));
  });
  const QByteArray refused = QFile::encodeName(dir.filePath("refused.h264"));
  t_failThreadStart = true;
  EXPECT_FALSE(video.startRecord(refused, kWidth, kHeight, 0, 8, 25));
  EXPECT_FALSE(t_failThreadStart) << "the recording started no thread";
  t_failThreadStart = false;
  EXPECT_FALSE(video.recorder().running());
  EXPECT_FALSE(QFile::exists(dir.filePath("refused.h264")));
  EXPECT_EQ(video.recorder().framesWritten(), 0u);

  ASSERT_TRUE(video.startRecord(QFile::encodeName(dir.filePath("after.h264")), kWidth, kHeight, 0, 8, 25));
  EXPECT_TRUE(WaitFor([&video] { return video.recorder().framesWritten() >= 3; }));
  video.stopRecord();
  EXPECT_GT(QFile(dir.filePath("after.h264")).size(), 0);
}

// Saves started one after another while frames keep arriving, each of
// another width: every run writes its own files from the frames it was
// given, none of them stamped while a new run's options were being written.
TEST(RecordingThreads, ASaveStartedAgainWhileFramesArriveWritesItsFiles) {
  QTemporaryDir dir;
  ZunImageSaverThread saver;
  saver.setSourceFormat(0, 8, 0);
  Feeder feeder([&saver](const std::vector<uint8_t>& frame) { saver.pushFrame(frame.data(), frame.size(), false, 0); });
  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    SaveOptions options;
    options.sequence = true;
    options.count = 1000;
    options.width = run % 2 ? kWidth : kWidth / 2;
    options.height = kHeight;
    options.baseName = dir.filePath(QString("run%1").arg(run));
    options.extension = "raw";
    ASSERT_TRUE(saver.startSaving(options));
    ASSERT_TRUE(WaitFor([&saver] { return saver.savedCount() >= 1; })) << run;
  }
  saver.stopSaving();
  for (int run = 0; run < kRuns; ++run) {
    QFile first(dir.filePath(QString("run%1-0000.raw").arg(run)));
    EXPECT_EQ(first.size(), kWidth * kHeight) << run;
  }
}

}  // namespace
