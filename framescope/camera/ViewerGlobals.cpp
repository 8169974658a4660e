/*
 * Defines the process-wide device state and settings with their start values: no device open,
 * indexes at -1, grabbing and polling off, size and feature events on.
 */
#include "ViewerGlobals.h"

#include <QCoreApplication>

bool g_libraryInitialized = false;
ZUN_DEVICE g_deviceHandle = nullptr;
std::atomic<bool> g_deviceOpen{false};
int32_t g_openCameraIndex = -1;
QString g_openCameraName;
int32_t g_boardLoaded = 0;
int32_t g_openEntryIndex = -1;
int32_t g_openDeviceKind = 0;
bool whiteBalanceModel = false;
bool whiteBalanceEditable = false;
std::atomic<bool> g_imageSwitchPending{false};
std::atomic<bool> g_sizeEventsEnabled{true};
std::atomic<bool> g_grabbing{false};
std::atomic<bool> g_appClosing{false};
std::atomic<bool> g_featureEventsEnabled{true};
std::atomic<bool> g_pollingEnabled{false};
bool bCrcHappenStopStream = true;
bool bSupportCoaXPress12 = true;
bool bSupportCoaXPressCommTag = false;
uint32_t nCoaxPressControlPacketMaxSize = 2048;
uint32_t nCoaxPressStreamPacketMaxSize = 16384;
int clHeartbeatTimeOut = 500;
int gvHeartbeatTimeOut = 3000;

void processUiEvents() {
  static bool running = false;
  // A handler run by processEvents() may land here again; returning at once keeps event loops from
  // nesting, so a nested waitWithEvents() only sleeps and tests its condition.
  if (running) return;
  running = true;
  QCoreApplication::processEvents();
  running = false;
}
