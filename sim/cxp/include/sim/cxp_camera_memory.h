// The memory of a camera behind a CoaXPress link, as the board shows it in
// bar 2 from kCxpCameraWindow of the link's port block (0x10000 x (link + 1)).
// Word 0 holds the length of the camera's feature description, which lies
// from kCxpCameraDescription on. Every camera describes its device texts,
// its image format (the link's width, height and pixel format, read-only:
// they are the frames the link carries), and exposure time, gain and test
// pattern, which it keeps as written. A central-line camera also describes
// its 3-D output ("Scan3dOutputMode" "CenterLine", "Scan3dWidth" and
// "Scan3dHeight", its width and height).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace sim {

struct CxpCameraConfig;

constexpr uint32_t kCxpCameraWindow = 0x8000;
constexpr uint32_t kCxpCameraDescription = 0x100;

class CxpCameraMemory {
 public:
  explicit CxpCameraMemory(const CxpCameraConfig& camera);
  // The little-endian word at `address` (a multiple of 4) of the window.
  uint32_t Read(uint32_t address) const;
  // Registers the description marks writable take the value; others keep theirs.
  void Write(uint32_t address, uint32_t value);
  const std::string& Description() const { return description_; }

  // Register addresses of the writable features, and their start values.
  static constexpr uint32_t kExposureTime = 0x20, kGain = 0x24, kTestPattern = 0x28;
  static constexpr uint32_t kExposureStart = 10000;

 private:
  std::string description_;
  std::map<uint32_t, uint32_t> words_;  // registers and device texts by address
};

}  // namespace sim
