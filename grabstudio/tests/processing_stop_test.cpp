// A stop of the processing thread asked again from the messages the first
// stop dispatches while it waits (a grab time-out arriving during Grab Stop).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "grab_context.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// The image window: the thread's last paint notice waits here until the
// test opens the gate, so the stopping caller is sure to pump at least once
// before the thread has ended.
class GatedWindow : public test::NoticeRecorder {
 public:
  void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override {
    {
      std::unique_lock guard(lock_);
      opened_.wait_for(guard, std::chrono::seconds(30), [this] { return open_; });
    }
    NoticeRecorder::Post(message, wParam, lParam);
  }
  void Open() {
    std::lock_guard guard(lock_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// The rate pane's resets that stops post.
int Resets(test::NoticeRecorder& frame) {
  int resets = 0;
  for (const test::Notice& n : frame.All()) resets += n.message == WM_UPDATE_RATE && n.wParam == 1;
  return resets;
}

TEST(ProcessingStop, AStopAskedWhileAStopWaitsLetsTheFirstFinish) {
  GrabContext grab;
  test::NoticeRecorder frame;
  GatedWindow image;
  grab.frameWindow = &frame;
  grab.imageWindow = &image;
  ASSERT_TRUE(grab.StartProcessing());
  int pumps = 0;
  bool nested = false;
  const bool outer = grab.StopProcessing([&] {
    if (pumps++ > 0) return;
    image.Open();
    nested = grab.StopProcessing();
    // The inner stop returns once the thread has ended, and leaves the
    // rest to the stop it interrupted.
    EXPECT_EQ(grab.ended, 1);
    EXPECT_EQ(Resets(frame), 0);
  });
  EXPECT_TRUE(outer);
  EXPECT_TRUE(nested);
  EXPECT_EQ(pumps, 1);
  EXPECT_FALSE(grab.thread.joinable());
  // One reset of the rate pane, posted by the outer stop after the thread's exit notices.
  EXPECT_EQ(Resets(frame), 1);
  EXPECT_EQ(frame.All().back().message, WM_UPDATE_RATE);
  EXPECT_EQ(frame.All().back().wParam, 1u);
  // The context can start and stop again.
  image.Open();
  ASSERT_TRUE(grab.StartProcessing());
  EXPECT_TRUE(grab.StopProcessing());
}

}  // namespace
}  // namespace grabstudio
