// Process-wide state the acquisition thread, the render thread and the views
// share besides the current frame. Flags written by one thread and polled by
// another are atomics. Acquisition running, geometry changing and watching
// geometry changes are the camera model's g_grabbing, g_imageSwitchPending
// and g_sizeEventsEnabled (ViewerGlobals.h).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

// True at start; cleared when an acquisition starts, set when frames arrive
// and by every forced wake of the render thread, which never clears it.
extern std::atomic<bool> frameAvailable;
// Duration of the last render cycle; paces the acquisition thread's loop.
extern std::atomic<int> lastRenderMilliseconds;
// The view's mirror settings; the acquisition thread mirrors new frames so.
extern std::atomic<bool> frameFlippedX;
extern std::atomic<bool> frameFlippedY;
// Six marker columns drawn by the view; kNoColumnMarker means none.
inline constexpr int kNoColumnMarker = 65535;
extern std::atomic<int> columnMarkers[6];
// CPU mask the camera stream reports; the render thread applies it when valid.
extern std::atomic<uint64_t> cpuAffinityMask;
extern std::atomic<bool> cpuAffinityValid;

// The pixel-shift mode: four shifted frames of such a camera merged into one.
// The camera model sets the camera's two flags when it opens one; the user
// setting "PixelDisSynthesize" is the third. Active with camera and setting.
extern std::atomic<bool> pixelShiftCamera;
extern std::atomic<bool> pixelShiftColour;
extern std::atomic<bool> pixelShiftEnabled;
inline bool pixelShiftActive() { return pixelShiftCamera && pixelShiftEnabled; }

// Pins the calling thread to `mask`; 0 leaves it unchanged.
void setThreadAffinity(uint64_t mask);

// The user's acquisition settings (keys "bAutoBufferCount", "bufferCount",
// "bAutoBoardBufferCount", "boardBufferCount", "ShowUncompleteFrame",
// "bStreamInfinite", "streamTimeOut", "ExtractFrame", "ExtractFrameInterval",
// "bRGBConversion", and the GigE Vision stream's resend and detection-image
// values "streamPacketResendMaxCount" .. "streamDectionImageSavePath"): the
// shell hands them to the acquisition thread (QUIThread::setAcquisitionSettings)
// whenever they are loaded or accepted.
struct GigEStreamSettings {
  int packetResendMaxCount = 3;
  int packetResendTimeoutMs = 4;
  int packetInterTimeoutMs = 20;
  int blockMaxResendPacketCount = 1024;
  int blockMaxWaitPacketCount = 1024;
  int resendWindowSize = 50;
  int detectionImageSaveRate = 0;
  int detectionImageSaveCount = 4000;
  QString detectionImageSavePath = QStringLiteral("C:\\burrDection");
};

struct AcquisitionSettings {
  bool autoBufferCount = true;
  int bufferCount = 3;
  bool autoBoardBufferCount = true;
  int boardBufferCount = 3;
  bool showIncompleteFrames = false;
  bool streamInfinite = false;
  uint32_t streamTimeoutMs = 5000;
  bool extractFrames = false;
  int extractIntervalMs = 0;
  bool rgbConversion = false;
  GigEStreamSettings gigE;
};
