// The device lookup when a device without location information comes first
// (cl_lookup.sim): it is not listed, and every listed name opens the device
// and port the name was taken from.
#include "cl_sim_env.h"

using namespace cltest;

namespace {

TEST(ClLookup, NamesOpenTheDeviceTheyWereTakenFrom) {
  UseBoards("cl_lookup.sim");
  unsigned count = 0;
  ASSERT_TRUE(VornGetBoardCount(kCameraLink, &count));
  ASSERT_EQ(count, 3u);
  struct Board {
    const char* name;
    unsigned device;  // position in the simulation file
    int port;
  } boards[] = {{"CL PCIe Frame Grabber_0_Port0", 1, 0},
                {"CL PCIe Frame Grabber_0_Port1", 1, 1},
                {"CL PCIe Frame Grabber_1", 2, 0}};
  win32::EnsureDeviceHostStarted();
  const auto devices = sim::host::DeviceHost::Instance().Boards("cl");
  ASSERT_EQ(devices.size(), 3u);
  // Register writes so far, per device and port.
  auto writes = [&] {
    std::vector<size_t> n;
    for (kernel::BusDevice* d : devices)
      for (int port = 0; port < 2; ++port) n.push_back(static_cast<sim::cl::Board*>(d)->Writes(port).size());
    return n;
  };
  for (unsigned i = 0; i < count; ++i) {
    char name[128];
    unsigned size = sizeof(name);
    ASSERT_TRUE(VornGetBoardName(kCameraLink, i, name, &size));
    EXPECT_STREQ(name, boards[i].name);
    const std::vector<size_t> before = writes();
    VORN_BOARD_HANDLE h = VornOpen(kCameraLink, i);
    ASSERT_NE(h, VORN_INVALID_HANDLE) << i;
    // The open programs the port it opened, and only that one.
    const std::vector<size_t> after = writes();
    for (size_t k = 0; k < after.size(); ++k)
      EXPECT_EQ(after[k] > before[k], k == 2 * boards[i].device + boards[i].port) << "board " << i << ", port " << k;
    EXPECT_TRUE(VornClose(h));
  }
}

}  // namespace
