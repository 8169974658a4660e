/*
 * Compares what the camera reports with what the board is set to, and words each disagreement as
 * the setting to change on the board. Each check reads both sides through the FormatSource,
 * returns true when they agree and adds at most one line to lines_; validateAll runs the five in
 * turn and the caller then reads lines(). The pixel-format table holds board values that also
 * index the text tables, so the tables have to change together. The validator keeps a reference to
 * its source, which must outlive it.
 */
#include "FormatValidation.h"

#include <QCoreApplication>

#include <GrabcoreParams.h>

#include "ImageFormatSync.h"

namespace {

// Indexed by PixelRow::dataFormat, so the order is the board's own numbering: data format 2 reads
// "12-bit".
const char* const kDepths[] = {"8-bit", "10-bit", "12-bit", "14-bit", "16-bit"};
// Indexed by PixelRow::bayer, again in the board's numbering: the BayerRG rows hold 1 and so read
// "RGGB".
const char* const kPatterns[] = {"BGGR", "RGGB", "GBRG", "GRBG"};

// One row of the pixel-format table; dataFormat -1 marks a format the boards refuse.
struct PixelRow {
  const char* name;
  int dataFormat;
  int imageType;
  int bayer;             // -1: not compared
  // Null in the refused and the Bayer rows; rowMessage returns before it reaches this field for
  // both.
  const char* typeText;  // the image type the message names
};

// Searched from the top for the first name contained in the camera's text;
// packed rows stand before the rows their names begin with.
const PixelRow kPixelRows[] = {
    {"Mono8", 0, 0, -1, "Monochrome"}, {"Mono8Packed", 0, 0, -1, "Monochrome"},
    {"BayerBG8", 0, 1, 0, nullptr}, {"BayerRG8", 0, 1, 1, nullptr}, {"BayerGB8", 0, 1, 2, nullptr},
    {"BayerGR8", 0, 1, 3, nullptr},
    {"Mono10Packed", -1, 0, -1, nullptr}, {"BayerGR10Packed", -1, 0, -1, nullptr},
    {"BayerRG10Packed", -1, 0, -1, nullptr}, {"BayerGB10Packed", -1, 0, -1, nullptr},
    {"BayerBG10Packed", -1, 0, -1, nullptr},
    {"Mono10", 1, 0, -1, "Monochrome"},
    {"BayerBG10", 1, 1, 0, nullptr}, {"BayerRG10", 1, 1, 1, nullptr}, {"BayerGB10", 1, 1, 2, nullptr},
    {"BayerGR10", 1, 1, 3, nullptr},
    {"Mono12Packed", -1, 0, -1, nullptr},
    {"Mono12", 2, 0, -1, "Monochrome"},
    {"BayerBG12", 2, 1, 0, nullptr}, {"BayerRG12", 2, 1, 1, nullptr}, {"BayerGB12", 2, 1, 2, nullptr},
    {"BayerGR12", 2, 1, 3, nullptr},
    {"Mono14", 3, 0, -1, "Monochrome"},
    {"BayerBG14", 3, 1, 0, nullptr}, {"BayerRG14", 3, 1, 1, nullptr}, {"BayerGB14", 3, 1, 2, nullptr},
    {"BayerGR14", 3, 1, 3, nullptr},
    {"Mono16", 4, 0, -1, "Monochrome"},
    {"BayerBG16", 4, 1, 0, nullptr}, {"BayerRG16", 4, 1, 1, nullptr}, {"BayerGB16", 4, 1, 2, nullptr},
    {"BayerGR16", 4, 1, 3, nullptr},
    {"RGB8", 0, 2, -1, "RGB"}, {"RGB8Packed", 0, 2, -1, "RGB"}, {"RGB10", 1, 2, -1, "RGB"},
    {"RGB12", 2, 2, -1, "RGB"}, {"RGB14", 3, 2, -1, "RGB"}, {"RGB16", 4, 2, -1, "RGB"},
    {"RGBA8", 0, 3, -1, "RGBA"}, {"RGBA10", 1, 3, -1, "RGBA"}, {"RGBA12", 2, 3, -1, "RGBA"},
    {"RGBA14", 3, 3, -1, "RGBA"}, {"RGBA16", 4, 3, -1, "RGBA"},
    {"BGR8", 0, 4, -1, "BGR"}, {"BGR8Packed", 0, 4, -1, "BGR"}, {"BGR10", 1, 4, -1, "BGR"},
    {"BGR12", 2, 4, -1, "BGR"}, {"BGR14", 3, 4, -1, "BGR"}, {"BGR16", 4, 4, -1, "BGR"},
    {"BGRA8", 0, 5, -1, "BGRA"}, {"BGRA10", 1, 5, -1, "BGRA"}, {"BGRA12", 2, 5, -1, "BGRA"},
    {"BGRA14", 3, 5, -1, "BGRA"}, {"BGRA16", 4, 5, -1, "BGRA"},
    {"YUV422_8", 0, 6, -1, "YUV422"},
};

// The order of the cases matters: a refused row's -1 must not index kDepths, and a Bayer row has
// no typeText. The row {"BayerRG12", 2, 1, 1} asks for 12-bit, image type Bayer and pattern RGGB.
QString rowMessage(const PixelRow& r, bool chinese) {
  const QString name = QString::fromLatin1(r.name);
  if (r.dataFormat < 0)
    return chinese ? QString::fromUtf8("采集卡不支持") + name + QString::fromUtf8("类型")
                   : QStringLiteral("The Board don't support ") + name;
  const QString depth = QString::fromLatin1(kDepths[r.dataFormat]);
  if (r.bayer >= 0) {
    const QString pattern = QString::fromLatin1(kPatterns[r.bayer]);
    return chinese ? QString::fromUtf8("请设置数据格式为") + depth + QString::fromUtf8(",图片类型为Bayer,bayer模式为") + pattern
                   : QStringLiteral("please set data format as ") + depth +
                         QStringLiteral(" , image type as Bayer and bayer pattern as ") + pattern;
  }
  const QString type = QString::fromLatin1(r.typeText);
  return chinese ? QString::fromUtf8("请设置数据格式为") + depth + QString::fromUtf8(",图片类型为") + type
                 : QStringLiteral("please set data format as ") + depth + QStringLiteral(" and image type as ") + type;
}

struct CodeRow {
  const char* name;
  uint32_t code;
};
const CodeRow kCodes[] = {
    {"Mono8", 0x00080801},         {"Mono8Packed", 0x00080801},     {"BayerRG8", 0x01080813},
    {"BayerGB8", 0x01080814},      {"BayerBG8", 0x01080815},        {"BayerGR8", 0x01080812},
    {"Mono10", 0x000A1002},        {"BayerGR10", 0x010A1016},       {"BayerRG10", 0x010A1017},
    {"BayerGB10", 0x010A1018},     {"BayerBG10", 0x010A1019},       {"Mono10Packed", 0x000A0C03},
    {"BayerGR10Packed", 0x010A0C1A}, {"BayerRG10Packed", 0x010A0C1B}, {"BayerGB10Packed", 0x010A0C1C},
    {"BayerBG10Packed", 0x010A0C1D}, {"Mono12", 0x000C1004},        {"Mono12Packed", 0x000C0C05},
    {"BayerGR12", 0x010C101E},     {"BayerRG12", 0x010C101F},       {"BayerGB12", 0x010C1020},
    {"BayerBG12", 0x010C1021},     {"BayerGR12Packed", 0x010C0C2C}, {"BayerRG12Packed", 0x010C0C2D},
    {"BayerGB12Packed", 0x010C0C2E}, {"BayerBG12Packed", 0x010C0C2F}, {"Mono14", 0x000E1006},
    {"Mono16", 0x00101007},        {"RGB8", 0x01081808},            {"RGB8Packed", 0x01081808},
    {"RGB10", 0x010A3009},         {"RGB12", 0x010C300A},           {"RGB14", 0x010E300B},
    {"RGB16", 0x0110300C},         {"BGR8", 0x0108180D},            {"BGR8Packed", 0x0108180D},
    {"BGR10", 0x010A300E},         {"BGR12", 0x010C300F},           {"BGR14", 0x010E3010},
    {"BGR16", 0x01103011},         {"YUV422_8", 0x01081022},        {"YUV422_8_UYVY", 0x01081027},
};

}  // namespace

// Needs the whole name to be equal, unlike the containment test of validatePixelFormat, so a name
// cut short by a small buffer gives none.
std::optional<uint32_t> cameraPixelFormatCode(const QString& name) {
  for (const CodeRow& r : kCodes)
    if (name == QLatin1String(r.name)) return r.code;
  return std::nullopt;
}

int viewBayerCode(uint32_t pixelFormatCode) {
  // The GR variant of each Bayer family; RG, GB and BG follow it.
  static const uint32_t kBases[] = {0x01080812, 0x010A0C1A, 0x010A1016, 0x010C0C2C, 0x010C101E};
  // Indexed by the distance from the family's base, in the order GR, RG, GB, BG. BayerRG8 is
  // 0x01080813, 1 above its base, and gives 2 (RGGB); BayerBG8 is 3 above and gives 1 (BGGR). This
  // local table hides the table of names at the top.
  static const int kPatterns[] = {4, 2, 3, 1};
  for (uint32_t base : kBases)
    if (pixelFormatCode >= base && pixelFormatCode - base < 4) return kPatterns[pixelFormatCode - base];
  return 0;
}

// The class is no QObject, so the context is named here; the texts have to be catalogue entries of
// "MainWindow".
QString FormatValidator::tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// Compares whole names, because one geometry's name can begin another's. The arrangement "1X"
// accepts "Geometry_1X" and "Geometry_1X_1Y", but not "Geometry_1X_2YE".
bool FormatValidator::isTapGeometry(const QString& camera, const QString& arrangement) {
  const QString g = QStringLiteral("Geometry_") + arrangement;
  return camera == g || camera == g + QStringLiteral("_1Y");
}

bool FormatValidator::validateScanType() {
  const std::optional<QString> camera = s_.cameraText("DeviceScanType", 64);
  // A camera without this feature has nothing to compare and passes; a board without the parameter
  // fails below.
  if (!camera) return true;
  const std::optional<int> board = s_.boardValue(VRN_SCAN_TYPE);
  if (!board) {
    warn(tr("Get board scan type fail"));
    return false;
  }
  if (camera->contains(QLatin1String("LineScan"))) {
    if (*board == 0) return true;
    warn(tr("Validation fail, please set scan type as Linear"));
    return false;
  }
  if (camera->contains(QLatin1String("AreaScan"))) {
    if (*board == 1) return true;
    warn(tr("Validation fail, please set scan type as Area"));
    return false;
  }
  // A scan type that is neither of the two passes without a line.
  return true;
}

bool FormatValidator::validateImageWidth() {
  const std::optional<int64_t> camera = s_.cameraInt("Width");
  if (!camera) {
    warn(tr("Get camera width fail"));
    return false;
  }
  const std::optional<int> board = s_.boardValue(VRN_IMAGE_WIDTH);
  if (!board) {
    warn(tr("Get board image width fail"));
    return false;
  }
  // Widened to 64 bits, so that a large camera value is not cut before the comparison.
  if (static_cast<int64_t>(*board) == *camera) return true;
  warn(tr("Validation fail, please set image width as ") + QString::number(*camera));
  return false;
}

bool FormatValidator::validateImageHeight() {
  const std::optional<int64_t> camera = s_.cameraInt("Height");
  if (!camera) {
    warn(tr("Get camera height fail"));
    return false;
  }
  // A camera that delivers single lines reports height 1, while the board may gather any number of
  // lines into a frame; so the board's height is not even read.
  if (*camera == 1) return true;
  const std::optional<int> board = s_.boardValue(VRN_IMAGE_HEIGHT);
  if (!board) {
    warn(tr("Get board image height fail"));
    return false;
  }
  if (static_cast<int64_t>(*board) == *camera) return true;
  warn(tr("Validation fail, please set image height as ") + QString::number(*camera));
  return false;
}

bool FormatValidator::validatePixelFormat() {
  const std::optional<QString> camera = s_.cameraText("PixelFormat", 16);
  if (!camera) {
    warn(tr("Get camera pixel format fail"));
    return false;
  }
  // All three are read before the format is known, so a board without a Bayer parameter fails for
  // a monochrome camera too.
  const std::optional<int> format = s_.boardValue(VRN_DATA_FORMAT), type = s_.boardValue(VRN_IMAGE_TYPE),
                           bayer = s_.boardValue(VRN_BAYER_PATTERN);
  if (!format || !type || !bayer) {
    warn(tr(!format ? "Get board data format fail" : !type ? "Get board image type fail" : "Get board bayer pattern failure"));
    return false;
  }
  for (const PixelRow& r : kPixelRows) {
    if (!camera->contains(QLatin1String(r.name))) continue;
    // The first row found in the camera's text decides alone. A refused row fails whatever the
    // board holds, and the Bayer pattern counts only where the row names one.
    if (r.dataFormat >= 0 && *format == r.dataFormat && *type == r.imageType && (r.bayer < 0 || *bayer == r.bayer))
      return true;
    warn(tr("Validation fail,") + rowMessage(r, chinese_));
    return false;
  }
  warn(tr("Validation fail,") + (chinese_ ? QString::fromUtf8("未知的像素格式") : QStringLiteral("pixel format Unknown")));
  return false;
}

// A value that cannot be read, or a geometry that no row names, returns false without a line;
// validateAll then leaves out its success line as well.
bool FormatValidator::validateTapGeometry() {
  const std::optional<QString> camera = s_.cameraText("DeviceTapGeometry", 32);
  const std::optional<int> taps = s_.boardValue(VRN_TAP_NUMBER), arrangement = s_.boardValue(VRN_TAP_ARRANGEMENT);
  if (!camera || !taps || !arrangement) return false;
  // For this board kind only the arrangement is compared; the tap number has to be readable but
  // may hold any value.
  if (s_.boardKind == 2) {
    struct CxpRow {
      const char* arrangement;
      int value;
    };
    for (const CxpRow& r : {CxpRow{"1X_2YE", 1}, CxpRow{"1X_1Y", 0}}) {
      if (!isTapGeometry(*camera, QLatin1String(r.arrangement))) continue;
      if (*arrangement == r.value) return true;
      // The catalogue has no Chinese form of these two lines.
      warn(QStringLiteral("Validation fail,please set tap arrangement as Geometry_") + QLatin1String(r.arrangement));
      return false;
    }
    return false;
  }
  // The board stores the tap number as an index into this list, and the message shows the count: a
  // row with taps 4 asks for 8 taps.
  static const int kTapCounts[] = {1, 2, 3, 4, 8, 10};
  for (const TapGeometryRow& r : tapGeometryRows()) {
    if (!isTapGeometry(*camera, QLatin1String(r.name))) continue;
    if (*taps == r.taps && *arrangement == r.arrangement) return true;
    warn(tr("Validation fail,please set tap number as %1 and tap arrangement as %2")
             .arg(kTapCounts[r.taps])
             .arg(QLatin1String(r.name)));
    return false;
  }
  return false;
}

void FormatValidator::validateAll() {
  bool ok = validateScanType();
  // Each check stands to the left of &&, so it runs even after an earlier failure and the user
  // sees all the warnings in one go.
  ok = validateImageWidth() && ok;
  ok = validateImageHeight() && ok;
  ok = validatePixelFormat() && ok;
  ok = validateTapGeometry() && ok;
  if (ok) lines_.append({tr("Validation success"), 0});
}

bool FormatValidator::isLineScan() const {
  // The board's setting decides when there is one; the camera is asked only if the board has no
  // such parameter, or no board is there.
  if (const std::optional<int> board = s_.boardValue(VRN_SCAN_TYPE)) return *board == 0;
  const std::optional<QString> camera = s_.cameraText("DeviceScanType", 32);
  return camera && camera->contains(QLatin1String("Line"), Qt::CaseInsensitive);
}
