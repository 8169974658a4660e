/*
 * Decodes scatter-gather descriptors from a word map and copies image data to the bus addresses
 * they name.
 */
#include "sim/dma_descriptors.h"

#include <algorithm>
#include <cstring>

namespace sim {

// Descriptors are 16 bytes apart. The words at 4 and 8 are the low and high halves of the address:
// 0x1000 and 1 give 0x100001000. Words missing from the map read 0.
std::vector<DmaPiece> ReadDescriptors(const DescriptorMemory& memory, uint32_t base, uint32_t first, uint32_t count) {
  auto word = [&](uint32_t a) {
    auto it = memory.find(a);
    return it == memory.end() ? 0u : it->second;
  };
  std::vector<DmaPiece> pieces;
  pieces.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t a = base + 16 * (first + i);
    pieces.push_back({word(a), word(a + 12), uint64_t{word(a + 8)} << 32 | word(a + 4)});
  }
  return pieces;
}

// Takes the furthest end rather than the sum, so order and gaps do not matter.
uint32_t ChunkBytes(const std::vector<DmaPiece>& pieces) {
  uint32_t bytes = 0;
  for (auto& p : pieces) bytes = std::max(bytes, p.offset + p.length);
  return bytes;
}

void CopyDescriptors(const kernel::DmaSpace& dma, const std::vector<DmaPiece>& pieces, size_t from, size_t to,
                     const uint8_t* source, size_t sourceBytes) {
  to = std::min(to, pieces.size());
  while (from < to) {
    size_t k = from;
    uint64_t address = pieces[k].address;
    uint32_t offset = pieces[k].offset;
    size_t length = 0;
    // Joins pieces adjacent in both address and offset into one copy. The first test holds with
    // length 0, so each round consumes at least one piece.
    while (k < to && pieces[k].address == address + length && pieces[k].offset == offset + length)
      length += pieces[k++].length;
    // A run reaching past the source is skipped whole.
    if (offset + length <= sourceBytes) {
      auto access = dma.Access();  // the mapping stays while the transfer runs
      if (void* host = dma.Translate(address, length)) std::memcpy(host, source + offset, length);
    }
    from = k;
  }
}

}  // namespace sim
