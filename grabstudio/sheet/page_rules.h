// The rules of the configuration pages that do not need a window: the frame
// size the board's buffer holds, the board family, JPEG eligibility, and the
// limits each numeric edit keeps its value in.
#pragma once

#include <cstdint>
#include <string>

#include "configuration_model.h"

namespace grabstudio {

// 0 when the frame fits; 1 no bits, 2 no width, 3 no height, 4 an area-scan
// frame larger than the internal buffer (computed in 64 bits).
int FrameSizeCheck(int bits, int width, int height, int imageTypeIndex, int scanType,
                   uint32_t internalBufferSize);
// Channels of an image type index: 3 for RGB and BGR, 4 for RGBC and BGRC, else 1.
int ChannelsOfImageTypeIndex(int imageTypeIndex);

struct FamilyFacts {
  int boardFamily = 0;  // 0 none, 1 Camera Link, 2 CoaXPress, 3 USB
  bool extendedFirmware = false;
  bool longDistanceAvailable = false;
};
FamilyFacts BoardFamilyOf(const BoardEntry* chosen);
inline uint8_t FirmwareTypeOf(uint32_t fpgaVersion) {
  return static_cast<uint8_t>((fpgaVersion >> 16) & 0xFF);
}

bool JpegEligible(int dataFormatBits, int imageTypeIndex);

// Image Offset X: a negative value keeps the former one; others are rounded
// down to a multiple of 16 (`warned` when that changed the value).
int ImageOffsetRule(int value, int former, bool& warned);

// The limits of the pages' numeric edits, one entry per control.
struct EditLimit {
  unsigned id;
  double low, high;
  bool hundredths;  // rounded to hundredths (else truncated to whole numbers)
};
// The limit of a control of a page ("General", "IO Control", "Strobe"...), or nullptr.
const EditLimit* FindEditLimit(const std::string& page, unsigned id);
// The value stored for a typed one; a typed value that is not finite ("nan",
// "inf", "1e999") keeps `former`.
double ApplyEditLimit(const EditLimit& limit, double value, double former);

}  // namespace grabstudio
