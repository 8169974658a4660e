// Device handle of one channel file of a PCIe board driver, and the
// enumeration of a driver's device interfaces into board names and paths.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "drivers/pcie_abi.h"
#include "win32/file.h"

namespace zun_util {

// One device interface of a class, as the SetupDi enumeration finds it.
struct InterfaceEntry {
  std::string path;
  std::string description;
  bool hasLocation = false;
  std::string location;
};
// Visits the interfaces of the class in member order; false when the
// enumeration stopped at a failure (the entries found before stay).
bool EnumerateInterfaces(const std::string& classGuid, std::vector<InterfaceEntry>& out);
// Restarts the device of interface `index` through the class installer.
int RestartDevice(const std::string& classGuid, uint32_t index, bool* needReboot);

class PCIeDev {
 public:
  PCIeDev() = default;
  virtual ~PCIeDev();
  PCIeDev(const PCIeDev&) = delete;
  PCIeDev& operator=(const PCIeDev&) = delete;

  // 0 opened, 1 the open failed (last error tells why), 2 already open.
  int Open(const std::string& path);
  // 0 closed, 1 not open or the close failed.
  int Close();
  // 0 success (a request the driver keeps pending counts), 1 failure.
  int IoControl(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                win32::OVERLAPPED* overlapped);
  // Waits until the driver has completed an overlapped request of this
  // channel; false when the request failed.
  bool WaitForRequest(win32::OVERLAPPED* overlapped, win32::DWORD* transferred);
  const std::string& Path() const { return path_; }

  // Fills the lists from the interfaces of the class; 0 when every interface
  // was visited. The caller holds its own list lock.
  static int EnumerateDevices(std::vector<std::string>& names, std::vector<std::string>& paths,
                              const std::string& classGuid = kNlgInterfaceGuid);

 private:
  const win32::HANDLE invalid_ = win32::INVALID_HANDLE_VALUE;
  std::recursive_mutex lock_;
  win32::HANDLE handle_ = win32::INVALID_HANDLE_VALUE;
  std::string path_;
};

}  // namespace zun_util
