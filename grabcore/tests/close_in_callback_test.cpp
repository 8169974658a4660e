// A program may close a board from the board's own callbacks. On every
// family the close succeeds, the handle is gone at once, and every thread
// of the board ends (none is left behind on freed memory); the board opens
// again afterwards.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "family_boards.h"

namespace {

using familyboards::Family;
using familyboards::IndexOf;
using familyboards::OpenSmall;
using familyboards::WaitUntil;

// Threads of this process.
int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

struct Closer {
  VORN_BOARD_HANDLE board = nullptr;
  std::atomic<int> result{-1};
  static void OnFrame(void* context) {
    auto* c = static_cast<Closer*>(context);
    int expected = -1;
    if (c->result.load() == -1 && c->result.compare_exchange_strong(expected, -2)) c->result = VornClose(c->board);
  }
};

class CloseInCallback : public ::testing::TestWithParam<Family> {
 protected:
  // The cases run side by side in processes of their own; each gets its own
  // folder for the cross-process board locks.
  static void SetUpTestSuite() {
    const char* base = getenv("VORN_RUNTIME_DIR");
    setenv("VORN_RUNTIME_DIR", (std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid())).c_str(), 1);
  }
};

TEST_P(CloseInCallback, ClosesCleanly) {
  const int index = IndexOf(GetParam().boardNamePrefix);
  ASSERT_GE(index, 0) << GetParam().name;
  // Another board stays open throughout, so the library's own threads (the
  // logger's) stay as they are and the count below is the board's alone.
  VORN_BOARD_HANDLE keeper = VornOpen(VORN_BOARD_TYPE_OPENABLE, index == 0 ? 1 : 0);
  ASSERT_NE(keeper, VORN_INVALID_HANDLE);
  // A first grab starts the simulated device's and camera's own threads,
  // which stay.
  std::atomic<int> frames{0};
  VORN_BOARD_HANDLE first = OpenSmall(index);
  ASSERT_NE(first, VORN_INVALID_HANDLE);
  ASSERT_TRUE(VornRegisterCallback(first, VORN_EVENT_FRAME_READY, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &frames));
  ASSERT_TRUE(VornStartGrab(first, 0));
  ASSERT_TRUE(WaitUntil([&] { return frames > 0; }, 5000));
  ASSERT_TRUE(VornClose(first));
  const int threads = ThreadCount();

  Closer closer;
  closer.board = OpenSmall(index);
  ASSERT_NE(closer.board, VORN_INVALID_HANDLE);
  ASSERT_TRUE(VornRegisterCallback(closer.board, VORN_EVENT_FRAME_READY, Closer::OnFrame, &closer));
  ASSERT_TRUE(VornStartGrab(closer.board, 0));
  if (!WaitUntil([&] { return closer.result >= 0; }, 10000)) {
    // A close that hangs in the callback would hang the unload too.
    std::fprintf(stderr, "%s: the close from the callback did not return\n", GetParam().name);
    std::fflush(stderr);
    _exit(1);
  }
  EXPECT_EQ(closer.result, 1);
  int value = 0;
  EXPECT_FALSE(VornGetInfo(closer.board, VRN_IMAGE_WIDTH, &value));
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
  EXPECT_EQ(e.status, VORN_STATUS_INVALID_HANDLE);
  EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= threads; }, 5000))
      << ThreadCount() << " threads, " << threads << " before the open";

  VORN_BOARD_HANDLE again = OpenSmall(index);
  ASSERT_NE(again, VORN_INVALID_HANDLE);
  EXPECT_TRUE(VornClose(again));
  EXPECT_TRUE(VornClose(keeper));
}

INSTANTIATE_TEST_SUITE_P(Grabcore, CloseInCallback, ::testing::ValuesIn(familyboards::kFamilies),
                         familyboards::CaseName);

}  // namespace
