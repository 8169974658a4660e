// The line profiles: the samples of one image row (or column) at the window
// positions of the main image window, and how a bar of three channels is
// coloured by additive mixing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frame_view.h"
#include "measure.h"

namespace analysis {

struct ProfileSample {
  int32_t position = 0;      // window coordinate along the profile
  int32_t values[4] = {0, 0, 0, 0};  // channels 0 ... 3
};

// Samples positions start ... end - 1; `toImage` maps a position to an image
// pixel (x, y). Positions under the value labels (up to labelEnd) are skipped
// until the first sample; pixels off the image are skipped. `adaptive` reduces
// the values as the 8-bit display shows them: (v >> shift) & 255. A sample is
// stored at its position less `offset` (the pane's caption above its plot).
struct ProfileSampling {
  std::vector<ProfileSample> samples;
  int firstPixel = 0, lastPixel = 0;  // image column (row) of the first and the largest stored sample
};
ProfileSampling SampleProfile(const FrameView& frame, int start, int end, int labelEnd, bool vertical,
                              const std::function<void(int position, int& x, int& y)>& toImage, bool adaptive,
                              int shift, int offset = 0);

// Level of a value on an axis of `length` pixels ending at `base` (integer
// arithmetic, product first): base - v * length / fullScale.
inline int ProfileLevel(int base, int v, int length, int fullScale) {
  return base - static_cast<int>(static_cast<int64_t>(v) * length / fullScale);
}

// One coloured piece of a bar, from level `from` to level `to` (to below from).
struct BarSegment {
  uint32_t rgb;  // 0x00RRGGBB
  int from, to;
};
inline constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kCyan = 0x00FFFF, kMagenta = 0xFF00FF,
                          kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
// Levels of blue, green and red (a larger level lies lower) over the base
// `bottom`: white up to the lowest value, the mix of the other two up to the
// middle one, then the highest one's own colour. Three equal levels put red
// on top when `redWhenEqual`, else green.
std::vector<BarSegment> MixedBarSegments(int yB, int yG, int yR, int bottom, bool redWhenEqual);

}  // namespace analysis
