/*
 * Turns a tap number, arrangement and pixel depth into the geometry code, Camera Link
 * configuration and per-tap regions stored in the board settings, and answers which pictures and
 * image widths go with an arrangement. The geometry table is built once by its caller and passed
 * to ApplyTapGeometry, which takes the first matching row. Picture lists and width rules do not
 * use that table; they share ChannelClass, which groups the image types by channel count. The
 * functions keep no state between calls.
 */
#include "tap_geometry.h"

#include <cstddef>
#include <initializer_list>

namespace grabstudio {
namespace {

TapGeometry Geometry(int taps, int arrangement, int bits, int code,
                     std::initializer_list<TapRegion> regions) {
  TapGeometry g;
  g.tapNumber = taps, g.tapArrangement = arrangement, g.pixelBits = bits, g.geometryCode = code;
  // The region array holds ten entries and nothing checks the count here, so a row must not list
  // more than ten.
  for (const TapRegion& r : regions) g.regions[static_cast<std::size_t>(g.regionCount++)] = r;
  return g;
}

// `count` taps of region code `code` (or code + tap index when `perTap`),
// order code `order`, tap indexes from `first`.
TapGeometry Run(int taps, int arrangement, int code,
                std::initializer_list<std::array<int, 4>> runs) {
  // The pixel depth stays at the default of 8, which the search ignores for these rows. Each run
  // is {region, order, first tap, count}: {24, 0, 0, 4}, {23, 1, 4, 4} puts taps 0 to 3 in region
  // 24 and taps 4 to 7 in region 23.
  TapGeometry g;
  g.tapNumber = taps, g.tapArrangement = arrangement, g.geometryCode = code;
  for (const auto& [region, order, first, count] : runs)
    for (int i = 0; i < count; ++i)
      g.regions[static_cast<std::size_t>(g.regionCount++)] = {region, order, first + i};
  return g;
}

// Gives each tap a region code of its own, counting up from firstRegion: four taps from 16 take
// regions 16 to 19, all with the same order code.
TapGeometry PerTap(int taps, int arrangement, int code, int firstRegion, int order) {
  TapGeometry g;
  g.tapNumber = taps, g.tapArrangement = arrangement, g.geometryCode = code;
  for (int i = 0; i < taps; ++i)
    g.regions[static_cast<std::size_t>(g.regionCount++)] = {firstRegion + i, order, i};
  return g;
}

struct DivisorRule {
  int channels;  // 1 for monochrome and Bayer, 3 for RGB and BGR
  int taps, arrangement, unit;
};
// The unit is counted in groups of four bytes: unit 2 asks for a line length divisible by 8 bytes.
// Arrangements without a row have no rule from this table.
constexpr DivisorRule kDivisors[] = {
    {1, 2, 3, 2}, {1, 2, 4, 2}, {1, 2, 8, 4}, {1, 4, 3, 4}, {1, 4, 5, 2}, {1, 4, 6, 2},
    {1, 8, 3, 8}, {1, 8, 4, 2}, {1, 8, 5, 4}, {3, 2, 3, 2}, {3, 2, 4, 2}, {3, 2, 5, 4},
};

// Returns 0 for the remaining types, which matches no row of kDivisors and no case in TapPictures.
int ChannelClass(int imageTypeIndex) {
  if (imageTypeIndex == 0 || imageTypeIndex == 1) return 1;
  if (imageTypeIndex == 2 || imageTypeIndex == 4) return 3;
  return 0;
}

}  // namespace

// Row order matters where tap number and arrangement repeat. The 8-bit rows for 1/1 and 2/1 must
// stay ahead of the deeper ones, because a depth without a special case takes the first row found.
std::vector<TapGeometry> BuildTapGeometryTable() {
  return {
      Geometry(1, 1, 8, 0, {{0, 0, 0}}),
      Geometry(2, 1, 8, 1, {{0, 0, 0}, {0, 0, 1}}),
      Geometry(2, 2, 8, 2, {{3, 0, 0}, {4, 0, 1}}),
      Geometry(2, 4, 8, 2, {{3, 0, 0}, {4, 1, 1}}),
      Geometry(2, 3, 8, 2, {{3, 1, 0}, {4, 1, 1}}),
      Geometry(2, 5, 8, 3, {{5, 0, 0}, {6, 0, 1}}),
      Geometry(2, 6, 8, 3, {{6, 0, 1}, {5, 0, 0}}),
      Geometry(2, 7, 8, 2, {{1, 0, 0}, {2, 2, 1}}),
      Run(4, 1, 4, {{7, 0, 0, 4}}),
      PerTap(4, 2, 6, 16, 0),
      PerTap(4, 3, 6, 16, 1),
      Run(4, 4, 5, {{10, 0, 0, 2}, {11, 0, 2, 2}}),
      Run(4, 5, 5, {{10, 0, 0, 2}, {11, 1, 2, 2}}),
      Geometry(4, 6, 8, 6, {{12, 0, 0}, {13, 1, 1}, {14, 2, 2}, {15, 3, 3}}),
      Run(8, 1, 9, {{20, 0, 0, 8}}),
      PerTap(8, 2, 12, 33, 0),
      PerTap(8, 3, 12, 33, 1),
      Run(8, 4, 10, {{24, 0, 0, 4}, {23, 1, 4, 4}}),
      Run(8, 5, 11, {{29, 0, 0, 2}, {30, 0, 2, 2}, {31, 1, 4, 2}, {32, 1, 6, 2}}),
      Run(10, 1, 14, {{41, 0, 0, 10}}),
      PerTap(10, 2, 16, 44, 0),
      PerTap(10, 3, 16, 44, 1),
      Run(10, 4, 15, {{42, 0, 0, 5}, {43, 0, 5, 5}}),
      Geometry(1, 1, 30, 7, {{7, 0, 0}}),
      Geometry(1, 1, 36, 7, {{7, 0, 0}}),
      Geometry(2, 1, 24, 8, {{7, 0, 0}, {42, 0, 1}}),
      Geometry(2, 1, 30, 13, {{20, 0, 0}, {42, 0, 1}}),
  };
}

int ClConfigurationOfGeometry(int code) {
  if (code <= 3) return 0;
  if (code <= 8) return 1;
  if (code <= 13) return 2;
  return 3;
}

void ApplyTapGeometry(const std::vector<TapGeometry>& table, BoardSettings& settings,
                      int tapArrangement) {
  GeneralSettings& g = settings.general;
  const int t = g.tapNumber, a = tapArrangement, b = g.pixelBits;
  if (t <= 0 || a <= 0) return;
  // One tap at 36 bits takes the 30-bit row, which comes first and has the same code and region.
  // Two taps need the exact depth, since 24 bits lead to code 8 and 30 bits to code 13.
  auto matches = [&](const TapGeometry& e) {
    if (e.tapNumber != t || e.tapArrangement != a) return false;
    if (t == 1 && a == 1 && (b == 30 || b == 36)) return e.pixelBits == 30 || e.pixelBits == 36;
    if (t == 2 && a == 1 && (b == 24 || b == 30)) return e.pixelBits == b;
    return true;
  };
  for (const TapGeometry& e : table) {
    if (!matches(e)) continue;
    g.tapGeometryCode = e.geometryCode;
    g.clConfiguration = ClConfigurationOfGeometry(e.geometryCode);
    // Only the first regionCount entries are written; going from eight taps to two leaves entries
    // 2 to 7 as they were.
    for (int i = 0; i < e.regionCount; ++i)
      settings.taps[static_cast<std::size_t>(i)] = e.regions[static_cast<std::size_t>(i)];
    return;
  }
}

std::vector<unsigned> TapPictures(int imageTypeIndex, int tapNumber, bool coaXPress) {
  // The key joins channel class and tap number, so an RGB image with two taps is 302. List order
  // is significant, as LoadSheetResources numbers the arrangements by position.
  switch (ChannelClass(imageTypeIndex) * 100 + tapNumber) {
    case 101:
    case 301:
      return {353};
    case 102:
      if (coaXPress) return {354, 355};
      return {354, 355, 360, 361, 364, 369, 370, 490};
    case 103:
    case 303:
      return {466};
    case 104:
      return {374, 375, 376, 377, 378, 381, 485};
    case 108:
      return {382, 383, 384, 385, 464, 494, 493};
    case 110:
      return {386, 388, 389, 390, 492};
    case 302:
      if (coaXPress) return {354, 355};
      return {354, 355, 360, 361, 490};
    default:
      break;
  }
  // Four-channel images (3 and 5) have one and two taps of their own.
  if (imageTypeIndex == 3 || imageTypeIndex == 5) {
    if (tapNumber == 1) return {353};
    if (tapNumber == 2) return {354};
  }
  return {};
}

int TapWidthDivisor(WidthRulePage page, int imageTypeIndex, int tapNumber, int tapArrangement,
                    int width, int dataFormatBits, int fpgaFirmwareType) {
  const int channels = ChannelClass(imageTypeIndex);
  int unit = 0;
  if (channels == 1 && tapNumber == 10)
    unit = tapArrangement == (page == WidthRulePage::TapPattern ? 3 : 5) ? 10 : 0;
  for (const DivisorRule& r : kDivisors)
    if (r.channels == channels && r.taps == tapNumber && r.arrangement == tapArrangement)
      unit = r.unit;
  const int bytes = dataFormatBits == 8 ? 1 : 2;
  int divisor = 0;
  // Mono, two taps, arrangement 3 has unit 2. At 8 bits, width 100 leaves 100 % 8 = 4, so 8 is
  // returned; at 10 bits the line is 200 bytes and passes. The wide product keeps large widths
  // from overflowing.
  if (unit && (static_cast<long long>(width) * bytes) % (4 * unit) != 0) divisor = 4 * unit / bytes;
  // This replaces the smaller divisor. Width 648 passes a divisor of 8 but leaves 8 over 128, so
  // 128 is returned; a multiple of 128 also meets every two-tap rule above.
  if (fpgaFirmwareType == 3 && tapNumber == 2 && tapArrangement != 1 && width % 128 != 0)
    divisor = 128;
  return divisor;
}

}  // namespace grabstudio
