// Once the library detaches (its unload has begun), no board of any family
// calls the program back any more, though its camera goes on sending, and the
// board's waits give up: the close that follows returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ZunCore.h"
#include "family_boards.h"

namespace {

using familyboards::Family;

class Detach : public ::testing::TestWithParam<Family> {
 protected:
  static void SetUpTestSuite() {
    const char* base = getenv("VORN_RUNTIME_DIR");
    setenv("VORN_RUNTIME_DIR", (std::string(base ? base : "/tmp") + "/detach-" + std::to_string(getpid())).c_str(), 1);
  }
  void TearDown() override { SetLibraryAttached(true); }
};

TEST_P(Detach, NoCallbackAfterDetachAndTheCloseReturns) {
  const int index = familyboards::IndexOf(GetParam().boardNamePrefix);
  ASSERT_GE(index, 0) << GetParam().name;
  VORN_BOARD_HANDLE h = familyboards::OpenSmall(index);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  std::atomic<int> frames{0}, afterDetach{0};
  struct Counters {
    std::atomic<int>* frames;
    std::atomic<int>* afterDetach;
  } counters{&frames, &afterDetach};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY,
      [](void* c) {
        auto* k = static_cast<Counters*>(c);
        ++*k->frames;
        if (!IsLibraryAttached()) ++*k->afterDetach;
      },
      &counters));
  ASSERT_TRUE(VornStartGrab(h, 0));
  ASSERT_TRUE(familyboards::WaitUntil([&] { return frames >= 3; }, 5000));

  SetLibraryAttached(false);
  // The cameras send 200 frames a second: a few dozen frame times.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // One callback may have passed its check just before the flag fell.
  EXPECT_LE(afterDetach.load(), 1) << GetParam().name;
  VornClose(h);
}

INSTANTIATE_TEST_SUITE_P(Grabcore, Detach, ::testing::ValuesIn(familyboards::kFamilies), familyboards::CaseName);

}  // namespace
