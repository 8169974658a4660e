// Pieces of the driver model beside the framework: DOS-device symbolic links
// to named devices, and device interfaces as seen from kernel mode (the list
// of enabled interfaces of a class, and kernel-mode opens of a path).
#pragma once

#include <string>
#include <vector>

#include "kernel/io.h"
#include "win32/setupapi.h"

namespace kernel {

// "\DosDevices\COM7" -> "\Device\QzPCIESerialUser0". Names fold case.
NTSTATUS IoCreateSymbolicLink(const std::string& link, const std::string& deviceName);
void IoDeleteSymbolicLink(const std::string& link);
// The device name a link points at, "" when there is no such link.
std::string IoResolveSymbolicLink(const std::string& link);

// Interface paths of the enabled (started) interfaces of the class, in
// registration order.
std::vector<std::string> IoGetDeviceInterfaces(const win32::GUID& classGuid);
// Opens a kernel-mode file on an interface path, optionally followed by a
// reference string ("...\cl_control_port_0"): STATUS_OBJECT_NAME_NOT_FOUND
// when no enabled interface has that path.
NTSTATUS IoOpenDeviceInterface(const std::string& path, uint32_t access,
                               std::shared_ptr<File>* file);

class Device;
// Called by the framework for each interface it registers.
void RecordDeviceInterface(const std::string& path, const win32::GUID& classGuid,
                           std::weak_ptr<Device> device, const std::string& referenceString);

}  // namespace kernel
