// The Camera Link family through libGrabcore.so alone, on the simulated
// boards of the default simulation file that the user-mode layer's device
// host library brings up: the same road a program takes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Grabcore.h"
#include "win32/comm.h"
#include "win32/file.h"

namespace {

constexpr int kCameraLink = 2;

struct Frames {
  std::atomic<int> count{0};
  std::atomic<bool> stopped{false};
};

TEST(SimulatedBoards, EnumerateWithThreePortsAndNames) {
  unsigned count = 0;
  ASSERT_TRUE(VornGetBoardCount(kCameraLink, &count));
  EXPECT_EQ(count, 3u);  // a single-port board and a two-port board
  const char* names[] = {"CL PCIe Frame Grabber_0", "CL PCIe Frame Grabber_1_Port0",
                         "CL PCIe Frame Grabber_1_Port1"};
  for (unsigned i = 0; i < count && i < 3; ++i) {
    char name[128];
    unsigned size = sizeof(name);
    ASSERT_TRUE(VornGetBoardName(kCameraLink, i, name, &size));
    EXPECT_STREQ(name, names[i]);
  }
}

TEST(SimulatedBoards, CountedGrabDeliversEveryFrame) {
  VORN_BOARD_HANDLE board = VornOpen(kCameraLink, 0);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  Frames f;
  VornRegisterCallback(board, 1, [](void* c) { ++static_cast<Frames*>(c)->count; }, &f);
  VornRegisterCallback(board, 2, [](void* c) { static_cast<Frames*>(c)->stopped = true; }, &f);
  VornSetInfo(board, VRN_FRAME_BUFFER_COUNT, 4);
  ASSERT_TRUE(VornStartGrab(board, 10));
  for (int i = 0; i < 5000 && !f.stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(f.stopped.load());
  EXPECT_EQ(f.count.load(), 10);
  EXPECT_TRUE(VornClose(board));
}

TEST(SimulatedBoards, SerialPortIsTheBoardsComPortEvenWhenHeld) {
  VORN_BOARD_HANDLE board = VornOpen(kCameraLink, 2);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  // Each case runs in a process of its own, possibly beside the others: this
  // one takes the second port of the two-port board (COM12), the grab board 0.
  int port = 0;
  ASSERT_TRUE(VornGetSerialPort(board, &port));
  EXPECT_EQ(port, 12);
  // Another holder of the port: the port still exists, so the answer stays.
  win32::HANDLE held = win32::CreateFileA("\\\\.\\COM12", win32::GENERIC_READ | win32::GENERIC_WRITE,
                                          0, nullptr, win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, win32::INVALID_HANDLE_VALUE);
  win32::HANDLE second = win32::CreateFileA("\\\\.\\COM12", win32::GENERIC_READ | win32::GENERIC_WRITE,
                                            0, nullptr, win32::OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, win32::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_ACCESS_DENIED);
  port = 0;
  EXPECT_TRUE(VornGetSerialPort(board, &port));
  EXPECT_EQ(port, 12);
  win32::CloseHandle(held);
  EXPECT_TRUE(VornClose(board));
}

}  // namespace
