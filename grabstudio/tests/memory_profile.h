// A settings profile in memory for the tests of the workbench's settings.
#pragma once

#include <map>
#include <string>

#include "profile.h"

namespace grabstudio::test {

// Only integers are kept, under "section/key". Strings are not stored: WriteString reports success
// but GetString still returns the caller's default.
class MemoryProfile : public Profile {
 public:
  int GetInt(const std::string& s, const std::string& k, int d) override {
    auto it = ints.find(s + "/" + k);
    return it == ints.end() ? d : it->second;
  }
  bool WriteInt(const std::string& s, const std::string& k, int v) override {
    ints[s + "/" + k] = v;
    return true;
  }
  std::string GetString(const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
  bool WriteString(const std::string&, const std::string&, const std::string&) override {
    return true;
  }
  // Public, so a test can preset values or look at what was written; an absent entry yields the
  // caller's default.
  std::map<std::string, int> ints;
};

}  // namespace grabstudio::test
