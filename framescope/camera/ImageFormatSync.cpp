/*
 * Carries the camera's image size, scan type, pixel format and tap geometry over to the
 * frame-grabber board, and passes board changes back to the viewer. syncBoardImageFormat() picks
 * the handler for a changed camera feature and runs it directly or once the queued board writes
 * are done. The handlers translate the camera's text through tables and set the board through
 * write(), which signals failures to the user. In the other direction onBoardParamChanged()
 * forwards each changed board parameter and announces those that affect the image layout.
 */
#include "ImageFormatSync.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "PropertyThread.h"
#include "ViewerGlobals.h"
#include "ZunFeatureStruct.h"
#include "ZunFrameGrabber.h"

namespace {

// The panel's texts keep the panel's translation context.
QString panelText(const char* text) { return QCoreApplication::translate("QtCameraProperty", text); }

// Each handler checks this again, because a handler waiting for queued writes may run after the
// board has been closed.
bool boardReady() { return currentFrameGrabber && currentFrameGrabber->isOpen(); }

// The camera's text feature, empty when it cannot be read.
QString cameraText(const char* name) {
  ZUN_FEATURE f = nullptr;
  if (ZunDevAllocFeature(g_deviceHandle, name, &f) != 0) return {};
  char text[64];
  uint32_t size = sizeof text;
  // The feature is freed before the result is examined, so it is released on failure as well.
  const bool ok = ZunFeatureToString(f, text, &size) == 0;
  ZunDevFreeFeature(f);
  return ok ? QString::fromLatin1(text) : QString();
}

// The numbers are positions in the board's item lists and must follow their order.
struct PixelFormatRow {
  const char* name;
  int dataFormat, imageType, bayer;  // bayer -1: not written
};

// Searched in order; the first name found in the camera's text wins.
const PixelFormatRow kPixelFormats[] = {
    {"Mono8", 0, 0, -1},     {"BayerBG8", 0, 1, 0},   {"BayerRG8", 0, 1, 1},   {"BayerGB8", 0, 1, 2},
    {"BayerGR8", 0, 1, 3},   {"Mono10", 1, 0, -1},    {"BayerBG10", 1, 1, 0},  {"BayerRG10", 1, 1, 1},
    {"BayerGB10", 1, 1, 2},  {"BayerGR10", 1, 1, 3},  {"Mono12", 2, 0, -1},    {"BayerBG12", 2, 1, 0},
    {"BayerRG12", 2, 1, 1},  {"BayerGB12", 2, 1, 2},  {"BayerGR12", 2, 1, 3},  {"Mono14", 3, 0, -1},
    {"BayerBG14", 3, 1, 0},  {"BayerRG14", 3, 1, 1},  {"BayerGB14", 3, 1, 2},  {"BayerGR14", 3, 1, 3},
    {"Mono16", 4, 0, -1},    {"BayerBG16", 4, 1, 0},  {"BayerRG16", 4, 1, 1},  {"BayerGB16", 4, 1, 2},
    {"BayerGR16", 4, 1, 3},  {"RGB8", 0, 2, -1},      {"RGB10", 1, 2, -1},     {"RGB12", 2, 2, -1},
    {"RGB14", 3, 2, -1},     {"RGB16", 4, 2, -1},     {"RGBA8", 0, 3, -1},     {"RGBA10", 1, 3, -1},
    {"RGBA12", 2, 3, -1},    {"RGBA14", 3, 3, -1},    {"RGBA16", 4, 3, -1},    {"BGR8", 0, 4, -1},
    {"BGR10", 1, 4, -1},     {"BGR12", 2, 4, -1},     {"BGR14", 3, 4, -1},     {"BGR16", 4, 4, -1},
    {"BGRA8", 0, 5, -1},     {"BGRA10", 1, 5, -1},    {"BGRA12", 2, 5, -1},    {"BGRA14", 3, 5, -1},
    {"BGRA16", 4, 5, -1},    {"YUV422_8", 0, 6, -1},
};

}  // namespace

// Names are without the "Geometry_" prefix, followed by the positions of tap number and
// arrangement. The tap position is not a count: "8X" has 4 and "10X" has 5.
const TapGeometryRow kTapGeometries[] = {
    {"1X10", 5, 0}, {"10X", 5, 1}, {"10XR", 5, 2}, {"2X5", 5, 3}, {"5X_2Y", 5, 4},
    {"1X8", 4, 0}, {"8X", 4, 1}, {"8XR", 4, 2}, {"4X4", 4, 3}, {"4X2E", 4, 4}, {"2X4", 4, 5}, {"4X_2Y", 4, 6},
    {"1X4", 3, 0}, {"4X", 3, 1}, {"4XR", 3, 2}, {"2X2", 3, 3}, {"2X2E", 3, 4}, {"1X2E_1Y2E", 3, 5}, {"2X_2Y", 3, 6},
    {"1X3", 2, 0},
    {"1X2", 1, 0}, {"2X", 1, 1}, {"2XR", 1, 2}, {"2XE", 1, 3}, {"1X_1Y2", 1, 4}, {"1X_1Y2E", 1, 5}, {"1X_2YE", 1, 6},
    {"2XM", 1, 7},
    {"1X", 0, 0},
};

const std::vector<TapGeometryRow>& tapGeometryRows() {
  static const std::vector<TapGeometryRow> rows(std::begin(kTapGeometries), std::end(kTapGeometries));
  return rows;
}

// False means only that the board lacks the parameter. A refused write is signalled to the user
// and still gives true. The caller must have made sure that there is a current board.
bool ImageFormatSync::write(uint32_t id, int value, const char* failure) {
  ZunBoardParam* p = currentFrameGrabber->findParamById(static_cast<int>(id));
  if (!p) return false;
  if (!currentFrameGrabber->setParamValue(p->displayName(), value)) emit signal_command_status(panelText(failure), 1);
  return true;
}

// Warns when the camera's configured link count differs from the number connected. With 4 links
// the text must contain "X4", in either case; a configuration ending in "X2" brings up the
// message. An unreadable configuration is passed over silently.
void ImageFormatSync::DetermineCxpLineIsEqual(int links) {
  if (!currentFrameGrabber || (!currentFrameGrabber->isOpen() && !g_deviceOpen) || currentFrameGrabber->kind() != 2)
    return;
  char text[64];
  uint32_t size = sizeof text;
  if (ZunDevToString(g_deviceHandle, "ConnectionConfig", text, &size) != 0) return;
  const QString config = QString::fromLatin1(text);
  if (config.contains(QStringLiteral("X%1").arg(links), Qt::CaseInsensitive)) return;
  const QString message = LanguageType != 0
                              ? panelText("Camera connection configuration is ") + config +
                                    QString::asprintf(", but only %d channels is connected", links)
                              : panelText("相机连接配置是 ") + config + QString::fromUtf8(",但是只连接到了 %1 通道").arg(links);
  emit signal_command_status(message, 1);
}

// The result is true in every case, even if a handler fails, since the handler may not have run
// yet; failed writes are reported by signal. The value is captured by copy because the handler can
// outlive this call.
bool ImageFormatSync::syncBoardImageFormat(const QString& name, const QVariant& value) {
  if (!g_sizeEventsEnabled) return true;
  if (!currentFrameGrabber || currentFrameGrabber->kind() == 0 || !currentFrameGrabber->isOpen()) return true;
  using Sync = bool (ImageFormatSync::*)(const QVariant&);
  Sync sync = nullptr;
  if (name == QLatin1String("Width"))
    sync = &ImageFormatSync::syncBoardWidth;
  else if (name == QLatin1String("Height"))
    sync = &ImageFormatSync::syncBoardHeight;
  else if (name == QLatin1String("PixelFormat"))
    sync = &ImageFormatSync::syncBoardPixelFormat;
  else if (name == QLatin1String("DeviceTapGeometry"))
    sync = &ImageFormatSync::syncBoardTapGeometry;
  else if (name == QLatin1String("DeviceScanType"))
    sync = &ImageFormatSync::syncBoardScanType;
  if (!sync) return true;
  // These writes are made here, on the GUI thread: they wait for the user's
  // board writes queued on the property thread, and so also come after them.
  if (thread_)
    thread_->whenBoardWritesDone(this, [this, sync, value] { (this->*sync)(value); });
  else
    (this->*sync)(value);
  return true;
}

bool ImageFormatSync::syncBoardWidth(const QVariant& value) {
  if (!boardReady()) return false;
  const int width = value.toInt();
  // A value that cannot be converted becomes 0, so it is skipped here too.
  if (width == 0 || width == 1) return true;
  return write(VRN_IMAGE_WIDTH, width, "Set image width failure");
}

// A height of 1 is passed on only when the camera reports area scan. If its scan type cannot be
// read, the text is empty and the camera is treated as not being area scan.
bool ImageFormatSync::syncBoardHeight(const QVariant& value) {
  if (!boardReady()) return false;
  const QString scan = cameraText("DeviceScanType");
  const bool area = !scan.contains(QLatin1String("LineScan")) && scan.contains(QLatin1String("AreaScan"));
  const int height = value.toInt();
  if (height == 0 || (!area && height == 1)) return true;
  return write(VRN_IMAGE_HEIGHT, height, "Set image height failure");
}

// Text naming neither scan type writes nothing and still counts as handled.
bool ImageFormatSync::syncBoardScanType(const QVariant& value) {
  if (!boardReady() || !currentFrameGrabber->findParamById(static_cast<int>(VRN_SCAN_TYPE))) return false;
  const QString text = value.toString();
  if (text.contains(QLatin1String("LineScan")))
    write(VRN_SCAN_TYPE, 0, "Set scan type failure");
  else if (text.contains(QLatin1String("AreaScan")))
    write(VRN_SCAN_TYPE, 1, "Set scan type failure");
  return true;
}

bool ImageFormatSync::syncBoardPixelFormat(const QVariant& value) {
  if (!boardReady()) return false;
  // All three parameters must exist before the first write, so that a board lacking one is not
  // left with half a format.
  for (uint32_t id : {VRN_DATA_FORMAT, VRN_IMAGE_TYPE, VRN_BAYER_PATTERN})
    if (!currentFrameGrabber->findParamById(static_cast<int>(id))) return false;
  const QString text = value.toString();
  for (const PixelFormatRow& row : kPixelFormats) {
    // The name may be just part of the camera's text, so a suffix does no harm: "BayerRG10Packed"
    // matches "BayerRG10" and writes data format 1, image type 1 and pattern 1.
    if (!text.contains(QLatin1String(row.name))) continue;
    write(VRN_DATA_FORMAT, row.dataFormat, "Set data format failure");
    write(VRN_IMAGE_TYPE, row.imageType, "Set image type failure");
    // The pattern goes last because a change of image type can rebuild the Bayer list and reset
    // the pattern, as the USB board's rule does.
    if (row.bayer >= 0) write(VRN_BAYER_PATTERN, row.bayer, "Set bayer failure");
    break;
  }
  return true;
}

// The whole text is compared, so "1X" does not match "Geometry_1X2". An ending of "_1Y" is
// optional: "Geometry_1X2" and "Geometry_1X2_1Y" both match "1X2".
bool ImageFormatSync::matchesTapGeometry(const QString& cameraText, const QString& name) {
  return cameraText == QLatin1String("Geometry_") + name || cameraText == QLatin1String("Geometry_") + name + QLatin1String("_1Y");
}

bool ImageFormatSync::syncBoardTapGeometry(const QVariant& value) {
  if (!boardReady()) return false;
  for (uint32_t id : {VRN_IMAGE_TYPE, VRN_TAP_NUMBER, VRN_TAP_ARRANGEMENT})
    if (!currentFrameGrabber->findParamById(static_cast<int>(id))) return false;
  const QString text = value.toString();
  // Boards of kind 2 have their tap number left alone; only the arrangement is chosen, 1 for
  // "1X_2YE" and 0 for any other geometry.
  if (currentFrameGrabber->kind() == 2) {
    write(VRN_TAP_ARRANGEMENT, matchesTapGeometry(text, QStringLiteral("1X_2YE")) ? 1 : 0,
          "Set cxp tap arrangement failure");
    return true;
  }
  for (const TapGeometryRow& row : kTapGeometries) {
    if (!matchesTapGeometry(text, QLatin1String(row.name))) continue;
    int taps = row.taps, arrangement = row.arrangement;
    const int type = currentFrameGrabber->findParamById(static_cast<int>(VRN_IMAGE_TYPE))->value;
    // For image types 2 and 4, the RGB and BGR rows above, the first three ten-tap geometries use
    // tap position 2 with arrangement 0. "Geometry_10X" thus gives 2 and 0 instead of 5 and 1,
    // which is why the image type has to be up to date on the board first.
    if (taps == 5 && row.arrangement <= 2 && (type == 2 || type == 4)) {
      taps = 2;
      arrangement = 0;
    }
    // The tap number is written first, since its change can refill the arrangement list and would
    // replace an arrangement set earlier.
    write(VRN_TAP_NUMBER, taps, "Set tap number failure");
    write(VRN_TAP_ARRANGEMENT, arrangement, "Set tap arrangement failure");
    break;
  }
  return true;
}

// The context must be the ImageFormatSync object itself, since it is cast back without a check of
// its type.
void ImageFormatSync::onBoardParamChanged(void* context, ZunBoardParam* param) {
  auto* self = static_cast<ImageFormatSync*>(context);
  if (!param || !self) return;
  ZunFeatureStruct record;
  boardParamToFeature(param, record);
  QVariant v;
  setFeatureStructVariant(v, record);
  if (self->thread_) emit self->thread_->signal_update_boardProperty(v);
  switch (static_cast<uint32_t>(param->id())) {
    case VRN_IMAGE_WIDTH: case VRN_IMAGE_HEIGHT: case VRN_DATA_FORMAT: case VRN_IMAGE_TYPE: case VRN_BAYER_PATTERN:
      if (g_sizeEventsEnabled) {
        // The flag is set before the signal, because directly connected slots run inside the emit
        // and would otherwise still see the old state.
        g_imageSwitchPending = true;
        emit self->signal_Image_Switch_sizeAndType();
      }
      break;
    default: break;
  }
}
