// The PCIe DMA driver of the camera-side board: its entry point.
#pragma once

#include <memory>

#include "kernel/framework.h"

namespace busgate {

// DriverEntry: creates the framework driver with its device-add callback;
// the caller then adds one device per board.
kernel::NTSTATUS DriverEntry(std::unique_ptr<kernel::Driver>* driver);

}  // namespace busgate
