// Grab control, event workers, frame and message processing, callbacks and
// the camera-connection thread of a 10-GigE Vision board.
#include <set>

#include "ZunCore.h"
#include "ZunLogger.h"
#include "GrabcoreParams.h"
#include "ZunBoardNLGPCIe.h"

namespace zun_nlg {
using namespace win32;

namespace {
constexpr const char* kFile = "ZunBoardNLGPCIe";
// Type codes of the queue's messages. ProcessMessages skips a type above kMsgFpgaEnd, so a new
// code must stay at or below it.
constexpr uint64_t kMsgGrabStart = 0, kMsgFrameReady = 1, kMsgStop = 2, kMsgLost = 3, kMsgTimeout = 4,
                   kMsgIncomplete = 13, kMsgCrc = 14, kMsgLine = 0x200000, kMsgFpgaStart = 0x1000000,
                   kMsgFpgaEnd = 0x2000000;
using zun_cxp::kWakeOnlyMessage;
constexpr auto kIdleLimit = std::chrono::seconds(5);

// The steady clock never jumps back, so differences are usable as intervals. Callers divide by
// 1000 for microseconds, which relies on nanosecond ticks.
int64_t NowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
}  // namespace

// --- Callbacks -------------------------------------------------------------------

void ZunBoardNLGPCIe::Invoke(uint32_t type, bool enable) {
  auto it = callbacks_.find(type);
  if (it != callbacks_.end()) it->second->Invoke(enable);
}

// Splits type into class bits and a number n. Lines and buffer-ready entries live in their own
// tables and are created on demand; other types must already have an entry in callbacks_.
int ZunBoardNLGPCIe::RegisterCallback(unsigned type, VORN_CALLBACK callback, void* context) {
  const uint32_t cls = type & ZUN_EVENT_CLASS_MASK, n = type & ~ZUN_EVENT_CLASS_MASK;
  if (cls == kClassLineCount || cls == kClassInputRising || cls == kClassInputFalling) return VORN_STATUS_NOT_SUPPORTED;
  // Call with the table's mutex held: operator[] may insert. An existing context is reused, so
  // pointers already copied by ProcessMessages see the new callback.
  auto setIn = [&](std::map<uint32_t, ZunCallbackPtr>& table, uint32_t key) {
    auto& c = table[key];
    if (!c) c = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    c->Set(callback, context);
    return VORN_STATUS_SUCCESS;
  };
  if (cls == kClassLine) {
    std::lock_guard g(lineMutex_);
    // Lines count from 1 up to the image height, and the table stops growing at 127 entries.
    if (n == 0 || n > static_cast<uint32_t>(S().imageHeight) || lines_.size() > 126)
      return VORN_STATUS_INVALID_ARGUMENT;
    return setIn(lines_, n);
  }
  if (cls == kClassBufferReady) {
    std::lock_guard g(bufferReadyMutex_);
    return setIn(bufferReady_, n);
  }
  auto it = callbacks_.find(type);
  if (it == callbacks_.end()) return VORN_STATUS_INVALID_ARGUMENT;
  it->second->Set(callback, context);
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::UnRegisterCallback(unsigned type) {
  const uint32_t cls = type & ZUN_EVENT_CLASS_MASK, n = type & ~ZUN_EVENT_CLASS_MASK;
  if (cls == kClassLineCount || cls == kClassInputRising || cls == kClassInputFalling) return VORN_STATUS_NOT_SUPPORTED;
  if (cls == kClassLine) {
    std::lock_guard g(lineMutex_);
    lines_.clear();  // whatever n is
    return VORN_STATUS_SUCCESS;
  }
  if (cls == kClassBufferReady) {
    std::lock_guard g(bufferReadyMutex_);
    bufferReady_.erase(n);
    return VORN_STATUS_SUCCESS;
  }
  auto it = callbacks_.find(type);
  if (it == callbacks_.end()) return VORN_STATUS_INVALID_ARGUMENT;
  // The entry stays and is only emptied: RegisterCallback and CameraStatusThread both rely on
  // finding the key.
  it->second->Clear();
  return VORN_STATUS_SUCCESS;
}

// --- Workers -----------------------------------------------------------------------

int ZunBoardNLGPCIe::StartWorkers() {
  // Both lambdas capture the handle by value, since the workers call the returned functions long
  // after StartWorkers has ended.
  auto waitOn = [](HANDLE e) {
    return [e](int ms) { return static_cast<int>(WaitForSingleObject(e, static_cast<DWORD>(ms))); };
  };
  auto wake = [](HANDLE e) { return [e] { return SetEvent(e) ? 0 : 1; }; };
  HANDLE frame = device_.KernelEvent(static_cast<int>(4 + K()));
  // The only worker with a finite wait; it uses the configured timeout, the others wait for ever.
  frameWorker_.Start(S().timeout, 15, waitOn(frame), wake(frame));
  // This wait returns at once because the real blocking happens on the queue in ProcessMessages.
  // Waking it therefore takes a queued message, marked wake-only so that it does not trigger
  // StopGrab.
  messageWorker_.Start(static_cast<int>(INFINITE), 15, [](int) { return 0; }, [this] {
    Post({kMsgStop, 0, 0, kWakeOnlyMessage}, false);
    return 0;
  });
  lostWorker_.Start(static_cast<int>(INFINITE), 0, waitOn(device_.KernelEvent(0)), wake(device_.KernelEvent(0)));
  incompleteWorker_.Start(static_cast<int>(INFINITE), 0, waitOn(device_.KernelEvent(3)), wake(device_.KernelEvent(3)));
  startWorker_.Start(static_cast<int>(INFINITE), 0, waitOn(device_.KernelEvent(1)), wake(device_.KernelEvent(1)));
  return VORN_STATUS_SUCCESS;
}

// Also reached on the thread running ProcessMessages, when a stop message makes it call StopGrab.
int ZunBoardNLGPCIe::StopWorkers() {
  for (ZunEventMonitor* w : {&frameWorker_, &messageWorker_, &lostWorker_, &incompleteWorker_, &startWorker_})
    w->StopThread();
  return VORN_STATUS_SUCCESS;
}

// --- Grab control ------------------------------------------------------------------

int ZunBoardNLGPCIe::ArmAcquisition() {
  if (int s = Write(B() + 0xF0, 0xFFFFFFFF); s != 1) return s;
  return Write(B() + 0x20, continuous_ ? 0x1000000u : 0x2000001u + remaining_ * chunkCount_);
}

int ZunBoardNLGPCIe::StopAcquisition() {
  int s = Write(B() + 0x20, continuous_ ? 0u : 0x2000000u);
  ZLOG_INFO(kFile, "master:{}-{} stop board.", familyIndex_, master_);
  return s;
}

// The board's own wait has no bound; this one gives up after a few seconds
// of a board that keeps reporting its acquisition running.
int ZunBoardNLGPCIe::WaitAcquisitionIdle() {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    uint32_t v = 0;
    if (int s = device_.ReadRegister(2, B() + 0x44, &v); s != 1) return s;
    // Any value other than 1 counts as idle.
    if (v != 1) return VORN_STATUS_SUCCESS;
    if (std::chrono::steady_clock::now() - start > kIdleLimit) return VORN_STATUS_TIMEOUT;
    std::this_thread::yield();
  }
}

bool ZunBoardNLGPCIe::IsGrabbing() { return Grabbing(true); }

// True while any worker runs or the board reports 1, so a grab counts as ended only when both
// sides are done. A closed device or failed read counts as an idle board.
bool ZunBoardNLGPCIe::Grabbing(bool log) {
  uint32_t v = 0;
  if (!device_.IsOpen() || device_.ReadRegister(2, B() + 0x44, &v) != 1) v = 0;
  const bool f = frameWorker_.IsRunning(), m = messageWorker_.IsRunning(), l = lostWorker_.IsRunning(),
             i = incompleteWorker_.IsRunning(), s = startWorker_.IsRunning();
  if (log)
    ZLOG_INFO(kFile, "ZunBoardNLGPCIe => IsGrabbing, {} {} {} {} {} {} {}, board: {}.", f, m, l, i, s, B() + 0x44,
              v, name_);
  return f || m || l || i || s || v == 1;
}

int ZunBoardNLGPCIe::SetLineTrigger() {
  const uint32_t H = static_cast<uint32_t>(S().imageHeight), c = std::max<uint32_t>(chunkCount_, 1);
  const uint32_t L = H / c;
  // The set-up's counts and slots, read under the buffer mutex: a buffer-count
  // change on another thread replaces them.
  uint32_t g = 0xFFFFFFFF, frame = 0;
  {
    std::lock_guard lock(bufferMutex_);
    // The shortest chunk sets the limit, because the same offsets apply to all chunks.
    for (uint32_t m : descriptorCounts_) g = std::min(g, m);
    if (!slots_.empty()) frame = static_cast<uint32_t>(slots_[0].size);
  }
  std::set<uint32_t> points;
  {
    std::lock_guard lock(lineMutex_);
    for (auto& [n, ctx] : lines_) {
      // At most 30 points come from registered lines. The test on L also keeps the modulo below
      // from dividing by zero.
      if (points.size() >= 30 || L == 0) break;
      const uint32_t t = n % L;
      bool near = false;
      // Points closer than 500 rows to one already taken are dropped. Lines are visited in
      // ascending order, so the lower one wins.
      for (uint32_t q : points) near |= (q > t ? q - t : t - q) < 500;
      if (t && !near) points.insert(t);
    }
  }
  // The midpoint is added regardless of spacing, so there is a progress interrupt even with no
  // lines registered.
  points.insert(L * 50 / 100);
  uint32_t j = 0;
  for (uint32_t t : points) {
    const uint32_t e = (H ? frame / H : 0) * t;
    if (e < 4096 || e / 4096 >= g) break;
    ++j;
    if (int s = Write(B() + 0x1000 + 4 * j, e / 4096); s != 1) return s;
  }
  int s = Write(B() + 0x1000, j);
  // The extra one is the chunk's own interrupt. ProcessFrames multiplies by this to predict the
  // interrupt count, so it must match what was written.
  interruptsPerChunk_ = j + 1;
  ZLOG_INFO(kFile, "ZunBoardNLGPCIe => set line trigger count as: {}, board: {}.", j, name_);
  return s;
}

// The counts a grab starts from, at its start and at a restart.
void ZunBoardNLGPCIe::RestartCounts() {
  // requested_ must be set before this call, and ArmAcquisition must come after it.
  remaining_ = requested_;
  {
    std::lock_guard g(lineMutex_);
    if (!lines_.empty()) nextLine_ = lines_.begin()->first;
    lineFrame_ = 0;
  }
  lostTotal_ = 0;
  lastErrorStatus_ = 0;
}

// Zero frames means a continuous grab. The order matters: valid buffers, then line triggers
// computed from them, then counts and snapshots, then workers, and the board armed last so that
// its first interrupts find the workers waiting.
int ZunBoardNLGPCIe::StartGrab(int frames) {
  if (frames < 0) return VORN_STATUS_INVALID_ARGUMENT;
  if (!opened_) return VORN_STATUS_INVALID_HANDLE;
  // Held from the busy check through arming, so two starts cannot both pass the check.
  std::unique_lock start(startMutex_);
  if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
  // Slots of another size than the current frame size (a width, format or
  // image-type change since the set-up) are not current either.
  size_t n;
  {
    std::lock_guard g(bufferMutex_);
    n = slots_.size();
    if (n && slots_[0].size != FrameSize()) bufferSetupValid = 0;
  }
  if (n && !bufferSetupValid) {
    ZLOG_INFO(kFile, "Check buffer invalid {}, {}. SetFrameCount again. board: {}.", n, bufferSetupValid, name_);
    // Rebuilds with the same number of slots. The buffer mutex has been released by now, as this
    // call replaces the slots.
    if (int s = SetBufferCount(static_cast<int>(n)); s != 1) return s;
  }
  if (!n || !bufferSetupValid) {
    ZLOG_ERROR(kFile, "Start failure, buffer is invalid {}, {}. board: {}.", n, bufferSetupValid, name_);
    return VORN_STATUS_THREAD_FAILED;
  }
  ResetBufferStates();
  auto fail = [&](int s) {
    StopGrab();
    return s;
  };
  if (int s = SetLineTrigger(); s != 1) return fail(s);
  if (int s = ConfigureCard(); s != 1) return fail(s);
  requested_ = static_cast<uint32_t>(frames);
  continuous_ = frames == 0;
  // Must be set before the workers start, because ProcessMessages returns 0 after a message when
  // it is false.
  running_ = true;
  RestartCounts();
  // The loss and error counters are judged by change, not by value, so their present readings
  // become the baseline before any worker compares against them.
  lostSnapshot_ = Read(B() + 0xE4);
  crcSnapshot_ = Read(B() + 0x94);
  incompleteSnapshot_ = Read(MasterBlock() + 0x100A0);
  framesProcessed_ = fpgaStarts_ = fpgaEnds_ = 0;
  // The values are dropped. ProcessFrames takes line counts from this same register, one read per
  // chunk.
  for (int i = 0; i < 32; ++i) Read(MasterBlock() + 0x1009C);
  // A stop left over from an earlier grab would otherwise end this one. It runs before the message
  // worker starts, as both use consumer_.
  zun_cxp::DiscardMessages(queue_, consumer_);
  if (int s = StartWorkers(); s != 1) return fail(s);
  if (int s = ArmAcquisition(); s != 1) return fail(s);
  // Time stamps count from the armed acquisition; the frame job may run now.
  grabStartNs_ = NowNs();
  previousFrameTimeStamp_ = 0;
  // Released before the callback and the possibly long wait, so another StartGrab gets the busy
  // status instead of blocking until the grab ends.
  start.unlock();
  Invoke(kEvGrabStart);
  return nonBlockingStart_ ? VORN_STATUS_SUCCESS : WaitStartedGrab();
}

// Stops the board first, then the workers, so that no new interrupts arrive while they shut down.
// The results of the first stop and of the wait are ignored so that shutdown goes on; the status
// returned is that of the final register write.
int ZunBoardNLGPCIe::StopGrab() {
  if (!IsGrabbing()) return VORN_STATUS_SUCCESS;
  StopAcquisition();
  WaitAcquisitionIdle();
  StopWorkers();
  Invoke(kEvGrabStop, running_.exchange(false));  // fires once per grab
  return StopAcquisition();
}

int ZunBoardNLGPCIe::WaitGrab() {
  // A continuous grab has no end to wait for.
  if (continuous_ || !IsGrabbing()) return VORN_STATUS_SUCCESS;
  // The stop message is handled on this very thread, so waiting here would hold up the grab's own
  // end.
  if (std::this_thread::get_id() == messageThread_.load()) return VORN_STATUS_WAIT_IN_EVENT_THREAD;
  // The wait polls every millisecond: it logs the state once, not per poll.
  while (Grabbing(false) && IsLibraryAttached()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Taken before StopGrab, whose callback could start another grab and reset the status.
  const int s = lastErrorStatus_;
  StopGrab();
  return s == VORN_STATUS_TIMEOUT || s == VORN_STATUS_GRAB_ABORTED ? s : VORN_STATUS_SUCCESS;
}

// Restarts the current grab from frame zero with the same requested count. The grab start and stop
// callbacks do not fire, and running_ stays set.
int ZunBoardNLGPCIe::ClearGrab() {
  if (!IsGrabbing()) return VORN_STATUS_SUCCESS;
  StopAcquisition();
  WaitAcquisitionIdle();
  // The message job drops what it has taken but not yet handled: it belongs
  // to the run being cleared (its stop among it).
  restarting_ = true;
  const int stopped = StopWorkers();
  restarting_ = false;
  if (stopped != 1) return stopped;
  // Counts are reset only after the workers have stopped, as their jobs change them too.
  RestartCounts();
  ResetBufferStates();
  // Also removes a wake-only message that StopWorkers may have left, on which the new message job
  // would return at once.
  zun_cxp::DiscardMessages(queue_, consumer_);
  if (int s = StartWorkers(); s != 1) return s;
  if (int s = ArmAcquisition(); s != 1) return s;
  return nonBlockingStart_ ? VORN_STATUS_SUCCESS : WaitGrab();
}

int ZunBoardNLGPCIe::GetFrameRate(double* rate) {
  if (!rate) return VORN_STATUS_INVALID_ARGUMENT;
  uint32_t v = 0;
  // The register holds the frame period in ticks of a 156.25 MHz clock: 1562500 ticks give 100
  // frames per second. Zero and 0xFFFFFFFF yield a rate of 0.0 with success.
  if (int s = device_.ReadRegister(2, B() + (S().scanType == 0 ? 0x74 : 0x78), &v); s != 1) return s;
  if (v == 0) {
    ZLOG_WARN(kFile, "Get incorrect frame clock, board: {}.", name_);
    *rate = 0.0;
    return VORN_STATUS_SUCCESS;
  }
  ZLOG_INFO(kFile, "clock:{} board: {}.", v, name_);
  *rate = v == 0xFFFFFFFF ? 0.0 : 156250000.0 / v;
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::GetCameraStatus(unsigned* status) {
  if (!status) return VORN_STATUS_INVALID_ARGUMENT;
  return device_.ReadRegister(2, MasterBlock() + 0x10020, status);
}

// --- Jobs --------------------------------------------------------------------------

void ZunBoardNLGPCIe::Post(_tag_zun_msg m, bool token) {
  if (!zun_cxp::PostMessage(queue_, producer_, m, token)) ZLOG_ERROR(kFile, "ZunBoardNLGPCIe => message {} dropped: the queue cannot grow.", m.type);
}

// Posts at most one start and one end per call. A start waits until every frame announced before
// has been processed: with fpgaStarts_ at 3 and framesProcessed_ at 2, a counter of 4 is held
// back. ProcessFrames calls again after each frame to release it.
void ZunBoardNLGPCIe::CheckFpgaFrameStartEnd() {
  const uint32_t s = Read(B() + 0xC4), e = Read(B() + 0xC8);
  const bool start = s != fpgaStarts_ && fpgaStarts_ == framesProcessed_, end = e != fpgaEnds_;
  if (!start && !end) return;
  ZLOG_INFO(kFile, "FPGA frame start or end a frame. start count:{}-{}-{}, end count:{}-{}. board:{}", s, fpgaStarts_,
            framesProcessed_, e, fpgaEnds_, name_);
  if (start) Post({kMsgFpgaStart, fpgaStarts_++, 0, 0}, true);
  if (end) Post({kMsgFpgaEnd, fpgaEnds_++, 0, 0}, true);
}

// Takes a register snapshot, works out how many frames finished since the last call, fills in
// their slots and queues a message for each. Then it queues a stop or marks the slot now being
// filled. Callbacks run in ProcessMessages, not here.
int ZunBoardNLGPCIe::ProcessFrames() {
  ZLOG_INFO(kFile, "SigDataReady. Master: {}-{}.", familyIndex_, master_);
  CheckFpgaFrameStartEnd();
  const uint32_t b = B();
  // The first two registers are read again at the end. If either changed, the values in between
  // may not belong together, and the batch is repeated.
  const std::vector<uint32_t> offsets = {b + 0x10, b + 0xF4, b + 0x00, b + 0x30, b + 0x40,
                                         b + 0xE4, b + 0xF0, b + 0xF4, b + 0x10};
  std::vector<ZUN_MULTI_REGISTER_RECORD> rec;
  for (;;) {
    if (device_.ReadRegisterBatch(offsets, &rec) != 1 || rec.size() != offsets.size()) return 1;
    if (rec[0].value == rec[8].value && rec[1].value == rec[7].value) break;
    ZLOG_WARN(kFile, "Checked out of sync register. Try again. Master: {}-{}.", familyIndex_, master_);
  }
  const uint32_t R = rec[0].value, listStart = rec[1].value, begun = rec[2].value, lostCount = rec[5].value;
  // D packs a position: the low 8 bits are the chunk descriptor d, the rest the pages p of 4096
  // bytes done in it. 0x2003 means descriptor 3 with 32 pages.
  uint32_t D = rec[4].value, d = D & 0xFF, p = D >> 8;
  const uint32_t n = static_cast<uint32_t>(slots_.size()), c = std::max<uint32_t>(chunkCount_, 1), N = n * c;
  if (n == 0) return 1;
  const uint32_t P0 = dmaPosition_, d0 = P0 & 0xFF, p0 = P0 >> 8, ipc = interruptsPerChunk_;
  // Handles a frame that stopped part way. If the position is unchanged after 100 microseconds, it
  // is moved to the frame's last chunk as if full: with c = 4 and d = 5, d becomes 7. With one
  // chunk per frame this branch is never taken.
  if ((d + 1) % c != 0 && listStart <= d && listStart / c == d / c && R != 0) {
    DelayMicroseconds(100);
    if (Read(b + 0x40) == D) {
      ZLOG_WARN(kFile, "Abandon incomplete data. Skip to next buffer, current dspt:{:#x}.", D);
      d = (d / c + 1) * c - 1;
      p = d < descriptorCounts_.size() ? descriptorCounts_[d] : 0;
      D = d | p << 8;
    }
  }
  // An unchanged position means no news, unless at least N more interrupts came, which is a whole
  // lap of the ring. The sum is done in 64 bits so that it cannot wrap.
  if (D == lastDescriptor_ && uint64_t{R} < uint64_t{N} + lastInterrupts_) return 1;
  // Rejected before any saved position changes, so the next call still starts from the last good
  // one.
  if (d >= descriptorCounts_.size() || p > descriptorCounts_[d]) {
    ZLOG_ERROR(kFile, "Recv error dspt: {:#x}, board: {}.", D, name_);
    return 1;
  }
  dmaPosition_ = D;
  lastDescriptor_ = D;
  uint32_t k = 0;
  bool boundary = false;
  // A position behind the saved one within the same frame yields no frames. Otherwise k is the
  // frame distance round the ring, plus one if the current frame is complete. With n = 4, c = 2,
  // d0 = 2 and d = 5 full, k is 1 + 1 = 2.
  if (!(d0 / c == d / c && (d0 > d || (d0 == d && p0 > p)))) {
    const uint32_t a = (N - d0 + d) % N;
    k = (d / c - d0 / c + n) % n;
    if ((d + 1) % c == 0 && p == descriptorCounts_[d]) {
      ++k;
      boundary = true;
      // The saved position moves to the next frame's first chunk, so this frame is not counted
      // again.
      dmaPosition_ = (d + 1) % N;
    } else if (ipc * a + lastInterrupts_ != R && c != 0 && k != 0) {
      // Only a warning; k stays as computed.
      ZLOG_WARN(kFile, "Last frame may be incompleted, ready_chunk_int:{}, cxp_int_cnt:{}, cxp_int_cnt_last: {}",
                ipc * a, R, lastInterrupts_.load());
    }
  }
  lastInterrupts_ = R;
  const uint64_t S = slots_[0].size, H = static_cast<uint32_t>(this->S().imageHeight);
  // Full chunks plus pages, divided by the row size and capped at H. With 8 MiB frames, 2048 rows
  // and c = 2, one full chunk and 256 pages make 5 MiB / 4096 = 1280 lines.
  const uint32_t lines =
      H ? static_cast<uint32_t>(std::min<uint64_t>(((d % c) * (S / c) + uint64_t{p} * 4096) / (S / H), H)) : 0;
  ZLOG_INFO(kFile,
            "master: {}-{} dspt: {:#x}, rdy_cnt: {}, lines: {}, buf id: {}, tm: {}, cnt: {} - {} - {}, dma: {}, "
            "cur_buf:{}, buf_stat:{:#x}.",
            familyIndex_, master_, D, k, lines, delivered_.load(), boundary, R, begun, lostCount, rec[3].value,
            listStart, rec[6].value);
  auto stamp = [&] { return static_cast<uint64_t>((NowNs() - grabStartNs_) / 1000); };
  uint64_t T = stamp();
  const uint64_t previous = previousFrameTimeStamp_;
  // All frames found in one call share this rate: 2 frames in 20000 microseconds give 100.
  const double F = T != previous ? k * 1e6 / double(T - previous) : 0.0;
  if (k > 0) previousFrameTimeStamp_ = T;
  for (uint32_t j = 0; j < k; ++j) {
    std::lock_guard g(bufferMutex_);
    const uint32_t i = static_cast<uint32_t>(delivered_ % n);
    auto& st = slots_[i].status;
    st.status.empty = 0;
    st.status.full = 1;
    st.status.transfer = 0;
    st.status.overwritten = 0;
    uint32_t last = 0;
    // One read per chunk; the last value is kept.
    for (uint32_t r = 0; r < c; ++r) last = Read(MasterBlock() + 0x1009C);
    st.status.lines = static_cast<uint32_t>(std::min<uint64_t>(last, H));
    T = stamp();
    lastFrameTimeStamp_ = T;
    st.timestamp = T;
    st.frameRate = F;
    if (!continuous_ && remaining_ != 0) --remaining_;
    // Carries the frame number before the increment; ProcessMessages derives the same slot from it
    // by modulo.
    if (!queue_.enqueue(producer_, _tag_zun_msg{kMsgFrameReady, delivered_.load(), 0, 0}))
      ZLOG_WARN(kFile, "Fail to push frame ready message, board: {}.", name_);
    ++framesProcessed_;
    CheckFpgaFrameStartEnd();
    ++delivered_;
  }
  if (!continuous_ && prmManager_.GetRawValue(VRN_CENTRAL_LINE_OUTPUT_MODE) != 1) {
    if (k > 0 && requested_ == delivered_) {
      // Queued rather than calling StopGrab here: the stop lands behind the ready messages already
      // queued, so those are handled first.
      Post({kMsgStop, 0, 0, 0}, true);
    } else if (delivered_ < requested_ && uint64_t{c} * requested_ <= begun &&
               uint64_t{begun} <= uint64_t{lostCount} + R / std::max<uint32_t>(ipc, 1)) {
      // With lost frames delivered_ never reaches requested_. For c = 1, 10 requested and begun, 2
      // lost and 24 interrupts at 3 per chunk, 2 + 8 covers all 10, so the grab ends with what it
      // has.
      ZLOG_INFO(kFile, ", Check sequence grab end after lost frame, board: {}.", name_);
      Post({kMsgStop, 0, 0, 0}, true);
    }
  }
  const uint32_t i = static_cast<uint32_t>(delivered_ % n);
  if (!boundary) {
    {
      std::lock_guard g(bufferMutex_);
      auto& st = slots_[i].status.status;
      st.empty = st.full = st.overwritten = 0;
      st.transfer = 1;
      st.lines = lines;
    }
    bool anyLines;
    {
      std::lock_guard g(lineMutex_);
      anyLines = !lines_.empty();
    }
    if (anyLines && !queue_.enqueue(producer_, _tag_zun_msg{kMsgLine, delivered_.load(), lines, 0}))
      ZLOG_WARN(kFile, "Fail to insert line ready message {}-{}, board: {}.", T, lines, name_);
  } else if (continuous_ || remaining_ != 0) {
    std::lock_guard g(bufferMutex_);
    slots_[i].status.status.transfer = 1;
    slots_[i].status.status.overwritten = 0;
  }
  return 1;
}

void ZunBoardNLGPCIe::OnFrameTimeout() {
  // A timeout is reported only while frames are owed. It is queued ahead of the stop, so
  // lastErrorStatus_ is set before the grab shuts down.
  if (continuous_ || remaining_ != 0) Post({kMsgTimeout, 0, 0, 0}, false);
  ZLOG_INFO(kFile, "OnTimeout get interrupt cnt: {}, board: {}.", Read(B() + 0x10), name_);
  Post({kMsgStop, 0, 0, 0}, false);
}

int ZunBoardNLGPCIe::OnFrameLost() {
  const uint32_t dspt = Read(B() + 0x40), count = Read(B() + 0xE4), buf = Read(B() + 0xF0), current = Read(B() + 0xF4);
  const bool lost = count != lostSnapshot_;
  lostSnapshot_ = count;
  ZLOG_INFO(kFile, "Recieve 0 intr, lost_count: 0x{:#x}, buf: 0x{:#x}, dspt:{:#x}, current_buf:{}, frameIsLosted:{}, "
            "master: {}.", count, buf, dspt, current, lost, master_);
  // Nothing is delivered yet, so this loss is ignored. The snapshot has already moved, so it is
  // not reported later either.
  if (chunkCount_ >= 2 && delivered_ == 0 && lost) {
    ZLOG_WARN(kFile, "Ignore invalid frame lost event, chunk: {}.", chunkCount_.load());
    return 1;
  }
  if (lost) {
    ++lostTotal_;
    Post({kMsgLost, 0, 0, 0}, false);
  }
  // Runs the frame job even without a new frame, as it decides whether a finite grab ended through
  // losses.
  SetEvent(device_.KernelEvent(static_cast<int>(4 + K())));
  return 1;
}

int ZunBoardNLGPCIe::OnFrameIncomplete() {
  const uint32_t buf = Read(B() + 0xF0), crc = Read(B() + 0x94), incomplete = Read(MasterBlock() + 0x100A0);
  // Each counter has its own snapshot and message, so a change in one is not reported as the
  // other.
  if (crc == crcSnapshot_ && incomplete == incompleteSnapshot_) return 1;
  ZLOG_INFO(kFile, "FPGA frame incomplete happen, incomplete_count: 0x{:#x}, gvsp_crc_err_count: 0x{:#x}, buf: 0x{:#x}, "
            "master: {}-{}.", incomplete, crc, buf, familyIndex_, master_);
  if (incomplete != incompleteSnapshot_) {
    incompleteSnapshot_ = incomplete;
    Post({kMsgIncomplete, 0, 0, 0}, false);
  }
  if (crc != crcSnapshot_) {
    crcSnapshot_ = crc;
    Post({kMsgCrc, 0, 0, 0}, false);
  }
  return 1;
}

int ZunBoardNLGPCIe::OnStartOfFrame() {
  // The frame job begins with CheckFpgaFrameStartEnd, which queues the actual start message.
  SetEvent(device_.KernelEvent(static_cast<int>(4 + K())));
  ZLOG_INFO(kFile, "OnNLGFPGAStartOfFrame.");
  return 1;
}

// Blocks until a message arrives, then handles up to 64 in order. Callbacks run on this thread,
// whose id WaitGrab checks.
int ZunBoardNLGPCIe::ProcessMessages() {
  messageThread_ = std::this_thread::get_id();
  _tag_zun_msg msgs[64];
  const size_t got = queue_.wait_dequeue_bulk(consumer_, msgs, 64);
  for (size_t x = 0; x < got; ++x) {
    if (restarting_) return 0;
    const _tag_zun_msg& m = msgs[x];
    ZLOG_INFO(kFile, "Process type: {:#x}, msg: {}, time: {}, board: {}.", m.type, m.value, NowNs() / 1000, name_);
    if ((m.type >> 32) == 0 && m.type <= kMsgFpgaEnd) {
      switch (m.type) {
        case kMsgGrabStart:
          Invoke(kEvGrabStart);
          break;
        case kMsgFrameReady: {
          // Contexts are copied under the lock and invoked after it, so a callback may register or
          // unregister lines without deadlock, and the shared pointers keep them alive.
          std::vector<ZunCallbackPtr> owed;
          {
            std::lock_guard g(lineMutex_);
            if (m.value >= lineFrame_)
              for (auto it = lines_.lower_bound(nextLine_); it != lines_.end(); ++it) owed.push_back(it->second);
            if (!lines_.empty()) {
              nextLine_ = lines_.begin()->first;
              lineFrame_ = m.value + 1;
            }
          }
          for (auto& ctx : owed) ctx->Invoke(true);
          const int i = static_cast<int>(m.value % std::max<size_t>(SlotCount(), 1));
          // Valid only during the two ready callbacks; -1 at other times.
          currentCallbackBuffer = i;
          ZunCallbackPtr ready;
          {
            std::lock_guard g(bufferReadyMutex_);
            if (auto it = bufferReady_.find(static_cast<uint32_t>(i)); it != bufferReady_.end()) ready = it->second;
          }
          if (ready) ready->Invoke(true);
          Invoke(kEvFrameReady);
          currentCallbackBuffer = -1;
          // Released after the callbacks, which may still be reading the buffer.
          if (autoRelease_) ReleaseBuffer(i);
          break;
        }
        case kMsgStop:
          // StopWorkers is already under way, so only the job has to end.
          if (m.reserved == kWakeOnlyMessage) return 0;
          StopGrab();
          break;
        case kMsgLost:
          ZLOG_ERROR(kFile, "Frame is lost, buf_ready_id: {}, board: {}.", delivered_.load(), name_);
          Invoke(kEvFrameLost);
          break;
        case kMsgTimeout:
          ZLOG_ERROR(kFile, "Timeout #{} happen, board: {}.", S().timeout, name_);
          Invoke(kEvTimeOut);
          StoreLastError(boardType_, boardIndex_, VORN_STATUS_TIMEOUT);
          lastErrorStatus_ = VORN_STATUS_TIMEOUT;
          break;
        case kMsgIncomplete:
          ZLOG_ERROR(kFile, "Frame is incompleted, board: {}.", name_);
          Invoke(kEvFrameIncomplete);
          break;
        case kMsgCrc:
          ZLOG_ERROR(kFile, "Check GVSP CRC Check error, board: {}.", name_);
          Invoke(kEvCrcError);
          break;
        case kMsgLine: {
          std::vector<ZunCallbackPtr> due;
          {
            std::lock_guard g(lineMutex_);
            if (m.value == lineFrame_) {
              auto it = lines_.lower_bound(nextLine_);
              for (; it != lines_.end() && it->first < m.extra; ++it) due.push_back(it->second);
              if (it != lines_.end()) nextLine_ = it->first;
              else ++lineFrame_;
            }
          }
          for (auto& ctx : due) ctx->Invoke(true);
          break;
        }
        case kMsgFpgaStart:
          ZLOG_INFO(kFile, "Frame{} is start, board: {}.", m.value, name_);
          Invoke(kEvFpgaFrameStart);
          break;
        case kMsgFpgaEnd:
          ZLOG_INFO(kFile, "Frame{} is end, board: {}.", m.value, name_);
          Invoke(kEvFpgaFrameEnd);
          break;
        default:
          break;
      }
    }
    // Checked after each message: once the grab has stopped, the rest of the batch is dropped.
    if (!running_) return 0;
  }
  return 1;
}

// --- Camera connection --------------------------------------------------------------

// A read that fails counts as an absent camera.
bool ZunBoardNLGPCIe::CameraPresent() {
  uint32_t v = 0;
  return device_.ReadRegister(2, MasterBlock() + 0x10020, &v) == VORN_STATUS_SUCCESS && v != 0;
}

void ZunBoardNLGPCIe::CameraStatusThread() {
  // The initial state is only recorded, so a camera already present raises no connected event.
  bool present = CameraPresent();
  if (!callbacks_.count(kEvCameraConnected) || !callbacks_.count(kEvCameraDisconnected)) {
    cameraThreadExit_ = 2;
    return;
  }
  while (opened_) {
    const bool now = CameraPresent();
    if (present && !now) {
      Invoke(kEvCameraDisconnected, opened_);
      ZLOG_INFO(kFile, "Camera is disconnected, board: {}.", name_);
    } else if (!present && now) {
      Invoke(kEvCameraConnected, opened_);
      ZLOG_INFO(kFile, "Camera is reconnected, board: {}.", name_);
    }
    present = now;
    cameraConnected_ = now;
    // The period is slept in 10 ms steps so that closing the board is noticed quickly. The extra
    // step guarantees a pause for periods under 10: 1000 gives 101 steps, 5 gives one.
    const uint32_t pauses = pollPeriod_ / 10 + 1;
    for (uint32_t i = 0; i < pauses; ++i) {
      if (!opened_) {
        cameraThreadExit_ = 3;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  cameraThreadExit_ = 0;
}

}  // namespace zun_nlg
