// The NOR flash array of the simulated boards: erased bytes read 0xFF,
// programming only clears bits, erasing sets a range back to 0xFF. The
// array can be loaded from and saved to a file (one file per board), and it
// carries the faults a flash has. Its memory is taken at the first change
// (a host creates many boards whose flash nobody touches). The boards save
// it when they are powered off, which the device host does at process exit.
// The file holds the flash's bytes as they are, at the flash's size; a save
// writes only the 64 KiB sectors that changed, and a region the file holds
// no data for (a hole, or past its end) reads back as erased, so a flash
// with a few written sectors costs only those on disk.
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
  // Writes the sectors that changed since the load or the last save into
  // the file, in place.
  void Save();
  void Erase(uint32_t address, uint32_t length);
  void Program(uint32_t address, const uint8_t* data, size_t length);
  uint8_t Byte(uint32_t address) const { return address < bytes_.size() ? bytes_[address] : 0xFF; }

  // Little-endian word at a byte address.
  uint32_t Word(uint32_t address) const;
  std::vector<uint8_t> Copy(uint32_t address, uint32_t length) const;
  void Store(uint32_t address, const std::vector<uint8_t>& bytes);
  // Stores bytes the flash holds from the factory: every start rebuilds
  // them where the flash holds nothing else, so they are no change to save.
  void Preset(uint32_t address, const std::vector<uint8_t>& bytes);

  FlashFaults faults;

 private:
  static constexpr size_t kSector = 0x10000;
  std::vector<uint8_t>& Bytes();  // the array, taken on first use
  void Changed(size_t address, size_t length);
  size_t size_;
  std::vector<uint8_t> bytes_;  // empty: every byte erased
  std::string file_;
  std::vector<bool> changed_;  // per sector, since the load or the last save
};

}  // namespace sim
