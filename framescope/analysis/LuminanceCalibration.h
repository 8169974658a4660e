// The luminance meter's spectral correction: a measured light spectrum read
// from text, resampled onto the fixed wavelength grid by shape-preserving
// cubic (PCHIP) interpolation, normalised to 0 .. 1 and weighted against four
// tabulated response curves. Window-free.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>
#include <array>
#include <optional>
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
// Nothing when the spectrum cannot be resampled (fewer than three points,
// wavelengths not increasing); NaN when a constant one cannot be normalised.
std::optional<double> spectralFactor(const Spectrum& spectrum, const std::array<std::vector<double>, 4>& responses);

// The meter's calibration data below "<Directory>\bin\": "gvqdc" (monochrome:
// one float coefficient per pixel), "vqdc" (colour: three float arrays per
// 2 x 2 cell, then four double response curves over the wavelength grid) and
// "spectrum.txt". Sizes come from the layout, so tests can use small ones.
struct CalibrationLayout {
  int64_t monochromePoints = 151002880;  // 14192 x 10640
  int64_t colourPoints = 37750720;       // 7096 x 5320 cells
  int64_t monochromeBytes() const { return monochromePoints * 4; }
  int64_t colourBytes() const { return colourPoints * 3 * 4 + int64_t{kWavelengthGridCount} * 4 * 8; }
};

class MeterCalibration {
 public:
  enum Kind { None = 0, Monochrome = 1, Colour = 2 };
  // `directory` in the registry's form, ending in a backslash.
  explicit MeterCalibration(std::string directory, CalibrationLayout layout = {});
  static std::string meterDirectory();
  static bool hasMeterFiles(const std::string& directory);

  // True when a calibration for the camera model is loaded (loading it when
  // the family changed); any failure leaves no calibration.
  bool ensureCalibration(const QByteArray& cameraModel);
  void releaseCalibration();

  Kind kind() const { return kind_; }
  int64_t pointCount() const { return pointCount_; }
  // Monochrome: the coefficients; colour: upper-left, pair mean, lower-right arrays.
  const float* coefficients(int array = 0) const { return block_.data() + array * pointCount_; }
  float* luminanceMap() { return block_.data() + (kind_ == Colour ? 3 : 1) * pointCount_; }
  double spectralFactor() const { return spectralFactor_; }
  bool calibrationChanged = false;

 private:
  bool loadColour(const std::string& path);
  bool loadMonochrome(const std::string& path);

  std::string directory_;
  CalibrationLayout layout_;
  Kind kind_ = None;
  int64_t pointCount_ = 0;
  std::vector<float> block_;
  std::array<std::vector<double>, 4> responses_;
  double spectralFactor_ = 1.0;
};
