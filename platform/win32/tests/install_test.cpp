// Device installation: DOS device names, the COM-port database, INF classes,
// root-enumerated devices made through the SetupDi functions, driver
// installation with its COM number, restart and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

#include "win32/comdb.h"
#include "win32/setupapi.h"

using namespace win32;

namespace {

TEST(DosDevices, DefineQueryAndRemove) {
  char target[64];
  EXPECT_EQ(QueryDosDeviceA("TESTDEV1", target, sizeof target), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "TestDev1", "\\Device\\One"));
  // "\Device\One" has 11 characters, and the two NULs bring the count to 13.
  ASSERT_EQ(QueryDosDeviceA("testdev1", target, sizeof target), 13u);  // target, NUL, NUL
  EXPECT_STREQ(target, "\\Device\\One");
  // Twelve bytes would hold the text and one NUL, but the list needs its second NUL as well.
  EXPECT_EQ(QueryDosDeviceA("TESTDEV1", target, 12), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A new definition replaces the old; an exact-match removal needs the target.
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "TESTDEV1", "\\Device\\Two"));
  // The target no longer matches, so the removal fails and leaves the definition for the next call
  // to remove.
  EXPECT_FALSE(DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, "TESTDEV1", "\\Device\\One"));
  EXPECT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, "TESTDEV1", "\\Device\\Two"));
  // Nothing is left to remove: the replaced definition did not come back when the newer one went.
  EXPECT_FALSE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "TESTDEV1", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A device name may not contain a backslash.
  EXPECT_FALSE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "A\\B", "\\Device\\One"));
}

// Every case starts with an empty database and no devices of earlier runs,
// in a registry file of its own (cases run side by side).
class ComDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The file name is built from suite and test name, and is set before the registry calls below
    // so that they work on this test's file. VORN_DATA_DIR must be set in the environment.
    setenv("VORN_REGISTRY_FILE",
           (std::string(std::getenv("VORN_DATA_DIR")) + "/" + info->test_suite_name() + "." + info->name()).c_str(), 1);
    // The results of both deletions are ignored, since the keys need not exist yet.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kComNameArbiterKey);
    // Clearing the old devices makes generated instance names start at 0000 again, which the
    // install test relies on.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS");
    ASSERT_EQ(ComDBOpen(&db_), ERROR_SUCCESS);
  }
  void TearDown() override { ComDBClose(db_); }

  // Reads the bitmap straight from the registry, so the tests see what was stored and not what the
  // database functions report. A failed read gives an empty vector.
  std::vector<BYTE> StoredBitmap() {
    BYTE data[64];
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kComNameArbiterKey, kComDbValue, RRF_RT_REG_BINARY, nullptr, data,
                     &size) != ERROR_SUCCESS)
      return {};
    return std::vector<BYTE>(data, data + size);
  }
  std::string Value(const std::string& key, const char* name) {
    char data[256] = {};
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_ANY, nullptr, data, &size) != ERROR_SUCCESS)
      return "<none>";
    // Takes off one closing NUL only. A plain string comes back bare, while a multi-string keeps
    // the first of its two closing NULs.
    return std::string(data, size && data[size - 1] == 0 ? size - 1 : size);
  }
  HCOMDB db_ = HCOMDB_INVALID_HANDLE_VALUE;
};

TEST_F(ComDatabase, ClaimsAndReleasesBits) {
  EXPECT_EQ(ComDBClaimPort(db_, 1, FALSE, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(ComDBClaimPort(db_, 9, FALSE, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(ComDBClaimPort(db_, 256, FALSE, nullptr), ERROR_SUCCESS);
  std::vector<BYTE> bits = StoredBitmap();
  ASSERT_EQ(bits.size(), 32u);
  // Port n is bit (n - 1) % 8 of byte (n - 1) / 8. Port 1 is bit 0 of byte 0, port 9 is bit 0 of
  // byte 1, and port 256 is bit 7 of byte 31, which reads 0x80.
  EXPECT_EQ(bits[0], 0x01);
  EXPECT_EQ(bits[1], 0x01);
  EXPECT_EQ(bits[31], 0x80);

  BOOL forced = TRUE;
  EXPECT_EQ(ComDBClaimPort(db_, 9, FALSE, &forced), ERROR_SHARING_VIOLATION);
  // Forcing takes a number that is already claimed.
  EXPECT_EQ(ComDBClaimPort(db_, 9, TRUE, &forced), ERROR_SUCCESS);
  EXPECT_TRUE(forced);
  // The numbers just outside 1 to 256 are refused, even when the claim is forced.
  for (DWORD bad : {0u, 257u}) {
    EXPECT_EQ(ComDBClaimPort(db_, bad, TRUE, nullptr), ERROR_INVALID_PARAMETER) << bad;
    EXPECT_EQ(ComDBReleasePort(db_, bad), ERROR_INVALID_PARAMETER) << bad;
  }
  DWORD next = 0;
  EXPECT_EQ(ComDBClaimNextFreePort(db_, &next), ERROR_SUCCESS);
  // The lowest free number is handed out: 1 is taken, so 2 comes next.
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(ComDBReleasePort(db_, 1), ERROR_SUCCESS);

  DWORD ports = 0;
  // Without a buffer the call only reports how many ports the database covers.
  EXPECT_EQ(ComDBGetCurrentPortUsage(db_, nullptr, 0, CDB_REPORT_BYTES, &ports), ERROR_SUCCESS);
  EXPECT_EQ(ports, 256u);
  BYTE usage[256];
  ASSERT_EQ(ComDBGetCurrentPortUsage(db_, usage, sizeof usage, CDB_REPORT_BYTES, &ports), ERROR_SUCCESS);
  std::vector<int> used;
  for (int i = 0; i < 256; ++i)
    if (usage[i]) used.push_back(i + 1);
  // Entry i stands for port i + 1. Port 1 was released and port 2 claimed since the bitmap was
  // first read.
  EXPECT_EQ(used, (std::vector<int>{2, 9, 256}));
  BYTE raw[32];
  ASSERT_EQ(ComDBGetCurrentPortUsage(db_, raw, sizeof raw, CDB_REPORT_BITS, &ports), ERROR_SUCCESS);
  // In the bit form 256 ports fit into 32 bytes; of the first eight only port 2 is set.
  EXPECT_EQ(raw[0], 0x02);
  EXPECT_EQ(ComDBClaimPort(HCOMDB_INVALID_HANDLE_VALUE, 3, FALSE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(ComDatabase, ConcurrentClaimsTakeDistinctNumbers) {
  constexpr int kThreads = 4, kClaims = 16;
  std::vector<std::vector<DWORD>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread opens a handle of its own, so the claims meet in the shared database and not
      // in one handle.
      HCOMDB db;
      ASSERT_EQ(ComDBOpen(&db), ERROR_SUCCESS);
      for (int i = 0; i < kClaims; ++i) {
        DWORD n = 0;
        ASSERT_EQ(ComDBClaimNextFreePort(db, &n), ERROR_SUCCESS);
        // Each thread appends only to its own vector, so no lock is needed; the vectors are read
        // after the join.
        got[t].push_back(n);
      }
      ComDBClose(db);
    });
  for (auto& th : threads) th.join();
  std::set<DWORD> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // The set merges duplicates, so 64 members mean that no number was given out twice.
  EXPECT_EQ(all.size(), size_t(kThreads * kClaims));
  // With 64 distinct numbers starting from 1, a highest value of 64 also proves that none was
  // skipped.
  EXPECT_EQ(*all.rbegin(), DWORD(kThreads * kClaims));
}

// A driver package on disk and a service that counts its starts and stops.
class PortDriver : public ComDatabase {
 protected:
  void SetUp() override {
    // The base goes first, because it selects the registry file and clears it.
    ComDatabase::SetUp();
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("vorn_install_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    inf_ = (dir_ / "port.inf").string();
    // The model line ties *TESTPORT to PortInstall, whose Services section names TestPort. The
    // description is looked up in Strings and later becomes part of the friendly name.
    std::ofstream(inf_) << "; test port driver\n"
                           "[Version]\nSignature=\"$WINDOWS NT$\"\nClass=Ports\n"
                           "ClassGuid={4D36E978-E325-11CE-BFC1-08002BE10318}\n"
                           "[Manufacturer]\n%Maker%=Models,NTamd64\n"
                           "[Models.NTamd64]\n%Desc%=PortInstall,*TESTPORT\n"
                           "[PortInstall.NTamd64.Services]\nAddService=TestPort,0x00000002,Svc\n"
                           "[Strings]\nMaker=\"Maker\"\nDesc=\"Test Serial Port\"\n";
    // Starting the service records the device's hardware key and returns the function that stops
    // it, so starts_ and stops_ give the full history. Both functions hold this.
    RegisterDriverService("TestPort", [this](const std::string& key) -> std::function<void()> {
      starts_.push_back(key);
      return [this] { ++stops_; };
    });
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ComDatabase::TearDown();
  }

  // Makes and registers a root device with the hardware identifier.
  void Create(const char* hardwareId) {
    set_ = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    dev_.cbSize = sizeof dev_;
    // The instance number is generated: the first device becomes ROOT\PORTS\0000, the second 0001.
    ASSERT_TRUE(SetupDiCreateDeviceInfoA(set_, "Ports", &GUID_DEVCLASS_PORTS, nullptr, nullptr, DICD_GENERATE_ID, &dev_));
    // A multi-string ends with two NULs, one for the string and one for the list, and both count
    // in the size passed on.
    std::string ids = std::string(hardwareId) + '\0' + '\0';
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(set_, &dev_, SPDRP_HARDWAREID,
                                                  reinterpret_cast<const BYTE*>(ids.data()),
                                                  static_cast<DWORD>(ids.size())));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set_, &dev_));
  }
  // Removes the device in dev_ and destroys its set, so set_ must not be used afterwards until it
  // is assigned again.
  void Remove() {
    SP_REMOVEDEVICE_PARAMS rp{{sizeof(SP_CLASSINSTALL_HEADER), DIF_REMOVE}, DI_REMOVEDEVICE_GLOBAL, 0};
    ASSERT_TRUE(SetupDiSetClassInstallParamsA(set_, &dev_, &rp.ClassInstallHeader, sizeof rp));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set_, &dev_));
    SetupDiDestroyDeviceInfoList(set_);
  }

  std::filesystem::path dir_;
  std::string inf_;
  std::vector<std::string> starts_;
  int stops_ = 0;
  HDEVINFO set_ = nullptr;
  SP_DEVINFO_DATA dev_{};
};

TEST_F(PortDriver, InfClassAndErrors) {
  GUID guid{};
  char name[MAX_CLASS_NAME_LEN];
  DWORD needed = 0;
  ASSERT_TRUE(SetupDiGetINFClassA(inf_.c_str(), &guid, name, sizeof name, &needed));
  EXPECT_STREQ(name, "Ports");
  // "Ports" and its NUL make 6, so the 5 bytes offered below are one too few.
  EXPECT_EQ(needed, 6u);
  EXPECT_TRUE(guid == GUID_DEVCLASS_PORTS);
  EXPECT_FALSE(SetupDiGetINFClassA(inf_.c_str(), &guid, name, 5, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(SetupDiGetINFClassA((dir_ / "missing.inf").c_str(), &guid, name, sizeof name, &needed));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  GUID list[2];
  // Class names compare without case.
  ASSERT_TRUE(SetupDiClassGuidsFromNameA("PORTS", list, 2, &needed));
  EXPECT_EQ(needed, 1u);
  EXPECT_TRUE(list[0] == GUID_DEVCLASS_PORTS);

  // Driver installation: no model for the identifier, no device, no service.
  BOOL reboot = FALSE;
  EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "*OTHER", inf_.c_str(), 0, &reboot));
  EXPECT_EQ(GetLastError(), ERROR_NO_DRIVER_SELECTED);
  // The model and its service are found here, but no device with this identifier has been created.
  EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "*TESTPORT", inf_.c_str(), 0, &reboot));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
  // Adds a model whose install section has no service. No such device exists either, so the error
  // below shows that the service is checked before the devices.
  std::ofstream(inf_, std::ios::app) << "[Models]\nOther=OtherInstall,*NOSERVICE\n";
  EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "*NOSERVICE", inf_.c_str(), 0, &reboot));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_FALSE(reboot);
}

TEST_F(PortDriver, InstallNumbersRestartsAndRemovesAPort) {
  ASSERT_EQ(ComDBClaimPort(db_, 1, FALSE, nullptr), ERROR_SUCCESS);  // COM1 is taken
  Create("*TESTPORT");
  const std::string instance = DeviceInstanceKey("ROOT\\PORTS\\0000");
  // The expected text is 10 characters long because Value leaves one NUL of the multi-string in
  // place.
  EXPECT_EQ(Value(instance, "HardwareID"), std::string("*TESTPORT\0", 10));
  EXPECT_TRUE(starts_.empty());  // registered, no driver yet

  BOOL reboot = FALSE;
  // The identifier is given in lower case and still matches both the INF and the device.
  ASSERT_TRUE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "*testport", inf_.c_str(), 0, &reboot));
  EXPECT_FALSE(reboot);
  const std::string hardware = DeviceHardwareKey("ROOT\\PORTS\\0000");
  ASSERT_EQ(starts_, std::vector<std::string>{hardware});
  EXPECT_EQ(Value(hardware, "PortName"), "COM2");
  // The bits of COM1 and COM2 together make 0x03.
  EXPECT_EQ(StoredBitmap()[0], 0x03);
  EXPECT_EQ(Value(instance, "FriendlyName"), "Test Serial Port (COM2)");
  EXPECT_EQ(Value(instance, "Service"), "TestPort");

  // The device enumerates with the Ports class; its hardware key is the one the driver read.
  HDEVINFO ports = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  SP_DEVINFO_DATA d{sizeof d};
  ASSERT_TRUE(SetupDiEnumDeviceInfo(ports, 0, &d));
  EXPECT_TRUE(d.ClassGuid == GUID_DEVCLASS_PORTS);
  // The failing call gets a structure of its own, because d is still needed for the calls below.
  SP_DEVINFO_DATA none{sizeof none};
  EXPECT_FALSE(SetupDiEnumDeviceInfo(ports, 1, &none));
  char text[64];
  DWORD type = 0;
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(ports, &d, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE*>(text), sizeof text, nullptr));
  EXPECT_STREQ(text, "Test Serial Port (COM2)");
  HKEY key = SetupDiOpenDevRegKey(ports, &d, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // Failure is reported as INVALID_HANDLE_VALUE, not as a null key.
  ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  // The size goes in as the buffer's capacity and comes out as the length read.
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "COM2");
  RegCloseKey(key);

  // A property change restarts the device through its service.
  SP_DEVINSTALL_PARAMS_A ip{};
  ip.cbSize = sizeof ip;
  // The parameters are read first, so that adding a flag keeps the others.
  ASSERT_TRUE(SetupDiGetDeviceInstallParamsA(ports, &d, &ip));
  ip.Flags |= DI_PROPERTIES_CHANGE;
  ASSERT_TRUE(SetupDiSetDeviceInstallParamsA(ports, &d, &ip));
  SP_PROPCHANGE_PARAMS pc{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE, DICS_FLAG_CONFIGSPECIFIC, 0};
  ASSERT_TRUE(SetupDiSetClassInstallParamsA(ports, &d, &pc.ClassInstallHeader, sizeof pc));
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, ports, &d));
  // A restart is one stop and one more start, which brings starts_ from 1 to 2.
  EXPECT_EQ(stops_, 1);
  EXPECT_EQ(starts_.size(), 2u);
  SetupDiDestroyDeviceInfoList(ports);

  // A second device takes the next number and starts; the running first one
  // is not restarted, unless forced. Removal stops a device and drops its key.
  HDEVINFO first = set_;
  SP_DEVINFO_DATA firstDev = dev_;
  Create("*TESTPORT");
  ASSERT_TRUE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "*TESTPORT", inf_.c_str(), 0, &reboot));
  EXPECT_EQ(Value(DeviceHardwareKey("ROOT\\PORTS\\0001"), "PortName"), "COM3");
  // Only the new device started: 2 + 1 starts, and still one stop.
  EXPECT_EQ(starts_.size(), 3u);
  EXPECT_EQ(stops_, 1);
  // Forcing restarts both devices, so the starts go from 3 to 5 and the stops from 1 to 3.
  ASSERT_TRUE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "*TESTPORT", inf_.c_str(), INSTALLFLAG_FORCE, &reboot));
  EXPECT_EQ(starts_.size(), 5u);
  EXPECT_EQ(stops_, 3);
  Remove();
  EXPECT_EQ(stops_, 4);
  // Remove works on the members, so the first device is put back before its turn.
  set_ = first;
  dev_ = firstDev;
  Remove();
  EXPECT_EQ(stops_, 5);
  EXPECT_EQ(Value(instance, "HardwareID"), "<none>");
  ports = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  // With both devices removed, the class has nothing left to enumerate.
  EXPECT_FALSE(SetupDiEnumDeviceInfo(ports, 0, &d));
  SetupDiDestroyDeviceInfoList(ports);
}

}  // namespace
