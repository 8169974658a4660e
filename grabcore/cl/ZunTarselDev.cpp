/*
 * Builds a process-wide list of boards and ports from the driver's device interfaces, then runs
 * one opened board's requests to the driver. A list index selects an entry, whose member and port
 * lead to an interface path and from there to the stream handle. Stream requests pass through
 * IoControl, which holds channelLock_ for their whole length. Opening takes the mutex, the
 * channel, the driver version, the link check and the register probe in that order. Within this
 * class locks nest as registerLock_, channelLock_, list lock, so code holding a later one must not
 * take an earlier one. Status methods return 1 for success.
 */
#include "ZunTarselDev.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Grabcore.h"
#include "cl_log.h"
#include "win32/setupapi.h"
#include "win32/sync.h"

using namespace win32;
using namespace drivers;
using grabcore::cl::ClLog;
using grabcore::cl::LogLevel;

namespace {

constexpr const char* kTag = "ZunTarselDev";

struct DeviceEntry {
  uint32_t member;  // interface member index
  // 0 or 1; a board without two ports is listed once, with port 0.
  uint32_t port;
};

// The process-wide device lists and their lock.
struct DeviceLists {
  std::recursive_mutex lock;
  // Runs parallel to entries: position i in both is the board index callers use, so the two must
  // grow and be cleared together under the lock.
  std::vector<std::string> names;
  std::vector<DeviceEntry> entries;
  // Atomic because DeviceCount reads it without taking the lock.
  std::atomic<unsigned> count{0};
};
// Never destroyed: boards still open at process exit close after the static
// destructors have run.
DeviceLists& Lists() {
  static DeviceLists* lists = new DeviceLists;
  return *lists;
}

// An information set of the driver's interface class, destroyed with the
// object.
struct InfoSet {
  HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_ZUNTARSEL, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // The object owns the set, so pass it by reference: a copy would destroy the same set a second
  // time.
  ~InfoSet() {
    if (Valid()) SetupDiDestroyDeviceInfoList(set);
  }
  bool Valid() const { return set != INVALID_HANDLE_VALUE_DEVINFO && set != nullptr; }
};

// Interface path of member m, and its device element; false on failure
// (the last error tells why; 122 means the detail size was not answered).
bool InterfacePath(const InfoSet& info, DWORD member, std::string* path, SP_DEVINFO_DATA* devInfo,
                   int* failedStep) {
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  if (!SetupDiEnumDeviceInterfaces(info.set, nullptr, &GUID_DEVINTERFACE_ZUNTARSEL, member, &data)) {
    *failedStep = 1;
    return false;
  }
  DWORD required = 0;
  // Called without a buffer just to learn the size, so this call is expected to fail with
  // ERROR_INSUFFICIENT_BUFFER; any other outcome counts as step 2.
  SetupDiGetDeviceInterfaceDetailA(info.set, &data, nullptr, 0, &required, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) {
    *failedStep = 2;
    return false;
  }
  std::vector<uint8_t> storage(required + sizeof(DWORD));
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
  // cbSize is the size of the fixed structure, not of the allocated buffer; SetupAPI rejects the
  // call otherwise. The path itself runs on past the structure into the rest of the storage.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  SP_DEVINFO_DATA element{};
  element.cbSize = sizeof(element);
  if (!SetupDiGetDeviceInterfaceDetailA(info.set, &data, detail, required, nullptr, &element)) {
    *failedStep = 2;
    return false;
  }
  *path = detail->DevicePath;
  // The outputs are written only once both calls have succeeded, so on failure the caller's path
  // and element keep their former contents.
  if (devInfo) *devInfo = element;
  return true;
}

// Reads a string property in two calls, first for its size and then for its bytes. A missing
// property and one of size zero both give false, with out untouched.
bool FetchProperty(const InfoSet& info, SP_DEVINFO_DATA* element, DWORD property, std::string* out) {
  DWORD required = 0;
  SetupDiGetDeviceRegistryPropertyA(info.set, element, property, nullptr, nullptr, 0, &required);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) return false;
  // The extra zero byte ends the string even if the registry data comes without a terminator.
  std::vector<char> buffer(required + 1, 0);
  if (!SetupDiGetDeviceRegistryPropertyA(info.set, element, property, nullptr,
                                         reinterpret_cast<BYTE*>(buffer.data()), required, nullptr))
    return false;
  *out = buffer.data();
  return true;
}

// Two Camera Link ports exactly when the control manager answers firmware
// type 1.
bool HasTwoPorts(DWORD member) {
  // Opens a set of its own, so the member index is looked up afresh here. Any failure on the way
  // answers false, and the board is then listed as a single entry.
  InfoSet info;
  if (!info.Valid()) {
    ClLog(LogLevel::kError, kTag, __LINE__, "ZunTarselDev => fail to SetupDiGetClassDevs, err: {}.", GetLastError());
    return false;
  }
  std::string path;
  int step = 0;
  if (!InterfacePath(info, member, &path, nullptr, &step)) {
    if (step == 1)
      ClLog(LogLevel::kError, kTag, __LINE__, "ZunTarselDev => fail to SetupDiEnumDeviceInterfaces, err: {}.",
            GetLastError());
    else
      ClLog(LogLevel::kError, kTag, __LINE__, "ZunTarselDev => fail to SetupDiGetDeviceInterfaceDetail, err: {}.",
            GetLastError());
    return false;
  }
  // Desired access 0 is enough for sending a control request that needs neither read nor write
  // access. This handle is separate from the stream channel and is closed before returning.
  HANDLE control = CreateFileA((path + ZUN_CL_CONTROL_MANAGER).c_str(), 0, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
  if (control == INVALID_HANDLE_VALUE) {
    ClLog(LogLevel::kError, kTag, __LINE__, "ZunTarselDev => fail to CreateFile, err: {}.", GetLastError());
    return false;
  }
  uint32_t in = 0, type = 0;
  DWORD returned = 0;
  if (!DeviceIoControl(control, IOCTL_ZUNTARSEL_FIRMWARE_TYPE, &in, 4, &type, 4, &returned, nullptr)) {
    ClLog(LogLevel::kError, kTag, __LINE__, "ZunTarselDev => fail to IOCTL-IOCTL_ZUNTARSEL_FIRMWARE_TYPE, err: {}.",
          GetLastError());
    type = 0;
  }
  ClLog(LogLevel::kInfo, kTag, __LINE__, "Board firmware type: {}.", type);
  CloseHandle(control);
  return type == 1;
}

// Rebuilds both lists from scratch; the caller must hold the list lock. Board indices handed out
// earlier may mean other boards afterwards, since positions follow the current device order. If no
// information set can be had, the lists stay empty.
void EnumerateLocked() {
  DeviceLists& l = Lists();
  l.names.clear();
  l.entries.clear();
  InfoSet info;
  if (!info.Valid()) return;
  uint32_t n = 0;
  // The loop has no count to go by: it ends when InterfacePath fails, normally because the
  // enumeration has run out of members.
  for (DWORD m = 0;; ++m) {
    std::string path;
    SP_DEVINFO_DATA element{};
    element.cbSize = sizeof(element);
    int step = 0;
    if (!InterfacePath(info, m, &path, &element, &step)) break;
    std::string description;
    if (!FetchProperty(info, &element, SPDRP_DEVICEDESC, &description)) {
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) return;
      break;
    }
    std::string location;
    // A device without location information is left out of the list and uses up no number n.
    if (!FetchProperty(info, &element, SPDRP_LOCATION_INFORMATION, &location) || location.empty()) continue;
    // n numbers the listed devices; the device is found again under its
    // own member index m, which runs ahead of n after an unlisted device.
    const std::string base = description + "_" + std::to_string(n);
    if (HasTwoPorts(m)) {
      l.names.push_back(base + "_Port0");
      l.entries.push_back({m, 0});
      l.names.push_back(base + "_Port1");
      l.entries.push_back({m, 1});
    } else {
      l.names.push_back(base);
      l.entries.push_back({m, 0});
    }
    ++n;
  }
}

}  // namespace

// StopTransfer also closes the channel and gives up the ownership mutex, so an object can be
// destroyed with its board still open.
ZunTarselDev::~ZunTarselDev() { StopTransfer(); }

void ZunTarselDev::EnumerateDevices() {
  std::lock_guard lock(Lists().lock);
  EnumerateLocked();
}

// Returns a status, not the number: the count is stored for DeviceCount to read. An empty list is
// enumerated first, so with no board present each call searches again.
int ZunTarselDev::GetDeviceCount() {
  DeviceLists& l = Lists();
  std::lock_guard lock(l.lock);
  if (l.names.empty()) EnumerateLocked();
  l.count = static_cast<unsigned>(l.names.size());
  return 1;
}

// Gives the number stored by the latest GetDeviceCount, and 0 before the first one.
// EnumerateDevices alone does not change it.
unsigned ZunTarselDev::DeviceCount() { return Lists().count; }

// On input *size is the buffer's capacity, on output the length with its terminator. For "Cam_1",
// five characters, a capacity of 6 or more copies the name and sets 6; a smaller one also sets 6
// but returns VORN_STATUS_BUFFER_TOO_SMALL and copies nothing. A null buffer with *size 0 is thus
// a way to ask for the length.
int ZunTarselDev::GetDeviceName(unsigned index, char* buffer, uint32_t* size, int kind) {
  DeviceLists& l = Lists();
  std::lock_guard lock(l.lock);
  if (!size || kind != 2) return VORN_STATUS_INVALID_ARGUMENT;
  if (l.names.empty()) EnumerateLocked();
  if (index >= l.names.size()) return VORN_STATUS_INVALID_ARGUMENT;
  const std::string& name = l.names[index];
  if (*size > name.size()) {
    if (!buffer) return VORN_STATUS_INVALID_ARGUMENT;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<uint32_t>(name.size() + 1);
    return 1;
  }
  *size = static_cast<uint32_t>(name.size() + 1);
  return VORN_STATUS_BUFFER_TOO_SMALL;
}

// Takes the channel lock, so the answer waits for a request in progress on another thread.
bool ZunTarselDev::IsOpen() {
  std::lock_guard lock(channelLock_);
  return stream_ != INVALID_HANDLE_VALUE;
}

// The existence of the named mutex marks the board as taken; nobody acquires or waits on it. Kind
// 2 and index 0 give "Vorn_Board2_Index0". Each port has its own index, so the two ports of one
// board can be opened separately.
int ZunTarselDev::CreateOwnerMutex(unsigned index, int kind) {
  char name[64];
  std::snprintf(name, sizeof(name), "Vorn_Board%u_Index%u", static_cast<unsigned>(kind), index);
  const std::wstring wideName(name, name + std::strlen(name));
  // Clears any stale code, so that ERROR_ALREADY_EXISTS below can only come from this creation.
  SetLastError(0);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, wideName.c_str());
  if (!mutex) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => fail to create mutex, name: {}, error: {}, board: {}.",
          name, GetLastError(), index);
    return VORN_STATUS_FAILURE;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // CreateMutexW also returns a handle when the name exists. It must be closed, or this process
    // would keep the name alive after the real owner has let go.
    CloseHandle(mutex);
    return VORN_STATUS_BOARD_IN_USE;
  }
  ownerMutex_ = mutex;
  return 1;
}

// Resolves a board index to its paths. The entry is copied out so that the list lock is not held
// during the slow device queries. interfacePath_ is kept without the port suffix because
// RestartDevice compares it with plain interface paths.
int ZunTarselDev::GetStreamPath(unsigned index) {
  DeviceEntry entry;
  {
    std::lock_guard lock(Lists().lock);
    if (index >= Lists().entries.size()) return VORN_STATUS_INVALID_ARGUMENT;
    entry = Lists().entries[index];
  }
  InfoSet info;
  if (!info.Valid()) return VORN_STATUS_FAILURE;
  std::string path;
  int step = 0;
  if (!InterfacePath(info, entry.member, &path, nullptr, &step))
    return step == 1 ? VORN_STATUS_INVALID_ARGUMENT : VORN_STATUS_THREAD_FAILED;
  interfacePath_ = path;
  streamPath_ = path + (entry.port != 0 ? ZUN_CL_STREAM_PORT_1 : ZUN_CL_STREAM_PORT_0);
  return 1;
}

// Does nothing if the channel is already open, so ReConfigure has to close it first to get a new
// handle.
int ZunTarselDev::OpenStreamChannel(unsigned index, int kind) {
  std::lock_guard lock(channelLock_);
  if (stream_ != INVALID_HANDLE_VALUE) return 1;
  int st = GetStreamPath(index);
  if (st != 1) {
    // Read at once, before the lock and the logging below can overwrite the thread's last error.
    const DWORD error = GetLastError();
    uint32_t member = 0;  // the device entry: the interface member the board is found under
    {
      std::lock_guard l(Lists().lock);
      if (index < Lists().entries.size()) member = Lists().entries[index].member;
    }
    ClLog(LogLevel::kError, kTag, __LINE__,
          "Internal: Open board fail at get board path, index: {}-{}, type: {}, error: {}.", index, member, kind,
          error);
    return st;
  }
  // The share mode lets other handles in; keeping other users out is the ownership mutex's task,
  // not this call's.
  HANDLE h = CreateFileA(streamPath_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ClLog(LogLevel::kError, kTag, __LINE__, "Internal: Open board fail, index: {}, type: {}, error: {}.", index, kind,
          GetLastError());
    return VORN_STATUS_FAILURE;
  }
  stream_ = h;
  DeviceEntry entry;
  {
    std::lock_guard l(Lists().lock);
    entry = Lists().entries[index];
  }
  // The selector runs opposite to the port number: port 0 gives 1 and port 1 gives 0. Register
  // accesses in OpenBoard and ReConfigure use it as their window, so it must be set before them.
  windowSelector = entry.port == 0 ? 1 : 0;
  return 1;
}

int ZunTarselDev::CloseStreamChannel() {
  std::lock_guard lock(channelLock_);
  if (stream_ != INVALID_HANDLE_VALUE) CloseHandle(stream_);
  stream_ = INVALID_HANDLE_VALUE;
  return 1;
}

int ZunTarselDev::CheckDriverVersion(unsigned index) {
  uint64_t version = 0;
  int st = QueryItem(ZUN_ITEM_CURRENT_VERSION, &version);
  if (st != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Fail to get ZUNTARSEL_NT_PRM_CURRENT_VERSION, board: {}.", index);
    return st;
  }
  // Only the low 32 bits are compared, and they must match exactly; a newer driver is refused just
  // like an older one.
  if (static_cast<uint32_t>(version) != ZUNTARSEL_DRIVER_VERSION) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Driver version {} is not match with {}, board: {}.",
          static_cast<uint32_t>(version), ZUNTARSEL_DRIVER_VERSION, index);
    return VORN_STATUS_WRONG_DEVICE;
  }
  return 1;
}

// Brings a board from list index to usable state. A failure after the mutex has been taken returns
// without undoing the earlier steps; CloseHandles, StopTransfer or the destructor releases what
// was acquired.
int ZunTarselDev::OpenBoard(unsigned index, int kind) {
  {
    std::lock_guard lock(Lists().lock);
    if (Lists().names.empty()) EnumerateLocked();
    if (kind != 2 || index >= Lists().names.size()) return VORN_STATUS_INVALID_ARGUMENT;
  }
  int st = CreateOwnerMutex(index, 2);
  if (st != 1) {
    ClLog(LogLevel::kError, kTag, __LINE__, "Open board fail for board has been open, last err: {}, board: {}.",
          GetLastError(), index);
    return st;
  }
  if ((st = OpenStreamChannel(index, 2)) != 1) return st;
  if ((st = CheckDriverVersion(index)) != 1) return st;
  uint64_t link = 0;
  if ((st = QueryItem(ZUN_ITEM_LINK_STATUS, &link)) != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Fail to get link width, board: {}.", index);
    return st;
  }
  // Treats bits 4 to 9 as the link width, as in the PCI Express link status register. 0x42 masks
  // to 0x40, width 4, and passes; 0x22 masks to 0x20, width 2, and starts the recovery.
  if ((link & 0x3F0) < 0x40) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Checked error link width, write register 0x18c, board: {}.", index);
    WriteRegister(static_cast<uint16_t>(windowSelector), 0x18C, 1);
    Sleep(3000);
    // A failure here is only logged, because the register probe that follows decides whether the
    // board can be used.
    if (ReConfigure(index, 2) != 1) ClLog(LogLevel::kWarn, kTag, __LINE__, "Reconfigure fail, board: {}.", index);
  }
  uint32_t probe = 0;
  st = ReadRegister(static_cast<uint16_t>(windowSelector), 0, &probe);
  // All ones is what a PCI read yields when no device answers. ReadRegister has already tried
  // twice by now, and it stores 0 when the request itself fails, so this branch means the reads
  // went through but returned all ones.
  if (probe == 0xFFFFFFFF) {
    ClLog(LogLevel::kError, kTag, __LINE__, "Internal: Unable to read device register, return: {:#x}.", st);
    // A board that still reads all ones after the re-configuration is not
    // healthy, whatever the re-configuration answered.
    st = ReConfigure(index, 2);
    if (st != 1) return st;
    ReadRegister(static_cast<uint16_t>(windowSelector), 0, &probe);
    if (probe == 0xFFFFFFFF) return VORN_STATUS_DEVICE_NOT_RESPONDING;
  }
  // The outcome of this check and of the delay query is only logged; neither makes the open fail.
  if (IoControl(IOCTL_ZUNTARSEL_CHECK_DEVICE, nullptr, 0, nullptr, 0) != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "RESET_RW_REGISTER_DELAY, board: {}.", index);
  } else {
    uint64_t delay = 0;
    if (QueryItem(ZUN_ITEM_REGISTER_DELAY, &delay) != 1)
      ClLog(LogLevel::kWarn, kTag, __LINE__, "Fail to get RW_REGISTER_DELAY, board: {}.", index);
    ClLog(LogLevel::kInfo, kTag, __LINE__, "get RW_REGISTER_DELAY {}, board: {}.", delay, index);
  }
  return 1;
}

// The channel goes before the mutex, so another process that obtains the mutex finds this one's
// channel already closed. Members are reset to the invalid value, which makes a second call
// harmless.
void ZunTarselDev::CloseHandles() {
  CloseStreamChannel();
  if (ownerMutex_ != INVALID_HANDLE_VALUE) {
    CloseHandle(ownerMutex_);
    ownerMutex_ = INVALID_HANDLE_VALUE;
  }
}

// Ends the transfer and closes the board as well. The stop request must come first, since it needs
// the open channel; its result is ignored, so calling this on a closed board simply does nothing
// more.
int ZunTarselDev::StopTransfer() {
  IoControl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0);
  transferFlag = false;
  CloseHandles();
  return 1;
}

// The single path for stream requests. The channel lock is recursive, so a caller such as
// LockUserBuffer may already hold it. returned is written only on success.
int ZunTarselDev::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                            uint32_t* returned) {
  // One request at a time per board; a close waits for the one under way.
  std::lock_guard lock(channelLock_);
  if (stream_ == INVALID_HANDLE_VALUE) return VORN_STATUS_INVALID_HANDLE;
  DWORD got = 0;
  if (!DeviceIoControl(stream_, code, const_cast<void*>(in), inSize, out, outSize, &got, nullptr)) {
    const DWORD error = GetLastError();
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Internal: Device IO Control: {:#x} Handle: {} Error: {}.", code,
          fmt::ptr(stream_), error);
    // Logging may change the last error, so it is put back for callers that read it after
    // VORN_STATUS_FAILURE.
    SetLastError(error);
    return VORN_STATUS_FAILURE;
  }
  if (returned) *returned = got;
  return 1;
}

// Repeats the read once when it gives all ones. If the second try gives 0x12, the caller gets 0x12
// and status 1; if it gives all ones again, the value stays 0xFFFFFFFF and the status is
// VORN_STATUS_DEVICE_NOT_RESPONDING. A failed request stores 0, so the status must be checked to
// tell it from a register holding 0.
int ZunTarselDev::ReadRegister(uint16_t window, uint32_t offset, uint32_t* value) {
  std::lock_guard lock(registerLock_);
  if (!value) return VORN_STATUS_INVALID_ARGUMENT;
  ZUN_REGISTER_ACCESS r{2, window, offset, 0};
  int st = IoControl(IOCTL_ZUNTARSEL_READ_REGISTER, &r, sizeof(r), &r, sizeof(r));
  *value = st == 1 ? r.Value : 0;
  if (*value != 0xFFFFFFFF) return st;
  // The request is filled in again because the same structure served as the output buffer of the
  // first read.
  r = {2, window, offset, 0};
  st = IoControl(IOCTL_ZUNTARSEL_READ_REGISTER, &r, sizeof(r), &r, sizeof(r));
  *value = st == 1 ? r.Value : 0;
  return *value == 0xFFFFFFFF ? VORN_STATUS_DEVICE_NOT_RESPONDING : st;
}

int ZunTarselDev::WriteRegisterRaw(uint16_t window, uint32_t offset, uint32_t value) {
  ZUN_REGISTER_ACCESS r{2, window, offset, value};
  return IoControl(IOCTL_ZUNTARSEL_WRITE_REGISTER, &r, sizeof(r), nullptr, 0);
}

// Holding registerLock_ keeps this write out of a sequence that another thread performs under
// RegisterLock().
int ZunTarselDev::WriteRegister(uint16_t window, uint32_t offset, uint32_t value) {
  std::lock_guard lock(registerLock_);
  return WriteRegisterRaw(window, offset, value);
}

// Joins the two halves of the answer: High 1 and Value 2 make 0x100000002. value must not be null,
// and it is set to 0 on failure.
int ZunTarselDev::QueryItem(uint32_t item, uint64_t* value) {
  ZUN_DEVICE_ITEM r{item, 0, 0};
  int st = IoControl(IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, &r, sizeof(r), &r, sizeof(r));
  *value = st == 1 ? (uint64_t(r.High) << 32 | r.Value) : 0;
  return st;
}

// Splits the value the opposite way to QueryItem: 0x100000002 is sent as low half 2, then high
// half 1.
int ZunTarselDev::SetItem(uint32_t item, uint64_t value) {
  ZUN_DEVICE_ITEM r{item, static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
  return IoControl(IOCTL_ZUNTARSEL_TRANSFER_CONTROL, &r, sizeof(r), nullptr, 0);
}

// *count is the capacity on entry and the number of entries on return. With 8 blocks and room for
// 4, it becomes 8 and no entry is copied, so the caller can retry with enough room. A failed
// request leaves *count alone.
int ZunTarselDev::GetBlockList(uint32_t, uint32_t* count, uint64_t* entries) {
  ZUN_BUFFER_TABLE table{};
  int st = IoControl(IOCTL_ZUNTARSEL_GET_BLOCK_LIST, nullptr, 0, &table, sizeof(table));
  if (st != 1) return st;
  // Caps the driver's count, so the copy never takes more than ZUN_MAX_RING_BUFFERS entries from
  // the table.
  const uint32_t n = table.Count < ZUN_MAX_RING_BUFFERS ? table.Count : ZUN_MAX_RING_BUFFERS;
  if (*count < n) {
    *count = n;
    return VORN_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(entries, table.Address, n * sizeof(uint64_t));
  *count = n;
  return 1;
}

int ZunTarselDev::RegisterEvent(uint32_t type, HANDLE event) {
  ZUN_EVENT_REGISTRATION r{type, event};
  return IoControl(IOCTL_ZUNTARSEL_REGISTER_EVENT, &r, sizeof(r), nullptr, 0);
}

int ZunTarselDev::UnregisterEvent(uint32_t type, HANDLE event) {
  ZUN_EVENT_REGISTRATION r{type, event};
  return IoControl(IOCTL_ZUNTARSEL_UNREGISTER_EVENT, &r, sizeof(r), nullptr, 0);
}

int ZunTarselDev::LockUserBuffer(uint32_t lineBytes, uint32_t lines, uint32_t lights, uint32_t count,
                                 uint64_t addresses) {
  // Held from the open check through the request, so the channel cannot be closed in between;
  // IoControl takes the same lock again.
  std::lock_guard lock(channelLock_);
  if (stream_ == INVALID_HANDLE_VALUE) return VORN_STATUS_INVALID_HANDLE;
  ZUN_USER_BUFFER_DESC d{lineBytes, lines, lights, count, addresses};
  return IoControl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof(d), nullptr, 0);
}

// Restarts the device when its PCI configuration shows it disabled, then reopens the channel. The
// ownership mutex is kept throughout, so no other process can claim the board meanwhile. After the
// channel has been closed, a failed restart or a needed reboot returns with it still closed.
int ZunTarselDev::ReConfigure(unsigned index, int kind) {
  uint8_t config[256] = {};
  int st = IoControl(IOCTL_ZUNTARSEL_PCI_CONFIGURATION, nullptr, 0, config, sizeof(config));
  if (st != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => ReConfigure fail to IOCTL_ZUNTARSEL_PCI_CONFIGURATION: {:#x}.",
          st);
    return st;
  }
  // The PCI command register, little-endian at offset 4. Bits 1 and 2 enable memory access and bus
  // mastering: bytes 06 04 give 0x0406, both bits are set and the function returns 1 without a
  // restart; 0x0400 goes on to one.
  const uint16_t command = static_cast<uint16_t>(config[4] | config[5] << 8);
  if ((command & 0x6) == 0x6) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => ReConfigure fail to check pcie state: 0x{:#x}.", command);
    return 1;
  }
  ClLog(LogLevel::kInfo, kTag, __LINE__, "ZunTarselDev => ReConfigure success to check pcie state: 0x{:#x}.", command);
  uint32_t serial = 0;
  // Must be sent before the channel is closed, because the request travels over it; the matching
  // open request follows on the new channel.
  if ((st = IoControl(IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL, &serial, 4, &serial, 4)) != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => ReConfigure fail to IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL: {:#x}.",
          st);
    return st;
  }
  // An open handle to the device can keep Windows from stopping it, which would turn the restart
  // into a demand for a reboot.
  CloseStreamChannel();
  bool reboot = false;
  if ((st = RestartDevice(index, &reboot)) != 1) return st;
  if (reboot) return VORN_STATUS_REBOOT_REQUIRED;
  if ((st = OpenStreamChannel(index, kind)) != 1) return st;
  // A newly opened stream channel must read the driver version before the
  // driver accepts the user-buffer lock again.
  if ((st = CheckDriverVersion(index)) != 1) return st;
  uint32_t probe = 0;
  // The status is not used here; the value alone shows whether the restarted board answers.
  ReadRegister(static_cast<uint16_t>(windowSelector), 0, &probe);
  if (probe == 0xFFFFFFFF) {
    ClLog(LogLevel::kError, kTag, __LINE__,
          "ZunTarselDev => ReConfigure fail for read device register after re-configure board, last error: {}.",
          GetLastError());
    return 5;
  }
  if ((st = IoControl(IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL, &serial, 4, &serial, 4)) != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => ReConfigure fail to IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL: {:#x}.",
          st);
    return st;
  }
  return 1;
}

// Has Windows stop and start the device again through a property-change request. interfacePath_
// must have been set by an earlier GetStreamPath, as the device is found by comparing paths.
int ZunTarselDev::RestartDevice(unsigned index, bool* needReboot) {
  *needReboot = false;
  InfoSet info;
  if (!info.Valid()) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => change state fail for SetupDiGetClassDevs: {}.",
          GetLastError());
    return VORN_STATUS_FAILURE;
  }
  // The device element is the one behind this board's own interface path;
  // the board index is a position in the board list, not in this set.
  SP_DEVINFO_DATA element{};
  element.cbSize = sizeof(element);
  bool found = false;
  for (DWORD m = 0;; ++m) {
    std::string path;
    int step = 0;
    SP_DEVINFO_DATA candidate{};
    candidate.cbSize = sizeof(candidate);
    if (!InterfacePath(info, m, &path, &candidate, &step)) {
      // Step 1 means the set has no further member. With step 2 only this member's details failed,
      // so the search moves on to the next.
      if (step == 1) break;
      continue;
    }
    if (path == interfacePath_) {
      element = candidate;
      found = true;
      break;
    }
  }
  if (!found) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => change state fail for SetupDiEnumDeviceInfo: {}.",
          GetLastError());
    return VORN_STATUS_FAILURE;
  }
  SP_PROPCHANGE_PARAMS params{};
  // SetupAPI expects the size of the header alone here; the size of the whole structure is passed
  // to the call below.
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  params.StateChange = DICS_PROPCHANGE;
  params.Scope = DICS_FLAG_CONFIGSPECIFIC;
  params.HwProfile = 0;
  // The parameters must be attached to the element first, since the installer call reads them from
  // there.
  if (!SetupDiSetClassInstallParamsA(info.set, &element, &params.ClassInstallHeader, sizeof(params)) ||
      !SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, info.set, &element)) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselDev => change state fail for SetupDiSetClassInstallParams: {}.",
          GetLastError());
    return VORN_STATUS_FAILURE;
  }
  SP_DEVINSTALL_PARAMS_A install{};
  install.cbSize = sizeof(install);
  // If these flags cannot be read, *needReboot stays false and the restart still counts as done.
  if (SetupDiGetDeviceInstallParamsA(info.set, &element, &install))
    *needReboot = (install.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT)) != 0;
  ClLog(LogLevel::kInfo, kTag, __LINE__, "ZunTarselDev => change state ReConfigure board index:{} need reboot:{}.",
        index, *needReboot);
  return 1;
}
