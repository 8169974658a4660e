// Helpers of the driver tests: channels opened through the user-mode layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/tarsel_abi.h"
#include "win32/setupapi.h"

namespace tarseltest {

using namespace drivers;
using namespace win32;

// Interface paths of the Camera Link boards in enumeration order.
inline std::vector<std::string> BoardPaths(const GUID& guid = GUID_DEVINTERFACE_ZUNTARSEL) {
  std::vector<std::string> paths;
  HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // The braces set cbSize, the first member, and zero the rest; SetupAPI checks that size before
  // it fills the structure.
  SP_DEVICE_INTERFACE_DATA data{sizeof data};
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
    DWORD need = 0;
    // With no buffer this call fails by design and only reports in need how many bytes the
    // variable-length path takes.
    SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr);
    std::vector<char> buf(need);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    // Must be the size of the fixed structure, not of the larger buffer, or the call fails.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr))
      paths.push_back(detail->DevicePath);
  }
  SetupDiDestroyDeviceInfoList(set);
  return paths;
}

// Outcome of one control call; error is 0 whenever ok is true.
struct Result {
  bool ok;
  DWORD error;
  DWORD returned;
};

// Sole owner of one device handle, closed on destruction, hence not copyable. A failed open does
// not throw, so callers check valid() first.
class Channel {
 public:
  Channel() = default;
  Channel(const std::string& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    h_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~Channel() {
    if (valid()) CloseHandle(h_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return h_; }

  Result Ioctl(DWORD code, void* in, DWORD inLength, void* out, DWORD outLength) const {
    // Starts nonzero so that a count left unwritten does not read as 0 bytes.
    DWORD n = 0xDEAD;
    BOOL ok = DeviceIoControl(h_, code, in, inLength, out, outLength, &n, nullptr);
    return {ok != 0, ok ? 0 : GetLastError(), n};
  }
  // One record serves as input and output. If the call fails and leaves it untouched the result is
  // 0, so pass r to tell that from a real 0.
  uint64_t Item(uint32_t item, Result* r = nullptr) const {
    ZUN_DEVICE_ITEM rec{item, 0, 0};
    Result res = Ioctl(IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, &rec, sizeof rec, &rec, sizeof rec);
    if (r) *r = res;
    // Widened before the shift: High 1 and Value 2 give 0x100000002.
    return uint64_t{rec.High} << 32 | rec.Value;
  }
  bool SetItem(uint32_t item, uint64_t v) const {
    ZUN_DEVICE_ITEM rec{item, static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
    return Ioctl(IOCTL_ZUNTARSEL_TRANSFER_CONTROL, &rec, sizeof rec, nullptr, 0).ok;
  }
  // A failed call that leaves the record untouched also reads as 0.
  uint32_t ReadRegister(uint16_t slot, uint32_t offset) const {
    ZUN_REGISTER_ACCESS ra{2, slot, offset, 0};
    Ioctl(IOCTL_ZUNTARSEL_READ_REGISTER, &ra, sizeof ra, &ra, sizeof ra);
    return ra.Value;
  }
  bool WriteRegister(uint16_t slot, uint32_t offset, uint32_t value) const {
    ZUN_REGISTER_ACCESS ra{2, slot, offset, value};
    return Ioctl(IOCTL_ZUNTARSEL_WRITE_REGISTER, &ra, sizeof ra, nullptr, 0).ok;
  }
  // Programs the board's DMA block list from the driver's table, as the
  // library does when it opens the board.
  uint32_t ProgramBlocks(uint16_t slot) const {
    // Zeroed so that a failed query that writes nothing leaves Count 0 and no block is programmed.
    ZUN_BUFFER_TABLE t{};
    Ioctl(IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, nullptr, 0, &t, sizeof t);
    WriteRegister(slot, 24, 0);
    for (uint32_t i = 0; i < t.Count; ++i) {
      // Upper half first, then lower: 0x123456000 writes 1 to offset 28 and 0x23456000 to offset
      // 32.
      WriteRegister(slot, 28, static_cast<uint32_t>(t.Address[i] >> 32));
      WriteRegister(slot, 32, static_cast<uint32_t>(t.Address[i]));
    }
    return t.Count;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace tarseltest
