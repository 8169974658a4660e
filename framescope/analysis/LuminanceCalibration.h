// The luminance meter's spectral correction: a measured light spectrum read
// from text, resampled onto the fixed wavelength grid by shape-preserving
// cubic (PCHIP) interpolation, normalised to 0 .. 1 and weighted against four
// tabulated response curves. Window-free.
#pragma once

#include <QByteArray>
#include <array>
#include <vector>

inline constexpr int kWavelengthGridCount = 2858;
// Point i of the grid: 380.0 + 0.14 i nm.
std::vector<double> wavelengthGrid();

// End slope from the first (or, taken from the end, the last) two intervals.
double pchipEndSlope(double d0, double d1, double h0, double h1);
// Resamples (x, y) at `query`; x must increase strictly and hold at least
// three points, else the result is false and `out` is left empty.
bool pchipInterpolate(const double* x, const double* y, int n, const double* query, double* out, int count);
double dotProduct(const double* a, const double* b, int n);

// "spectrum.txt": one point per line, wavelength and value separated by the
// first of tab, space or comma found on a line (lines before it without any
// are skipped; later lines without it too); every kept line must split into
// exactly two parts. Lines are read up to 127 characters.
struct Spectrum {
  std::vector<double> x, y;
};
bool parseSpectrum(const QByteArray& text, Spectrum& out);

// S0 / (0.870503224797256 S2 + 0.146857380247662 S1 - 0.111632852373267 S3),
// Sj the dot product of the normalised resampled spectrum with response j.
// NaN when the spectrum cannot be resampled or normalised.
double spectralFactor(const Spectrum& spectrum, const std::array<std::vector<double>, 4>& responses);
