// Process-wide values the viewer's threads publish and read (the open
// device, the acquisition flags) and the one event-loop helper.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include <vornc/vornc.h>

extern bool g_libraryInitialized;
extern ZUN_DEVICE g_deviceHandle;
extern std::atomic<bool> g_deviceOpen;  // set by the property thread, read by the window and board threads
extern int32_t g_openCameraIndex;
extern QString g_openCameraName;
extern int32_t g_boardLoaded;
extern int32_t g_openEntryIndex;
extern int32_t g_openDeviceKind;
extern bool whiteBalanceModel;
extern bool whiteBalanceEditable;
extern std::atomic<bool> g_imageSwitchPending;
extern std::atomic<bool> g_sizeEventsEnabled;
extern std::atomic<bool> g_grabbing;
extern std::atomic<bool> g_appClosing;
extern std::atomic<bool> g_pollingEnabled;
// Cleared while a table transfer lasts: the camera panel ignores feature events then.
extern std::atomic<bool> g_featureEventsEnabled;

// The settings values the device thread reads when it opens a device and
// its board-event handlers read when a board reports: they live here, with
// their readers, and the settings store loads and saves them; a change made
// by the preferences dialog applies at the next open.
extern bool bCrcHappenStopStream;
extern bool bSupportCoaXPress12;
extern bool bSupportCoaXPressCommTag;
extern uint32_t nCoaxPressControlPacketMaxSize;
extern uint32_t nCoaxPressStreamPacketMaxSize;
extern int clHeartbeatTimeOut;
extern int gvHeartbeatTimeOut;

// Runs the GUI event loop once, unless a call of it is already under way.
void processUiEvents();
// Waits in 1 ms sleeps that keep the GUI's events flowing until `done`.
template <typename F>
void waitWithEvents(F&& done);

#include <QThread>
template <typename F>
void waitWithEvents(F&& done) {
  while (!done()) {
    processUiEvents();
    QThread::msleep(1);
  }
}
