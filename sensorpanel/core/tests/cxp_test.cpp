// The CoaXPress path of the channel on the simulated CoaXPress board, through
// the board library bound at run time. The channel asks for master port 8,
// which the board (at most 8 links, 0 to 7) refuses: on its own the path finds
// no camera, and the closed channel answers every request with -4. The
// library then answers with a board of that index the process has opened
// already: with the board open on link 0 the channel opens, but the board
// refuses every UART read and write, so no camera on that link answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "board_library.h"
#include "camera_config.h"
#include "camera_fixture.h"
#include "command_service.h"
#include "protocol.h"
#include "service_fixture.h"
#include "shared_state.h"
#include "sim/cxp_host.h"
#include "sim/host/device_host.h"
#include "win32/file.h"
#include "win32/registry.h"

using namespace sensorpanel;

namespace {

// Grabcore from the workbench's folder, as the program binds it. Each case's
// process has its own registry, installation and folder for the boards'
// cross-process locks.
void BindBoardLibrary() {
  const std::string own = "/" + std::to_string(getpid());
  for (const char* folder : {"VORN_RUNTIME_DIR", "VORN_DATA_DIR"}) {
    const std::string path = std::getenv(folder) + own;
    std::filesystem::create_directories(path);
    setenv(folder, path.c_str(), 1);
  }
  setenv("VORN_REGISTRY_FILE", (std::string(std::getenv("VORN_DATA_DIR")) + "/registry.dat").c_str(), 1);
  const std::string install = std::string(std::getenv("VORN_DATA_DIR")) + "/install";
  std::filesystem::create_directories(install + "/Drivers/Grabcore/x86");
  std::filesystem::copy_file(GRABCORE_LIBRARY, install + "/Drivers/Grabcore/x86/libGrabcore.so",
                             std::filesystem::copy_options::overwrite_existing);
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ,
                         install.c_str(), static_cast<win32::DWORD>(install.size() + 1));
  ASSERT_EQ(LoadBoardLibrary(), 1);
}

// The scan's record of the CoaXPress boards: "CXP0" ... by global index.
void FindCxpPorts(SensorpanelState* app) {
  unsigned count = 0;
  Board().GetBoardCount(2, &count);
  for (unsigned i = 0; i < count; ++i) {
    char name[128] = {};
    unsigned size = sizeof name;
    Board().GetBoardName(2, i, name, &size);
    if (std::strstr(name, "CXP")) app->m_mapCxpPorts["CXP" + std::to_string(app->m_mapCxpPorts.size())] = int(i);
  }
}

}  // namespace

TEST(CxpChannel, BoardPortsAreFoundButOpenNoCamera) {
  BindBoardLibrary();
  SensorpanelState app;
  FindCxpPorts(&app);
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

namespace {

struct CxpCameraTest : ::testing::Test {
  void SetUp() override {
    BindBoardLibrary();
    win32::EnsureDeviceHostStarted();
    const std::vector<kernel::BusDevice*> boards = sim::host::DeviceHost::Instance().Boards("cxp");
    ASSERT_EQ(boards.size(), 1u);
    board = &static_cast<sim::CxpBackend&>(static_cast<standin::PcieBusBoard*>(boards[0])->Backend()).Board();
    FindCxpPorts(&app);
    ASSERT_EQ(app.m_mapCxpPorts.size(), 1u);
    app.m_pReplyBuffer.reset(new char[kReplyBufferSize]());
    app.m_pCameraConfig = CreateCameraConfig("QE12KCL-123KM", &app);
  }
  void TearDown() override {
    CMolbCameraConfig::SetMessagePump(nullptr);
    if (app.m_pCameraConfig) app.m_pCameraConfig->Close();
    FreeBoardLibrary();
  }
  // The camera on link 0, and the board opened there; the channel's open then
  // shares the board.
  void Attach(std::shared_ptr<sim::SerialPeer> camera) {
    board->AttachUartPeer(0, std::move(camera));
    OpenLinkZero();
    ASSERT_TRUE(app.m_pCameraConfig->Open("CXP0", 9600));
  }
  void OpenLinkZero() {
    VORN_OPEN_INFO info{};
    info.words[0] = static_cast<uint32_t>(app.m_mapCxpPorts["CXP0"]);
    ASSERT_NE(Board().OpenCXP(2, info.words[0], info), reinterpret_cast<void*>(-1));
  }
  std::string Send(const char* command, int waitMs, int* status) {
    std::memset(app.m_pReplyBuffer.get(), 0, kReplyBufferSize);
    *status = app.m_pCameraConfig->SendAndWait(command, app.m_pReplyBuffer.get(), waitMs);
    return app.m_pReplyBuffer.get();
  }
  std::string Read(int waitMs, int* status) {
    std::memset(app.m_pReplyBuffer.get(), 0, kReplyBufferSize);
    int length = 0;
    *status = app.m_pCameraConfig->ReadReply(app.m_pReplyBuffer.get(), &length, waitMs);
    EXPECT_EQ(length, static_cast<int>(std::strlen(app.m_pReplyBuffer.get())));
    return app.m_pReplyBuffer.get();
  }

  SensorpanelState app;
  sim::CxpBoardSim* board = nullptr;
};

TEST_F(CxpCameraTest, TheOpenChannelReachesNoCamera) {
  auto camera = std::make_shared<sim::CommandCamera>(test::PtyCamera::Load(test::TypeFile("family24"), 0));
  Attach(camera);
  EXPECT_TRUE(app.m_pCameraConfig->IsOpen());
  int status = 1;
  EXPECT_EQ(Send("gain", 2000, &status), "");
  EXPECT_EQ(status, kCxpWriteFailed);
  EXPECT_EQ(app.m_pCameraConfig->WriteRaw("x", 1), kBusy);
  std::string rest = Read(100, &status);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(status, kTimeOut);

  // The scan's probe, on a plain channel of its own: its listing query ends
  // without an answer and leaves the listing as it was.
  app.m_pCameraConfig->Close();  // the board closes with it
  OpenLinkZero();
  CMolbCameraConfig probe(&app);
  ASSERT_TRUE(probe.Open("CXP0", 9600));
  std::string listing = "untouched";
  EXPECT_TRUE(probe.ProbeInfo(&listing));
  EXPECT_EQ(listing, "untouched");
  probe.Close();
  EXPECT_TRUE(camera->CommandLog().empty());
}

}  // namespace
