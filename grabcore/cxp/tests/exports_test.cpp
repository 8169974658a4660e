// The CoaXPress family through Grabcore's exports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "sim/cxp_host.h"

namespace {
sim::CxpBoardHost& Boards() {
  static sim::CxpBoardHost* host = [] {
    auto* h = new sim::CxpBoardHost;
    sim::CxpBoardConfig a;
    a.links.assign(4, sim::CxpCameraConfig{true, 256, 128, 1, 0.0});  // paced by the buffers
    h->Add(a);
    sim::CxpBoardConfig b = a;
    b.model = 0xC1;
    b.firmwareType = 2;
    b.location = "PCI bus 6, device 0, function 0";
    h->Add(b);
    return h;
  }();
  return *host;
}

void Count(void* context) { ++*static_cast<std::atomic<int>*>(context); }
}  // namespace

TEST(CxpExports, BoardsEnumerateWithTheirNamesAndGrab) {
  Boards();
  unsigned count = 0;
  ASSERT_EQ(VornGetBoardCount(VORN_BOARD_TYPE_ALL, &count), 1);
  ASSERT_EQ(count, 2u);
  char name[128];
  unsigned size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_ALL, 0, name, &size), 1);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber CXP(PCI bus 3, device 0, function 0)");
  size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_ALL, 1, name, &size), 1);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber SFP(PCI bus 6, device 0, function 0)");

  VORN_BOARD_HANDLE board = VornOpen(VORN_BOARD_TYPE_OPENABLE, 0);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(VornSetInfo(board, VRN_IMAGE_WIDTH, 256), 1);
  EXPECT_EQ(VornSetInfo(board, VRN_IMAGE_HEIGHT, 128), 1);
  EXPECT_EQ(VornSetInfo(board, 0x1000000E, 0), 1);  // synchronous start
  EXPECT_EQ(VornSetInfo(board, VRN_FRAME_BUFFER_COUNT, 3), 1);
  std::atomic<int> frames{0};
  EXPECT_EQ(VornRegisterCallback(board, 1, Count, &frames), 1);
  EXPECT_EQ(VornStartGrab(board, 5), 1);
  EXPECT_EQ(frames, 5);
  void* address = nullptr;
  ASSERT_EQ(VornGetBufferAddress(board, 1, &address), 1);
  uint64_t frame = 0;
  std::memcpy(&frame, address, 8);
  EXPECT_EQ(frame % 3, 1u);
  EXPECT_EQ(VornClose(board), 1);
}
