// The CoaXPress path of the channel on the simulated CoaXPress board, through
// the board library bound at run time. The channel asks for master port 8,
// which the board (at most 8 links, 0 to 7) refuses: on its own the path finds
// no camera, and the closed channel answers every request with -4. The
// library then answers with a board of that index the process has opened
// already: with the board open on link 0, the channel talks to the camera on
// that link's UART.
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

constexpr uint32_t kUartRxCount = 0x10000 + 0x204;  // link 0's count of bytes waiting from the camera

// A camera that answers "stream" with a progress marker and then keeps
// sending: its bytes stand in the UART while the caller waits, as long as
// TopUp is called and the stream has not reached its limit. Finish ends the
// answer with ">Ok".
class StreamingCamera : public sim::SerialPeer {
 public:
  static constexpr size_t kBlock = 0x8000, kLimit = 0x40000;
  void Receive(const uint8_t* data, size_t length) override {
    line_.append(reinterpret_cast<const char*>(data), length);
    if (line_ == "stream\r") Send(">192\r" + Block());
    if (!line_.empty() && line_.back() == '\r') line_.clear();
  }
  void SetTransmit(Transmit transmit) override { transmit_ = std::move(transmit); }
  void TopUp(uint32_t waiting) {
    if (waiting < kBlock && sent_.size() < kLimit) Send(Block());
  }
  void Finish() { Send(">Ok\r"); }
  const std::string& Sent() const { return sent_; }

 private:
  static std::string Block() {
    std::string block;
    while (block.size() < kBlock) block += "row of a long answer\r";
    return block;
  }
  void Send(const std::string& text) {
    sent_ += text;
    transmit_(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  std::string line_, sent_;
  Transmit transmit_;
};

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

TEST_F(CxpCameraTest, StatusesProgressAndCancelOfTheCoaXPressPath) {
  auto camera = std::make_shared<sim::CommandCamera>(test::PtyCamera::Load(test::TypeFile("family24"), 0));
  Attach(camera);
  int status = 1;
  EXPECT_EQ(Send("gain", 2000, &status), "gain=1.00\r>Ok\r");
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(Send("tprd=5", 2000, &status), ">131\r");
  EXPECT_EQ(status, kComplete);
  // A progress marker completes the wait; the steps after it and ">Ok" are
  // read by the next waits.
  EXPECT_EQ(Send("wbal=1", 2000, &status), ">192\r");
  EXPECT_EQ(status, kComplete);
  std::string rest;
  for (int i = 0; i < 5 && !Contains(rest, ">Ok\r"); ++i) rest += Read(1000, &status);
  EXPECT_EQ(rest, ">193\r>Ok\r");
  EXPECT_EQ(status, kComplete);
  // The command service's stepwise wait, over the board's UART.
  test::RecordingService service(app);
  EXPECT_TRUE(service.SendCommandWithProgress("wbal=1", 1000, 2));
  EXPECT_EQ(service.status, "wbal=1 Success");
  EXPECT_EQ(app.m_pCameraConfig->WriteRaw("x", 1), kBusy);

  // A camera that says nothing: the wait time passes, or a cancel from a
  // window message handled inside the wait ends it.
  camera->SetSwitches({.silent = true});
  EXPECT_EQ(Send("gain", 300, &status), "");
  EXPECT_EQ(status, kTimeOut);
  CMolbCameraConfig::SetMessagePump([&] { app.m_pCameraConfig->CancelWait(); });
  EXPECT_EQ(Send("gain", 60000, &status), "");
  EXPECT_EQ(status, kCancelled);
  CMolbCameraConfig::SetMessagePump(nullptr);
  const std::vector<std::string> log = camera->CommandLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "wbal=1"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "gain"), 3);

  // The scan's probe, on a plain channel of its own: the listing up to its ">Ok".
  camera->SetSwitches({});
  app.m_pCameraConfig->Close();  // the board closes with it
  OpenLinkZero();
  CMolbCameraConfig probe(&app);
  ASSERT_TRUE(probe.Open("CXP0", 9600));
  std::string listing;
  EXPECT_TRUE(probe.ProbeInfo(&listing));
  EXPECT_TRUE(HasKey(listing, "Type")) << listing;
  EXPECT_TRUE(EndsWithMarker(listing, ">Ok")) << listing;
  probe.Close();
  EXPECT_EQ(camera->CommandLog().back(), "list");
}

// The bytes after a progress marker keep coming: the caller's wait ends at the
// marker all the same, and the rest of the answer, read on in the meantime,
// is the next read's, ">Ok" included.
TEST_F(CxpCameraTest, AProgressMarkerEndsTheWaitWhileTheAnswerStreamsOn) {
  auto camera = std::make_shared<StreamingCamera>();
  Attach(camera);
  // What the caller's thread runs while it waits keeps the camera sending.
  CMolbCameraConfig::SetMessagePump([&] { camera->TopUp(board->ReadRegister(2, kUartRxCount)); });
  int status = 1;
  const std::string first = Send("stream", 100, &status);
  CMolbCameraConfig::SetMessagePump(nullptr);
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(first.substr(0, 5), ">192\r");
  EXPECT_LT(first.size(), StreamingCamera::kLimit) << "the wait went on while the answer streamed";
  camera->Finish();
  std::string rest;
  for (int i = 0; i < 5 && !Contains(rest, ">Ok\r"); ++i) rest += Read(2000, &status);
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(first + rest, camera->Sent());
}

}  // namespace
