/*
 * Keeps one process-wide, mutex-guarded list of device interfaces, which publishers extend and
 * withdraw from by path, while listing returns copies filtered by class GUID without regard to
 * case.
 */
#include "win32/devinterface.h"

#include <algorithm>
#include <mutex>
#include <strings.h>

#include "win32/file.h"

namespace win32 {
namespace {
struct Table {
  std::mutex lock;
  std::vector<DeviceInterfaceEntry> entries;
};
Table& Interfaces() {
  static Table t;
  return t;
}
}  // namespace

void PublishDeviceInterface(DeviceInterfaceEntry entry) {
  auto& t = Interfaces();
  std::lock_guard g(t.lock);
  t.entries.push_back(std::move(entry));
}

void WithdrawDeviceInterface(const std::string& path) {
  auto& t = Interfaces();
  std::lock_guard g(t.lock);
  // Duplicates of a path all go together, and an unknown path changes nothing.
  std::erase_if(t.entries, [&](const DeviceInterfaceEntry& e) { return e.path == path; });
}

std::vector<DeviceInterfaceEntry> ListDeviceInterfaces(const std::string& classGuid) {
  // Called before locking, since the mutex is not recursive and publishing from this thread during
  // the call would deadlock.
  EnsureDeviceHostStarted();
  auto& t = Interfaces();
  std::lock_guard g(t.lock);
  std::vector<DeviceInterfaceEntry> out;
  for (auto& e : t.entries)
    if (strcasecmp(e.classGuid.c_str(), classGuid.c_str()) == 0) out.push_back(e);
  return out;
}

}  // namespace win32
