// The COM ports of the simulated boards. Portmirror is the driver service of
// the "*ZUNVC" devices: whoever installs such a device (the COM-port manager,
// or the host below) gets a Portmirror pair for it, and a pty beside it.
// Devices persist in the registry as on the platform: at start the host
// brings up the installed ones again. On a machine where the driver was never
// installed, it installs one per Camera Link port, as the COM-port manager
// would have: its hardware key names the COM number, the COM-port database
// holds it, and the board record lets the pair find its port.
#include <filesystem>
#include <string>
#include <vector>

#include "portmirror/portmirror.h"
#include "pty_bridge.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/comdb.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace sim::host {

std::string PtyLinkPath(uint32_t com) {
  return win32::RuntimeDirectory() + "/pty/COM" + std::to_string(com);
}

void RegisterPortmirrorService() {
  win32::RegisterDriverService(portmirror::kServiceName, [](const std::string& hardwareKey) -> std::function<void()> {
    std::shared_ptr<portmirror::DevicePair> pair;
    if (!kernel::NT_SUCCESS(portmirror::AddDevice(hardwareKey, &pair))) return nullptr;
    std::shared_ptr<PtyBridge> bridge;
    std::error_code ec;
    std::filesystem::create_directories(win32::RuntimeDirectory() + "/pty", ec);
    if (!ec)
      bridge = std::make_shared<PtyBridge>(portmirror::UserDevice(*pair), PtyLinkPath(portmirror::ComNumber(*pair)));
    return [pair, bridge]() mutable {
      bridge.reset();  // stops serving before the device goes
      portmirror::RemoveDevice(pair);
    };
  });
}

namespace {
using win32::DWORD;
constexpr const char* kRootPorts = "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS";

std::string Text(const std::string& key, const char* name, DWORD flags = win32::RRF_RT_REG_SZ) {
  char data[512] = {};
  DWORD size = sizeof data - 2;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, key.c_str(), name, flags, nullptr, data, &size) !=
      win32::ERROR_SUCCESS)
    return std::string();
  return data;  // of a multi-string, its first string
}

// Starts the Portmirror devices installed earlier.
void StartInstalledPorts() {
  using namespace win32;
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRootPorts, 0, KEY_READ, &root) != ERROR_SUCCESS) return;
  std::vector<std::string> instances;
  char name[256];
  DWORD size = sizeof name;
  for (DWORD i = 0; RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, size = sizeof name)
    instances.push_back(std::string("ROOT\\PORTS\\") + name);
  RegCloseKey(root);
  for (const std::string& instance : instances) {
    std::string key = DeviceInstanceKey(instance);
    if (Text(key, "HardwareID", RRF_RT_REG_MULTI_SZ) != portmirror::kHardwareId) continue;
    DeviceNodeInfo info;
    info.description = Text(key, "DeviceDesc");
    info.instanceId = instance;
    info.classGuid = GUID_DEVCLASS_PORTS;
    info.hardwareIds = {portmirror::kHardwareId};
    info.service = portmirror::kServiceName;
    info.friendlyName = Text(key, "FriendlyName");
    StartRootDevice(std::move(info));
  }
}
}  // namespace

void CreateSerialPorts(const std::vector<kernel::BusDevice*>& clBoards) {
  using namespace win32;
  RegisterPortmirrorService();
  // The device map lives as long as a boot: the drivers fill it as they start.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
  // Once the driver is installed (its service key exists), the devices in the
  // registry are all there is, even none.
  const std::string service = std::string("SYSTEM\\CurrentControlSet\\Services\\") + portmirror::kServiceName;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, service.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    StartInstalledPorts();
    return;
  }
  DWORD kernelDriver = 1;
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, service.c_str(), "Type", REG_DWORD, &kernelDriver, sizeof kernelDriver);
  HCOMDB db = HCOMDB_INVALID_HANDLE_VALUE;
  ComDBOpen(&db);
  uint32_t index = 0;
  for (kernel::BusDevice* bus : clBoards) {
    auto* board = dynamic_cast<cl::Board*>(bus);
    uint32_t ports = board ? board->Config().ports : 1;
    for (uint32_t p = 0; p < ports; ++p, ++index) {
      DWORD com = kFirstSimulatedCom + index;
      std::string record = "SOFTWARE\\MOLB\\Grabstudio\\PCIE" + std::to_string(index);
      // The driver finds its port by "ComSysNumber"; the library reports
      // the COM port of a board by "ComUserNumber".
      for (const char* value : {"ComSysNumber", "ComUserNumber"})
        portmirror::SetMachineValue(record, value, REG_DWORD, &com, sizeof com);
      char instance[32];
      snprintf(instance, sizeof instance, "ROOT\\PORTS\\%04u", index);
      std::string name = "COM" + std::to_string(com);
      RegDeleteTreeA(HKEY_LOCAL_MACHINE, DeviceInstanceKey(instance).c_str());
      portmirror::SetMachineValue(DeviceHardwareKey(instance), "PortName", REG_SZ, name.c_str(),
                                  static_cast<DWORD>(name.size() + 1));
      if (db != HCOMDB_INVALID_HANDLE_VALUE) ComDBClaimPort(db, com, TRUE, nullptr);
      DeviceNodeInfo info;
      info.description = portmirror::kDeviceDescription;
      info.instanceId = instance;
      info.classGuid = GUID_DEVCLASS_PORTS;
      info.hardwareIds = {portmirror::kHardwareId};
      info.service = portmirror::kServiceName;
      info.friendlyName = std::string(portmirror::kDeviceDescription) + " (" + name + ")";
      StartRootDevice(std::move(info));
    }
  }
  if (db != HCOMDB_INVALID_HANDLE_VALUE) ComDBClose(db);
}

}  // namespace sim::host
