/*
 * Walks a frame pixel by pixel against an arithmetic test pattern and reports the first position
 * that differs; a separate helper evaluates a numbered comparison. FindPatternBreak turns away
 * unsupported input and picks the sample type. FindBreak then derives the expected values from the
 * row starts and the pattern's steps, with Wrap keeping sums within 2^bits.
 */
#include "imagekit/pixel_rules.h"

#include <algorithm>

namespace imagekit {

namespace {

// A single correction suffices only for values from -modulus up to, but not including, twice the
// modulus: with modulus 256, 250 + 10 = 260 becomes 4.
int Wrap(int value, int modulus) {
  if (value >= modulus) value -= modulus;
  if (value < 0) value += modulus;
  return value;
}

template <typename Sample>
std::optional<cv::Point> FindBreak(const cv::Mat& frame, const TestPattern& p, int m) {
  const int channels = frame.channels();
  const int run = std::max(p.equalRun, 1);
  const auto matches = [channels](const Sample* pixel, int expected) {
    for (int c = 0; c < channels; ++c)
      if (pixel[c] != expected) return false;
    return true;
  };
  // A first value above M (16-bit storage), or of M itself where the pattern
  // says so, is taken less M.
  const int from = p.startWrapsAtModulus ? m : m + 1;
  const auto rowStart = [m, from](int value) { return value >= from ? value - m : value; };
  const int first = rowStart(frame.ptr<Sample>(0)[0]);
  int previous = first;
  for (int y = 0; y < frame.rows; ++y) {
    const Sample* row = frame.ptr<Sample>(y);
    int expected = first;
    if (p.kind != 1) {
      const int start = rowStart(row[0]);
      // A row may repeat the previous start or advance it by verticalAdd; any other start is a
      // break at column 0.
      if (y > 0 && start != previous && start != Wrap(previous + p.verticalAdd, m))
        return cv::Point(0, y);
      expected = previous = start;
    }
    for (int x = 0; x < frame.cols; ++x) {
      if (!matches(row + static_cast<size_t>(x) * channels, expected)) return cv::Point(x, y);
      // With a run of 4, columns 0 to 3 share one value and column 4 takes the next.
      if (p.kind == 1 && (x + 1) % run == 0) expected = Wrap(expected + p.horizontalAdd, m);
      if (p.kind == 2) expected = Wrap(expected + p.horizontalAdd, m);
    }
  }
  return std::nullopt;
}

}  // namespace

bool CompareValue(int op, int value, int setValue) {
  switch (op) {
    case 0:
      return value == setValue;
    case 1:
      return value > setValue;
    case 2:
      return value < setValue;
    case 3:
      return value != setValue;
    default:
      return false;
  }
}

// An empty result means either that no break was found or that the input was not checked, for
// example a two-channel frame.
std::optional<cv::Point> FindPatternBreak(const cv::Mat& frame, const TestPattern& pattern) {
  if (frame.empty() || pattern.kind < 0 || pattern.kind > 2 || pattern.bits < 1 ||
      pattern.bits > 16)
    return {};
  const int channels = frame.channels();
  if (channels != 1 && channels != 3 && channels != 4) return {};
  const int m = 1 << pattern.bits;
  return frame.depth() == CV_16U ? FindBreak<uint16_t>(frame, pattern, m)
                                 : FindBreak<uint8_t>(frame, pattern, m);
}

}  // namespace imagekit
