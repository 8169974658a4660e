/*
 * Sends text commands to the camera and gathers the replies, over a serial port or a CoaXPress
 * UART; a non-null cxp_ selects the second. The base class reads on the caller's thread, for port
 * probes. The derived class keeps one worker per open channel: the caller raises m_bWaiting,
 * stores the wait time and signals start_, then pumps messages until the worker stores status_ and
 * lowers the flag. Received CoaXPress text is shared through cxpBuffer_ under cxpLock_. The reader
 * has to stop before the board handle it uses is closed.
 */
#include "camera_config.h"

#include <chrono>
#include <cstring>

#include "board_library.h"
#include "protocol.h"
#include "shared_state.h"
#include "win32/time.h"

namespace sensorpanel {
namespace {

std::function<void()>& MessagePump() {
  static std::function<void()> pump;
  return pump;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr size_t kCxpText = 255;

}  // namespace

void CMolbCameraConfig::SetMessagePump(std::function<void()> pump) { MessagePump() = std::move(pump); }

void CMolbCameraConfig::Pump() {
  if (MessagePump()) MessagePump()();
  else SleepMs(1);
}

CMolbCameraConfig::CMolbCameraConfig(SensorpanelState* app) : app_(app) {}

CMolbCameraConfig::~CMolbCameraConfig() {
  if (cxp_ && BoardLibraryLoaded()) Board().Close(cxp_);
}

bool CMolbCameraConfig::Open(const std::string& portName, int baud) {
  baud_ = baud;
  if (portName.find("COM") != std::string::npos) {
    if (!port_.Open(portName, baud) || !port_.StartThreads()) {
      port_.Close();
      return false;
    }
    open_ = true;
    return true;
  }
  if (!app_ || !app_->m_mapCxpPorts.count(portName) || !BoardLibraryLoaded()) return false;
  VORN_OPEN_INFO info{};
  info.words[0] = static_cast<uint32_t>(app_->m_mapCxpPorts[portName]);
  info.words[1] = 8;
  void* handle = Board().OpenCXP(2, info.words[0], info);
  if (!handle || handle == reinterpret_cast<void*>(-1)) return false;
  cxp_ = handle;
  open_ = true;
  return true;
}

bool CMolbCameraConfig::Close() {
  if (cxp_) {
    if (BoardLibraryLoaded()) Board().Close(cxp_);
    cxp_ = nullptr;
  }
  port_.Close();
  open_ = false;
  return true;
}

bool CMolbCameraConfig::WaitReply(int ms) {
  return win32::WaitForSingleObject(port_.ReplyComplete(), static_cast<win32::DWORD>(ms)) == win32::WAIT_OBJECT_0;
}

// The deadline covers the whole reply, not each piece: with ms 2500 and a first piece after 900,
// the next wait gets 1600. On false, *reply still holds what arrived.
bool CMolbCameraConfig::CollectReply(int ms, std::string* reply) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_ptr<char[]> buffer(new char[kReplyBufferSize]());
  reply->clear();
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !WaitReply(static_cast<int>(left))) return false;
    int length = 0;
    port_.GetReceived(buffer.get(), &length);
    reply->append(buffer.get(), static_cast<size_t>(length));
    if (Contains(*reply, ">Ok")) return true;
    // Any other marker (">128": a command the camera does not know) ends the
    // wait at once: the caller asks another way.
    if (HoldsCompleteMarker(*reply)) return false;
  }
}

// On a serial port, false means the channel is closed or the camera stayed silent after "1"; true
// promises only that it answered, so the caller must look into *reply. CoaXPress sends "list"
// whatever the command.
bool CMolbCameraConfig::Probe(int firstWaitMs, const std::string& command, std::string* reply) {
  if (cxp_) return QueryListCxp(reply);
  if (!open_) return false;
  // A camera answers anything, an unknown command with ">128".
  port_.Write("1\r");
  if (!WaitReply(firstWaitMs)) return false;
  port_.Write(command + "\r");
  SleepMs(100);
  if (CollectReply(app_ ? app_->m_nProbeWaitMs : 2500, reply)) return true;
  std::string other;
  port_.Write("inf\r");
  SleepMs(100);
  CollectReply(1500, &other);
  if (!other.empty()) *reply = other;
  return true;
}

// Without an app, a camera that answers "1" and then falls silent takes about 200 + 100 + 2500 +
// 100 + 1500 = 4400 ms at most; a silent port costs about 200.
bool CMolbCameraConfig::ProbeInfo(std::string* reply) { return Probe(200, app_ ? app_->GetInfoCommand() : "info", reply); }
bool CMolbCameraConfig::ProbeList(std::string* reply) { return Probe(150, app_ ? app_->GetListCommand() : "list", reply); }

bool CMolbCameraConfig::CxpRead(std::string* chunk) {
  char data[kCxpText] = {};
  unsigned length = sizeof data;
  if (!BoardLibraryLoaded() || Board().ReadCXPUart(cxp_, data, &length) != 1 || length == 0) return false;
  chunk->assign(data, std::min<size_t>(length, sizeof data));
  return true;
}

// Returns true on each path, so success shows only in *reply, which is written when the end marker
// arrives within 2000 ms and is otherwise left as the caller passed it.
bool CMolbCameraConfig::QueryListCxp(std::string* reply) {
  if (!open_ || !cxp_ || !BoardLibraryLoaded()) return true;
  {
    std::lock_guard<std::mutex> lock(cxpLock_);
    cxpBuffer_.clear();
  }
  Board().WriteCXPUart(cxp_, "list\r", 5);
  const double start = NowMs();
  while (NowMs() - start < 2000) {
    std::string chunk;
    if (Board().WaitCXPUart(cxp_, 1) == 1 && CxpRead(&chunk)) {
      std::lock_guard<std::mutex> lock(cxpLock_);
      // Staying below kReplyBufferSize leaves GetReceivedCxp room for the closing zero; text that
      // would reach the limit is dropped whole.
      if (cxpBuffer_.size() + chunk.size() >= kReplyBufferSize) cxpBuffer_.clear();
      else cxpBuffer_ += chunk;
      if (FindMarker(cxpBuffer_) == MarkerKind::kEnd) {
        *reply = cxpBuffer_;
        return true;
      }
    }
  }
  return true;
}

// Hands over the text only once it holds a '\r'; a fragment stays in cxpBuffer_ for a later call
// and the caller sees length 0. The caller's buffer must have kReplyBufferSize bytes, as the empty
// case clears that many.
void CMolbCameraConfig::GetReceivedCxp(char* buffer, int* length) {
  std::lock_guard<std::mutex> lock(cxpLock_);
  if (cxpBuffer_.find('\r') != std::string::npos) {
    std::memcpy(buffer, cxpBuffer_.data(), cxpBuffer_.size());
    buffer[cxpBuffer_.size()] = '\0';
    *length = static_cast<int>(cxpBuffer_.size());
    cxpBuffer_.clear();
  } else {
    std::memset(buffer, 0, kReplyBufferSize);
    *length = 0;
  }
}

// ---------------------------------------------------------------------------

CMolbCameraConfig_Cam29::CMolbCameraConfig_Cam29(SensorpanelState* app) : CMolbCameraConfig(app) {
  stop_ = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, nullptr);
  start_ = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, nullptr);
}

// Close has to run here, while the members the worker uses still exist; a std::thread destroyed
// while joinable would end the program.
CMolbCameraConfig_Cam29::~CMolbCameraConfig_Cam29() {
  Close();
  win32::CloseHandle(stop_);
  win32::CloseHandle(start_);
}

// Close must come before a second successful Open, since assigning over a joinable std::thread
// ends the program.
bool CMolbCameraConfig_Cam29::Open(const std::string& portName, int baud) {
  if (!CMolbCameraConfig::Open(portName, baud)) return false;
  const bool serial = cxp_ == nullptr;
  worker_ = std::thread([this, serial] { serial ? WaiterThread() : CxpReaderThread(); });
  return true;
}

// The worker looks at stop_ only between requests, so join lasts until the current one ends. The
// resets drop leftover signals that would stop or start the next worker at once.
void CMolbCameraConfig_Cam29::StopWorker() {
  if (!worker_.joinable()) return;
  win32::SetEvent(stop_);
  worker_.join();
  win32::ResetEvent(stop_);
  win32::ResetEvent(start_);
}

bool CMolbCameraConfig_Cam29::Close() {
  // A wait in progress ends as cancelled before the worker stops.
  if (m_bWaiting) CancelWait();
  if (cxp_) {
    // The reader may still be reading on after a progress marker: it stops
    // before the board's handle goes.
    m_bCxpCancel = true;
    StopWorker();
  }
  CMolbCameraConfig::Close();
  StopWorker();
  return true;
}

// The time limit is kept by the worker through waitMs_; this loop only pumps until the flag falls.
int CMolbCameraConfig_Cam29::Wait(int waitMs) {
  while (m_bWaiting) Pump();
  return status_;
}

int CMolbCameraConfig_Cam29::SendAndWait(const char* command, char* reply, int waitMs) {
  if (cxp_) return SendAndWaitCxp(command, reply, waitMs);
  if (!open_) return kNotOpen;
  if (m_bBusy) return kBusy;
  const std::string text = std::string(command) + "\r";
  if (text.size() >= CSerialPort::kWriteBufferSize) return kTimeOut;  // never reaches the camera
  // The flag and waitMs_ are set before start_: if m_bWaiting were raised later, a quick finish by
  // the worker would be lost and Wait would not end.
  m_bBusy = true;
  m_bWaiting = true;
  waitMs_ = waitMs;
  // An old reply or cancel signal would end the new wait at once. The reset precedes the write so
  // that this command's own signal survives.
  win32::ResetEvent(port_.ReplyComplete());
  win32::ResetEvent(port_.CancelEvent());
  win32::SetEvent(start_);
  port_.Write(text);
  int status = Wait(waitMs);
  int length = 0;
  port_.GetReceived(reply, &length);
  m_bBusy = false;
  return status;
}

int CMolbCameraConfig_Cam29::SendAndWaitCxp(const char* command, char* reply, int waitMs) {
  if (!open_) return kNotOpen;
  {
    std::lock_guard<std::mutex> lock(cxpLock_);
    cxpBuffer_.clear();
  }
  const std::string text = std::string(command) + "\r";
  // The '\r' counts too, so the longest command is 254 characters.
  if (text.size() > kCxpText) return kCxpWriteFailed;
  m_bBusy = true;
  m_bWaiting = true;
  waitMs_ = waitMs;
  m_bCxpCancel = false;
  win32::SetEvent(start_);
  if (!BoardLibraryLoaded() ||
      Board().WriteCXPUart(cxp_, text.c_str(), static_cast<unsigned>(text.size())) != 1) {
    CancelWait();
    m_bBusy = false;
    return kCxpWriteFailed;
  }
  int status = Wait(waitMs);
  int length = 0;
  GetReceivedCxp(reply, &length);
  m_bBusy = false;
  return status;
}

int CMolbCameraConfig_Cam29::WriteRaw(const void* data, int length) {
  if (cxp_) return kBusy;
  if (!open_) return kNotOpen;
  if (m_bBusy) return kBusy;
  return port_.WriteRaw(data, static_cast<size_t>(length)) ? kComplete : kBusy;
}

// Waits like SendAndWait but sends nothing, and leaves ReplyComplete as it is, so a reply that
// finished earlier ends the wait at once.
int CMolbCameraConfig_Cam29::ReadReply(char* reply, int* length, int waitMs) {
  if (!open_) return kNotOpen;
  if (m_bBusy) return kBusy;
  m_bBusy = true;
  m_bWaiting = true;
  waitMs_ = waitMs;
  m_bCxpCancel = false;
  win32::SetEvent(start_);
  int status = Wait(waitMs);
  if (cxp_) GetReceivedCxp(reply, length);
  else port_.GetReceived(reply, length);
  m_bBusy = false;
  return status;
}

// Returns once the worker has lowered m_bWaiting; without a worker nobody would, hence the
// joinable test. The serial cancel event is cleared afterwards so that it cannot end the next
// wait.
bool CMolbCameraConfig_Cam29::CancelWait() {
  if (cxp_) {
    m_bCxpCancel = true;
  } else {
    win32::ResetEvent(port_.CancelEvent());
    win32::SetEvent(port_.CancelEvent());
  }
  while (m_bWaiting && worker_.joinable()) SleepMs(10);
  if (!cxp_) win32::ResetEvent(port_.CancelEvent());
  return true;
}

void CMolbCameraConfig_Cam29::WaiterThread() {
  for (;;) {
    win32::HANDLE both[] = {stop_, start_};
    if (win32::WaitForMultipleObjects(2, both, win32::FALSE, win32::INFINITE) != win32::WAIT_OBJECT_0 + 1) break;
    win32::HANDLE ends[] = {port_.ReplyComplete(), port_.CancelEvent()};
    win32::DWORD r = win32::WaitForMultipleObjects(2, ends, win32::FALSE, static_cast<win32::DWORD>(waitMs_.load()));
    // The lowest signalled index is reported, so a complete reply wins over a cancel that came
    // with it.
    status_ = r == win32::WAIT_OBJECT_0 ? kComplete : r == win32::WAIT_OBJECT_0 + 1 ? kCancelled : kTimeOut;
    m_bWaiting = false;
  }
  m_bWaiting = false;
}

void CMolbCameraConfig_Cam29::CxpReaderThread() {
  auto finish = [this](int status) {
    // Stored before the flag falls, because Wait reads status_ as soon as it does.
    status_ = status;
    m_bWaiting = false;
  };
  for (;;) {
    win32::HANDLE both[] = {stop_, start_};
    if (win32::WaitForMultipleObjects(2, both, win32::FALSE, win32::INFINITE) != win32::WAIT_OBJECT_0 + 1) break;
    // A marker read after the caller last took the buffer (the reading goes
    // on after a progress marker) ends this wait at once.
    bool answered = false;
    {
      std::lock_guard<std::mutex> lock(cxpLock_);
      answered = FindMarker(cxpBuffer_) != MarkerKind::kNone;
    }
    if (answered) {
      finish(kComplete);
      continue;
    }
    const double start = NowMs();
    // A progress marker ends the wait, and the burst it came in is read on
    // into the buffer: the caller's next read takes the rest.
    bool released = false;
    while (!released) {
      if (NowMs() - start > waitMs_) {
        finish(kTimeOut);
        break;
      }
      if (m_bCxpCancel) {
        finish(kCancelled);
        break;
      }
      bool ended = false;
      std::string chunk;
      while (!ended && !m_bCxpCancel && CxpRead(&chunk)) {
        std::lock_guard<std::mutex> lock(cxpLock_);
        if (cxpBuffer_.size() + chunk.size() >= kReplyBufferSize) {
          cxpBuffer_.clear();  // a reply that fills the buffer is dropped
          continue;
        }
        cxpBuffer_ += chunk;
        const MarkerKind marker = FindMarker(cxpBuffer_);
        if (marker == MarkerKind::kNone) continue;
        // Finishes once per start: after the release the caller may have begun a new request,
        // which a second finish would end. The start_ signal of that request stays set until the
        // outer loop comes round.
        if (!released) finish(kComplete);
        released = true;
        ended = marker == MarkerKind::kEnd;
      }
      if (!released) SleepMs(1);
    }
  }
  m_bWaiting = false;
}

// Returns null when the model does not contain this text; the caller owns the channel.
std::unique_ptr<CMolbCameraConfig> CreateCameraConfig(const std::string& model, SensorpanelState* app) {
  if (model.find("QE12KCL-123KM") == std::string::npos) return nullptr;
  return std::make_unique<CMolbCameraConfig_Cam29>(app);
}

}  // namespace sensorpanel
