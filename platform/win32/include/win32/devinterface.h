// Published device interfaces: what a driver announces for a class GUID and
// what enumeration by class finds (path, description, location). Drivers of
// the device host publish here; the SetupAPI-shaped enumeration reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct DeviceInterfaceEntry {
  std::string classGuid;   // "{A1975E38-...}", compared without case
  std::string path;        // the interface path, prefix of the device's file names
  std::string description; // device description (SPDRP_DEVICEDESC)
  std::optional<std::string> location;  // location information, absent when unreadable
};

void PublishDeviceInterface(DeviceInterfaceEntry entry);
void WithdrawDeviceInterface(const std::string& path);
// Interfaces of a class in publication order (the member index order).
std::vector<DeviceInterfaceEntry> ListDeviceInterfaces(const std::string& classGuid);

}  // namespace win32
