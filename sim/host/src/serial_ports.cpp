// The COM ports of the simulated boards, made as the COM-port manager makes
// them: one Portmirror pair per Camera Link port, its hardware key naming the
// COM number, and the board record that lets the pair find its port.
#include <filesystem>
#include <string>
#include <vector>

#include "portmirror/portmirror.h"
#include "pty_bridge.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/registry.h"

namespace sim::host {

namespace {
std::vector<std::shared_ptr<portmirror::DevicePair>>& Pairs() {
  static auto* pairs = new std::vector<std::shared_ptr<portmirror::DevicePair>>;
  return *pairs;
}
std::vector<std::unique_ptr<PtyBridge>>& Bridges() {
  static auto* bridges = new std::vector<std::unique_ptr<PtyBridge>>;
  return *bridges;
}
}  // namespace

std::string PtyLinkPath(uint32_t com) {
  return win32::RuntimeDirectory() + "/pty/COM" + std::to_string(com);
}

void CreateSerialPorts(const std::vector<kernel::BusDevice*>& clBoards) {
  using namespace win32;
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
      std::string node = "SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\" + std::to_string(index) +
                         "\\Device Parameters";
      std::string name = "COM" + std::to_string(com);
      portmirror::SetMachineValue(node, "PortName", REG_SZ, name.c_str(),
                      static_cast<DWORD>(name.size() + 1));
      std::shared_ptr<portmirror::DevicePair> pair;
      if (!kernel::NT_SUCCESS(portmirror::AddDevice(node, &pair))) continue;
      Pairs().push_back(pair);
      std::error_code ec;
      std::filesystem::create_directories(RuntimeDirectory() + "/pty", ec);
      if (!ec)
        Bridges().push_back(std::make_unique<PtyBridge>(portmirror::UserDevice(*pair), PtyLinkPath(com)));
    }
  }
}

}  // namespace sim::host
