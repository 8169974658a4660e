#include "fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {

int FftSizeFor(int count) {
  int n = 1;
  while (n < count) n <<= 1;
  return n;
}

namespace {

Complex Power(Complex base, int exponent) {
  Complex result(1.0, 0.0);
  while (exponent > 0) {
    if (exponent & 1) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

}  // namespace

FftPlan::FftPlan(int n) : n_(n), log2_(0), reversed_(n), twiddle_(std::max(1, n / 2)), scratch_(n) {
  while ((1 << log2_) < n) ++log2_;
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0; b < log2_; ++b)
      if (i & (1 << b)) r |= 1 << (log2_ - 1 - b);
    reversed_[i] = r;
  }
  const double theta = -2.0 * std::numbers::pi / n;
  const Complex w1(std::cos(theta), std::sin(theta));
  twiddle_[0] = 1.0;
  for (int k = 1; k < n / 2; ++k) twiddle_[k] = Power(w1, k);
}

void FftPlan::Transform(Complex* data) const {
  if (n_ < 2) return;
  std::copy(data, data + n_, scratch_.begin());
  for (int i = 0; i < n_; ++i) data[reversed_[i]] = scratch_[i];
  // Butterflies of each stage in blocks: j runs inside a block of 2*half, so the
  // twiddle index steps by stride without a modulo.
  for (int half = 1, stride = n_ / 2; half < n_; half <<= 1, stride >>= 1) {
    for (int block = 0; block < n_; block += 2 * half) {
      for (int j = 0; j < half; ++j) {
        const int i = block + j;
        const Complex t = twiddle_[static_cast<size_t>(j) * stride] * data[i + half];
        data[i + half] = data[i] - t;
        data[i] += t;
      }
    }
  }
}

void FftTransform(Complex* data, int n) { FftPlan(n).Transform(data); }

void FftTransformScaled(Complex* data, int n, double scale) {
  FftTransform(data, n);
  for (int i = 0; i < n; ++i) data[i] *= scale;
}

Spectrum ColumnSpectrum(const double* values, int count) {
  Spectrum s;
  const int n = FftSizeFor(count);
  s.fftSize = n;
  std::vector<Complex> buffer(n);
  for (int i = 0; i < count; ++i) buffer[i] = values[i];
  FftTransformScaled(buffer.data(), n, 1.0);
  const int half = n / 2;
  s.x.resize(half);
  s.y.resize(half);
  double top = 1.0;
  for (int k = 1; k <= half; ++k) {
    const double m = std::abs(buffer[k]);
    top = std::max(top, m);
    s.x[k - 1] = k;
    s.y[k - 1] = m;
  }
  for (double& y : s.y) y /= top;
  return s;
}

}  // namespace analysis
