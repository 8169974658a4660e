/*
 * Pure calculations that judge or correct values without touching a window or keeping state. Frame
 * checks give a numbered result, board facts come from a name and a packed version, and edit
 * values are forced into a table of limits. For an edit, the limit is looked up first and then
 * applied to the typed value.
 */
#include "page_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace grabstudio {

int ChannelsOfImageTypeIndex(int index) {
  if (index == 2 || index == 4) return 3;
  if (index == 3 || index == 5) return 4;
  return 1;
}

int FrameSizeCheck(int bits, int width, int height, int imageTypeIndex, int scanType,
                   uint32_t internalBufferSize) {
  if (bits < 1) return 1;
  if (width < 1) return 2;
  if (height < 1) return 3;
  // The cast widens the whole product: 65536 by 65536 at 8 bits is 2^32 bytes, too much for 32
  // bits. Bits round up to whole bytes, so 10 bits take (10 + 7) / 8 = 2.
  const int64_t bytes = static_cast<int64_t>(width) * height *
                        ChannelsOfImageTypeIndex(imageTypeIndex) * ((bits + 7) / 8);
  // Only scan type 1 is held to the buffer; for others any size passes.
  if (scanType == 1 && bytes > static_cast<int64_t>(internalBufferSize)) return 4;
  return 0;
}

FamilyFacts BoardFamilyOf(const BoardEntry* chosen) {
  FamilyFacts f;
  if (!chosen) return f;
  const uint32_t v = chosen->fpgaVersion;
  // One byte each: 0x0003DE01 is major 3, minor 222, patch 1, which just reaches the long distance
  // limit below.
  const int major = (v >> 16) & 0xFF, minor = (v >> 8) & 0xFF, patch = v & 0xFF;
  const std::string& name = chosen->name;
  // A name without a known marker stays in family 1. The CoaXPress markers are tested first and
  // win over "USB".
  f.boardFamily = 1;
  if (name.find("CXP") != std::string::npos || name.find("CoaXPress") != std::string::npos)
    f.boardFamily = 2;
  else if (name.find("USB") != std::string::npos)
    f.boardFamily = 3;
  f.longDistanceAvailable = (major == 3 || major == 7) && minor >= 222;
  // Minor 18 qualifies only with patch 255; from 19 on the patch does not matter.
  f.extendedFirmware = f.boardFamily == 1 && (minor >= 19 || (minor == 18 && patch == 255));
  return f;
}

bool JpegEligible(int dataFormatBits, int imageTypeIndex) {
  return dataFormatBits == 8 && imageTypeIndex >= 0 && imageTypeIndex <= 2;
}

// 37 gives 32 with a warning, 48 stays 48 without one, and -5 returns the former value without
// one.
int ImageOffsetRule(int value, int former, bool& warned) {
  warned = false;
  if (value < 0) return former;
  warned = value % 16 != 0;
  return value / 16 * 16;
}

namespace {
struct PageLimits {
  const char* page;
  EditLimit limit;
};
// Page and id together form the key. Limits are doubles, which hold 4294967295 exactly where an
// int could not.
constexpr PageLimits kLimits[] = {
    {"General", {1053, 1, 2147483647, false}},
    {"General", {1058, 1, 100, false}},
    {"General", {1145, 0, 2147483647, false}},
    {"General", {1147, 8, 4294967295.0, false}},
    {"General", {1148, 0, 32, false}},
    {"General", {1149, 0, 65535, false}},
    {"General", {1150, 1, 4, false}},
    {"IO Control", {1241, 0, 255, false}},
    {"IO Control", {1246, 50, 2147483647, false}},
    {"IO Control", {1247, 50, 2147483647, false}},
    {"IO Control", {1248, 50, 2147483647, false}},
    {"IO Control", {1249, 1, 2147483647, false}},
    {"IO Control", {1250, 0, 2147483647, false}},
    {"IO Control", {1242, 1, 40000000, true}},
    {"IO Control", {1244, 1, 500000, false}},
    {"Strobe", {1264, 0, 10737418.23, true}},
    {"Strobe", {1265, 0, 42949672.95, true}},
    {"Strobe", {1266, 0, 42949672.95, true}},
    {"Strobe", {1267, 0, 42949672.95, true}},
    {"Integration", {1251, 0, 1073741823, false}},
    {"Software Trigger", {1439, 0, 1073741823, false}},
    {"Software Trigger", {1440, 1, 4294967295.0, false}},
};
}  // namespace

// The page name must match exactly, including case. The pointer refers to the static table, so it
// stays valid and is not to be freed.
const EditLimit* FindEditLimit(const std::string& page, unsigned id) {
  for (const PageLimits& l : kLimits)
    if (page == l.page && l.limit.id == id) return &l.limit;
  return nullptr;
}

double ApplyEditLimit(const EditLimit& limit, double value, double former) {
  // Must precede the clamp, which would pass a NaN through and turn infinity into the upper limit.
  if (!std::isfinite(value)) return former;
  // For hundredths, 2.345 becomes about 235.0000001 after scaling and adding, then 2.35. Adding a
  // half rounds correctly only for values from 0 up, which all the low limits ensure.
  value = std::clamp(value, limit.low, limit.high);
  // A typed 2.345 is 2.34499... as a double: the half is met with a little room.
  if (limit.hundredths) return std::trunc(value * 100 + 0.5 + 1e-7) / 100;
  return std::trunc(value);
}

}  // namespace grabstudio
