/*
 * Searches a frame for the first pixel that meets the capture condition, or for the first place
 * where it departs from a test pattern, and writes the position found back into the settings. The
 * buffer's dimensions are checked once before the search, because the sample reads themselves have
 * no bounds checks.
 */
#include "PixelCapture.h"

#include <cstring>
#include <opencv2/core/mat.hpp>

#include "ImageBuffer.h"
#include "imagekit/pixel_rules.h"

PixelCaptureSettings pixelCaptureSettings;

namespace {

int sampleAt(const ImageBuffer& frame, int x, int y, int channel) {
  // Channels are interleaved: in a 3-channel frame, x = 10 and channel 2 give index 32, which is
  // byte 64 of the row at two bytes per sample.
  const size_t index = static_cast<size_t>(x) * frame.channels + channel;
  const uint8_t* row = frame.data + static_cast<size_t>(frame.step) * y;
  if (frame.depth == 8) return row[index];
  uint16_t sample;
  // Copied rather than read through a cast pointer, as the row may not be aligned for 16-bit
  // access.
  std::memcpy(&sample, row + 2 * index, 2);
  return sample;
}

bool holds(const ImageBuffer& frame) {
  const size_t sampleBytes = frame.depth == 8 ? 1 : 2;
  // A row may be padded but not short: 640 pixels of 3 channels at 16 bits need a step of at least
  // 3840 bytes.
  return frame.width > 0 && frame.height > 0 &&
         !frame.isEmpty() && static_cast<size_t>(frame.step) >=
             static_cast<size_t>(frame.width) * frame.channels * sampleBytes &&
         frame.byteSize >= static_cast<size_t>(frame.step) * frame.height;
}

}  // namespace

bool pixelMeetsCondition(const PixelCaptureSettings& s, const ImageBuffer& frame, int x, int y) {
  if (frame.channels == 1)
    return imagekit::CompareValue(s.monoCompare, sampleAt(frame, x, y, 0), s.monoValue);
  if (frame.channels != 3 && frame.channels != 4) return false;
  // R, G, B and C are storage channels 2, 1, 0 and 3.
  static constexpr int kStorage[4] = {2, 1, 0, 3};
  // All enabled channels must match, and disabled ones are passed over, so with none enabled every
  // pixel matches. The fourth is looked at only in 4-channel frames.
  for (int c = 0; c < frame.channels; ++c)
    if (s.channelEnabled[c] &&
        !imagekit::CompareValue(s.channelCompare[c], sampleAt(frame, x, y, kStorage[c]),
                                s.channelValue[c]))
      return false;
  return true;
}

bool findPixelCaptureHit(PixelCaptureSettings& s, const ImageBuffer& frame) {
  if (!holds(frame)) return false;
  // Read once, so the bounds check and the search use the same position even if another thread
  // changes it meanwhile.
  const int px = s.captureX, py = s.captureY;
  const bool xInside = px >= 0 && px < frame.width, yInside = py >= 0 && py < frame.height;
  switch (s.mode) {
    case CapturePoint:
      return xInside && yInside && pixelMeetsCondition(s, frame, px, py);
    case CaptureColumn:  // finds the column: along row captureY
      for (int x = 0; yInside && x < frame.width; ++x)
        if (pixelMeetsCondition(s, frame, x, py)) {
          s.captureX = x;
          return true;
        }
      return false;
    case CaptureRow:  // finds the row: down column captureX
      for (int y = 0; xInside && y < frame.height; ++y)
        if (pixelMeetsCondition(s, frame, px, y)) {
          s.captureY = y;
          return true;
        }
      return false;
    case CaptureFrame:
      // Scans row by row from the top, so the hit is the leftmost match in the topmost matching
      // row.
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
          if (pixelMeetsCondition(s, frame, x, y)) {
            s.captureX = x;
            s.captureY = y;
            return true;
          }
      return false;
    case CaptureTestImage: {
      // Wraps the frame's memory without copying, so the buffer must stay valid until the pattern
      // check returns.
      const cv::Mat view(frame.height, frame.width,
                         CV_MAKETYPE(frame.depth == 8 ? CV_8U : CV_16U, frame.channels),
                         frame.data,
                         static_cast<size_t>(frame.step));
      imagekit::TestPattern pattern;
      pattern.kind = s.testType;
      pattern.bits = s.bitDepth;
      pattern.equalRun = s.equalPixelNumber;
      pattern.horizontalAdd = s.horizontalAdd;
      pattern.verticalAdd = s.verticalAdd;
      const auto broken = imagekit::FindPatternBreak(view, pattern);
      // An empty result means no break was found; the stored position then stays as it was.
      if (!broken) return false;
      s.captureX = broken->x;
      s.captureY = broken->y;
      return true;
    }
    default:
      return false;
  }
}
