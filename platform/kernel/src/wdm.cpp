#include "kernel/wdm.h"

#include <map>
#include <mutex>

#include "kernel/framework.h"

namespace kernel {

namespace {
std::string Fold(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct InterfaceRecord {
  std::string path;  // folded
  win32::GUID guid;
  std::weak_ptr<Device> device;
  std::string reference;
};

struct Tables {
  std::mutex mutex;
  std::map<std::string, std::string> links;
  std::vector<InterfaceRecord> interfaces;
};
Tables& T() {
  static Tables* t = new Tables;
  return *t;
}
}  // namespace

NTSTATUS IoCreateSymbolicLink(const std::string& link, const std::string& deviceName) {
  auto& t = T();
  std::lock_guard g(t.mutex);
  if (!t.links.emplace(Fold(link), deviceName).second) return STATUS_OBJECT_NAME_COLLISION;
  return STATUS_SUCCESS;
}

void IoDeleteSymbolicLink(const std::string& link) {
  auto& t = T();
  std::lock_guard g(t.mutex);
  t.links.erase(Fold(link));
}

std::string IoResolveSymbolicLink(const std::string& link) {
  auto& t = T();
  std::lock_guard g(t.mutex);
  auto it = t.links.find(Fold(link));
  return it == t.links.end() ? std::string() : it->second;
}

void RecordDeviceInterface(const std::string& path, const win32::GUID& classGuid,
                           std::weak_ptr<Device> device, const std::string& referenceString) {
  auto& t = T();
  std::lock_guard g(t.mutex);
  std::erase_if(t.interfaces, [](const InterfaceRecord& r) { return r.device.expired(); });
  t.interfaces.push_back({Fold(path), classGuid, std::move(device), referenceString});
}

std::vector<std::string> IoGetDeviceInterfaces(const win32::GUID& classGuid) {
  auto& t = T();
  std::lock_guard g(t.mutex);
  std::vector<std::string> paths;
  for (const InterfaceRecord& r : t.interfaces)
    if (auto d = r.device.lock(); d && d->Started() && r.guid == classGuid) paths.push_back(r.path);
  return paths;
}

NTSTATUS IoOpenDeviceInterface(const std::string& path, uint32_t access,
                               std::shared_ptr<File>* file) {
  std::string folded = Fold(path);
  std::shared_ptr<Device> device;
  std::string reference;
  {
    auto& t = T();
    std::lock_guard g(t.mutex);
    for (const InterfaceRecord& r : t.interfaces) {
      if (folded.compare(0, r.path.size(), r.path) != 0) continue;
      if (folded.size() > r.path.size() && folded[r.path.size()] != '\\') continue;
      if (auto d = r.device.lock(); d && d->Started()) {
        device = std::move(d);
        reference = r.reference + path.substr(r.path.size());
        break;
      }
    }
  }
  if (!device) return STATUS_OBJECT_NAME_NOT_FOUND;
  return OpenFile(device, reference, Mode::Kernel, access,
                  win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, file);
}

}  // namespace kernel
