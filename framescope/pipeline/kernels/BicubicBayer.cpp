#include "BicubicBayer.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Keys' cubic weights at half and one and a half lattice steps.
constexpr double kInner = 1.5 * 0.125 - 2.5 * 0.25 + 1;               // 0.5625
constexpr double kOuter = -0.5 * 3.375 + 2.5 * 2.25 - 4 * 1.5 + 2;    // -0.0625

// Phase = position of the blue sample in the 2 x 2 cell: bit 0 column, bit 1 row.
int phaseForCode(int code) {
  switch (code) {
    case 48: return 0;
    case 49: return 1;
    case 47: return 2;
    case 46: return 3;
    default: return -1;
  }
}

template <typename T>
class BicubicBayerKernel {
 public:
  BicubicBayerKernel(int width, int height, unsigned bits)
      : width_(width), height_(height), maximum_(static_cast<int>(static_cast<unsigned>(std::pow(2.0, bits)) - 1)) {}

  void demosaic(const cv::Mat& source, cv::Mat& destination, int phase) {
    const int b = phase == 0 ? 4 : 5;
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
          const bool outside = outsideRow || (cb == 1 && (x == 0 || x == width_ - 1));
          const bool corner = phase == 3 && y == height_ - 1 && x == width_ - 1;
          const int green = outside && !corner ? (horizontal(y, x) + vertical(y, x)) / 2 : horizontal(y, x);
          const int other = diagonal(y, x);
          out[0] = static_cast<T>(blueRow ? own : other);
          out[1] = static_cast<T>(green);
          out[2] = static_cast<T>(blueRow ? other : own);
        } else {  // green: blue and red from the row and the column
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
    for (int k = 1; k <= b; ++k) {
      std::copy_n(&buffer_[static_cast<size_t>(b + k) * stride_], stride_, &buffer_[static_cast<size_t>(b - k) * stride_]);
      std::copy_n(&buffer_[static_cast<size_t>(b + height_ - 1 - k) * stride_], stride_,
                  &buffer_[static_cast<size_t>(b + height_ - 1 + k) * stride_]);
    }
  }

  int at(int y, int x) const { return buffer_[static_cast<size_t>(y + border_) * stride_ + x + border_]; }

  int clamp(double value) const {
    const int v = static_cast<int>(value);  // toward zero
    return v > maximum_ ? maximum_ : (v < 0 ? 0 : v);
  }
  int horizontal(int y, int x) const {
    return clamp(kOuter * (at(y, x - 3) + at(y, x + 3)) + kInner * (at(y, x - 1) + at(y, x + 1)));
  }
  int vertical(int y, int x) const {
    return clamp(kOuter * (at(y - 3, x) + at(y + 3, x)) + kInner * (at(y - 1, x) + at(y + 1, x)));
  }
  int diagonal(int y, int x) const {
    const double s11 = at(y - 1, x - 1) + at(y - 1, x + 1) + at(y + 1, x - 1) + at(y + 1, x + 1);
    const double s33 = at(y - 3, x - 3) + at(y - 3, x + 3) + at(y + 3, x - 3) + at(y + 3, x + 3);
    double s13 = 0;
    for (int a : {-1, 1})
      for (int c : {-3, 3}) s13 += at(y + a, x + c) + at(y + c, x + a);
    return clamp(s13 * kOuter * kInner + s33 * kOuter * kOuter + s11 * kInner * kInner);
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
