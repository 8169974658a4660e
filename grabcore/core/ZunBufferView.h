#pragma once

#include <cstdint>
#include <memory>

// A frame buffer's memory as a program sees it: its start, the bytes from
// there that were allocated for it, and a share in library-owned memory that
// keeps it alive while it is read or written (empty for program memory).
struct ZunBufferView {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  std::shared_ptr<const void> keep;
};
