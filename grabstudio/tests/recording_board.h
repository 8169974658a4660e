// A stand-in board for the settings tests: it keeps and answers what it is
// given and records every write.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "board_parameters.h"

namespace grabstudio::test {

using Write = std::pair<unsigned, int>;

// A board that keeps what it is given, answers it back, records every write
// and refuses the identifiers in `refuse` (once each when `refuseOnce`).
class RecordingBoard : public BoardIo {
 public:
  bool GetInfo(unsigned id, int* value) override {
    reads.push_back(id);
    auto it = values.find(id);
    if (it == values.end()) return false;
    *value = it->second;
    return true;
  }
  bool SetInfo(unsigned id, int value) override {
    writes.emplace_back(id, value);
    if (refuse.count(id)) {
      if (refuseOnce) refuse.erase(id);
      return false;
    }
    values[id] = value;
    return true;
  }
  std::map<unsigned, int> values;
  std::vector<Write> writes;
  std::vector<unsigned> reads;
  std::set<unsigned> refuse;
  bool refuseOnce = false;
};

}  // namespace grabstudio::test
