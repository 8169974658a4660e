/*
 * Rebuilds three-colour pixels from a Bayer mosaic with fixed cubic weights. A colour code becomes
 * a phase, then the kernel copies the source into a buffer with mirrored borders and visits each
 * pixel once, reading only that buffer. Whether the pixel lies in a blue row and a blue column
 * decides which of the horizontal, vertical and diagonal filters supply its two missing colours.
 * The buffer must be filled before a filter runs, since the filters reach three samples past the
 * pixel.
 */
#include "BicubicBayer.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Keys' cubic weights (a = -0.5) at half and one and a half lattice steps.
static_assert(1.5 * 0.125 - 2.5 * 0.25 + 1 == 9.0 / 16);
static_assert(-0.5 * 3.375 + 2.5 * 2.25 - 4 * 1.5 + 2 == -1.0 / 16);

// Phase = position of the blue sample in the 2 x 2 cell: bit 0 column, bit 1 row.
int phaseForCode(int code) {
  switch (code) {
    case 48:
      return 0;
    case 49:
      return 1;
    case 47:
      return 2;
    case 46:
      return 3;
    default:
      return -1;
  }
}

template <typename T>
class BicubicBayerKernel {
 public:
  BicubicBayerKernel(int width, int height, unsigned bits)
      : width_(width),
        height_(height),
        maximum_(static_cast<int>(static_cast<unsigned>(std::pow(2.0, bits)) - 1)) {}

  void demosaic(const cv::Mat& source, cv::Mat& destination, int phase) {
    const int b = phase == 0 ? 4 : 5;
    // Mirroring reads column b and row b, so both must exist: with b = 5 an image 6 wide passes,
    // one 5 wide is left alone.
    if (width_ <= b || height_ <= b) return;
    border_ = b;
    stride_ = width_ + 2 * b;
    buffer_.assign(static_cast<size_t>(stride_) * (height_ + 2 * b), 0);
    copyWithReflectBorder(source);
    const int cb = phase & 1, rb = phase >> 1;
    for (int y = 0; y < height_; ++y) {
      T* out = destination.ptr<T>(y);
      const bool blueRow = ((y ^ rb) & 1) == 0;
      const bool outsideRow = rb == 1 && (y == 0 || y == height_ - 1);
      for (int x = 0; x < width_; ++x, out += 3) {
        const bool blueColumn = ((x ^ cb) & 1) == 0;
        const int own = at(y, x);
        if (blueRow == blueColumn) {  // a blue or red pixel
          // Green comes from the row alone, except on the outer rows and columns selected here,
          // where row and column are averaged. Phase 3 leaves its bottom right corner to the row
          // alone.
          const bool outside = outsideRow || (cb == 1 && (x == 0 || x == width_ - 1));
          const bool corner = phase == 3 && y == height_ - 1 && x == width_ - 1;
          const int green =
              outside && !corner ? (horizontal(y, x) + vertical(y, x)) / 2 : horizontal(y, x);
          const int other = diagonal(y, x);
          out[0] = static_cast<T>(blueRow ? own : other);
          out[1] = static_cast<T>(green);
          out[2] = static_cast<T>(blueRow ? other : own);
        } else {  // green: blue and red from the row and the column
          // In a blue row the left and right neighbours are blue and those above and below are
          // red; in a red row it is the other way round.
          const int h = horizontal(y, x), v = vertical(y, x);
          out[0] = static_cast<T>(blueRow ? h : v);
          out[1] = static_cast<T>(own);
          out[2] = static_cast<T>(blueRow ? v : h);
        }
      }
    }
  }

 private:
  // Mirror without repeating the edge: column -k is column k, W - 1 + k is W - 1 - k.
  void copyWithReflectBorder(const cv::Mat& source) {
    // A mirrored sample lies an even distance from its origin, so it keeps the colour that its new
    // position calls for.
    const int b = border_;
    for (int y = 0; y < height_; ++y) {
      const T* in = source.ptr<T>(y);
      T* row = &buffer_[static_cast<size_t>(y + b) * stride_];
      for (int x = 0; x < width_; ++x) row[b + x] = in[x];
      for (int k = 1; k <= b; ++k) {
        row[b - k] = row[b + k];
        row[b + width_ - 1 + k] = row[b + width_ - 1 - k];
      }
    }
    // Runs after the side borders are filled and copies whole strides, so the corners the diagonal
    // filter reads are filled too.
    for (int k = 1; k <= b; ++k) {
      std::copy_n(&buffer_[static_cast<size_t>(b + k) * stride_], stride_,
                  &buffer_[static_cast<size_t>(b - k) * stride_]);
      std::copy_n(&buffer_[static_cast<size_t>(b + height_ - 1 - k) * stride_], stride_,
                  &buffer_[static_cast<size_t>(b + height_ - 1 + k) * stride_]);
    }
  }

  int at(int y, int x) const { return row(y)[x]; }

  // The cubic weights are exact binary fractions (9/16, -1/16), so the
  // integer forms give the same values, truncated toward zero.
  int clamp(int value) const { return value > maximum_ ? maximum_ : (value < 0 ? 0 : value); }
  int horizontal(int y, int x) const {
    const T* p = row(y) + x;
    // Inner samples of 100 with outer ones of 20 give (1800 - 40) / 16 = 110: a result can exceed
    // its inputs, hence the clamp.
    return clamp((9 * (p[-1] + p[1]) - (p[-3] + p[3])) / 16);
  }
  int vertical(int y, int x) const {
    const T* p = row(y) + x;
    const int s = stride_;
    return clamp((9 * (p[-s] + p[s]) - (p[-3 * s] + p[3 * s])) / 16);
  }
  // The weights are products of the row and column weights. They add up to 4 * 81 - 8 * 9 + 4 =
  // 256, so a flat area keeps its value.
  int diagonal(int y, int x) const {
    const T* p = row(y) + x;
    const int s = stride_;
    const int s11 = p[-s - 1] + p[-s + 1] + p[s - 1] + p[s + 1];
    const int s33 = p[-3 * s - 3] + p[-3 * s + 3] + p[3 * s - 3] + p[3 * s + 3];
    const int s13 = p[-s - 3] + p[-s + 3] + p[s - 3] + p[s + 3] + p[-3 * s - 1] + p[-3 * s + 1] +
                    p[3 * s - 1] + p[3 * s + 1];
    return clamp((81 * s11 - 9 * s13 + s33) / 256);
  }
  const T* row(int y) const {
    return &buffer_[static_cast<size_t>(y + border_) * stride_ + border_];
  }

  int width_, height_, maximum_;
  int border_ = 0, stride_ = 0;
  std::vector<T> buffer_;
};

template <typename T>
void bicubic(const cv::Mat& source, cv::Mat& destination, int code, unsigned bits) {
  const int phase = phaseForCode(code);
  if (phase < 0) return;
  BicubicBayerKernel<T>(source.cols, source.rows, bits).demosaic(source, destination, phase);
}

}  // namespace

void bicubicBayerToBgr8(const cv::Mat& source, cv::Mat& destination, int code, unsigned bits) {
  bicubic<uint8_t>(source, destination, code, bits);
}

void bicubicBayerToBgr16(const cv::Mat& source, cv::Mat& destination, int code, unsigned bits) {
  bicubic<uint16_t>(source, destination, code, bits);
}
