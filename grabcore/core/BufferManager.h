// Frame-buffer bookkeeping of the Camera Link family: one record per frame
// buffer with its memory and status area, the buffer layout and the
// per-buffer operations. The status records are those of the public header.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Grabcore.h"
#include "ZunBufferView.h"

struct ZunBufferRecord {
  int32_t index = -1;
  uint64_t size = 0;
  uint64_t received = 0;
  bool userMemory = false;
  VORN_BUFFER_STATUS_EX status{};
  std::shared_ptr<uint8_t[]> ownMemory;
  void* userAddress = nullptr;

  void* Address() const { return userMemory ? userAddress : ownMemory.get(); }
  // Start of a transfer into this buffer.
  void BeginTransfer();
  // Marks the buffer full after an early frame end and zeroes the part of each
  // of `segments` equal segments that received no data.
  void ZeroFillRemainder(uint32_t segments);
};

class BufferManager {
 public:
  BufferManager() = default;
  ~BufferManager();

  int SetLayout(uint32_t width, uint32_t height, uint32_t bytesPerPixel, bool unitMode,
                uint64_t blockSize, bool warnNotDivisible, bool alignTo8);
  int Allocate(uint32_t count);
  void ReleaseAll();
  int GetAddress(int index, void** out) const;
  int SetAddress(int index, void* address);
  int GetView(int index, ZunBufferView* out) const;
  int GetStatus(int index, VORN_BUFFER_STATUS* out) const;
  int GetStatusEx(int index, VORN_BUFFER_STATUS_EX* out) const;
  bool IsFull(int index) const;
  int ResetBuffer(int index);
  // Every buffer empty; `current` (the first one when out of range) becomes
  // the current buffer, the only one being filled.
  int ResetAll(uint32_t current = 0);
  uint64_t PendingBytes() const;
  void SetTransferMode(uint32_t mode);
  void SetReleaseMode(uint32_t mode) { std::lock_guard l(mutex_); releaseMode_ = mode; }

  uint32_t Width() const { std::lock_guard l(mutex_); return width_; }
  uint32_t Height() const { std::lock_guard l(mutex_); return height_; }
  uint32_t BytesPerPixel() const { std::lock_guard l(mutex_); return bytesPerPixel_; }
  uint32_t UnitHeight() const { std::lock_guard l(mutex_); return unitHeight_; }
  uint32_t TransferMode() const { std::lock_guard l(mutex_); return transferMode_; }
  uint32_t ReleaseMode() const { std::lock_guard l(mutex_); return releaseMode_; }
  uint32_t CurrentBuffer() const { std::lock_guard l(mutex_); return currentBuffer_; }
  void SetCurrentBuffer(uint32_t index) { std::lock_guard l(mutex_); currentBuffer_ = index; }
  size_t Count() const { std::lock_guard l(mutex_); return buffers_.size(); }

  // Direct access for the frame processing, which holds Mutex() around every
  // change of a record.
  std::recursive_mutex& Mutex() const { return mutex_; }
  ZunBufferRecord* Record(int index);

  // Lines of one transfer unit for a layout (exposed for its own tests).
  static uint32_t ComputeUnitHeight(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                    bool unitMode, uint64_t blockSize, bool alignTo8);

 private:
  bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < buffers_.size(); }
  void ResetRecord(ZunBufferRecord& r);

  mutable std::recursive_mutex mutex_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t bytesPerPixel_ = 0;
  uint32_t unitHeight_ = 1;
  uint32_t currentBuffer_ = 0;
  uint32_t transferMode_ = 2;
  uint32_t releaseMode_ = 1;
  std::vector<ZunBufferRecord> buffers_;
};
