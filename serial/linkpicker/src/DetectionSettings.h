// The camera-detection mode of each serial port, stored for the camera
// library as one REG_DWORD per port under the machine key below.
#pragma once

#include <string>

#include "win32/base.h"

namespace linkpicker {

inline constexpr const char kDetectionKey[] = "SOFTWARE\\MOLB\\VornC\\Detection";

enum DetectionMode : win32::DWORD {
  kNoDetection = 0,
  kGenCP = 1,
  kMolbProtocol = 2,
  kBothProtocols = 3,
};

// The stored mode of the port entry ("<manufacturer>#<port>"); without one,
// the maker's protocol for the family's ports, else none. A stored value
// outside 0..3 reads as none.
win32::DWORD ReadDetectionMode(const std::string& portEntry);
// Stores the mode (one outside 0..3 as the maker's protocol); failures are
// ignored.
void WriteDetectionMode(const std::string& portEntry, win32::DWORD mode);

}  // namespace linkpicker
