// How the board's image geometry is fitted to what the hardware transfers:
// width divisors by tap count and format, the height step, and the height that
// fills the last DMA block of a frame best.
#pragma once

#include <string>
#include <vector>

#include "image_settings.h"

namespace grabstudio {

inline constexpr int kDmaBlockUnit = 4194304;
inline constexpr int kMemoryFallbackBytes = 134217728;
inline constexpr int kLargestHeight = 65528;
inline constexpr int kHeightStep = 8;

// The width divisor and whether the width is rounded up rather than down.
struct WidthRule {
  int divisor;
  bool roundUp;
};
WidthRule WidthRuleFor(int taps, bool colour, bool rgbd, bool jpeg);

// Adjusts width and height of `format`; each correction adds its message line.
void CheckImageSize(ImageFormatSettings& format, const GeneralSettings& general, std::vector<std::string>* messages);

// Lines per DMA block whose last block of a frame of `height` lines is fullest;
// 0 when a row does not fit a block.
int ChooseBlockLines(int width, int blockSize, int bytesPerPixel, int height);

// The height that a 128 MiB frame allows (at least 1), with its message line.
int ReducedHeightForMemory(const ImageFormatSettings& format, std::string* message);

}  // namespace grabstudio
