// The check that a frame carries a known test pattern: line steps, pixel
// steps or a ramp, for 8-bit and for wider (16-bit stored) samples. The
// first pixel that breaks the pattern is reported; the acquisition side
// stops and marks it.
#pragma once

#include <optional>

#include "ImageBuffer.h"

struct PatternSettings {
  int direction = 0;      // 0 line steps, 1 pixel steps, 2 ramp
  int pixelInterval = 1;  // pixels per value step in direction 1
  int pixelStep = 1;
  int lineStep = 1;
};

struct PatternMismatch {
  int column;
  int row;
};

// `modulus` is 2 to the frame's bit depth. None when the frame passes, when
// its height is below 1, or for a direction outside 0 to 2.
std::optional<PatternMismatch> checkFramePattern(const ImageBuffer& frame, const PatternSettings& settings, int modulus);
