/*
 * Smooths an image by letting neighbouring samples exchange a flux that shrinks across large
 * differences. The exported functions pick the sample type, a depth check fixes the upper limit,
 * and one template filters. A pair's flux is computed once and booked to both sides, and row y - 1
 * is written while row y is read.
 */
#include "AnisotropicDenoise.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kDivisor = 40;

template <typename T>
void filter(const cv::Mat& source, cv::Mat& destination, int threshold, int maximum) {
  const int width = source.cols, height = source.rows, channels = source.channels() > 1 ? 3 : 1;
  const int n = width * channels;
  const int64_t k = threshold;
  // Positive when b is larger: a gains what b loses. With threshold 100 a difference of 10 gives
  // 10000 / 200 = 50, but one of 100 only 100000 / 10100 = 9, so edges hardly move. A threshold of
  // at least 1 keeps the divisor above zero for equal samples.
  auto flux = [k](int a, int b) {
    const int64_t d = b - a;
    return static_cast<int32_t>(10 * k * d / (d * d + k));
  };
  auto sample = [&](int y, int i) { return static_cast<int>(source.ptr<T>(y)[i]); };
  if (height >= 2 && width >= 2) {
    std::vector<int32_t> sums(2 * static_cast<size_t>(n));
    auto sum = [&](int y, int i) -> int32_t& { return sums[static_cast<size_t>(y & 1) * n + i]; };
    // Row 1 collects its vertical flux with row 0 and its horizontal ones.
    for (int i = channels; i < n; ++i) {
      sum(1, i) = 0;
      const int f = flux(sample(0, i), sample(1, i));
      sum(0, i) += f;
      sum(1, i) -= f;
      const int g = flux(sample(1, i - channels), sample(1, i));
      sum(1, i - channels) += g;
      sum(1, i) -= g;
    }
    for (int y = 2; y < height; ++y) {
      T* out = destination.ptr<T>(y - 1);
      for (int i = channels; i < n; ++i) {
        // Clears the slot that row y - 2 used, whose sums are no longer needed.
        sum(y, i) = 0;
        // Read before out[i] replaces it; when working in place, row y is still unfiltered here.
        const int above = sample(y - 1, i);
        const int f = flux(above, sample(y, i));
        sum(y - 1, i) += f;
        sum(y, i) -= f;
        const int v = above + sum(y - 1, i) / kDivisor;  // sum of (y - 1, i) is complete
        out[i] = static_cast<T>(v > maximum ? maximum : (v < 0 ? 0 : v));
        const int g = flux(sample(y, i - channels), sample(y, i));
        sum(y, i - channels) += g;
        sum(y, i) -= g;
      }
    }
  }
  if (source.data == destination.data) return;
  const size_t rowBytes = static_cast<size_t>(n) * sizeof(T);
  for (int y = 0; y < height; ++y) {
    if (y == 0 || y == height - 1 || width < 2)
      std::memcpy(destination.ptr<T>(y), source.ptr<T>(y), rowBytes);
    else
      std::memcpy(destination.ptr<T>(y), source.ptr<T>(y), channels * sizeof(T));
  }
}

template <typename T>
void denoise(const cv::Mat& source, cv::Mat& destination, int threshold, int bits) {
  if (bits != 8 && bits != 10 && bits != 12 && bits != 14 && bits != 16) return;
  filter<T>(source, destination, threshold, (1 << bits) - 1);
}

}  // namespace

void anisotropicDenoise8(const cv::Mat& source, cv::Mat& destination, int threshold, int bits) {
  denoise<uint8_t>(source, destination, threshold, bits);
}

void anisotropicDenoise16(const cv::Mat& source, cv::Mat& destination, int threshold, int bits) {
  denoise<uint16_t>(source, destination, threshold, bits);
}
