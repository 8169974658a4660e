// The viewer's settings values: one process-wide value per settings key,
// with its start value before main runs, loaded when the main window is
// built and saved when it is destroyed (organisation "VornC", application
// "Param"). Readers read a value at the moment of use; each is one integer,
// flag or double written whole.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include "ViewerGlobals.h"

class QTranslator;
struct AcquisitionSettings;
struct SaverSettings;

extern int ImageType;
extern int softwareLevel;
extern int BayerInterMethod;
extern int ResizeInterMethod;
extern int pixelLen;
// Unit of pixelLen, stored under the key "uint" (a name Qt already takes).
extern int lengthUnit;
extern bool stretchImage;
extern int shift;
extern int switchType;
extern bool lineProfileCoordinate;
extern bool lineProfileBar;
extern int VideoFrameRate;
extern bool TifCompression;
extern int TifDpiX;
extern int TifDpiY;
extern int JpegQuality;
// LanguageType lives with the board models, which read it when built.
extern int LanguageType;
extern bool PollingTime;
extern bool FeatureToolTip;
extern bool ExtractFrame;
extern int ExtractFrameInterval;
extern bool bRGBConversion;
extern bool ShowUncompleteFrame;
extern bool AdaptiveImageColor;
extern bool MeterCircle;
extern int MeterStartX, MeterStartY, MeterSpacingX, MeterSpacingY, MeterOffsetX, MeterOffsetY, MeterRadius;
extern double FocalLength;
extern double WorkingDistance;
extern QString SequenceImage;
extern QString SequencePrefix;
extern int SequenceBeginNumber;
extern int SequenceImageCount;
extern bool bAutoBoardBufferCount;
extern int boardBufferCount;
// bCrcHappenStopStream, the CoaXPress values and the two heartbeat time-outs
// live with the device thread that reads them (ViewerGlobals.h).
extern bool bStreamInfinite;
extern int streamTimeOut;
extern int streamPacketResendMaxCount;
extern int streamPacketResendTimeout;
extern int streamPacketInterTimeout;
extern int streamBlockMaxResendPacketCount;
extern int streamBlockMaxWaitPacketCount;
extern int streamResendWindowSize;
extern int streamDectionImageSaveCount;
extern int streamDectionImageSaveRate;
extern QString streamDectionImageSavePath;
extern int streamGvActiveLostPacketRate;
extern bool bStreamGvFrequentRetransmissionMode;
extern bool bAutoBufferCount;
extern int bufferCount;
extern int DenoiseThreshold;
// The range the Preferences offer; a stored value outside it is read as its nearest end.
constexpr int kDenoiseThresholdMin = 0, kDenoiseThresholdMax = 1000;
extern bool PixelDisSynthesize;
extern double NominalExposure;

// Values of the same records that are not stored.
extern bool hideDebugFeatures;
extern int currentExposureTime;
extern bool g_viewerBusy;
extern bool g_closingRequested;
extern bool g_startedFromView;
extern bool g_modelNameFlag;

// The application title, the camera library brand and the version text.
extern const char* const kApplicationTitle;
extern const char* const kLibraryBrand;
extern const char* const kVersionText;

// Reads (load true) or writes every key of the store; "imeter.ini" follows
// when `meterFiles` says the luminance meter's calibration files exist.
// `afterProfileBar` and `afterWorkingDistance` run at those points of a load.
struct SettingsHooks {
  void (*afterProfileBar)(void* context) = nullptr;
  void (*afterWorkingDistance)(void* context) = nullptr;
  void* context = nullptr;
};
void loadOrSaveViewerSettings(bool load, bool meterFiles, const SettingsHooks& hooks = {});

// The stored values that the acquisition thread and the image saver keep
// copies of (the saver's from `base`, whose other fields stay).
AcquisitionSettings storedAcquisitionSettings();
SaverSettings storedSaverSettings(const SaverSettings& base);

// Registers the viewer's pictures, catalogues and style sheet (linked from a static library).
void initViewerResources();

// The application translator: installed once by main, loaded by the language switch.
QTranslator* applicationTranslator();
