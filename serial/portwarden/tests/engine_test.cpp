// The port engine on the simulated machine: creation and removal of port
// devices, renumbering with its refusals, the database rebuild and the probe.
#include <fstream>

#include "port_fixture.h"

namespace portwarden::test {
namespace {

const std::string kPcieId = "*ZUNVC";

TEST_F(PortMachine, HostPortsArePortmirrorDevicesClaimedInTheDatabase) {
  EXPECT_EQ(DevicesOf(kPcieId), (std::vector<int>{10, 11, 12}));
  for (int n : {10, 11, 12}) {
    EXPECT_TRUE(Claimed(n)) << n;
    EXPECT_EQ(ProbePort(n), kPortFree) << n;
  }
}

TEST_F(PortMachine, InstallGivesTheFirstFreeNumberAndRemovalTakesItBack) {
  ASSERT_EQ(ComDBClaimPort(db_, 1, FALSE, nullptr), ERROR_SUCCESS);  // reserved, no port
  int com = 0;
  BOOL restart = FALSE;
  ASSERT_EQ(InstallVirtualPort(&com, &restart, kBoardTypePcie), kSuccess);
  EXPECT_EQ(com, 2);
  EXPECT_FALSE(restart);
  EXPECT_TRUE(Claimed(2));
  EXPECT_EQ(ProbePort(2), kPortFree);
  EXPECT_EQ(DevicesOf(kPcieId), (std::vector<int>{10, 11, 12, 2}));
  const std::string instance = DeviceInstanceKey("ROOT\\PORTS\\0003");
  EXPECT_EQ(RegText(instance + "\\Device Parameters", "PortName"), "COM2");
  EXPECT_EQ(RegText(instance, "FriendlyName"), "PCIe Camera Link Serial Port (COM2)");

  // A held port is not removed; a free one is, with its claim and its key.
  HANDLE held = Hold(2);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProbePort(2), kPortHeld);
  EXPECT_EQ(RemoveVirtualPorts(db_, &restart, kBoardTypePcie, 2), kPortInUse);
  CloseHandle(held);
  EXPECT_EQ(RemoveVirtualPorts(db_, &restart, kBoardTypePcie, 2), kSuccess);
  EXPECT_EQ(ProbePort(2), kPortAbsent);
  EXPECT_FALSE(Claimed(2));
  EXPECT_EQ(RegText(instance, "FriendlyName"), "<none>");
  EXPECT_EQ(DevicesOf(kPcieId), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(RemoveVirtualPorts(db_, &restart, kBoardTypePcie, 2), kRemoveFailed);  // nothing left to remove
  EXPECT_EQ(RemoveVirtualPorts(db_, &restart, kBoardTypeUsb3, 0), kRemoveFailed);
}

TEST_F(PortMachine, RemovingNumberZeroRemovesEveryDeviceOfTheType) {
  BOOL restart = FALSE;
  EXPECT_EQ(RemoveVirtualPorts(db_, &restart, kBoardTypePcie, 0), kSuccess);
  EXPECT_TRUE(DevicesOf(kPcieId).empty());
  for (int n : {10, 11, 12}) EXPECT_FALSE(Exists(n)) << n;
}

TEST_F(PortMachine, InstallFailuresLeaveNoDevice) {
  int com = 0;
  BOOL restart = FALSE;
  // A driver package whose service is not there: the device does not start.
  std::string inf = install_ + "/Drivers/CameraLinkCom/Portmirror.inf";
  std::ofstream(inf) << "[Version]\nClass=Ports\nClassGuid={4D36E978-E325-11CE-BFC1-08002BE10318}\n"
                        "[Manufacturer]\nM=Models\n[Models]\nPort=Install,*ZUNVC\n"
                        "[Install.Services]\nAddService=NoSuchDriver,2,S\n";
  EXPECT_EQ(InstallVirtualPort(&com, &restart, kBoardTypePcie), kInstallFailed);
  EXPECT_EQ(DevicesOf(kPcieId), (std::vector<int>{10, 11, 12}));
  std::ofstream(inf) << "[Version]\nSignature=x\n";  // no class
  EXPECT_EQ(InstallVirtualPort(&com, &restart, kBoardTypePcie), kInfBroken);
  DropDirectory();
  EXPECT_EQ(InstallVirtualPort(&com, &restart, kBoardTypePcie), kInfBroken);
  EXPECT_EQ(com, 0);
}

TEST_F(PortMachine, RenumberRefusals) {
  ASSERT_EQ(ComDBClaimPort(db_, 7, FALSE, nullptr), ERROR_SUCCESS);
  struct Case {
    int from, to, result;
  } cases[] = {
      {10, 10, kSuccess},     {10, 0, kNoNewNumber}, {10, 257, kChangeFailed},
      {99, 5, kChangeFailed},  // no device has COM99
      {10, 11, kPortInUse},    // the port exists
      {10, 7, kPortInUse},     // the database holds it
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChangeVirtualPortNumber(db_, c.from, c.to, kBoardTypePcie), c.result) << c.from << "->" << c.to;
  // A program holds the old port: its name cannot move.
  HANDLE held = Hold(10);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ChangeVirtualPortNumber(db_, 10, 5, kBoardTypePcie), kPortInUse);
  CloseHandle(held);
  // Nothing changed on the way.
  EXPECT_EQ(DevicesOf(kPcieId), (std::vector<int>{10, 11, 12}));
  EXPECT_TRUE(Claimed(10));
  EXPECT_FALSE(Claimed(5));
}

TEST_F(PortMachine, RenumberMovesTheDevice) {
  ASSERT_EQ(ChangeVirtualPortNumber(db_, 10, 5, kBoardTypePcie), kSuccess);
  EXPECT_EQ(DevicesOf(kPcieId), (std::vector<int>{5, 11, 12}));
  EXPECT_EQ(ProbePort(5), kPortFree);
  EXPECT_EQ(ProbePort(10), kPortAbsent);
  EXPECT_TRUE(Claimed(5));
  EXPECT_FALSE(Claimed(10));
  const std::string instance = DeviceInstanceKey("ROOT\\PORTS\\0000");
  EXPECT_EQ(RegText(instance + "\\Device Parameters", "PortName"), "COM5");
  EXPECT_EQ(RegText(instance, "FriendlyName"), "PCIe Camera Link Serial Port (COM5)");
  // The restarted driver's entry in the device map names the new port.
  bool mapped = false;
  for (int d = 0; d < 8; ++d)
    mapped |= RegText("HARDWARE\\DEVICEMAP\\SERIALCOMM", ("\\Device\\QzPCIESerialUser" + std::to_string(d)).c_str()) ==
              "COM5";
  EXPECT_TRUE(mapped);
}

TEST_F(PortMachine, RenumberThatFailsLateReportsFailure) {
  // The driver package lost its model: the reinstall after the move fails.
  std::ofstream(install_ + "/Drivers/CameraLinkCom/Portmirror.inf")
      << "[Version]\nClass=Ports\nClassGuid={4D36E978-E325-11CE-BFC1-08002BE10318}\n";
  EXPECT_EQ(ChangeVirtualPortNumber(db_, 10, 5, kBoardTypePcie), kChangeFailed);
  EXPECT_EQ(ProbePort(5), kPortFree);  // the parts that ran stay done
  // Without an installation folder the reinstall cannot even start.
  DropDirectory();
  EXPECT_EQ(ChangeVirtualPortNumber(db_, 11, 6, kBoardTypePcie), kInfBroken);
}

TEST_F(PortMachine, RebuildWritesThePortsPresentOnly) {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kComNameArbiterKey);
  ComDBClose(db_);
  ASSERT_EQ(ComDBOpen(&db_), ERROR_SUCCESS);
  ASSERT_TRUE(RebuildComDatabase());
  BYTE bits[32] = {};
  DWORD size = sizeof bits;
  ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, kComNameArbiterKey, kComDbValue, RRF_RT_REG_BINARY, nullptr, bits,
                         &size),
            ERROR_SUCCESS);
  ASSERT_EQ(size, 32u);
  EXPECT_EQ(bits[0], 0x00);
  EXPECT_EQ(bits[1], 0x0E);  // COM10, COM11, COM12
  // A number claimed for a port that is absent now loses its claim.
  ASSERT_EQ(ComDBClaimPort(db_, 200, FALSE, nullptr), ERROR_SUCCESS);
  ASSERT_TRUE(Claimed(200));
  ASSERT_TRUE(RebuildComDatabase());
  EXPECT_FALSE(Claimed(200));
  EXPECT_TRUE(Claimed(10));
}

TEST_F(PortMachine, ProbeAndInfPath) {
  EXPECT_EQ(ProbePort(0), kNoPortNumber);
  EXPECT_EQ(ProbePort(99), kPortAbsent);
  std::string path;
  ASSERT_EQ(GetDriverInfPath(kBoardTypePcie, &path), kSuccess);
  EXPECT_EQ(path, install_ + "\\Drivers\\CameraLinkCom\\Portmirror.inf");
  ASSERT_EQ(GetDriverInfPath(kBoardTypeUsb3, &path), kSuccess);
  EXPECT_EQ(path, install_ + "\\Drivers\\PortmirrorU30\\ZunUSBSerial_1.inf");
  ASSERT_EQ(GetDriverInfPath(7, &path), kSuccess);
  EXPECT_EQ(path, install_);
  DropDirectory();
  EXPECT_EQ(GetDriverInfPath(kBoardTypePcie, &path), kInfBroken);
}

}  // namespace
}  // namespace portwarden::test
