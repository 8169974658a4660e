// A host's serial port for tests: bytes fed or queued as the reply to the
// next write, writes and baud-rate changes recorded.
#pragma once

#include <regbridge/clprotocol.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace regbridge {

class ScriptedPort : public ClpSerialInterface {
 public:
  int32_t Read(uint8_t* buffer, uint32_t* count, uint32_t) override {
    const uint32_t wanted = *count, most = piece ? std::min(wanted, piece) : wanted;
    uint32_t n = 0;
    while (n < most && !input.empty()) {
      buffer[n++] = static_cast<uint8_t>(input.front());
      input.pop_front();
    }
    *count = n;
    if (closed && n == 0) return -10006;
    return shortReadTimesOut && n < wanted ? -10004 : 0;
  }
  int32_t Write(const uint8_t* buffer, uint32_t* count, uint32_t) override {
    written.emplace_back(reinterpret_cast<const char*>(buffer), *count);
    if (!replies.empty()) {
      input.insert(input.end(), replies.front().begin(), replies.front().end());
      replies.pop_front();
    }
    return 0;
  }
  int32_t GetSupportedBaudRates(uint32_t* flags) override {
    *flags = supported;
    return 0;
  }
  int32_t SetBaudRate(uint32_t flag) override {
    flags.push_back(flag);
    return 0;
  }
  void Feed(const std::string& s) { input.insert(input.end(), s.begin(), s.end()); }

  std::deque<char> input;
  std::deque<std::string> replies;  // one per write
  std::vector<std::string> written;
  std::vector<uint32_t> flags;
  uint32_t supported = 0x7F;
  bool closed = false;
  // A read brings at most `piece` bytes (0: all that wait); with
  // `shortReadTimesOut` a read that brings fewer bytes than asked answers
  // -10004 with the bytes it did bring, as a serial library may.
  uint32_t piece = 0;
  bool shortReadTimesOut = false;
};

}  // namespace regbridge
