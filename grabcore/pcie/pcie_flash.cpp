/*
 * Erases, reads and programs flash memory through a small set of board registers reached by the
 * caller's read and write functions. An operation sets the address, triggers the action by writing
 * 1 to a strobe register, then polls the status until the busy bit clears. Results are 1 for
 * success, 6 for a timeout, or the status of the register access that failed.
 */
#include "pcie_flash.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zun_util {
namespace {
enum : uint32_t { kAddress = 0x94, kErase = 0x98, kReadStrobe = 0x9C, kWriteData = 0xAC, kProgram = 0xB0,
                  kReadData = 0xB8, kStatus = 0xBC };
constexpr int kSuccess = 1, kTimeout = 6;

// Bit 0 of the status means busy. Each busy poll sleeps at least 5 microseconds, so 300 polls
// allow 1.5 ms or more.
bool Idle(const FlashRegisters& r, int polls) {
  for (int i = 0; i < polls; ++i) {
    uint32_t s = 0;
    r.read(kStatus, &s);
    if (!(s & 1)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(5));
  }
  return false;
}
}  // namespace

int EraseFlashSector(const FlashRegisters& r, uint32_t address) {
  if (int s = r.write(kAddress, address); s != kSuccess) return s;
  if (int s = r.write(kErase, 1); s != kSuccess) return s;
  return Idle(r, 100000) ? kSuccess : kTimeout;
}

int ReadDataFromFlash(const FlashRegisters& r, uint32_t address, uint8_t* buffer, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (int s = r.write(kAddress, address + i); s != kSuccess) return s;
    if (int s = r.write(kReadStrobe, 1); s != kSuccess) return s;
    if (!Idle(r, 20)) return kTimeout;
    uint32_t v = 0;
    if (int s = r.read(kReadData, &v); s != kSuccess) return s;
    uint8_t b = static_cast<uint8_t>(v), o = 0;
    // Reverses the bit order of the byte: 0x12 becomes 0x48.
    for (int k = 0; k < 8; ++k) o |= static_cast<uint8_t>(((b >> k) & 1) << (7 - k));
    buffer[i] = o;
  }
  return kSuccess;
}

int WriteDataToFlash(const FlashRegisters& r, uint32_t address, const uint8_t* data, uint32_t length) {
  if (int s = r.write(kAddress, address); s != kSuccess) return s;
  for (uint32_t i = 0; i < length; i += 4) {
    uint32_t w = 0;
    // The last word may be partial and is filled with zeros: 6 bytes go out as two words, the
    // second holding 2 data bytes.
    std::memcpy(&w, data + i, std::min<uint32_t>(4, length - i));
    if (int s = r.write(kWriteData, w); s != kSuccess) return s;
  }
  if (int s = r.write(kProgram, 1); s != kSuccess) return s;
  return Idle(r, 300) ? kSuccess : kTimeout;
}

}  // namespace zun_util
