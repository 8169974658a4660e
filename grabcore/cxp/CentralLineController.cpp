/*
 * Unpacks bit-packed records into result entries, gathers them in a staging array and moves them
 * to the queue in bulk. ParseRecords carries an incomplete record over to the next call, and a run
 * of zero records closes the frame. The entries are then in the queue and their number goes to the
 * caller. Reset drops queued results and starts the numbering again.
 */
#include "CentralLineController.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

namespace zun_cxp {
namespace {
// Bit 0 is the lowest bit of the first byte, so a field may cross bytes: shift 13 and width 23
// take bits 13 to 35.
uint32_t Bits(const uint8_t* r, uint32_t shift, uint32_t width) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i)
    if (r[(shift + i) / 8] >> ((shift + i) % 8) & 1) v |= 1u << i;
  return v;
}
}  // namespace

CentralLineController::CentralLineController(size_t poolBlocks)
    : stage_(std::make_unique<std::array<_vorn_central_info, kStage>>()) {
  try {
    queue_ = std::make_unique<Queue>(poolBlocks * CentralLineControllerQueueTrait::BLOCK_SIZE);
  } catch (const std::bad_alloc&) {
    queue_ = std::make_unique<Queue>();
  }
  std::memset(stage_->data(), 0, sizeof(*stage_));
}

void CentralLineController::Flush() {
  if (!staged_) return;
  while (!queue_->enqueue_bulk(stage_->data(), staged_)) std::this_thread::yield();
  frameResults_ += staged_;
  staged_ = 0;
}

// A return below length means a frame boundary was reached, and the caller passes the rest in
// another call.
uint32_t CentralLineController::ParseRecords(const uint8_t* data, uint32_t length, uint32_t* count, bool* frameEnd) {
  *count = 0;
  *frameEnd = false;
  uint32_t pos = 0;
  auto keepPartial = [&] {
    partialLength_ = static_cast<uint8_t>(length - pos);
    std::memcpy(partial_, data + pos, partialLength_);
    return length;
  };
  if (length < 11) return keepPartial();
  for (;;) {
    if (staged_ + 2 > kStage) Flush();
    uint8_t record[11];
    // Joins the kept bytes with the start of the new data: 4 kept bytes take 7 more, and parsing
    // goes on at offset 7.
    if (partialLength_) {
      std::memcpy(record, partial_, partialLength_);
      std::memcpy(record + partialLength_, data, 11 - partialLength_);
      pos = 11 - partialLength_;
      partialLength_ = 0;
    } else {
      std::memcpy(record, data + pos, 11);
      pos += 11;
    }
    // Two results of 13 + 23 + 8 = 44 bits fill the 88 bits of a record.
    uint32_t v[6] = {Bits(record, 0, 13),  Bits(record, 13, 23), Bits(record, 36, 8),
                     Bits(record, 44, 13), Bits(record, 57, 23), Bits(record, 80, 8)};
    if (std::all_of(v, v + 6, [](uint32_t x) { return x == 0; })) {
      zeroRun_ += 11;
    } else {
      zeroRun_ = 0;
      for (int r = 0; r < 2; ++r) {
        auto& e = (*stage_)[staged_++];
        e.first = v[3 * r];
        e.second = v[3 * r + 1];
        e.third = v[3 * r + 2];
        e.frame = static_cast<uint32_t>(frameNumber_ + 1);
      }
    }
    // Four zero records in a row make 44 bytes. The run is a member, so it may span calls.
    if (zeroRun_ >= 44) break;
    if (length - pos < 11) return keepPartial();
  }
  Flush();
  // Zero runs without results before them end no frame and use up no number.
  if (frameResults_) {
    ++frameNumber_;
    *count = frameResults_;
    frameResults_ = 0;
    *frameEnd = true;
  }
  zeroRun_ = 0;
  while (pos < length && data[pos] == 0) ++pos;
  return pos;
}

void CentralLineController::Reset() {
  publishedFrame = 0;
  pendingCount = 0;
  frameNumber_ = -1;
  frameResults_ = 0;
  partialLength_ = 0;
  zeroRun_ = 0;
  staged_ = 0;
  _vorn_central_info sink[256];
  while (queue_->try_dequeue_bulk(sink, 256) > 0) {
  }
}

}  // namespace zun_cxp
