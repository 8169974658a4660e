// Calls a program makes on two threads of one board at once, on every
// family: each one keeps to the board's locks (the ThreadSanitizer build
// reports any access that does not), and the board grabs afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "family_boards.h"

namespace {

using familyboards::LastStatus;

class BoardRaces : public familyboards::OpenedBoard {
 protected:
  static void SetUpTestSuite() { familyboards::OwnRuntimeFolder("races"); }
};

// A grab start reads the buffer layout (the first buffer's size, the
// descriptor counts of the set-up) while another thread changes the buffer
// count, which lays the buffers out anew. Either call may be refused; none
// reads a layout being replaced.
TEST_P(BoardRaces, GrabStartsBesideBufferCountChanges) {
  std::atomic<int> frames{0};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &frames));
  std::atomic<bool> done{false};
  std::thread counts([&] {
    for (int i = 0; !done; ++i) {
      VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2 + i % 3);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 40; ++i) {
    VornStartGrab(h, 0);
    VornStopGrab(h);
  }
  done = true;
  counts.join();
  ASSERT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 3)) << LastStatus();
  const int before = frames;
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  EXPECT_TRUE(familyboards::WaitUntil([&] { return frames > before; }, 10000));
  EXPECT_TRUE(VornStopGrab(h)) << LastStatus();
}

INSTANTIATE_TEST_SUITE_P(Grabcore, BoardRaces, ::testing::ValuesIn(familyboards::kFamilies), familyboards::CaseName);

}  // namespace
