// Manager and device operations: the device list, device records, status
// texts, opening devices, the feature list, configuration files and the
// register port.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "board.h"
#include "cl.h"
#include "cl_system.h"
#include "gvcp.h"
#include "internal.h"
#include "port_device.h"
#include "u3v.h"

namespace vornc {
namespace {

// Keeps one process-wide camera list and turns its entries into open device handles.
// ZunManGetDeviceCount fills the list from Aravis, the USB layer, Camera Link and the boards; the
// info calls and ZunDevOpen then take an index into it, so a count must come first and a new count
// may renumber the cameras. The manager's lock guards its state, and callers get copies of
// entries, never references. An open device carries its own entry, feature list and event watcher,
// and no longer depends on the list. Feature, configuration, register, serial and event calls work
// on that handle until ZunDevClose.
struct Manager {
  std::mutex lock;
  bool initialized = false;
  std::vector<DeviceEntry> entries;
  std::map<uint32_t, uint64_t> parameters;
};

// Built on first use, and the language makes that first construction happen once even when several
// threads arrive together. The lock is left to the caller.
Manager& TheManager() {
  static Manager manager;
  return manager;
}

// Brings a MAC into the form AdapterMac prints, so camera and host addresses read alike:
// "00:1a:2b:3c:4d:5e" becomes "00-1A-2B-3C-4D-5E".
std::string MacText(std::string_view physical) {
  std::string mac(physical);
  std::replace(mac.begin(), mac.end(), ':', '-');
  std::transform(mac.begin(), mac.end(), mac.begin(), ::toupper);
  return mac;
}

std::string Dotted(uint32_t hostOrder) {
  in_addr a{htonl(hostOrder)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

// The adapter's MAC ("00-11-22-33-44-55"); empty for one without (the loopback).
std::string AdapterMac(const char* name) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  ifreq r{};
  // Copying one byte less than the field leaves the last zero of the cleared record in place, so
  // the name is terminated even when it is cut.
  std::strncpy(r.ifr_name, name, IFNAMSIZ - 1);
  const bool read = ioctl(fd, SIOCGIFHWADDR, &r) == 0;
  // The socket only carries the ioctl, so it is closed before the result is looked at and no
  // return below can leak it.
  close(fd);
  const auto* b = reinterpret_cast<const uint8_t*>(r.ifr_hwaddr.sa_data);
  if (!read || std::all_of(b, b + 6, [](uint8_t v) { return v == 0; })) return {};
  // Six pairs of digits, five dashes and the terminator make exactly 18 bytes.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

// The default gateway of the routing table through the adapter, or empty.
std::string AdapterGateway(const std::string& name) {
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // the heading
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway;
    // The first three columns are adapter, destination and gateway, and an all-zero destination
    // marks the default route. The first such route of this adapter wins.
    if (!(fields >> interface >> destination >> gateway) || interface != name || destination != "00000000") continue;
    const uint32_t g = static_cast<uint32_t>(std::stoul(gateway, nullptr, 16));  // in network order
    return Dotted(ntohl(g));
  }
  return {};
}

// The host adapter through which a camera at `ip` is reached: the one whose
// subnet holds the address, with its MAC and gateway.
void FillHostAdapter(const std::string& ip, ZUN_GIGE_DEVICE_INFO& info) {
  // Text that is no IPv4 address, a failed adapter query or a camera outside every subnet leaves
  // the host fields as they were, which is empty for a new entry.
  in_addr camera{};
  if (inet_pton(AF_INET, ip.c_str(), &camera) != 1) return;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // Adapters may be listed without an address or with one of another family; the casts below
    // hold only for IPv4.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
    const uint32_t addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    const uint32_t mask = reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
    if ((addr & mask) != (camera.s_addr & mask)) continue;
    CopyField(Dotted(ntohl(addr)), info.hostIp);
    CopyField(Dotted(ntohl(mask)), info.hostMask);
    CopyField(i->ifa_name, info.netInterface);
    CopyField(AdapterMac(i->ifa_name), info.hostMac);
    CopyField(AdapterGateway(i->ifa_name), info.hostGateway);
    // Only the first matching adapter is recorded, even when two share a subnet.
    break;
  }
  freeifaddrs(list);
}

// The camera's current subnet mask and gateway, from its bootstrap registers.
void FillCameraSubnet(const std::string& ip, ZUN_GIGE_DEVICE_INFO& info) {
  const auto address = gvcp::ParseIpv4(ip);
  if (!address) return;
  // Each read waits at most 200 ms and fails on its own, so a silent camera costs discovery about
  // 400 ms and keeps an empty mask and gateway.
  if (const auto mask = gvcp::ReadRegister(*address, 0x0034, 200)) CopyField(Dotted(*mask), info.mask);
  if (const auto gateway = gvcp::ReadRegister(*address, 0x0044, 200)) CopyField(Dotted(*gateway), info.gateway);
}

// The index counts in Aravis' own list, not the manager's, and holds only until that list is
// updated again. Aravis is asked for each text separately, and whatever it lacks ends up as an
// empty field.
DeviceEntry MakeEntry(unsigned index) {
  DeviceEntry e{};
  // Aravis may return null for a text, and a std::string must not be built from a null pointer.
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  e.id = text(arv_get_device_id(index));
  const std::string protocol = text(arv_get_device_protocol(index));
  // Two outcomes are enough because ZunManGetDeviceCount passes on only GigE Vision and USB3
  // Vision devices.
  e.transport = protocol == "USB3Vision" ? Transport::U3V : Transport::GigE;
  CopyField(e.id, e.info.deviceId);
  CopyField(e.transport == Transport::U3V ? "USB3Vision" : "GigEVision", e.info.interfaceType);
  CopyField(text(arv_get_device_vendor(index)), e.info.manufacturer);
  CopyField(text(arv_get_device_model(index)), e.info.model);
  CopyField(text(arv_get_device_serial_nbr(index)), e.info.serial);
  CopyField(text(arv_get_device_model(index)) + " (" + text(arv_get_device_serial_nbr(index)) + ")", e.info.name);
  if (e.transport == Transport::GigE) {
    CopyField(MacText(text(arv_get_device_physical_id(index))), e.gige.mac);
    const std::string ip = text(arv_get_device_address(index));
    CopyField(ip, e.gige.ip);
    FillHostAdapter(ip, e.gige);
    FillCameraSubnet(ip, e.gige);
  } else {
    e.u3v.usbVersion = 3;
    CopyField(text(arv_get_device_physical_id(index)), e.u3v.guid);
  }
  return e;
}

// The path becomes the internal id, by which ZunDevOpen later recognises and opens the camera,
// while the caller sees vendor, model and serial joined by dashes as the device id.
DeviceEntry MakeU3vEntry(const u3v::Found& camera) {
  DeviceEntry e{};
  e.transport = Transport::U3V;
  e.id = camera.path;
  CopyField(camera.vendor + "-" + camera.model + "-" + camera.serial, e.info.deviceId);
  CopyField("USB3Vision", e.info.interfaceType);
  CopyField(camera.vendor, e.info.manufacturer);
  CopyField(camera.model, e.info.model);
  CopyField(camera.serial, e.info.serial);
  CopyField(camera.model + " (" + camera.serial + ")", e.info.name);
  e.u3v.usbVersion = 3;
  CopyField(camera.path, e.u3v.guid);
  return e;
}

// The port name is added to the visible id so that equal cameras on two ports can be told apart.
// Opening uses the plain id together with the stored port record. Manufacturer and serial stay
// empty.
DeviceEntry MakeClEntry(const cl::Found& camera) {
  DeviceEntry e{};
  e.transport = Transport::CL;
  e.id = camera.deviceId;
  e.cl = camera.info;
  CopyField(camera.deviceId + "@" + camera.info.portName, e.info.deviceId);
  CopyField("CameraLink", e.info.interfaceType);
  CopyField(camera.deviceId, e.info.model);
  CopyField(camera.deviceId + " (" + camera.info.portName + ")", e.info.name);
  return e;
}

// The model a CoaXPress camera names in its memory ("DeviceModelName"); a
// camera that names none, and a 10-GigE Vision board's, by its kind.
std::string BoardCameraModel(const board::Found& camera) {
  // Only a CoaXPress camera is opened here, during discovery, and it is released again at the end
  // of the inner block. A failed open or read is no error for the list; it just leads to the
  // generic name.
  const bool cxp = camera.family == board::Family::CoaXPress;
  std::string model;
  ZUN_STATUS status = ZUN_OK;
  if (cxp)
    if (GPtr<ArvDevice> device{board::Open(camera.family, camera.info, &status)}) {
      Error error;
      const char* name = arv_device_get_string_feature_value(device.get(), "DeviceModelName", error.out());
      // Copied at once, since the text belongs to Aravis and the device goes out of scope right
      // after.
      if (!error && name) model = name;
    }
  if (!model.empty()) return model;
  return cxp ? "CoaXPress camera" : "GigE Vision camera";
}

DeviceEntry MakeBoardEntry(const board::Found& camera) {
  DeviceEntry e{};
  const bool cxp = camera.family == board::Family::CoaXPress;
  e.transport = cxp ? Transport::CXP : Transport::KWB;
  e.board = camera.info;
  const std::string where =
      "board #" + std::to_string(camera.info.words[0]) + ", link " + std::to_string(camera.info.words[1]);
  // Board and link number make the id, so a CoaXPress camera on board 0, link 1 is "CXP:0:1". It
  // follows the cabling and not the camera: another camera on the same link gets the same id.
  e.id = (cxp ? "CXP:" : "KWB:") + std::to_string(camera.info.words[0]) + ":" + std::to_string(camera.info.words[1]);
  CopyField(e.id, e.info.deviceId);
  CopyField(cxp ? "CoaXPress" : "GigEVisionBoard", e.info.interfaceType);
  CopyField(BoardCameraModel(camera), e.info.model);
  // Reads the model back from the record instead of asking again, which would open the camera a
  // second time. The result looks like "CoaXPress camera (board #0, link 1)".
  CopyField(std::string(e.info.model) + " (" + where + ")", e.info.name);
  return e;
}

// Puts the module number above bit 20 and the code below it: a module numbered 3 with code 7 would
// give 0x300007. Code 0 stays 0, so success looks the same from every module.
ZUN_STATUS ManagerStatus(int code) { return Status(ZUN_MODULE_MANAGER, code); }

}  // namespace

// Takes the manager's lock itself. The lock is not recursive, so this must not be called while
// holding it.
bool Initialized() {
  std::lock_guard guard(TheManager().lock);
  return TheManager().initialized;
}

// Copies the entry out under the lock, so the caller's copy stays good when another thread
// refreshes the list. Before the first count and after ZunManTerminate the list is empty and every
// index fails.
bool FindEntry(uint32_t index, DeviceEntry* entry) {
  Manager& m = TheManager();
  std::lock_guard guard(m.lock);
  if (index >= m.entries.size()) return false;
  *entry = m.entries[index];
  return true;
}

void NoteWrite(ZunDevice_& device) {
  // The watcher is created last in ZunDevOpen, so a device still being opened has none.
  if (device.events) device.events->NoteWrite();
}

}  // namespace vornc

using namespace vornc;

namespace {
// The by-name shortcuts allocate and free a feature around one read.
template <typename F>
ZUN_STATUS WithFeature(ZUN_DEVICE device, const char* name, F&& body) {
  ZUN_FEATURE f = nullptr;
  // A failed lookup is returned as it is and the body does not run. Otherwise the body's status is
  // the result, and the feature is freed whether the read worked or not.
  if (ZUN_STATUS s = ZunDevAllocFeature(device, name, &f); s != ZUN_OK) return s;
  const ZUN_STATUS s = body(f);
  ZunDevFreeFeature(f);
  return s;
}

}  // namespace

extern "C" {

ZUN_STATUS ZunManInitialize(void) {
  Manager& m = TheManager();
  std::lock_guard guard(m.lock);
  // A flag and not a count: after two calls, a single ZunManTerminate ends the session.
  m.initialized = true;
  return ZUN_OK;
}

ZUN_STATUS ZunManTerminate(void) {
  Manager& m = TheManager();
  std::lock_guard guard(m.lock);
  if (!m.initialized) return ManagerStatus(ZUN_ERR_NOT_INITIALIZED);
  m.initialized = false;
  // Devices already open are not touched, as each holds its own copy of its entry. The stored
  // parameters also remain.
  m.entries.clear();
  return ZUN_OK;
}

ZUN_STATUS ZunManSetPrm(uint32_t id, uint64_t value) {
  Manager& m = TheManager();
  std::lock_guard guard(m.lock);
  // Only these four ids are accepted. The value is kept unchecked, a second call replaces it, and
  // the manager need not be initialized.
  switch (id) {
    case ZUN_MAN_CXP12:
    case ZUN_MAN_CXP_COMM_TAG:
    case ZUN_MAN_CXP_CONTROL_PACKET:
    case ZUN_MAN_CXP_STREAM_PACKET: m.parameters[id] = value; return ZUN_OK;
    default: return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  }
}

ZUN_STATUS ZunManGetDeviceCount(uint32_t* count) {
  if (!count) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!Initialized()) return ManagerStatus(ZUN_ERR_NOT_INITIALIZED);
  // Discovery runs without the lock: it waits for the cameras' answers.
  cl::StartMachineDevices();
  // Fills Aravis' own list, which the loop below then reads by index.
  arv_update_device_list();
  std::vector<DeviceEntry> entries;
  for (unsigned i = 0, n = arv_get_n_devices(); i < n; ++i) {
    const char* protocol = arv_get_device_protocol(i);
    // Aravis can also report devices of other kinds, such as its simulated camera; these are left
    // out, so its indices and the manager's need not agree.
    if (protocol && (std::strcmp(protocol, "GigEVision") == 0 || std::strcmp(protocol, "USB3Vision") == 0))
      entries.push_back(MakeEntry(i));
  }
  // The order of these scans fixes the numbering: Aravis' cameras first, then those of the USB
  // layer, Camera Link and the boards.
  for (const u3v::Found& camera : u3v::Scan()) entries.push_back(MakeU3vEntry(camera));
  for (const cl::Found& camera : cl::Scan()) entries.push_back(MakeClEntry(camera));
  for (const board::Found& camera : board::Scan()) entries.push_back(MakeBoardEntry(camera));
  Manager& m = TheManager();
  std::lock_guard guard(m.lock);
  // The new list replaces the old one in a single step under the lock, so another thread sees
  // either the whole old list or the whole new one.
  m.entries = std::move(entries);
  *count = static_cast<uint32_t>(m.entries.size());
  return ZUN_OK;
}

ZUN_STATUS ZunManGetDeviceInfo(uint32_t index, ZUN_DEVICE_INFO* info) {
  DeviceEntry e;
  if (!info) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!FindEntry(index, &e)) return ManagerStatus(ZUN_ERR_INVALID_ID);
  *info = e.info;
  return ZUN_OK;
}

ZUN_STATUS ZunManGetGigEDeviceInfo(uint32_t index, ZUN_GIGE_DEVICE_INFO* info) {
  DeviceEntry e;
  if (!info) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!FindEntry(index, &e)) return ManagerStatus(ZUN_ERR_INVALID_ID);
  // The block is filled for network cameras only, so other transports are refused instead of
  // handed zeros. A GigE Vision camera behind a board counts as another transport and is refused
  // too.
  if (e.transport != Transport::GigE) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  *info = e.gige;
  return ZUN_OK;
}

ZUN_STATUS ZunManGetU3VDeviceInfo(uint32_t index, ZUN_U3V_DEVICE_INFO* info) {
  DeviceEntry e;
  if (!info) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!FindEntry(index, &e)) return ManagerStatus(ZUN_ERR_INVALID_ID);
  if (e.transport != Transport::U3V) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  *info = e.u3v;
  return ZUN_OK;
}

ZUN_STATUS ZunManGetCLDeviceInfo(uint32_t index, ZUN_CL_DEVICE_INFO* info) {
  DeviceEntry e;
  if (!info) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!FindEntry(index, &e)) return ManagerStatus(ZUN_ERR_INVALID_ID);
  if (e.transport != Transport::CL) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  *info = e.cl;
  return ZUN_OK;
}

namespace {
// The open block of a camera behind a board of the given transport.
ZUN_STATUS BoardDeviceInfo(uint32_t index, Transport transport, ZUN_BOARD_DEVICE_INFO* info) {
  // Shared by the CoaXPress and the 10-GigE board query. The caller names the transport it
  // expects, so an index of the other board family is an invalid parameter, not an invalid index.
  DeviceEntry e;
  if (!info) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!FindEntry(index, &e)) return ManagerStatus(ZUN_ERR_INVALID_ID);
  if (e.transport != transport) return ManagerStatus(ZUN_ERR_INVALID_PARAMETER);
  *info = e.board;
  return ZUN_OK;
}
}  // namespace

ZUN_STATUS ZunManGetCXPDeviceInfo(uint32_t index, ZUN_CXP_DEVICE_INFO* info) {
  return BoardDeviceInfo(index, Transport::CXP, info);
}

ZUN_STATUS ZunManGetKWBDeviceInfo(uint32_t index, ZUN_KWB_DEVICE_INFO* info) {
  return BoardDeviceInfo(index, Transport::KWB, info);
}

// ---------------------------------------------------------------------------
// Devices.

namespace {

ZUN_STATUS DevStatus(int code) { return Status(ZUN_MODULE_PORT, code); }

// Depth-first walk of the category tree from "Root": every feature once, with
// the category in which it was met first.
void ListFeatures(ArvGc* gc, const char* category, std::vector<ZunDevice_::Listed>& out,
                  std::vector<std::string>& seen) {
  // A description without a "Root" category gives an empty list and no error, so such a device
  // still opens.
  ArvGcNode* node = arv_gc_get_node(gc, category);
  if (!node || !ARV_IS_GC_CATEGORY(node)) return;
  for (const GSList* f = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); f; f = f->next) {
    const char* name = static_cast<const char*>(f->data);
    // Names are marked as seen before they are followed, categories included, so a category that
    // leads back to itself ends the walk. If "Gain" stands under both "Analog" and "Favourites",
    // it is listed once, under whichever comes first.
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.emplace_back(name);
    ArvGcNode* child = arv_gc_get_node(gc, name);
    if (!child) continue;
    if (ARV_IS_GC_CATEGORY(child))
      ListFeatures(gc, name, out, seen);
    else if (ARV_IS_GC_FEATURE_NODE(child))
      out.push_back({name, category});
  }
}

// Port words are little-endian for the caller; GigE Vision registers are
// big-endian on the wire, so aligned word accesses are swapped.
void SwapWords(const ZunDevice_& device, uint64_t address, void* buffer, uint32_t size) {
  // Address and size must both be multiples of 4; any other access keeps the camera's byte order.
  // Wire bytes 11 22 33 44 become 44 33 22 11, which a little-endian caller reads as 0x11223344.
  // The same swap serves reads and writes.
  if (device.entry.transport != Transport::GigE || address % 4 || size % 4) return;
  auto* words = static_cast<uint32_t*>(buffer);
  for (uint32_t i = 0; i < size / 4; ++i) words[i] = __builtin_bswap32(words[i]);
}

// Searches the whole camera description, not just the listed features. Null arguments, unknown
// names and nodes that are no features all give null.
ArvGcFeatureNode* FindNode(ZUN_DEVICE device, const char* name) {
  if (!device || !name) return nullptr;
  ArvGcNode* node = arv_gc_get_node(device->genicam, name);
  return node && ARV_IS_GC_FEATURE_NODE(node) ? ARV_GC_FEATURE_NODE(node) : nullptr;
}

// The device no longer answers: every further read would wait out its own time-out.
bool Unanswered(const Error& e) {
  const GError* g = e.get();
  // Only errors of the link itself count. A camera that refuses one feature has still answered,
  // and the others are worth reading.
  return g && g->domain == ARV_DEVICE_ERROR &&
         (g->code == ARV_DEVICE_ERROR_TIMEOUT || g->code == ARV_DEVICE_ERROR_TRANSFER_ERROR ||
          g->code == ARV_DEVICE_ERROR_NOT_CONNECTED);
}

// The text value of every feature that can be read now, in list order;
// nothing once the device stops answering.
static std::optional<std::vector<std::pair<std::string, std::string>>> FeatureValues(ZunDevice_& device) {
  std::vector<std::pair<std::string, std::string>> values;
  // Held for the whole pass, so that no other holder of the lock evaluates features in between.
  const auto hold = Hold(device);
  for (const auto& f : device.features) {
    ArvGcFeatureNode* node = FindNode(&device, f.name.c_str());
    // Commands and categories have no value to compare, and raw registers are left out as well.
    if (!node || ARV_IS_GC_COMMAND(node) || ARV_IS_GC_CATEGORY(node) || ARV_IS_GC_REGISTER(node)) continue;
    // One error object per call, because GLib expects an empty error pointer each time and the
    // check below must see which calls failed.
    Error implemented, available, error;
    // Each test runs only if the one before it passed, so an unimplemented feature costs no
    // further reads.
    const bool readable = arv_gc_feature_node_is_implemented(node, implemented.out()) &&
                          arv_gc_feature_node_is_available(node, available.out()) &&
                          arv_gc_feature_node_get_actual_access_mode(node) != ARV_GC_ACCESS_MODE_WO;
    const char* value = readable ? arv_gc_feature_node_get_value_as_string(node, error.out()) : nullptr;
    // Gives up the whole pass instead of returning a partial list, in which the features not
    // reached would look as if they had vanished.
    if (Unanswered(implemented) || Unanswered(available) || Unanswered(error)) return std::nullopt;
    if (!error && value) values.emplace_back(f.name, value);
  }
  return values;
}

// The control check of a device: GigE Vision cameras answer a read of their
// version register on a socket of the library's own. Other transports have
// none (a Camera Link camera's port carries its commands only).
static std::function<bool()> ControlCheck(ZunDevice_& device) {
  // An empty function stands for "no check"; an unreadable address has the same result.
  if (device.entry.transport != Transport::GigE) return nullptr;
  const auto ip = gvcp::ParseIpv4(device.entry.gige.ip);
  if (!ip) return nullptr;
  // The check reads the current heartbeat through this pointer, so later changes by ZunDevSetPrm
  // take effect. The pointer leads into the device, which must therefore outlive the watcher.
  std::atomic<int64_t>* heartbeat = &device.heartbeatMs;
  return [address = *ip, heartbeat] {
    // Half the heartbeat, kept within 20 to 200 ms: 3000 gives 1500 and is cut to 200, 100 gives
    // 50, and 30 gives 15 and is raised to 20.
    const int timeout = static_cast<int>(std::clamp<int64_t>(heartbeat->load() / 2, 20, 200));
    // Only the arrival of an answer counts; the version itself is ignored.
    return gvcp::ReadRegister(address, 0x0000, timeout).has_value();
  };
}

}  // namespace

ZUN_STATUS ZunDevOpen(uint32_t index, uint32_t accessMode, ZUN_DEVICE* device) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  *device = nullptr;
  if (!Initialized()) return DevStatus(ZUN_ERR_NOT_INITIALIZED);
  // Owned here until the very end, so every early return below releases whatever was opened so
  // far, and the caller's handle stays null.
  auto d = std::make_unique<ZunDevice_>();
  if (!FindEntry(index, &d->entry)) return DevStatus(ZUN_ERR_INVALID_ID);
  if (d->entry.transport == Transport::CL) {
    ZUN_STATUS s = ZUN_OK;
    d->device.reset(cl::Open(d->entry.id, d->entry.cl, &s));
    if (!d->device) return s;
  } else if (d->entry.transport == Transport::CXP || d->entry.transport == Transport::KWB) {
    ZUN_STATUS s = ZUN_OK;
    const auto family = d->entry.transport == Transport::CXP ? board::Family::CoaXPress : board::Family::GigEVision;
    d->device.reset(board::Open(family, d->entry.board, &s));
    if (!d->device) return s;
  } else if (d->entry.transport == Transport::U3V && u3v::IsLayerDevice(d->entry.id)) {
    ZUN_STATUS s = ZUN_OK;
    d->device.reset(u3v::Open(d->entry.id, &s));
    if (!d->device) return s;
  } else {
    Error error;
    d->device.reset(arv_open_device(d->entry.id.c_str(), error.out()));
    // Aravis may return no device without setting an error; that case is reported as not found.
    if (!d->device) return error ? error.Status(ZUN_MODULE_PORT) : DevStatus(ZUN_ERR_DEVICE_NOT_FOUND);
  }
  d->genicam = arv_device_get_genicam(d->device.get());
  if (!d->genicam) return DevStatus(ZUN_ERR_NO_XML);
  // Checked before any feature is listed; a description that fails is treated like one that cannot
  // be parsed.
  if (!RegisterLengthsBounded(d->genicam)) return Status(ZUN_MODULE_PORT, ZUN_ERR_XML_PARSE);
  std::vector<std::string> seen;
  ListFeatures(d->genicam, "Root", d->features, seen);
  // The functions below keep this plain pointer. It stays right after release(), which hands over
  // the object without moving it.
  ZunDevice_* self = d.get();
  // Value changes are found by reading every feature again after a write:
  // cheap over the network and USB, not over a camera's serial line.
  DeviceEvents::Values values;
  if (d->entry.transport == Transport::GigE || d->entry.transport == Transport::U3V)
    values = [self] { return FeatureValues(*self); };
  // Created after the feature list and the description are in place, because the functions given
  // to it read both.
  d->events = std::make_unique<DeviceEvents>(ControlCheck(*d), [self] { return self->heartbeatMs.load(); },
                                             std::move(values));
  *device = d.release();
  return ZUN_OK;
}

ZUN_STATUS ZunDevClose(ZUN_DEVICE device) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  // While an event is being delivered the close is refused and the handle stays valid, so the
  // caller has to try again later. Feature handles point to the device and must not be evaluated
  // once it is closed.
  if (device->events->delivering()) return DevStatus(ZUN_ERR_BUSY);
  delete device;
  return ZUN_OK;
}

ZUN_STATUS ZunDevGetPrm(ZUN_DEVICE device, uint32_t id, int64_t* value) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (!value) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  if (id != ZUN_DEV_HEARTBEAT_TIMEOUT) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  *value = device->heartbeatMs;
  return ZUN_OK;
}

ZUN_STATUS ZunDevSetPrm(ZUN_DEVICE device, uint32_t id, int64_t value) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  // -1 suspends the heartbeat (a serial session may hold the device silent):
  // the device is not watched for removal until a time-out is set again.
  if (id != ZUN_DEV_HEARTBEAT_TIMEOUT || (value <= 0 && value != -1)) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  // Stored before the camera is written, so the watcher uses the new value even if the register
  // write fails. With -1 nothing is written and the camera keeps its last time-out.
  device->heartbeatMs = value;
  // GigE Vision keeps control through the heartbeat register; others ignore it.
  if (device->entry.transport == Transport::GigE && value > 0) {
    Error error;
    arv_device_write_register(device->device.get(), 0x0938, static_cast<guint32>(value), error.out());
    if (error) return error.Status(ZUN_MODULE_PORT);
  }
  return ZUN_OK;
}

ZUN_STATUS ZunDevGetFeatureCount(ZUN_DEVICE device, uint32_t* count) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (!count) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  *count = static_cast<uint32_t>(device->features.size());
  return ZUN_OK;
}

ZUN_STATUS ZunDevGetFeatureName(ZUN_DEVICE device, uint32_t index, char* name, uint32_t* size) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  // The list is filled once when the device is opened, so indices from 0 to the count less one
  // keep their meaning for the life of the handle.
  if (index >= device->features.size()) return DevStatus(ZUN_ERR_OUT_OF_RANGE);
  return CopyText(device->features[index].name, name, size, ZUN_MODULE_PORT);
}

ZUN_STATUS ZunDevAllocFeature(ZUN_DEVICE device, const char* name, ZUN_FEATURE* feature) {
  if (!feature) return Status(ZUN_MODULE_FEATURE, ZUN_ERR_INVALID_PARAMETER);
  *feature = nullptr;
  if (!device) return Status(ZUN_MODULE_FEATURE, ZUN_ERR_INVALID_HANDLE);
  ArvGcFeatureNode* node = FindNode(device, name);
  if (!node) return Status(ZUN_MODULE_FEATURE, ZUN_ERR_INVALID_FEATURE);
  // Stays empty for a feature that the description holds but the category tree does not reach;
  // such a feature can still be used by name.
  std::string category;
  for (const auto& f : device->features)
    if (f.name == name) category = f.category;
  *feature = new ZunFeature_{device, node, category};
  return ZUN_OK;
}

ZUN_STATUS ZunDevFreeFeature(ZUN_FEATURE feature) {
  if (!feature) return Status(ZUN_MODULE_FEATURE, ZUN_ERR_INVALID_HANDLE);
  delete feature;
  return ZUN_OK;
}

// Looks the name up afresh on every call; code that reads the same feature often can keep a handle
// from ZunDevAllocFeature instead.
ZUN_STATUS ZunDevGetBool(ZUN_DEVICE device, const char* name, uint8_t* value) {
  return WithFeature(device, name, [&](ZUN_FEATURE f) { return ZunFeatureGetBool(f, value); });
}

ZUN_STATUS ZunDevGetInt64(ZUN_DEVICE device, const char* name, int64_t* value) {
  return WithFeature(device, name, [&](ZUN_FEATURE f) { return ZunFeatureGetInt64(f, value); });
}

ZUN_STATUS ZunDevGetInt64Max(ZUN_DEVICE device, const char* name, int64_t* value) {
  return WithFeature(device, name, [&](ZUN_FEATURE f) { return ZunFeatureGetInt64Max(f, value); });
}

ZUN_STATUS ZunDevToString(ZUN_DEVICE device, const char* name, char* text, uint32_t* size) {
  return WithFeature(device, name, [&](ZUN_FEATURE f) { return ZunFeatureToString(f, text, size); });
}

// Configuration files: one "name=value" line per readable and writable
// feature (not commands), in the order of the feature list. A device with no
// such feature has no configuration: the save fails and writes no file.
// Loading sets every line whose feature exists and goes on after a refused
// value; the first refusal is the result.
ZUN_STATUS ZunDevSaveConfigurationToFile(ZUN_DEVICE device, const char* path) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (!path) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  const auto hold = Hold(*device);
  std::string lines;
  for (const auto& f : device->features) {
    ArvGcFeatureNode* node = FindNode(device, f.name.c_str());
    if (!node || ARV_IS_GC_COMMAND(node) || ARV_IS_GC_CATEGORY(node)) continue;
    // Only values that can be written back are saved, judged by the access mode at this moment; a
    // feature locked just now is left out.
    if (arv_gc_feature_node_get_actual_access_mode(node) != ARV_GC_ACCESS_MODE_RW) continue;
    Error error;
    const char* value = arv_gc_feature_node_get_value_as_string(node, error.out());
    // A value that cannot be read is skipped without failing the save. A line looks like
    // "Width=1920".
    if (!error && value) lines += f.name + '=' + value + '\n';
  }
  // Tested before the file is opened, since opening it would already empty an existing one.
  if (lines.empty()) return DevStatus(ZUN_ERR_NOT_IMPLEMENTED);
  std::ofstream out(path, std::ios::trunc);
  if (!out) return DevStatus(ZUN_ERR_IO);
  out << lines;
  // Flushing here brings out write errors such as a full disk, which would otherwise pass
  // unnoticed when the stream closes.
  return out.flush() ? ZUN_OK : DevStatus(ZUN_ERR_IO);
}

ZUN_STATUS ZunDevLoadConfigurationFromFile(ZUN_DEVICE device, const char* path) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (!path) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  const auto hold = Hold(*device);
  std::ifstream in(path);
  if (!in) return DevStatus(ZUN_ERR_IO);
  ZUN_STATUS first = ZUN_OK;
  for (std::string line; std::getline(in, line);) {
    // Accepts files with Windows line ends, whose carriage return would otherwise become part of
    // the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Splits at the first equals sign, so a value may contain more of them: "Tag=a=b" sets Tag to
    // "a=b". Lines with no equals sign or no name are passed over and do not count as failures.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    ArvGcFeatureNode* node = FindNode(device, line.substr(0, eq).c_str());
    // An unknown name counts as a refusal for the result, but the following lines are still
    // applied.
    ZUN_STATUS s = node ? ZUN_OK : Status(ZUN_MODULE_FEATURE, ZUN_ERR_INVALID_FEATURE);
    if (node) {
      Error error;
      arv_gc_feature_node_set_value_from_string(node, line.c_str() + eq + 1, error.out());
      s = error.Status(ZUN_MODULE_FEATURE);
    }
    if (first == ZUN_OK) first = s;
  }
  // One notice for the whole file, given also when some lines were refused, because others may
  // have changed the camera.
  NoteWrite(*device);
  return first;
}

ZUN_STATUS ZunDevPortRead(ZUN_DEVICE device, void* buffer, uint64_t address, uint32_t size) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  // A null buffer is accepted only for an access of zero bytes.
  if (!buffer && size) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  Error error;
  arv_device_read_memory(device->device.get(), address, size, buffer, error.out());
  // Swapped in place, and only after a successful read.
  if (!error) SwapWords(*device, address, buffer, size);
  return error.Status(ZUN_MODULE_PORT);
}

ZUN_STATUS ZunDevPortWrite(ZUN_DEVICE device, const void* buffer, uint64_t address, uint32_t size) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (!buffer && size) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  // The swap works in place and the caller's data is const, so it is done on a copy.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
  SwapWords(*device, address, bytes.data(), size);
  Error error;
  arv_device_write_memory(device->device.get(), address, size, bytes.data(), error.out());
  return error.Status(ZUN_MODULE_PORT);
}

// A Camera Link camera's serial text channel is its port; the network and
// USB cameras have none.
ZUN_STATUS ZunDevSerialPortRead(ZUN_DEVICE device, char* buffer, uint32_t* size, uint32_t timeoutMs) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (device->entry.transport != Transport::CL) return DevStatus(ZUN_ERR_NOT_IMPLEMENTED);
  return cl::SerialRead(device->device.get(), buffer, size, timeoutMs);
}

ZUN_STATUS ZunDevSerialPortWrite(ZUN_DEVICE device, const char* data, uint32_t size, uint32_t timeoutMs) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (device->entry.transport != Transport::CL) return DevStatus(ZUN_ERR_NOT_IMPLEMENTED);
  return cl::SerialWrite(device->device.get(), data, size, timeoutMs);
}

// Device events: those the library makes itself (events.h).
ZUN_STATUS ZunDevGetEventCount(ZUN_DEVICE device, uint32_t* count) {
  if (!device) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_HANDLE);
  if (!count) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_PARAMETER);
  *count = static_cast<uint32_t>(device->events->names().size());
  return ZUN_OK;
}

ZUN_STATUS ZunDevGetEventName(ZUN_DEVICE device, uint32_t index, char* name, uint32_t* size) {
  if (!device) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_HANDLE);
  const auto& names = device->events->names();
  // The index counts in the watcher's own list of names, whose length ZunDevGetEventCount reports.
  if (index >= names.size()) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_OUT_OF_RANGE);
  return CopyText(names[index], name, size, ZUN_MODULE_EVENT_INFO);
}

ZUN_STATUS ZunDevIsEventAvailable(ZUN_DEVICE device, const char* name, uint8_t* available) {
  if (!device) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_HANDLE);
  if (!available || !name) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_PARAMETER);
  *available = device->events->offers(name) ? 1 : 0;
  return ZUN_OK;
}

ZUN_STATUS ZunDevRegisterCallback(ZUN_DEVICE device, const char* name, ZUN_EVENT_CALLBACK callback, void* context) {
  if (!device) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_HANDLE);
  if (!name) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_PARAMETER);
  return device->events->Register(name, callback, context);
}

ZUN_STATUS ZunDevUnregisterCallback(ZUN_DEVICE device, const char* name) {
  if (!device) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_HANDLE);
  if (!name) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_PARAMETER);
  return device->events->Unregister(name);
}

ZUN_STATUS ZunEventInfoGetPrm(ZUN_EVENT_INFO info, uint32_t id, void* buffer, uint32_t* size) {
  if (!info) return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_HANDLE);
  // The feature name is the only value offered, and only for the value-changed event, the one
  // event that concerns a feature.
  if (id != ZUN_EVENT_FEATURE_NAME || info->event != kFeatureValueChanged)
    return Status(ZUN_MODULE_EVENT_INFO, ZUN_ERR_INVALID_PARAMETER);
  return CopyText(info->feature, static_cast<char*>(buffer), size, ZUN_MODULE_EVENT_INFO);
}

// One 4096-byte block of a firmware image, block `index` from 0. The cameras
// the layer serves take it; for a camera on the USB the library knows no
// way, and other devices are no USB3 Vision cameras.
ZUN_STATUS ZunU3VDevWriteFirmware(ZUN_DEVICE device, const void* block, uint32_t index) {
  if (!device) return DevStatus(ZUN_ERR_INVALID_HANDLE);
  if (!block || device->entry.transport != Transport::U3V) return DevStatus(ZUN_ERR_INVALID_PARAMETER);
  // Told apart from the check above: the device is a USB3 Vision camera, but this way of writing
  // is not available for it.
  if (!u3v::IsLayerDevice(device->entry.id)) return DevStatus(ZUN_ERR_NOT_IMPLEMENTED);
  // Keeps feature reads, such as the watcher's pass over all values, from running between the
  // parts of a block.
  const auto hold = Hold(*device);
  return u3v::WriteFirmware(device->device.get(), block, index);
}

}  // extern "C"
