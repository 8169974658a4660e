// The QSPI flash of the simulated PCIe boards behind its direct registers
// (BAR 2): address, sector erase, byte read with the bit order reversed,
// write-data words and program. Programming clears bits only, as NOR flash
// does. Optionally backed by a file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

class DirectFlash {
 public:
  static constexpr uint32_t kAddress = 0x94, kErase = 0x98, kReadStrobe = 0x9C, kWriteData = 0xAC,
                            kProgram = 0xB0, kReadData = 0xB8, kStatus = 0xBC;

  DirectFlash(size_t size, std::string file);
  void Save() const;
  // Handles a write of one of the flash registers; false for other offsets.
  bool WriteRegister(std::unordered_map<uint32_t, uint32_t>& regs, uint32_t offset, uint32_t value);
  std::vector<uint8_t> Copy(uint32_t address, uint32_t length) const;
  void Store(uint32_t address, const std::vector<uint8_t>& bytes);
  // The operations behind the registers, for boards that reach the flash
  // another way as well (a mailbox).
  void EraseSector(uint32_t address);
  void Program(uint32_t address, const uint32_t* words, size_t count);
  uint8_t Byte(uint32_t address) const { return address < bytes_.size() ? bytes_[address] : 0xFF; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> page_;
  std::string file_;
};

}  // namespace sim
