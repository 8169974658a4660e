#include "fft.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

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

FftPlan::FftPlan(int n) : n_(n), log2_(0), reversed_(n), twiddle_(std::max(1, n / 2)) {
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
  // The stage of span 2*half reads W[j * N / (2*half)], j < half: laid out
  // one stage after the other (at offset half) so each stage reads in order.
  staged_.resize(std::max(2, n));
  for (int half = 1; half < n; half <<= 1)
    for (int j = 0; j < half; ++j) staged_[half + j] = twiddle_[static_cast<size_t>(j) * (n / (2 * half))];
}

void FftPlan::Transform(Complex* data) const {
  if (n_ < 2) return;
  for (int i = 0; i < n_; ++i)
    if (i < reversed_[i]) std::swap(data[i], data[reversed_[i]]);
  // Plain real arithmetic: the library's complex product checks for infinities
  // on every call. j runs inside a block of 2*half, so the twiddle index steps
  // by the stage's step without a modulo.
  double* d = reinterpret_cast<double*>(data);

  // The first two stages together: their twiddles are 1 and -i.
  if (n_ == 2) {
    const double ar = d[0], ai = d[1], br = d[2], bi = d[3];
    d[0] = ar + br, d[1] = ai + bi, d[2] = ar - br, d[3] = ai - bi;
    return;
  }
  for (int i = 0; i < 2 * n_; i += 8) {
    const double ar = d[i] + d[i + 2], ai = d[i + 1] + d[i + 3];
    const double br = d[i] - d[i + 2], bi = d[i + 1] - d[i + 3];
    const double cr = d[i + 4] + d[i + 6], ci = d[i + 5] + d[i + 7];
    const double er = d[i + 4] - d[i + 6], ei = d[i + 5] - d[i + 7];  // times -i: (ei, -er)
    d[i] = ar + cr, d[i + 1] = ai + ci;
    d[i + 4] = ar - cr, d[i + 5] = ai - ci;
    d[i + 2] = br + ei, d[i + 3] = bi - er;
    d[i + 6] = br - ei, d[i + 7] = bi + er;
  }
  for (int half = 4; half < n_; half <<= 1) {
    const double* w = reinterpret_cast<const double*>(staged_.data() + half);
    for (int block = 0; block < n_; block += 2 * half) {
      double* a = d + 2 * block;
      double* b = a + 2 * half;
      for (int j = 0; j < half; ++j) {
        const double wr = w[2 * j], wi = w[2 * j + 1];
        const double br = b[2 * j], bi = b[2 * j + 1];
        const double tr = wr * br - wi * bi, ti = wr * bi + wi * br;
        const double ar = a[2 * j], ai = a[2 * j + 1];
        b[2 * j] = ar - tr;
        b[2 * j + 1] = ai - ti;
        a[2 * j] = ar + tr;
        a[2 * j + 1] = ai + ti;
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
  SpectrumWorkspace workspace;
  if (!ColumnSpectrum(values, count, workspace)) return Spectrum{0, {}, {}, false};
  return std::move(workspace.spectrum);
}

bool ColumnSpectrum(const double* values, int count, SpectrumWorkspace& workspace) {
  const int n = FftSizeFor(count);
  if (!workspace.plan || workspace.spectrum.fftSize != n) {
    // All of a new size or nothing: the workspace stays whole if one fails.
    SpectrumWorkspace fresh;
    try {
      fresh.plan = std::make_unique<FftPlan>(n);
      fresh.buffer.resize(static_cast<size_t>(n));
      fresh.spectrum.x.resize(static_cast<size_t>(n / 2));
      fresh.spectrum.y.resize(static_cast<size_t>(n / 2));
    } catch (const std::bad_alloc&) {
      return false;
    }
    fresh.spectrum.fftSize = n;
    workspace = std::move(fresh);
  }
  std::vector<Complex>& buffer = workspace.buffer;
  Spectrum& s = workspace.spectrum;
  std::fill(buffer.begin(), buffer.end(), Complex());
  for (int i = 0; i < count; ++i) buffer[i] = values[i];
  workspace.plan->Transform(buffer.data());
  const int half = n / 2;
  double top = 1.0;
  for (int k = 1; k <= half; ++k) {
    const double m = std::abs(buffer[k]);
    top = std::max(top, m);
    s.x[k - 1] = k;
    s.y[k - 1] = m;
  }
  for (double& y : s.y) y /= top;
  return true;
}

}  // namespace analysis
