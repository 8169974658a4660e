#include "sim/flash/flash_array.h"

#include <algorithm>
#include <fstream>

namespace sim {

FlashArray::FlashArray(size_t size, std::string file) : bytes_(size, 0xFF), file_(std::move(file)) {
  if (file_.empty()) return;
  std::ifstream in(file_, std::ios::binary);
  if (in) in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
}

void FlashArray::Save() const {
  if (file_.empty()) return;
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
}

void FlashArray::Erase(uint32_t address, uint32_t length) {
  if (faults.eraseFails || address >= bytes_.size()) return;
  std::fill_n(bytes_.begin() + address, std::min<size_t>(length, bytes_.size() - address), 0xFF);
}

void FlashArray::Program(uint32_t address, const uint8_t* data, size_t length) {
  if (faults.programFails) return;
  for (size_t i = 0; i < length && address + i < bytes_.size(); ++i) {
    bytes_[address + i] &= data[i];
    if (static_cast<int64_t>(address + i) == faults.stuckZeroBit) bytes_[address + i] &= 0xFE;
  }
}

uint32_t FlashArray::Word(uint32_t address) const {
  uint32_t w = 0;
  for (int b = 0; b < 4; ++b) w |= uint32_t{Byte(address + b)} << (8 * b);
  return w;
}

std::vector<uint8_t> FlashArray::Copy(uint32_t address, uint32_t length) const {
  if (address >= bytes_.size()) return {};
  length = std::min<uint32_t>(length, static_cast<uint32_t>(bytes_.size() - address));
  return {bytes_.begin() + address, bytes_.begin() + address + length};
}

void FlashArray::Store(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size() && address + i < bytes_.size(); ++i) bytes_[address + i] = bytes[i];
}

}  // namespace sim
