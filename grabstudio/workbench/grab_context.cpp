/*
 * Moves frames from the board's callbacks to the windows. OnFrameReady passes an accepted frame to
 * the saver, the recorder and the ring, and then raises newFrame. The processing thread polls that
 * flag, pauses for the display, copies the ring's frame into the shared image under imageLock and
 * posts redraw notices. StopProcessing clears run and waits for ended before it joins, so a caller
 * can keep its messages running meanwhile. The other callbacks count, mark or post.
 */
#include "grab_context.h"

#include <algorithm>

#include "GrabcoreParams.h"
#include "image_buffer.h"
#include "image_saver.h"
#include "notices.h"
#include "pixel_capture.h"
#include "video_recorder.h"

namespace grabstudio {
namespace {

using std::chrono::milliseconds;

// A frame within 30 ms of the last accepted one is counted but not copied, unless saving or
// recording is active.
constexpr auto kAcceptGap = milliseconds(30);
constexpr auto kLostReportGap = milliseconds(100);
constexpr auto kHeartbeat = milliseconds(500);
constexpr auto kSlowFrame = milliseconds(300);

void PostTo(NoticeTarget* target, unsigned message, uintptr_t w = 0, intptr_t l = 0) { PostNotice(target, message, w, l); }

// A saver whose queue already covers the images still wanted no longer counts: with 10 remaining
// and 10 queued, the result rests on the recorder alone.
bool SavingActive(const GrabContext& g) {
  if (g.saver && g.saver->remaining() > 0 && g.saver->running() &&
      g.saver->queuedCount() < static_cast<size_t>(g.saver->remaining()))
    return true;
  return g.recorder && g.recorder->running();
}

}  // namespace

// Each word goes through uint32_t so that a set top bit is not sign-extended: high 1 and low
// 0x80000000 give 6442450944.
uint64_t ReadBoardFrameSize(VORN_BOARD_HANDLE board) {
  int low = 0, high = 0;
  if (VornGetInfo(board, VRN_FRAME_SIZE_LOW, &low)) {
    VornGetInfo(board, VRN_FRAME_SIZE_HIGH, &high);
    return uint64_t{static_cast<uint32_t>(high)} << 32 | static_cast<uint32_t>(low);
  }
  int size = 0;
  return VornGetInfo(board, VRN_FRAME_SIZE, &size) ? static_cast<uint32_t>(size) : 0;
}

// A paint time of 100 ms gives 125, 20 ms gives 25 and is raised to 35, and 2000 ms is held at
// 1500.
int ProcessingPauseMs(int displayTimeMs) {
  return std::clamp(static_cast<int>(displayTimeMs * 1.25), 35, 1500);
}

GrabContext::GrabContext() = default;

GrabContext::~GrabContext() {
  StopProcessing();
  image = nullptr;
}

bool GrabContext::StartProcessing() {
  // A finished thread stays joinable until StopProcessing joins it, so a restart needs that call
  // first.
  if (thread.joinable()) return false;
  run = 1;
  ended = 0;
  try {
    thread = std::thread([this] { ProcessThreadProc(); });
  } catch (const std::system_error&) {
    run = 0;
    ended = 1;
    return false;
  }
  return true;
}

bool GrabContext::StopProcessing(const std::function<void()>& pump) {
  const auto waitEnded = [&] {
    while (!ended) {
      if (pump) pump();
      else std::this_thread::sleep_for(milliseconds(1));
    }
  };
  // The first caller gets false here and does the stop; a nested or parallel caller gets true and
  // must not join.
  if (stopping.exchange(true)) {
    waitEnded();
    return true;
  }
  if (!thread.joinable()) {
    stopping = false;
    return true;
  }
  run = 0;
  waitEnded();
  frameRate = 0.0;
  lineRate = 0.0;
  PostTo(frameWindow, WM_UPDATE_RATE, 1, 0);
  if (capture && capture->frozen) {
    ring.RestoreRecord();
    capture->frozen = false;
  }
  thread.join();
  stopping = false;
  return true;
}

void GrabContext::ProcessThreadProc() {
  auto heartbeat = GrabClock::now();
  auto previousEnd = GrabClock::now();
  while (run) {
    if (GrabClock::now() - heartbeat > kHeartbeat) {
      PostTo(frameWindow, WM_UPDATE_RATE);
      heartbeat = GrabClock::now();
    }
    if (!newFrame) {
      std::this_thread::sleep_for(milliseconds(10));
      continue;
    }
    // Cleared before the pause and the read, so a frame that arrives during either raises it again
    // and gets another pass.
    newFrame = 0;
    const int pause = ProcessingPauseMs(displayTime ? displayTime->load() : 0);
    std::this_thread::sleep_for(milliseconds(pause));
    const auto sincePrevious = GrabClock::now() - previousEnd;
    if (!run) break;
    counter = (counter + 1) % 1000;
    // After a gap above 300 ms the counter returns to 0, a multiple of each period, so the
    // periodic notices all fall due in this pass. A pause that is itself longer than 300 ms
    // doesn't count as such a gap.
    if (sincePrevious > kSlowFrame && milliseconds(pause) <= kSlowFrame) counter = 0;
    if (capture && capture->frozen) {
      PostTo(frameWindow, WM_REQUEST_GRAB_STOP);
      break;
    }
    if (imageLock && image) {
      std::lock_guard lock(*imageLock);
      uint64_t size = 0;
      if (!ring.Read(image->data, image->byteSize, &size)) {
        frameProcessed = 0;
      } else {
        if (capture && capture->armed) RunPixelCapture(*capture, image, {imageWindow, frameWindow, nullptr});
        frameProcessed = 1;
      }
    } else {
      frameProcessed = 0;
    }
    paintPeriod = 1, processedPeriod = 2, profilePeriod = 4, roiPeriod = 2, statusPeriod = 2;
    if (counter % paintPeriod == 0 && !(imagePainting && *imagePainting)) PostTo(imageWindow, WM_PAINT);
    if (counter % processedPeriod == 0) PostTo(frameWindow, WM_FRAME_PROCESSED);
    if (counter % profilePeriod == 0) PostTo(frameWindow, WM_REDRAW_PROFILES);
    if (counter % roiPeriod == 0) PostTo(frameWindow, WM_ROI_REFRESH);
    if (counter % statusPeriod == 0) {
      PostTo(frameWindow, WM_UPDATE_RATE, 0, 1);
      PostTo(frameWindow, WM_UPDATE_MARKER);
      PostTo(frameWindow, WM_FRAME_LOST);
      if (frameProcessed == 1) {
        lastStatus = 0xFF;
        PostTo(frameWindow, WM_CHECK_CAMERA_STATUS, 0, 2);
      }
    }
    previousEnd = GrabClock::now();
  }
  PostTo(imageWindow, WM_PAINT);
  PostTo(frameWindow, WM_FRAME_PROCESSED);
  PostTo(frameWindow, WM_REDRAW_PROFILES);
  PostTo(frameWindow, WM_ROI_REFRESH);
  PostTo(frameWindow, WM_UPDATE_RATE, 0, 2);
  PostTo(frameWindow, WM_UPDATE_MARKER);
  PostTo(frameWindow, WM_FRAME_LOST);
  // Set last, because StopProcessing goes on to reset shared state as soon as it sees this.
  ended = 1;
}

void OnFrameReady(void* context) {
  auto* c = static_cast<FrameCallbackContext*>(context);
  GrabContext& g = *c->grab;
  const bool cxp = g.facts && g.facts->isCoaXPressBoard;
  const bool saving = SavingActive(g);
  uint64_t size = 0;
  if (cxp) {
    int s = 0;
    if (VornGetInfo(c->board, VRN_FRAME_SIZE, &s)) size = static_cast<uint32_t>(s);
  } else {
    size = ReadBoardFrameSize(c->board);
  }
  int count = 0;
  if (!VornGetInfo(c->board, VRN_FRAME_BUFFER_COUNT, &count)) count = 0;
  const auto now = GrabClock::now();
  if (now - g.lastAccepted > kAcceptGap || saving) {
    VORN_BUFFER_STATUS_EX status{};
    const bool haveStatus = VornGetBufferStatusEx(c->board, c->bufferIndex, &status) != 0;
    if (haveStatus && !cxp) g.frameRate = status.frameRate;
    if (haveStatus && status.status.full == 1 && status.status.transfer != 1 && status.status.empty != 1) {
      if (cxp) g.frameRate = status.frameRate;
      int jpeg = 0;
      const bool isJpeg = !cxp && VornGetInfo(c->board, VRN_JPEG_COMPRESS_ENABLE, &jpeg) && jpeg == 1;
      if (isJpeg) size = status.compressedSize;
      void* address = nullptr;
      if (VornGetBufferAddress(c->board, c->bufferIndex, &address) && address && size) {
        const auto bytes = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
        if (g.saver) g.saver->Push(address, bytes, isJpeg);
        if (g.recorder) g.recorder->PushFrame(address, bytes);
        g.ring.Write(bytes, address, isJpeg);
        if (g.frameTap && !isJpeg) g.frameTap(address, bytes);
        // Raised after the ring write, so the processing thread finds the frame already there.
        g.newFrame = 1;
      }
    }
    g.lastAccepted = GrabClock::now();
  }
  g.framesGrabbed += 1;
  // The index moves on for skipped frames too, to stay level with the board's buffers; with 4
  // buffers, 3 is followed by 0.
  c->bufferIndex = count > 0 ? (c->bufferIndex + 1) % count : 0;
}

// Only marks the time-out; OnGrabStopped posts the notice and clears the mark.
void OnGrabTimeOut(void* context) { static_cast<FrameCallbackContext*>(context)->grab->timedOut = 1; }

void OnGrabStopped(void* context) {
  GrabContext& g = *static_cast<FrameCallbackContext*>(context)->grab;
  if (g.timedOut) PostTo(g.frameWindow, WM_GRAB_TIMEOUT);
  g.timedOut = 0;
}

void OnFrameLost(void* context) {
  GrabContext& g = *static_cast<FrameCallbackContext*>(context)->grab;
  const auto now = GrabClock::now();
  // The first loss is reported at once, later ones at most every 100 ms, while framesLost counts
  // them all.
  if (!g.lostReported || now - g.lastLostReport > kLostReportGap) {
    PostTo(g.frameWindow, WM_FRAME_LOST, 1, 0);
    g.lastLostReport = now;
    g.lostReported = true;
  }
  g.framesLost += 1;
}

void OnCameraConnected(void* context) { PostTo(static_cast<NoticeTarget*>(context), WM_CAMERA_POWER, 1, 0); }
void OnCameraDisconnected(void* context) { PostTo(static_cast<NoticeTarget*>(context), WM_CAMERA_POWER, 0, 0); }

}  // namespace grabstudio
