// The DMA descriptors of the simulated PCIe boards: a descriptor is four
// words in the board's descriptor memory (byte offset in the chunk, bus
// address low and high, length). A board's engine reads the descriptors of a
// list and moves the chunk's bytes along them into host memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kernel/bus.h"

namespace sim {

using DescriptorMemory = std::unordered_map<uint32_t, uint32_t>;

struct DmaPiece {
  uint32_t offset, length;
  uint64_t address;
};

// The `count` descriptors from number `first` on of the area at `base`.
std::vector<DmaPiece> ReadDescriptors(const DescriptorMemory& memory, uint32_t base, uint32_t first, uint32_t count);
// Bytes of the chunk the descriptors cover.
uint32_t ChunkBytes(const std::vector<DmaPiece>& pieces);
// Moves descriptors [from, to) of a chunk from its source bytes to the host
// memory behind their bus addresses; descriptors that follow each other in
// the chunk and on the bus move in one transfer. Descriptors that reach
// beyond the source, or to bus addresses that map no host memory, are
// skipped.
void CopyDescriptors(const kernel::DmaSpace& dma, const std::vector<DmaPiece>& pieces, size_t from, size_t to,
                     const uint8_t* source, size_t sourceBytes);

}  // namespace sim
