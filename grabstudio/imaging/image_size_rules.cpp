/*
 * Adjusts image width and height to the rules for the tap layout, the height step and the DMA
 * block size. CheckImageSize rewrites the format in place: WidthRuleFor supplies the width's
 * divisor, and ChooseBlockLines the line count that the final height is fitted to. The width is
 * settled first because the row size in the block calculation depends on it.
 * ReducedHeightForMemory stands apart and only computes a fallback height, which its caller
 * stores.
 */
#include "image_size_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace grabstudio {

namespace {

std::string Format(const char* pattern, int a, int b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

int RoundDown8(int64_t value) { return static_cast<int>(value / 8 * 8); }

}  // namespace

// JPEG is decided first, and rgbd plays no part there. Ten taps is the only case that rounds up,
// and colour matters only for three taps.
WidthRule WidthRuleFor(int taps, bool colour, bool rgbd, bool jpeg) {
  if (jpeg) {
    if (taps == 3) return {colour ? 80 : 48, false};
    if (taps == 10) return {80, true};
    return {taps, false};
  }
  if (taps == 3) {
    if (colour) return {rgbd ? 640 : 10, false};
    return {rgbd ? 384 : 3, false};
  }
  if (taps == 10) return {rgbd ? 640 : 10, true};
  return {rgbd ? 128 : taps, false};
}

int ChooseBlockLines(int width, int blockSize, int bytesPerPixel, int height) {
  const int64_t row = static_cast<int64_t>(width) * bytesPerPixel;
  // Guards the divisions by row below.
  if (row <= 0 || height < 2) return 0;
  const int64_t limit = height - 1;
  const int lo = RoundDown8(std::min<int64_t>(kDmaBlockUnit / row, limit));
  const int hi = RoundDown8(std::min<int64_t>(std::max(blockSize, 10) * int64_t{kDmaBlockUnit} / row, limit));
  int lines = RoundDown8(static_cast<int64_t>(blockSize) * kDmaBlockUnit / row);
  auto fill = [height](int c) {
    const int rest = height % c;
    // Tells how full the last block is with c lines per block. Height 1000 with c = 96 leaves 40
    // lines, so 40 / 96 or about 0.42; c = 200 leaves none and counts as 1.0.
    return static_cast<double>(rest == 0 ? c : rest) / c;
  };
  double best = lines > 0 ? (height % lines == 0 ? 1.0 : static_cast<double>(height % lines) / lines) : 0.0;
  // Runs downwards and replaces only on a strictly better fill, so ties keep the starting value or
  // the larger count. The floor of 8 keeps c from reaching 0.
  for (int c = hi; c >= std::max(lo, 8); c -= 8) {
    const double f = fill(c);
    if (f > best) {
      lines = c;
      best = f;
    }
  }
  return lines > 0 ? lines : 0;
}

void CheckImageSize(ImageFormatSettings& format, const GeneralSettings& general, std::vector<std::string>* messages) {
  auto say = [messages](std::string text) {
    if (messages) messages->push_back(std::move(text));
  };
  const WidthRule rule = WidthRuleFor(general.tapNumber, general.imageType != 0, format.rgbdExtendedMode,
                                      format.jpegEnable);
  const int d = std::max(rule.divisor, 1);
  const int w = format.width;
  // Width 1023 becomes 1030 for a divisor of 10 rounding up, and 1020 for a divisor of 4 rounding
  // down.
  int widthOut = rule.roundUp ? static_cast<int>((static_cast<int64_t>(w) + d - 1) / d * d) : w / d * d;
  // Rounding down turns a width below the divisor into 0; the smallest valid width is used
  // instead.
  widthOut = std::max(widthOut, d);
  if (widthOut != w) {
    format.width = widthOut;
    say(Format("Image width must be divided by %d.Reset the image width as %d\n", d, widthOut));
  }

  int h = std::min(format.height, kLargestHeight);
  if (h % kHeightStep != 0) {
    h = std::max(h / kHeightStep * kHeightStep, kHeightStep);
    format.height = h;
    say(Format("Image height must be divided by %d and less than 65535.Reset the image height as %d\n", kHeightStep, h));
  } else if (format.height > kLargestHeight) {
    // Reached when the limit itself fits the step: the height is capped without a message.
    format.height = h;
  }

  const int bytesPerPixel = format.channels * (format.bufferBits == 8 ? 1 : 2);
  const int64_t block = static_cast<int64_t>(general.pcieKernelBlockSize) * kDmaBlockUnit;
  if (static_cast<int64_t>(bytesPerPixel) * h * widthOut < block) return;
  const int lines = ChooseBlockLines(widthOut, general.pcieKernelBlockSize, bytesPerPixel, h);
  if (lines <= 0) return;  // a row larger than a block: nothing to recommend
  int recommended = lines;
  // Takes the first multiple of lines at or above h, within 512 lines. For h = 1000 and lines = 96
  // that is 1056, provided the steps land on it.
  for (int candidate = h; candidate < h + 512; candidate += kHeightStep)
    if (candidate % lines == 0) {
      recommended = candidate;
      break;
    }
  if (recommended != h) {
    format.height = std::min(recommended, kLargestHeight);
    say(Format("The recommended high value is %d\n", format.height));
  }
}

int ReducedHeightForMemory(const ImageFormatSettings& format, std::string* message) {
  const int64_t row = static_cast<int64_t>(format.bufferBits / 8) * format.width;
  // At least one line is returned, also when the row size is 0.
  const int lines = row > 0 ? std::max<int64_t>(kMemoryFallbackBytes / row, 1) : 1;
  if (message) *message = Format("Allocate Virtual Memory Fail.Reset the image height as %d\n", lines);
  return lines;
}

}  // namespace grabstudio
