// The virtual COM port driver: each instance is a device pair presenting one
// Camera Link port's serial channel as a COM port. The user device is what
// programs open as "COM<n>"; the system device is where the Camera Link
// driver hands over the bytes it received from the camera.
#pragma once

#include <memory>
#include <string>

#include "kernel/io.h"
#include "win32/comm.h"
#include "win32/registry.h"

namespace portmirror {

using kernel::NTSTATUS;

// Serial control codes answered beside those of the user-mode layer.
inline constexpr uint32_t IOCTL_SERIAL_IMMEDIATE_CHAR = win32::SerialControl(6);
inline constexpr uint32_t IOCTL_SERIAL_RESET_DEVICE = win32::SerialControl(11);
inline constexpr uint32_t IOCTL_SERIAL_SET_WAIT_MASK = win32::SerialControl(16);
inline constexpr uint32_t IOCTL_SERIAL_GET_WAIT_MASK = win32::SerialControl(17);
inline constexpr uint32_t IOCTL_SERIAL_WAIT_ON_MASK = win32::SerialControl(18);
inline constexpr uint32_t IOCTL_SERIAL_GET_MODEMSTATUS = win32::SerialControl(26);
inline constexpr uint32_t IOCTL_SERIAL_XOFF_COUNTER = win32::SerialControl(28);
inline constexpr uint32_t IOCTL_SERIAL_GET_PROPERTIES = win32::SerialControl(29);
inline constexpr uint32_t IOCTL_SERIAL_GET_DTRRTS = win32::SerialControl(30);

#pragma pack(push, 1)
struct SERIAL_COMMPROP {
  uint16_t PacketLength, PacketVersion;
  uint32_t ServiceMask, Reserved1, MaxTxQueue, MaxRxQueue, MaxBaud, ProvSubType,
      ProvCapabilities, SettableParams, SettableBaud;
  uint16_t SettableData, SettableStopParity;
  uint32_t CurrentTxQueue, CurrentRxQueue, ProvSpec1, ProvSpec2;
  uint16_t ProvChar[2];
};
#pragma pack(pop)
static_assert(sizeof(SERIAL_COMMPROP) == 64);

// The driver's identity in device installation: the hardware identifier of
// its root-enumerated devices, its service name and the device description of
// its INF (Portmirror.inf).
inline constexpr const char* kHardwareId = "*ZUNVC";
inline constexpr const char* kServiceName = "Portmirror";
inline constexpr const char* kDeviceDescription = "PCIe Camera Link Serial Port";

inline constexpr uint32_t kRingSize = 50000;   // receive ring and staging buffer
inline constexpr uint32_t kBlockSize = 256;    // bytes sent between busy checks

// One device pair.
class DevicePair;

// Loads the driver once per process: installs the COM namespace that routes
// "COM<n>" and "\\.\COM<n>" to a user device whose link names that number.
NTSTATUS DriverEntry();

// The add-device routine for a root-enumerated device node whose hardware
// key (below HKLM) holds "PortName" (or "Identifier") such as "COM7".
NTSTATUS AddDevice(const std::string& hardwareKey, std::shared_ptr<DevicePair>* pair);
// Remove-device: deletes the link, the registry entry and both devices. A
// file still open on a device keeps it working until the file closes.
void RemoveDevice(const std::shared_ptr<DevicePair>& pair);

uint32_t ComNumber(const DevicePair& pair);
uint32_t DeviceNumber(const DevicePair& pair);
std::shared_ptr<kernel::DeviceObject> UserDevice(const DevicePair& pair);
std::shared_ptr<kernel::DeviceObject> SystemDevice(const DevicePair& pair);
// Whether the user device is linked to its board port.
bool Linked(const DevicePair& pair);
// Links the user device to an already opened board port file (tests with a
// stand-in board), bypassing the board search.
void LinkToFile(DevicePair& pair, std::shared_ptr<kernel::File> boardFile);
// Bytes dropped because the receive ring was full.
uint64_t Overflow(const DevicePair& pair);

// Creates HKLM\key as needed and writes one value.
inline win32::LSTATUS SetMachineValue(const std::string& key, const char* name, win32::DWORD type,
                                      const void* data, win32::DWORD size) {
  win32::HKEY h = nullptr;
  win32::LSTATUS e = win32::ERROR_SUCCESS;
  // One level at a time: the store creates a key only below an existing one.
  for (size_t at = 0; e == win32::ERROR_SUCCESS;) {
    size_t next = key.find('\\', at);
    if (h) win32::RegCloseKey(h);
    h = nullptr;
    e = win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, key.substr(0, next).c_str(), 0, nullptr,
                               0, win32::KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  if (e != win32::ERROR_SUCCESS) return e;
  e = win32::RegSetValueExA(h, name, 0, type, static_cast<const win32::BYTE*>(data), size);
  win32::RegCloseKey(h);
  return e;
}

// Number of serial ports the driver counts in the system's configuration.
uint32_t SerialPortCount();

}  // namespace portmirror
