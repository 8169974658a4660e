// The NOR flash array of the simulated boards: erased bytes read 0xFF,
// programming only clears bits, erasing sets a range back to 0xFF. The
// array can be loaded from and saved to a file (one file per board), and it
// carries the faults a flash has. Its memory is taken at the first change
// (a host creates many boards whose flash nobody touches). The boards save
// it when they are powered off, which the device host does at process exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct FlashFaults {
  bool eraseFails = false;    // an erase reports an error and leaves the bytes as they were
  bool programFails = false;  // a program reports an error and writes nothing
  bool busyStuck = false;     // the busy flag never clears
  int64_t stuckZeroBit = -1;  // a byte address whose bit 0 reads 0 after any program
  int64_t uploadsLosingAWord = 0;  // buffered uploads, from the first, that lose their first word
  bool counterStalls = false;  // board-side programming ends at once with its page counter at 0
  bool eraseStalls = false;    // a block erase stays busy after its first step, its progress counter still
};

// The flash faults of a board section of the simulation file:
// fault.flash_erase, fault.flash_program, fault.flash_busy (0 or 1),
// fault.flash_bit (the byte address whose bit 0 sticks at 0),
// fault.flash_upload (how many uploads lose a word), fault.flash_counter and
// fault.flash_erase_stall (0 or 1).
template <class Section>
FlashFaults FlashFaultsOf(const Section& s) {
  FlashFaults f;
  f.eraseFails = s.Number("fault.flash_erase", 0) != 0;
  f.programFails = s.Number("fault.flash_program", 0) != 0;
  f.busyStuck = s.Number("fault.flash_busy", 0) != 0;
  f.stuckZeroBit = static_cast<int64_t>(s.Number("fault.flash_bit", -1));
  f.uploadsLosingAWord = static_cast<int64_t>(s.Number("fault.flash_upload", 0));
  f.counterStalls = s.Number("fault.flash_counter", 0) != 0;
  f.eraseStalls = s.Number("fault.flash_erase_stall", 0) != 0;
  return f;
}

class FlashArray {
 public:
  FlashArray(size_t size, std::string file);
  size_t Size() const { return size_; }
  // Writes the file when the flash changed since it was loaded or last saved.
  void Save();
  void Erase(uint32_t address, uint32_t length);
  void Program(uint32_t address, const uint8_t* data, size_t length);
  uint8_t Byte(uint32_t address) const { return address < bytes_.size() ? bytes_[address] : 0xFF; }

  // Little-endian word at a byte address.
  uint32_t Word(uint32_t address) const;
  std::vector<uint8_t> Copy(uint32_t address, uint32_t length) const;
  void Store(uint32_t address, const std::vector<uint8_t>& bytes);

  FlashFaults faults;

 private:
  std::vector<uint8_t>& Bytes();  // the array, taken on first use
  size_t size_;
  std::vector<uint8_t> bytes_;  // empty: every byte erased
  std::string file_;
  bool changed_ = false;  // since the load or the last save
};

}  // namespace sim
