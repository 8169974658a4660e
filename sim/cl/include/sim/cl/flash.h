// The flash controller of the simulated Camera Link boards behind their BAR 1
// registers: erase by block count, page writes of 16-bit words (or 32-bit
// words announced by their half-exchanged copy), buffered uploads of 16-bit
// words with their complement or of 32-bit words with a sum, board-side
// programming with a page counter, the image-switch page, and a word
// read-back. Progress advances per status read, so a poll loop sees the same
// sequence whatever the host's timing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/flash/flash_array.h"

namespace sim::cl {

class Flash {
 public:
  static constexpr size_t kSize = 16u << 20;

  // wideUploads: the board's firmware takes 32-bit upload words with a sum.
  Flash(std::string file, bool wideUploads) : array_(kSize, std::move(file)), wide_(wideUploads) {}
  // Claims the flash registers; false leaves the access to the register map.
  bool Write(uint32_t offset, uint32_t value);
  bool Read(uint32_t offset, uint32_t* value);
  FlashArray& Array() { return array_; }
  // The page the last image switch wrote.
  const std::vector<uint8_t>& SwitchPage() const { return switchPage_; }

 private:
  enum class Phase { Idle, Erasing, Writing, Switching, Programming };
  uint32_t Status();
  void Append(const uint8_t* bytes, size_t n);
  void AdvanceProgram();

  FlashArray array_;
  bool wide_;
  Phase phase_ = Phase::Idle;
  uint32_t status_ = 0;         // error and done bits
  uint32_t busyReads_ = 0;      // status reads left with the busy bit
  uint32_t waitReads_ = 0;      // status reads left with the wait-for-chunk bit
  uint32_t eraseTotal_ = 0, erased_ = 0;
  bool halfLatched_ = false;
  uint32_t halfLatch_ = 0;
  uint32_t pointer_ = 0;        // next flash byte of the page writes
  std::vector<uint8_t> page_;
  std::vector<uint8_t> switchPage_;
  // Uploads and board-side programming.
  std::vector<uint8_t> upload_;
  uint32_t uploadSum_ = 0;
  bool uploadError_ = false;
  bool uploading_ = false;
  bool dropWord_ = false;       // the next upload word is lost (a fault)
  uint32_t pages_ = 0, programmed_ = 0, eraseReadsLeft_ = 0;
  bool programActive_ = false;
};

}  // namespace sim::cl
