// Grab control, callbacks, frame-ready processing, the event handlers and the
// polling thread of the Camera Link board.
#include <algorithm>
#include <cstring>

#include "NamedProcessMutex.h"
#include "ZunBoardCLPCIe.h"
#include "ZunCore.h"
#include "ZunLogger.h"
#include "cl_log.h"
#include "win32/time.h"

using namespace grabcore::cl;
using namespace drivers;

namespace {
// Moves Camera Link frames from the driver's block buffer into the application's buffer records
// and reports progress to registered callbacks. Monitor 33 watches for time-outs. Monitor 34
// drains messageQueue_ and runs most user callbacks, so the frame-end path only posts messages and
// never waits for user code. OnFrameEnd, under grabLock_, runs ProcessReadyData, which asks
// DetermineCopySize how much to fetch, copies it and closes finished frames. StartGrab programs
// registers, starts the monitors and then the transfer; StopGrab undoes this. A failed copy only
// sets grabResetRequested_, and the polling thread restarts the grab.
constexpr const char* kTag = "ZunBoardCLPCIe";
uint64_t PerformanceCounter() {
  // Raw counter ticks, not a time unit: dividing by the counter frequency is left to whoever uses
  // the value.
  win32::LARGE_INTEGER c{};
  win32::QueryPerformanceCounter(&c);
  return static_cast<uint64_t>(c.QuadPart);
}
}  // namespace

// The pointer is borrowed from eventMonitors_, which keeps ownership. An unknown type gives null,
// and most callers here dereference at once, so they count on types 33 and 34 being in the map.
ZunTarselEventMonitor* ZunBoardCLPCIe::Monitor(uint32_t type) {
  auto it = eventMonitors_.find(type);
  return it == eventMonitors_.end() ? nullptr : it->second.get();
}

// A type without an entry is silently skipped. The flag is handed on to the callback record;
// callers pass false when a stop has been asked for or no transfer was running.
void ZunBoardCLPCIe::Invoke(uint32_t type, bool enabled) {
  auto it = callbacks_.find(type);
  if (it != callbacks_.end()) it->second->Invoke(enabled);
}

bool ZunBoardCLPCIe::Enqueue(const ZunGrabMessage& message) {
  // Several threads post (the grabbing caller, the monitors, the polling thread) and share one
  // producer token. The lock keeps them from using it at the same time and gives the messages one
  // order, which the start and stop messages depend on.
  std::lock_guard l(postLock_);
  return messageQueue_.enqueue(postToken_, message);
}

// A null failureText means a lost message goes unlogged; it is used for messages other than start,
// frame-ready and the ordinary stop.
void ZunBoardCLPCIe::Post(uint64_t type, uint64_t value, const char* failureText) {
  // The grab-message failure texts carry no "<file:line> " prefix.
  if (!Enqueue(ZunGrabMessage{type, value, {0, 0}}) && failureText)
    ClLogLine(LogLevel::kWarn, fmt::format("{}, board: {}.", failureText, boardIndex_));
  // Signalled even when the enqueue failed, so that messages already waiting in the queue are
  // still picked up.
  Monitor(34)->Signal();
}

uint32_t ZunBoardCLPCIe::LineBytes() {
  return static_cast<uint32_t>(Settings().imageWidth) * bufferManager.BytesPerPixel();
}

// Largest whole number of lines that fits in 0x2000000 bytes. With 3000-byte lines, 33554432 /
// 3000 gives 11184 lines, so the chunk is 33552000 bytes. A zero line length gives 0 instead of a
// division by zero, and so does a line longer than the limit.
void ZunBoardCLPCIe::ComputeChunk() {
  const uint64_t l = uint64_t(bufferManager.Width()) * bufferManager.BytesPerPixel();
  transferChunkBytes_ = l ? l * (0x2000000 / l) : 0;
}

// Shared by a fresh start and by the restarts in ClearGrab and ResetGrab. It leaves
// framesRemaining_ alone, so each caller has to set that itself.
void ZunBoardCLPCIe::ResetBookkeeping(bool fromStart) {
  framesDone_ = 0;
  bytesReceived_ = 0;
  readyFrames_ = 0;
  frameEndPending_ = false;
  softwareTriggersPending_ = 0;
  // A restart keeps the last time stamp, so the frame rate of the first frame after it is computed
  // across the gap.
  if (fromStart) previousTimeStamp_ = 0;
  // Zero stands for "not known yet" and makes QueryFrameBytes ask the driver for the id of the
  // frame being read.
  currentFrameId_ = previousFrameId_ = 0;
  grabStatus_ = 0;
  ComputeChunk();
  std::lock_guard l(lineClassMutex_);
  std::memset(lineClassProgress_, 0, sizeof(lineClassProgress_));
  // Element 4 holds the line number of the next line callback due in the current frame. It begins
  // at the smallest registered line, since the map is sorted.
  if (!lineClassCallbacks_.empty()) lineClassProgress_[4] = lineClassCallbacks_.begin()->first;
}

// Takes the present hardware counts as the baseline, so that CheckTriggerCounters reports only
// what happens from here on. The register packs two 16-bit counters: 0x00050003 means 5 frame
// starts and 3 frame ends.
void ZunBoardCLPCIe::ReadTriggerCounters(const char* text) {
  uint32_t value = 0;
  ReadReg(reg::kFrameValidCheck, &value);
  // Making both start counts equal matters: CheckTriggerCounters reports a new start only while
  // they agree.
  frameStartCount_ = frameStartCountSeen_ = static_cast<uint16_t>(value >> 16);
  frameEndCount_ = value & 0xFFFF;
  ClLog(LogLevel::kInfo, kTag, __LINE__, "{}: {:#x}, board: {}.", text, value, boardIndex_);
}

void ZunBoardCLPCIe::StartMonitors() {
  for (auto& [type, m] : eventMonitors_) {
    // Only the time-out monitor gets a wait limit; OnFrameEnd signals it each time it runs so that
    // the limit measures silence between frames.
    if (type == 33) m->SetWaitTimeout(Settings().timeout);
    m->Start();
  }
}

void ZunBoardCLPCIe::StopMonitors(bool wait) {
  // All monitors are asked to stop before any is waited for, so they wind down side by side and
  // none is left working while another is being joined.
  for (auto& [type, m] : eventMonitors_) m->RequestStop();
  if (wait)
    for (auto& [type, m] : eventMonitors_) m->Stop();
}

// A grab lasts until its monitors have stopped as well: until then a
// frame-end monitor may still hold a buffer record.
bool ZunBoardCLPCIe::IsGrabbing() {
  if (device.transferFlag) return true;
  for (auto& [type, m] : eventMonitors_)
    if (m->Running()) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Callbacks.

int ZunBoardCLPCIe::RegisterCallback(unsigned type, VORN_CALLBACK function, void* context) {
  const uint32_t cls = type & 0xFFF00000u;
  if (cls == 0x100000u || cls == 0x200000u) {
    auto& mutex = cls == 0x100000u ? lineCountMutex_ : lineClassMutex_;
    auto& map = cls == 0x100000u ? lineCountCallbacks_ : lineClassCallbacks_;
    std::lock_guard l(mutex);
    const uint32_t n = type & ~cls;
    // Line numbers count from 1 up to the image height and are accepted only for scanType 0, the
    // same condition under which ProcessReadyData looks at line callbacks. The map is limited to
    // 128 entries.
    if (n == 0 || n > static_cast<uint32_t>(Settings().imageHeight) || Settings().scanType != 0 || map.size() >= 128)
      return VORN_STATUS_INVALID_ARGUMENT;
    // Records are shared pointers because OnUserEvent copies one out under the lock and invokes it
    // after unlocking; an unregister in between must not destroy the record in use.
    auto& record = map[n];
    if (!record) record = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    record->Set(function, context);
    return 1;
  }
  if (cls == 0x400000u || cls == 0x800000u) {
    // One bit per input channel, so one call can register several: 0x400005 covers channels 0 and
    // 2 and fills the entries 0x400001 and 0x400004.
    const uint32_t m = type & 0xFF;
    if (m == 0) return VORN_STATUS_INVALID_ARGUMENT;
    channelEnableMask_ |= m;
    // A channel has a single polarity bit. Registering it for the other class flips that bit, and
    // OnInputEdge then reports its edges under the class registered last.
    if (cls == 0x400000u) channelRisingMask_ |= m;
    else channelRisingMask_ &= ~m;
    for (unsigned c = 0; c < 8; ++c) {
      if (!(m & (1u << c))) continue;
      // The current hardware count becomes the baseline; otherwise OnInputEdge would report edges
      // from before the registration as new ones.
      ReadReg(reg::EdgeCounter(c), &channelCounts_[c]);
      ClLog(LogLevel::kInfo, kTag, __LINE__, "Onregistercallback input: {} count: {}, board: {}.", c, channelCounts_[c],
            boardIndex_);
      callbacks_[cls + (1u << c)]->Set(function, context);
    }
    // Polarity is written before the enable mask, so a channel is not switched on while still set
    // to the other edge.
    WriteReg(reg::kChannelPolarity, channelRisingMask_);
    WriteReg(reg::kChannelEnable, channelEnableMask_);
    return 1;
  }
  if (cls == 0x4000000u) {
    std::lock_guard l(bufferReadyLock_);
    // The low bits are a buffer index, and OnUserEvent looks the record up by the index of the
    // buffer just completed. The index is not checked against the number of buffers, so callbacks
    // may be registered before the buffers exist.
    auto& record = bufferReadyCallbacks_[type & ~cls];
    if (!record) record = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    record->Set(function, context);
    return 1;
  }
  auto it = callbacks_.find(type);
  if (it == callbacks_.end()) return VORN_STATUS_INVALID_ARGUMENT;
  it->second->Set(function, context);
  // The board reports ignored triggers only on request, so the source is switched on with the
  // callback and off again in UnRegisterCallback.
  if (type == 7) WriteReg(reg::kTriggerIgnoredEnable, 1);
  if (type & 0x3000000u) {
    WriteReg(reg::kTriggerCountEnable, 1);
    // Counting has just been enabled, so the baseline is read afresh.
    ReadTriggerCounters("On register callback, get interrupt count");
  }
  return 1;
}

int ZunBoardCLPCIe::UnRegisterCallback(unsigned type) {
  const uint32_t cls = type & 0xFFF00000u;
  if (cls == 0x100000u || cls == 0x200000u) {
    std::lock_guard l(cls == 0x100000u ? lineCountMutex_ : lineClassMutex_);
    (cls == 0x100000u ? lineCountCallbacks_ : lineClassCallbacks_).clear();
    return 1;
  }
  if (cls == 0x400000u || cls == 0x800000u) {
    const uint32_t m = type & 0xFF;
    if (m == 0) return VORN_STATUS_INVALID_ARGUMENT;
    channelEnableMask_ &= ~m;
    // The records stay in callbacks_ and are only cleared, because RegisterCallback and Invoke
    // expect the entries to be there.
    for (unsigned c = 0; c < 8; ++c)
      if (m & (1u << c)) callbacks_[cls + (1u << c)]->Clear();
    WriteReg(reg::kChannelEnable, channelEnableMask_);
    return 1;
  }
  if (cls == 0x4000000u) {
    std::lock_guard l(bufferReadyLock_);
    bufferReadyCallbacks_.erase(type & ~cls);
    return 1;
  }
  auto it = callbacks_.find(type);
  if (it == callbacks_.end()) return VORN_STATUS_INVALID_ARGUMENT;
  it->second->Clear();
  if (type == 7) {
    ClLog(LogLevel::kInfo, kTag, __LINE__, "ZunBoardCLPCIe => disable external trigger ignore, board: {}.", boardIndex_);
    WriteReg(reg::kTriggerIgnoredEnable, 0);
  }
  if (type & 0x3000000u) WriteReg(reg::kTriggerCountEnable, 0);
  return 1;
}

// ---------------------------------------------------------------------------
// Grab control.

int ZunBoardCLPCIe::StartGrab(int count) {
  if (count < 0) return VORN_STATUS_INVALID_ARGUMENT;
  for (auto& [type, m] : eventMonitors_) {
    // Checks every monitor rather than the transfer flag, since a monitor can outlive the transfer
    // and still be handling buffers of the previous grab.
    std::lock_guard l(m->MonitorLock());
    if (m->Running()) return VORN_STATUS_BUSY_GRABBING;
  }
  int st;
  // Without any buffer set up by the caller, one is created so that the grab has somewhere to
  // write.
  if (bufferManager.Count() == 0 && (st = SetFrameBufferCount(*this, 1)) != 1) return st;
  bufferManager.ResetAll();
  uint64_t firstSize = 0;
  bool haveFirst;
  {
    std::lock_guard l(bufferManager.Mutex());
    const ZunBufferRecord* first = bufferManager.Record(0);
    haveFirst = first != nullptr;
    if (first) firstSize = first->size;
  }
  const uint64_t frame = FrameSizeBytes(Settings());
  // Settings may have changed since the buffers were allocated. A buffer of another size would
  // either overflow or never count as full, so the grab is refused.
  if (!haveFirst || firstSize != frame) {
    ClLog(LogLevel::kError, kTag, __LINE__,
          "ZunBoardCLPCIe => fail to start grab for insufficient resource, buf: {}, frm: {}, w: {}, h: {}.",
          firstSize, frame, Settings().imageWidth, Settings().imageHeight);
    return VORN_STATUS_THREAD_FAILED;
  }
  std::vector<uint32_t> lines;
  {
    std::lock_guard l(lineClassMutex_);
    // The line numbers are copied out so that lineClassMutex_ is not held while the registers are
    // programmed.
    for (auto& [n, r] : lineClassCallbacks_) lines.push_back(n);
  }
  ClProgrammer programmer(Settings(), *this);
  if ((st = programmer.ProgramGrabRegisters(CurrentLayout(), lines.data(), static_cast<int>(lines.size()))) != 1)
    return st;
  // The monitors run before the transfer does, so the first events already find a listener.
  StartMonitors();
  framesRemaining_ = framesRequested_ = static_cast<uint32_t>(count);
  // framesRemaining_ is 0 both for an endless grab and for a finished counted one; this flag tells
  // the two apart.
  countedGrab_ = count != 0;
  ResetBookkeeping(true);
  grabResetRequested_ = false;
  ReadTriggerCounters("Get StartOfFrame and EndOfFrame interrupt count");
  ZunGrabMessage drop;
  // Discards what an earlier grab left behind. A leftover stop message would make OnUserEvent
  // return 1 at the start of this grab, and a leftover frame message would report an old buffer.
  while (messageQueue_.try_dequeue(drop)) {
  }
  {
    std::lock_guard l(lineCountMutex_);
    std::memset(lineCountProgress_, 0, sizeof(lineCountProgress_));
    if (!lineCountCallbacks_.empty()) lineCountProgress_[4] = lineCountCallbacks_.begin()->first;
  }
  ClLog(LogLevel::kInfo, kTag, __LINE__, "ZunBoardCLPCIe => set pcie delay to {}.", 32);
  RawWrite(reg::kPcieDelay, 32);
  // The start message goes in before the transfer starts, so that no frame
  // message can come before it, however late this thread runs on.
  Post(0, 0, "Fail to insert grab start message to queue");
  // Set before the driver is told to start, because ProcessReadyData gives up while no transfer is
  // marked as running, and a frame can arrive before the call returns.
  device.transferFlag = true;
  const int started = device.IoControl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0);
  // Undoes the steps above: clears the transfer flag and stops the monitors that are already
  // running.
  if (started != 1) StopGrab();
  RawWrite(reg::kPcieDelay, 32);
  // A transfer that did not start is the answer, also for a waiting grab.
  if (started != 1) return started;
  return grabMode_ == 0 ? WaitStartedGrab() : started;
}

int ZunBoardCLPCIe::StopGrab(bool waitMonitors) {
  // The decision whether this stop ends a counted grab early looks at this
  // board's own grab error, not at another board's last error.
  if (Transferring() && countedGrab_ == 1 && framesRemaining_ != 0 && grabStatus_ != VORN_STATUS_TIMEOUT) {
    // OnTimeout sets its own status before stopping, and the test above leaves that in place, so a
    // time-out is not turned into an abort.
    StoreLastError(boardType_, boardIndex_, VORN_STATUS_GRAB_ABORTED);
    grabStatus_ = VORN_STATUS_GRAB_ABORTED;
  }
  bool wasGrabbing;
  int st;
  {
    std::lock_guard l(stopLock_);
    // Read and cleared under stopLock_ so that, of two concurrent stops, only one sees the
    // transfer as running and passes true to the stop callback.
    wasGrabbing = device.transferFlag;
    st = device.IoControl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0);
    device.transferFlag = false;
  }
  Post(2, 0, "Fail to insert grab stop message to queue");
  // OnTimeout comes in with waitMonitors false, since it is run by a monitor and would otherwise
  // wait for itself.
  StopMonitors(waitMonitors);
  Invoke(2, wasGrabbing);
  return st;
}

int ZunBoardCLPCIe::WaitGrab() {
  // An endless grab has no end to wait for, so it returns 1 at once, as does a board that is not
  // transferring.
  if (countedGrab_ != 1 || !Transferring()) return 1;
  ZunTarselEventMonitor* user = Monitor(34);
  // Called from a user callback, this would wait for the very thread it runs on.
  if (std::this_thread::get_id() == user->ThreadId()) return VORN_STATUS_WAIT_IN_EVENT_THREAD;
  while (user->Running() && IsLibraryAttached()) win32::Sleep(1);
  // Read before StopGrab, which can itself set the status to aborted. Statuses other than time-out
  // and abort count as success.
  int st = grabStatus_;
  if (st != VORN_STATUS_TIMEOUT && st != VORN_STATUS_GRAB_ABORTED) st = 1;
  StopGrab();
  return st;
}

// Restarts the current grab from buffer 0 with its full frame count while the monitors keep
// running. No start or stop message is posted, so callbacks do not notice the restart.
int ZunBoardCLPCIe::ClearGrab() {
  if (!Transferring()) return 1;
  {
    // OnFrameEnd holds the same lock during its processing, so buffers and counters are not reset
    // in the middle of a copy.
    std::lock_guard l(grabLock_);
    device.IoControl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0);
    device.transferFlag = false;
    bufferManager.ResetAll();
    bufferManager.SetCurrentBuffer(0);
    framesRemaining_ = framesRequested_;
    ResetBookkeeping(false);
  }
  device.transferFlag = true;
  return device.IoControl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0);
}

// Full restart after a failed copy or a board reconfiguration, called from the polling thread. The
// copying code runs inside a monitor and so cannot stop and restart the monitors itself.
void ZunBoardCLPCIe::ResetGrab() {
  // A monitor that is not running means no grab is fully active, so there is nothing to restart.
  // grabResetRequested_ is left as it is.
  for (auto& [type, m] : eventMonitors_)
    if (!m->Running()) {
      ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => Reset grabbing error for not started thread: {}.", type);
      return;
    }
  ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => Reset grabbing start.");
  device.IoControl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0);
  device.transferFlag = false;
  Post(2, 0, "Fail to insert grab stop message to queue");
  StopMonitors();
  bufferManager.ResetAll(bufferManager.CurrentBuffer());
  StartMonitors();
  framesRemaining_ = framesRequested_;
  ResetBookkeeping(false);
  ZunGrabMessage drop;
  // Removes the stop message posted above if it is still queued, along with frame messages for
  // buffers that have been reset.
  while (messageQueue_.try_dequeue(drop)) {
  }
  // Cleared before the transfer starts, because ProcessReadyData returns without copying for as
  // long as it is set.
  grabResetRequested_ = false;
  device.transferFlag = true;
  if (device.IoControl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0) != 1) StopGrab();
  ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => Reset grabbing done.");
}

// In these modes a frame may be shorter than its buffer. ProcessReadyData then closes it on the
// end-of-frame flag, and CheckIncompleteFrame must not throw it away as broken.
bool ZunBoardCLPCIe::IsVariableLengthFrameMode() {
  const ClSettings& s = Settings();
  return s.frameActiveMode == 1 || s.jpegCompressEnable == 1 || s.recvInvalidDataInFrameTrigMode == 1;
}

// Runs a short endless grab with the trigger mode set to 0, until the status register shows bit 0
// or about five seconds have passed.
int ZunBoardCLPCIe::PrepareGrab() {
  int port = 0;
  int st = GetSerialPort(&port);
  if (st != 1) return st;
  std::wstring installation = zunlog::InstallationDirectory();
  // The lock name contains the serial port number, so calls for the same port take turns while
  // different ports do not hold each other up.
  NamedProcessMutex lock(installation + L"/Configuration/CLPrepareGrab" + std::to_wstring(port));
  while (lock.TryLock() != 0) std::this_thread::yield();
  if ((st = SetInfo(0x1000000Eu, 1)) != 1 || (st = SetInfo(VRN_BOARD_TRIGGER_MODE, 0)) != 1) return st;
  uint32_t value = 0;
  if ((st = ReadReg(reg::kLongCableStatus, &value)) != 1) return st;
  ClLog(LogLevel::kInfo, kTag, __LINE__, "VornPrepareGrab, x_lock: {:#x}, board: {}.", value, name_);
  if ((st = StartGrab(0)) != 1) return st;
  const uint64_t start = win32::GetTickCount64();
  while (!(value & 1)) {
    ReadReg(reg::kLongCableStatus, &value);
    // Leaves only the loop, so the grab is still stopped below.
    if (win32::GetTickCount64() - start > 5000) break;
    std::this_thread::yield();
  }
  if ((st = StopGrab()) != 1) return st;
  ClLog(LogLevel::kInfo, kTag, __LINE__, "PrepareGrab end, x_lock: {:#x}, board: {}.", value, name_);
  // The loop waits for bit 0, but any of the lowest three bits counts as success. A final value of
  // 0x2 uses up the whole five seconds and still returns 1.
  return (value & 7) ? 1 : VORN_STATUS_TIMEOUT;
}

// ---------------------------------------------------------------------------
// Event handlers.

int ZunBoardCLPCIe::OnFrameEnd(ZunTarselEventMonitor& m) {
  if (m.StopRequested()) {
    ClLog(LogLevel::kInfo, kTag, __LINE__, "Stopping of grab has been checked, board: {}.", boardIndex_);
    return 1;
  }
  // Restarts the time-out monitor's wait before the copying begins, so that long processing is not
  // mistaken for missing frames.
  Monitor(33)->Signal();
  std::unique_lock lock(grabLock_);
  CheckTriggerCounters();
  ProcessReadyData();
  const bool stopSeen = m.StopRequested();
  // ProcessReadyData sets this only when a frame was completed. An event that brought just part of
  // a frame must not fire another trigger.
  const bool ready = frameEndPending_;
  ClSettings& s = Settings();
  if (!stopSeen && ready) {
    const bool ccSoftware = std::find(std::begin(s.ccSource), std::end(s.ccSource), 5) != std::end(s.ccSource);
    if (ccSoftware && s.softwareTriggerSyncMode == 1 && softwareTriggersPending_ != 0) {
      // One trigger per completed frame. The count is lowered first and the trigger fired only if
      // some remain: 3 pending becomes 2 and fires, while 1 becomes 0 and does not.
      if (s.scanType == 1 || s.softwareTriggerCount < s.imageHeight / 10) {
        ClLog(LogLevel::kInfo, kTag, __LINE__, "Internal: Start next software trigger, count: {}, board: {}.",
              softwareTriggersPending_, boardIndex_);
        if (--softwareTriggersPending_ != 0) WriteReg(reg::kSoftwareTriggerFire, 1);
      } else {
        // Here triggers are sent in batches of up to one image height. With 5000 pending and a
        // height of 2048, the count drops to 2952 and 2048 are fired, then to 904 and 904 are
        // fired, then to 0 and nothing is fired.
        softwareTriggersPending_ -= std::min<uint32_t>(softwareTriggersPending_, s.imageHeight);
        ClLog(LogLevel::kInfo, kTag, __LINE__, "Internal: Start next software trigger, count: {}, board: {}.",
              softwareTriggersPending_, boardIndex_);
        if (softwareTriggersPending_ != 0) {
          WriteReg(reg::kSoftwareTriggerCount, std::min<uint32_t>(softwareTriggersPending_, s.imageHeight));
          WriteReg(reg::kSoftwareTriggerFire, 1);
        }
      }
    }
  }
  frameEndPending_ = false;
  ClLog(LogLevel::kInfo, kTag, __LINE__, "Int:{}, grab mode:{} count:{} ready:{}, stop grab:{}, board: {}", m.Type(),
        countedGrab_.load(), framesRemaining_.load(), ready, stopSeen, boardIndex_);
  if (countedGrab_ == 1 && framesRemaining_ == 0) {
    if (ready) {
      WriteReg(reg::kTransferEnable, 0);
      // Only asked to stop: waiting here, under grabLock_, for a time-out
      // monitor that may itself be stopping the grab (and so waiting for
      // this monitor) would block both. The stop message's StopGrab waits.
      if (ZunTarselEventMonitor* t = Monitor(33)) t->RequestStop();
    }
    // Queued behind the frame-ready messages, so the user thread delivers the last frames before
    // it meets the stop.
    Post(2, 0, nullptr);
    ClLog(LogLevel::kInfo, kTag, __LINE__, "Internal-OnInterrupt:{} Stop capture, board: {}.", m.Type(), boardIndex_);
    return 1;
  }
  return 0;
}

int ZunBoardCLPCIe::OnInputEdge(ZunTarselEventMonitor& m) {
  // Which channel fired is found by comparing each counter with its last value. A channel whose
  // register cannot be read keeps its old count, so its edges are reported next time.
  for (unsigned c = 0; c < 8; ++c) {
    const uint32_t cls = (channelRisingMask_ & (1u << c)) ? 0x400000u : 0x800000u;
    uint32_t counter = 0;
    if (ReadReg(reg::EdgeCounter(c), &counter) != 1) continue;
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFE to 1 gives 3 edges.
    const uint32_t edges = counter - channelCounts_[c];
    if (edges)
      ClLog(LogLevel::kInfo, kTag, __LINE__, "OnIOInterrupt, evt: {:#x}, type: {}, old: {}, new: {}, board: {}.", cls, c,
            channelCounts_[c], counter, boardIndex_);
    channelCounts_[c] = counter;
    reportingChannel_ = static_cast<int>(c);
    // One callback per edge, even if several came between two events. A stop request ends the
    // series early.
    for (uint32_t e = 0; e < edges && !m.StopRequested(); ++e) Invoke(cls | (1u << c), !m.StopRequested());
    reportingChannel_ = -1;
  }
  return m.StopRequested() ? 1 : 0;
}

int ZunBoardCLPCIe::OnTriggerIgnored(ZunTarselEventMonitor& m) {
  Invoke(7, !m.StopRequested());
  uint32_t value = 0;
  ReadReg(reg::kInterruptCounts, &value);
  // The number of ignored triggers sits in the top four bits: 0x30000000 is logged as 3.
  ClLog(LogLevel::kInfo, kTag, __LINE__, "Ignore external trigger happen, irq:{}, count:{}, board: {}!", value,
        value >> 28, boardIndex_);
  return m.StopRequested() ? 1 : 0;
}

int ZunBoardCLPCIe::OnFrameLost(ZunTarselEventMonitor& m) {
  uint64_t lost = 0, missed = 0;
  device.QueryItem(ZUN_ITEM_PAUSE_COUNT, &lost);
  device.QueryItem(ZUN_ITEM_MISSED_TRANSFERS, &missed);
  ClLog(LogLevel::kError, kTag, __LINE__, "Internal: frame lost count: {}, pcie miss requirement: {}, board: {}.", lost,
        missed, boardIndex_);
  Invoke(3, !m.StopRequested());
  // Lost frames do not end the grab.
  return 0;
}

int ZunBoardCLPCIe::OnTimeout(ZunTarselEventMonitor& m) {
  Invoke(4, !m.StopRequested());
  StoreLastError(boardType_, boardIndex_, VORN_STATUS_TIMEOUT);
  // Must be set before StopGrab, which would otherwise mark a counted grab as aborted. WaitGrab
  // returns this value.
  grabStatus_ = VORN_STATUS_TIMEOUT;
  ClLog(LogLevel::kError, kTag, __LINE__, "Internal: grabbing timeout, board: {}.", boardIndex_);
  DumpTransferContext();
  StopGrab(false);
  return 1;
}

// Delivers queued messages to the user callbacks. It empties the queue on each run, since one
// signal may stand for several messages.
int ZunBoardCLPCIe::OnUserEvent(ZunTarselEventMonitor& m) {
  ZunGrabMessage msg;
  while (messageQueue_.try_dequeue(msg)) {
    ClLog(LogLevel::kInfo, kTag, __LINE__, "Process user event: {} - {}, board: {}", msg.type, msg.value, boardIndex_);
    switch (msg.type) {
      case 0:
        Invoke(0, true);
        break;
      case 1: {
        const int b = static_cast<int>(msg.value);
        callbackThread_ = std::this_thread::get_id();
        // Names the buffer the callback is about and goes back to -1 afterwards, so a valid index
        // exists only while a frame callback runs.
        currentCallbackBuffer = b;
        Invoke(1, true);
        ZunCallbackPtr record;
        {
          std::lock_guard l(bufferReadyLock_);
          // The record is copied out and invoked after unlocking, so the callback can itself
          // register or unregister without blocking on bufferReadyLock_.
          auto it = bufferReadyCallbacks_.find(static_cast<uint32_t>(b));
          if (it != bufferReadyCallbacks_.end()) record = it->second;
        }
        if (record) record->Invoke(true);
        currentCallbackBuffer = -1;
        const uint64_t ready = ++readyFrames_;
        ClLog(LogLevel::kInfo, kTag, __LINE__, "Internal: ready frames# {}-{}, board: {}.", b, ready, boardIndex_);
        // In release mode 1 the buffer is emptied for reuse as soon as its callbacks return. The
        // last frame of a counted grab is spared, so its image can still be read: with 5
        // requested, the fifth buffer stays filled.
        if (!(countedGrab_ == 1 && ready == framesRequested_) && bufferManager.ReleaseMode() == 1) {
          ClLog(LogLevel::kInfo, kTag, __LINE__, "Internal: empty buffer index: {}, board: {}.", b, boardIndex_);
          bufferManager.ResetBuffer(b);
        }
        if (IsReleasePending()) Monitor(2)->Signal();
        break;
      }
      case 2:
        // The stop callback is not run from here; StopGrab invokes it directly.
        return 1;
      case 11:
        Invoke(11, true);
        break;
      case 0x200000: {
        ZunCallbackPtr record;
        {
          std::lock_guard l(lineClassMutex_);
          auto it = lineClassCallbacks_.find(static_cast<uint32_t>(msg.value));
          if (it != lineClassCallbacks_.end()) record = it->second;
        }
        if (record) record->Invoke(true);
        ClLog(LogLevel::kInfo, kTag, __LINE__, "Internal: ready lines#{}, board: {}.", msg.value, boardIndex_);
        break;
      }
      case 0x1000000:
      case 0x2000000:
        Invoke(static_cast<uint32_t>(msg.type), true);
        break;
      default:
        break;
    }
    if (m.StopRequested()) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Frame-ready processing.

void ZunBoardCLPCIe::ProcessReadyData() {
  // Once advance turns false it stays so for the rest of this call; the next event tries again.
  bool advance = true, incomplete = false;
  uint64_t kernelBytes = 0;
  uint64_t size = DetermineCopySize(0, &kernelBytes);
  const ClSettings& s = Settings();
  while (size > 0) {
    // Checked again before each copy, since a stop or a reset request can come from another thread
    // while the loop runs.
    if (grabResetRequested_ || (countedGrab_ == 1 && framesRemaining_ == 0) || !Transferring()) return;
    int st = CopyFromKernel(size);
    if (st != 1) {
      ClLog(LogLevel::kError, kTag, __LINE__, "Internal: Copy buffer from kernel fail, status: {}, board: {}, disable log!",
            win32::GetLastError(), boardIndex_);
      return;
    }
    const uint32_t n = kernelBlockBytes / ZUN_BLOCK_SIZE;
    uint32_t reg364 = 0;
    ReadReg(reg::kPcieDelay, &reg364);
    ZUN_FRAME_INFO info{};
    device.IoControl(IOCTL_ZUNTARSEL_GET_FRAME_INFO, nullptr, 0, &info, sizeof(info));
    // Index of the ring block before the read position, used for logging. Index 0 needs its own
    // case because unsigned 0 - 1 is 0xFFFFFFFF, and modulo 12, for example, that gives 3 instead
    // of 11.
    const uint32_t previousBlock = n == 0 ? 0 : (info.ReadIndex == 0 ? n - 1 : (info.ReadIndex - 1) % n);
    const int current = static_cast<int>(bufferManager.CurrentBuffer());
    ZunBufferRecord* buffer = bufferManager.Record(current);
    if (!buffer) return;
    const uint32_t lineBytes = LineBytes();
    if (IsVariableLengthFrameMode()) {
      std::lock_guard l(bufferManager.Mutex());
      // Offset 0 means the reader has used up the previous block completely; together with the
      // end-of-frame flag, nothing of this frame is left to fetch.
      const bool ended = info.ReadOffset == 0 && (info.LastHeader.Trig & ZUN_TRIG_END_OF_FRAME);
      incomplete = ended && buffer->received > 0;
      if (incomplete && s.jpegCompressEnable != 0 && lineBytes)
        buffer->status.status.lines = static_cast<uint32_t>(buffer->size / lineBytes);
      ClLog(LogLevel::kInfo, kTag, __LINE__,
            "Get vary frame to the end: {}, reg_364: {:#x}, id: {}, full: {}, empty: {}, rd: {}-{}, ext: {:#x}, board: {}.",
            incomplete, reg364, current, buffer->received == buffer->size, buffer->received == 0, info.ReadIndex,
            info.ReadOffset, info.LastHeader.Trig, name_);
    }
    if (s.scanType == 0) {
      std::lock_guard l(lineClassMutex_);
      for (auto it = lineClassCallbacks_.lower_bound(lineClassProgress_[4]);
           it != lineClassCallbacks_.end() && buffer->received >= uint64_t(it->first) * lineBytes;) {
        if (!Enqueue(ZunGrabMessage{0x200000u, it->first, {0, 0}})) {
          ClLog(LogLevel::kWarn, kTag, __LINE__, "Fail to insert grab line end message to queue, board: {}", boardIndex_);
          // The progress value is left unchanged, so the same line is tried again after the next
          // copy.
          break;
        }
        Monitor(34)->Signal();
        ++it;
        // The largest 32-bit value marks that no line is left, so lower_bound finds nothing until
        // the next frame sets the value back.
        lineClassProgress_[4] = it == lineClassCallbacks_.end() ? 0xFFFFFFFFu : it->first;
      }
    }
    if (buffer->received == buffer->size || incomplete) {
      const int count = static_cast<int>(bufferManager.Count());
      const int next = (current + 1) % count;
      uint32_t lines = 0;
      ++framesDone_;
      frameEndPending_ = true;
      lastFrameEndTime_ = PerformanceCounter();
      // Lowered only for counted grabs; in an endless grab the value is 0 and would wrap.
      if (countedGrab_ == 1) --framesRemaining_;
      {
        std::lock_guard l(bufferManager.Mutex());
        if (channelEnableMask_ != 0) {
          buffer->status.integrationSignal1Count = info.LastHeader.IntegrationSignal1Count;
          ClLog(LogLevel::kDebug, kTag, __LINE__, "get ExtraCC1Count id:{} count:{}, board: {}.", previousBlock,
                info.LastHeader.IntegrationSignal1Count, boardIndex_);
        }
        currentTimeStamp_ = info.TimeStamp;
        buffer->status.timestamp = currentTimeStamp_;
        // The formula treats time stamps as microseconds: a difference of 20000 gives 50 frames
        // per second. Equal stamps give 0 instead of a division by zero.
        buffer->status.frameRate =
            currentTimeStamp_ == previousTimeStamp_ ? 0.0 : 1000000.0 / double(currentTimeStamp_ - previousTimeStamp_);
        previousTimeStamp_ = currentTimeStamp_;
        if (!incomplete) {
          buffer->received = buffer->size;
          buffer->status.status.full = 1;
          buffer->status.status.empty = 0;
          buffer->status.status.transfer = 0;
        } else {
          // Clears the part of the buffer that the short frame did not reach, so no image data of
          // an earlier frame remains there.
          buffer->ZeroFillRemainder(static_cast<uint32_t>(std::max(1, s.multipleLightCount)));
        }
        buffer->status.incomplete = incomplete ? 1 : 0;
        lines = buffer->status.status.lines;  // the record may be reset once unlocked
      }
      // Posted before the frame-ready message, so the user learns that the frame is short before
      // receiving it.
      if (incomplete) Post(11, 0, nullptr);
      Post(1, static_cast<uint64_t>(current), "Fail to insert frame ready message to queue");
      // This frame is finished, which lets CheckTriggerCounters report the next frame start that
      // may already have been counted.
      ++frameStartCountSeen_;
      CheckTriggerCounters();
      {
        std::lock_guard l(lineClassMutex_);
        if (!lineClassCallbacks_.empty()) lineClassProgress_[4] = lineClassCallbacks_.begin()->first;
      }
      previousFrameId_ = currentFrameId_;
      currentFrameId_ = 0;
      ClLog(LogLevel::kInfo, kTag, __LINE__, "Set buffer#{} as full, line: {}, board: {}.", current,
            lines, boardIndex_);
      if (advance) {
        // The mode decides what happens when the next buffer is still full. Mode 0 stays on the
        // current one, mode 1 moves on and overwrites, and mode 2 moves on but waits there. While
        // the current buffer is full, DetermineCopySize finds no room and the data stays in the
        // driver.
        switch (bufferManager.TransferMode()) {
          case 0:
            if (!bufferManager.IsFull(next)) bufferManager.SetCurrentBuffer(static_cast<uint32_t>(next));
            else advance = false;
            break;
          case 1:
            bufferManager.SetCurrentBuffer(static_cast<uint32_t>(next));
            break;
          case 2:
            bufferManager.SetCurrentBuffer(static_cast<uint32_t>(next));
            if (bufferManager.IsFull(next)) advance = false;
            break;
          default:
            advance = false;
            break;
        }
      }
      // After the last requested frame no further buffer is prepared, so filled images are left
      // alone.
      if (countedGrab_ == 1 && framesRemaining_ == 0) advance = false;
      else if (advance) {
        std::lock_guard l(bufferManager.Mutex());
        if (ZunBufferRecord* r = bufferManager.Record(static_cast<int>(bufferManager.CurrentBuffer()))) r->BeginTransfer();
      }
      incomplete = false;
    }
    size = DetermineCopySize(0, &kernelBytes);
  }
}

// Returns how many bytes the next copy may take: the smaller of what the driver holds for this
// frame and the room left in the current buffer, normally cut to whole lines. Returns 0 when there
// is nothing to copy, no room, or the query failed.
uint64_t ZunBoardCLPCIe::DetermineCopySize(uint32_t, uint64_t* kernelBytes) {
  uint32_t reset = 0;
  ReadReg(reg::kGrabReset, &reset);
  if (reset == 0x5555AAAA) ClLog(LogLevel::kWarn, kTag, __LINE__, "PCIe kernal reset, board: {}!", boardIndex_);
  uint64_t waiting = 0;
  if (device.QueryItem(ZUN_ITEM_BYTES_WAITING, &waiting) != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "PCIe Read image size error, board: {}!", boardIndex_);
    return 0;
  }
  *kernelBytes = static_cast<uint32_t>(waiting);
  if (*kernelBytes == 0) return 0;
  auto room = [this](uint64_t* app) {
    std::lock_guard l(bufferManager.Mutex());
    *app = bufferManager.PendingBytes();
    ZunBufferRecord* r = bufferManager.Record(static_cast<int>(bufferManager.CurrentBuffer()));
    // A missing or full record offers no room, which is what makes the copy loop pause until a
    // buffer is released.
    return (!r || r->status.status.full) ? uint64_t(0) : r->size - r->received;
  };
  uint64_t appBytes = 0;
  uint64_t free = room(&appBytes);
  uint64_t frameBytes = *kernelBytes;
  bool frameEnd = false;
  // True means a broken partial frame was just dropped and its buffer emptied. Both the frame size
  // and the free room are then out of date and are asked for again.
  if (CheckIncompleteFrame(&frameBytes, &frameEnd) && *kernelBytes != 0) {
    frameBytes = QueryFrameBytes(&frameEnd);
    free = room(&appBytes);
  }
  uint64_t copy = std::min(frameBytes, free);
  ZUN_FRAME_INFO info{};
  // Filled with all ones so that a failed query stands out in the log line below instead of
  // looking like position 0.
  info.ReadIndex = info.ReadOffset = info.FirstWithData = info.PausedForSpace = info.LastPartial = 0xFFFFFFFF;
  device.IoControl(IOCTL_ZUNTARSEL_GET_FRAME_INFO, nullptr, 0, &info, sizeof(info));
  const ClSettings& s = Settings();
  if (s.jpegCompressEnable == 1) {
    ReadBlockHeaders();
    const auto* headers = reinterpret_cast<const ZUN_BLOCK_HEADER*>(workBuffer2_.get());
    const uint32_t n = kernelBlockBytes / ZUN_BLOCK_SIZE;
    uint64_t total = 0;
    // Adds up the unread bytes of one compressed frame, going round the ring from the read
    // position to the block flagged as last. Reading block 2 at offset 1000 of 4096 bytes,
    // followed by a last block of 500, gives 3096 + 500 = 3596. With no blocks the loop does not
    // run, so the modulo never sees zero.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = (info.ReadIndex + i) % n;
      const ZUN_BLOCK_HEADER& h = headers[j];
      if (!h.Bytes || !h.Valid) continue;
      if (j == info.ReadIndex) {
        // Without this test the unsigned subtraction below would wrap to a huge size.
        if (h.Bytes < info.ReadOffset)
          ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunTarselPCIe => read buffer {} exceed valid range.", info.ReadIndex);
        else
          total += h.Bytes - info.ReadOffset;
      } else {
        total += h.Bytes;
      }
      if (h.Trig & ZUN_TRIG_LAST_BLOCK) break;
    }
    ClLog(LogLevel::kInfo, kTag, __LINE__, "ZunTarselPCIe => size in jpeg {} - {}.", copy, total);
    copy = std::min(copy, total);
  }
  if (frameEnd && copy < free) {
    // The tail of a frame is taken whole even if it is not a full line; there is nothing more to
    // come that would complete it.
    copy = frameBytes;
  } else {
    const uint64_t unit = uint64_t(LineBytes()) * std::max(1, s.multipleLightCount);
    // Cuts to whole lines, times the number of lights when several are used. With 2048-byte lines
    // and 2 lights the unit is 4096, so 10000 bytes become 8192 and the rest waits in the driver.
    if (unit) copy -= copy % unit;
  }
  ClLog(LogLevel::kInfo, kTag, __LINE__,
        "Inter: Determ size, type:{}, copy_size: {}, sz_in_ker: {}-{}, sz_in_app: {}-{}, first: {}, read: {}-{}, pending: "
        "{}, err: {}, reset: {:#x}, is_frame_end: {}, ExtTrig: {:#x}, board: {}.",
        0, copy, frameBytes, *kernelBytes, free, appBytes, info.FirstWithData, info.ReadIndex, info.ReadOffset,
        info.PausedForSpace, info.LastPartial, reset, frameEnd, info.LastHeader.Trig, name_);
  return copy;
}

// Has the driver copy into the current buffer, starting at the line reached so far, and adds the
// bytes to the record only after success.
int ZunBoardCLPCIe::CopyFromKernel(uint64_t bytes) {
  const int current = static_cast<int>(bufferManager.CurrentBuffer());
  ZunBufferRecord* buffer = bufferManager.Record(current);
  if (!buffer) return VORN_STATUS_INVALID_ARGUMENT;
  int st = device.SetItem(ZUN_ITEM_DROP_REST, 0);
  if (st == 1) {
    ZUN_COPY_REQUEST r{static_cast<uint32_t>(current), buffer->status.status.lines, static_cast<uint32_t>(bytes)};
    st = device.IoControl(IOCTL_ZUNTARSEL_COPY_BUFFER, &r, sizeof(r), nullptr, 0);
  }
  if (st == 1) {
    std::lock_guard l(bufferManager.Mutex());
    bytesReceived_ += bytes;
    buffer->received += bytes;
    const uint32_t lineBytes = LineBytes();
    // Integer division: a partly received line is not counted.
    buffer->status.status.lines = lineBytes ? static_cast<uint32_t>(buffer->received / lineBytes) : 0;
    return 1;
  }
  const uint32_t error = win32::GetLastError();
  if (st == VORN_STATUS_FAILURE && error == win32::ERROR_NO_SYSTEM_RESOURCES && bytes >= 4096) {
    ClLog(LogLevel::kInfo, kTag, __LINE__, "Inter: Copy buffer is too large, resize bytes_to_copy:{}, board: {}.",
          bytes / 2, boardIndex_);
    return VORN_STATUS_FAILURE;
  }
  ClLog(LogLevel::kWarn, kTag, __LINE__, "Internal: Copy buffer from kernel fail, error: {}, tranfer_size: {}, board: {}",
        error, bytes, boardIndex_);
  DumpTransferContext();
  // Asks the polling thread for a full restart; until then ProcessReadyData refuses to copy.
  grabResetRequested_ = true;
  return st;
}

// Detects a frame that ended before filling its buffer in the modes with fixed frame size. Returns
// true only if partial data was dropped, and then the caller has to ask again for the sizes.
// Outside the checked modes the caller's byte count stays as it was.
bool ZunBoardCLPCIe::CheckIncompleteFrame(uint64_t* frameBytes, bool* frameEnd) {
  *frameEnd = false;
  const ClSettings& s = Settings();
  if (s.checkFrameValid != 1 && s.boardTriggerMode != 1) return false;
  *frameBytes = QueryFrameBytes(frameEnd);
  // Bytes left for this frame id mean it is still arriving or waiting to be copied, so it is not
  // broken.
  if (*frameBytes != 0) return false;
  ZunBufferRecord* buffer = bufferManager.Record(static_cast<int>(bufferManager.CurrentBuffer()));
  std::unique_lock l(bufferManager.Mutex());
  const uint64_t free = buffer ? buffer->size - buffer->received : 0;
  if (buffer && !buffer->status.status.full && free > 0 && buffer->received > 0 && !IsVariableLengthFrameMode()) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Abandon incomplete data free: {}, curr: {:#x}, last: {:#x}, board: {}.", free,
          currentFrameId_, previousFrameId_, boardIndex_);
    // The dump asks the driver and writes many log lines, so the buffer mutex is released
    // meanwhile.
    l.unlock();
    DumpTransferContext();
    l.lock();
    // The dropped bytes are taken out of the total, which thus counts only data that was kept.
    bytesReceived_ -= buffer->received;
    {
      std::lock_guard cl(lineClassMutex_);
      std::memcpy(&lineClassProgress_[0], &lineClassProgress_[2], 8);
      if (!lineClassCallbacks_.empty()) lineClassProgress_[4] = lineClassCallbacks_.begin()->first;
    }
    bufferManager.ResetBuffer(static_cast<int>(bufferManager.CurrentBuffer()));
    // Both start counts move together, so they stay in step for CheckTriggerCounters although this
    // frame never completes.
    ++frameStartCount_;
    ++frameStartCountSeen_;
    // Forces a fresh id on the next query; with the old one the driver would go on answering for
    // the dropped frame.
    currentFrameId_ = 0;
    l.unlock();
    Post(11, 0, nullptr);
    return true;
  }
  l.unlock();
  ClLog(LogLevel::kWarn, kTag, __LINE__, "frame: {:#x} is empty, last: {:#x}, board: {}.", currentFrameId_,
        previousFrameId_, boardIndex_);
  DumpTransferContext();
  currentFrameId_ = 0;
  return false;
}

// Asks how many bytes the driver still holds for the current frame. Bit 31 of the answer says the
// frame has ended and the low 29 bits are the size: 0x80001000 means ended with 4096 bytes.
uint64_t ZunBoardCLPCIe::QueryFrameBytes(bool* frameEnd) {
  if (currentFrameId_ == 0) {
    uint64_t id = 0;
    device.QueryItem(ZUN_ITEM_READ_FRAME_ID, &id);
    currentFrameId_ = static_cast<uint32_t>(id);
  }
  ZUN_FRAME_QUERY q{currentFrameId_, 0};
  device.IoControl(IOCTL_ZUNTARSEL_QUERY_STATE, &q, sizeof(q), &q, sizeof(q));
  *frameEnd = (q.Result >> 31) != 0;
  return q.Result & 0x1FFFFFFF;
}

// Turns changes of the hardware start and end counters into messages, at most one of each per
// call. The counts go up by one instead of jumping to the register value, so further changes are
// reported by later calls.
void ZunBoardCLPCIe::CheckTriggerCounters() {
  uint32_t value = 0;
  int st = ReadReg(reg::kFrameValidCheck, &value);
  if (st != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Fail to read register, ret: {}, err: {:#x}, board: {}.\n", st,
          win32::GetLastError(), boardIndex_);
    return;
  }
  const uint16_t starts = static_cast<uint16_t>(value >> 16);
  // A start is held back until the frame before it is finished. With both counts at 5 and the
  // hardware at 7, start 6 is posted now; start 7 has to wait until ProcessReadyData raises
  // frameStartCountSeen_ to 6.
  if (starts != frameStartCount_ && frameStartCount_ == frameStartCountSeen_) {
    ClLog(LogLevel::kInfo, kTag, __LINE__,
          "Trigger frame start, raw:{:#x}, diff:{},start_count:{},frame_ready_count:{}, board: {}.", value,
          static_cast<uint16_t>(starts - frameStartCount_), frameStartCount_, frameStartCountSeen_, boardIndex_);
    ++frameStartCount_;
    Post(0x1000000u, 0, nullptr);
  }
  const uint16_t ends = static_cast<uint16_t>(value & 0xFFFF);
  // Compared in 16 bits, so the test still holds when the register half wraps from 0xFFFF to 0.
  if (ends != static_cast<uint16_t>(frameEndCount_)) {
    ClLog(LogLevel::kInfo, kTag, __LINE__,
          "Trigger frame end, raw:{:#x}, diff:{},start_count:{},frame_ready_count:{}, board: {}.", value,
          static_cast<uint16_t>(ends - frameEndCount_), frameEndCount_, frameStartCountSeen_, boardIndex_);
    ++frameEndCount_;
    Post(0x2000000u, 0, nullptr);
  }
}

void ZunBoardCLPCIe::ReadBlockHeaders() {
  if (device.IoControl(IOCTL_ZUNTARSEL_DUMP_CONTEXT, nullptr, 0, workBuffer2_.get(), ZUN_DUMP_CONTEXT_SIZE) != 1) {
    // Cleared headers have zero bytes and are skipped by the size sum in DetermineCopySize, so
    // stale ones from an earlier read are not counted.
    std::memset(workBuffer2_.get(), 0, ZUN_DUMP_CONTEXT_SIZE);
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => fail to get buffer context: {}.", win32::GetLastError());
  }
}

// Logs the driver's block headers for diagnosis. It has its own buffer, separate from the one
// ReadBlockHeaders fills for the size calculation.
void ZunBoardCLPCIe::DumpTransferContext() {
  if (!workBuffer1_) return;
  ClLog(LogLevel::kInfo, kTag, __LINE__, "ZunBoardCLPCIe => start dump buffer context.");
  device.IoControl(IOCTL_ZUNTARSEL_DUMP_CONTEXT, nullptr, 0, workBuffer1_.get(), ZUN_DUMP_CONTEXT_SIZE);
  const auto* h = reinterpret_cast<const ZUN_BLOCK_HEADER*>(workBuffer1_.get());
  for (int i = 0; i < 256; ++i)
    if (h[i].Valid)
      ClLog(LogLevel::kInfo, kTag, __LINE__,
            "Get buffer:{} valid:{:#x} size:{:#x} line:{:#x} trig:{:#x} cl:{:#x} st:{:#x} IntegrationSignal1Count:{:#x} "
            "board:{}",
            i, h[i].Valid, h[i].Bytes, h[i].LineField, h[i].Trig, h[i].Cl, h[i].St, h[i].IntegrationSignal1Count,
            boardIndex_);
}

// ---------------------------------------------------------------------------
// Polling thread.

void ZunBoardCLPCIe::PollStateThread() {
  // Starting from the known state means a camera already present does not cause a connected
  // callback.
  bool state = cameraPresent_;
  ZunCallbackPtr connected = callbacks_[5], disconnected = callbacks_[6];
  while (opened_) {
    bool watched;
    {
      // Both locks are held only to look at the function pointers and are released before a
      // callback is invoked. Without a registered callback the camera status is not queried at
      // all.
      std::lock_guard a(connected->mutex), b(disconnected->mutex);
      watched = connected->function || disconnected->function;
    }
    if (watched) {
      unsigned status = 0;
      GetCameraStatus(&status);
      const bool present = status & 1;
      // Only changes are reported, not the state itself: present to absent runs one callback,
      // absent to present the other.
      if (state && !present) disconnected->Invoke(opened_);
      if (!state && present) connected->Invoke(opened_);
      state = present;
    }
    if (grabResetRequested_) ResetGrab();
    uint32_t value = 0;
    const int read = ReadReg(0, &value);
    // Reads from a PCIe device that no longer answers return all ones, so this value is taken as a
    // lost board.
    if (value == 0xFFFFFFFF) {
      ClLog(LogLevel::kCritical, kTag, __LINE__,
            "On polling state thread ready to start reconfigure: 0x{:#x}, board: {}, ret: {:#x}.", value, boardIndex_, read);
      // The event registration is taken down before the device is reconfigured and set up again
      // afterwards, whether or not the reconfiguration worked.
      int st = UnregisterDeviceEvents();
      if (st != 1) ClLog(LogLevel::kWarn, kTag, __LINE__, "On polling state thread fail to unregister device, ret: {:#x}.", st);
      const int r = device.ReConfigure(static_cast<unsigned>(boardIndex_), boardType_);
      ClLog(LogLevel::kCritical, kTag, __LINE__, "On polling state thread PCIe state is incorrect: 0x{:#x}, board: {}, ret: {:#x}.",
            value, boardIndex_, r);
      st = RegisterDeviceEvents();
      if (st != 1) ClLog(LogLevel::kWarn, kTag, __LINE__, "On polling state thread fail to register device, ret: {:#x}.", st);
      // The grab is restarted only on a board that came back; ResetGrab itself returns early if no
      // grab was running.
      if (r == 1) ResetGrab();
    }
    int rounds;
    {
      std::lock_guard l(prmManager_.Mutex());
      // Number of 10 ms sleeps: an interval of 1000 gives 101, about 1010 ms. The added 1 keeps an
      // interval of 0 from turning this into a busy loop.
      rounds = Settings().cameraStatusInterval / 10 + 1;
    }
    // The pause is split into short sleeps so that closing the board ends the thread within about
    // 10 ms rather than after the whole interval.
    for (int i = 0; i < rounds; ++i) {
      if (!opened_) return;
      win32::Sleep(10);
    }
  }
}
