#include "sim/direct_flash.h"

#include <algorithm>
#include <fstream>

namespace sim {
namespace {
uint8_t Reverse8(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
}  // namespace

DirectFlash::DirectFlash(size_t size, std::string file) : bytes_(size, 0xFF), file_(std::move(file)) {
  if (file_.empty()) return;
  std::ifstream in(file_, std::ios::binary);
  if (in) in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
}

void DirectFlash::Save() const {
  if (file_.empty()) return;
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
}

bool DirectFlash::WriteRegister(std::unordered_map<uint32_t, uint32_t>& regs, uint32_t offset, uint32_t value) {
  switch (offset) {
    case kErase:
      if (value == 1) EraseSector(regs[kAddress]);
      return true;
    case kReadStrobe: {
      uint32_t a = regs[kAddress];
      regs[kReadData] = a < bytes_.size() ? Reverse8(bytes_[a]) : 0xFF;
      return true;
    }
    case kWriteData:
      page_.push_back(value);
      return true;
    case kProgram:
      Program(regs[kAddress], page_.data(), page_.size());
      page_.clear();
      regs[kStatus] = 0;
      return true;
    default:
      return false;
  }
}

void DirectFlash::EraseSector(uint32_t address) {
  uint32_t base = address & ~0xFFFFu;
  if (base < bytes_.size()) std::fill_n(bytes_.begin() + base, std::min<size_t>(0x10000, bytes_.size() - base), 0xFF);
}

// Bytes beyond the words written stay as they were.
void DirectFlash::Program(uint32_t address, const uint32_t* words, size_t count) {
  for (size_t k = 0; k < count; ++k)
    for (int i = 0; i < 4 && address < bytes_.size(); ++i, ++address)
      bytes_[address] &= static_cast<uint8_t>(words[k] >> (8 * i));
}

std::vector<uint8_t> DirectFlash::Copy(uint32_t address, uint32_t length) const {
  if (address >= bytes_.size()) return {};
  length = std::min<uint32_t>(length, static_cast<uint32_t>(bytes_.size() - address));
  return {bytes_.begin() + address, bytes_.begin() + address + length};
}

void DirectFlash::Store(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size() && address + i < bytes_.size(); ++i) bytes_[address + i] = bytes[i];
}

}  // namespace sim
