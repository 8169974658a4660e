// Control interface of the CoaXPress and 10-GigE Vision board drivers, which
// are not part of the system: the codes their device layers send (device
// type 0x22). Shared by the device layers and the stand-in drivers.
#pragma once

#include <cstdint>

// Device interface classes the two drivers publish their boards under.
inline constexpr const char* kCxpInterfaceGuid = "{A1975E38-AE24-490A-8D2D-09FD304493BD}";
inline constexpr const char* kNlgInterfaceGuid = "{1745237B-E382-F23A-E061-400174D2A3C5}";

enum : uint32_t {
  IOCTL_ZUNPCIE_READ_REGISTER = 0x220000,
  IOCTL_ZUNPCIE_WRITE_REGISTER = 0x220004,
  IOCTL_ZUNPCIE_ADD_BUFFER = 0x22000A,
  IOCTL_ZUNPCIE_REMOVE_BUFFER = 0x22000C,
  IOCTL_ZUNPCIE_GET_BUFFER_PHYSICAL_ADDRESS = 0x220010,
  IOCTL_ZUNPCIE_REGISTER_KERNEL_EVENT = 0x220014,
  IOCTL_ZUNPCIE_GET_PCIE_LINK_STATE = 0x220020,
  IOCTL_ZUNPCIE_SET_CAMERA_ID = 0x220038,
  IOCTL_ZUNPCIE_GET_CAMERA_ID = 0x22003C,
  IOCTL_ZUNPCIE_MULTI_REGISTER_ACCESS = 0x220040,
};
