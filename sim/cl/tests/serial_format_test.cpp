// The board's receive format, written into fixed images of the auxiliary
// buffer: the count in byte 0, then 15 bytes in line 0 and 16 in each later
// line, every line holding its first byte at its highest used offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/cl/board.h"

namespace {

TEST(SerialReceiveFormat, BoardWritesTheLineLayout) {
  struct Case { std::string bytes, image; };
  const Case cases[] = {
      {"ABC", "\x03" "CBA" "~~~~~~~~~~~~"},
      {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd",
       "(" "EDCBA9876543210" "UTSRQPONMLKJIHGF" "dcbaZYXWV" "~~~~~~~"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> aux(c.image.size(), '~');  // what the host left there
    sim::cl::WriteSerialReceive(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                static_cast<uint32_t>(c.bytes.size()), aux.data());
    EXPECT_EQ(std::string(aux.begin(), aux.end()), c.image) << c.bytes;
  }
}

}  // namespace
