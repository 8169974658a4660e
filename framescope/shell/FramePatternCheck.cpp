/*
 * Walks the frame row by row and returns the first sample that differs from its prediction, so the
 * mismatch reported is the topmost, then the leftmost. In directions 0 and 2 a row has to start
 * with the value of the row before or one lineStep further.
 */
#include "FramePatternCheck.h"

namespace {

// Wraps once only, so a step has to be smaller than the modulus: with m 256, 256 becomes 0 and -1
// becomes 255.
int reduce(int v, int m) {
  if (v >= m) return v - m;
  if (v < 0) return v + m;
  return v;
}

template <typename T>
std::optional<PatternMismatch> check(const ImageBuffer& f, const PatternSettings& s, int m) {
  auto row = [&](int r) { return reinterpret_cast<const T*>(f.data + static_cast<size_t>(r) * f.step); };
  const int ch = f.channels;
  const bool compared = ch == 1 || ch == 3 || ch == 4;
  const int first = row(0)[0];
  int base = first;
  // Every channel of pixel x of `p` must hold `v`.
  auto pixelHolds = [&](const T* p, int x, int v) {
    for (int c = 0; c < ch; ++c)
      if (p[x * ch + c] != v) return false;
    return true;
  };
  for (int r = 0; r < f.height; ++r) {
    const T* p = row(r);
    if (s.direction == 1) {
      int expected = first;
      for (int x = 0; x < f.width; ++x) {
        if (compared && !pixelHolds(p, x, expected)) return PatternMismatch{x, r};
        // With interval 2 and step 1, columns 0 to 5 hold first, first, +1, +1, +2, +2.
        if (s.pixelInterval > 0 && (x + 1) % s.pixelInterval == 0) expected = reduce(expected + s.pixelStep, m);
      }
      continue;
    }
    int v = p[0];
    if (v != base && v != reduce(base + s.lineStep, m)) return PatternMismatch{0, r};
    if (v > m) v -= m;
    base = v;
    int expected = v;
    for (int x = 0; x < f.width; ++x) {
      if (compared && !pixelHolds(p, x, expected)) return PatternMismatch{x, r};
      if (s.direction == 2) expected = reduce(expected + s.pixelStep, m);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PatternMismatch> checkFramePattern(const ImageBuffer& frame, const PatternSettings& s, int modulus) {
  if (frame.height < 1 || frame.isEmpty() || s.direction < 0 || s.direction > 2) return std::nullopt;
  return frame.depth > 8 ? check<uint16_t>(frame, s, modulus) : check<uint8_t>(frame, s, modulus);
}
