// The COM ports of the simulated boards. Portmirror is the driver service of
// the "*ZUNVC" devices: whoever installs such a device (the COM-port manager,
// or the host below) gets a Portmirror pair for it, and a pty beside it. At
// start the host brings up one pre-installed device per Camera Link port, as
// a machine on which the COM-port manager ran before: its hardware key names
// the COM number, the COM-port database holds it, and the board record lets
// the pair find its port.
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

void CreateSerialPorts(const std::vector<kernel::BusDevice*>& clBoards) {
  using namespace win32;
  RegisterPortmirrorService();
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
