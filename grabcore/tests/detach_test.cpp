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

#include "ZunBoardTable.h"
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

// A program callback that never returns does not hold up the unload: the
// board's waits for its threads give up once the library detaches. The
// callback is left blocked (on a flag that outlives the case).
TEST_P(Detach, ACallbackThatBlocksDoesNotHoldUpTheUnload) {
  const int index = familyboards::IndexOf(GetParam().boardNamePrefix);
  ASSERT_GE(index, 0) << GetParam().name;
  VORN_BOARD_HANDLE h = familyboards::OpenSmall(index);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  static std::atomic<bool> entered{false};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY,
      [](void*) {
        entered = true;
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      nullptr));
  ASSERT_TRUE(VornStartGrab(h, 0));
  ASSERT_TRUE(familyboards::WaitUntil([&] { return entered.load(); }, 5000));
  auto* detached = new std::atomic<bool>(false);  // outlives a detach that hangs
  std::thread([detached] {
    LibraryDetach();
    *detached = true;
  }).detach();
  EXPECT_TRUE(familyboards::WaitUntil([&] { return detached->load(); }, 10000)) << GetParam().name;
  if (!detached->load()) std::_Exit(1);  // the unload hangs: leave at once
}

INSTANTIATE_TEST_SUITE_P(Grabcore, Detach, ::testing::ValuesIn(familyboards::kFamilies), familyboards::CaseName);

}  // namespace
