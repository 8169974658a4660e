// Samples of more than 8 bits as the simulated CoaXPress and 10-GigE Vision
// cameras send them: each one a little-endian 16-bit word, or, while the
// board's packed transfer is on, bit-packed without gaps, most significant
// bit first (8 samples of b bits fill b bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sim {

// Sample k of the cameras' pattern: (7k + 13 (k >> 12) + 1) mod 2^bits.
inline uint32_t PatternSample(uint64_t k, uint32_t bits) {
  return static_cast<uint32_t>((k * 7 + (k >> 12) * 13 + 1) & ((uint64_t{1} << std::min(bits, 16u)) - 1));
}

// Byte `offset` of the samples sent as 16-bit words.
inline uint8_t PatternWordByte(uint64_t offset, uint32_t bits) {
  const uint32_t sample = PatternSample(offset / 2, bits);
  return static_cast<uint8_t>(offset % 2 ? sample >> 8 : sample);
}

// Fills `bytes` bytes at `out` with samples 0, 1, ... of `sample` packed most
// significant bit first; a last sample that does not fit is cut.
template <class Sample>
void PackSamples(Sample sample, uint32_t bits, uint8_t* out, size_t bytes) {
  uint64_t acc = 0;
  uint32_t held = 0;
  size_t at = 0;
  for (uint64_t k = 0; at < bytes; ++k) {
    acc = acc << bits | sample(k);
    held += bits;
    for (; held >= 8 && at < bytes; held -= 8) out[at++] = static_cast<uint8_t>(acc >> (held - 8));
    acc &= (uint64_t{1} << held) - 1;
  }
}

// The frame number in the first eight samples of an image, one byte in each.
inline void StampFrameNumber(uint8_t* image, size_t size, uint64_t frame, uint32_t bits, bool packed) {
  const auto byteOf = [frame](uint64_t k) { return k < 8 ? static_cast<uint32_t>(frame >> (8 * k) & 0xFF) : 0u; };
  if (packed) {
    if (size >= bits) PackSamples(byteOf, bits, image, bits);
    return;
  }
  for (uint32_t k = 0; k < 8 && 2 * k + 1 < size; ++k) {
    image[2 * k] = static_cast<uint8_t>(byteOf(k));
    image[2 * k + 1] = 0;
  }
}

}  // namespace sim
