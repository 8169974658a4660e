/*
 * Wraps one Win32 device handle: opens and closes it, sends control codes through it, and lists
 * the interfaces of a device class. A handle_ equal to invalid_ means closed. Open and Close
 * change that state under the lock, while IoControl uses the handle without taking it.
 */
#include "grabcore/pcie/pcie_dev.h"

#include "win32/devinterface.h"

namespace zun_util {
using namespace win32;

PCIeDev::~PCIeDev() {
  if (handle_ != invalid_) Close();
}

int PCIeDev::Open(const std::string& path) {
  std::lock_guard g(lock_);
  if (handle_ != invalid_) return 2;
  HANDLE h = CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == invalid_) return 1;
  handle_ = h;
  path_ = path;
  return 0;
}

int PCIeDev::Close() {
  std::lock_guard g(lock_);
  // When CloseHandle fails, handle_ is kept, so the device still counts as open.
  if (handle_ == invalid_ || !CloseHandle(handle_)) return 1;
  handle_ = invalid_;
  return 0;
}

int PCIeDev::IoControl(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                       OVERLAPPED* overlapped) {
  DWORD returned = 0;
  if (DeviceIoControl(handle_, code, input, inputSize, output, outputSize, &returned, overlapped)) return 0;
  if (GetLastError() != ERROR_IO_PENDING || !overlapped) return 1;
  // FALSE means no waiting: a request still running also returns 0, so overlapped and both buffers
  // must outlive it.
  GetOverlappedResult(handle_, overlapped, &returned, FALSE);
  DWORD e = GetLastError();
  if (e == ERROR_IO_INCOMPLETE || e == 0) {
    SetLastError(0);
    return 0;
  }
  return 1;
}

int PCIeDev::EnumerateDevices(std::vector<std::string>& names, std::vector<std::string>& paths,
                              const std::string& classGuid) {
  names.clear();
  for (auto& entry : ListDeviceInterfaces(classGuid)) {
    paths.push_back(entry.path);
    // An interface whose location cannot be read keeps its path but no name.
    if (entry.location) names.push_back(entry.description + "(" + *entry.location + ")");
  }
  return 0;
}

}  // namespace zun_util
