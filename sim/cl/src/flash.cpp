/*
 * Answers register reads and writes for a simulated board's flash. Data reaches the array in two
 * ways: page by page through the data register, where Append programs each full page, or as an
 * uploaded image that the board programs itself. Progress is driven by the host's polling, not by
 * time: status reads advance erases and use up busy periods, while page-counter reads write the
 * uploaded pages. Board-side programming therefore needs status polled to the end of its erase
 * before the counter can move.
 */
#include "sim/cl/flash.h"

#include <algorithm>

namespace sim::cl {
namespace {
enum : uint32_t {
  kPhase = 200, kEraseCount = 204, kHalfSwapped = 208, kData = 212, kUploadControl = 224, kUploadData = 228,
  kProgram = 232, kProgramState = 236, kPageCounter = 244, kUploadSum = 332,
};
// Busy and wait are only added to the word a read returns; the done and error bits collect in
// status_ until the next erase or program start clears it.
enum : uint32_t { kBusy = 0x1, kEraseDone = 0x2, kProgramError = 0x4, kDataError = 0x8, kWait = 0x10, kPassError = 0xC0 };
constexpr uint32_t kPage = 256, kChunk = 4096;
constexpr uint32_t kEraseSteps = 4;    // status reads of a block erase
// Board-side programming erases first. The firmware with 32-bit uploads
// erases the blocks it is to program, eight blocks per status read; the
// other erases a fixed area in 20 reads. The first read after the start
// always finds it busy.
constexpr uint32_t kFixedEraseReads = 20;
constexpr uint32_t kBlocksPerEraseRead = 8;
constexpr uint32_t kCounterSteps = 16;  // page-counter reads of board-side programming

// Exchanges the 16-bit halves: 0x11223344 becomes 0x33441122.
uint32_t Swap(uint32_t w) { return w << 16 | w >> 16; }
}  // namespace

bool Flash::Write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kPhase:
      halfLatched_ = false;
      page_.clear();
      if (value == 0xFF0000) {
        phase_ = Phase::Switching;
        switchPage_.clear();
      } else if (phase_ != Phase::Erasing || value == 0) {
        phase_ = Phase::Writing;
        pointer_ = 0;
      }
      return true;
    case kEraseCount:
      phase_ = Phase::Erasing;
      // At least one, so that the first status read can complete even an erase of count 0.
      eraseTotal_ = std::max<uint32_t>(value, 1);
      erased_ = 0;
      status_ = 0;
      return true;
    case kHalfSwapped:
      halfLatched_ = true;
      halfLatch_ = value;
      return true;
    case kData: {
      uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
      // A latched word must match the data word with its halves swapped. A mismatch only sets the
      // error bits; the bytes are still taken.
      if (halfLatched_ && halfLatch_ != Swap(value)) status_ |= kPassError;
      Append(bytes, halfLatched_ ? 4 : 2);
      halfLatched_ = false;
      return true;
    }
    case kUploadControl:
      uploading_ = (value & 0x80000000u) != 0;
      if (uploading_) {
        upload_.clear();
        uploadSum_ = 0;
        uploadError_ = false;
        // Each opened upload uses up one count of the fault and loses its first word, which then
        // shows in neither the size nor the sum.
        dropWord_ = array_.faults.uploadsLosingAWord > 0;
        if (dropWord_) --array_.faults.uploadsLosingAWord;
      }
      return true;
    case kUploadData:
      if (dropWord_) {
        dropWord_ = false;
        return true;
      }
      if (wide_) {
        for (int b = 0; b < 4; ++b) upload_.push_back(uint8_t(value >> (8 * b)));
        uploadSum_ += value;
      } else {
        // The narrow form carries 16 bits of data with their complement above them: 0xEDCB1234
        // delivers 0x1234.
        if ((value >> 16) != (~value & 0xFFFF)) uploadError_ = true;
        upload_.push_back(uint8_t(value));
        upload_.push_back(uint8_t(value >> 8));
      }
      return true;
    case kProgram:
      if (value & 0x80000000u) {
        pages_ = value & 0x7FFFFFFF;
        programmed_ = 0;
        programActive_ = true;
        phase_ = Phase::Programming;
        // For 1024 pages the wide form spans 64 chunks, so 8 erase reads plus the first one make
        // 9.
        eraseReadsLeft_ = !wide_ ? kFixedEraseReads
                                 : 1 + (pages_ * kPage / kChunk + kBlocksPerEraseRead - 1) / kBlocksPerEraseRead;
        status_ = 0;
        // This error also stops AdvanceProgram, which would otherwise read past the end of the
        // upload.
        if (uint64_t{pages_} * kPage > upload_.size()) status_ |= kProgramError;
      } else if (value == 0) {
        programActive_ = false;
        if (phase_ == Phase::Programming) phase_ = Phase::Idle;
      }
      return true;
    default:
      return false;
  }
}

bool Flash::Read(uint32_t offset, uint32_t* value) {
  switch (offset) {
    case kData:
      *value = Status();
      return true;
    // The upload registers share offsets with settings of the grab; they
    // answer for the flash while an upload is open.
    case kUploadData:
      if (!uploading_) return false;
      *value = static_cast<uint32_t>(upload_.size() / 64);
      return true;
    case kUploadSum:
      if (!uploading_) return false;
      *value = uploadSum_;
      return true;
    case kPageCounter:
      if (!programActive_) return false;
      AdvanceProgram();
      *value = programmed_;
      return true;
    case kProgramState:
      if (!programActive_) return false;
      *value = programmed_ >= pages_ || array_.faults.counterStalls ? 1 : 0;
      return true;
    default:
      return false;
  }
}

// Reading has side effects: each call moves an erase or a busy period one step on, unless the
// stuck-busy fault freezes everything.
uint32_t Flash::Status() {
  if (array_.faults.busyStuck) return status_ | kBusy;
  uint32_t s = status_;
  if (phase_ == Phase::Erasing) {
    if (array_.faults.eraseStalls && erased_ > 0) return s | kBusy | erased_ << 8;
    // A count of 10 moves in steps of 2 and finishes on the fifth read; bits 8 and up carry the
    // progress until then.
    erased_ = std::min(eraseTotal_, erased_ + std::max<uint32_t>(1, eraseTotal_ / kEraseSteps));
    if (erased_ < eraseTotal_) return s | kBusy | erased_ << 8;
    phase_ = Phase::Idle;
    if (array_.faults.eraseFails) {
      status_ |= kProgramError | 0x40;
    } else {
      array_.Erase(0, static_cast<uint32_t>(array_.Size()));
      status_ |= kEraseDone;
    }
    return status_;
  }
  if (phase_ == Phase::Programming) {
    if (eraseReadsLeft_ > 0) {
      if (--eraseReadsLeft_ == 0) {
        if (array_.faults.eraseFails) status_ |= kProgramError;
        else array_.Erase(0, static_cast<uint32_t>(array_.Size()));
        status_ |= kEraseDone;
      }
      return status_ | kBusy;
    }
    if (array_.faults.programFails) status_ |= kProgramError;
    // Stays busy until the counter reaches pages_ + 1, which takes counter reads; status reads
    // alone never end it.
    const bool busy = programmed_ <= pages_ && !array_.faults.counterStalls;
    return status_ | (busy ? uint32_t{kBusy} : 0u) | (uploadError_ ? uint32_t{kDataError} : 0u);
  }
  if (phase_ == Phase::Idle && uploadError_) s |= kDataError;
  // After a page that completes a chunk, the first read shows wait and busy, the second busy
  // alone, the third neither.
  if (waitReads_ > 0) {
    --waitReads_;
    s |= kWait | kBusy;
  } else if (busyReads_ > 0) {
    --busyReads_;
    s |= kBusy;
  }
  return s;
}

void Flash::Append(const uint8_t* bytes, size_t n) {
  page_.insert(page_.end(), bytes, bytes + n);
  // A partial page stays in memory only, and the next phase write discards it.
  if (page_.size() < kPage) return;
  if (phase_ == Phase::Switching) {
    switchPage_.assign(page_.begin(), page_.begin() + kPage);
  } else {
    if (array_.faults.programFails) status_ |= kDataError | 0x80;
    array_.Program(pointer_, page_.data(), kPage);
    pointer_ += kPage;
    if (pointer_ % kChunk == 0) waitReads_ = 1;
  }
  // Mixed 2- and 4-byte writes can overshoot the page, so the surplus starts the next one: 254 + 4
  // bytes leaves 2.
  page_.erase(page_.begin(), page_.begin() + kPage);
  busyReads_ = 1;
}

// Board-side programming writes the uploaded pages a share per counter read;
// the counter reads pages + 1 once the last page is written.
void Flash::AdvanceProgram() {
  if (eraseReadsLeft_ > 0 || array_.faults.busyStuck || array_.faults.counterStalls || (status_ & kProgramError) ||
      programmed_ > pages_)
    return;
  // Rounded up: 40 pages go 3 per read, giving 3, 6, up to 39, then 40, then 41.
  const uint32_t step = std::max<uint32_t>(1, (pages_ + kCounterSteps - 1) / kCounterSteps);
  const uint32_t next = std::min(pages_, programmed_ + step);
  array_.Program(programmed_ * kPage, upload_.data() + size_t{programmed_} * kPage, size_t{next - programmed_} * kPage);
  programmed_ = next == pages_ && programmed_ == pages_ ? pages_ + 1 : next;
}

}  // namespace sim::cl
