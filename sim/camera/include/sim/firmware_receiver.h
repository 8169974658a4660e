// The camera's side of a firmware transfer: the block download of FPGA
// ('F'), MCU ('M') and XML ('X') images, each line CRC-checked, and the
// 32-byte "FWDT" set; the upgrade command checks the image it names against
// the one received. Tests compare the rebuilt image with the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class FirmwareReceiver {
 public:
  struct Answer {
    std::vector<std::pair<std::string, int>> replies;  // text, delay before it (ms)
    bool restart = false;  // the camera restarts at its start rate afterwards
  };
  // Takes an upper-cased command; false when it is no firmware command.
  bool Handle(const std::string& key, const std::string& value, Answer* answer);
  // Bytes received for a kind, and whether its upgrade was accepted.
  std::vector<uint8_t> Image(char kind) const;
  bool Flashed(char kind) const;
  int step_ms = 5;  // time between the upgrade's progress markers

 private:
  struct Kind {
    int blocks = -1;
    std::vector<uint8_t> bytes;
    size_t fwdtAt = 0;
    bool flashed = false;
  };
  std::map<char, Kind> kinds_;
  char fwKind_ = 0;  // the kind "FWIN" opened
};

uint16_t Crc16(const uint8_t* data, size_t length, uint16_t crc = 0xFFFF);

}  // namespace sim
