// Drives the PCIe DMA driver's I/O control dispatcher with random codes and
// records through the user-mode layer, on its simulated board.
//
// Input: see ioctl_input.h. Buffer queueing is left out: its requests stay pending by design,
// and a synchronous call would wait for them.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "busgate/busgate.h"
#include "drivers/busgate_ioctl.h"
#include "ioctl_input.h"
#include "sim/busgate/board.h"
#include "win32/file.h"

using namespace busgate;
using namespace win32;

namespace {
constexpr uint32_t kCodes[] = {
    IOCTL_ZUNPCIE_READ_REGISTER,  IOCTL_ZUNPCIE_WRITE_REGISTER,     IOCTL_ZUNPCIE_REMOVE_BUFFER,
    IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, IOCTL_ZUNPCIE_UNREGISTER_EVENT, IOCTL_ZUNPCIE_TRIGGER_USER_EVENT,
    IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS, IOCTL_ZUNPCIE_STOP_TRANSFER,  IOCTL_ZUNPCIE_READ_KERNEL,
    IOCTL_ZUNPCIE_SET_CAMERA_ID,  IOCTL_ZUNPCIE_GET_CAMERA_ID,      IOCTL_ZUNPCIE_START_GRAB,
};

struct Harness {
  std::unique_ptr<sim::busgate::Board> board = std::make_unique<sim::busgate::Board>(sim::busgate::BoardConfig{});
  std::unique_ptr<kernel::Driver> driver;
  HANDLE file = INVALID_HANDLE_VALUE;
  Harness() {
    board->Dma().LimitCommonBuffers(uint64_t{32} * kKernelBufferBytes);  // the least the driver takes
    if (DriverEntry(&driver) != kernel::STATUS_SUCCESS || !kernel::NT_SUCCESS(driver->AddDevice(*board))) return;
    const std::string path = driver->Devices().back()->InterfacePaths().at(0) + kFileNames[0];
    file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  IoctlInput input;
  if (h.file == INVALID_HANDLE_VALUE || !DecodeIoctlInput(data, size, kCodes, &input)) return 0;
  if (input.code == IOCTL_ZUNPCIE_ADD_BUFFER) return 0;
  std::vector<uint8_t>& in = input.in;
  std::vector<uint8_t> out(input.outLength);
  DWORD returned = 0;
  DeviceIoControl(h.file, input.code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                  out.empty() ? nullptr : out.data(), static_cast<DWORD>(out.size()), &returned, nullptr);
  return 0;
}
