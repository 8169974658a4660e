// VornClearGrab while the program's frame callback is busy: the restarted
// grab goes on delivering (continuous) or delivers its frames once more from
// the first buffer and ends (counted), and a clear is no grab stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "family_boards.h"

namespace {

using familyboards::LastStatus;

using familyboards::WaitUntil;

constexpr int kBuffers = 4;

// What the callbacks saw: the buffers in the order of their callbacks, and
// how many callbacks are running and have run. The first callback is held
// until the program has called VornClearGrab and then until the call has
// returned (at most 2 s: a clear that waits for the callback returns after
// it), so that the clear always meets it running.
struct Deliveries {
  std::chrono::milliseconds work{0};
  std::atomic<int> inside{0}, calls{0}, stops{0};
  std::atomic<bool> clearing{false}, cleared{false};
  std::mutex mutex;
  std::vector<int> buffers;

  void Enter(int buffer) {
    const bool first = ++inside == 1 && calls == 0;
    if (buffer >= 0) {
      std::lock_guard g(mutex);
      buffers.push_back(buffer);
    }
    if (first && work.count()) {
      WaitUntil([&] { return clearing.load(); }, 10000);
      WaitUntil([&] { return cleared.load(); }, 2000);
    }
    std::this_thread::sleep_for(work);
    ++calls;
    --inside;
  }
  // The program's clear, met by the first callback.
  int Clear(VORN_BOARD_HANDLE h) {
    clearing = true;
    const int r = VornClearGrab(h);
    cleared = true;
    return r;
  }
  std::vector<int> Buffers() {
    std::lock_guard g(mutex);
    return buffers;
  }
};

struct BufferCallback {
  Deliveries* deliveries;
  int buffer;
};

class ClearGrab : public familyboards::OpenedBoard {
 protected:
  static void SetUpTestSuite() { familyboards::OwnRuntimeFolder("clear"); }
  void SetUp() override {
    OpenedBoard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, kBuffers)) << LastStatus();
    ASSERT_TRUE(VornRegisterCallback(
        h, VORN_EVENT_GRAB_STOP, [](void* c) { ++static_cast<Deliveries*>(c)->stops; }, &seen));
  }
  void OnFrames(std::chrono::milliseconds work) {
    seen.work = work;
    ASSERT_TRUE(VornRegisterCallback(
        h, VORN_EVENT_FRAME_READY, [](void* c) { static_cast<Deliveries*>(c)->Enter(-1); }, &seen));
  }
  void OnEachBuffer(std::chrono::milliseconds work) {
    seen.work = work;
    for (int k = 0; k < kBuffers; ++k) {
      perBuffer[k] = {&seen, k};
      ASSERT_TRUE(VornRegisterCallback(
          h, VORN_EVENT_BUFFER_READY_CLASS | static_cast<unsigned>(k),
          [](void* c) {
            auto* b = static_cast<BufferCallback*>(c);
            b->deliveries->Enter(b->buffer);
          },
          &perBuffer[k]));
    }
  }

  Deliveries seen;
  BufferCallback perBuffer[kBuffers]{};
};

TEST_P(ClearGrab, DuringASlowCallbackTheContinuousGrabGoesOn) {
  OnFrames(std::chrono::milliseconds(40));
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  ASSERT_TRUE(WaitUntil([&] { return seen.inside > 0; }, 10000));
  ASSERT_TRUE(seen.Clear(h)) << LastStatus();
  const int before = seen.calls;
  EXPECT_TRUE(WaitUntil([&] { return seen.calls >= before + 2 * kBuffers; }, 10000))
      << "callbacks after the clear: " << seen.calls - before;
  EXPECT_EQ(seen.stops, 0) << "a clear is no grab stop";
  EXPECT_TRUE(VornStopGrab(h)) << LastStatus();
  EXPECT_EQ(seen.stops, 1);
}

TEST_P(ClearGrab, WithAFastCallbackTheContinuousGrabGoesOnWithoutAStop) {
  OnFrames(std::chrono::milliseconds(0));
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  for (int clear = 0; clear < 3; ++clear) {
    const int before = seen.calls;
    ASSERT_TRUE(WaitUntil([&] { return seen.calls >= before + kBuffers; }, 10000)) << "clear " << clear;
    ASSERT_TRUE(VornClearGrab(h)) << LastStatus();
  }
  const int before = seen.calls;
  EXPECT_TRUE(WaitUntil([&] { return seen.calls >= before + 2 * kBuffers; }, 10000));
  EXPECT_EQ(seen.stops, 0) << "a clear is no grab stop";
  EXPECT_TRUE(VornStopGrab(h)) << LastStatus();
  EXPECT_EQ(seen.stops, 1);
}

// The buffers of the callbacks after the first one, from the first that is
// buffer 0 again: the restarted grab's.
std::vector<int> Restarted(const std::vector<int>& buffers) {
  std::vector<int> restarted;
  for (size_t i = 1; i < buffers.size(); ++i)
    if (!restarted.empty() || buffers[i] == 0) restarted.push_back(buffers[i]);
  return restarted;
}

// A counted grab of as many frames as there are buffers, cleared while the
// callback of its first frame runs: whatever of the first run is still
// delivered comes first, then the restarted grab delivers buffers 0 to 3 and
// ends (VornWaitGrab returns, the grab-stop event fires once). A Camera Link
// board's counted grab stops transferring with its last frame, whose callback
// may come later: a clear then finds no grab to restart.
TEST_P(ClearGrab, DuringASlowCallbackTheCountedGrabRestartsAndEnds) {
  if (std::string(GetParam().name) == "CameraLink") GTEST_SKIP() << "its transfer may be over before the callback";
  OnEachBuffer(std::chrono::milliseconds(40));
  ASSERT_TRUE(VornStartGrab(h, kBuffers)) << LastStatus();
  ASSERT_TRUE(WaitUntil([&] { return seen.inside > 0; }, 10000));
  ASSERT_TRUE(seen.Clear(h)) << LastStatus();
  const bool delivered = WaitUntil([&] { return Restarted(seen.Buffers()).size() >= kBuffers && !seen.inside; }, 10000);
  const std::vector<int> buffers = seen.Buffers();
  ASSERT_TRUE(delivered) << ::testing::PrintToString(buffers);
  EXPECT_EQ(buffers[0], 0);
  EXPECT_EQ(Restarted(buffers), (std::vector<int>{0, 1, 2, 3})) << ::testing::PrintToString(buffers);
  auto waited = std::async(std::launch::async, [&] { return VornWaitGrab(h); });
  if (waited.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "%s: VornWaitGrab did not return after the counted grab\n", GetParam().name);
    std::fflush(stderr);
    _exit(1);
  }
  EXPECT_EQ(waited.get(), 1) << LastStatus();
  EXPECT_EQ(seen.stops, 1);
  EXPECT_EQ(seen.Buffers(), buffers) << "no callback after the grab's end";
}

INSTANTIATE_TEST_SUITE_P(Grabcore, ClearGrab, ::testing::ValuesIn(familyboards::kFamilies), familyboards::CaseName);

}  // namespace
