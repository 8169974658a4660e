// The input format of the driver I/O control fuzzers: byte 0 selects a code
// of the driver's table (or, with bit 7 set, the next four bytes are the
// code), then u16 input length, u16 output length, then the input bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

struct IoctlInput {
  uint32_t code = 0;
  std::vector<uint8_t> in;  // padded with zeros up to the input length
  uint16_t outLength = 0;
};

inline bool DecodeIoctlInput(const uint8_t* data, size_t size, std::span<const uint32_t> codes, IoctlInput* r) {
  if (size < 5) return false;
  size_t at = 1;
  if (data[0] & 0x80) {
    if (size < 9) return false;
    std::memcpy(&r->code, data + 1, 4);
    at = 5;
  } else {
    r->code = codes[data[0] % codes.size()];
  }
  uint16_t inLength;
  std::memcpy(&inLength, data + at, 2);
  std::memcpy(&r->outLength, data + at + 2, 2);
  at += 4;
  r->in.assign(data + at, data + size);
  r->in.resize(inLength % 4096);
  return true;
}
