// A read-only view of one frame's pixels: rows of `width` pixels of `channels`
// samples, 8-bit or 16-bit little-endian, colour samples blue, green, red (,
// fourth). The kernels of the analysis tools read frames only through it, so
// any program's image record can be handed to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace analysis {

struct FrameView {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
  int bits = 8;          // bits per sample: above 8 means 16-bit storage
  size_t stride = 0;     // bytes per row

  bool present() const { return data && width > 0 && height > 0 && channels > 0; }
  bool wide() const { return bits > 8; }
  int sampleBytes() const { return wide() ? 2 : 1; }
  const uint8_t* row(int y) const { return data + stride * static_cast<size_t>(y); }
  unsigned sample(int x, int y, int c) const {
    const uint8_t* p = row(y) + (static_cast<size_t>(x) * channels + c) * sampleBytes();
    return wide() ? static_cast<unsigned>(p[0] | (p[1] << 8)) : p[0];
  }
};

// A view over rows without padding.
inline FrameView PackedView(const void* data, int width, int height, int channels, int bits) {
  FrameView v;
  v.data = static_cast<const uint8_t*>(data);
  v.width = width;
  v.height = height;
  v.channels = channels;
  v.bits = bits;
  v.stride = static_cast<size_t>(width) * channels * (bits > 8 ? 2 : 1);
  return v;
}

// A rectangle of pixels; right and bottom are one past the last pixel.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool inside(const FrameView& f) const {
    return left >= 0 && top >= 0 && right <= f.width && bottom <= f.height;
  }
};

inline PixelRect WholeFrame(const FrameView& f) { return {0, 0, f.width, f.height}; }

}  // namespace analysis
