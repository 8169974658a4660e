// The record that the board's callbacks, the processing thread and the
// user-interface thread share during a grab, with the frame hand-over ring.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "Grabcore.h"
#include "circle_buffer.h"

namespace grabstudio {

class ImageSaver;
class NoticeTarget;
class VideoRecorder;
struct ImageBuffer;
struct PixelCaptureSettings;

using GrabClock = std::chrono::steady_clock;

// Facts of the open board and program-wide tool flags that the workers read.
struct BoardFacts {
  std::atomic<bool> isCoaXPressBoard{false};
  std::atomic<bool> boardChangedNotice{false};
  std::atomic<bool> hasPort1{false};
  std::atomic<uint8_t> fpgaFirmwareType{0};
  std::atomic<bool> imageMemoryReady{false};
  std::atomic<bool> largeFrame{false};
};

struct GrabContext {
  GrabContext();
  GrabContext(const GrabContext&) = delete;
  GrabContext& operator=(const GrabContext&) = delete;
  ~GrabContext();

  // Starts the processing thread; false when one exists or it cannot start.
  bool StartProcessing();
  // Ends the processing thread; `pump` runs the caller's messages while it
  // waits (the default sleeps a millisecond). One caller stops and joins; a
  // call while another is under way (from a message of its pump, say) only
  // waits until the thread has ended.
  bool StopProcessing(const std::function<void()>& pump = {});

  VORN_BOARD_HANDLE board = VORN_INVALID_HANDLE;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<int> ended{1};
  std::atomic<int> run{0};
  const std::atomic<int>* displayTime = nullptr;
  int counter = 0;
  NoticeTarget* imageWindow = nullptr;
  const std::atomic<int>* imagePainting = nullptr;  // the image window's `painting` flag
  int paintPeriod = 1, processedPeriod = 10, profilePeriod = 4, roiPeriod = 2, statusPeriod = 2;
  NoticeTarget* frameWindow = nullptr;
  std::atomic<double> frameRate{0.0};
  std::atomic<double> lineRate{0.0};
  std::atomic<int> lastStatus{-1};
  CircleBuffer ring;
  ImageBuffer* image = nullptr;
  std::mutex* imageLock = nullptr;
  ImageSaver* saver = nullptr;
  VideoRecorder* recorder = nullptr;
  const BoardFacts* facts = nullptr;
  PixelCaptureSettings* capture = nullptr;
  // Every accepted uncompressed frame at the board's buffer (set while no grab runs).
  std::function<void(const void* address, uint32_t bytes)> frameTap;
  std::atomic<int> framesGrabbed{0};
  std::atomic<int> framesLost{0};
  GrabClock::time_point lastLostReport{};
  bool lostReported = false;
  std::atomic<int> timedOut{0};
  std::atomic<int> newFrame{0};
  GrabClock::time_point lastAccepted{};
  // Whether the processing thread's last read from the ring succeeded.
  std::atomic<int> frameProcessed{0};

 private:
  void ProcessThreadProc();
};

// The context each registered callback receives.
struct FrameCallbackContext {
  GrabContext* grab = nullptr;
  VORN_BOARD_HANDLE board = VORN_INVALID_HANDLE;
  int bufferIndex = 0;
};

// The board callbacks (signature of the library: one context argument).
void OnFrameReady(void* context);
void OnFrameLost(void* context);
void OnGrabTimeOut(void* context);
void OnGrabStopped(void* context);
void OnCameraConnected(void* context);     // context: the main frame's NoticeTarget
void OnCameraDisconnected(void* context);

// The display pause after a frame: 1.25 x the last paint, 35 ms to 1.5 s.
int ProcessingPauseMs(int displayTimeMs);

// The frame size of the board: 64 bits from the low and high words when the
// low word can be read, else the 32-bit size; 0 when neither answers.
uint64_t ReadBoardFrameSize(VORN_BOARD_HANDLE board);

}  // namespace grabstudio
