/*
 * Loads the calibration of a camera family and, for colour models, reduces a measured spectrum to
 * one correction factor. ensureCalibration picks the family from the model name and reads files
 * only when it differs from the loaded one. The colour path then parses the spectrum text,
 * resamples it and weights it with response curves stored behind the coefficients. The loaders set
 * the kind last, so a kind other than None means that every step succeeded. Pointers into the
 * coefficient block hold only until the next release or family change.
 */
#include "LuminanceCalibration.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <win32/system.h>

#include "InstallDirectory.h"

std::vector<double> wavelengthGrid() {
  std::vector<double> grid(kWavelengthGridCount);
  // The last point is 380.0 + 0.14 * 2857 = 779.98.
  for (int i = 0; i < kWavelengthGridCount; ++i) grid[i] = 380.0 + 0.14 * i;
  return grid;
}

namespace {
int signOf(double v) { return (v > 0) - (v < 0); }
}  // namespace

// Extends the slopes of two intervals to the outer point, then limits the result to keep the
// curve's shape. It is 0 when it would run against the nearest interval, and at most three times
// that interval's slope when the two disagree: d0 = 1, d1 = -8 and equal widths give 5.5, cut to
// 3.
double pchipEndSlope(double d0, double d1, double h0, double h1) {
  double s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
  if (signOf(s) != signOf(d0)) return 0;
  if (signOf(d0) != signOf(d1) && std::fabs(s) > std::fabs(3 * d0)) return 3 * d0;
  return s;
}

bool pchipInterpolate(const double* x, const double* y, int n, const double* query, double* out, int count) {
  if (n < 3) return false;
  // Written as a negated "greater" so that a NaN fails too; equal neighbours would make a width of
  // 0 and a division by it below.
  for (int k = 0; k + 1 < n; ++k)
    if (!(x[k + 1] > x[k])) return false;
  std::vector<double> h(n - 1), d(n - 1), slope(n);
  for (int k = 0; k + 1 < n; ++k) {
    h[k] = x[k + 1] - x[k];
    d[k] = (y[k + 1] - y[k]) / h[k];
  }
  for (int k = 1; k + 1 < n; ++k) {
    // At a peak, a valley or a flat stretch the slope is 0, so the curve cannot overshoot the
    // points. This also keeps zero slopes out of the divisions below.
    if (signOf(d[k - 1]) * signOf(d[k]) <= 0) {
      slope[k] = 0;
    } else {
      // A weighted harmonic mean, which leans to the flatter side: slopes 1 and 3 over equal
      // widths give 6 / (3 + 1) = 1.5, not 2.
      const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
      slope[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
    }
  }
  slope[0] = pchipEndSlope(d[0], d[1], h[0], h[1]);
  slope[n - 1] = pchipEndSlope(d[n - 2], d[n - 3], h[n - 2], h[n - 3]);
  for (int i = 0; i < count; ++i) {
    const double q = query[i];
    // The last x(k) not above q, held to the first and last intervals.
    int k = static_cast<int>(std::upper_bound(x, x + n, q) - x) - 1;
    // A query at the last x finds index n - 1, which starts no interval, and moves to n - 2.
    // Queries outside the points continue the first or last cubic.
    k = std::clamp(k, 0, n - 2);
    // With these coefficients the cubic meets y[k] at s = 0 and y[k + 1] at s = h[k], with the
    // chosen slopes at both ends.
    const double c2 = (3 * d[k] - 2 * slope[k] - slope[k + 1]) / h[k];
    const double c3 = (slope[k] - 2 * d[k] + slope[k + 1]) / (h[k] * h[k]);
    const double s = q - x[k];
    out[i] = y[k] + s * (slope[k] + s * (c2 + s * c3));
  }
  return true;
}

double dotProduct(const double* a, const double* b, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

bool parseSpectrum(const QByteArray& text, Spectrum& out) {
  out = Spectrum{};
  char separator = 0;
  for (QByteArray line : text.split('\n')) {
    line = line.left(127);
    if (line.endsWith('\r')) line.chop(1);
    if (!separator) {
      // The separators are tried in this order, wherever they stand in the line, and the first
      // match holds for the rest of the text.
      for (char c : {'\t', ' ', ','})
        if (line.contains(c)) {
          separator = c;
          break;
        }
      if (!separator) continue;
    }
    if (!line.contains(separator)) continue;
    const QList<QByteArray> parts = line.split(separator);
    // Doubled separators count: "400", two spaces and "0.5" split into three parts, and the whole
    // text is refused.
    if (parts.size() != 2) return false;
    out.x.push_back(parts[0].trimmed().toDouble());
    out.y.push_back(parts[1].trimmed().toDouble());
  }
  // Text without any points also ends here as true; the minimum of three points in
  // pchipInterpolate turns it down later.
  return true;
}

std::optional<double> spectralFactor(const Spectrum& spectrum, const std::array<std::vector<double>, 4>& responses) {
  const std::vector<double> grid = wavelengthGrid();
  std::vector<double> resampled(grid.size());
  if (spectrum.x.size() != spectrum.y.size() ||
      !pchipInterpolate(spectrum.x.data(), spectrum.y.data(), static_cast<int>(spectrum.x.size()), grid.data(),
                        resampled.data(), kWavelengthGridCount))
    return std::nullopt;
  // dotProduct reads the full grid length, so a shorter curve must be refused first.
  for (const auto& r : responses)
    if (r.size() < grid.size()) return std::nullopt;
  // Moves the lowest value to 0 and the highest to 1: in a spectrum from 2 to 10, a 6 becomes 4 /
  // 8 = 0.5.
  const double low = *std::min_element(resampled.begin(), resampled.end());
  for (double& v : resampled) v -= low;
  const double high = *std::max_element(resampled.begin(), resampled.end());
  for (double& v : resampled) v /= high;  // a constant spectrum gives NaN, as 0 / 0
  double s[4];
  for (int j = 0; j < 4; ++j) s[j] = dotProduct(resampled.data(), responses[j].data(), kWavelengthGridCount);
  return s[0] / (0.870503224797256 * s[2] + 0.146857380247662 * s[1] - 0.111632852373267 * s[3]);
}

namespace {

const char* const kMonochromeModels[] = {"WWZ213M5CL-9M", "WWZ213MCL-9M"};
const char* const kColourModels[] = {"WWZ213M5CL-9C", "WWZ213MCL-9C"};

// Looks for the name anywhere in the model string, so text before or after it does not matter.
bool modelIn(const QByteArray& model, const char* const (&models)[2]) {
  return model.contains(models[0]) || model.contains(models[1]);
}

QString hostFile(const std::string& directory, const char* name) {
  return QString::fromStdString(win32::HostPath(directory + name));
}

// Reads exactly `bytes` into `into`; false on a short read.
bool readAll(QFile& file, void* into, int64_t bytes) { return file.read(static_cast<char*>(into), bytes) == bytes; }

}  // namespace

MeterCalibration::MeterCalibration(std::string directory, CalibrationLayout layout)
    : directory_(std::move(directory)), layout_(layout) {}

std::string MeterCalibration::meterDirectory() { return installDirectory("SOFTWARE\\MOLB\\VornLibrary") + "\\bin\\"; }

// Checks only that the files exist. The colour set needs both of its files, the monochrome set
// just one.
bool MeterCalibration::hasMeterFiles(const std::string& directory) {
  return (QFile::exists(hostFile(directory, "vqdc")) && QFile::exists(hostFile(directory, "spectrum.txt"))) ||
         QFile::exists(hostFile(directory, "gvqdc"));
}

// Swapping with empty vectors gives the memory back, which clear() need not do; the default
// monochrome block takes 151002880 * 8 bytes, about 1.2 GB. The spectral factor keeps its old
// value, so ask kind() first.
void MeterCalibration::releaseCalibration() {
  std::vector<float>().swap(block_);
  for (auto& r : responses_) std::vector<double>().swap(r);
  kind_ = None;
  pointCount_ = 0;
}

// An unknown model returns before anything is touched, so an earlier calibration stays loaded.
bool MeterCalibration::ensureCalibration(const QByteArray& model) {
  const bool mono = modelIn(model, kMonochromeModels);
  if (!mono && !modelIn(model, kColourModels)) return false;
  const Kind family = mono ? Monochrome : Colour;
  if (kind_ == family) return true;
  calibrationChanged = true;
  // Released before loading, so the blocks of two families are never held together.
  releaseCalibration();
  const bool ok = family == Monochrome ? loadMonochrome(win32::HostPath(directory_ + "gvqdc"))
                       : loadColour(win32::HostPath(directory_ + "vqdc"));
  // A loader that fails midway can leave a filled block and a point count behind.
  if (!ok) releaseCalibration();
  return ok;
}

bool MeterCalibration::loadMonochrome(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // The size must match exactly, which turns away a cut or foreign file before the large
  // allocation.
  if (!file.open(QIODevice::ReadOnly) || file.size() != layout_.monochromeBytes()) return false;
  try {
    // Twice the points: the coefficients, then the luminance map, which luminanceMap() finds one
    // point count further on.
    block_.assign(static_cast<size_t>(2 * layout_.monochromePoints), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  pointCount_ = layout_.monochromePoints;
  if (!readAll(file, block_.data(), layout_.monochromeBytes())) return false;
  kind_ = Monochrome;
  spectralFactor_ = 1.0;
  return true;
}

bool MeterCalibration::loadColour(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() != layout_.colourBytes()) return false;
  try {
    // Three coefficient arrays come from the file; the fourth is the luminance map and starts as
    // zeros.
    block_.assign(static_cast<size_t>(4 * layout_.colourPoints), 0.0f);
    for (auto& r : responses_) r.assign(kWavelengthGridCount, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  pointCount_ = layout_.colourPoints;
  // Raw floats in the machine's own byte order. The read leaves the file at the first response
  // curve, so the order of the reads matters.
  if (!readAll(file, block_.data(), 3 * layout_.colourPoints * 4)) return false;
  for (auto& r : responses_)
    if (!readAll(file, r.data(), int64_t{kWavelengthGridCount} * 8)) return false;
  QFile text(hostFile(directory_, "spectrum.txt"));
  Spectrum spectrum;
  if (!text.open(QIODevice::ReadOnly) || !parseSpectrum(text.readAll(), spectrum)) return false;
  // A spectrum that cannot be interpolated fails the calibration.
  const std::optional<double> factor = ::spectralFactor(spectrum, responses_);
  if (!factor) return false;
  kind_ = Colour;
  spectralFactor_ = *factor;
  return true;
}
