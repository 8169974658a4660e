// The layout questions of a headerless raw file: how many unpacked bytes its
// data holds, the most nearly square image that fills them, and whether a
// chosen layout fits the file.
#pragma once

#include <cstdint>
#include <optional>

struct RawDataLayout {
  uint64_t fileSize = 0;
  uint64_t dataStart = 0;
  int width = 0, height = 0;
  int channels = 1;
  int bitDepth = 8;
  int packedMode = 0;  // 0 not packed, 1 Mono10 packed, 2 Mono12 packed
};

enum class RawLayoutError { kNone, kStartPastEnd, kBadPacking, kBadTypeAndDepth, kSizeMismatch };

// Bytes the data holds once unpacked (three packed bytes make two 16-bit
// samples); nothing when the start lies past the end or packed data leaves
// one byte over.
std::optional<uint64_t> rawUnpackedSize(const RawDataLayout& layout);
// Width and height of the most nearly square image (width >= height) of the data.
RawLayoutError estimateRawGeometry(RawDataLayout& layout);
// Whether the layout may be accepted: the start lies in the file, packed data
// fills the image exactly; unpacked data is read as far as the file holds it.
RawLayoutError checkRawLayout(const RawDataLayout& layout);
