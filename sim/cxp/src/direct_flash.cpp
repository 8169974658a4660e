/*
 * Models a flash chip behind a small set of registers. Writes erase a sector, fetch a byte or
 * collect words into a page and program it, with the address taken from the caller's register map,
 * so that must be set first. Reads of the status and current address registers drive the simulated
 * time: busy states and the user-area erase advance by reads, not by a clock.
 */
#include "sim/direct_flash.h"

#include <algorithm>

#include "sim/firmware_receiver.h"

namespace sim {
namespace {
constexpr uint32_t kSector = 0x10000;
constexpr uint32_t kEraseStep = 0x100000;  // user area cleared per read of the current address

// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40 and finally 0x80.
uint8_t Reverse8(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
}  // namespace

DirectFlash::DirectFlash(size_t size, std::string file, uint32_t userAreaEnd)
    : array_(size, std::move(file)), userEnd_(std::min<uint32_t>(userAreaEnd, static_cast<uint32_t>(size))) {}

void DirectFlash::SeedConfigRecord(uint32_t base, const std::string& text) {
  constexpr size_t kHeader = 256;
  // Only a blank record is filled, so one already in the array survives. The text must fit in one
  // sector behind the header, at most 65280 bytes.
  if (text.empty() || text.size() > kSector - kHeader || array_.Word(base) != 0xFFFFFFFFu) return;
  std::vector<uint8_t> record(kHeader, 0xFF);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // The header starts with the length and the checksum as little-endian words; its remaining bytes
  // stay 0xFF like erased flash.
  const uint32_t words[2] = {static_cast<uint32_t>(text.size()), Crc16(bytes, text.size())};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) record[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  record.insert(record.end(), bytes, bytes + text.size());
  array_.Preset(base, record);
}

bool DirectFlash::WriteRegister(std::unordered_map<uint32_t, uint32_t>& regs, uint32_t offset, uint32_t value) {
  switch (offset) {
    case kErase:
      if (value == 1) EraseSector(regs[kAddress]);
      return true;
    case kReadStrobe: {
      uint32_t a = regs[kAddress];
      regs[kReadData] = Reverse8(array_.Byte(a));
      return true;
    }
    case kWriteData:
      page_.push_back(value);
      return true;
    case kProgram:
      // The page is cleared afterwards so that the next one starts empty. One busy read means the
      // first status poll returns 1 and the next 0.
      Program(regs[kAddress], page_.data(), page_.size());
      current_ = regs[kAddress];
      page_.clear();
      busyReads_ = 1;
      return true;
    case kUserErase:
      // This only arms the erase; the clearing happens in reads of kCurrent.
      if (value == 1) eraseAt_ = userEnd_;
      regs[offset] = value;
      return true;
    case kSwitch:
      if (value == 1) {
        userSelected_ = true;
        busyReads_ = 2;
      }
      return true;
    default:
      return false;
  }
}

bool DirectFlash::ReadRegister(uint32_t offset, uint32_t* value) {
  switch (offset) {
    case kCurrent:
      // The user-area erase moves from the top of the area down a step per
      // read, clearing as it goes; the address reads 0 once it is done.
      if (eraseAt_ != 0) {
        *value = eraseAt_;
        // With 0x180000 bytes of user area, the first read clears the top 0x100000, the second the
        // remaining 0x80000, and the third finds 0, the mark for no erase running.
        const uint32_t low = eraseAt_ > kUserBase + kEraseStep ? eraseAt_ - kEraseStep : kUserBase;
        array_.Erase(low, eraseAt_ - low);
        eraseAt_ = low == kUserBase ? 0 : low;
        current_ = 0;
        return true;
      }
      *value = current_;
      return true;
    case kStatus:
      // Status reads do not advance the user-area erase, so polling this register alone stays at
      // 1.
      if (array_.faults.busyStuck || eraseAt_ != 0) {
        *value = 1;
      } else {
        *value = busyReads_ > 0 ? 1 : 0;
        if (busyReads_ > 0) --busyReads_;
      }
      return true;
    default:
      return false;
  }
}

// The mask rounds down to the sector start, 0x1F12345 to 0x1F10000, and works only while kSector
// is a power of two.
void DirectFlash::EraseSector(uint32_t address) { array_.Erase(address & ~(kSector - 1), kSector); }

// Bytes beyond the words written stay as they were.
void DirectFlash::Program(uint32_t address, const uint32_t* words, size_t count) {
  std::vector<uint8_t> bytes(count * 4);
  for (size_t k = 0; k < count; ++k)
    for (int i = 0; i < 4; ++i) bytes[4 * k + i] = static_cast<uint8_t>(words[k] >> (8 * i));
  array_.Program(address, bytes.data(), bytes.size());
}

}  // namespace sim
