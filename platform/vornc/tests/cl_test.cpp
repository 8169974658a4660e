// Camera Link cameras behind the simulated boards: the universal serial
// library finds the boards' ports through the board vendor library, the
// CLProtocol module probes them, and features go through Aravis' GenICam
// engine as register accesses the module turns into the cameras' serial
// commands, which each simulated camera logs. Every case runs in a process of
// its own; the first device enumeration starts the boards of the file below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vornc/vornc.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

void SetString(const char* key, const char* name, const std::string& value) {
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, key, name, win32::REG_SZ, value.c_str(),
                         static_cast<win32::DWORD>(value.size() + 1));
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ClCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(std::getenv("VORN_BINARY_DIR")) / "testroot" / "vornc_cl_test" / info->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
    // A registry of the case's own: cases run side by side and one of them
    // takes the serial library away.
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
    // The camera library's copy of the serial library and the module with its descriptions.
    fs::create_directories(root_ / "vornc" / "Bin" / "Com" / "Win32");
    fs::create_symlink(WIREHUB_FILE, root_ / "vornc" / "Bin" / "Com" / "Win32" / "libWirehub.so");
    const fs::path clp = root_ / "genicam" / "CLProtocol";
    fs::create_directories(clp / "x64");
    fs::create_symlink(REGBRIDGE_FILE, clp / "x64" / "libRegbridge.so");
    for (const auto& d : fs::directory_iterator(fs::path(std::getenv("VORN_SOURCE_DIR")) / "regbridge" / "descriptions"))
      fs::copy_file(d.path(), clp / d.path().filename());
    SetString(kEnvironmentKey, "VORNC_ROOT", (root_ / "vornc").string());
    SetString(kEnvironmentKey, "VORNC_GENICAM_ROOT", (root_ / "genicam").string());
    SetString("Software\\CameraLink", "CLSERIALPATH", WIREMAKER_FOLDER);
    // Two boards: the line-scan camera alone, the area-scan camera beside a
    // port that only echoes (no camera answers there).
    std::ofstream(root_ / "cl.sim") << "[cl]\nports = 1\nserial = camera:vcl4k\nport0.serial_log = "
                                    << (root_ / "vcl4k.log").string()
                                    << "\n\n[cl]\nports = 2\nport0.serial = camera:vca2m\nport1.serial = echo\n"
                                    << "port0.serial_log = " << (root_ / "vca2m.log").string() << "\n";
    setenv("VORN_SIM_FILE", (root_ / "cl.sim").c_str(), 1);
    ASSERT_EQ(ZunManInitialize(), ZUN_OK);
  }
  void TearDown() override { ZunManTerminate(); }

  // The library's indexes of the Camera Link devices, in scan order.
  std::vector<uint32_t> ClDevices() {
    uint32_t count = 0;
    EXPECT_EQ(ZunManGetDeviceCount(&count), ZUN_OK);
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < count; ++i) {
      ZUN_DEVICE_INFO info{};
      EXPECT_EQ(ZunManGetDeviceInfo(i, &info), ZUN_OK);
      if (std::string(info.interfaceType) == "CameraLink") found.push_back(i);
    }
    return found;
  }

  std::string Text(ZUN_DEVICE device, const char* name) {
    char text[128] = {};
    uint32_t size = sizeof text;
    EXPECT_EQ(ZunDevToString(device, name, text, &size), ZUN_OK) << name;
    return text;
  }

  fs::path root_;
};

TEST_F(ClCamera, ScanListsTheProbedCamerasWithTheirBoardAndPort) {
  const std::vector<uint32_t> cl = ClDevices();
  ASSERT_EQ(cl.size(), 2u);
  struct Expected {
    const char* model;
    int32_t board;
    const char* port;
    uint32_t baud;
  } const expected[] = {{"VCL4K-L", 0, "Port10", 9600}, {"VCA2M-C", 1, "Port11", 115200}};
  for (size_t k = 0; k < cl.size(); ++k) {
    ZUN_DEVICE_INFO info{};
    ZUN_CL_DEVICE_INFO link{};
    ASSERT_EQ(ZunManGetDeviceInfo(cl[k], &info), ZUN_OK);
    ASSERT_EQ(ZunManGetCLDeviceInfo(cl[k], &link), ZUN_OK);
    EXPECT_STREQ(info.model, expected[k].model);
    EXPECT_EQ(link.boardIndex, expected[k].board) << expected[k].model;
    EXPECT_EQ(link.connection, 0);
    EXPECT_STREQ(link.portName, expected[k].port);
    EXPECT_EQ(link.baudRate, expected[k].baud) << expected[k].model;
    ZUN_GIGE_DEVICE_INFO gige{};
    EXPECT_NE(ZunManGetGigEDeviceInfo(cl[k], &gige), ZUN_OK);
  }
  // The scan probed each camera once and left their ports free.
  EXPECT_EQ(Lines(root_ / "vcl4k.log"), std::vector<std::string>{"list"});
  EXPECT_EQ(Lines(root_ / "vca2m.log"), std::vector<std::string>{"list"});
}

TEST_F(ClCamera, FeaturesReadAndWriteAsTheCamerasSerialCommands) {
  const std::vector<uint32_t> cl = ClDevices();
  ASSERT_FALSE(cl.empty());
  ZUN_DEVICE device = nullptr;
  ASSERT_EQ(ZunDevOpen(cl[0], 4, &device), ZUN_OK);
  uint32_t features = 0, streams = 1;
  ASSERT_EQ(ZunDevGetFeatureCount(device, &features), ZUN_OK);
  EXPECT_EQ(features, 10u);
  EXPECT_EQ(ZunDevGetStreamCount(device, &streams), ZUN_OK);
  EXPECT_EQ(streams, 0u);  // images come through the board

  EXPECT_EQ(Text(device, "DeviceModelName"), "VCL4K-L");
  EXPECT_EQ(Text(device, "DeviceVersion"), "2.3.1");
  ZUN_FEATURE exposure = nullptr, gain = nullptr, trigger = nullptr, temperature = nullptr, ffc = nullptr;
  ASSERT_EQ(ZunDevAllocFeature(device, "ExposureTime", &exposure), ZUN_OK);
  ASSERT_EQ(ZunDevAllocFeature(device, "Gain", &gain), ZUN_OK);
  ASSERT_EQ(ZunDevAllocFeature(device, "TriggerMode", &trigger), ZUN_OK);
  ASSERT_EQ(ZunDevAllocFeature(device, "DeviceTemperature", &temperature), ZUN_OK);
  ASSERT_EQ(ZunDevAllocFeature(device, "FlatFieldCalibrate", &ffc), ZUN_OK);
  int64_t value = 0;
  double real = 0;
  EXPECT_EQ(ZunFeatureGetInt64(exposure, &value), ZUN_OK);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(ZunFeatureSetInt64(exposure, 2500), ZUN_OK);
  EXPECT_EQ(ZunFeatureGetInt64(exposure, &value), ZUN_OK);
  EXPECT_EQ(value, 2500);
  EXPECT_EQ(Text(device, "ExposureTimeMs"), "2.5");  // the module's formula over the register
  EXPECT_EQ(ZunFeatureSetDouble(gain, 2.0), ZUN_OK);
  EXPECT_EQ(ZunFeatureGetDouble(gain, &real), ZUN_OK);
  EXPECT_EQ(real, 2.0);
  // Refused by the camera: beyond its bounds, then while the trigger mode locks it.
  EXPECT_NE(ZunFeatureSetInt64(exposure, 200000), ZUN_OK);
  EXPECT_EQ(ZunFeatureFromString(trigger, "Mode2"), ZUN_OK);
  EXPECT_NE(ZunFeatureSetInt64(exposure, 3000), ZUN_OK);
  EXPECT_EQ(ZunFeatureFromString(trigger, "Mode0"), ZUN_OK);
  EXPECT_EQ(ZunFeatureGetInt64(exposure, &value), ZUN_OK);
  EXPECT_EQ(value, 2500);
  EXPECT_EQ(ZunFeatureGetDouble(temperature, &real), ZUN_OK);
  EXPECT_EQ(real, 41.5);
  EXPECT_NE(ZunFeatureSetDouble(temperature, 20.0), ZUN_OK);  // read-only: nothing is sent
  EXPECT_EQ(ZunFeatureExecuteCommand(ffc), ZUN_OK);
  for (ZUN_FEATURE f : {exposure, gain, trigger, temperature, ffc}) ZunDevFreeFeature(f);

  // The serial text channel is the camera's port.
  const char command[] = "test\r";
  EXPECT_EQ(ZunDevSerialPortWrite(device, command, sizeof command - 1, 100), ZUN_OK);
  std::string reply;
  for (int i = 0; i < 50 && reply.find(">Ok") == std::string::npos; ++i) {
    char chunk[64] = {};
    uint32_t size = sizeof chunk;
    ASSERT_EQ(ZunDevSerialPortRead(device, chunk, &size, 100), ZUN_OK);
    reply.append(chunk, size);
  }
  EXPECT_NE(reply.find("test=0\r>Ok"), std::string::npos) << reply;
  EXPECT_EQ(ZunDevClose(device), ZUN_OK);

  EXPECT_EQ(Lines(root_ / "vcl4k.log"),
            (std::vector<std::string>{"list", "list", "tprd=2500", "gain=2.000000", "tprd=200000", "sync=2",
                                      "tprd=3000", "sync=0", "temp", "ffcs=1", "test"}));
}

TEST_F(ClCamera, AnOpenCameraHoldsItsPort) {
  const std::vector<uint32_t> cl = ClDevices();
  ASSERT_EQ(cl.size(), 2u);
  ZUN_DEVICE first = nullptr, again = nullptr;
  ASSERT_EQ(ZunDevOpen(cl[1], 4, &first), ZUN_OK);
  // The port is held by the open device.
  EXPECT_NE(ZunDevOpen(cl[1], 4, &again), ZUN_OK);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(Text(first, "DeviceModelName"), "VCA2M-C");
  EXPECT_EQ(ZunDevClose(first), ZUN_OK);
  ASSERT_EQ(ZunDevOpen(cl[1], 4, &again), ZUN_OK);
  EXPECT_EQ(ZunDevClose(again), ZUN_OK);
}

// Without the serial library in the camera library's folder there is no
// Camera Link path: the scan lists none and the other transports still scan.
TEST_F(ClCamera, WithoutTheSerialLibraryNoCameraIsListed) {
  fs::remove(root_ / "vornc" / "Bin" / "Com" / "Win32" / "libWirehub.so");
  EXPECT_TRUE(ClDevices().empty());
  ZUN_CL_DEVICE_INFO link{};
  EXPECT_NE(ZunManGetCLDeviceInfo(1000, &link), ZUN_OK);
  EXPECT_NE(ZunManGetCLDeviceInfo(0, nullptr), ZUN_OK);
}

}  // namespace
