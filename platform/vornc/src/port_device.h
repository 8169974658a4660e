// A device of the layer's own under Aravis' feature engine: its features come
// from a description the layer holds and its register port is a RegisterPort.
// Camera Link cameras (the CLProtocol module's registers) and the cameras
// behind boards (no registers) are such devices.
#pragma once

#include <arv.h>

#include <cstdint>
#include <memory>
#include <string>

#include "vornc/vornc.h"

namespace vornc {

class RegisterPort {
 public:
  virtual ~RegisterPort() = default;
  // Memory accesses; a failure sets *error and returns false. A register is
  // a 4-byte access in the port's own byte order.
  virtual bool Read(uint64_t address, uint32_t size, void* buffer, GError** error) = 0;
  virtual bool Write(uint64_t address, uint32_t size, const void* buffer, GError** error) = 0;
};

// The device over `port` with the features of `xml`; every read goes to the
// port (its values change behind the layer). Null with *status set when the
// description does not parse or states a register longer than 64 MiB.
ArvDevice* NewPortDevice(std::unique_ptr<RegisterPort> port, std::string xml, ZUN_STATUS* status);
// The port of a device made by NewPortDevice.
RegisterPort* PortOf(ArvDevice* device);

// Aravis allocates a register's whole length each time it reads or writes
// it, and aborts the process when that fails: a description is usable only
// while every register length it states lies within 0 to 64 MiB.
bool RegisterLengthsBounded(ArvGc* genicam);

}  // namespace vornc
