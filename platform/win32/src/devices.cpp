// The device-interface namespace: device nodes, their interfaces by class,
// the SetupDi enumeration over them and the CreateFile provider for
// interface paths.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "fs_util.h"
#include "inf.h"
#include "win32/comdb.h"
#include "win32/setupapi.h"
#include "win32/system.h"

namespace win32 {

namespace {
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr const char* kEnumKey = "SYSTEM\\CurrentControlSet\\Enum\\";
const std::string kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

// Setup classes known without a registered device.
struct SetupClass {
  const char* name;
  GUID guid;
};
// Lets class lookups by name or GUID succeed before any device of that class is registered.
constexpr SetupClass kSetupClasses[] = {{"Ports", GUID_DEVCLASS_PORTS}};

std::string Lower(std::string_view s) {
  std::string r(s);
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // have.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

struct Node {
  DeviceNodeInfo info;
  // Empty means that no service is running for the node, and callers use it as that test.
  std::function<void()> stop;  // the running service's stop routine
};
struct Interface {
  GUID guid;
  DeviceNodeId node;
  // Stored in lower case, so Find can match any spelling by folding only the requested path.
  std::string path;
  std::shared_ptr<DeviceInterfaceTarget> target;
};

// The process-wide device state; the mutex guards every member. Code that calls drivers or
// listeners copies what it needs under the lock and calls them after releasing it.
struct Tree {
  std::mutex mutex;
  std::map<DeviceNodeId, Node> nodes;
  std::vector<Interface> interfaces;
  // Starts at 1 because 0 means "no node", both in Element and as the failure result of
  // StartRootDevice.
  DeviceNodeId next = 1;
  bool providerRegistered = false;
  std::map<std::string, DriverServiceStart> services;  // by folded name
};
Tree& Devices() {
  // Allocated once and not freed, so the tree stays usable for threads and destructors that run
  // during process exit.
  static Tree* t = new Tree;
  return *t;
}

// The watchers of interface classes. Their lock is held while listeners run,
// so that an unwatched listener is not running any more.
struct Watchers {
  std::mutex mutex;
  std::map<DeviceWatchId, std::pair<GUID, DeviceInterfaceListener>> listeners;
  DeviceWatchId next = 1;
};
Watchers& TheWatchers() {
  static Watchers* w = new Watchers;
  return *w;
}

// Call without the tree lock, so that a listener can query devices. The watcher lock is held
// during the callbacks and is not recursive, so a listener must not watch, unwatch, or register or
// remove devices itself.
void Announce(DeviceInterfaceChange change, const std::vector<Interface>& changed) {
  auto& w = TheWatchers();
  std::lock_guard g(w.mutex);
  for (const Interface& i : changed)
    for (const auto& [id, watch] : w.listeners)
      if (watch.first == i.guid) watch.second(change, i.guid, i.path);
}

// CreateFileA on "<interface path>[\channel]".
class InterfaceNamespace : public FileNamespace {
 public:
  bool Claims(std::string_view path) const override { return Find(path).has_value(); }
  OpenResult Open(const OpenRequest& request) override {
    auto hit = Find(request.path);
    if (!hit) return {nullptr, ERROR_FILE_NOT_FOUND};
    // Find has released the tree lock by now; the shared pointer keeps the target alive even if
    // the device is removed during the open.
    return hit->first->OpenInterface(hit->second, request);
  }

 private:
  // Splits a path into a registered interface and the rest. If an interface has the path P, then P
  // + "\1" returns its target with "\1", and P alone returns an empty rest.
  static std::optional<std::pair<std::shared_ptr<DeviceInterfaceTarget>, std::string>> Find(
      std::string_view path) {
    std::string folded = Lower(path);
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    for (const Interface& i : t.interfaces) {
      if (folded.compare(0, i.path.size(), i.path) != 0) continue;
      // The rest is cut from the original path and so keeps its case; folding works byte by byte,
      // so the offset fits both strings.
      std::string_view rest = path.substr(i.path.size());
      // The match must end at a separator, or a longer name that merely starts with this path
      // would be taken for it.
      if (!rest.empty() && rest.front() != '\\') continue;
      return std::make_pair(i.target, std::string(rest));
    }
    return std::nullopt;
  }
};

// A snapshot of device nodes and interfaces: what an HDEVINFO names. An
// element made by SetupDiCreateDeviceInfoA has no node until it is registered
// and keeps its properties in pending.
struct Element {
  // 0 until RegisterElement assigns an id; until then InfoOf uses pending.
  DeviceNodeId node = 0;
  DeviceNodeInfo pending;
  // Raw copy of the last install parameters, sized for the larger supported block. It is
  // meaningful only while hasParams is set.
  BYTE params[sizeof(SP_PROPCHANGE_PARAMS)] = {};
  bool hasParams = false;
  DWORD installFlags = 0;
};
class DevInfoSet : public Object {
 public:
  // Callers hold positions in this vector through SP_DEVINFO_DATA::Reserved, so elements are
  // appended and not removed or reordered.
  std::vector<Element> elements;
  std::vector<Interface> interfaces;
};

// Sets the last error itself, so callers simply return their failure value on null. The returned
// reference keeps the set alive for the duration of the call.
std::shared_ptr<DevInfoSet> SetOf(HDEVINFO h) {
  auto s = ReferenceHandleAs<DevInfoSet>(h);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Looks up by the index in Reserved and not by DevInst, as unregistered elements all have DevInst
// 0. Null means a missing structure, a wrong size or an index out of range. The pointer is valid
// until another element is added to the set.
Element* ElementOf(DevInfoSet& set, const SP_DEVINFO_DATA* data) {
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->Reserved >= set.elements.size())
    return nullptr;
  return &set.elements[data->Reserved];
}

// Leaves the output untouched if the set has no element for the node.
void FillDevInfo(const DevInfoSet& set, DeviceNodeId node, const GUID& guid, SP_DEVINFO_DATA* out) {
  for (size_t i = 0; i < set.elements.size(); ++i)
    if (set.elements[i].node == node) {
      out->ClassGuid = guid;
      out->DevInst = node;
      out->Reserved = i;
      return;
    }
}

// Each digit shifts the value by four bits, so "1F" gives 1 * 16 + 15 = 31. The callers pass at
// most eight digits, far from overflowing 64 bits.
bool Hex(std::string_view s, uint64_t* value) {
  *value = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    *value = *value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}
}  // namespace

std::string FormatGuid(const GUID& g) {
  // The braced form has 38 characters plus the terminator.
  char text[40];
  snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
           g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
           g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Accepts the form with or without braces and both digit cases; anything else gives nullopt.
std::optional<GUID> ParseGuid(std::string_view t) {
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
    return std::nullopt;
  GUID g{};
  uint64_t v;
  if (!Hex(t.substr(0, 8), &v)) return std::nullopt;
  g.Data1 = static_cast<uint32_t>(v);
  if (!Hex(t.substr(9, 4), &v)) return std::nullopt;
  g.Data2 = static_cast<uint16_t>(v);
  if (!Hex(t.substr(14, 4), &v)) return std::nullopt;
  g.Data3 = static_cast<uint16_t>(v);
  // The last two groups form the eight bytes of Data4. Joined they are 16 digits, so byte i starts
  // at 2 * i: byte 2 uses digits 4 and 5, the first two of the last group.
  std::string rest = std::string(t.substr(19, 4)) + std::string(t.substr(24, 12));
  for (int i = 0; i < 8; ++i) {
    if (!Hex(std::string_view(rest).substr(2 * i, 2), &v)) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

// Only records the node. Writing its registry key and starting its service are separate steps,
// taken by callers such as StartRootDevice.
DeviceNodeId RegisterDeviceNode(DeviceNodeInfo info) {
  auto& t = Devices();
  std::lock_guard g(t.mutex);
  DeviceNodeId id = t.next++;
  t.nodes[id] = Node{std::move(info), nullptr};
  return id;
}

// Does not run the node's stop routine, so a running device needs StopNode first. The removed
// interfaces are moved out and announced after the tree lock is released, and their targets are
// let go only when this function ends.
void RemoveDeviceNode(DeviceNodeId node) {
  auto& t = Devices();
  std::vector<Interface> removed;
  {
    std::lock_guard g(t.mutex);
    t.nodes.erase(node);
    // The stable form keeps the surviving interfaces in order of registration, which is the order
    // an enumeration shows.
    auto gone = std::stable_partition(t.interfaces.begin(), t.interfaces.end(),
                                      [&](const Interface& i) { return i.node != node; });
    removed.assign(std::make_move_iterator(gone), std::make_move_iterator(t.interfaces.end()));
    t.interfaces.erase(gone, t.interfaces.end());
  }
  Announce(DeviceInterfaceChange::Removal, removed);
}

// Reports changes from now on; interfaces that already exist are not announced to the new
// listener.
DeviceWatchId WatchDeviceInterfaces(const GUID& classGuid, DeviceInterfaceListener listener) {
  auto& w = TheWatchers();
  std::lock_guard g(w.mutex);
  DeviceWatchId id = w.next++;
  w.listeners.emplace(id, std::make_pair(classGuid, std::move(listener)));
  return id;
}

// Waits for an announcement in progress, so the listener's data may be freed once this returns. An
// unknown id is ignored.
void UnwatchDeviceInterfaces(DeviceWatchId watch) {
  auto& w = TheWatchers();
  std::lock_guard g(w.mutex);
  w.listeners.erase(watch);
}

// Publishes an interface and returns the path that opens it. For the instance ROOT\PORTS\0000 the
// path is "\\?\root#ports#0000#" followed by the class GUID in braces.
std::string RegisterDeviceInterface(DeviceNodeId node, const GUID& classGuid,
                                    std::shared_ptr<DeviceInterfaceTarget> target) {
  auto& t = Devices();
  std::string path;
  bool registerProvider = false;
  {
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(node);
    // An unknown node still gets a path, built from its number.
    std::string instance = it != t.nodes.end() ? it->second.info.instanceId : std::to_string(node);
    // A backslash after the prefix would read as the start of the channel part in Find.
    std::replace(instance.begin(), instance.end(), '\\', '#');
    path = Lower("\\\\?\\" + instance + "#" + FormatGuid(classGuid));
    t.interfaces.push_back({classGuid, node, path, std::move(target)});
    // Tested and set under one lock, so of several threads only the first registers the provider.
    registerProvider = !t.providerRegistered;
    t.providerRegistered = true;
  }
  if (registerProvider) RegisterFileNamespace(std::make_shared<InterfaceNamespace>());
  // The target is left null because listeners receive only the change, the class and the path.
  Announce(DeviceInterfaceChange::Arrival, {{classGuid, node, path, nullptr}});
  return path;
}

// Takes a snapshot; devices that come or go later do not change the set. A null class needs
// DIGCF_ALLCLASSES. The caller frees the set with SetupDiDestroyDeviceInfoList.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char*, void*, DWORD flags) {
  EnsureDeviceHostStarted();
  if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_shared<DevInfoSet>();
  auto add = [&](DeviceNodeId node) {
    // A node with several interfaces, or one found both by interface and by setup class, still
    // gets one element.
    bool known = std::any_of(set->elements.begin(), set->elements.end(),
                             [&](const Element& e) { return e.node == node; });
    if (known) return;
    Element e;
    e.node = node;
    set->elements.push_back(std::move(e));
  };
  auto& t = Devices();
  {
    std::lock_guard g(t.mutex);
    // Interfaces are collected whatever the flags say; the flag below only decides whether nodes
    // are also matched by setup class.
    for (const Interface& i : t.interfaces) {
      if (classGuid && !(i.guid == *classGuid)) continue;
      set->interfaces.push_back(i);
      add(i.node);
    }
    // Devices by setup class.
    if (!(flags & DIGCF_DEVICEINTERFACE))
      for (const auto& [id, node] : t.nodes)
        if (node.info.hardwareIds.size() && (!classGuid || node.info.classGuid == *classGuid)) add(id);
  }
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(set);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  // The type check keeps a handle to some other object from being closed here.
  if (!SetOf(set)) return FALSE;
  return CloseHandle(set);
}

// Walks the elements by index. The class is first taken from the node's interfaces and then
// replaced by the setup class if the node still exists and has hardware ids.
BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD memberIndex, SP_DEVINFO_DATA* data) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
  if (memberIndex >= set->elements.size()) return Fail(ERROR_NO_MORE_ITEMS);
  data->DevInst = set->elements[memberIndex].node;
  // This index is what ElementOf uses in later calls with the same structure.
  data->Reserved = memberIndex;
  data->ClassGuid = {};
  for (const Interface& i : set->interfaces)
    if (i.node == data->DevInst) data->ClassGuid = i.guid;
  auto& t = Devices();
  std::lock_guard g(t.mutex);
  auto it = t.nodes.find(data->DevInst);
  if (it != t.nodes.end() && !it->second.info.hardwareIds.empty()) data->ClassGuid = it->second.info.classGuid;
  return TRUE;
}

// The index counts only interfaces that match the class and, if given, the device. Callers raise
// it from 0 until ERROR_NO_MORE_ITEMS.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO h, SP_DEVINFO_DATA* devInfo, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* data) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!classGuid || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  for (size_t i = 0; i < set->interfaces.size(); ++i) {
    const Interface& itf = set->interfaces[i];
    if (!(itf.guid == *classGuid)) continue;
    if (devInfo && itf.node != devInfo->DevInst) continue;
    // With classes A, B, A in the set, index 1 of class A skips the first A and stops at i = 2.
    if (n++ != memberIndex) continue;
    data->InterfaceClassGuid = itf.guid;
    data->Flags = 1;  // active
    // Keeps the position in the full list, not the filtered index, for
    // SetupDiGetDeviceInterfaceDetailA.
    data->Reserved = i;
    return TRUE;
  }
  return Fail(ERROR_NO_MORE_ITEMS);
}

// Normally called twice: without a buffer to learn the size, then with one that is large enough.
// Device data is filled in on both calls.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO h, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* devInfo) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
      data->Reserved >= set->interfaces.size())
    return Fail(ERROR_INVALID_PARAMETER);
  const Interface& itf = set->interfaces[data->Reserved];
  // The fixed part up to DevicePath, the path and its terminator.
  DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                    itf.path.size() + 1);
  if (requiredSize) *requiredSize = needed;
  if (devInfo) {
    if (devInfo->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
    FillDevInfo(*set, itf.node, itf.guid, devInfo);
  }
  // The sizing call ends with this error by design; the required size has been stored above.
  if (!detail && detailSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // cbSize holds the size of the structure's fixed declaration, not of the caller's buffer, which
  // is detailSize.
  if (!detail || detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
    return Fail(ERROR_INVALID_PARAMETER);
  if (detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(detail->DevicePath, itf.path.c_str(), itf.path.size() + 1);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Properties, install parameters and the class installer.

namespace {
// The node info an element names (its node's, or its pending one). Call under
// the tree lock; null when the node is gone.
DeviceNodeInfo* InfoOf(Tree& t, Element& e) {
  if (!e.node) return &e.pending;
  auto it = t.nodes.find(e.node);
  return it == t.nodes.end() ? nullptr : &it->second.info;
}

// Each string ends in a NUL and one more closes the list: {"A", "B"} gives "A\0B\0\0". An empty
// list gives a lone NUL, so callers test for an empty list first.
std::string MultiSz(const std::vector<std::string>& items) {
  std::string r;
  for (const auto& i : items) r += i + '\0';
  return r + '\0';
}

std::string ClassNameOf(const GUID& guid) {
  for (const SetupClass& c : kSetupClasses)
    if (c.guid == guid) return c.name;
  return std::string();
}

// The instance key mirrors a node's properties, so readers of the registry
// see every device.
void WriteInstanceKey(const DeviceNodeInfo& info) {
  std::string key = DeviceInstanceKey(info.instanceId);
  auto put = [&](const char* name, DWORD type, const std::string& data) {
    // An empty property is skipped, so a value written earlier under that name stays.
    if (data.empty()) return;
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, type, data.data(),
                    static_cast<DWORD>(type == REG_MULTI_SZ ? data.size() : data.size() + 1));
  };
  if (!info.hardwareIds.empty()) put("HardwareID", REG_MULTI_SZ, MultiSz(info.hardwareIds));
  put("ClassGUID", REG_SZ, FormatGuid(info.classGuid));
  put("Class", REG_SZ, info.className);
  put("DeviceDesc", REG_SZ, info.description);
  put("FriendlyName", REG_SZ, info.friendlyName);
  put("Service", REG_SZ, info.service);
}

// Starts the node's service; false when there is none or the device fails.
bool StartNode(DeviceNodeId id) {
  auto& t = Devices();
  DriverServiceStart start;
  std::string hardwareKey;
  {
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(id);
    if (it == t.nodes.end()) return false;
    auto svc = t.services.find(FoldCase(it->second.info.service));
    if (svc == t.services.end()) return false;
    // Copied so that it can run after the lock is released; a driver may then register its
    // interfaces, which takes the same lock.
    start = svc->second;
    hardwareKey = DeviceHardwareKey(it->second.info.instanceId);
  }
  // The service returns the routine that stops it, and an empty one means the start failed.
  std::function<void()> stop = start(hardwareKey);
  if (!stop) return false;
  std::lock_guard g(t.mutex);
  // Looked up again, since the node can be removed while the service starts without the lock.
  auto it = t.nodes.find(id);
  if (it == t.nodes.end()) {
    stop();
    return false;
  }
  it->second.stop = std::move(stop);
  return true;
}

void StopNode(DeviceNodeId id) {
  auto& t = Devices();
  std::function<void()> stop;
  {
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(id);
    // Taking the routine out under the lock makes it run once even if two threads stop the node,
    // and marks the node as not running.
    if (it != t.nodes.end()) stop = std::exchange(it->second.stop, nullptr);
  }
  if (stop) stop();
}

// Whether a COM port of that number exists (opens, or is held by another).
bool PortExists(DWORD n) {
  std::string path = "\\\\.\\COM" + std::to_string(n);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

// The "Ports" class installer: a device without "PortName" gets the first
// number that the COM-port database has free and no port holds.
DWORD AssignPortName(const std::string& hardwareKey, std::string* portName) {
  char name[64] = {};
  DWORD size = sizeof name;
  // A name assigned earlier is kept, so a device keeps its port number over reinstalls; an empty
  // value counts as no name.
  if (RegGetValueA(HKEY_LOCAL_MACHINE, hardwareKey.c_str(), "PortName", RRF_RT_REG_SZ, nullptr, name,
                   &size) == ERROR_SUCCESS && name[0]) {
    *portName = name;
    return ERROR_SUCCESS;
  }
  HCOMDB db;
  LONG e = ComDBOpen(&db);
  if (e != ERROR_SUCCESS) return static_cast<DWORD>(e);
  DWORD n = 0;
  // Every pass claims a number in the database, and a number whose port turns out to exist stays
  // claimed, so the next pass moves on. If 3 is free there but COM3 exists, the device gets COM4,
  // provided that one is free.
  while ((e = ComDBClaimNextFreePort(db, &n)) == ERROR_SUCCESS && PortExists(n)) {
  }
  // Closed before the result is examined, so the failure path does not leak the handle.
  ComDBClose(db);
  if (e != ERROR_SUCCESS) return static_cast<DWORD>(e);
  *portName = "COM" + std::to_string(n);
  return static_cast<DWORD>(RegSetKeyValueA(HKEY_LOCAL_MACHINE, hardwareKey.c_str(), "PortName", REG_SZ,
                                            portName->c_str(), static_cast<DWORD>(portName->size() + 1)));
}
}  // namespace

std::string DeviceInstanceKey(std::string_view instanceId) { return kEnumKey + std::string(instanceId); }
// The subkey for driver settings; PortName is stored here and StartNode passes its path to the
// service.
std::string DeviceHardwareKey(std::string_view instanceId) {
  return DeviceInstanceKey(instanceId) + "\\Device Parameters";
}

void RegisterDriverService(const std::string& name, DriverServiceStart start) {
  auto& t = Devices();
  std::lock_guard g(t.mutex);
  // Folded names make the lookup independent of case. A second registration replaces the first and
  // affects later starts only.
  t.services[FoldCase(name)] = std::move(start);
}

// The key is written before the start, as the service receives a key path below it. On failure the
// node is removed again, the registry key stays, and the result is 0.
DeviceNodeId StartRootDevice(DeviceNodeInfo info) {
  if (info.className.empty()) info.className = ClassNameOf(info.classGuid);
  WriteInstanceKey(info);
  DeviceNodeId id = RegisterDeviceNode(std::move(info));
  if (StartNode(id)) return id;
  RemoveDeviceNode(id);
  return 0;
}

// Reads one property of a registered or pending device. Type and required size are stored before
// the buffer is checked, so a call without a buffer can ask for them.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO h, SP_DEVINFO_DATA* devInfo, DWORD property,
                                       DWORD* type, BYTE* buffer, DWORD bufferSize,
                                       DWORD* requiredSize) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e) return Fail(ERROR_INVALID_PARAMETER);
  std::string value;
  DWORD valueType = REG_SZ;
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    DeviceNodeInfo* info = InfoOf(t, *e);
    if (!info) return Fail(ERROR_NO_SUCH_DEVINST);
    switch (property) {
      case SPDRP_DEVICEDESC: value = info->description; break;
      case SPDRP_LOCATION_INFORMATION: value = info->location; break;
      case SPDRP_FRIENDLYNAME: value = info->friendlyName; break;
      case SPDRP_SERVICE: value = info->service; break;
      case SPDRP_CLASS: value = info->className; break;
      case SPDRP_HARDWAREID:
        // The test keeps an empty list an empty string, which is reported below as a property that
        // is not set.
        if (!info->hardwareIds.empty()) value = MultiSz(info->hardwareIds);
        valueType = REG_MULTI_SZ;
        break;
      default: return Fail(ERROR_INVALID_DATA);
    }
  }
  if (value.empty()) return Fail(ERROR_INVALID_DATA);
  // The terminator becomes part of the data and of the size: "Ports" needs 6 bytes.
  if (valueType == REG_SZ) value += '\0';
  DWORD needed = static_cast<DWORD>(value.size());
  if (requiredSize) *requiredSize = needed;
  if (type) *type = valueType;
  if (!buffer || bufferSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, value.data(), needed);
  return TRUE;
}

BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO h, SP_DEVINFO_DATA* devInfo, DWORD property,
                                       const BYTE* buffer, DWORD size) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e || (size && !buffer)) return Fail(ERROR_INVALID_PARAMETER);
  std::string data(reinterpret_cast<const char*>(buffer), size);
  auto& t = Devices();
  DeviceNodeInfo copy;
  {
    std::lock_guard g(t.mutex);
    DeviceNodeInfo* info = InfoOf(t, *e);
    if (!info) return Fail(ERROR_NO_SUCH_DEVINST);
    // Cut at the first NUL, so it makes no difference whether the caller counted the terminator.
    std::string text = data.substr(0, data.find('\0'));
    switch (property) {
      case SPDRP_DEVICEDESC: info->description = text; break;
      case SPDRP_FRIENDLYNAME: info->friendlyName = text; break;
      case SPDRP_HARDWAREID: {
        info->hardwareIds.clear();
        // Splits a list at its NULs and stops at an empty string. For "A\0BC\0\0" it takes "A" at
        // 0 and "BC" at 2, then finds the closing NUL at 5.
        for (size_t at = 0; at < data.size() && data[at];) {
          size_t end = data.find('\0', at);
          // Accepts a last string without a terminator.
          if (end == std::string::npos) end = data.size();
          info->hardwareIds.push_back(data.substr(at, end - at));
          at = end + 1;
        }
        break;
      }
      default: return Fail(ERROR_INVALID_DATA);
    }
    // A pending element has no registry key yet; RegisterElement writes all its properties at
    // once.
    if (!e->node) return TRUE;
    // The copy allows the registry to be written without holding the tree lock.
    copy = *info;
  }
  WriteInstanceKey(copy);
  return TRUE;
}

// Stores parameters for a later SetupDiCallClassInstaller on the same element; a null pointer
// withdraws them.
BOOL SetupDiSetClassInstallParamsA(HDEVINFO h, SP_DEVINFO_DATA* devInfo,
                                   const SP_CLASSINSTALL_HEADER* params, DWORD size) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e) return Fail(ERROR_INVALID_PARAMETER);
  if (!params) {
    e->hasParams = false;
    return TRUE;
  }
  // cbSize describes the header alone; the whole block is measured by size.
  if (params->cbSize != sizeof(SP_CLASSINSTALL_HEADER)) return Fail(ERROR_INVALID_PARAMETER);
  // Only these two functions take parameters here; others give 0 and are refused below.
  DWORD needed = params->InstallFunction == DIF_PROPERTYCHANGE ? sizeof(SP_PROPCHANGE_PARAMS)
                 : params->InstallFunction == DIF_REMOVE       ? sizeof(SP_REMOVEDEVICE_PARAMS)
                                                               : 0;
  if (!needed || size < needed) return Fail(ERROR_INVALID_PARAMETER);
  // Clears what an earlier, longer block may have left behind the new one.
  std::memset(e->params, 0, sizeof e->params);
  std::memcpy(e->params, params, needed);
  e->hasParams = true;
  return TRUE;
}

namespace {
// Returns the stored block only if it was set for this function, so removal parameters are not
// read as a property change.
const SP_CLASSINSTALL_HEADER* ParamsFor(const Element& e, DWORD function) {
  auto* header = reinterpret_cast<const SP_CLASSINSTALL_HEADER*>(e.params);
  return e.hasParams && header->InstallFunction == function ? header : nullptr;
}

// Turns a pending element into a real node with a fresh registry key. No service is started;
// UpdateDriverForPlugAndPlayDevicesA does that once a driver is chosen.
BOOL RegisterElement(Element& e) {
  if (e.node) return Fail(ERROR_DEVINST_ALREADY_EXISTS);
  // A key left by a device of an earlier run under this instance is not this one's.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, DeviceInstanceKey(e.pending.instanceId).c_str());
  WriteInstanceKey(e.pending);
  // The node gets its own copy; from here on InfoOf reads that one and not pending.
  e.node = RegisterDeviceNode(e.pending);
  return TRUE;
}

// Parameters are optional, but a scope that is given must be a known one. The element stays in the
// set with its old id, and later calls on it fail with ERROR_NO_SUCH_DEVINST.
BOOL RemoveElement(Element& e) {
  auto* p = reinterpret_cast<const SP_REMOVEDEVICE_PARAMS*>(ParamsFor(e, DIF_REMOVE));
  if (p && p->Scope != DI_REMOVEDEVICE_GLOBAL && p->Scope != DI_REMOVEDEVICE_CONFIGSPECIFIC)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!e.node) return Fail(ERROR_NO_SUCH_DEVINST);
  std::string instance;
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(e.node);
    if (it == t.nodes.end()) return Fail(ERROR_NO_SUCH_DEVINST);
    // Saved now because the name is needed for the key after the node is gone.
    instance = it->second.info.instanceId;
  }
  // The service stops while its node and key still exist; only then are they taken away.
  StopNode(e.node);
  RemoveDeviceNode(e.node);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, DeviceInstanceKey(instance).c_str());
  return TRUE;
}

// Restarts the device so that it picks up changed settings. The node's own restart routine goes
// before the service's stop and start; a node with neither succeeds unchanged.
BOOL ChangeProperties(Element& e) {
  auto* p = reinterpret_cast<const SP_PROPCHANGE_PARAMS*>(ParamsFor(e, DIF_PROPERTYCHANGE));
  if (!p || p->StateChange < DICS_ENABLE || p->StateChange > DICS_PROPCHANGE)
    return Fail(ERROR_INVALID_PARAMETER);
  std::function<bool()> restart;
  bool serviced = false;
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(e.node);
    if (it == t.nodes.end()) return Fail(ERROR_NO_SUCH_DEVINST);
    // Copied out so that the routine runs without the tree lock.
    restart = it->second.info.restart;
    serviced = static_cast<bool>(it->second.stop);
  }
  // A device that cannot stop now (files open) restarts at the next boot.
  if (restart) {
    // A true result means the change has to wait. The call still succeeds, and the caller learns
    // of it from the flags in SetupDiGetDeviceInstallParamsA.
    if (restart()) e.installFlags |= DI_NEEDRESTART;
  } else if (serviced) {
    StopNode(e.node);
    if (!StartNode(e.node)) e.installFlags |= DI_NEEDREBOOT;
  }
  return TRUE;
}
}  // namespace

BOOL SetupDiCallClassInstaller(DWORD installFunction, HDEVINFO h, SP_DEVINFO_DATA* devInfo) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e) return Fail(ERROR_INVALID_PARAMETER);
  switch (installFunction) {
    case DIF_REGISTERDEVICE: return RegisterElement(*e);
    case DIF_REMOVE: return RemoveElement(*e);
    case DIF_PROPERTYCHANGE: return ChangeProperties(*e);
    // Tells the caller that no class installer handled the function.
    default: return Fail(ERROR_DI_DO_DEFAULT);
  }
}

BOOL SetupDiGetDeviceInstallParamsA(HDEVINFO h, SP_DEVINFO_DATA* devInfo,
                                    SP_DEVINSTALL_PARAMS_A* params) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e || !params || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_PARAMETER);
  // Saved because the structure is cleared before it is filled.
  DWORD size = params->cbSize;
  std::memset(params, 0, sizeof *params);
  params->cbSize = size;
  params->Flags = e->installFlags;
  return TRUE;
}

BOOL SetupDiSetDeviceInstallParamsA(HDEVINFO h, SP_DEVINFO_DATA* devInfo,
                                    const SP_DEVINSTALL_PARAMS_A* params) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e || !params || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_PARAMETER);
  // Replaces the whole set of flags, including restart and reboot flags left by a property change;
  // to alter one, read them first and write them back.
  e->installFlags = params->Flags;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Device creation and driver installation.

HDEVINFO SetupDiCreateDeviceInfoList(const GUID*, void*) {
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::make_shared<DevInfoSet>());
}

// Adds a pending element that exists only in this set until it is registered. The name is either a
// full instance id or, with DICD_GENERATE_ID, the base for a generated one.
BOOL SetupDiCreateDeviceInfoA(HDEVINFO h, const char* deviceName, const GUID* classGuid,
                              const char* description, void*, DWORD flags, SP_DEVINFO_DATA* data) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!deviceName || !*deviceName || !classGuid) return Fail(ERROR_INVALID_PARAMETER);
  if (data && data->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
  auto& t = Devices();
  std::lock_guard g(t.mutex);
  // Checks both registered nodes and the elements of this set, without regard to case.
  auto taken = [&](const std::string& id) {
    for (const auto& [n, node] : t.nodes)
      if (EqualNoCase(node.info.instanceId, id)) return true;
    for (const Element& e : set->elements)
      if (EqualNoCase(e.pending.instanceId, id)) return true;
    return false;
  };
  std::string id = deviceName;
  if (flags & DICD_GENERATE_ID) {
    // "Ports" becomes ROOT\PORTS\0000, or the next free number if that one is taken.
    std::string base = "ROOT\\" + FoldCase(deviceName) + "\\";
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::toupper(c); });
    for (unsigned n = 0;; ++n) {
      char number[8];
      snprintf(number, sizeof number, "%04u", n);
      if (!taken(id = base + number)) break;
    }
  } else if (taken(id)) {
    return Fail(ERROR_DEVINST_ALREADY_EXISTS);
  }
  Element e;
  e.pending.instanceId = id;
  e.pending.classGuid = *classGuid;
  e.pending.className = ClassNameOf(*classGuid);
  // For a generated id the device name normally is the class name, so it serves for classes the
  // table does not know.
  if (e.pending.className.empty() && (flags & DICD_GENERATE_ID)) e.pending.className = deviceName;
  if (description) e.pending.description = description;
  set->elements.push_back(std::move(e));
  if (data) {
    data->ClassGuid = *classGuid;
    data->DevInst = 0;
    data->Reserved = set->elements.size() - 1;
  }
  return TRUE;
}

HKEY SetupDiOpenDevRegKey(HDEVINFO h, SP_DEVINFO_DATA* devInfo, DWORD, DWORD, DWORD keyType,
                          REGSAM access) {
  // Failure is INVALID_HANDLE_VALUE and not null, so callers must compare with that.
  HKEY const invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  auto set = SetOf(h);
  if (!set) return invalid;
  Element* e = ElementOf(*set, devInfo);
  if (!e || keyType != DIREG_DEV) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return invalid;
  }
  std::string key;
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    // A pending element has no key to open and is refused like a device that is gone.
    DeviceNodeInfo* info = e->node ? InfoOf(t, *e) : nullptr;
    if (!info) {
      SetLastError(ERROR_NO_SUCH_DEVINST);
      return invalid;
    }
    key = DeviceHardwareKey(info->instanceId);
  }
  HKEY result = nullptr;
  // Creates the key if it is missing, so a driver or installer can write settings before anything
  // else has. The caller closes it.
  LSTATUS st = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, access | KEY_CREATE_SUB_KEY,
                               nullptr, &result, nullptr);
  if (st != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(st));
    return invalid;
  }
  return result;
}

// Collects the GUIDs of the known classes and of registered devices with this class name, each
// once. An unknown name succeeds with a count of 0.
BOOL SetupDiClassGuidsFromNameA(const char* className, GUID* list, DWORD listSize, DWORD* requiredSize) {
  if (!className || !requiredSize) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<GUID> found;
  auto note = [&](const GUID& g) {
    if (std::none_of(found.begin(), found.end(), [&](const GUID& f) { return f == g; })) found.push_back(g);
  };
  for (const SetupClass& c : kSetupClasses)
    if (EqualNoCase(c.name, className)) note(c.guid);
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    for (const auto& [id, node] : t.nodes)
      if (!node.info.className.empty() && EqualNoCase(node.info.className, className)) note(node.info.classGuid);
  }
  *requiredSize = static_cast<DWORD>(found.size());
  // The count has been stored already, so the caller can retry with a list of that size.
  if (listSize < found.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(found.begin(), found.end(), list);
  return TRUE;
}

BOOL SetupDiGetINFClassA(const char* infName, GUID* classGuid, char* className, DWORD classNameSize,
                         DWORD* requiredSize) {
  if (!infName || !classGuid) return Fail(ERROR_INVALID_PARAMETER);
  InfFile inf;
  if (!inf.Load(infName)) return Fail(ERROR_FILE_NOT_FOUND);
  std::string name = inf.Value("Version", "Class");
  if (name.empty()) return Fail(ERROR_INVALID_CLASS);
  // A missing or malformed GUID in the file falls back to the known class of the same name.
  std::optional<GUID> guid = ParseGuid(inf.Value("Version", "ClassGuid"));
  if (!guid)
    for (const SetupClass& c : kSetupClasses)
      if (EqualNoCase(c.name, name)) guid = c.guid;
  if (!guid) return Fail(ERROR_INVALID_CLASS);
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (requiredSize) *requiredSize = needed;
  // The GUID is written only on success, so a sizing call leaves it alone.
  if (!className || classNameSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(className, name.c_str(), needed);
  *classGuid = *guid;
  return TRUE;
}

// Works in two passes: it assigns the driver to every device with the hardware id under one lock,
// then names and starts them one by one. The first device that fails ends the call.
BOOL UpdateDriverForPlugAndPlayDevicesA(void*, const char* hardwareId, const char* fullInfPath, DWORD installFlags,
                                        BOOL* rebootRequired) {
  EnsureDeviceHostStarted();  // the drivers live in the device host
  if (!hardwareId || !*hardwareId || !fullInfPath) return Fail(ERROR_INVALID_PARAMETER);
  InfFile inf;
  if (!inf.Load(fullInfPath)) return Fail(ERROR_FILE_NOT_FOUND);
  std::optional<InfFile::Model> model = inf.ModelFor(hardwareId);
  if (!model) return Fail(ERROR_NO_DRIVER_SELECTED);
  std::optional<GUID> infClass = ParseGuid(inf.Value("Version", "ClassGuid"));
  // The devices to install on, with what the installation gives them.
  std::vector<DeviceNodeId> devices;
  auto& t = Devices();
  {
    std::lock_guard g(t.mutex);
    // Checked before any node is changed, so an INF for an unknown service leaves the devices as
    // they were.
    if (t.services.find(FoldCase(model->service)) == t.services.end())
      return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
    for (auto& [id, node] : t.nodes) {
      const auto& ids = node.info.hardwareIds;
      if (std::none_of(ids.begin(), ids.end(), [&](const std::string& i) { return EqualNoCase(i, hardwareId); }))
        continue;
      node.info.service = model->service;
      // A description the device already has wins over the one in the INF.
      if (node.info.description.empty()) node.info.description = model->description;
      if (infClass) node.info.classGuid = *infClass;
      node.info.className = inf.Value("Version", "Class");
      devices.push_back(id);
    }
  }
  if (devices.empty()) return Fail(ERROR_NO_SUCH_DEVINST);
  // The package is installed: its service has a key, as the INF adds it.
  DWORD kernelDriver = 1;
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, (kServicesKey + model->service).c_str(), "Type", REG_DWORD, &kernelDriver,
                  sizeof kernelDriver);
  for (DeviceNodeId id : devices) {
    DeviceNodeInfo info;
    {
      std::lock_guard g(t.mutex);
      // The lock is released between steps, so each step looks the node up again and skips a
      // device removed meanwhile.
      auto it = t.nodes.find(id);
      if (it == t.nodes.end()) continue;
      info = it->second.info;
    }
    if (info.classGuid == GUID_DEVCLASS_PORTS) {
      std::string port;
      // Must come before StartNode: the port name goes into the hardware key whose path the
      // service receives.
      DWORD e = AssignPortName(DeviceHardwareKey(info.instanceId), &port);
      if (e != ERROR_SUCCESS) return Fail(e);
      std::lock_guard g(t.mutex);
      auto it = t.nodes.find(id);
      if (it == t.nodes.end()) continue;
      info = it->second.info;
      // Updates the node and the local copy together, giving a name such as "Serial Port (COM5)";
      // WriteInstanceKey then stores the same text.
      info.friendlyName = it->second.info.friendlyName = info.description + " (" + port + ")";
    }
    WriteInstanceKey(info);
    // A device its driver already serves keeps running, unless forced.
    bool running = false;
    {
      std::lock_guard g(t.mutex);
      auto it = t.nodes.find(id);
      running = it != t.nodes.end() && it->second.stop;
    }
    if (running && !(installFlags & INSTALLFLAG_FORCE)) continue;
    // A forced install stops the running service first; for a device that is not running this does
    // nothing.
    StopNode(id);
    if (!StartNode(id)) {
      if (rebootRequired) *rebootRequired = TRUE;
      return Fail(ERROR_GEN_FAILURE);
    }
  }
  return TRUE;
}

}  // namespace win32
