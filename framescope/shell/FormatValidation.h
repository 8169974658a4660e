// The check that camera and board agree on the image format (scan type,
// width, height, pixel format, tap geometry), the line-scan test, and the
// camera pixel-format codes. The checks read through a small source so the
// same rules serve the live devices and the tests.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

struct FormatSource {
  // A camera text feature read into `capacity` characters; none when the camera lacks it.
  std::function<std::optional<QString>(const char* name, int capacity)> cameraText;
  // A camera integer feature; none when the camera lacks it (a failed read gives 0).
  std::function<std::optional<int64_t>(const char* name)> cameraInt;
  // A board parameter's value by identifier; none when the board family lacks it.
  std::function<std::optional<int>(uint32_t id)> boardValue;
  int boardKind = 0;
};

struct FormatLine {
  QString text;
  int level;  // 0 information, 1 warning, 2 error
};

class FormatValidator {
 public:
  FormatValidator(const FormatSource& source, bool chinese) : s_(source), chinese_(chinese) {}

  bool validateScanType();
  bool validateImageWidth();
  bool validateImageHeight();
  bool validatePixelFormat();
  bool validateTapGeometry();
  // All five checks in order, then "Validation success" when every one passed.
  void validateAll();
  bool isLineScan() const;
  const QList<FormatLine>& lines() const { return lines_; }

  static bool isTapGeometry(const QString& camera, const QString& arrangement);

 private:
  void warn(const QString& text) { lines_.append({text, 1}); }
  static QString tr(const char* text);

  const FormatSource& s_;
  bool chinese_;
  QList<FormatLine> lines_;
};

// The 32-bit code of a camera "PixelFormat" name; none for a name outside the table.
std::optional<uint32_t> cameraPixelFormatCode(const QString& name);
// The view's Bayer pattern (0 none, 1 BGGR, 2 RGGB, 3 GBRG, 4 GRBG) of a
// camera pixel-format code; 0 for any code that is no Bayer format.
int viewBayerCode(uint32_t pixelFormatCode);
