// One row of a parameter table test: earlier sets, the set under test with
// its status, the board register it programs and the value read back.
#pragma once

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace cxptest {

constexpr uint32_t kNoRegister = 0xFFFFFFFF;

struct ParamCase {
  const char* what;
  uint32_t board;
  std::vector<std::pair<uint32_t, int>> before;  // earlier sets, each must succeed
  uint32_t id;
  int value;
  int status;
  uint32_t reg;  // offset on the board's master port; kNoRegister: the row writes none
  uint32_t regValue;
  int readBack;  // value the get answers afterwards
};

inline void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.what; }

}  // namespace cxptest
