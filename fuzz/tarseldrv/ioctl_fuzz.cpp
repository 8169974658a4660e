// Drives the Camera Link driver's I/O control dispatcher with random codes
// and buffers through the user-mode layer, on a simulated board.
//
// Input: see ioctl_input.h. User-buffer descriptions are pointed at the harness's own
// memory, and the register-access delay is kept short, so that a run tests
// the driver and not the harness's address space or patience.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/tarsel_abi.h"
#include "ioctl_input.h"
#include "win32/setupapi.h"

using namespace drivers;
using namespace win32;

namespace {
constexpr uint32_t kCodes[] = {
    IOCTL_ZUNTARSEL_READ_REGISTER, IOCTL_ZUNTARSEL_WRITE_REGISTER, IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM,
    IOCTL_ZUNTARSEL_TRANSFER_CONTROL, IOCTL_ZUNTARSEL_REGISTER_EVENT, IOCTL_ZUNTARSEL_UNREGISTER_EVENT,
    IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, IOCTL_ZUNTARSEL_START_TRANSFER, IOCTL_ZUNTARSEL_STOP_TRANSFER,
    IOCTL_ZUNTARSEL_READ_AUX_BUFFER, IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER, IOCTL_ZUNTARSEL_RESERVED_36,
    IOCTL_ZUNTARSEL_SERIAL_CONTROL_1, IOCTL_ZUNTARSEL_SERIAL_CONTROL_2, IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE,
    IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE, IOCTL_ZUNTARSEL_SERIAL_GET_BUSY, IOCTL_ZUNTARSEL_PCI_CONFIGURATION,
    IOCTL_ZUNTARSEL_GET_FRAME_INFO, IOCTL_ZUNTARSEL_DUMP_CONTEXT, IOCTL_ZUNTARSEL_RESET_RING,
    IOCTL_ZUNTARSEL_QUERY_STATE, IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL, IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL,
    IOCTL_ZUNTARSEL_SERIAL_LINK_STATE, IOCTL_ZUNTARSEL_FIRMWARE_TYPE, IOCTL_ZUNTARSEL_INVALIDATE_RELATIONS,
    IOCTL_ZUNTARSEL_SET_PORT_EXTRA, IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, IOCTL_ZUNTARSEL_CHECK_DEVICE,
    IOCTL_ZUNTARSEL_COPY_BUFFER,
};

constexpr uint32_t kBufferBytes = 1 << 20;

struct Harness {
  HANDLE stream = INVALID_HANDLE_VALUE;
  std::vector<uint8_t> frames[2];
  uint64_t addresses[2] = {};
  Harness() {
    setenv("VORN_SIM_FILE", VORN_FUZZ_SIM_FILE, 0);
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_ZUNTARSEL, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{sizeof data};
    std::vector<char> buf(512);
    auto* d = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    d->cbSize = sizeof *d;
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_ZUNTARSEL, 1, &data) &&
        SetupDiGetDeviceInterfaceDetailA(set, &data, d, 512, nullptr, nullptr))
      stream = CreateFileA((std::string(d->DevicePath) + ZUN_CL_STREAM_PORT_0).c_str(),
                           GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    SetupDiDestroyDeviceInfoList(set);
    for (int i = 0; i < 2; ++i) {
      frames[i].assign(kBufferBytes, 0);
      addresses[i] = reinterpret_cast<uintptr_t>(frames[i].data());
    }
    ZUN_DEVICE_ITEM item{ZUN_ITEM_CURRENT_VERSION, 0, 0};
    DWORD n;
    DeviceIoControl(stream, IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, &item, 12, &item, 12, &n, nullptr);
    // No stall after each register access: a serial write of a few thousand
    // bytes would otherwise take a tenth of a second.
    ZUN_DEVICE_ITEM delay{ZUN_ITEM_REGISTER_DELAY, 0, 0};
    DeviceIoControl(stream, IOCTL_ZUNTARSEL_TRANSFER_CONTROL, &delay, 12, nullptr, 0, &n, nullptr);
  }
  // The device outlives the inputs; what one input starts ends before the next.
  void Reset() {
    DWORD n;
    DeviceIoControl(stream, IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0, &n, nullptr);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  IoctlInput input;
  if (harness.stream == INVALID_HANDLE_VALUE || !DecodeIoctlInput(data, size, kCodes, &input)) return 0;
  const uint32_t code = input.code;
  std::vector<uint8_t>& in = input.in;
  // The serial write sends its input byte by byte: a few bytes test it as
  // well as thousands. No output is larger than the context dump.
  if (code == IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE && in.size() > 16) in.resize(16);
  std::vector<uint8_t> out(input.outLength % (ZUN_DUMP_CONTEXT_SIZE + 1));

  if (code == IOCTL_ZUNTARSEL_LOCK_USER_BUFFER && in.size() >= sizeof(ZUN_USER_BUFFER_DESC)) {
    ZUN_USER_BUFFER_DESC d;
    std::memcpy(&d, in.data(), sizeof d);
    d.LineSize %= 1025;
    d.Lines %= 1025;  // at most 1 MiB per buffer: inside the harness's memory
    d.Buffers %= 3;
    d.Addresses = reinterpret_cast<uintptr_t>(harness.addresses);
    std::memcpy(in.data(), &d, sizeof d);
  }
  if (code == IOCTL_ZUNTARSEL_TRANSFER_CONTROL && in.size() >= 12) {
    uint32_t item;
    std::memcpy(&item, in.data(), 4);
    if (item == ZUN_ITEM_REGISTER_DELAY) in[4] = in[5] = in[6] = in[7] = 0;
  }
  DWORD returned = 0;
  DeviceIoControl(harness.stream, code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                  out.empty() ? nullptr : out.data(), static_cast<DWORD>(out.size()), &returned, nullptr);
  // The count never exceeds the output (the copy reports its input length).
  size_t limit = code == IOCTL_ZUNTARSEL_COPY_BUFFER ? in.size() : out.size();
  if (returned > limit) __builtin_trap();
  harness.Reset();
  return 0;
}
