/*
 * Holds the process-wide settings values and moves them between memory and the settings store. The
 * table from keys() ties each stored key to its variable and to a default, and
 * loadOrSaveViewerSettings walks that table in either direction. On a load it also calls the
 * caller's hooks at two fixed points, so the order of the table matters. The two stored...Settings
 * functions then pack the current values into the structures that other parts take as copies.
 */
#include "ViewerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <variant>

#include "PipelineState.h"
#include "ZunImageSaverThread.h"

// These are the values in force until the first load. A missing key gives the default in keys()
// instead, and the two can differ: softwareLevel starts at 0 but loads as 1, pixelLen goes from 0
// to 1, and shift and switchType go from 0 to -1.
int ImageType = 0;
int softwareLevel = 0;
int BayerInterMethod = 0;
int ResizeInterMethod = 1;
int pixelLen = 0;
int lengthUnit = 0;
bool stretchImage = false;
int shift = 0;
int switchType = 0;
bool lineProfileCoordinate = true;
bool lineProfileBar = true;
int VideoFrameRate = 30;
bool TifCompression = false;
int TifDpiX = 96;
int TifDpiY = 96;
int JpegQuality = 95;
bool PollingTime = true;
bool FeatureToolTip = false;
bool ExtractFrame = true;
int ExtractFrameInterval = 30;
bool bRGBConversion = false;
bool ShowUncompleteFrame = false;
bool AdaptiveImageColor = false;
bool MeterCircle = false;
int MeterStartX = 10, MeterStartY = 10, MeterSpacingX = 10, MeterSpacingY = 10, MeterOffsetX = 10, MeterOffsetY = 10,
    MeterRadius = 10;
double FocalLength = 80.0;
double WorkingDistance = 1300.0;
namespace {
// The user's pictures folder; on a machine that has none yet, the home folder.
QString picturesFolder() {
  // The folder is tested because writableLocation may name one that does not exist.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}
}  // namespace
// Runs during static initialisation, before main, so it may not depend on an application object.
// The result is also the default for a missing key.
QString SequenceImage = picturesFolder();
QString SequencePrefix = QStringLiteral("Image");
int SequenceBeginNumber = 0;
int SequenceImageCount = 20;
bool bAutoBoardBufferCount = true;
int boardBufferCount = 5;
bool bStreamInfinite = true;
int streamTimeOut = 5000;
int streamPacketResendMaxCount = 3;
int streamPacketResendTimeout = 4;
int streamPacketInterTimeout = 20;
int streamBlockMaxResendPacketCount = 1024;
int streamBlockMaxWaitPacketCount = 1024;
int streamResendWindowSize = 50;
int streamDectionImageSaveCount = 4000;
int streamDectionImageSaveRate = 0;
QString streamDectionImageSavePath = QStringLiteral("C:\\burrDection");
int streamGvActiveLostPacketRate = 50;
bool bStreamGvFrequentRetransmissionMode = true;
bool bAutoBufferCount = true;
int bufferCount = 5;
int DenoiseThreshold = 0;
bool PixelDisSynthesize = false;
double NominalExposure = 42000.0;

// The six values from here on have no row in keys(), so loading and saving leave them alone.
bool hideDebugFeatures = true;
int currentExposureTime = 42000;
bool g_viewerBusy = false;
bool g_closingRequested = false;
bool g_startedFromView = false;
bool g_modelNameFlag = false;

const char* const kApplicationTitle = "Framescope";
const char* const kLibraryBrand = "VornC";
// The leading space belongs to the text, because the about box joins it directly to the title:
// "Framescope" and " V2.5.8" give "Framescope V2.5.8".
const char* const kVersionText = " V2.5.8";

namespace {

// Unsigned keys other than the two packet sizes are read back as signed numbers.
struct Key {
  const char* name;
  // The pointer's type selects the conversion on a load and the stored type on a save.
  std::variant<int*, uint32_t*, bool*, double*, QString*> value;
  std::variant<int, uint32_t, bool, double, QString> fallback;  // used when the key is missing
};

// Built at the call, so the text defaults are the values' current start values.
std::vector<Key> keys() {
  // Rows are loaded and saved in this order. A new setting needs its variable above and a row
  // here; without the row it is neither saved nor loaded. The u suffix on the two packet sizes
  // selects the uint32_t alternative of the default.
  return {
      {"ImageType", &ImageType, 0},
      {"softwareLevel", &softwareLevel, 1},
      {"BayerInterMethod", &BayerInterMethod, 0},
      {"ResizeInterMethod", &ResizeInterMethod, 1},
      {"pixelLen", &pixelLen, 1},
      {"uint", &lengthUnit, 0},
      {"stretchImage", &stretchImage, false},
      {"shift", &shift, -1},
      {"switchType", &switchType, -1},
      {"lineProfileCoordinate", &lineProfileCoordinate, true},
      {"lineProfileBar", &lineProfileBar, true},
      {"VideoFrameRate", &VideoFrameRate, 30},
      {"TifCompression", &TifCompression, false},
      {"TifDpiX", &TifDpiX, 96},
      {"TifDpiY", &TifDpiY, 96},
      {"JpegQuality", &JpegQuality, 95},
      {"LanguageType", &LanguageType, 1},
      {"PollingTime", &PollingTime, true},
      {"FeatureToolTip", &FeatureToolTip, false},
      {"ExtractFrame", &ExtractFrame, true},
      {"ExtractFrameInterval", &ExtractFrameInterval, 30},
      {"bRGBConversion", &bRGBConversion, false},
      {"ShowUncompleteFrame", &ShowUncompleteFrame, false},
      {"AdaptiveImageColor", &AdaptiveImageColor, false},
      {"MeterCircle", &MeterCircle, false},
      {"MeterStartX", &MeterStartX, 10},
      {"MeterStartY", &MeterStartY, 10},
      {"MeterSpacingX", &MeterSpacingX, 10},
      {"MeterSpacingY", &MeterSpacingY, 10},
      {"MeterOffsetX", &MeterOffsetX, 10},
      {"MeterOffsetY", &MeterOffsetY, 10},
      {"MeterRadius", &MeterRadius, 10},
      {"FocalLength", &FocalLength, 80.0},
      {"WorkingDistance", &WorkingDistance, 1300.0},
      {"SequenceImage", &SequenceImage, SequenceImage},
      {"SequencePrefix", &SequencePrefix, QStringLiteral("Image")},
      {"SequenceBeginNumber", &SequenceBeginNumber, 0},
      {"SequenceImageCount", &SequenceImageCount, 20},
      {"bAutoBoardBufferCount", &bAutoBoardBufferCount, true},
      {"boardBufferCount", &boardBufferCount, 5},
      {"bCrcHappenStopStream", &bCrcHappenStopStream, true},
      {"bSupportCoaXPress12", &bSupportCoaXPress12, true},
      {"bSupportCoaXPressCommTag", &bSupportCoaXPressCommTag, false},
      {"nCoaxPressControlPacketMaxSize", &nCoaxPressControlPacketMaxSize, 2048u},
      {"nCoaxPressStreamPacketMaxSize", &nCoaxPressStreamPacketMaxSize, 16384u},
      {"clHeartbeatTimeOut", &clHeartbeatTimeOut, 500},
      {"gvHeartbeatTimeOut", &gvHeartbeatTimeOut, 3000},
      {"bStreamInfinite", &bStreamInfinite, true},
      {"streamTimeOut", &streamTimeOut, 5000},
      {"streamPacketResendMaxCount", &streamPacketResendMaxCount, 3},
      {"streamPacketResendTimeout", &streamPacketResendTimeout, 4},
      {"streamPacketInterTimeout", &streamPacketInterTimeout, 20},
      {"streamBlockMaxResendPacketCount", &streamBlockMaxResendPacketCount, 1024},
      {"streamBlockMaxWaitPacketCount", &streamBlockMaxWaitPacketCount, 1024},
      {"streamResendWindowSize", &streamResendWindowSize, 50},
      {"streamDectionImageSaveCount", &streamDectionImageSaveCount, 4000},
      {"streamDectionImageSaveRate", &streamDectionImageSaveRate, 0},
      {"streamDectionImageSavePath", &streamDectionImageSavePath, streamDectionImageSavePath},
      {"streamGvActiveLostPacketRate", &streamGvActiveLostPacketRate, 50},
      {"bStreamGvFrequentRetransmissionMode", &bStreamGvFrequentRetransmissionMode, true},
      {"bAutoBufferCount", &bAutoBufferCount, true},
      {"bufferCount", &bufferCount, 5},
      {"DenoiseThreshold", &DenoiseThreshold, 0},
      {"PixelDisSynthesize", &PixelDisSynthesize, false},
  };
}

// Unpacks the variant into a QVariant of the same type, the form in which QSettings::value takes
// its default.
QVariant fallbackVariant(const Key& k) {
  return std::visit([](const auto& v) { return QVariant::fromValue(v); }, k.fallback);
}

}  // namespace

// Stands outside the unnamed namespace, since Q_INIT_RESOURCE cannot be used inside a namespace.
void initViewerResources() {
  Q_INIT_RESOURCE(framescope);
  Q_INIT_RESOURCE(framescope_language);
}

// One loop serves both directions, so loading and saving cannot disagree about names or variables.
// NominalExposure is not in the table and goes to its own file at the end.
void loadOrSaveViewerSettings(bool load, bool meterFiles, const SettingsHooks& hooks) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VornC"), QStringLiteral("Param"));
  for (const Key& k : keys()) {
    const QString key = QString::fromLatin1(k.name);
    if (load) {
      // The default is used only when the key is absent. A stored text that is no number still
      // counts as present, and toInt turns it into 0.
      const QVariant v = store.value(key, fallbackVariant(k));
      // The lambda is instantiated once per pointer type, and if constexpr keeps just the branch
      // that fits, as assigning a QString to an int would not compile. The final else serves int.
      std::visit(
          [&](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>) *target = v.toString();
            else if constexpr (std::is_same_v<T, bool>) *target = v.toBool();
            else if constexpr (std::is_same_v<T, double>) *target = v.toDouble();
            else if constexpr (std::is_same_v<T, uint32_t>) *target = v.toUInt();
            else *target = v.toInt();
          },
          k.value);
      // Each hook runs as soon as its own key is loaded. At this point lineProfileBar is new, but
      // later rows such as VideoFrameRate still hold their earlier values, so a hook may rely only
      // on rows up to its own.
      if (key == QLatin1String("lineProfileBar") && hooks.afterProfileBar) hooks.afterProfileBar(hooks.context);
      if (key == QLatin1String("WorkingDistance") && hooks.afterWorkingDistance) hooks.afterWorkingDistance(hooks.context);
    } else {
      // Saving runs no hooks and writes every row, including values that equal their defaults.
      // QSettings writes pending changes out when store is destroyed.
      std::visit([&](auto* source) { store.setValue(key, QVariant::fromValue(*source)); }, k.value);
    }
  }
  // The render thread divides by the threshold's square: only the range the
  // dialog offers is taken from the store.
  if (load) DenoiseThreshold = std::clamp(DenoiseThreshold, kDenoiseThresholdMin, kDenoiseThresholdMax);
  // Returning here leaves NominalExposure unchanged on a load and imeter.ini untouched on a save.
  if (!meterFiles) return;
  // The name has no folder, so the file is looked up in the current working directory.
  QSettings meter(QStringLiteral("imeter.ini"), QSettings::IniFormat);
  // The default is the present value, so a file without the key changes nothing.
  if (load)
    NominalExposure = meter.value(QStringLiteral("NominalExposure"), NominalExposure).toDouble();
  else
    meter.setValue(QStringLiteral("NominalExposure"), NominalExposure);
}

// Returns a snapshot: a later change to a setting reaches the holder only through a new call.
AcquisitionSettings storedAcquisitionSettings() {
  AcquisitionSettings s;
  s.autoBufferCount = bAutoBufferCount;
  s.bufferCount = bufferCount;
  s.autoBoardBufferCount = bAutoBoardBufferCount;
  s.boardBufferCount = boardBufferCount;
  s.showIncompleteFrames = ShowUncompleteFrame;
  s.streamInfinite = bStreamInfinite;
  // A negative time-out becomes 0 before the cast; -1 would otherwise turn into 4294967295.
  s.streamTimeoutMs = static_cast<uint32_t>(std::max(streamTimeOut, 0));
  s.extractFrames = ExtractFrame;
  s.extractIntervalMs = ExtractFrameInterval;
  s.rgbConversion = bRGBConversion;
  // The members are filled by position, so this list must follow their declaration order in the
  // structure. The save rate comes before the save count here, the reverse of their order above.
  s.gigE = {streamPacketResendMaxCount,      streamPacketResendTimeout,     streamPacketInterTimeout,
            streamBlockMaxResendPacketCount, streamBlockMaxWaitPacketCount, streamResendWindowSize,
            streamDectionImageSaveRate,      streamDectionImageSaveCount,   streamDectionImageSavePath};
  return s;
}

// Starts from a copy of base, so fields not assigned below keep the caller's values.
SaverSettings storedSaverSettings(const SaverSettings& base) {
  SaverSettings s = base;
  s.tifCompression = TifCompression;
  s.tifDpiX = TifDpiX;
  s.tifDpiY = TifDpiY;
  s.jpegQuality = JpegQuality;
  s.denoiseThreshold = DenoiseThreshold;
  s.bayerInterMethod = BayerInterMethod;
  // With the debug features shown the Bayer choices pick one channel of the mosaic.
  s.debugMode = !hideDebugFeatures;
  return s;
}
