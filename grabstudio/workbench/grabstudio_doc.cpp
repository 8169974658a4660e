/*
 * Ties one board to the document: it opens the board, holds its settings and runs the grabs. The
 * constructor prepares the images, opens the first board that answers and reads its parameters.
 * RegisterBoardCallbacks fills the shared grab record before the library may call back, and
 * UnregisterBoardCallbacks takes the image and board out of it again. One-shot grabs, stops and
 * the watchdog run on joined worker threads; ClaimStop and stopIdle let one of the competing stops
 * win. A stop halts the board first, then the processing thread, and releases callbacks, saver and
 * recorder afterwards.
 */
#include "grabstudio_doc.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "GrabcoreParams.h"
#include "image_buffer.h"
#include "notices.h"
#include "win32/registry.h"

namespace grabstudio {
namespace {

using std::chrono::milliseconds;

constexpr int kOpenableBoards = 2;
constexpr unsigned kCountedGrabWaits = 0x1000000E;  // 0: a counted start waits for its frames

void ResetLastError() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
}

int TakeLastError() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
  return e.status;
}

// Returns an empty name on failure, so searches for a name part find nothing; strnlen keeps the
// length inside the buffer even without a terminator.
std::string BoardName(int index) {
  char name[1024] = {};
  unsigned size = sizeof(name);
  if (!VornGetBoardName(kOpenableBoards, static_cast<unsigned>(index), name, &size)) return {};
  return std::string(name, strnlen(name, sizeof(name)));
}

// The file's name without its folders; host paths here have forward slashes.
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// VornStopGrab up to five times, `gap` apart, until it succeeds.
bool StopBoardGrab(VORN_BOARD_HANDLE board, milliseconds gap) {
  // A zero gap retries without sleeping. With 10 ms, five failures take at least 50 ms, because
  // the last one also sleeps.
  for (int i = 0; i < 5; ++i) {
    if (VornStopGrab(board)) return true;
    if (gap.count()) std::this_thread::sleep_for(gap);
  }
  return false;
}

}  // namespace

std::string DocumentTitle(const std::string& softwareName, const std::string& versionText,
                          const std::string& fileName, const std::string& configPath) {
  // The configuration's path stands in when no file name is given: "Studio", "1.0" and "/a/b.cfg"
  // give "Studio1.0- b.cfg".
  const std::string& named = fileName.empty() ? configPath : fileName;
  return softwareName + versionText + "- " + (named.empty() ? std::string("[Untitled]") : FileNamePart(named));
}

std::string DefaultConfigurationName(const GeneralSettings& general, const ImageFormatSettings& format) {
  char name[96];
  std::snprintf(name, sizeof(name), "cl%d_tap%d_w%d_h%d", general.clConfiguration, general.tapNumber, format.width,
                format.height);
  return name;
}

std::string CGrabstudioDoc::ConfigurationFileName() const {
  // An opened image replaced the format's geometry; the file stores the board's.
  ImageFormatSettings stored = *format;
  int width = 0, height = 0;
  if (imageReplaced && VornGetInfo(board, VRN_IMAGE_WIDTH, &width) && VornGetInfo(board, VRN_IMAGE_HEIGHT, &height))
    stored.width = width, stored.height = height;
  return DefaultConfigurationName(settings->general, stored);
}

CGrabstudioDoc::CGrabstudioDoc(WorkbenchState& app) : app_(app) {
  AllocImageBuffer(rawImage, 8, 3, kBackgroundWidth, kBackgroundHeight);
  const bool background = LoadBackgroundImage();
  AllocImageBuffer(convertedImage, rawImage->bits, rawImage->channels, rawImage->width, rawImage->height);
  app_.imageMemoryReady = true;
  app_.fpgaFirmwareType = 0;
  OpenFirstBoard();
  ResetLastError();
  settings = std::make_unique<BoardSettings>();
  format = std::make_unique<ImageFormatSettings>();
  ReadBoardParameters();
  grab.facts = &app_;
  grab.capture = &app_.pixelCapture;
  grab.ring.SetCaptureSettings(&app_.pixelCapture);
  if (rawImage->byteSize <= UINT32_MAX && grab.ring.Resize(static_cast<uint32_t>(rawImage->byteSize)))
    grab.ring.Write(static_cast<uint32_t>(rawImage->byteSize), rawImage->data, false);
  app_.backgroundMissing = !background;
}

bool JoinedWorker::Start(std::function<void()> body) {
  // Ends the previous run first: assigning to a std::thread that is still joinable would terminate
  // the program.
  Join();
  done_ = false;
  try {
    thread_ = std::thread([this, body = std::move(body)] {
      body();
      done_ = true;
    });
  } catch (const std::system_error&) {
    done_ = true;
    return false;
  }
  return true;
}

void JoinedWorker::Join(const std::function<void()>& pump) {
  // A worker can't join itself, so a call from its own body returns at once. With a pump, the
  // caller's messages run until the body is done, and the join then has little left to wait for.
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  while (pump && !done_) pump();
  thread_.join();
}

CGrabstudioDoc::~CGrabstudioDoc() {
  // The workers go first because they use the board, the grab record and the saver. Callbacks are
  // removed before the saver and recorder close, since OnFrameReady pushes frames into both, and
  // the board handle closes last.
  EndWorkers();
  grab.StopProcessing();
  if (callbacksRegistered) UnregisterBoardCallbacks();
  StopSaverAndRecorder();
  if (board != VORN_INVALID_HANDLE) VornClose(board);
  board = VORN_INVALID_HANDLE;
}

void CGrabstudioDoc::OpenFirstBoard() {
  unsigned count = 0;
  VornGetBoardCount(kOpenableBoards, &count);
  for (unsigned index = 0; index < count; ++index) {
    VORN_BOARD_HANDLE h = VornOpen(kOpenableBoards, index);
    if (h == VORN_INVALID_HANDLE) {
      ResetLastError();
      continue;
    }
    board = h;
    app_.boardOpened = true;
    app_.boardChangedNotice = true;
    boardName = BoardName(static_cast<int>(index));
    boardIndex = static_cast<int>(index);
    boardType = kOpenableBoards;
    break;
  }
  if (board != VORN_INVALID_HANDLE) {
    app_.isCoaXPressBoard =
        boardName.find("CXP") != std::string::npos || boardName.find("CoaXPress") != std::string::npos;
    int version = 0;
    // The firmware type is bits 16 to 23 of the version: 0x00120034 gives 0x12. It is 0 if the
    // version can't be read.
    app_.fpgaFirmwareType = VornGetInfo(board, VRN_FPGA_VERSION, &version) ? (static_cast<uint32_t>(version) >> 16) & 0xFF : 0;
  }
  DetectPort1Board();
}

void CGrabstudioDoc::DetectPort1Board() {
  app_.hasPort1 = boardIndex >= 0 && BoardName(boardIndex).find("Port1") != std::string::npos;
}

void CGrabstudioDoc::OutputMessage(const std::string& text) { PostOutputText(outputPane, text); }

void CGrabstudioDoc::ApplyBoardParameters() {
  grabstudio::ApplyBoardParameters(io_, Parameters(), [this](const std::string& name) { ReportSetFailure(name); });
}

void CGrabstudioDoc::ReadBoardParameters() {
  grabstudio::ReadBoardParameters(io_, Parameters());
  // The format now holds the board's geometry again, so ConfigurationFileName can use it directly.
  imageReplaced = false;
}

std::string CGrabstudioDoc::UpdateTitle(const std::string& fileName) {
  std::string title = DocumentTitle(app_.softwareName, app_.versionText, fileName, configPath);
  ShowTitle(title);
  return title;
}

int CGrabstudioDoc::GetBoardComNumber(int index) const {
  char key[96];
  std::snprintf(key, sizeof(key), boardType == kOpenableBoards ? "SOFTWARE\\MOLB\\Grabstudio\\PCIE%d"
                                                                : "SOFTWARE\\MOLB\\Grabstudio\\USB30%d",
                index);
  win32::DWORD value = 0, size = sizeof(value);
  // A missing key, a missing value or one that isn't a DWORD yields 0.
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, key, "ComUserNumber", win32::RRF_RT_REG_DWORD, nullptr, &value,
                          &size) != win32::ERROR_SUCCESS)
    return 0;
  return static_cast<int>(value);
}

void CGrabstudioDoc::RegisterBoardCallbacks() {
  // What the callbacks read is set before the first VornRegisterCallback, because an event may
  // arrive as soon as one is registered.
  grab.imageWindow = imageWindow;
  grab.imagePainting = imagePainting;
  grab.frameRate = 0.0;
  grab.displayTime = &displayTime;
  grab.frameWindow = mainFrame;
  grab.ring.SetNotifyWindow(mainFrame);
  grab.recorder = &recorder;
  grab.saver = &saver;
  recorder.notifyWindow = mainFrame;
  saver.notifyWindow = mainFrame;
  grab.lastStatus = -1;
  grab.image = rawImage;
  grab.imageLock = &imageLock;
  grab.board = board;
  // Unregistering resets these contexts, so a new registration starts again at buffer 0.
  // Frame-ready and lost events share slot 1, time-out and stop events slot 2.
  for (auto& c : callbackContexts)
    if (!c) c = std::make_unique<FrameCallbackContext>(FrameCallbackContext{&grab, board, 0});
  VornRegisterCallback(board, VORN_EVENT_FRAME_READY, OnFrameReady, callbackContexts[1].get());
  VornRegisterCallback(board, VORN_EVENT_TIME_OUT, OnGrabTimeOut, callbackContexts[2].get());
  VornRegisterCallback(board, VORN_EVENT_GRAB_STOP, OnGrabStopped, callbackContexts[2].get());
  VornRegisterCallback(board, VORN_EVENT_FRAME_LOST, OnFrameLost, callbackContexts[1].get());
  callbacksRegistered = true;
}

void CGrabstudioDoc::UnregisterBoardCallbacks() {
  for (unsigned event : {VORN_EVENT_FRAME_READY, VORN_EVENT_TIME_OUT, VORN_EVENT_GRAB_STOP, VORN_EVENT_FRAME_LOST})
    VornUnRegisterCallback(board, event);
  // The library has no callback of ours running once unregistering returned.
  for (auto& c : callbackContexts) c.reset();
  // The processing thread reads these pointers, so callers end it before they come here.
  grab.image = nullptr;
  grab.imageLock = nullptr;
  grab.board = VORN_INVALID_HANDLE;
  callbacksRegistered = false;
  PostNotice(mainFrame, WM_RESTART_STATUS_POLL);
}

bool CGrabstudioDoc::RegisterCameraEvents() {
  if (!app_.isCoaXPressBoard || !mainFrame || board == VORN_INVALID_HANDLE) return false;
  // The context is the notice target itself, not a FrameCallbackContext, so it must stay alive
  // while registered. UnregisterBoardCallbacks leaves both events in place.
  VornRegisterCallback(board, VORN_EVENT_CAMERA_CONNECTED, OnCameraConnected, mainFrame);
  VornRegisterCallback(board, VORN_EVENT_CAMERA_DISCONNECTED, OnCameraDisconnected, mainFrame);
  return true;
}

int CGrabstudioDoc::GrabThreadProc() {
  std::lock_guard once(grabOnceLock);
  ResetLastError();
  OutputMessage("Start Grab");
  // Makes VornStartGrab wait for its frame, which is why buffer 0 can be read straight after it
  // succeeds.
  VornSetInfo(board, kCountedGrabWaits, 0);
  int jpeg = 0;
  if (VornGetInfo(board, VRN_JPEG_COMPRESS_ENABLE, &jpeg)) recorder.paused = jpeg != 0;
  std::string text;
  if (!VornStartGrab(board, 1)) {
    // Taken before the camera status is asked for, so that call can't replace the grab's own
    // error.
    const int status = TakeLastError();
    unsigned word = 0;
    cameraStatus = VornGetCameraStatus(board, &word) ? static_cast<int>(word) : -1;
    if (mainFrame) mainFrame->Send(WM_CHECK_CAMERA_STATUS, 0, 1);
    text = status == VORN_STATUS_BUSY_GRABBING ? "Grab(once) process is running.Please wait..."
           : status == VORN_STATUS_GRAB_ABORTED ? "Grab Abort!"
                                                : "Grab (1 Shot) fail. Please check the paramter and board signal\n";
  } else {
    uint64_t size = ReadBoardFrameSize(board);
    VORN_BUFFER_STATUS_EX status{};
    const bool haveStatus = VornGetBufferStatusEx(board, 0, &status) != 0;
    if (haveStatus) grab.frameRate = status.frameRate;
    void* address = nullptr;
    VornGetBufferAddress(board, 0, &address);
    const bool isJpeg = VornGetInfo(board, VRN_JPEG_COMPRESS_ENABLE, &jpeg) && jpeg != 0;
    // A compressed frame's length comes from its buffer status; without that the frame is not taken.
    const bool lengthKnown = !(isJpeg && jpeg == 1) || haveStatus;
    if (address && size && lengthKnown) {
      // An uncompressed frame is cut to the raw image's byte size; for a compressed one the next
      // line puts its compressed length in place of that.
      size = std::min<uint64_t>(size, rawImage->byteSize);
      if (isJpeg && jpeg == 1) size = status.compressedSize;
      grab.ring.Write(static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)), address, isJpeg);
      // The lock covers only the copy into rawImage, which the processing thread fills under the
      // same mutex.
      std::lock_guard lock(imageLock);
      uint64_t read = 0;
      grab.ring.Read(rawImage->data, rawImage->byteSize, &read);
    }
    grab.framesGrabbed += 1;
    PostNotice(view, WM_PAINT);
    for (unsigned m : {WM_REDRAW_PROFILES, WM_FRAME_PROCESSED, WM_ROI_REFRESH, WM_UPDATE_MARKER, WM_UPDATE_FRAME_COUNT})
      PostNotice(mainFrame, m);
    PostNotice(mainFrame, WM_UPDATE_RATE, 0, 2);
    text = "Grab (1 Shot) completed\n";
  }
  grabOnceIdle = 1;
  PostNotice(mainFrame, WM_RESTART_STATUS_POLL);
  OutputMessage(text);
  return 1;
}

void CGrabstudioDoc::StopSaverAndRecorder() {
  saver.Stop();
  recorder.Close();
}

bool CGrabstudioDoc::ClaimStop() {
  int idle = 1;
  // The exchange from 1 to 0 succeeds for one caller; the winner must set stopIdle back to 1 when
  // done. Once closing is set, no new claim succeeds.
  return !closing && stopIdle.compare_exchange_strong(idle, 0);
}

bool CGrabstudioDoc::StartGrabOnce() {
  return !closing && onceWorker_.Start([this] { GrabThreadProc(); });
}

bool CGrabstudioDoc::StartStopGrab() {
  return !closing && stopWorker_.Start([this] { StopGrabThreadProc(); });
}

void CGrabstudioDoc::EndWorkers(const std::function<void()>& pump) {
  // Set first, so that later start calls are refused while the running workers are being ended.
  closing = true;
  watchdogRun = 0;
  // A one-shot grab may wait for its frame up to the board's time-out, or
  // for ever: the stop ends it ("Grab Abort!").
  while (onceWorker_.Running()) {
    // Repeated on each turn, since a single stop could come before the worker has reached
    // VornStartGrab.
    if (board != VORN_INVALID_HANDLE) VornStopGrab(board);
    if (pump) pump();
    std::this_thread::sleep_for(milliseconds(1));
  }
  onceWorker_.Join(pump);
  stopWorker_.Join(pump);
  JoinWatchDog(pump);
}

int CGrabstudioDoc::StopGrabThreadProc() {
  stopIdle = 0;
  watchdogRun = 0;
  std::this_thread::sleep_for(milliseconds(stopSettleMs));
  const bool stopped = StopBoardGrab(board, milliseconds(10));
  OutputMessage(stopped ? "Grab Stop\n" : "Grab Stop fail.Please click the 'Grab Stop' Button again\n");
  grab.StopProcessing();
  stopIdle = 1;
  UnregisterBoardCallbacks();
  StopSaverAndRecorder();
  return 1;
}

int CGrabstudioDoc::WatchDogThreadProc() {
  auto lastCheck = GrabClock::now();
  while (watchdogRun) {
    bool stop = false;
    // Five short sleeps instead of one of 50 ms let a stop request take effect within about 10 ms.
    for (int i = 0; i < 5 && !stop; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
      stop = !watchdogRun;
    }
    if (stop) break;
    if (GrabClock::now() - lastCheck <= milliseconds(200)) continue;
    lastCheck = GrabClock::now();
    // If the call leaves the word untouched, it converts to -1 and this check is skipped below.
    unsigned word = 0xFFFFFFFF;
    VornGetCameraStatus(board, &word);
    cameraStatus = static_cast<int>(word);
    VORN_LAST_ERROR e{};
    VornGetLastError(&e, 0);
    if (e.status != VORN_STATUS_SUCCESS) {
      ResetLastError();
      continue;
    }
    if (cameraStatus == -1) continue;
    // An answer of 1 keeps the grab going. Any other answer, or no main frame at all, leads on to
    // the stop.
    if (mainFrame && mainFrame->Send(WM_CHECK_CAMERA_STATUS, 0, 1) == 1) {
      grab.lastStatus = cameraStatus.load();
      continue;
    }
    // The one stop: a time-out or a Grab (Stop) that claimed it first stops instead.
    if (!ClaimStop()) break;
    watchdogRun = 0;
    StopBoardGrab(board, milliseconds(0));
    grab.StopProcessing();
    StopSaverAndRecorder();
    stopIdle = 1;
    UnregisterBoardCallbacks();
    OutputMessage("Board signal abnormal.Grab Stop\n");
    break;
  }
  return 1;
}

void CGrabstudioDoc::StartWatchDog(const std::function<void()>& pump) {
  if (closing) return;
  // An earlier loop must have ended before watchdogRun becomes 1, or the flag would revive it. The
  // join itself doesn't lower the flag, so a loop still running is waited for until something else
  // ends it.
  watchdog_.Join(pump);
  watchdogRun = 1;
  if (!watchdog_.Start([this] { WatchDogThreadProc(); })) {
    watchdogRun = 0;
    OutputMessage("Create Watch Dog Thread Fail\n");
  }
}

void CGrabstudioDoc::JoinWatchDog(const std::function<void()>& pump) { watchdog_.Join(pump); }

}  // namespace grabstudio
