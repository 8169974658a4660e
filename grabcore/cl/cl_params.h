// The Camera Link board's parameter handlers: one table from parameter
// identifier to a get and a set handler, built once. The handlers reach the
// board through ClParamHost, so the table is the same for the board object
// and for tests.
#pragma once

#include <cstdint>
#include <map>

#include "cl_program.h"

namespace grabcore::cl {

class ClParamHost {
 public:
  virtual ~ClParamHost() = default;
  virtual ClSettings& Settings() = 0;
  virtual ClHardware& Hardware() = 0;
  virtual bool IsGrabbing() = 0;
  virtual uint32_t KernelBlockBytes() = 0;
  // Lays the buffers out again from the settings (alignTo8 for JPEG) and
  // answers the new layout; the status of the layout call goes to *status.
  virtual ClLayout ComputeLayout(bool alignTo8, int* status) = 0;
  virtual ClLayout CurrentLayout() = 0;
  virtual int AllocateBuffers(int count) = 0;
  virtual int BufferCount() = 0;
  // Hands every buffer to the driver (user-buffer lock).
  virtual int LockBuffers() = 0;
  virtual int TransferMode() = 0;
  virtual void SetTransferMode(int mode) = 0;
  virtual int ReleaseMode() = 0;
  virtual void SetReleaseMode(int mode) = 0;
  virtual int& GrabMode() = 0;
  virtual uint64_t LastFrameEndTime() = 0;
  // Index of the buffer whose frame-ready callbacks run on the calling
  // thread, or -1.
  virtual int CallbackBufferOnThisThread() = 0;
  virtual uint32_t& PendingSoftwareTriggers() = 0;
  virtual uint32_t& ChannelEnableMask() = 0;
  virtual int PortIndex() = 0;
  virtual int PciConfiguration(uint8_t (&config)[256]) = 0;
};

using ClGetHandler = int (*)(ClParamHost&, int*);
using ClSetHandler = int (*)(ClParamHost&, int);
struct ClHandlers {
  ClGetHandler get;
  ClSetHandler set;
};

// The handler table (identifier -> handlers).
const std::map<uint32_t, ClHandlers>& ClParameterTable();

int ClGetInfo(ClParamHost& host, uint32_t id, int* value);
int ClSetInfo(ClParamHost& host, uint32_t id, int value);

// The buffer-count setter also serves SetBufferAddress and grab start.
int SetFrameBufferCount(ClParamHost& host, int count);
// After a kernel DMA block size change (already in the settings): lays the
// buffers out again with the new block size, writes the unit height, runs
// the pixel-format and height routines and sends the transfer sizes.
int ApplyKernelBlockSize(ClParamHost& host);

}  // namespace grabcore::cl
