// The simulated machine of the port tests: the device host's Camera Link
// ports COM10 to COM12 (Portmirror devices "*ZUNVC"), an installation folder
// with the driver's INF, an empty COM-port database beside the host's claims.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "port_engine.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace portwarden::test {

using namespace win32;

inline std::string RegText(const std::string& key, const char* name) {
  char data[256] = {};
  DWORD size = sizeof data;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
    return "<none>";
  return data;
}
inline DWORD RegNumber(const std::string& key, const char* name) {
  DWORD v = 0xFFFFFFFF, size = sizeof v;
  RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size);
  return v;
}

// Cases of one binary run side by side: each takes a registry file and a
// runtime folder of its own, before the device host starts.
inline std::string UseOwnFiles() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string base = std::string(std::getenv("VORN_DATA_DIR")) + "/" + info->test_suite_name() + "." + info->name();
  setenv("VORN_REGISTRY_FILE", (base + ".registry").c_str(), 1);
  setenv("VORN_RUNTIME_DIR", (base + ".run").c_str(), 1);
  return base;
}

class PortMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = UseOwnFiles();
    // What earlier runs left in the registry file goes first.
    for (const char* key : {kComNameArbiterKey, "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS",
                            "SYSTEM\\CurrentControlSet\\Services\\Portmirror",
                            "HARDWARE\\DEVICEMAP\\SERIALCOMM", "SOFTWARE\\MOLB\\Grabstudio"})
      RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
    install_ = base + ".install";
    std::filesystem::create_directories(install_ + "/Drivers/CameraLinkCom");
    std::filesystem::copy_file(std::string(std::getenv("VORN_SOURCE_DIR")) + "/drivers/portmirror/Portmirror.inf",
                               install_ + "/Drivers/CameraLinkCom/Portmirror.inf",
                               std::filesystem::copy_options::overwrite_existing);
    SetDirectory(install_);
    EnsureDeviceHostStarted();
    ASSERT_EQ(ComDBOpen(&db_), ERROR_SUCCESS);
  }
  void TearDown() override { ComDBClose(db_); }

  static void SetDirectory(const std::string& dir) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", REG_SZ, dir.c_str(),
                              static_cast<DWORD>(dir.size() + 1)),
              ERROR_SUCCESS);
  }
  static void DropDirectory() {
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegDeleteValueA(h, "Directory");
    RegCloseKey(h);
  }
  bool Claimed(int n) {
    BYTE usage[kMaxComNumber] = {};
    DWORD reported = 0;
    return ComDBGetCurrentPortUsage(db_, usage, sizeof usage, CDB_REPORT_BYTES, &reported) == ERROR_SUCCESS &&
           usage[n - 1];
  }
  static bool Exists(int n) {
    PortState s = ProbePort(n);
    return s == kPortFree || s == kPortHeld;
  }
  static HANDLE Hold(int n) {
    std::string path = "\\\\.\\COM" + std::to_string(n);
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // The Ports devices of a hardware identifier, by their port numbers.
  static std::vector<int> DevicesOf(const std::string& hardwareId) {
    std::vector<int> numbers;
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &d); ++i) {
      char ids[64] = {};
      if (SetupDiGetDeviceRegistryPropertyA(set, &d, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(ids),
                                            sizeof ids - 1, nullptr) &&
          hardwareId == ids)
        numbers.push_back(GetDevicePortNumber(set, &d));
    }
    SetupDiDestroyDeviceInfoList(set);
    return numbers;
  }

  std::string install_;
  HCOMDB db_ = HCOMDB_INVALID_HANDLE_VALUE;
};

}  // namespace portwarden::test
