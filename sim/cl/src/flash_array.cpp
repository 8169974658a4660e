#include "sim/flash/flash_array.h"

#include <algorithm>
#include <fstream>

namespace sim {

FlashArray::FlashArray(size_t size, std::string file) : size_(size), file_(std::move(file)) {
  if (file_.empty()) return;
  std::ifstream in(file_, std::ios::binary);
  if (in) in.read(reinterpret_cast<char*>(Bytes().data()), static_cast<std::streamsize>(size_));
}

std::vector<uint8_t>& FlashArray::Bytes() {
  if (bytes_.empty()) bytes_.assign(size_, 0xFF);
  return bytes_;
}

void FlashArray::Save() {
  if (file_.empty() || bytes_.empty() || !changed_) return;
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  out.close();
  if (out) changed_ = false;
}

void FlashArray::Erase(uint32_t address, uint32_t length) {
  if (faults.eraseFails || address >= size_ || bytes_.empty()) return;  // nothing to erase in an erased array
  std::fill_n(bytes_.begin() + address, std::min<size_t>(length, size_ - address), 0xFF);
  changed_ = true;
}

void FlashArray::Program(uint32_t address, const uint8_t* data, size_t length) {
  if (faults.programFails) return;
  std::vector<uint8_t>& bytes = Bytes();
  changed_ = true;
  for (size_t i = 0; i < length && address + i < size_; ++i) {
    bytes[address + i] &= data[i];
    if (static_cast<int64_t>(address + i) == faults.stuckZeroBit) bytes[address + i] &= 0xFE;
  }
}

uint32_t FlashArray::Word(uint32_t address) const {
  uint32_t w = 0;
  for (int b = 0; b < 4; ++b) w |= uint32_t{Byte(address + b)} << (8 * b);
  return w;
}

std::vector<uint8_t> FlashArray::Copy(uint32_t address, uint32_t length) const {
  if (address >= size_) return {};
  length = std::min<uint32_t>(length, static_cast<uint32_t>(size_ - address));
  if (bytes_.empty()) return std::vector<uint8_t>(length, 0xFF);
  return {bytes_.begin() + address, bytes_.begin() + address + length};
}

void FlashArray::Store(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& array = Bytes();
  changed_ = true;
  for (size_t i = 0; i < bytes.size() && address + i < size_; ++i) array[address + i] = bytes[i];
}

}  // namespace sim
