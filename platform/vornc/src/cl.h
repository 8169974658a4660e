// Camera Link cameras: the ports of the universal serial library, probed and
// spoken to through the CLProtocol module, and a register device over the
// module for Aravis' GenICam engine.
#pragma once

#include <arv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vornc/vornc.h"

namespace vornc::cl {

// A built-in GenICam description, by the device identifier the module probes.
struct Description {
  const char* deviceId;
  const char* xml;
};
extern const Description kDescriptions[];
extern const size_t kDescriptionCount;

struct Found {
  std::string deviceId;  // the module's identifier of the camera ("VCL4K-L")
  ZUN_CL_DEVICE_INFO info;
};

// Probes every port of the universal serial library; ports that are in use
// or answer no probe are left out. Nothing when the libraries are missing.
std::vector<Found> Scan();

// Opens the camera on the port again and makes its register device, whose
// GenICam features come from the camera's description. Null with *status set
// on failure.
ArvDevice* Open(const std::string& deviceId, const ZUN_CL_DEVICE_INFO& info, ZUN_STATUS* status);

// The camera's serial text channel (the port itself).
ZUN_STATUS SerialRead(ArvDevice* device, char* buffer, uint32_t* size, uint32_t timeoutMs);
ZUN_STATUS SerialWrite(ArvDevice* device, const char* data, uint32_t size, uint32_t timeoutMs);

}  // namespace vornc::cl
