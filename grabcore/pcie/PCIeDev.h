// Device handle of one channel file of a PCIe board driver, and the
// enumeration of a driver's device interfaces into board names and paths.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "drivers/pcie_abi.h"
#include "win32/file.h"

namespace zun_util {

// One board of a driver's interface class: its name (description and
// location), its interface path, and the SetupAPI member index under which it
// is enumerated again (for a device restart). An interface without location
// information is no board, so names and member indexes part ways after it.
struct BoardEntry {
  std::string name;
  std::string path;
  uint32_t member = 0;
};
// Restarts the device of interface member `member` through the class
// installer; 0 done, 3 a SetupAPI step failed. `failedStep` tells which one
// (the steps in order) and `error` the system error of the failure.
enum class RestartStep { none, deviceClass, deviceInfo, installParams, propertyChange };
int RestartDevice(const std::string& classGuid, uint32_t member, bool* needReboot,
                  RestartStep* failedStep = nullptr, uint32_t* error = nullptr);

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

  // Fills the board list from the interfaces of the class in member order; 0
  // when every interface was visited, 1 when a failure stopped the
  // enumeration (the boards found before stay). The caller holds its own
  // list lock.
  static int EnumerateDevices(std::vector<BoardEntry>& boards, const std::string& classGuid = kNlgInterfaceGuid);

 private:
  const win32::HANDLE invalid_ = win32::INVALID_HANDLE_VALUE;
  std::recursive_mutex lock_;
  win32::HANDLE handle_ = win32::INVALID_HANDLE_VALUE;
  std::string path_;
};

}  // namespace zun_util
