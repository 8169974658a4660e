// How a user device finds its board port in the Camera Link driver and talks
// to it.
#include <string>

#include "context.h"
#include "drivers/tarsel_abi.h"
#include "kernel/wdm.h"
#include "win32/registry.h"

namespace portmirror {

namespace {
// Lies above the 0 to 99 that BoardIndex can find, so with fewer than 1000 ports LinkBoard matches
// none and logs the failure.
constexpr uint32_t kNoBoard = 999;

// The board port index whose record names this COM number.
uint32_t BoardIndex(uint32_t comNumber) {
  // Records must be numbered without gaps: the first key that does not open ends the search, so
  // with PCIE0 and PCIE2 present, PCIE2 is not looked at.
  for (uint32_t i = 0; i < 100; ++i) {
    std::string key = "SOFTWARE\\MOLB\\Grabstudio\\PCIE" + std::to_string(i);
    win32::HKEY h = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, key.c_str(), 0, win32::KEY_READ, &h) !=
        win32::ERROR_SUCCESS)
      break;
    win32::DWORD value = 0, size = sizeof value, type = 0;
    // A value that is missing, of another type or for another COM number only fails this match,
    // and the search goes on to the next key.
    bool match = win32::RegQueryValueExA(h, "ComSysNumber", nullptr, &type,
                                         reinterpret_cast<win32::BYTE*>(&value), &size) ==
                     win32::ERROR_SUCCESS &&
                 type == win32::REG_DWORD && value == comNumber;
    win32::RegCloseKey(h);
    if (match) return i;
  }
  return kNoBoard;
}

NTSTATUS Send(const std::shared_ptr<File>& file, uint32_t code, const void* in, uint32_t inLength,
              void* out, uint32_t outLength) {
  auto r = Request::Build(MajorFunction::DeviceControl, file, Mode::Kernel, code, in, inLength,
                          out, outLength);
  r->StackSize = file->Device().StackSize();
  // The wait has no limit because in and out may be locals of the caller, which must stay valid
  // until the driver has finished with them.
  if (IoCallDriver(file->Device(), r) == STATUS_PENDING) r->Wait(win32::INFINITE);
  return r->FinalStatus();
}

// The last port index of the board behind the path (0 single, 1 dual port).
uint32_t LastPort(const std::string& path) {
  std::shared_ptr<File> f;
  // A board that cannot be opened or asked counts as single port, so it still takes up one index
  // in LinkBoard's count.
  if (!NT_SUCCESS(IoOpenDeviceInterface(path, FILE_ALL_ACCESS, &f))) return 0;
  uint32_t type = 0;
  if (!NT_SUCCESS(Send(f, drivers::IOCTL_ZUNTARSEL_FIRMWARE_TYPE, nullptr, 0, &type, 4))) type = 0;
  CloseFile(f);
  return type ? 1 : 0;
}
}  // namespace

// Takes no lock itself: the caller holds user.busy and has checked user.linked, because
// UnlinkBoard drops boardFile under that same lock.
NTSTATUS SendBoard(Extension& user, uint32_t code, const void* in, uint32_t inLength, void* out,
                   uint32_t outLength) {
  return Send(user.boardFile, code, in, inLength, out, outLength);
}

void LinkBoard(Extension& user, bool notify) {
  uint32_t index = BoardIndex(user.comNumber);
  std::lock_guard g(user.busy);
  if (user.linked || !user.open) return;
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) {
    Print(kFailure, "Current irql is too high for open com: %d.\n", KeGetCurrentIrql());
    return;
  }
  std::string port;
  uint32_t c = 0;
  for (const std::string& path : IoGetDeviceInterfaces(drivers::GUID_DEVINTERFACE_ZUNTARSEL)) {
    // c is the index of this board's first port. With a single-port board followed by a dual one,
    // index 2 fails 0 to 0, then falls in 1 to 2; it differs from c = 1, so port 1 is chosen.
    uint32_t positions = LastPort(path) + 1;
    if (index >= c && index < c + positions) {
      port = path + (index == c ? drivers::ZUN_CL_CONTROL_PORT_0 : drivers::ZUN_CL_CONTROL_PORT_1);
      break;
    }
    c += positions;
  }
  if (port.empty()) {
    Print(kFailure, "Can't find PCIe device match this com, index: %u. \n", index);
    return;
  }
  std::shared_ptr<File> file;
  NTSTATUS s = IoOpenDeviceInterface(port, FILE_ALL_ACCESS, &file);
  if (!NT_SUCCESS(s)) {
    Print(kFailure, "Can't get device object, status: %08X.\n", static_cast<uint32_t>(s));
    return;
  }
  if (notify) {
    // Naming our device number, then opening again, makes the board driver
    // link the port to this pair's system device.
    uint32_t d = user.deviceNumber;
    Send(file, drivers::IOCTL_ZUNTARSEL_SERIAL_CONTROL_1, &d, 4, &d, 4);
    CloseFile(file);
    file.reset();
    s = IoOpenDeviceInterface(port, FILE_ALL_ACCESS, &file);
    if (!NT_SUCCESS(s)) {
      Print(kFailure, "Can't get device object, status: %08X.\n", static_cast<uint32_t>(s));
      return;
    }
  }
  // Reached only with an open file, so linked implies a usable boardFile; each earlier return
  // leaves the device unlinked.
  user.boardFile = std::move(file);
  user.linked = true;
  Print(kNotice, "COM%u linked to board index %u.\n", user.comNumber, index);
}

void UnlinkBoard(Extension& user, bool notify) {
  std::lock_guard g(user.busy);
  if (!user.linked) return;
  // Must come before the close, since the control travels through boardFile.
  if (notify) Send(user.boardFile, drivers::IOCTL_ZUNTARSEL_SERIAL_CONTROL_2, nullptr, 0, nullptr, 0);
  CloseFile(user.boardFile);
  user.boardFile.reset();
  user.linked = false;
}

}  // namespace portmirror
