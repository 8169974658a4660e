// The tap geometries the board knows (tap number, arrangement and pixel bits
// to a geometry code and per-tap regions), the pictures of the Tap Pattern
// page and the width rules that a tap arrangement imposes.
#pragma once

#include <array>
#include <vector>

#include "board_settings.h"

namespace grabstudio {

struct TapGeometry {
  int tapNumber = 0;
  int tapArrangement = 0;
  int pixelBits = 8;
  int regionCount = 0;
  int geometryCode = 0;
  std::array<TapRegion, 10> regions{};
};

// The 27 known geometries, in the order they are searched.
std::vector<TapGeometry> BuildTapGeometryTable();
// Camera Link configuration of a geometry code: 0 Base, 1 Medium, 2 Full, 3 80-bit.
int ClConfigurationOfGeometry(int geometryCode);
// Looks the general settings' taps, arrangement and pixel bits up and records
// the geometry code, the configuration and the regions; no match changes nothing.
void ApplyTapGeometry(const std::vector<TapGeometry>& table, BoardSettings& settings,
                      int tapArrangement);

// The pictures (bitmap identifiers), one per arrangement button, of a tap number.
std::vector<unsigned> TapPictures(int imageTypeIndex, int tapNumber, bool coaXPress);

// The width rule of a tap arrangement: 0 when any width passes, else the
// divisor to name when `width` does not suit it. Both pages check it; the
// General page's table differs for ten taps (arrangement 5, where the Tap
// Pattern page names 3), so the caller says which page asks.
enum class WidthRulePage { TapPattern, General };
int TapWidthDivisor(WidthRulePage page, int imageTypeIndex, int tapNumber, int tapArrangement,
                    int width, int dataFormatBits, int fpgaFirmwareType);

}  // namespace grabstudio
