// What the Camera Link board driver and its clients share: the device
// interface, the channel names below it, the I/O control codes and their
// records. All records are packed little-endian without padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/file.h"
#include "win32/setupapi.h"

namespace drivers {

// {3EF5D95A-84C1-46A4-9C27-ECAA10F167F9}
inline constexpr win32::GUID GUID_DEVINTERFACE_ZUNTARSEL = {
    0x3EF5D95A, 0x84C1, 0x46A4, {0x9C, 0x27, 0xEC, 0xAA, 0x10, 0xF1, 0x67, 0xF9}};

// Channel names (reference strings) below the Camera Link interface path.
inline constexpr const char* ZUN_CL_CONTROL_MANAGER = "\\cl_control_manager";
inline constexpr const char* ZUN_CL_CONTROL_PORT_0 = "\\cl_control_port_0";
inline constexpr const char* ZUN_CL_CONTROL_PORT_1 = "\\cl_control_port_1";
inline constexpr const char* ZUN_CL_STREAM_PORT_0 = "\\cl_stream_port_0";
inline constexpr const char* ZUN_CL_STREAM_PORT_1 = "\\cl_stream_port_1";

constexpr uint32_t ZunTarselCode(uint32_t function, uint32_t method) {
  return win32::CTL_CODE(0x22, function, method, win32::FILE_ANY_ACCESS);
}

enum : uint32_t {
  IOCTL_ZUNTARSEL_READ_REGISTER = ZunTarselCode(0x00, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_WRITE_REGISTER = ZunTarselCode(0x01, win32::METHOD_IN_DIRECT),
  IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM = ZunTarselCode(0x02, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_TRANSFER_CONTROL = ZunTarselCode(0x03, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_REGISTER_EVENT = ZunTarselCode(0x04, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_UNREGISTER_EVENT = ZunTarselCode(0x05, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_GET_BUFFER_TABLE = ZunTarselCode(0x06, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_GET_BLOCK_LIST = IOCTL_ZUNTARSEL_GET_BUFFER_TABLE,
  IOCTL_ZUNTARSEL_START_TRANSFER = ZunTarselCode(0x07, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_STOP_TRANSFER = ZunTarselCode(0x08, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_READ_AUX_BUFFER = ZunTarselCode(0x0A, win32::METHOD_OUT_DIRECT),
  IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER = ZunTarselCode(0x0C, win32::METHOD_IN_DIRECT),
  IOCTL_ZUNTARSEL_RESERVED_36 = ZunTarselCode(0x0D, win32::METHOD_OUT_DIRECT),
  IOCTL_ZUNTARSEL_SERIAL_CONTROL_1 = ZunTarselCode(0x0E, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_SERIAL_CONTROL_2 = ZunTarselCode(0x0F, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE = ZunTarselCode(0x10, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE = ZunTarselCode(0x11, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_SERIAL_GET_BUSY = ZunTarselCode(0x12, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_PCI_CONFIGURATION = ZunTarselCode(0x13, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_GET_FRAME_INFO = ZunTarselCode(0x14, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_DUMP_CONTEXT = ZunTarselCode(0x15, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_RESET_RING = ZunTarselCode(0x16, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_QUERY_STATE = ZunTarselCode(0x17, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL = ZunTarselCode(0x18, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL = ZunTarselCode(0x19, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_SERIAL_LINK_STATE = ZunTarselCode(0x1A, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_FIRMWARE_TYPE = ZunTarselCode(0x1B, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_INVALIDATE_RELATIONS = ZunTarselCode(0x1C, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_SET_PORT_EXTRA = ZunTarselCode(0x1D, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_LOCK_USER_BUFFER = ZunTarselCode(0x1E, win32::METHOD_BUFFERED),
  IOCTL_ZUNTARSEL_CHECK_DEVICE = ZunTarselCode(0x1F, win32::METHOD_NEITHER),
  IOCTL_ZUNTARSEL_COPY_BUFFER = ZunTarselCode(0x20, win32::METHOD_BUFFERED),
};
static_assert(IOCTL_ZUNTARSEL_WRITE_REGISTER == 0x220005);
static_assert(IOCTL_ZUNTARSEL_READ_AUX_BUFFER == 0x22002A);
static_assert(IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER == 0x220031);
static_assert(IOCTL_ZUNTARSEL_RESERVED_36 == 0x220036);
static_assert(IOCTL_ZUNTARSEL_SERIAL_LINK_STATE == 0x220068);
static_assert(IOCTL_ZUNTARSEL_CHECK_DEVICE == 0x22007F);
static_assert(IOCTL_ZUNTARSEL_COPY_BUFFER == 0x220080);

// Status the user-buffer lock answers before the driver version was read.
inline constexpr win32::NTSTATUS ZUN_STATUS_VERSION_NOT_CHECKED =
    static_cast<win32::NTSTATUS>(0xC000A004);
// Driver protocol version: the date 20240119 as a decimal number.
inline constexpr uint32_t ZUNTARSEL_DRIVER_VERSION = 20240119;
static_assert(ZUNTARSEL_DRIVER_VERSION == 0x134D6F7);

// Device items of IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM / _TRANSFER_CONTROL.
enum : uint32_t {
  ZUN_ITEM_SOURCE_COUNT_0 = 0,  // 0 to 7
  ZUN_ITEM_STORED_8 = 8,
  ZUN_ITEM_AUX_OFFSET = 9,
  ZUN_ITEM_SIGNAL_EVENT = 10,
  ZUN_ITEM_PAUSE_COUNT = 11,
  ZUN_ITEM_STORED_12 = 12,
  ZUN_ITEM_FRAME_SIZE = 13,
  ZUN_ITEM_BYTES_WAITING = 14,
  ZUN_ITEM_DROP_REST = 15,
  ZUN_ITEM_PAUSED_FOR_SPACE = 16,
  ZUN_ITEM_LINK_STATUS = 17,
  ZUN_ITEM_STORED_18 = 18,
  ZUN_ITEM_FRAME_PERIOD = 19,
  ZUN_ITEM_TRAILER_WORD4 = 20,
  ZUN_ITEM_TRAILER_WORD5 = 21,
  ZUN_ITEM_SPAN = 22,
  ZUN_ITEM_DROPPED_BYTES = 23,
  ZUN_ITEM_TRAILER_WORD7 = 24,
  ZUN_ITEM_LINE_SIZE = 25,
  ZUN_ITEM_MISSED_TRANSFERS = 26,
  ZUN_ITEM_LINE_FIELD = 27,
  ZUN_ITEM_READ_FRAME_ID = 28,
  ZUN_ITEM_PAUSE_THRESHOLD = 34,
  ZUN_ITEM_REGISTER_DELAY = 35,
  ZUN_ITEM_CURRENT_VERSION = 36,
  ZUN_ITEM_SNAPSHOT_0 = 4096,  // 4096 to 4103
};

// Event indexes of IOCTL_ZUNTARSEL_REGISTER_EVENT: 0 to 7 interrupt sources,
// 32 the data event.
inline constexpr uint32_t ZUN_EVENT_DATA = 32;

#pragma pack(push, 1)
struct ZUN_REGISTER_ACCESS {
  uint16_t Space;   // 2 = memory BAR
  uint16_t Slot;    // 0 = "Bar0", 1 = "Bar2"
  uint32_t Offset;
  uint32_t Value;
};
static_assert(sizeof(ZUN_REGISTER_ACCESS) == 12);
static_assert(offsetof(ZUN_REGISTER_ACCESS, Offset) == 4 && offsetof(ZUN_REGISTER_ACCESS, Value) == 8);

struct ZUN_DEVICE_ITEM {
  uint32_t Item;
  uint32_t Value;
  uint32_t High;
};
static_assert(sizeof(ZUN_DEVICE_ITEM) == 12);

// The handle follows the index without padding; this 64-bit build reads it
// as 8 bytes (a 32-bit caller on a 64-bit system sends it sign-extended).
struct ZUN_EVENT_REGISTRATION {
  uint32_t Index;
  win32::HANDLE Event;
};
static_assert(sizeof(ZUN_EVENT_REGISTRATION) == 12 && offsetof(ZUN_EVENT_REGISTRATION, Event) == 4);

inline constexpr uint32_t ZUN_MAX_RING_BUFFERS = 256;
inline constexpr uint32_t ZUN_BLOCK_DATA_SIZE = 0x100000;
inline constexpr uint32_t ZUN_BLOCK_SIZE = 0x100080;  // data + 128-byte header

struct ZUN_BUFFER_TABLE {
  uint64_t AuxAddress;
  uint32_t Count;
  uint32_t BufferSize;
  uint64_t Address[ZUN_MAX_RING_BUFFERS];
};
static_assert(sizeof(ZUN_BUFFER_TABLE) == 2064 && offsetof(ZUN_BUFFER_TABLE, Address) == 16);

struct ZUN_FRAME_QUERY {
  uint32_t FrameId;
  uint32_t Result;  // bytes in bits 0 to 28, bit 31 frame complete
};
static_assert(sizeof(ZUN_FRAME_QUERY) == 8);

struct ZUN_USER_BUFFER_DESC {
  uint32_t LineSize;
  uint32_t Lines;
  uint32_t Interleave;  // light count; 0 counts as 1
  uint32_t Buffers;
  uint64_t Addresses;   // user address of Buffers u64 user addresses
};
static_assert(sizeof(ZUN_USER_BUFFER_DESC) == 24 && offsetof(ZUN_USER_BUFFER_DESC, Addresses) == 16);

struct ZUN_COPY_REQUEST {
  uint32_t Buffer;
  uint32_t Position;  // in lines
  uint32_t Count;     // bytes
};
static_assert(sizeof(ZUN_COPY_REQUEST) == 12);

// The 128 bytes after each 1 MiB block, written by the board.
struct ZUN_BLOCK_HEADER {
  uint32_t Valid;      // 0x87654321 when the board finished the block
  uint32_t Bytes;      // data bytes in the block
  uint16_t Reserved8;
  uint16_t LineField;  // item 27
  uint32_t Trig;       // frame id in bits 16-31, end-of-frame marks in bits 8-9
  uint32_t Cl;         // frame period in 88 MHz ticks (item 20)
  uint32_t St;         // bits 3-10 missed transfers (item 26)
  uint32_t Word6;
  uint32_t Word7;      // item 24
  uint32_t Word8;
  uint32_t IntegrationSignal1Count;
  uint32_t Words[22];
};
static_assert(sizeof(ZUN_BLOCK_HEADER) == 128);
static_assert(offsetof(ZUN_BLOCK_HEADER, LineField) == 10 && offsetof(ZUN_BLOCK_HEADER, Trig) == 12);
static_assert(offsetof(ZUN_BLOCK_HEADER, Cl) == 16 && offsetof(ZUN_BLOCK_HEADER, St) == 20);
static_assert(offsetof(ZUN_BLOCK_HEADER, Word7) == 28 && offsetof(ZUN_BLOCK_HEADER, IntegrationSignal1Count) == 36);

inline constexpr uint32_t ZUN_BLOCK_VALID = 0x87654321;
inline constexpr uint32_t ZUN_TRIG_END_OF_FRAME = 0x300;
inline constexpr uint32_t ZUN_TRIG_LAST_BLOCK = 0x200;

struct ZUN_FRAME_INFO {
  uint32_t ReadIndex;
  uint32_t ReadOffset;
  uint32_t FirstWithData;
  uint32_t PausedForSpace;
  uint32_t LastPartial;  // 0xFFFFFFFF if none
  ZUN_BLOCK_HEADER LastHeader;
  uint64_t TimeStamp;    // microseconds since the transfer started
};
static_assert(sizeof(ZUN_FRAME_INFO) == 156 && offsetof(ZUN_FRAME_INFO, TimeStamp) == 148);
#pragma pack(pop)

inline constexpr uint32_t ZUN_DUMP_CONTEXT_SIZE = 0x8000;

}  // namespace drivers
