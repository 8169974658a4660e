/*
 * Stateless helpers that turn coordinates, pixel bytes and buffer formats into values for display.
 * The layout code ties the pixel functions together: its channel count and sample width decide
 * where a cell's bytes lie and how they are printed.
 */
#include "measure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "statistics.h"

namespace analysis {

bool PointD::operator!=(PointD other) const {
  constexpr double kTolerance = 1e-8;
  // Written as "not within" so that a NaN difference counts as different.
  if (!(std::fabs(other.x - x) <= kTolerance)) return true;
  return !(std::fabs(other.y - y) <= kTolerance);
}

LengthReadout MeasureLength(int x1, int y1, int x2, int y2, double s) {
  LengthReadout r;
  // The 1 counts both end pixels: x from 3 to 7 at s = 0.5 gives 2.5, and a single point still
  // measures s each way.
  r.horizontal = (std::abs(x1 - x2) + 1) * s;
  r.vertical = (std::abs(y1 - y2) + 1) * s;
  r.cartesian = std::sqrt(r.horizontal * r.horizontal + r.vertical * r.vertical);
  return r;
}

int PixelLayoutCode(int bits, int channels) {
  // Bases are even so that the low bit can mark 16-bit samples; any depth other than 8 or 16
  // yields 0.
  const int base = channels == 3 ? 2 : channels == 4 ? 4 : 0;
  if (bits == 16) return base + 1;
  if (bits == 8) return base;
  return 0;
}

int PixelLayoutChannels(int code) { return code < 2 ? 1 : code < 4 ? 3 : 4; }
int PixelLayoutBytes(int code) { return PixelLayoutChannels(code) * ((code & 1) ? 2 : 1); }

std::string PixelCellText(const uint8_t* pixels, int code, int width, int r, int c, bool hex) {
  char text[30] = {};
  if (r == 0 && c == 0) {
    snprintf(text, sizeof text, "  Image Data  ");
  } else if (r == 0) {
    snprintf(text, sizeof text, "  Column %d  ", c);
  } else if (c == 0) {
    snprintf(text, sizeof text, "  Row %d  ", r);
  } else if (pixels) {
    const bool wide = code & 1;
    const int channels = PixelLayoutChannels(code);
    // Headers take row and column 0, hence the subtractions: r = 2, c = 3 at width 10 is pixel 12,
    // byte 72 for code 3.
    const uint8_t* p = pixels + (static_cast<size_t>(r - 1) * width + (c - 1)) * PixelLayoutBytes(code);
    auto sample = [&](int i) { return wide ? p[2 * i] | (p[2 * i + 1] << 8) : p[i]; };
    if (channels == 1) {
      snprintf(text, sizeof text, hex ? "%x" : "%d", sample(0));
    } else {
      const int order[4] = {2, 1, 0, 3};
      size_t used = 0;
      for (int k = 0; k < channels && used < sizeof text - 1; ++k) {
        int n = snprintf(text + used, sizeof text - used, hex ? "%x " : "%d ", sample(order[k]));
        if (n < 0) break;
        // snprintf returns the untruncated length, so used can pass the end; the loop condition
        // then stops before the remaining size wraps around.
        used += static_cast<size_t>(n);
      }
    }
  }
  return text;
}

ProfileScale ProfileScaleOf(int bufferBits, int colorCode) {
  auto extra = ExtraBitsOfBuffer(bufferBits, colorCode);
  if (!extra) return {256, 0};
  // Two extra bits give a full scale of 1023 and a shift of 2.
  return {(256 << *extra) - 1, *extra};
}

}  // namespace analysis
