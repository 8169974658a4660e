// Driver entry, the device pair, its names and registry entries, and the
// create, cleanup and close of either device.
#include <cstdio>
#include <cstring>

#include "context.h"
#include "kernel/wdm.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace portmirror {

namespace {
std::atomic<int> g_debugLevel{4};
std::atomic<uint32_t> g_serialPorts{0};
constexpr uint32_t kVersion = 0x1007;
constexpr const char* kSerialComm = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The mutex guards instances, which AddDevice reads to number a new pair and raises only once that
// pair is complete.
struct DriverObject {
  std::mutex mutex;
  uint32_t instances = 0;
};
// Allocated on first use and never deleted, so the mutex stays usable while other static objects
// are being destroyed at exit.
DriverObject& Driver() {
  static DriverObject* d = new DriverObject;
  return *d;
}

// Values under this key are named by the device and hold the port name, so the user device's name
// selects the entry. If the key can't be opened, nothing happens.
void DeleteSerialCommEntry(const std::string& deviceName) {
  win32::HKEY h = nullptr;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, kSerialComm, 0, win32::KEY_ALL_ACCESS, &h) ==
      win32::ERROR_SUCCESS) {
    win32::RegDeleteValueA(h, deviceName.c_str());
    win32::RegCloseKey(h);
  }
}
}  // namespace

// The extensions are declared before the devices because members are initialised in that order and
// each device binds a reference to its extension.
class DevicePair {
 public:
  Extension sys, user;
  std::shared_ptr<PortDevice> sysDevice = std::make_shared<PortDevice>(sys);
  std::shared_ptr<PortDevice> userDevice = std::make_shared<PortDevice>(user);
};

void Print(int threshold, const char* format, ...) {
  // A message appears only if its threshold is below the level: at level 4, kFailure (1) and
  // kNotice (3) print, while kTrace (5) returns here.
  if (g_debugLevel.load() <= threshold) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  kernel::DbgPrint("Portmirror: %s", text);
}

namespace {
void Create(Extension& ext, std::shared_ptr<Request> r) {
  // The user device is exclusive: one program holds the COM port.
  if (ext.role == kUser && ext.open.exchange(1)) {
    r->Complete(STATUS_ACCESS_DENIED);
    return;
  }
  ResetSettings(ext);
  {
    SpinLockGuard g(ext.ringLock);
    ext.write = ext.read = 0;
    ext.overrunPending = false;
  }
  // Input for the user device collects in the system device's ring, so opening the port must empty
  // the peer's ring to drop bytes from before the open. The two ring locks are taken one after the
  // other, never nested, so simultaneous opens of both devices can't deadlock on them.
  if (ext.peer) {
    SpinLockGuard g(ext.peer->ringLock);
    ext.peer->write = ext.peer->read = 0;
  }
  // The user device already has this from the exchange above; the store matters for the system
  // device, which has no exclusivity check.
  ext.open = 1;
  if (ext.role == kUser) LinkBoard(ext, true);
  r->Complete(STATUS_SUCCESS);
}

void Cleanup(Extension& ext, std::shared_ptr<Request> r) {
  if (ext.role == kUser) UnlinkBoard(ext, true);
  CompletePending(ext, STATUS_CANCELLED);
  r->Complete(STATUS_SUCCESS);
}

void Close(Extension& ext, std::shared_ptr<Request> r) {
  CompletePending(ext, STATUS_CANCELLED);
  // This gives up the claim made in Create, so the port can be opened again. It comes after the
  // pending requests are cancelled, so that a new holder's requests aren't cancelled with them.
  ext.open = 0;
  r->Complete(STATUS_SUCCESS);
}

// The dispatch table, by major function.
constexpr PortDevice::Routine kDispatch[] = {
    Create,         // Create
    Cleanup,        // Cleanup
    Close,          // Close
    Read,           // Read
    Write,          // Write
    DeviceControl,  // DeviceControl
    DeviceControl,  // InternalDeviceControl
};
// This catches a missing or extra entry but not a wrong order: the table is indexed by the numeric
// major function, so its rows must follow that enumeration.
static_assert(std::size(kDispatch) == size_t(MajorFunction::InternalDeviceControl) + 1);

// Routes "COM<n>" to the user device that "\DosDevices\COM<n>" names.
class ComNamespace : public win32::FileNamespace {
 public:
  bool Claims(std::string_view path) const override { return !DeviceFor(path).empty(); }
  win32::OpenResult Open(const win32::OpenRequest& request) override {
    auto device = IoLookupDeviceName(DeviceFor(request.path));
    // The link is resolved again here, so a port removed since Claims answered is reported as not
    // found.
    if (!device) return {nullptr, win32::ERROR_FILE_NOT_FOUND};
    std::shared_ptr<File> file;
    // A COM port is an exclusive device: the driver's create refuses a second
    // holder with access denied, whatever share mode the caller asks for, so
    // the share check must not answer first with a sharing violation.
    NTSTATUS s = OpenFile(device, "", Mode::User, request.access,
                          win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, &file);
    if (!NT_SUCCESS(s)) return {nullptr, win32::NtStatusToWin32Error(s)};
    return {MakeUserFile(std::move(file)), win32::ERROR_SUCCESS};
  }

 private:
  static std::string DeviceFor(std::string_view path) {
    int n = win32::ParseComPortName(path);
    return n ? IoResolveSymbolicLink("\\DosDevices\\COM" + std::to_string(n)) : std::string();
  }
};

void InitExtension(Extension& ext, Role role, Extension* peer, uint32_t n, uint32_t d) {
  ext.role = role;
  ext.peer = peer;
  ext.comNumber = n;
  ext.deviceNumber = d;
  ext.deviceName =
      std::string(role == kUser ? "\\Device\\QzPCIESerialUser" : "\\Device\\QzPCIESerialSys") +
      std::to_string(d);
  ResetSettings(ext);
}
}  // namespace

void PortDevice::Dispatch(std::shared_ptr<Request> request) {
  // The table lookup, including Major(), is sequenced before the argument is initialised, so the
  // request is still valid when it is read.
  kDispatch[static_cast<size_t>(request->Major())](ext_, std::move(request));
}

NTSTATUS DriverEntry() {
  static std::once_flag once;
  std::call_once(once, [] {
    Print(kNotice, "DriverEntry, version: %X.\n", kVersion);
    win32::RegisterFileNamespace(std::make_shared<ComNamespace>());
  });
  return STATUS_SUCCESS;
}

// Reads the COM number, builds and names both devices, then publishes the port through a link and
// a registry entry. Failing to name a device ends the call; failing to create the link or the
// entry is only printed, and the matching flag stays false so that RemoveDevice leaves it alone.
NTSTATUS AddDevice(const std::string& hardwareKey, std::shared_ptr<DevicePair>* out) {
  DriverEntry();
  char name[64] = {};
  win32::DWORD size = sizeof name;
  using win32::HKEY_LOCAL_MACHINE;
  win32::LSTATUS e = win32::RegGetValueA(HKEY_LOCAL_MACHINE, hardwareKey.c_str(), "PortName",
                                         win32::RRF_RT_REG_SZ, nullptr, name, &size);
  if (e != win32::ERROR_SUCCESS) {
    // The first query may have overwritten size, so it is set back to the full buffer.
    size = sizeof name;
    e = win32::RegGetValueA(HKEY_LOCAL_MACHINE, hardwareKey.c_str(), "Identifier",
                            win32::RRF_RT_REG_SZ, nullptr, name, &size);
  }
  // Three characters are skipped before the number: "COM7" gives 7, while "COM" is too short and
  // gives 0. Zero stands for no usable number, so "COM0" is refused too.
  uint32_t n = e == win32::ERROR_SUCCESS && std::strlen(name) > 3
                   ? static_cast<uint32_t>(std::strtoul(name + 3, nullptr, 10))
                   : 0;
  if (n == 0) {
    NTSTATUS s = e == win32::ERROR_SUCCESS ? STATUS_OBJECT_NAME_INVALID : STATUS_OBJECT_NAME_NOT_FOUND;
    Print(kFailure, "Can't read system com number, status: %08X.\n", static_cast<uint32_t>(s));
    return s;
  }
  auto& drv = Driver();
  // Held to the end, so two concurrent calls can't take the same device number.
  std::lock_guard g(drv.mutex);
  uint32_t d = drv.instances;
  auto pair = std::make_shared<DevicePair>();
  InitExtension(pair->sys, kSystem, &pair->user, n, d);
  InitExtension(pair->user, kUser, &pair->sys, n, d);
  Extension& user = pair->user;
  // Both callbacks capture a plain reference; a shared pointer to the pair would make the pair own
  // itself through its timer and work item.
  user.readTimer = std::make_unique<Timer>([&user] { ReadTimeout(user); });
  user.linkWork = std::make_unique<WorkItem>([&user] {
    // The state is read when the work runs, so after several quick reports the latest value
    // decides.
    if (user.linkStateValue)
      LinkBoard(user, false);
    else
      UnlinkBoard(user, false);
  });
  NTSTATUS s = IoRegisterDeviceName(pair->sys.deviceName, pair->sysDevice);
  if (NT_SUCCESS(s)) {
    s = IoRegisterDeviceName(user.deviceName, pair->userDevice);
    if (!NT_SUCCESS(s)) IoUnregisterDeviceName(pair->sys.deviceName);
  }
  if (!NT_SUCCESS(s)) {
    Print(kFailure, "Can't create device, status: %08X.\n", static_cast<uint32_t>(s));
    return s;
  }
  user.linkName = "\\DosDevices\\COM" + std::to_string(n);
  s = IoCreateSymbolicLink(user.linkName, user.deviceName);
  if (NT_SUCCESS(s))
    user.linkCreated = true;
  else
    Print(kFailure, "Can't create symbolink name, status: %08X.\n", static_cast<uint32_t>(s));
  std::string port = "COM" + std::to_string(n);
  // The size counts the terminating zero: "COM7" is written as 5 bytes.
  const win32::LSTATUS written = SetMachineValue(kSerialComm, user.deviceName.c_str(), win32::REG_SZ, port.c_str(),
                                                 static_cast<win32::DWORD>(port.size() + 1));
  if (written == win32::ERROR_SUCCESS) {
    user.serialCommEntry = true;
  } else {
    Print(kFailure, "Can't create device map entry, status: %08X.\n", static_cast<uint32_t>(written));
    DeleteSerialCommEntry(user.deviceName);
  }
  ++g_serialPorts;
  user.portCounted = true;
  ++drv.instances;
  // From here pair and devices own each other, which keeps the extensions alive for open files.
  // RemoveDevice has to break this cycle or the pair is never freed.
  pair->sysDevice->HoldOwner(pair);
  pair->userDevice->HoldOwner(pair);
  *out = std::move(pair);
  return STATUS_SUCCESS;
}

void RemoveDevice(const std::shared_ptr<DevicePair>& pair) {
  if (!pair) return;
  Extension& user = pair->user;
  if (user.linkWork) user.linkWork->Flush();
  if (user.readTimer) user.readTimer->Stop();
  if (user.linkCreated) IoDeleteSymbolicLink(user.linkName);
  if (user.serialCommEntry) DeleteSerialCommEntry(user.deviceName);
  IoUnregisterDeviceName(user.deviceName);
  IoUnregisterDeviceName(pair->sys.deviceName);
  if (user.portCounted) --g_serialPorts;
  // With the flags cleared, a repeated call doesn't lower the port count again.
  user.linkCreated = user.serialCommEntry = user.portCounted = false;
  // The pair goes with the last reference to its devices: files still open
  // on them keep it until they close.
  pair->sysDevice.reset();
  pair->userDevice.reset();
}

uint32_t ComNumber(const DevicePair& p) { return p.user.comNumber; }
uint32_t DeviceNumber(const DevicePair& p) { return p.user.deviceNumber; }
// Null once RemoveDevice has run, as is the system device below.
std::shared_ptr<DeviceObject> UserDevice(const DevicePair& p) { return p.userDevice; }
std::shared_ptr<DeviceObject> SystemDevice(const DevicePair& p) { return p.sysDevice; }
bool Linked(const DevicePair& p) { return p.user.linked; }
uint64_t Overflow(const DevicePair& p) {
  SpinLockGuard g(const_cast<Extension&>(p.sys).ringLock);
  return p.sys.overflow;
}
void LinkToFile(DevicePair& p, std::shared_ptr<File> boardFile) {
  std::lock_guard g(p.user.busy);
  p.user.boardFile = std::move(boardFile);
  // A null file leaves the port unlinked.
  p.user.linked = p.user.boardFile != nullptr;
}
uint32_t SerialPortCount() { return g_serialPorts.load(); }

}  // namespace portmirror
