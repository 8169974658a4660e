// The in-process device host: loads the drivers and creates the simulated
// boards named in the simulation file, on the first device enumeration or
// CreateFile of the process. The seam to the programs is the user-mode
// layer's files and device interfaces (open, close, I/O control, read,
// write, events, shared buffers).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/framework.h"
#include "sim/host/gige_camera.h"
#include "sim/host/simulation_file.h"
#include "sim/host/u3v_camera.h"

namespace sim::host {

class DeviceHost {
 public:
  static DeviceHost& Instance();
  ~DeviceHost();

  // Creates the board, loads its driver if needed and adds the device.
  // Answers the board, or null for an unknown kind or a failed device add.
  kernel::BusDevice* AddBoard(const BoardSpec& desc);
  // Removes the board's device and the board.
  void RemoveBoard(kernel::BusDevice* board);
  std::vector<kernel::BusDevice*> Boards(const std::string& kind = "") const;

  // Reads the simulation file ($VORN_SIM_FILE, else the default of the tree)
  // and adds its boards.
  void StartFromFile();
  // Powers every board off (see kernel::BusDevice::PowerOff).
  void PowerOff();

 private:
  DeviceHost() = default;
  kernel::Driver* DriverFor(const std::string& name);
  struct Entry {
    std::string kind;
    std::string driver;
    std::unique_ptr<kernel::BusDevice> board;
    std::shared_ptr<kernel::Device> device;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<kernel::Driver>> drivers_;
  std::vector<Entry> boards_;
  std::unique_ptr<GigeCamera> gige_;  // the "[gige]" camera, when this process serves it
  std::vector<std::unique_ptr<U3vCamera>> u3v_;  // the "[u3v]" cameras, in file order
};

// COM numbers of the simulated Camera Link ports: the first port of the
// first board is this one, the next port the next number.
inline constexpr uint32_t kFirstSimulatedCom = 10;
// Starts the COM port devices installed in the registry (Portmirror pairs);
// on a machine without any, installs one per Camera Link port of the boards
// with the records the COM-port manager keeps for them.
// Each port is also a pty for serial programs outside this layer: the link
// below names its slave.
void CreateSerialPorts(const std::vector<kernel::BusDevice*>& clBoards);
// Makes Portmirror the driver service of its devices (done by CreateSerialPorts).
void RegisterPortmirrorService();
std::string PtyLinkPath(uint32_t com);

// Installs the host as the user-mode layer's device-host starter.
void InstallDeviceHost();

}  // namespace sim::host
