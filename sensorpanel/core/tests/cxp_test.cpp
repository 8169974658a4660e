// The CoaXPress path of the channel on the simulated CoaXPress board, through
// the board library bound at run time. The channel asks for master port 8,
// which the board (at most 8 links, 0 to 7) refuses: the path finds no camera,
// and the closed channel answers every request with -4.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "board_library.h"
#include "camera_config.h"
#include "shared_state.h"
#include "win32/registry.h"

using namespace sensorpanel;

TEST(CxpChannel, BoardPortsAreFoundButOpenNoCamera) {
  const std::string install = std::string(std::getenv("VORN_DATA_DIR")) + "/install";
  std::filesystem::create_directories(install + "/Drivers/Grabcore/x86");
  std::filesystem::copy_file(GRABCORE_LIBRARY, install + "/Drivers/Grabcore/x86/libGrabcore.so",
                             std::filesystem::copy_options::overwrite_existing);
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ,
                         install.c_str(), static_cast<win32::DWORD>(install.size() + 1));
  ASSERT_EQ(LoadBoardLibrary(), 1);

  SensorpanelState app;
  unsigned count = 0;
  Board().GetBoardCount(2, &count);
  for (unsigned i = 0; i < count; ++i) {
    char name[128] = {};
    unsigned size = sizeof name;
    Board().GetBoardName(2, i, name, &size);
    if (std::strstr(name, "CXP")) app.m_mapCxpPorts["CXP" + std::to_string(app.m_mapCxpPorts.size())] = int(i);
  }
  ASSERT_EQ(app.m_mapCxpPorts.size(), 1u);

  CMolbCameraConfig_Cam29 channel(&app);
  EXPECT_FALSE(channel.Open("CXP7", 9600));  // no such board
  EXPECT_FALSE(channel.Open("CXP0", 9600));
  EXPECT_FALSE(channel.IsOpen());
  std::unique_ptr<char[]> reply(new char[kReplyBufferSize]());
  EXPECT_EQ(channel.SendAndWait("list", reply.get(), 100), kNotOpen);
  int length = 0;
  EXPECT_EQ(channel.ReadReply(reply.get(), &length, 100), kNotOpen);
  std::string listing = "untouched";
  EXPECT_FALSE(channel.ProbeInfo(&listing));
  EXPECT_EQ(listing, "untouched");
  FreeBoardLibrary();
}
