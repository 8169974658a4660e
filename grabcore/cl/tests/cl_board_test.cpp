// The Camera Link family end to end through the exported interface, over the
// driver stand-in: enumeration and names, exclusive opens, grabs with their
// events, time-outs, missed transfers and the register trace of parameters.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "fake_tarsel.h"

namespace {

std::vector<std::shared_ptr<fake::FakeTarselBoard>>& Boards() {
  static auto* boards = [] {
    auto* b = new std::vector<std::shared_ptr<fake::FakeTarselBoard>>{
        std::make_shared<fake::FakeTarselBoard>(true, 8), std::make_shared<fake::FakeTarselBoard>(false, 8)};
    fake::InstallBoards(*b);
    return b;
  }();
  return *boards;
}

// Collects what the callbacks of one grab report. The mutex covers events and counters, which
// callbacks fill while the test polls them; board and frameBytes are not covered, so a test using
// OnFrame sets them before it starts the grab.
struct Recorder {
  VORN_BOARD_HANDLE board = nullptr;
  std::mutex mutex;
  std::vector<int> events;
  std::vector<int64_t> counters;
  size_t frameBytes = 0;
  void Add(int e) {
    std::lock_guard l(mutex);
    events.push_back(e);
  }
  size_t Count(int e) {
    std::lock_guard l(mutex);
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
  }
};

// A callback receives only its context pointer, not the event number, so each number gets its own
// instantiation.
template <int E>
void OnEvent(void* context) {
  static_cast<Recorder*>(context)->Add(E);
}

// Finds the delivered buffer, checks its pattern and records the frame counter. The counter stays
// -2 when either lookup fails, which the grab test catches by demanding values of at least 0. The
// lock is taken only after the library calls and the frame check, so it is not held across them.
void OnFrame(void* context) {
  auto* r = static_cast<Recorder*>(context);
  int index = -1;
  void* address = nullptr;
  int64_t counter = -2;
  if (VornGetInfo(r->board, 0x10000077u, &index) && VornGetBufferAddress(r->board, index, &address))
    counter = fake::CheckFrame(static_cast<const uint8_t*>(address), r->frameBytes);
  std::lock_guard l(r->mutex);
  r->events.push_back(1);
  r->counters.push_back(counter);
}

// Polls up to 3000 times with a 1 ms sleep, so it gives up after three seconds at the earliest.
// The condition is evaluated once more for the result, even after success, so it must be
// repeatable and free of side effects.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

class ClBoard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Cases of this program run as parallel processes: each gets its own
    // folder for the cross-process board locks (the other-process case
    // inherits the folder of the case that starts it).
    if (!getenv("VORN_CL_OPEN_CHILD")) {
      const char* base = getenv("VORN_RUNTIME_DIR");
      std::string dir = std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid());
      setenv("VORN_RUNTIME_DIR", dir.c_str(), 1);
    }
    Boards();
  }
  // Opens board `index` with a 256 x 64 mono area-scan frame.
  VORN_BOARD_HANDLE OpenSmall(unsigned index, fake::FakeTarselBoard& b, int port) {
    // index counts ports over the whole list while port counts within b, so the caller must pass a
    // matching set, such as index 1 with board 0 and port 1. The camera's 256 x 64 frame has to
    // agree with the width and height set below, and its period of 2000 microseconds gives 500
    // frames a second.
    b.SetCamera(port, {256, 64, 1, 2000});
    VORN_BOARD_HANDLE h = VornOpen(2, index);
    // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded
    // here and the settings below are still attempted.
    EXPECT_NE(h, VORN_INVALID_HANDLE);
    EXPECT_TRUE(VornSetInfo(h, VRN_IMAGE_TYPE, 0));
    EXPECT_TRUE(VornSetInfo(h, VRN_DATA_FORMAT, 8));
    EXPECT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 256));
    EXPECT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, 64));
    EXPECT_TRUE(VornSetInfo(h, VRN_SCAN_TYPE, 1));
    EXPECT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 4));
    return h;
  }
};

TEST_F(ClBoard, CountsAndNamesEveryPort) {
  unsigned count = 0;
  ASSERT_TRUE(VornGetBoardCount(2, &count));
  EXPECT_EQ(count, 3u);
  const char* expected[] = {"Simulated CL board_0_Port0", "Simulated CL board_0_Port1", "Simulated CL board_1"};
  for (unsigned i = 0; i < 3; ++i) {
    char name[64];
    unsigned size = sizeof(name);
    ASSERT_TRUE(VornGetBoardName(2, i, name, &size));
    EXPECT_STREQ(name, expected[i]);
  }
  // The size passed is the bare string length, 20, which leaves no room for the terminator. The
  // call must fail and report 21, the size a caller needs for a second attempt.
  unsigned small = static_cast<unsigned>(std::strlen(expected[2]));
  char name[64];
  EXPECT_FALSE(VornGetBoardName(2, 2, name, &small));
  EXPECT_EQ(small, std::strlen(expected[2]) + 1);
}

TEST_F(ClBoard, OpensEveryPortOnceAndRefusesAnotherProcess) {
  VORN_BOARD_HANDLE handles[3];
  for (unsigned i = 0; i < 3; ++i) {
    handles[i] = VornOpen(2, i);
    ASSERT_NE(handles[i], VORN_INVALID_HANDLE) << i;
    unsigned status = 0;
    EXPECT_TRUE(VornGetCameraStatus(handles[i], &status));
    EXPECT_EQ(status, 1u);  // camera present, from the board's status register
  }
  EXPECT_EQ(Boards()[0]->Register(0, 244), 0u);
  EXPECT_EQ(Boards()[0]->Register(1, 264), 0u);
  // Another process (this test program again) tries port 1.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    // Set after the fork, so only the child sees it. It makes the child keep the inherited lock
    // folder and stops its case from being skipped.
    setenv("VORN_CL_OPEN_CHILD", "1", 1);
    execl("/proc/self/exe", "child", "--gtest_filter=ClBoard.OpenFromAnotherProcess", static_cast<char*>(nullptr));
    // Reached only if execl fails. The non-zero code then fails the exit status check below, and
    // _exit avoids running the exit handlers copied from the parent.
    _exit(127);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (auto h : handles) EXPECT_TRUE(VornClose(h));
}

// Run by the test above in a process of its own.
TEST_F(ClBoard, OpenFromAnotherProcess) {
  if (!getenv("VORN_CL_OPEN_CHILD")) GTEST_SKIP() << "runs as the other process of the test above";
  // The simulated boards are built anew in this process, so their own state cannot show that the
  // port is taken; the refusal has to come through the lock folder shared with the parent, which
  // still holds index 1 open.
  VORN_BOARD_HANDLE h = VornOpen(2, 1);
  EXPECT_EQ(h, VORN_INVALID_HANDLE);
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  EXPECT_EQ(e.status, 37);
}

TEST_F(ClBoard, CountedGrabDeliversIntactFramesInOrder) {
  auto& b = *Boards()[1];
  VORN_BOARD_HANDLE h = OpenSmall(2, b, 0);
  Recorder r;
  r.board = h;
  r.frameBytes = 256 * 64;
  ASSERT_TRUE(VornRegisterCallback(h, 0, OnEvent<0>, &r));
  ASSERT_TRUE(VornRegisterCallback(h, 1, OnFrame, &r));
  ASSERT_TRUE(VornRegisterCallback(h, 2, OnEvent<2>, &r));
  ASSERT_TRUE(VornStartGrab(h, 10));  // grab mode 0: returns after the grab
  ASSERT_TRUE(WaitFor([&] { return r.Count(2) == 1; }));
  std::unique_lock l(r.mutex);
  // One start event, ten frames and one end event.
  ASSERT_EQ(r.events.size(), 12u);
  EXPECT_EQ(r.events.front(), 0);
  EXPECT_EQ(r.events.back(), 2);
  ASSERT_EQ(r.counters.size(), 10u);
  for (size_t i = 0; i < r.counters.size(); ++i) {
    ASSERT_GE(r.counters[i], 0) << "pattern broken in frame " << i;
    // Steps of exactly one rule out lost, repeated and reordered frames; the first counter itself
    // is left open.
    if (i) EXPECT_EQ(r.counters[i], r.counters[i - 1] + 1);
  }
  l.unlock();  // closing fires callbacks that take it
  double rate = 0;
  EXPECT_TRUE(VornGetFrameRate(h, &rate));
  EXPECT_NEAR(rate, 500.0, 1.0);  // the camera's frame period, 2 ms
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClBoard, StalledCameraTimesOut) {
  auto& b = *Boards()[0];
  VORN_BOARD_HANDLE h = OpenSmall(0, b, 0);
  Recorder r;
  ASSERT_TRUE(VornRegisterCallback(h, 4, OnEvent<4>, &r));
  ASSERT_TRUE(VornRegisterCallback(h, 2, OnEvent<2>, &r));
  ASSERT_TRUE(VornSetInfo(h, VRN_TIME_OUT, 100));
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));
  // Stalled before the grab starts, so that no frame arrives and the time-out has to end the grab
  // without a call to VornStopGrab.
  b.Stall(0, true);
  VornGetLastError(nullptr, 1);
  ASSERT_TRUE(VornStartGrab(h, 0));
  EXPECT_TRUE(WaitFor([&] { return r.Count(2) == 1; }));
  EXPECT_EQ(r.Count(4), 1u);
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  EXPECT_EQ(e.status, 6);
  int grabbing = 1;
  VornGetInfo(h, 0x10000063u, &grabbing);
  EXPECT_EQ(grabbing, 0);
  // The boards are shared by every case in this process, so the stall must not outlast this one.
  b.Stall(0, false);
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClBoard, MissedTransferRaisesFrameLost) {
  auto& b = *Boards()[0];
  VORN_BOARD_HANDLE h = OpenSmall(1, b, 1);
  Recorder r;
  ASSERT_TRUE(VornRegisterCallback(h, 3, OnEvent<3>, &r));
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));
  ASSERT_TRUE(VornStartGrab(h, 0));
  b.InjectMissedTransfer(1);
  EXPECT_TRUE(WaitFor([&] { return r.Count(3) >= 1; }));
  int missed = 0;
  EXPECT_TRUE(VornGetInfo(h, 0x20000003u, &missed));
  EXPECT_EQ(missed, 1);
  // No frame limit was given, so this grab is ended explicitly.
  EXPECT_TRUE(VornStopGrab(h));
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClBoard, ParametersReachTheBoardRegisters) {
  auto& b = *Boards()[1];
  VORN_BOARD_HANDLE h = VornOpen(2, 2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  struct Case {
    unsigned id;
    int value;
    uint32_t reg, word;
  } cases[] = {
      {VRN_LVAL_FILTER, 1, 16, 1},
      {VRN_SHAFT_ENCODER1_PULSE_DROP, 9, 84, 9},
      {VRN_INTEGRATION_TRIGGER_FREQUENCY, 8000, 76, 11000},
      {VRN_CC1_SOURCE, 3, 136, 0x2222},
      {VRN_GENERAL_OUTPUT2_SOURCE, 1, 128, 6 + 16 + 256 + 512},
      {0x20000011u, 1, 264, 0x100},
      {VRN_CL_LONG_CABLE_WORKING_MODE, 1, 440, 1},
      {VRN_WATCHDOG_TIMEOUT, 2, 328, 176000},
      {VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, 0, 300, 0},
  };
  // The rows share one handle, so settings accumulate; each row checks a different register and
  // none overwrites another's result. For example, 8000 Hz gives 88000000 / 8000 = 11000 clock
  // ticks.
  for (const Case& c : cases) {
    ASSERT_TRUE(VornSetInfo(h, c.id, c.value)) << std::hex << c.id;
    EXPECT_EQ(b.Register(0, c.reg), c.word) << std::hex << c.id;
  }
  // Reads answer from the board.
  b.SetRegister(0, 220, (44u << 8) | 1);
  int clock = 0;
  ASSERT_TRUE(VornGetInfo(h, 0x10000055u, &clock));
  EXPECT_EQ(clock, 512);  // 22528 / 44
  int serial = 0;
  ASSERT_TRUE(VornGetInfo(h, VRN_FPGA_SERIAL_NUMBER, &serial));
  // Compared as unsigned because 0xCAFE0000 does not fit a positive int and arrives as a negative
  // number.
  EXPECT_EQ(static_cast<uint32_t>(serial), 0xCAFE0000u);
  EXPECT_TRUE(VornClose(h));
}

}  // namespace
