// Camera Link boards whose registers read all ones, through libGrabcore.so on
// the simulated boards of cl_faults.sim: the one that lost its configuration
// comes back through a restart of its own device and grabs; the one that
// stays all ones does not open.
#include "cl_sim_env.h"

using namespace cltest;

namespace {

class ClFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseBoards("cl_faults.sim"); }
};

// Board index 2 is the second device: the restart must find it by its own
// interface, and the reopened stream channel must read the driver version
// again, or the driver refuses the buffer lock and no grab starts.
TEST_F(ClFaults, BoardThatLostItsConfigurationRecoversAndGrabs) {
  VORN_BOARD_HANDLE h = OpenSmall(2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  unsigned status = 0;
  EXPECT_TRUE(VornGetCameraStatus(h, &status));
  EXPECT_EQ(status, 7u);
  Recorder r;
  EXPECT_TRUE(CountedGrab(h, r, 5));
  ExpectIntactGrab(r, 5);
  EXPECT_TRUE(VornClose(h));
  // The healthy board was left alone and still opens and grabs.
  VORN_BOARD_HANDLE other = OpenSmall(0);
  Recorder s;
  EXPECT_TRUE(CountedGrab(other, s, 2));
  ExpectIntactGrab(s, 2);
  EXPECT_TRUE(VornClose(other));
}

TEST_F(ClFaults, BoardWhoseRegistersStayAllOnesFailsToOpen) {
  EXPECT_EQ(VornOpen(kCameraLink, 3), VORN_INVALID_HANDLE);
  EXPECT_EQ(LastStatus(), 44);
}

}  // namespace
