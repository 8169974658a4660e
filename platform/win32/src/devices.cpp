// The device-interface namespace: device nodes, their interfaces by class,
// the SetupDi enumeration over them and the CreateFile provider for
// interface paths.
#include <algorithm>
#include <cstring>
#include <map>

#include "win32/setupapi.h"

namespace win32 {

namespace {
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
constexpr DWORD ERROR_DI_DO_DEFAULT = 0xE000020E;

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

struct Node {
  DeviceNodeInfo info;
};
struct Interface {
  GUID guid;
  DeviceNodeId node;
  std::string path;
  std::shared_ptr<DeviceInterfaceTarget> target;
};

struct Tree {
  std::mutex mutex;
  std::map<DeviceNodeId, Node> nodes;
  std::vector<Interface> interfaces;
  DeviceNodeId next = 1;
  bool providerRegistered = false;
};
Tree& Devices() {
  static Tree* t = new Tree;
  return *t;
}

// CreateFileA on "<interface path>[\channel]".
class InterfaceNamespace : public FileNamespace {
 public:
  bool Claims(std::string_view path) const override { return Find(path).has_value(); }
  OpenResult Open(const OpenRequest& request) override {
    auto hit = Find(request.path);
    if (!hit) return {nullptr, ERROR_FILE_NOT_FOUND};
    return hit->first->OpenInterface(hit->second, request);
  }

 private:
  static std::optional<std::pair<std::shared_ptr<DeviceInterfaceTarget>, std::string>> Find(
      std::string_view path) {
    std::string folded = Lower(path);
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    for (const Interface& i : t.interfaces) {
      if (folded.compare(0, i.path.size(), i.path) != 0) continue;
      std::string_view rest = path.substr(i.path.size());
      if (!rest.empty() && rest.front() != '\\') continue;
      return std::make_pair(i.target, std::string(rest));
    }
    return std::nullopt;
  }
};

// A snapshot of device nodes and interfaces: what an HDEVINFO names.
struct Element {
  DeviceNodeId node;
  SP_PROPCHANGE_PARAMS params{};
  bool hasParams = false;
  DWORD installFlags = 0;
};
class DevInfoSet : public Object {
 public:
  std::vector<Element> elements;
  std::vector<Interface> interfaces;
};

std::shared_ptr<DevInfoSet> SetOf(HDEVINFO h) {
  auto s = ReferenceHandleAs<DevInfoSet>(h);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

Element* ElementOf(DevInfoSet& set, const SP_DEVINFO_DATA* data) {
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->Reserved >= set.elements.size())
    return nullptr;
  return &set.elements[data->Reserved];
}

void FillDevInfo(const DevInfoSet& set, DeviceNodeId node, const GUID& guid, SP_DEVINFO_DATA* out) {
  for (size_t i = 0; i < set.elements.size(); ++i)
    if (set.elements[i].node == node) {
      out->ClassGuid = guid;
      out->DevInst = node;
      out->Reserved = i;
      return;
    }
}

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
  char text[40];
  snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
           g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
           g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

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
  std::string rest = std::string(t.substr(19, 4)) + std::string(t.substr(24, 12));
  for (int i = 0; i < 8; ++i) {
    if (!Hex(std::string_view(rest).substr(2 * i, 2), &v)) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

DeviceNodeId RegisterDeviceNode(DeviceNodeInfo info) {
  auto& t = Devices();
  std::lock_guard g(t.mutex);
  DeviceNodeId id = t.next++;
  t.nodes[id] = Node{std::move(info)};
  return id;
}

void RemoveDeviceNode(DeviceNodeId node) {
  auto& t = Devices();
  std::lock_guard g(t.mutex);
  t.nodes.erase(node);
  std::erase_if(t.interfaces, [&](const Interface& i) { return i.node == node; });
}

std::string RegisterDeviceInterface(DeviceNodeId node, const GUID& classGuid,
                                    std::shared_ptr<DeviceInterfaceTarget> target) {
  auto& t = Devices();
  std::string path;
  bool registerProvider = false;
  {
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(node);
    std::string instance = it != t.nodes.end() ? it->second.info.instanceId : std::to_string(node);
    std::replace(instance.begin(), instance.end(), '\\', '#');
    path = Lower("\\\\?\\" + instance + "#" + FormatGuid(classGuid));
    t.interfaces.push_back({classGuid, node, path, std::move(target)});
    registerProvider = !t.providerRegistered;
    t.providerRegistered = true;
  }
  if (registerProvider) RegisterFileNamespace(std::make_shared<InterfaceNamespace>());
  return path;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char*, void*, DWORD flags) {
  EnsureDeviceHostStarted();
  if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_shared<DevInfoSet>();
  auto& t = Devices();
  {
    std::lock_guard g(t.mutex);
    for (const Interface& i : t.interfaces) {
      if (classGuid && !(i.guid == *classGuid)) continue;
      set->interfaces.push_back(i);
      bool known = std::any_of(set->elements.begin(), set->elements.end(),
                               [&](const Element& e) { return e.node == i.node; });
      if (!known) set->elements.push_back({i.node});
    }
  }
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(set);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (!SetOf(set)) return FALSE;
  return CloseHandle(set);
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD memberIndex, SP_DEVINFO_DATA* data) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
  if (memberIndex >= set->elements.size()) return Fail(ERROR_NO_MORE_ITEMS);
  data->DevInst = set->elements[memberIndex].node;
  data->Reserved = memberIndex;
  data->ClassGuid = {};
  for (const Interface& i : set->interfaces)
    if (i.node == data->DevInst) data->ClassGuid = i.guid;
  return TRUE;
}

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
    if (n++ != memberIndex) continue;
    data->InterfaceClassGuid = itf.guid;
    data->Flags = 1;  // active
    data->Reserved = i;
    return TRUE;
  }
  return Fail(ERROR_NO_MORE_ITEMS);
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO h, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* devInfo) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
      data->Reserved >= set->interfaces.size())
    return Fail(ERROR_INVALID_PARAMETER);
  const Interface& itf = set->interfaces[data->Reserved];
  DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                    itf.path.size() + 1);
  if (requiredSize) *requiredSize = needed;
  if (devInfo) {
    if (devInfo->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_PARAMETER);
    FillDevInfo(*set, itf.node, itf.guid, devInfo);
  }
  if (!detail && detailSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (!detail || detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
    return Fail(ERROR_INVALID_PARAMETER);
  if (detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(detail->DevicePath, itf.path.c_str(), itf.path.size() + 1);
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO h, SP_DEVINFO_DATA* devInfo, DWORD property,
                                       DWORD* type, BYTE* buffer, DWORD bufferSize,
                                       DWORD* requiredSize) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e) return Fail(ERROR_INVALID_PARAMETER);
  std::string value;
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(e->node);
    if (it == t.nodes.end()) return Fail(ERROR_NO_SUCH_DEVINST);
    if (property == SPDRP_DEVICEDESC)
      value = it->second.info.description;
    else if (property == SPDRP_LOCATION_INFORMATION)
      value = it->second.info.location;
    else
      return Fail(ERROR_INVALID_DATA);
  }
  if (value.empty()) return Fail(ERROR_INVALID_DATA);
  DWORD needed = static_cast<DWORD>(value.size() + 1);
  if (requiredSize) *requiredSize = needed;
  if (type) *type = REG_SZ;
  if (!buffer || bufferSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, value.c_str(), needed);
  return TRUE;
}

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
  if (params->cbSize != sizeof(SP_CLASSINSTALL_HEADER)) return Fail(ERROR_INVALID_PARAMETER);
  if (params->InstallFunction != DIF_PROPERTYCHANGE || size < sizeof(SP_PROPCHANGE_PARAMS))
    return Fail(ERROR_INVALID_PARAMETER);
  std::memcpy(&e->params, params, sizeof(SP_PROPCHANGE_PARAMS));
  e->hasParams = true;
  return TRUE;
}

BOOL SetupDiCallClassInstaller(DWORD installFunction, HDEVINFO h, SP_DEVINFO_DATA* devInfo) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e) return Fail(ERROR_INVALID_PARAMETER);
  if (installFunction != DIF_PROPERTYCHANGE) return Fail(ERROR_DI_DO_DEFAULT);
  if (!e->hasParams || e->params.StateChange < DICS_ENABLE ||
      e->params.StateChange > DICS_PROPCHANGE)
    return Fail(ERROR_INVALID_PARAMETER);
  std::function<bool()> restart;
  {
    auto& t = Devices();
    std::lock_guard g(t.mutex);
    auto it = t.nodes.find(e->node);
    if (it == t.nodes.end()) return Fail(ERROR_NO_SUCH_DEVINST);
    restart = it->second.info.restart;
  }
  // A device that cannot stop now (files open) restarts at the next boot.
  if (restart && restart()) e->installFlags |= DI_NEEDRESTART;
  return TRUE;
}

BOOL SetupDiGetDeviceInstallParamsA(HDEVINFO h, SP_DEVINFO_DATA* devInfo,
                                    SP_DEVINSTALL_PARAMS_A* params) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  Element* e = ElementOf(*set, devInfo);
  if (!e || !params || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD size = params->cbSize;
  std::memset(params, 0, sizeof *params);
  params->cbSize = size;
  params->Flags = e->installFlags;
  return TRUE;
}

}  // namespace win32
