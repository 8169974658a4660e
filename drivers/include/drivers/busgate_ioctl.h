// Control interface of the PCIe DMA driver Busgate: its device interface,
// the reference strings of its eight files, its I/O control codes as it
// answers them and their records (packed little-endian, no padding).
//
// The codes share numbers with the control codes of the CoaXPress and
// 10-GigE Vision board drivers (drivers/pcie_abi.h); several names say
// something else than Busgate does with them, and are kept because a peer
// may rely on them:
//   IOCTL_ZUNPCIE_UNREGISTER_EVENT  registers an event
//   IOCTL_ZUNPCIE_STOP_TRANSFER     answers the PCI Express link status, stops nothing
//   IOCTL_ZUNPCIE_SET_CAMERA_ID     reads a kernel buffer's trailer
//   IOCTL_ZUNPCIE_GET_CAMERA_ID     clears a kernel buffer's trailer (flow-control stop rule)
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/setupapi.h"

namespace busgate {

// {D494ECD9-6A4C-42B5-B883-1261EAA2D0F4}
inline constexpr win32::GUID GUID_DEVINTERFACE_BUSGATE = {
    0xD494ECD9, 0x6A4C, 0x42B5, {0xB8, 0x83, 0x12, 0x61, 0xEA, 0xA2, 0xD0, 0xF4}};

// Reference strings below the interface path; the position is the file index.
inline constexpr const char* kFileNames[8] = {
    "\\control_port_0", "\\stream_port_0", "\\control_port_1", "\\stream_port_1",
    "\\control_port_2", "\\stream_port_2", "\\control_port_3", "\\stream_port_3",
};

inline constexpr uint32_t IOCTL_ZUNPCIE_READ_REGISTER = 0x220000;
inline constexpr uint32_t IOCTL_ZUNPCIE_WRITE_REGISTER = 0x220004;
inline constexpr uint32_t IOCTL_ZUNPCIE_ADD_BUFFER = 0x22000A;  // out-direct: stays pending
inline constexpr uint32_t IOCTL_ZUNPCIE_REMOVE_BUFFER = 0x22000C;
inline constexpr uint32_t IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST = 0x220010;
inline constexpr uint32_t IOCTL_ZUNPCIE_UNREGISTER_EVENT = 0x220014;  // registers
inline constexpr uint32_t IOCTL_ZUNPCIE_TRIGGER_USER_EVENT = 0x220018;
inline constexpr uint32_t IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS = 0x22001C;
inline constexpr uint32_t IOCTL_ZUNPCIE_STOP_TRANSFER = 0x220020;  // link status
inline constexpr uint32_t IOCTL_ZUNPCIE_READ_KERNEL = 0x220036;   // out-direct
inline constexpr uint32_t IOCTL_ZUNPCIE_SET_CAMERA_ID = 0x220038;  // kernel buffer trailer
inline constexpr uint32_t IOCTL_ZUNPCIE_GET_CAMERA_ID = 0x22003C;  // clear trailer
inline constexpr uint32_t IOCTL_ZUNPCIE_START_GRAB = 0x220040;

inline constexpr uint32_t kKernelBuffers = 256;
inline constexpr uint32_t kKernelBufferBytes = 0x100080;
inline constexpr uint32_t kTrailerOffset = 0x100000;  // 32 u32 words; free while word 3 is 0
inline constexpr uint32_t kTrailerBytes = 128;
inline constexpr uint32_t kMaxElements = 0x20001;
inline constexpr uint32_t kAllBuffers = 0xFFFFFFFF;  // IOCTL_ZUNPCIE_REMOVE_BUFFER position
inline constexpr uint32_t kEventSlots = 8;

// Register 0x1C of BAR 0: transfer and flow control.
inline constexpr uint32_t kTransferRegister = 0x1C;
inline constexpr uint32_t TRANSFER_STOPPED = 0, TRANSFER_FLOW_CONTROL = 2, TRANSFER_RUNNING = 3;

enum : uint16_t { WIDTH_8 = 0, WIDTH_16 = 1, WIDTH_32 = 2 };

#pragma pack(push, 1)
// IOCTL_ZUNPCIE_READ_REGISTER / IOCTL_ZUNPCIE_WRITE_REGISTER input.
struct REGISTER_ACCESS {
  uint16_t Width;  // WIDTH_8, WIDTH_16, WIDTH_32
  uint16_t Bar;
  uint32_t Offset;
  uint32_t Value;  // written value (u8, u16 or u32); unused by reads
};
static_assert(sizeof(REGISTER_ACCESS) == 12 && offsetof(REGISTER_ACCESS, Value) == 8);

// IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST input and output (the input is the
// position at 0).
struct BUFFER_SG_LIST {
  uint32_t Position;
  uint32_t Count;
  uint32_t Length[kMaxElements];
  uint64_t Address[kMaxElements];
};
static_assert(sizeof(BUFFER_SG_LIST) == 1572884);
static_assert(offsetof(BUFFER_SG_LIST, Length) == 8 && offsetof(BUFFER_SG_LIST, Address) == 0x8000C);

// IOCTL_ZUNPCIE_UNREGISTER_EVENT input. The handle keeps the 32-bit width of
// the caller it was laid out for: a value of the process's handle table.
struct EVENT_REGISTRATION {
  uint32_t Slot;
  uint32_t Event;
};
static_assert(sizeof(EVENT_REGISTRATION) == 8);

// IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS output.
struct KERNEL_BUFFERS {
  uint32_t Count;
  uint64_t Address[kKernelBuffers];
};
static_assert(sizeof(KERNEL_BUFFERS) == 2052 && offsetof(KERNEL_BUFFERS, Address) == 4);

// IOCTL_ZUNPCIE_READ_KERNEL input.
struct READ_KERNEL {
  uint32_t Index;
  uint32_t Offset;
  uint32_t Length;
};
static_assert(sizeof(READ_KERNEL) == 12);

// IOCTL_ZUNPCIE_START_GRAB input: free-buffer thresholds of flow control.
struct START_GRAB {
  uint32_t StartThreshold;  // flow control starts at or below this many free buffers
  uint32_t StopThreshold;   // and stops at or above this many
};
static_assert(sizeof(START_GRAB) == 8);
#pragma pack(pop)

}  // namespace busgate
