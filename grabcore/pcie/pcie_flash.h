// The board flash behind the direct flash registers of BAR 2 (address,
// sector erase, byte read with the bit order reversed, write-data words,
// program, busy status), shared by the PCIe board families. Every busy
// poll waits 5 µs; a register access that fails returns its status.
#pragma once

#include <cstdint>
#include <functional>

namespace zun_util {

// Register access on BAR 2 with API statuses (1 = success).
struct FlashRegisters {
  std::function<int(uint32_t offset, uint32_t* value)> read;
  std::function<int(uint32_t offset, uint32_t value)> write;
};

// 1, 6 when the flash stays busy, or the failing access's status.
int EraseFlashSector(const FlashRegisters& r, uint32_t address);
int ReadDataFromFlash(const FlashRegisters& r, uint32_t address, uint8_t* buffer, uint32_t length);
// At most one page (256 bytes).
int WriteDataToFlash(const FlashRegisters& r, uint32_t address, const uint8_t* data, uint32_t length);

}  // namespace zun_util
