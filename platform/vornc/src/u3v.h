// USB3 Vision cameras that the user-mode layer serves (the device host's
// simulated ones, u3v_interface.h): found by their interface class and
// opened as register devices over the interface's I/O controls, with the
// features of the description the camera names in its memory. They take
// firmware in 4096-byte blocks. The cameras on the USB come from Aravis.
#pragma once

#include <arv.h>

#include <string>
#include <vector>

#include "vornc/vornc.h"

namespace vornc::u3v {

struct Found {
  std::string path;  // the interface path, the device's identifier
  std::string vendor, model, serial;
};

// Every camera of the interface class that opens and describes itself.
std::vector<Found> Scan();
// Whether the identifier names such a camera (an interface path).
bool IsLayerDevice(const std::string& id);
// The camera's register device; null with *status set on failure.
ArvDevice* Open(const std::string& path, ZUN_STATUS* status);
// Block `index` of a firmware image into a device made by Open.
ZUN_STATUS WriteFirmware(ArvDevice* device, const void* block, uint32_t index);

}  // namespace vornc::u3v
