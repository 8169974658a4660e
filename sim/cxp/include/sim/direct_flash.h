// The QSPI flash of the simulated PCIe boards behind its direct registers
// (BAR 2): address, sector erase, byte read with the bit order reversed,
// write-data words and program; the user-image registers (erase of the user
// area from its top down, the current address, busy, switch to the user
// image); and a word read-back. Programming clears bits only, as NOR flash
// does. Optionally backed by a file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/flash/flash_array.h"

namespace sim {

class DirectFlash {
 public:
  static constexpr uint32_t kUserErase = 0x90, kAddress = 0x94, kErase = 0x98, kReadStrobe = 0x9C,
                            kSwitch = 0xA8, kWriteData = 0xAC, kProgram = 0xB0, kCurrent = 0xB4,
                            kReadData = 0xB8, kStatus = 0xBC;
  static constexpr uint32_t kUserBase = 0x1230000;

  // userAreaEnd: the top of the area a user-image erase clears.
  DirectFlash(size_t size, std::string file, uint32_t userAreaEnd = 0x1F00000);
  void Save() { array_.Save(); }
  // Handles a write or read of one of the flash registers; false for other offsets.
  bool WriteRegister(std::unordered_map<uint32_t, uint32_t>& regs, uint32_t offset, uint32_t value);
  bool ReadRegister(uint32_t offset, uint32_t* value);
  std::vector<uint8_t> Copy(uint32_t address, uint32_t length) const { return array_.Copy(address, length); }
  void Store(uint32_t address, const std::vector<uint8_t>& bytes) { array_.Store(address, bytes); }
  // Writes a stored board configuration record at `base` (the text's length,
  // its CRC-16/MODBUS, 248 reserved bytes, the text) where the flash holds
  // none yet (its length word is blank), as a board installed for its camera
  // holds one, from the factory (no change to save). A text that does not fit
  // the record's sector is not stored.
  void SeedConfigRecord(uint32_t base, const std::string& text);
  // The operations behind the registers, for boards that reach the flash
  // another way as well (a mailbox).
  void EraseSector(uint32_t address);
  void Program(uint32_t address, const uint32_t* words, size_t count);
  uint8_t Byte(uint32_t address) const { return array_.Byte(address); }
  FlashFaults& Faults() { return array_.faults; }
  // Whether the board boots the user image (a switch was written).
  bool UserImageSelected() const { return userSelected_; }

 private:
  FlashArray array_;
  std::vector<uint32_t> page_;
  uint32_t userEnd_;
  uint32_t eraseAt_ = 0;  // sector being erased, 0 when no erase runs
  uint32_t current_ = 0;
  uint32_t busyReads_ = 0;
  bool userSelected_ = false;
};

}  // namespace sim
