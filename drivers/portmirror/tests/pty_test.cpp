#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/file.h"

using namespace win32;

namespace {
// A serial program of its own (Python termios) on the port's pty link,
// talking to the same camera through the driver and the board.
TEST(PortmirrorPty, IndependentClientReachesTheCamera) {
  EnsureDeviceHostStarted();
  std::string link = sim::host::PtyLinkPath(sim::host::kFirstSimulatedCom);
  std::string script =
      "import os,sys,termios,tty,time\n"
      "fd=os.open(sys.argv[1],os.O_RDWR|os.O_NOCTTY)\n"
      "tty.setraw(fd)\n"
      "a=termios.tcgetattr(fd); a[4]=a[5]=termios.B9600; termios.tcsetattr(fd,termios.TCSANOW,a)\n"
      "time.sleep(0.1)\n"
      "os.write(fd,b'gain\\r')\n"
      "got=b''; end=time.time()+5\n"
      "while len(got)<15 and time.time()<end:\n"
      "  import select\n"
      "  if select.select([fd],[],[],0.1)[0]: got+=os.read(fd,64)\n"
      "sys.exit(0 if got==b'gain=1.50\\r>Ok\\r' else 1)\n";
  std::string path = RuntimeDirectory() + "/pty_client.py";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string cmd = "python3 " + path + " " + link;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // The rate set on the pty reached the board's UART (code 3: 9600).
  auto boards = sim::host::DeviceHost::Instance().Boards("cl");
  ASSERT_FALSE(boards.empty());
  EXPECT_EQ(static_cast<sim::cl::Board*>(boards[0])->LastBaudCode(0), 3u);
}
}  // namespace
