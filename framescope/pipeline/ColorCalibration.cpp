/*
 * Corrects colours by a matrix and then brightens them by the sRGB curve. ensureLoaded() reads the
 * matrix text and passes it to parse(); until one succeeds, apply() leaves images as they are.
 */
#include "ColorCalibration.h"

#include <QDebug>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cmath>

#include "ImageBuffer.h"
#include "InstallDirectory.h"

const std::array<uint8_t, 256>& ColorCalibration::srgbTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      // Only entry 0 takes the linear branch, since 1/255 already exceeds 0.0031308.
      const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      // The 0.02 keeps entry 255 at 255 should e round to just below 1.
      t[i] = static_cast<uint8_t>(std::floor(255 * e + 0.02));
    }
    return t;
  }();
  return table;
}

bool ColorCalibration::parse(const char* text, int size) {
  const QStringList parts = QString::fromLatin1(text, size).remove(' ').split(',');
  // Any other count leaves the matrix in use unchanged.
  if (parts.size() != 9) return false;
  for (int i = 0; i < 9; ++i) {
    matrix_[i] = parts[i].toInt();
    qInfo("colour matrix %d: %d", i, matrix_[i]);
  }
  return loaded_ = true;
}

bool ColorCalibration::ensureLoaded() {
  if (loaded_) return true;
  const std::string directory = installDirectory("SOFTWARE\\MOLB\\VornLibrary");
  if (directory.empty()) return false;
  QFile file(QString::fromStdString(directory + "\\bin\\colorcal").replace('\\', '/'));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = file.readAll();
  return parse(text.constData(), text.size());
}

void ColorCalibration::apply(ImageBuffer* image) const {
  if (!loaded_ || isImageBufferEmpty(image) || image->depth != 8 || image->channels != 3) return;
  const auto& m = matrix_;
  const auto& curve = srgbTable();
  auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (uint8_t *p = image->data, *end = image->data + image->byteSize; p + 3 <= end; p += 3) {
    const int b = p[0], g = p[1], r = p[2];
    // A factor of 1024 means 1.0. The sum is limited before it indexes the curve, because negative
    // factors or large sums leave 0..255.
    p[2] = curve[clamp((m[0] * r + m[1] * g + m[2] * b) / 1024)];
    p[1] = curve[clamp((m[3] * r + m[4] * g + m[5] * b) / 1024)];
    p[0] = curve[clamp((m[6] * r + m[7] * g + m[8] * b) / 1024)];
  }
}
