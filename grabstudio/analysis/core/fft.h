// Radix-2 FFT of the FFT window and the column spectrum it plots: the column
// zero-padded to a power of two, the magnitudes of bins 1 ... N/2 divided by
// their maximum (or by 1 when all are below 1).
#pragma once

#include <complex>
#include <memory>
#include <vector>

namespace analysis {

using Complex = std::complex<double>;

// Smallest power of two not below count (1 for 0 and 1).
int FftSizeFor(int count);

// Bit-reversal order and twiddles W[k] = exp(-2 pi i k / N), made once per N
// (W[k] as the integer power k of W[1] by binary exponentiation).
class FftPlan {
 public:
  explicit FftPlan(int n);
  int size() const { return n_; }
  // In-place forward transform X[k] = sum x[n] e^(-2 pi i k n / N), unscaled.
  void Transform(Complex* data) const;

 private:
  int n_, log2_;
  std::vector<int> reversed_;
  std::vector<Complex> twiddle_;
  std::vector<Complex> staged_;
};

void FftTransform(Complex* data, int n);
void FftTransformScaled(Complex* data, int n, double scale);

// The plotted spectrum: x = 1 ... N/2, y = |X[k]| / max(1, max |X[k]|).
struct Spectrum {
  int fftSize = 0;
  std::vector<double> x, y;
  bool allocated = true;  // false: the buffers could not be had, nothing was computed
};
// What a window keeps between its spectra: the plan, the sample buffer and the
// plotted spectrum, made again only when the padded size changes.
struct SpectrumWorkspace {
  std::unique_ptr<FftPlan> plan;
  std::vector<Complex> buffer;
  Spectrum spectrum;
};
// Computes into workspace.spectrum. False when the buffers of a new size could
// not be had: nothing was computed, the workspace is as it was, and the next
// call tries again.
bool ColumnSpectrum(const double* values, int count, SpectrumWorkspace& workspace);
Spectrum ColumnSpectrum(const double* values, int count);

}  // namespace analysis
