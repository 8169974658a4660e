/*
 * Works out how many bytes a raw file's data unpacks to and relates that number to image
 * dimensions. Both the estimate and the check start from the unpacked size and turn its absence
 * into an error code. The estimate then writes width and height into the layout, while the check
 * leaves the layout unchanged.
 */
#include "RawFileGeometry.h"

#include <cmath>

std::optional<uint64_t> rawUnpackedSize(const RawDataLayout& layout) {
  if (layout.dataStart > layout.fileSize) return std::nullopt;
  const uint64_t data = layout.fileSize - layout.dataStart;
  if (layout.packedMode == 0) return data;
  const uint64_t rest = data % 3;
  if (rest == 1) return std::nullopt;
  // Two left-over bytes still hold one more sample: 5 packed bytes give 1 * 4 + 2 = 6 unpacked
  // bytes.
  return data / 3 * 4 + (rest == 2 ? 2 : 0);
}

namespace {

RawLayoutError sizeError(const RawDataLayout& layout) {
  return layout.dataStart > layout.fileSize ? RawLayoutError::kStartPastEnd
                                            : RawLayoutError::kBadPacking;
}

uint64_t bytesPerPixel(const RawDataLayout& layout) {
  return static_cast<uint64_t>(layout.bitDepth / 8) * static_cast<uint64_t>(layout.channels);
}

}  // namespace

RawLayoutError estimateRawGeometry(RawDataLayout& layout) {
  const auto unpacked = rawUnpackedSize(layout);
  if (!unpacked) return sizeError(layout);
  const uint64_t p = bytesPerPixel(layout);
  // The zero test on p comes first because it guards the remainder; a bit depth below 8 makes p
  // zero.
  if (p == 0 || *unpacked % p != 0 || *unpacked == 0) return RawLayoutError::kBadTypeAndDepth;
  const uint64_t n = *unpacked / p;
  // The double root can be off by rounding for large counts, so the two loops below settle it to
  // the exact integer root.
  uint64_t side = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
  while (side * side > n) --side;
  while ((side + 1) * (side + 1) <= n) ++side;
  // The first divisor found going down from the root is the nearest to square: 12 pixels start at
  // 3 and give 4 x 3, while a prime count ends at height 1.
  for (uint64_t d = side; d >= 1; --d) {
    if (n % d != 0) continue;
    // Widths beyond the spin boxes' range cannot be shown.
    if (n / d > 2147483647u) return RawLayoutError::kBadTypeAndDepth;
    layout.height = static_cast<int>(d);
    layout.width = static_cast<int>(n / d);
    return RawLayoutError::kNone;
  }
  return RawLayoutError::kBadTypeAndDepth;
}

RawLayoutError checkRawLayout(const RawDataLayout& layout) {
  const auto unpacked = rawUnpackedSize(layout);
  if (!unpacked)
    return layout.dataStart > layout.fileSize ? RawLayoutError::kStartPastEnd
                                              : RawLayoutError::kSizeMismatch;
  // Unpacked data is accepted here without comparing its size to the dimensions.
  if (layout.packedMode == 0) return RawLayoutError::kNone;
  const uint64_t expected = bytesPerPixel(layout) * static_cast<uint64_t>(layout.height) *
                            static_cast<uint64_t>(layout.width);
  return expected == *unpacked ? RawLayoutError::kNone : RawLayoutError::kSizeMismatch;
}
