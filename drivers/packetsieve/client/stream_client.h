// A client of the packet filter's control device, standing in for the camera
// library: registers one stream, hands the driver its block and status
// buffers (requests that stay pending), starts and stops the stream and
// reads completed blocks.
#pragma once

#include <memory>
#include <vector>

#include "drivers/packetsieve_ioctl.h"
#include "win32/file.h"

namespace packetsieve {

class StreamClient {
 public:
  StreamClient() = default;
  ~StreamClient();
  StreamClient(const StreamClient&) = delete;
  StreamClient& operator=(const StreamClient&) = delete;

  // Each call answers the Win32 error of its request (0 on success).
  win32::DWORD Open();
  // Creates the three events and fills their handles into the record.
  win32::DWORD Register(RegistrationRecord record);
  win32::DWORD SetCapability(const CapabilityRecord& cap);
  // Gives the driver `count` block buffers of the capability's block size and
  // as many status buffers.
  win32::DWORD AddBuffers(uint32_t count);
  win32::DWORD Start();
  win32::DWORD Stop();
  win32::DWORD Clear(uint32_t index);
  win32::DWORD Query(uint32_t index, BlockStatusRecord* record);
  win32::DWORD Deregister();
  win32::DWORD Control(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                       win32::DWORD* returned = nullptr);
  void Close();

  // The block in buffer `index` once it completed or ended; false on time-out.
  bool WaitBlock(uint32_t index, win32::DWORD timeoutMs, BlockStatusRecord* record);
  static bool Finished(const BlockStatusRecord& r);

  const uint8_t* Data(uint32_t index) const { return buffers_[index]->data.data(); }
  uint32_t BufferCount() const { return static_cast<uint32_t>(buffers_.size()); }
  win32::HANDLE Handle() const { return device_; }
  win32::HANDLE NewBlockEvent() const { return events_[0]; }
  win32::HANDLE BlockDataEvent() const { return events_[1]; }
  win32::HANDLE LostFrameEvent() const { return events_[2]; }
  // Result of the pending request of data buffer `index` once it completed.
  bool DataRequestDone(uint32_t index, win32::DWORD* error, uintptr_t* information) const;

 private:
  struct Buffer {
    std::vector<uint8_t> data;
    std::vector<uint8_t> status;
    win32::OVERLAPPED dataRequest{}, statusRequest{};
  };
  win32::HANDLE device_ = win32::INVALID_HANDLE_VALUE;
  win32::HANDLE events_[3] = {};
  std::vector<std::unique_ptr<Buffer>> buffers_;
  uint32_t blockSize_ = 0;
};

}  // namespace packetsieve
