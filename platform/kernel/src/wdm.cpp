/*
 * Keeps two name tables behind one mutex: symbolic links, and device interface paths with the
 * device that each path opens. Links under the DOS prefixes bypass the link table and go to the
 * user-mode DOS device table; other links are stored here under a lower-cased key. An interface
 * has to be recorded before it can be listed or opened by path, and both lookups pass over a
 * device that is gone or not started. Opening picks the device under the lock and calls OpenFile
 * after releasing it.
 */
#include "kernel/wdm.h"

#include <map>
#include <mutex>
#include <optional>

#include "kernel/framework.h"

namespace kernel {

namespace {
// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Fold(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct InterfaceRecord {
  std::string path;  // folded
  win32::GUID guid;
  // Weak, so a record does not keep its device alive; each reader must lock it first.
  std::weak_ptr<Device> device;
  std::string reference;
};

struct Tables {
  std::mutex mutex;
  std::map<std::string, std::string> links;
  std::vector<InterfaceRecord> interfaces;
};
// Never deleted, so the tables stay usable during static destruction.
Tables& T() {
  static Tables* t = new Tables;
  return *t;
}
}  // namespace

namespace {
// "\DosDevices\COM7" and "\??\COM7" name the DOS device "COM7", which lives in
// the user-mode layer's table so that programs can query and move it.
std::optional<std::string> DosName(const std::string& link) {
  // The prefixes must be lower case because the link's start is folded before comparing. A bare
  // prefix with no name after it is not a DOS name.
  for (std::string_view prefix : {"\\dosdevices\\", "\\??\\"})
    if (link.size() > prefix.size() && Fold(link.substr(0, prefix.size())) == prefix)
      return link.substr(prefix.size());
  return std::nullopt;
}
}  // namespace

NTSTATUS IoCreateSymbolicLink(const std::string& link, const std::string& deviceName) {
  if (auto dos = DosName(link)) {
    // A name left pointing at a device that is gone (a port renumbered by a
    // program before its device restarted) gives way to the new link.
    std::string existing = IoResolveSymbolicLink(link);
    if (!existing.empty() && IoLookupDeviceName(existing)) return STATUS_OBJECT_NAME_COLLISION;
    return win32::DefineDosDeviceA(win32::DDD_RAW_TARGET_PATH, dos->c_str(), deviceName.c_str())
               ? STATUS_SUCCESS
               : STATUS_OBJECT_NAME_INVALID;
  }
  auto& t = T();
  std::lock_guard g(t.mutex);
  // emplace leaves an existing entry untouched, so a duplicate keeps its first target.
  if (!t.links.emplace(Fold(link), deviceName).second) return STATUS_OBJECT_NAME_COLLISION;
  return STATUS_SUCCESS;
}

void IoDeleteSymbolicLink(const std::string& link) {
  if (auto dos = DosName(link)) {
    win32::DefineDosDeviceA(win32::DDD_REMOVE_DEFINITION, dos->c_str(), nullptr);
    return;
  }
  auto& t = T();
  std::lock_guard g(t.mutex);
  t.links.erase(Fold(link));
}

std::string IoResolveSymbolicLink(const std::string& link) {
  if (auto dos = DosName(link)) {
    char target[512];
    // A failed query gives the same empty string as an unknown link.
    if (!win32::QueryDosDeviceA(dos->c_str(), target, sizeof target)) return std::string();
    return target;
  }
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
      // A prefix match must end at a path separator: a record for "x\ab" accepts "x\ab\c" but not
      // "x\abc".
      if (folded.size() > r.path.size() && folded[r.path.size()] != '\\') continue;
      if (auto d = r.device.lock(); d && d->Started()) {
        device = std::move(d);
        // The suffix comes from the unfolded path to keep the caller's case; folding preserves
        // length, so the index fits both strings.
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
