/*
 * Prepares line profiles for drawing: one function samples a frame along a run of display
 * positions, the other splits a bar of three overlaid channels into coloured segments.
 */
#include "profile.h"

namespace analysis {

ProfileSampling SampleProfile(const FrameView& f, int start, int end, int labelEnd, bool vertical,
                              const std::function<void(int, int&, int&)>& toImage, bool adaptive, int shift,
                              int offset) {
  ProfileSampling out;
  if (!f.present()) return out;
  for (int p = start; p < end; ++p) {
    int x = 0, y = 0;
    toImage(p, x, y);
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) continue;
    // Positions up to and including labelEnd yield no sample.
    if (out.samples.empty() && p <= labelEnd) continue;
    ProfileSample s;
    s.position = p - offset;
    for (int c = 0; c < 4; ++c) {
      int v = c < f.channels ? static_cast<int>(f.sample(x, y, c)) : 0;
      // The mask wraps instead of clamping: with shift 2, 1023 becomes 255 but 1024 becomes 0.
      if (adaptive) v = (v >> shift) & 255;
      s.values[c] = v;
    }
    const int pixel = vertical ? y : x;
    if (out.samples.empty()) out.firstPixel = out.lastPixel = pixel;
    if (pixel > out.lastPixel) out.lastPixel = pixel;
    out.samples.push_back(s);
  }
  return out;
}

std::vector<BarSegment> MixedBarSegments(int yB, int yG, int yR, int bottom, bool redWhenEqual) {
  enum { B, G, R };
  const int level[3] = {yB, yG, yR};
  const uint32_t own[3] = {kBlue, kGreen, kRed};
  // The lowest value lies furthest down.
  const int low = (yB >= yR && yB >= yG) ? B : (yG >= yR && yG >= yB) ? G : R;
  int top, middle;
  if (low == B) top = yG <= yR && !(redWhenEqual && yB == yG && yG == yR) ? G : R;
  else if (low == G) top = yB <= yR ? B : R;
  else top = yB <= yG ? B : G;
  // The indices sum to 3, so subtracting two leaves the third.
  middle = 3 - low - top;
  const bool rg = (middle == R && top == G) || (middle == G && top == R);
  const bool gb = (middle == G && top == B) || (middle == B && top == G);
  const uint32_t mix = rg ? kYellow : gb ? kCyan : kMagenta;
  // Stacked from the bottom up: levels B 90, G 50, R 70 over bottom 100 give white 90 to 100,
  // yellow 70 to 90 and green 50 to 70.
  return {{kWhite, level[low], bottom}, {mix, level[middle], level[low]}, {own[top], level[top], level[middle]}};
}

}  // namespace analysis
