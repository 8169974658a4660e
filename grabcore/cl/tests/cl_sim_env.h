// Helpers of the Camera Link tests that run through libGrabcore.so on the
// simulated boards of the device host (linked into the test): the boards
// behind the board indices, event recording and frame checks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "drivers/tarsel_abi.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/file.h"

namespace cltest {

constexpr int kCameraLink = 2;

// Before the first board access of a case: the boards come from the
// simulation file `file` of this folder. Each case runs in a process of its
// own, possibly beside the others: it gets a folder of its own for the
// cross-process board locks (a child process that a case starts inherits it).
inline void UseBoards(const char* file) {
  setenv("VORN_SIM_FILE", (std::string(VORN_CL_TEST_DIR) + "/" + file).c_str(), 1);
  if (getenv("VORN_CL_CHILD")) return;
  const char* base = getenv("VORN_RUNTIME_DIR");
  const std::string dir = std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid());
  setenv("VORN_RUNTIME_DIR", dir.c_str(), 1);
}

// The simulated board and port behind Camera Link board index `index`:
// ports are counted board after board in the order of the simulation file.
struct SimPort {
  sim::cl::Board* board = nullptr;
  int port = 0;
};
inline SimPort PortOf(unsigned index) {
  win32::EnsureDeviceHostStarted();
  for (kernel::BusDevice* d : sim::host::DeviceHost::Instance().Boards("cl")) {
    auto* b = static_cast<sim::cl::Board*>(d);
    if (index < b->Config().ports) return {b, static_cast<int>(index)};
    index -= b->Config().ports;
  }
  return {};
}

// The last value the host wrote to a register of the port, or -1.
inline int64_t LastWrite(const SimPort& p, uint32_t offset) {
  int64_t last = -1;
  for (auto [o, v] : p.board->Writes(p.port))
    if (o == offset) last = v;
  return last;
}

// Every wait is for an event that comes: the bound only ends a failing case,
// and leaves a sanitizer build on a loaded machine all the time it needs.
inline bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  for (int i = 0; i < ms && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Events in the order their callbacks ran; frame callbacks also record the
// counter of the frame in the buffer (-1 when its pattern is broken).
struct Recorder {
  VORN_BOARD_HANDLE board = nullptr;
  size_t frameBytes = 0;
  std::mutex mutex;
  std::vector<unsigned> events;
  std::vector<int64_t> counters;
  void Add(unsigned e) {
    std::lock_guard l(mutex);
    events.push_back(e);
  }
  size_t Count(unsigned e) {
    std::lock_guard l(mutex);
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
  }
  template <unsigned E>
  static void On(void* context) {
    static_cast<Recorder*>(context)->Add(E);
  }
  static void OnFrame(void* context) {
    auto* r = static_cast<Recorder*>(context);
    int index = -1;
    void* address = nullptr;
    int64_t counter = -2;
    if (VornGetInfo(r->board, 0x10000077u, &index) && VornGetBufferAddress(r->board, index, &address))
      counter = sim::cl::CheckFrame(static_cast<const uint8_t*>(address), r->frameBytes);
    std::lock_guard l(r->mutex);
    r->events.push_back(VORN_EVENT_FRAME_READY);
    r->counters.push_back(counter);
  }
};

// Opens board `index` with the settings of the simulation files' cameras:
// 256 x 64 mono area scan, four buffers.
inline VORN_BOARD_HANDLE OpenSmall(unsigned index) {
  VORN_BOARD_HANDLE h = VornOpen(kCameraLink, index);
  EXPECT_NE(h, VORN_INVALID_HANDLE) << index;
  if (h == VORN_INVALID_HANDLE) return h;
  EXPECT_TRUE(VornSetInfo(h, VRN_IMAGE_TYPE, 0));
  EXPECT_TRUE(VornSetInfo(h, VRN_DATA_FORMAT, 8));
  EXPECT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 256));
  EXPECT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, 64));
  EXPECT_TRUE(VornSetInfo(h, VRN_SCAN_TYPE, 1));
  EXPECT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 4));
  return h;
}
constexpr size_t kSmallFrame = 256 * 64;

inline int LastStatus() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  return e.status;
}

// Counted grab of `frames` in the waiting grab mode; answers the export's
// result and leaves the events and frame counters in `r`.
inline int CountedGrab(VORN_BOARD_HANDLE h, Recorder& r, int frames) {
  r.board = h;
  r.frameBytes = kSmallFrame;
  VornRegisterCallback(h, VORN_EVENT_GRAB_START, Recorder::On<VORN_EVENT_GRAB_START>, &r);
  VornRegisterCallback(h, VORN_EVENT_FRAME_READY, Recorder::OnFrame, &r);
  VornRegisterCallback(h, VORN_EVENT_GRAB_STOP, Recorder::On<VORN_EVENT_GRAB_STOP>, &r);
  const int ok = VornStartGrab(h, frames);
  WaitFor([&] { return r.Count(VORN_EVENT_GRAB_STOP) >= 1; });
  return ok;
}

// Checks that `r` holds event 0, `frames` intact frames with consecutive
// counters, and event 2, in that order.
inline void ExpectIntactGrab(Recorder& r, size_t frames) {
  std::lock_guard l(r.mutex);
  ASSERT_EQ(r.events.size(), frames + 2);
  EXPECT_EQ(r.events.front(), VORN_EVENT_GRAB_START);
  EXPECT_EQ(r.events.back(), VORN_EVENT_GRAB_STOP);
  ASSERT_EQ(r.counters.size(), frames);
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_GE(r.counters[i], 0) << "pattern broken in frame " << i;
    if (i) {
      EXPECT_EQ(r.counters[i], r.counters[i - 1] + 1) << i;
    }
  }
}

}  // namespace cltest
