/*
 * Drives one packet filter stream from user mode through overlapped I/O controls on the filter's
 * control device. Register passes three event handles to the driver, SetCapability fixes the block
 * size, and AddBuffers then leaves one data and one status request pending for each buffer.
 * WaitBlock polls block status through Query and sleeps on the second event in between. Close has
 * to release the device before the buffers, because the pending requests still refer to their
 * memory.
 */
#include "stream_client.h"

#include <algorithm>
#include <cstring>

namespace packetsieve {

using namespace win32;

StreamClient::~StreamClient() { Close(); }

DWORD StreamClient::Open() {
  device_ = CreateFileA("\\\\.\\Packetsieve", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
  return device_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
}

// Makes an overlapped request synchronous: the handle was opened for overlapped I/O, so a pending
// result is waited out here, and the OVERLAPPED on the stack stays valid until completion.
DWORD StreamClient::Control(uint32_t code, const void* in, uint32_t inLength, void* out,
                            uint32_t outLength, DWORD* returned) {
  OVERLAPPED ov{};
  ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD n = 0;
  BOOL ok = DeviceIoControl(device_, code, const_cast<void*>(in), inLength, out, outLength, &n, &ov);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!ok && error == ERROR_IO_PENDING) {
    ok = GetOverlappedResult(device_, &ov, &n, TRUE);
    error = ok ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(ov.hEvent);
  if (returned) *returned = n;
  return error;
}

DWORD StreamClient::Register(RegistrationRecord record) {
  // Auto-reset events: one satisfied wait consumes the signal.
  for (auto& e : events_) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // The packed record has 32-bit handle fields; Windows handles carry only 32 significant bits, so
  // the narrowing loses nothing.
  record.newBlockEvent = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(events_[0]));
  record.blockDataEvent = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(events_[1]));
  record.lostFrameEvent = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(events_[2]));
  return Control(IOCTL_PACKETSIEVE_REGISTER_STREAM, &record, sizeof record, nullptr, 0);
}

DWORD StreamClient::SetCapability(const CapabilityRecord& cap) {
  // AddBuffers sizes its data buffers from this value, so the capability must be set first.
  blockSize_ = cap.blockSize;
  return Control(IOCTL_PACKETSIEVE_SET_CAPABILITY, &cap, sizeof cap, nullptr, 0);
}

DWORD StreamClient::AddBuffers(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // Allocated on the heap so that the OVERLAPPED structures keep their addresses when the vector
    // grows.
    auto b = std::make_unique<Buffer>();
    b->data.assign(blockSize_, 0);
    b->status.assign(sizeof(BlockStatusRecord), 0);
    b->dataRequest.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    b->statusRequest.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD n;
    // Pending is the expected outcome here, not a failure: the request stays open while the driver
    // holds the buffer.
    if (!DeviceIoControl(device_, IOCTL_PACKETSIEVE_ALLOCATE_USER_BUFFER, nullptr, 0, b->data.data(),
                         blockSize_, &n, &b->dataRequest) &&
        GetLastError() != ERROR_IO_PENDING)
      return GetLastError();
    if (!DeviceIoControl(device_, IOCTL_PACKETSIEVE_ALLOCATE_STATUS_BUFFER, nullptr, 0, b->status.data(),
                         sizeof(BlockStatusRecord), &n, &b->statusRequest) &&
        GetLastError() != ERROR_IO_PENDING)
      return GetLastError();
    buffers_.push_back(std::move(b));
  }
  return ERROR_SUCCESS;
}

DWORD StreamClient::Start() { return Control(IOCTL_PACKETSIEVE_START_STREAM, nullptr, 0, nullptr, 0); }
DWORD StreamClient::Stop() { return Control(IOCTL_PACKETSIEVE_STOP_STREAM, nullptr, 0, nullptr, 0); }
DWORD StreamClient::Clear(uint32_t index) {
  return Control(IOCTL_PACKETSIEVE_CLEAR_USER_BUFFER, &index, 4, nullptr, 0);
}
DWORD StreamClient::Query(uint32_t index, BlockStatusRecord* record) {
  uint32_t in[2] = {kQueryKindBlockStatus, index};
  uint8_t out[sizeof(BlockStatusRecord)];
  // Input and output share one array: the 8 query bytes go in and the 74-byte record comes back
  // over them.
  std::memcpy(out, in, sizeof in);
  DWORD error = Control(IOCTL_PACKETSIEVE_QUERY_STREAM_VALUE, out, sizeof in, out, sizeof out);
  if (!error) std::memcpy(record, out, sizeof out);
  return error;
}
DWORD StreamClient::Deregister() {
  return Control(IOCTL_PACKETSIEVE_DEREGISTER_STREAM, nullptr, 0, nullptr, 0);
}

// Also true for blocks that ended in an error status such as kBlockWaitTimeout, so callers must
// check status. An open block with 100 expected packets finishes at gapFreeCount 100, not 99.
bool StreamClient::Finished(const BlockStatusRecord& r) {
  if (r.status == kBlockClearing) return false;
  if (r.status != kBlockOpen) return true;
  return r.blockId != 0 && r.expectedPackets && r.gapFreeCount >= r.expectedPackets;
}

bool StreamClient::WaitBlock(uint32_t index, DWORD timeoutMs, BlockStatusRecord* record) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (Query(index, record) == ERROR_SUCCESS && Finished(*record)) return true;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Sleeps are capped at 20 ms, so a missed signal only delays the next query; a 50 ms timeout
    // allows waits of about 20, 20 and 10 ms.
    WaitForSingleObject(events_[1], static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20)));
  }
}

bool StreamClient::DataRequestDone(uint32_t index, DWORD* error, uintptr_t* information) const {
  const OVERLAPPED& ov = buffers_[index]->dataRequest;
  // A zero timeout only tests the event, and being manual-reset it stays signaled for later calls.
  if (WaitForSingleObject(ov.hEvent, 0) != WAIT_OBJECT_0) return false;
  *error = NtStatusToWin32Error(static_cast<NTSTATUS>(ov.Internal));
  *information = ov.InternalHigh;
  return true;
}

void StreamClient::Close() {
  if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
  device_ = INVALID_HANDLE_VALUE;
  for (auto& b : buffers_) {
    // Closing the device completes the pending requests.
    WaitForSingleObject(b->dataRequest.hEvent, 5000);
    WaitForSingleObject(b->statusRequest.hEvent, 5000);
    CloseHandle(b->dataRequest.hEvent);
    CloseHandle(b->statusRequest.hEvent);
  }
  buffers_.clear();
  for (auto& e : events_)
    if (e) CloseHandle(e);
  // Cleared handles let the destructor run after an explicit Close without closing anything twice.
  for (auto& e : events_) e = nullptr;
}

}  // namespace packetsieve
