/*
 * Owns the records of the frame buffers and tracks how far each one is filled. SetLayout fixes the
 * frame size, Allocate creates the buffers from it, and ResetAll empties them and puts one into
 * transfer; the record methods then move a buffer on to full. The manager's state is guarded by
 * mutex_, which has to be recursive because Allocate calls ReleaseAll while holding it.
 */
#include "BufferManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ZunLogger.h"

namespace {
constexpr const char* kFile = "BufferManager";
constexpr uint64_t k4MiB = 4194304;

// Rounds down to a multiple of 8, so values below 8 become 0 and the caller must raise the result
// to at least 1.
uint32_t Align(uint32_t v, bool align) { return align ? v / 8 * 8 : v; }
}  // namespace

// A full buffer starts over and is marked overwritten, an empty one loses that mark, and a partly
// filled one keeps its byte and line counts so the transfer can resume.
void ZunBufferRecord::BeginTransfer() {
  status.status.transfer = 1;
  if (status.status.full) {
    received = 0;
    status.status.lines = 0;
    status.status.overwritten = 1;
  } else if (status.status.empty) {
    status.status.overwritten = 0;
  }
  status.status.empty = 0;
}

// Closes a buffer that did not fill up. The received bytes are taken as spread evenly over the
// segments, and the tail of each is cleared: size 1000, received 600 and 2 segments clear bytes
// 300 to 499 and 800 to 999. The flags change even when there is no memory to clear.
void ZunBufferRecord::ZeroFillRemainder(uint32_t segments) {
  status.status.full = 1;
  status.status.empty = 0;
  status.status.transfer = 0;
  uint8_t* memory = static_cast<uint8_t*>(Address());
  if (!memory || segments == 0) return;
  const uint64_t segment = size / segments;
  const uint64_t data = std::min(received, size) / segments;
  const uint64_t rest = (size - std::min(received, size)) / segments;
  for (uint32_t i = 0; i < segments; ++i) std::memset(memory + i * segment + data, 0, rest);
}

BufferManager::~BufferManager() { ReleaseAll(); }

// Picks the lines per transfer unit so that the last unit of a frame is as full as possible. The
// search runs from the lines that fit a block down to those that fit 4 MiB. For height 1000 with
// limits of 400 and 250 lines, 400 leaves a last unit half full, while 250 divides evenly and
// wins. A frame that fits one block, or unit mode off, gives the full height.
uint32_t BufferManager::ComputeUnitHeight(uint32_t width, uint32_t height, uint32_t bpp, bool unitMode,
                                          uint64_t blockSize, bool align) {
  const uint64_t frameBytes = uint64_t(width) * height * bpp;
  if (!unitMode || frameBytes <= blockSize) return height;
  const uint64_t lineBytes = uint64_t(width) * bpp;
  const uint64_t linesPerBlock64 = blockSize / lineBytes;
  const uint32_t linesPerBlock = static_cast<uint32_t>(std::min<uint64_t>(linesPerBlock64, height));
  const uint32_t linesPer4MiB = static_cast<uint32_t>(std::min<uint64_t>(k4MiB / lineBytes, height));
  uint32_t lower = Align(std::min({linesPerBlock, linesPer4MiB, height - 1}), align);
  lower = std::max(lower, 1u);
  uint32_t candidate = std::max(Align(linesPerBlock, align), 1u);
  auto ratio = [&](uint32_t u) {
    uint32_t rem = height % u;
    return rem == 0 ? 1.0 : double(rem) / u;
  };
  double best = ratio(candidate);
  uint32_t top = Align(std::min(height - 1, linesPerBlock), align);
  for (uint32_t u = top; u >= lower && u > 0; --u) {
    if (align && u % 8 != 0) continue;
    double r = double(height % u == 0 ? u : height % u) / u;
    // Strictly greater while u falls, so among equally good heights the largest is kept.
    if (r > best) {
      best = r;
      candidate = u;
    }
  }
  return candidate;
}

// Existing buffers keep their size; the new layout takes effect at the next Allocate.
int BufferManager::SetLayout(uint32_t width, uint32_t height, uint32_t bpp, bool unitMode, uint64_t blockSize,
                             bool warn, bool align) {
  if (width == 0 || height == 0 || bpp == 0) return VORN_STATUS_INVALID_ARGUMENT;
  std::lock_guard lock(mutex_);
  width_ = width;
  height_ = height;
  bytesPerPixel_ = bpp;
  unitHeight_ = ComputeUnitHeight(width, height, bpp, unitMode, blockSize, align);
  ZLOG_INFO(kFile, "Set unit height as: {}", unitHeight_);
  if (warn && unitMode && height % unitHeight_ != 0)
    ZLOG_WARN(kFile, "Height {} can not be divided by unit height {}", height, unitHeight_);
  return VORN_STATUS_SUCCESS;
}

int BufferManager::Allocate(uint32_t count) {
  std::lock_guard lock(mutex_);
  const uint64_t size = uint64_t(bytesPerPixel_) * width_ * height_;
  if (size == 0) return VORN_STATUS_INVALID_ARGUMENT;
  // The old buffers go before the new ones are made, so a failed allocation leaves none at all. A
  // zero frame size returns earlier and keeps them.
  ReleaseAll();
  try {
    buffers_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      ZunBufferRecord r;
      r.ownMemory = std::shared_ptr<uint8_t[]>(new uint8_t[size]());
      r.index = static_cast<int32_t>(i);
      r.size = size;
      buffers_.push_back(std::move(r));
    }
  } catch (const std::bad_alloc&) {
    ReleaseAll();
    return VORN_STATUS_INSUFFICIENT_MEMORY;
  } catch (const std::length_error&) {
    ReleaseAll();
    return VORN_STATUS_INSUFFICIENT_MEMORY;
  }
  return VORN_STATUS_SUCCESS;
}

void BufferManager::ReleaseAll() {
  std::lock_guard lock(mutex_);
  buffers_.clear();
  currentBuffer_ = 0;
}

int BufferManager::GetAddress(int index, void** out) const {
  std::lock_guard lock(mutex_);
  if (!InRange(index) || !out) return VORN_STATUS_INVALID_ARGUMENT;
  *out = buffers_[index].Address();
  return VORN_STATUS_SUCCESS;
}

int BufferManager::GetView(int index, ZunBufferView* out) const {
  std::lock_guard lock(mutex_);
  if (!InRange(index) || !out) return VORN_STATUS_INVALID_ARGUMENT;
  const auto& r = buffers_[index];
  out->data = static_cast<uint8_t*>(r.Address());
  out->size = r.size;
  // Sharing ownership keeps the bytes alive after ReleaseAll for as long as the view exists.
  // Memory set by the user has no owner here, so the caller must keep it alive.
  out->keep = r.userMemory ? nullptr : std::shared_ptr<const void>(r.ownMemory, r.ownMemory.get());
  return VORN_STATUS_SUCCESS;
}

// The record's size is unchanged, so the memory given must have room for that many bytes.
int BufferManager::SetAddress(int index, void* address) {
  std::lock_guard lock(mutex_);
  if (!InRange(index) || !address) return VORN_STATUS_INVALID_ARGUMENT;
  buffers_[index].userAddress = address;
  buffers_[index].userMemory = true;
  return VORN_STATUS_SUCCESS;
}

// The records are written from the copy, after the lock: a full log queue
// must not hold the buffer records while its caller waits for room.
int BufferManager::GetStatus(int index, VORN_BUFFER_STATUS* out) const {
  {
    std::lock_guard lock(mutex_);
    if (!InRange(index) || !out) return VORN_STATUS_INVALID_ARGUMENT;
    *out = buffers_[index].status.status;
  }
  const auto& s = *out;
  ZLOG_INFO(kFile, "Buffer#{} Full#{} Empty#{} Transfer#{} Lines#{}.", index, s.full, s.empty, s.transfer,
            s.lines);
  return VORN_STATUS_SUCCESS;
}

int BufferManager::GetStatusEx(int index, VORN_BUFFER_STATUS_EX* out) const {
  {
    std::lock_guard lock(mutex_);
    if (!InRange(index) || !out) return VORN_STATUS_INVALID_ARGUMENT;
    *out = buffers_[index].status;
    // Taken from the running byte count; the stored status does not supply this field.
    out->compressedSize = buffers_[index].received;
  }
  const auto& s = out->status;
  ZLOG_INFO(kFile,
            "BufferEx#{} Full#{} Empty#{} Transfer#{} Lines#{} Compress#{} Timestamp#{} FrameRate#{} "
            "IntegrationSignal1Count#{}.",
            index, s.full, s.empty, s.transfer, s.lines, out->compressedSize, out->timestamp, out->frameRate,
            out->integrationSignal1Count);
  return VORN_STATUS_SUCCESS;
}

bool BufferManager::IsFull(int index) const {
  std::lock_guard lock(mutex_);
  if (!InRange(index)) return false;
  const auto& r = buffers_[index];
  // The byte count alone is enough, so a buffer counts as full once its last byte is in, even
  // before the flag is set.
  return r.status.status.full == 1 || r.received == r.size;
}

// Call with mutex_ held. Memory, address and size stay as they are; only the state is cleared.
void BufferManager::ResetRecord(ZunBufferRecord& r) {
  r.status = VORN_BUFFER_STATUS_EX{};
  r.status.status.empty = 1;
  r.received = 0;
}

int BufferManager::ResetBuffer(int index) {
  std::lock_guard lock(mutex_);
  // An index out of range is ignored and still reported as success.
  if (InRange(index)) ResetRecord(buffers_[index]);
  return VORN_STATUS_SUCCESS;
}

int BufferManager::ResetAll(uint32_t current) {
  std::lock_guard lock(mutex_);
  if (buffers_.empty()) return VORN_STATUS_THREAD_FAILED;
  for (auto& r : buffers_) ResetRecord(r);
  // An index past the end falls back to buffer 0, so one buffer is in transfer after every
  // successful reset.
  currentBuffer_ = current < buffers_.size() ? current : 0;
  buffers_[currentBuffer_].BeginTransfer();
  return VORN_STATUS_SUCCESS;
}

uint64_t BufferManager::PendingBytes() const {
  std::lock_guard lock(mutex_);
  uint64_t pending = 0;
  const size_t n = buffers_.size();
  for (size_t k = 0; k < n; ++k) {
    const auto& r = buffers_[(currentBuffer_ + k) % n];
    // The minimum keeps the unsigned difference from wrapping. With buffers of 1000 bytes, one
    // full, one at 400 and one empty leave 1600 pending.
    if (r.status.status.full != 1) pending += r.size - std::min(r.received, r.size);
  }
  return pending;
}

void BufferManager::SetTransferMode(uint32_t mode) {
  std::lock_guard lock(mutex_);
  // Mode 0 is stored as 2.
  transferMode_ = mode == 0 ? 2 : mode;
  ZLOG_INFO(kFile, "Set transfer mode as: {}.", transferMode_);
}

// The lock ends with the call, and the pointer becomes invalid at the next Allocate or ReleaseAll.
ZunBufferRecord* BufferManager::Record(int index) {
  std::lock_guard lock(mutex_);
  return InRange(index) ? &buffers_[index] : nullptr;
}
