// The PCIe DMA driver of the camera-side board: its entry point.
#pragma once

#include <atomic>
#include <memory>

#include "kernel/framework.h"

namespace busgate {

// DriverEntry: creates the framework driver with its device-add callback;
// the caller then adds one device per board.
kernel::NTSTATUS DriverEntry(std::unique_ptr<kernel::Driver>* driver);

// Debug prints ("ZunPCIeCam: ...") go to standard error at this level and
// above: 0 none (the default), 1 failures, 2 everything.
extern std::atomic<int> g_debugLevel;

}  // namespace busgate
