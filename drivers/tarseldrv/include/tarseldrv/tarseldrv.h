// The Camera Link board driver: its entry point for the device host.
#pragma once

#include <memory>

#include "kernel/framework.h"

namespace tarseldrv {

// DriverEntry: creates the framework driver with its device-add and unload
// callbacks. The host then adds one device per Camera Link board.
kernel::NTSTATUS DriverEntry(std::unique_ptr<kernel::Driver>* driver);

}  // namespace tarseldrv
