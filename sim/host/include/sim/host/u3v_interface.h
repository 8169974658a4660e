// The simulated USB3 Vision camera as the user-mode layer offers it: a device
// interface of its own class, opened with CreateFileA and spoken to with
// three I/O controls, over the camera's memory (registers and description)
// and over its firmware store. The camera library and the device host both
// build on this header only.
#pragma once

#include <cstdint>

#include "win32/file.h"
#include "win32/setupapi.h"

namespace sim::u3v {

inline constexpr win32::GUID kInterfaceClass = {
    0x6A1F3C52, 0x0B7E, 0x4C19, {0x9D, 0x43, 0x2E, 0x81, 0x57, 0xC0, 0xA6, 0x3B}};

inline constexpr uint32_t kFirmwareBlockSize = 4096;

// in: MemoryRequest; out: the `size` bytes read.
inline constexpr win32::DWORD kReadMemory =
    win32::CTL_CODE(0x8000, 0x900, win32::METHOD_BUFFERED, win32::FILE_ANY_ACCESS);
// in: MemoryRequest, then the `size` bytes to write.
inline constexpr win32::DWORD kWriteMemory =
    win32::CTL_CODE(0x8000, 0x901, win32::METHOD_BUFFERED, win32::FILE_ANY_ACCESS);
// in: FirmwareBlock. Refused (STATUS_DISK_FULL) when the block lies beyond
// the camera's firmware store.
inline constexpr win32::DWORD kWriteFirmware =
    win32::CTL_CODE(0x8000, 0x902, win32::METHOD_BUFFERED, win32::FILE_ANY_ACCESS);

struct MemoryRequest {
  uint64_t address;
  uint32_t size;
  uint32_t reserved;
};
static_assert(sizeof(MemoryRequest) == 16);

struct FirmwareBlock {
  uint32_t index;  // from 0; the block's bytes go to index * kFirmwareBlockSize
  uint32_t reserved;
  uint8_t data[kFirmwareBlockSize];
};
static_assert(sizeof(FirmwareBlock) == 8 + kFirmwareBlockSize);

}  // namespace sim::u3v
