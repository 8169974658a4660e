// The simulation file and the board fault switches, seen through the driver.
#include <gtest/gtest.h>

#include <cstring>

#include "../../../drivers/tarseldrv/tests/tarsel_test_util.h"
#include "drivers/pcie_abi.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"

using namespace tarseltest;

namespace {

// The text mixes the awkward cases: a setting before any heading, a comment after a value, blanks
// around key and value, and two sections of one kind, which must stay separate boards in file
// order.
TEST(Simulation, ParsesBoardsAndSettings) {
  auto boards = sim::host::ParseSimulation(
      "# comment\nignored = before any board\n[cl]\nports = 2 ; two\n width= 640 \n[cxp]\n[cl]\nfps=12.5\n");
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0].kind, "cl");
  EXPECT_EQ(boards[0].Number("ports", 1), 2);
  EXPECT_EQ(boards[0].Get("width"), "640");
  EXPECT_EQ(boards[1].kind, "cxp");
  EXPECT_EQ(boards[2].Number("fps", 0), 12.5);
  EXPECT_EQ(boards[2].Number("missing", 7), 7);
}

TEST(Simulation, DefaultFileHasASingleAndADualPortBoard) {
  auto paths = BoardPaths();
  ASSERT_GE(paths.size(), 2u);
  // An unknown kind is refused with null.
  EXPECT_EQ(sim::host::DeviceHost::Instance().AddBoard({"nosuchkind", {}}), nullptr);
  for (int i = 0; i < 2; ++i) {
    Channel cm(paths[i] + ZUN_CL_CONTROL_MANAGER);
    // Starts at a value neither board reports, so a call that succeeds without filling it fails
    // the comparison with 0 or 1.
    uint32_t type = 9;
    ASSERT_TRUE(cm.Ioctl(IOCTL_ZUNTARSEL_FIRMWARE_TYPE, nullptr, 0, &type, 4).ok);
    EXPECT_EQ(type, static_cast<uint32_t>(i));
  }
}

// The CoaXPress and 10-GigE Vision sections are published under their
// drivers' interface classes and answer on their channel files.
TEST(Simulation, DefaultFileHasBoardsOfThePcieFamilies) {
  BoardPaths();  // starts the host
  struct Row {
    const char* kind;
    const char* guid;
  } rows[] = {{"cxp", kCxpInterfaceGuid}, {"nlg", kNlgInterfaceGuid}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(sim::host::DeviceHost::Instance().Boards(r.kind).size(), 1u);
    auto paths = BoardPaths(*ParseGuid(r.guid));
    ASSERT_EQ(paths.size(), 1u);
    const std::string channel = paths[0] + "\\control_port_0";
    // The handle stays open through the second open below, which must fail even though it asks for
    // less access and offers sharing.
    HANDLE h = CreateFileA(channel.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint32_t state = 0;
    DWORD n = 0;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_ZUNPCIE_GET_PCIE_LINK_STATE, nullptr, 0, &state, 4, &n, nullptr));
    EXPECT_EQ(state, 0x1082u);
    // One holder per channel file.
    EXPECT_EQ(CreateFileA(channel.c_str(), GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
}

// One board with a fault switch, opened on its stream channel.
class FaultTest : public ::testing::Test {
 protected:
  // Adds a 1024 by 64 board at 200 frames per second with one extra setting. The host is started
  // first, and the new board is taken to be the last path listed.
  void Add(const std::string& key, const std::string& value) {
    BoardPaths();
    board_ = static_cast<sim::cl::Board*>(
        sim::host::DeviceHost::Instance().AddBoard({"cl", {{key, value}, {"width", "1024"}, {"height", "64"}, {"fps", "200"}}}));
    ASSERT_NE(board_, nullptr);
    path_ = BoardPaths().back();
    stream_ = std::make_unique<Channel>(path_ + ZUN_CL_STREAM_PORT_0);
    stream_->SetItem(ZUN_ITEM_REGISTER_DELAY, 1);
  }
  void TearDown() override {
    // The channel is closed before its board is removed.
    stream_.reset();
    if (board_) sim::host::DeviceHost::Instance().RemoveBoard(board_);
  }
  // Restarts the device through the class installer; true when it restarted.
  bool Restart() {
    // Closes the test's own handle first, since an open handle can keep a device from restarting
    // and leave it asking for a reboot, which counts as failure below.
    stream_.reset();
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_ZUNTARSEL, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{sizeof data};
    SP_DEVINFO_DATA info{sizeof info};
    std::vector<char> buf(512);
    auto* d = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    // The size of the fixed structure, not of the 512-byte buffer, as SetupAPI requires.
    d->cbSize = sizeof *d;
    bool found = false;
    // The detail call also fills the device info, so stopping at the matching path leaves it
    // describing the board to restart.
    for (DWORD i = 0; !found && SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_ZUNTARSEL, i, &data); ++i)
      found = SetupDiGetDeviceInterfaceDetailA(set, &data, d, 512, nullptr, &info) && path_ == d->DevicePath;
    SP_PROPCHANGE_PARAMS p{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE, DICS_FLAG_CONFIGSPECIFIC, 0};
    bool ok = found && SetupDiSetClassInstallParamsA(set, &info, &p.ClassInstallHeader, sizeof p) &&
              SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &info);
    SP_DEVINSTALL_PARAMS_A ip{};
    ip.cbSize = sizeof ip;
    ok = ok && SetupDiGetDeviceInstallParamsA(set, &info, &ip) && !(ip.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT));
    SetupDiDestroyDeviceInfoList(set);
    // Reopened whether or not the restart worked, so the old channel object is never used again.
    stream_ = std::make_unique<Channel>(path_ + ZUN_CL_STREAM_PORT_0);
    return ok;
  }
  sim::cl::Board* board_ = nullptr;
  std::string path_;
  std::unique_ptr<Channel> stream_;
};

TEST_F(FaultTest, AllOnesUntilRestart) {
  Add("fault.all_ones", "1");
  EXPECT_EQ(stream_->ReadRegister(1, 0), 0xFFFFFFFFu);
  uint8_t cfg[256];
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_PCI_CONFIGURATION, nullptr, 0, cfg, 256).ok);
  // Offset 4 of PCI configuration space is the command register; mask 6 covers memory space (bit
  // 1) and bus mastering (bit 2).
  EXPECT_EQ(cfg[4] & 6, 0) << "the command word lost its enables";
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_CHECK_DEVICE, nullptr, 0, nullptr, 0).ok);
  ASSERT_TRUE(Restart());
  // The same register that read as all ones now gives a real value, so the restart ended the
  // fault.
  EXPECT_EQ(stream_->ReadRegister(1, 0), 0x434C0001u);
}

TEST_F(FaultTest, NarrowLinkUntilRetrainedAndRestarted) {
  Add("fault.narrow_link", "1");
  // Bits 4 to 9 of the PCI Express link status hold the negotiated width, so 0x40 means four lanes
  // and anything below it is narrower.
  EXPECT_LT(stream_->Item(ZUN_ITEM_LINK_STATUS) & 0x3F0, 0x40u);
  // The register write comes before the restart; the test expects full width only after both.
  ASSERT_TRUE(stream_->WriteRegister(1, 0x18C, 1));
  ASSERT_TRUE(Restart());
  EXPECT_EQ(stream_->Item(ZUN_ITEM_LINK_STATUS) & 0x3F0, 0x40u);
}

TEST_F(FaultTest, WrongDriverVersion) {
  Add("fault.wrong_driver_version", "1");
  EXPECT_NE(stream_->Item(ZUN_ITEM_CURRENT_VERSION), ZUNTARSEL_DRIVER_VERSION);
}

TEST_F(FaultTest, MissedTransfersReachTheHeader) {
  Add("fault.missed_transfers", "5");
  stream_->Item(ZUN_ITEM_CURRENT_VERSION);
  stream_->ProgramBlocks(1);
  std::vector<uint8_t> frame(1024 * 64);
  // The descriptor takes the address of this variable, not of the frame: it points to a list of
  // buffer addresses, here with one entry.
  uint64_t address = reinterpret_cast<uintptr_t>(frame.data());
  ZUN_USER_BUFFER_DESC d{1024, 64, 1, 1, reinterpret_cast<uintptr_t>(&address)};
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).ok);
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0).ok);
  // The copy below needs a finished frame, so the test waits for one first.
  ASSERT_TRUE(board_->WaitFrames(0, 1, 5000));
  ZUN_COPY_REQUEST c{0, 0, 1024 * 64};
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &c, sizeof c, nullptr, 0).ok);
  EXPECT_EQ(stream_->Item(ZUN_ITEM_MISSED_TRANSFERS), 5u);
}

TEST_F(FaultTest, StalledCameraSendsNothing) {
  Add("fault.stalled_camera", "1");
  stream_->ProgramBlocks(1);
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0).ok);
  EXPECT_FALSE(board_->WaitFrames(0, 1, 100));
  // The transfer started above is still running, so frames must arrive without a second start.
  board_->SetStalled(false);
  EXPECT_TRUE(board_->WaitFrames(0, 1, 5000));
}

}  // namespace
