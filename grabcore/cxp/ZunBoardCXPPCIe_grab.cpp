// Grab control, frame and interrupt processing, board messages and
// callbacks of a CoaXPress board.
#include <cstring>
#include <set>

#include "ZunBoardCXPPCIe.h"
#include "ZunCore.h"
#include "cxp_log.h"
#include "ZunCallback.h"
#include "win32/system.h"

namespace zun_cxp {
using namespace win32;

namespace {
// Runs a grab from start to stop and turns board interrupts into user callbacks. The interrupt
// handlers compare board counters with the values kept from the previous pass; ProcessFrames works
// out which buffers were filled, and most results go as messages into queue_. ProcessMessages
// takes them out on its own thread and fires the callbacks there, while input edges, status errors
// and camera connection fire directly from their own handlers. StartGrab prepares registers and
// baselines, starts the workers and only then the transfer; StopGrab goes the other way, board
// first and workers after. Buffer positions are guarded by bufferMutex_, slot status by
// statusMutex_ and the callback tables by callbackMutex_ or bufferReadyMutex_.
constexpr const char* kLogTag = "ZunBoardCXPPCIe";
// Types of the queue messages. For kFrameReady, value is the running frame number; for kLine,
// value is the frame and extra the lines received so far; for kCentral, value is the frame number
// and extra its record count. The others carry no data. Event codes posted as a type must differ
// from these values, because ProcessMessages tests these first.
constexpr uint64_t kFrameReady = 1, kStop = 2, kLost = 3, kTimeout = 4, kIncomplete = 12, kCentral = 4096,
                   kLine = 0x200000;
}

// --- Callbacks ----------------------------------------------------------------

std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT> ZunBoardCXPPCIe::Find(uint32_t type) {
  // The returned shared pointer keeps the context alive after the lock is gone, so callers can
  // fire or change it without holding callbackMutex_.
  std::lock_guard g(callbackMutex_);
  auto it = main_.find(type);
  return it == main_.end() ? nullptr : it->second;
}

// Copies the function and its argument as a pair under the context's mutex and calls outside it,
// so a callback may register or unregister itself without meeting a held lock. An unregister that
// comes after the copy no longer stops this one call. A null context or function is simply
// skipped.
void ZunBoardCXPPCIe::FireContext(const std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>& c, bool enable) {
  if (!c || !enable || !IsLibraryAttached()) return;
  VornCallback fn;
  void* ctx;
  {
    std::lock_guard g(c->mutex);
    fn = c->function;
    ctx = c->context;
  }
  ::ZunCallbackScope scope;  // a board closed from here is destroyed elsewhere
  if (fn) fn(ctx);
}

void ZunBoardCXPPCIe::Fire(uint32_t type) { FireContext(Find(type)); }

// Splits the type into a class (upper 12 bits) and a number (lower 20 bits). Line and buffer-ready
// entries are created on demand; other types must already have an entry in main_, otherwise the
// result is 4. Registering again replaces the earlier function.
int ZunBoardCXPPCIe::RegisterCallback(uint32_t type, VornCallback function, void* context) {
  auto set = [&](const std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>& c) {
    std::lock_guard g(c->mutex);
    c->function = function;
    c->context = context;
  };
  uint32_t cls = type & 0xFFF00000, n = type & 0xFFFFF;
  if (cls == VORN_EVENT_BUFFER_CLASS) return 45;
  if (cls == VORN_EVENT_LINE_CLASS) {
    std::lock_guard g(callbackMutex_);
    // Line numbers run from 1 to Height(). The table takes at most 127 entries, and once it is
    // full even a replacement of an existing line is refused.
    if (n == 0 || n > Height() || lines_.size() >= 127) return 4;
    auto& c = lines_[n];
    if (!c) c = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    set(c);
    return 1;
  }
  if (cls == VORN_EVENT_BUFFER_READY_CLASS) {
    std::lock_guard g(bufferReadyMutex_);
    auto& c = bufferReady_[n];
    if (!c) c = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    set(c);
    return 1;
  }
  auto c = Find(type);
  if (!c) return 4;
  set(c);
  // The function is stored before the input is enabled, so the first edge already finds it.
  if (cls == VORN_EVENT_INPUT_RISING_CLASS || cls == VORN_EVENT_INPUT_FALLING_CLASS) return StartIoEvent(type);
  return 1;
}

int ZunBoardCXPPCIe::UnRegisterCallback(uint32_t type) {
  uint32_t cls = type & 0xFFF00000, n = type & 0xFFFFF;
  if (cls == VORN_EVENT_BUFFER_CLASS) return 45;
  if (cls == VORN_EVENT_LINE_CLASS) {
    std::lock_guard g(callbackMutex_);
    // Line callbacks go as a group: the line number in the type plays no part here.
    lines_.clear();
    return 1;
  }
  if (cls == VORN_EVENT_BUFFER_READY_CLASS) {
    std::lock_guard g(bufferReadyMutex_);
    bufferReady_.erase(n);
    return 1;
  }
  auto c = Find(type);
  if (!c) return 4;
  // The board input is switched off first; if that fails the callback stays registered and the
  // status is returned.
  if (cls == VORN_EVENT_INPUT_RISING_CLASS || cls == VORN_EVENT_INPUT_FALLING_CLASS)
    if (int s = StopIoEvent(type); s != 1) return s;
  std::lock_guard g(c->mutex);
  c->function = nullptr;
  c->context = nullptr;
  return 1;
}

// --- Input-edge counters ------------------------------------------------------

int ZunBoardCXPPCIe::GetIoEventRegister(uint32_t type, uint32_t* reg, uint32_t* index) const {
  uint32_t m = type & 0xFF, p = port_;
  bool t0 = identity_.firmwareType == 0;
  struct Row {
    uint32_t mask, type0, other, counter;
  } rows[] = {{1, 32 * p + 288, 0x10000 * p + 0x10420, 0},  {2, 272, 0x10000 * p + 0x10410, 1},
              {4, 280, 0x10000 * p + 0x10418, 2},           {8, 256, 0x10000 * p + 0x10400, 3},
              {16, 264, 0x10000 * p + 0x10408, 4},          {32, 32 * p + 288, 0x10000 * p + 0x10420, 0},
              {64, 32 * p + 296, 0x10000 * p + 0x10428, 6}, {128, 32 * p + 304, 0x10000 * p + 0x10430, 7}};
  for (auto& r : rows)
    if (r.mask == m) {
      bool rising = (type & 0xFFF00000) == VORN_EVENT_INPUT_RISING_CLASS;
      *reg = (t0 ? r.type0 : r.other) + (rising ? 4 : 0);
      *index = r.counter + (rising ? 8 : 0);
      return 1;
    }
  return 4;
}

int ZunBoardCXPPCIe::StartIoEvent(uint32_t type) {
  uint32_t reg, index;
  if (GetIoEventRegister(type, &reg, &index) != 1) return 4;
  ioCounters_[index] = 0;
  // The present count becomes the baseline, so OnIOInterrupt reports just the edges counted after
  // this point.
  ioCounters_[index] = Read(reg);
  Write(reg, 1);
  ZUN_LOG(info, "Start IO, evt: {:#x}, count: {}, board: {}.", type, ioCounters_[index], name_);
  return 1;
}

int ZunBoardCXPPCIe::StopIoEvent(uint32_t type) {
  // All ones means every input. The addresses are the register pairs of the firmware type 0
  // column: 256 to 284 holds four pairs, and the six words from 288 + 32 * port_ hold three.
  if (type == 0xFFFFFFFF) {
    for (uint32_t r = 256; r <= 284; r += 4) Write(r, 0);
    for (uint32_t i = 0; i < 6; ++i) Write(288 + 32 * port_ + 4 * i, 0);
    return 1;
  }
  uint32_t reg, index;
  if (GetIoEventRegister(type, &reg, &index) != 1) return 4;
  Write(reg, 0);
  return 1;
}

// Takes the current counts as baselines without firing, so edges counted earlier are not reported
// by the first interrupt.
void ZunBoardCXPPCIe::InitIoCounters() {
  for (uint32_t cls : {VORN_EVENT_INPUT_FALLING_CLASS, VORN_EVENT_INPUT_RISING_CLASS})
    for (uint32_t m = 1; m <= 128; m <<= 1) {
      uint32_t reg, index;
      if (GetIoEventRegister(cls | m, &reg, &index) != 1) continue;
      ioCounters_[index] = Read(reg);
      ZUN_LOG(info, "InitIO evt:{:#x} count:{}, board: {}.", cls | m, ioCounters_[index], name_);
    }
}

int ZunBoardCXPPCIe::OnIOInterrupt() {
  for (uint32_t cls : {VORN_EVENT_INPUT_FALLING_CLASS, VORN_EVENT_INPUT_RISING_CLASS})
    for (uint32_t m = 1; m <= 128; m <<= 1) {
      uint32_t reg, index, type = cls | m;
      if (GetIoEventRegister(type, &reg, &index) != 1) continue;
      // Unsigned subtraction keeps the difference right when the counter wraps: from 0xFFFFFFFE to
      // 1 it gives 3.
      uint32_t now = Read(reg), diff = now - ioCounters_[index];
      if (diff) ZUN_LOG(info, "OnIOInterrupt, evt: {:#x}, old: {}, new: {}, board: {}.", type, ioCounters_[index], now, name_);
      // Stored before the callbacks run, so edges that arrive meanwhile show up as a difference on
      // the next pass.
      ioCounters_[index] = now;
      auto c = Find(type);
      // One call for each counted edge, so several edges merged into one interrupt are not lost. A
      // close of the board ends the series early.
      for (uint32_t k = 0; k < diff && open_; ++k) FireContext(c);
    }
  return 1;
}

// The error counters keep growing on the board, so an event is raised when a counter differs from
// its stored value, not when it is nonzero. Over-current is different: it is a state, and fires
// once on each pass that finds a port reading 3, however many ports do.
int ZunBoardCXPPCIe::OnStatusInterrupt() {
  bool over = false;
  for (uint32_t k = 0; k < identity_.CxpPortCount(); ++k)
    if (Read(0x10000 * (k + 1) + 0x504) == 3) {
      ZUN_LOG(critical, "ZunBoardCXPPCIe => Over current protection happen, board: {}!", name_);
      over = true;
    }
  if (over) Fire(VORN_EVENT_OVER_CURRENT);
  uint32_t crc = Read(identity_.firmwareType == 0 ? 0x64 : CameraBlock() + 0x94);
  if (crc != lastGlobalCrc_) {
    ZUN_LOG(warn, "ZunBoardCXPPCIe => CRC check global error happen,cnt: {}, board: {}!", crc, name_);
    lastGlobalCrc_ = crc;
    // Boards with the third link value report CRC errors per link in the loop below; firing here
    // as well would count the same error twice.
    if (!identity_.HasThirdLinkValue()) Fire(VORN_EVENT_CRC_ERROR);
  }
  // Only the links this camera uses are checked: its own port and those of its extensions.
  std::vector<uint32_t> links{port_};
  for (auto& e : extensions_) links.push_back(e->Port());
  bool changed = false;
  for (uint32_t k : links) {
    uint32_t lb = 0x10000 * (k + 1);
    if (identity_.HasThirdLinkValue()) {
      uint32_t v = Read(lb + 0xF0);
      if (v != streamCrc_[k]) {
        ZUN_LOG(warn, "ZunBoardCXPPCIe => Stream CRC check error happen,cnt: {}, channel: {}, board: {}!", v, k, name_);
        streamCrc_[k] = v;
        Fire(VORN_EVENT_CRC_ERROR);
      }
    }
    uint32_t lost = Read(lb + 0xE8), warn = Read(lb + 0xEC);
    // Collects changes over all the links, so that one transfer-error event covers the whole pass,
    // while the CRC event above fires for each affected link.
    changed |= lost != linkLost_[k] || warn != linkWarning_[k];
    linkLost_[k] = lost;
    linkWarning_[k] = warn;
  }
  if (changed) {
    for (uint32_t k = 0; k < identity_.CxpPortCount(); ++k)
      ZUN_LOG(warn, "ZunBoardCXPPCIe => tranfer error happen, channel: {}, link lost: {}, link warning: {}.", k,
              linkLost_[k], linkWarning_[k]);
    Fire(VORN_EVENT_TRANSFER_ERROR);
  }
  return 1;
}

// --- Messages -------------------------------------------------------------------

void ZunBoardCXPPCIe::Post(_tag_zun_msg m, bool token) {
  // The token flag is true for posts from frame processing, which runs under bufferMutex_, and
  // false for the time-out, lost and incomplete handlers. This keeps producer_ in use by one
  // thread at a time.
  if (!PostMessage(queue_, producer_, m, token)) ZUN_LOG(error, "ZunBoardCXPPCIe => message {} dropped: the queue cannot grow.", m.type);
}

// Blocks until messages arrive and handles up to 64 in order. A return of 0 leaves the rest of the
// batch unhandled; it happens on a restart, on a wake-only message and once stopEnable_ is false,
// which StopGrab causes.
int ZunBoardCXPPCIe::ProcessMessages() {
  // WaitGrab compares its caller with this id to refuse a wait made from inside a callback.
  messageThread_ = std::this_thread::get_id();
  _tag_zun_msg msgs[64];
  size_t got = queue_.wait_dequeue_bulk(consumer_, msgs, 64);
  for (size_t k = 0; k < got; ++k) {
    if (restarting_) return 0;
    const auto& m = msgs[k];
    ZUN_LOG(info, "Process type: {:#x}, msg: {}, time: {}, board: {}.", m.type, m.value,
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count(),
            name_);
    uint64_t type = m.type;
    // Moves types above kLine, or with upper bits set, out of the range compared below, so they
    // reach the last branch, which uses the original m.type.
    if ((type >> 32) || type > kLine) type = 0xFFFFFFFF00000000ull | type;
    if (type == kFrameReady) {
      frameStartFired_ = false;
      std::vector<std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>> owed;
      {
        std::lock_guard g(callbackMutex_);
        if (m.value >= lineFrame_)
          for (auto it = lines_.lower_bound(nextLine_); it != lines_.end(); ++it) owed.push_back(it->second);
        if (!lines_.empty()) {
          nextLine_ = lines_.begin()->first;
          lineFrame_ = m.value + 1;
        }
      }
      // Fired after callbackMutex_ is released, since a callback may change the line table.
      for (auto& c : owed) FireContext(c);
      uint32_t n = static_cast<uint32_t>(std::max<size_t>(SlotCount(), 1));
      // The same modulo by which ProcessFrames chose the slot: frame 13 with 5 buffers is buffer
      // 3.
      int i = static_cast<int>(m.value % n);
      std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT> ready;
      {
        std::lock_guard g(bufferReadyMutex_);
        if (auto it = bufferReady_.find(i); it != bufferReady_.end()) ready = it->second;
      }
      currentCallbackBuffer = i;  // read through 0x10000077 by the callbacks
      // The callback of this particular buffer runs before the general frame-ready one.
      FireContext(ready);
      Fire(VORN_EVENT_FRAME_READY);
      currentCallbackBuffer = -1;
      // Released only after both callbacks have returned, so they can read the buffer undisturbed.
      if (autoRelease_.load()) ReleaseBuffer(i);
    } else if (type == kStop) {
      // The wake message from StartMonitors just ends the blocking wait; it must not stop the
      // grab.
      if (m.reserved == kWakeOnlyMessage) return 0;
      StopGrab();
    } else if (type == kLost) {
      ZUN_LOG(error, "Frame is lost, buf_ready_id: {}, board: {}.", delivered_.load(), name_);
      Fire(VORN_EVENT_FRAME_LOST);
    } else if (type == kTimeout) {
      ZUN_LOG(error, "Timeout #{} happen, board: {}.", TimeOutMs(), name_);
      Fire(VORN_EVENT_TIME_OUT);
      // Also after an asynchronous start, whose export has long returned.
      StoreLastError(boardType_, boardIndex_, VORN_STATUS_TIMEOUT);
      // Kept for WaitGrab, which returns it. OnTimeout posts the stop after this message, so the
      // status is set before the grab ends.
      grabEndStatus_ = VORN_STATUS_TIMEOUT;
    } else if (type == kIncomplete) {
      ZUN_LOG(error, "Frame is incompleted, buf_ready_id: {}, board: {}.", delivered_.load(), name_);
      Fire(VORN_EVENT_FRAME_INCOMPLETE);
    } else if (type == kCentral) {
      if (central_) {
        central_->publishedFrame = static_cast<uint32_t>(m.value);
        central_->pendingCount = static_cast<uint32_t>(m.extra);
        Fire(VORN_EVENT_CENTRAL_LINE);
        _vorn_central_info sink[256];
        // Records still pending after the event are taken out and dropped, up to 256 at a time.
        // Otherwise they would sit in front of the next frame's records. An empty read ends the
        // loop even if the count says more are due.
        while (central_->pendingCount) {
          size_t taken = central_->Results().try_dequeue_bulk(sink, std::min<uint32_t>(256, central_->pendingCount));
          if (!taken) break;
          central_->pendingCount -= static_cast<uint32_t>(taken);
        }
      }
    } else if (type == kLine) {
      // Fires once per frame, at the first message showing received lines; the frame-ready branch
      // arms it again.
      if (m.extra > 0 && !frameStartFired_ && ThumbnailFactor()) {
        Fire(VORN_EVENT_FRAME_START_LINE);
        frameStartFired_ = true;
      }
      std::vector<std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>> due;
      {
        std::lock_guard g(callbackMutex_);
        if (m.value == lineFrame_) {
          auto it = lines_.lower_bound(nextLine_);
          for (; it != lines_.end() && it->first < m.extra; ++it) due.push_back(it->second);
          if (it != lines_.end()) nextLine_ = it->first;
          else ++lineFrame_;
        }
      }
      for (auto& c : due) FireContext(c);
    } else {
      uint32_t t = static_cast<uint32_t>(m.type);
      // Event codes posted directly, such as the FPGA frame start and end, are delivered here if
      // main_ has an entry for them.
      if (!(m.type >> 32) && Find(t)) Fire(t);
      else ZUN_LOG(info, "Recieve unknown msg:{}, board: {}.", m.type, name_);
    }
    if (!stopEnable_) return 0;
  }
  return 1;
}

// --- Frame processing -----------------------------------------------------------

int ZunBoardCXPPCIe::OnFrameInterrupt() {
  uint32_t lines = 0;
  ProcessFrames(&lines);
  return 1;
}

// Reads the board's write position, works out how many buffers were finished since the last pass,
// updates their status and queues one frame-ready message for each. bufferMutex_ is held
// throughout, because the slots and the stored position must change together. Early returns leave
// the line count at 0.
int ZunBoardCXPPCIe::ProcessFrames(uint32_t* linesOut) {
  std::lock_guard g(bufferMutex_);
  *linesOut = 0;
  const uint32_t B = CameraBlock();
  const uint32_t w = identity_.IsModel80() && identity_.firmwareType == 0 ? B + 0xF8 : B + 0xF4;
  const bool extra = identity_.HasExtraFrameStatus();
  std::vector<uint32_t> offsets{B + 0x10, w, B + 0x00, B + 0x30, B + 0x40, B + 0xE4, B + 0xF0};
  if (extra) offsets.insert(offsets.end(), {B + 0xD0, B + 0xD4, B + 0xD8, B + 0xDC});
  // The first two registers are read again at the end of the batch. If both are unchanged the
  // values between them belong together; otherwise the batch is repeated.
  offsets.insert(offsets.end(), {w, B + 0x10});
  std::vector<ZUN_MULTI_REGISTER_RECORD> rec;
  for (;;) {
    if (master_.ReadRegisterBatch(offsets, &rec) != kDevOk || rec.size() != offsets.size()) return 1;
    if (rec[0].value == rec.back().value && rec[1].value == rec[rec.size() - 2].value) break;
    ZUN_LOG(debug, "Checked out of sync register. Try again. Master: {}-{}.", cxpIndex_, port_);
  }
  uint32_t R = rec[0].value, C0 = rec[2].value, D = rec[4].value, E = rec[5].value;
  // The low byte is the descriptor, that is the chunk within the ring, and the rest is the number
  // of 4096-byte pages written in it: 0x0A03 means descriptor 3, page 10.
  uint32_t d = D & 0xFF, p = D >> 8;
  if (extra) {
    auto fireRange = [&](uint32_t type, uint32_t from, uint32_t to) {
      auto c = Find(type);
      bool has = false;
      if (c) {
        std::lock_guard cg(c->mutex);
        has = c->function != nullptr;
      }
      // Posts one message per count since the last snapshot, so merged interrupts lose no event.
      // Comparing with != also works when the counter wraps. Without a function set, nothing is
      // queued.
      if (has)
        for (uint32_t i = from; i != to; ++i) Post({type, i, 0, 0}, true);
    };
    fireRange(VORN_EVENT_FPGA_FRAME_START, snapshots_[0], rec[7].value);
    fireRange(VORN_EVENT_FPGA_FRAME_END, snapshots_[1], rec[8].value);
    for (int i = 0; i < 4; ++i) snapshots_[i] = rec[7 + i].value;
    ZUN_LOG(info,
            "master: {}-{} check frame start/end, grab_start:{:#x} grab_end_count:{:#x} transfer_start_count:{:#x} "
            "transfer_end_count:{:#x}",
            cxpIndex_, port_, snapshots_[0], snapshots_[1], snapshots_[2], snapshots_[3]);
  }
  const uint32_t c = std::max<uint32_t>(chunkCount_, 1), N = static_cast<uint32_t>(slots_.size());
  if (N == 0) return 1;
  // The position where the previous pass ended, from which the finished buffers are counted.
  uint32_t d0 = dmaPosition_ & 0xFF, p0 = dmaPosition_ >> 8;
  bool abandoned = false, complete = false;
  uint32_t k = 0;
  // Detects a buffer the board stopped filling partway: the position is not in the last chunk and
  // the current-buffer register has not moved beyond it. The position is read again after 100
  // microseconds, and only if it has not moved is the buffer given up.
  if ((d + 1) % c != 0 && identity_.CanSkipIncompleteData() && rec[1].value <= d && rec[1].value / c == d / c && R) {
    DelayMicroseconds(100);
    if (Read(B + 0x40) == D && d < descriptorCounts_.size()) {
      ZUN_LOG(warn, "Abandon incomplete data. Skip to next buffer, current dspt:{:#x}.", D);
      abandoned = true;
      // Moves the position to the end of the buffer, so the code below counts it as finished. With
      // 4 chunks per buffer, descriptor 5 becomes 7.
      d = (d / c + 1) * c - 1;
      p = d < descriptorCounts_.size() ? descriptorCounts_[d] : 0;
      D = (d & 0xFF) | p << 8;
    }
  }
  // A counted grab whose last frames were lost has begun all its chunks:
  // when every begun chunk was either written or lost it is over.
  auto endAfterLostFrames = [&] {
    if (continuous_ || CentralLineMode() || delivered_ >= requested_) return;
    uint32_t jcount = identity_.UseSeperatedDspt() ? R / std::max<uint32_t>(lineEventsPerChunk_, 1) : R;
    ZUN_LOG(debug, "Check grab end {} {} {} {} {} {}", C0, requested_, c, jcount, E, R);
    // For example, 10 frames of 2 chunks are all begun at C0 = 20; with 18 chunks written and E =
    // 2 the sum reaches 20 and the stop is posted. With separate line events, R counts several
    // interrupts per chunk and is divided down first.
    if (C0 >= uint64_t{requested_} * c && uint64_t{jcount} + E >= C0) {
      ZUN_LOG(info, ", Check sequence grab end after lost frame, board: {}.", name_);
      Post({kStop, 0, 0, 0}, true);
    }
  };
  // An unchanged position normally means no new data, but a full trip round the ring ends at the
  // same place. It counts as new only if the interrupt count grew by a whole ring: with 2 chunks,
  // 4 buffers and a last count of 100, R must reach 108. If that sum exceeds 32 bits, R cannot
  // show it and the position is taken as unchanged.
  uint64_t ring = uint64_t{lastInterrupts_} + uint64_t{c} * N;
  if (D == lastDescriptor_ && (R < ring || ring > 0xFFFFFFFFull)) {
    if (identity_.firmwareType != 7 && !extra)
      ZUN_LOG(warn, "Receive same dspt {:#x} cnt {}, board: {}.", D, R, name_);
    // Nothing new was written, but the lost-frame job may have sent us here
    // after the last frame of the grab was lost.
    endAfterLostFrames();
    return 1;
  }
  // Checked before any state is stored, so an impossible position leaves the last valid one in
  // place for the next pass.
  if (d >= descriptorCounts_.size() || p > descriptorCounts_[d]) {
    ZUN_LOG(critical, "Recv error dspt: {:#x}, board: {}.", D, name_);
    return 1;
  }
  dmaPosition_ = D;
  lastDescriptor_ = D;
  // A position that moved backwards within the same buffer finishes no frame.
  if (d0 / c == d / c && (d0 > d || (d0 == d && p0 > p))) {
    k = 0;
  } else {
    uint32_t a = (c * N - d0 + d) % (c * N);
    // Counts buffers stepped over, modulo the ring; adding N keeps the unsigned difference from
    // going below zero. With 2 chunks and 4 buffers, going from descriptor 2 to a fully written 5
    // gives 2 - 1 = 1, and the finished last chunk adds one more: buffers 1 and 2 are ready.
    k = (d / c - d0 / c + N) % N;
    if ((d + 1) % c == 0 && p == descriptorCounts_[d]) {
      ++k;
      complete = true;
      // The next pass starts at the following chunk, page 0; after the last descriptor this
      // returns to 0.
      dmaPosition_ = (d + 1) % (c * N);
    } else {
      // Compares the interrupts expected for the chunks passed with those counted. A mismatch
      // while buffers were stepped over marks them abandoned, so their status keeps the line count
      // reached instead of the full height.
      uint32_t expected = identity_.UseSeperatedDspt() ? a * lineEventsPerChunk_ : a;
      if (lastInterrupts_ + expected != R && k) {
        abandoned = true;
        ZUN_LOG(warn, "Last frame may be incompleted, ready_chunk_int:{}, cxp_int_cnt:{}, cxp_int_cnt_last: {}",
                expected, R, lastInterrupts_);
      }
    }
  }
  lastInterrupts_ = R;
  const uint64_t S = slots_[0].size, H = Height(), Z = slots_[0].status.thumbnailSize;
  // Bytes written into the current buffer, turned into lines after taking off the thumbnail in
  // front. With a size of 8192000, 1000 lines, 2 chunks and no thumbnail, chunk 1 at page 500
  // gives 4096000 + 2048000 bytes, or 750 lines.
  uint64_t bytes = (S / c) * (d % c) + uint64_t{p} * 4096;
  uint32_t lines = bytes > Z && H ? static_cast<uint32_t>(std::min<uint64_t>((bytes - Z) / (S / H), H)) : 0;
  ZUN_LOG(info,
          "master: {}-{} dspt: {:#x}, rdy_cnt: {}, lines: {}, buf id: {}, tm: {}, cnt: {} - {} - {}, dma: {}, "
          "cur_buf:{}, buf_stat:{:#x}.",
          cxpIndex_, port_, D, k, lines, delivered_.load(),
          std::chrono::steady_clock::now().time_since_epoch().count(), C0, R, E, rec[3].value, rec[1].value,
          rec[6].value);
  auto now = std::chrono::steady_clock::now();
  int64_t t = std::chrono::duration_cast<std::chrono::microseconds>(now - startTime_).count();
  // All frames finished in one pass share the rate: 2 frames in 10 ms give 200 per second. The
  // test avoids a division by zero time.
  double rate = now != lastFrameTime_ ? k / std::chrono::duration<double>(now - lastFrameTime_).count() : 0;
  if (k) lastFrameTime_ = now;
  const bool validHeights = identity_.HasExtraFrameInfo() && Settings().boardTriggerMode == 3;
  for (uint32_t j = 0; j < k; ++j) {
    Slot& slot = slots_[delivered_ % N];
    // Read once per finished frame, in delivery order, because each call consumes the board's
    // queued entries. It is done before statusMutex_ is taken.
    const uint32_t valid = validHeights ? ReadValidHeight(c, static_cast<uint32_t>(H)) : 0;
    std::unique_lock sg(statusMutex_);
    auto& st = slot.status;
    st.full = 1;
    st.empty = 0;
    st.transfer = 0;
    st.overwritten = 0;
    st.timeStamp = t;
    st.frameRate = rate;
    if (Jpeg() && slot.Memory()) {
      // The size word comes from the board; it never claims more than the
      // buffer holds.
      uint64_t units = 0;
      std::memcpy(&units, slot.Memory(), sizeof units);
      uint64_t capacity = slot.size > 4096 ? slot.size - 4096 : 0;
      // Comparing before multiplying prevents an overflow: 1000 units are 128000 bytes, and a
      // count beyond the capacity is cut to it.
      st.compressedSize = units > capacity / 128 ? capacity : units * 128;
    }
    // An abandoned buffer keeps the line count its transfer had reached.
    if (!abandoned) st.lines = static_cast<uint32_t>(H);
    if (validHeights) st.lines = valid;
    sg.unlock();
    if (!continuous_ && remaining_ != 0) --remaining_;
    // The line results are queued ahead of the buffer's frame-ready message.
    if (CentralLineMode() && central_) ExtractCentralLine(slot);
    // Retried until accepted: the message is the only thing that leads to this buffer's callbacks
    // and automatic release, and it carries the number before delivered_ is raised.
    while (!queue_.enqueue(producer_, _tag_zun_msg{kFrameReady, delivered_.load(), 0, 0})) {
      std::this_thread::yield();
      ZUN_LOG(warn, "Fail to push frame ready message, {}, board: {}.", queue_.size_approx(), name_);
    }
    ++delivered_;
  }
  if (!continuous_ && !CentralLineMode()) {
    // The stop goes through the same producer token as the frame messages and so follows them.
    // Testing k prevents a second stop on a later pass that finishes no frame. Central-line mode
    // is left out because ExtractCentralLine counts its frames.
    if (delivered_ == requested_ && k) Post({kStop, 0, 0, 0}, true);
    endAfterLostFrames();
  }
  Slot& filling = slots_[delivered_ % N];
  if (!complete) {
    {
      std::lock_guard sg(statusMutex_);
      filling.status.full = filling.status.empty = filling.status.overwritten = 0;
      filling.status.transfer = 1;
      filling.status.lines = lines;
    }
    bool anyLines;
    {
      std::lock_guard cg(callbackMutex_);
      anyLines = !lines_.empty();
    }
    // Tried only once: if it is dropped, the frame-ready message makes up for the line callbacks.
    if (anyLines && !queue_.enqueue(producer_, _tag_zun_msg{kLine, delivered_.load(), lines, 0}))
      ZUN_LOG(warn, "Fail to insert line ready message {}-{}, board: {}.", delivered_.load(), lines, name_);
  } else if (continuous_ || remaining_ != 0) {
    std::lock_guard sg(statusMutex_);
    filling.status.transfer = 1;
  }
  *linesOut = lines;
  return 1;
}

// In trigger mode 3 the camera ends a frame when the trigger says so: the
// board queues the valid lines of each chunk it wrote, bit 18 marking the
// first chunk of a frame. Such an entry read after others belongs to the next
// buffer and is kept for it.
uint32_t ZunBoardCXPPCIe::ReadValidHeight(uint32_t chunks, uint32_t height) {
  const uint32_t q = (cameraId_ + 1) * 0x100000;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < chunks; ++i) {
    uint32_t h = 0, status = 0;
    if (carriedValidHeight_ && sum == 0) {
      h = std::exchange(carriedValidHeight_, 0);
    } else {
      if ((status = Read(q + 0xC0)) != 0) break;
      h = Read(q + 0xC4);
      if ((h & 0x40000) && sum != 0) {
        carriedValidHeight_ = h & 0x3FFFF;
        break;
      }
    }
    sum += h & 0x3FFFF;
    ZUN_LOG(info, "read valid image height {}, fifo_status {}", sum, status);
  }
  return std::min(sum, height);
}

// Parses the records of one finished buffer and queues a kCentral message at each frame end.
// Frames here end where the records say so, not at buffer borders.
void ZunBoardCXPPCIe::ExtractCentralLine(Slot& slot) {
  uint8_t* mem = slot.Memory();
  const uint64_t S = slot.size;
  const uint32_t width = static_cast<uint32_t>(Settings().imageWidth);
  if (!mem || width == 0) return;
  std::vector<_tag_zun_msg> batch;
  auto flush = [&] {
    if (!batch.empty())
      while (!queue_.enqueue_bulk(producer_, batch.data(), batch.size())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ZUN_LOG(warn, "Fail to push Central_Line_End message, board: {}.", name_);
      }
    batch.clear();
  };
  uint64_t pos = 0, budget = 0;
  while (pos < S) {
    if (budget == 0) budget = width;
    uint32_t count = 0;
    bool end = false;
    // Each parse call gets at most the rest of the current width-sized slice: a buffer of 10000
    // bytes and a width of 4096 gives slices of 4096, 4096 and 1808. Using nothing ends the loop,
    // which would otherwise not advance.
    uint32_t used = central_->ParseRecords(mem + pos, static_cast<uint32_t>(std::min<uint64_t>(budget, S - pos)), &count, &end);
    if (used == 0) break;
    pos += used;
    budget -= std::min<uint64_t>(used, budget);
    if (end) {
      batch.push_back({kCentral, static_cast<uint64_t>(central_->FrameNumber()), count, 0});
      if (batch.size() == 256) flush();
      if (!continuous_ && requested_ == static_cast<uint32_t>(central_->FrameNumber() + 1)) {
        const size_t queued = batch.size();
        // The batch goes out before the stop, so the last frames are handled before the grab ends.
        flush();
        ZUN_LOG(debug, "{} {} {} {}end", requested_, central_->FrameNumber(), queued, queue_.size_approx());
        Post({kStop, 0, 0, 0}, true);
        break;
      }
    }
  }
  flush();
}

void ZunBoardCXPPCIe::OnTimeout() {
  // Time-out is reported only while frames are still expected, whereas the stop is posted in any
  // case.
  if (continuous_ || remaining_ != 0) Post({kTimeout, 0, 0, 0}, false);
  ZUN_LOG(info, "OnTimeout get interrupt cnt: {}, board: {}.", Read(CameraBlock() + 0x10), name_);
  Post({kStop, 0, 0, 0}, false);
}

int ZunBoardCXPPCIe::OnFrameLost() {
  const uint32_t B = CameraBlock();
  const uint32_t w = identity_.IsModel80() && identity_.firmwareType == 0 ? B + 0xF8 : B + 0xF4;
  uint32_t dspt = Read(B + 0x40), lostCount = Read(B + 0xE4), buf = Read(B + 0xF0), current = Read(w);
  bool lost = lostCount != lastLost_;
  lastLost_ = lostCount;
  ZUN_LOG(info,
          "Recieve 0 intr, lost_count: 0x{:#x}, buf: 0x{:#x}, dspt:{:#x}, current_buf:{}, frameIsLosted:{}, master: {}.",
          lostCount, buf, dspt, current, lost, port_);
  // lastLost_ has already been updated, so this ignored loss is not reported later either.
  if (chunkCount_ > 1 && delivered_ == 0 && lost) {
    ZUN_LOG(warn, "Ignore invalid frame lost event, chunk: {}.", chunkCount_.load());
    return 1;
  }
  if (lost) {
    ++lostTotal_;
    Post({kLost, 0, 0, 0}, false);
  }
  // Makes the frame job run although no frame came. ProcessFrames can then notice that the
  // remaining frames of a counted grab were lost and end it.
  SetEvent(master_.KernelEvent(FrameEventIndex()));
  return 1;
}

int ZunBoardCXPPCIe::OnFrameIncomplete() {
  uint32_t buf = Read(CameraBlock() + 0xF0);
  uint32_t count = Read(identity_.firmwareType == 0 ? 0xF4 : CameraBlock() + 0xA4);
  if (!identity_.HasThirdLinkValue()) {
    ZUN_LOG(info, "FPGA frame incomplete happen, buf: 0x{:#x}, master: {}-{}.", buf, cxpIndex_, port_);
    return 1;
  }
  // Interrupts with an unchanged count are not reported again.
  if (count != lastIncomplete_) {
    lastIncomplete_ = count;
    ZUN_LOG(info, "FPGA frame incomplete happen, static: 0x{:#x}, buf: 0x{:#x}, master: {}-{}.", count, buf, cxpIndex_,
            port_);
    Post({kIncomplete, 0, 0, 0}, false);
  }
  return 1;
}

// Polls the connection bit and fires on changes only, starting from connected_. It does nothing if
// either event has no entry in main_.
void ZunBoardCXPPCIe::CameraStatusThread() {
  if (!Find(VORN_EVENT_CAMERA_CONNECTED) || !Find(VORN_EVENT_CAMERA_DISCONNECTED)) return;
  bool state = connected_;
  while (open_) {
    bool now = (Read(port_ * 0x10000 + 0x10028) >> 4) & 1;
    if (state && !now) {
      FireContext(Find(VORN_EVENT_CAMERA_DISCONNECTED), open_);
      ZUN_LOG(info, "Camera is disconnected, board: {}.", name_);
    } else if (!state && now) {
      Fire(VORN_EVENT_CAMERA_CONNECTED);
      ZUN_LOG(info, "Camera is reconnected, board: {}.", name_);
    }
    state = now;
    // Waits in 10 ms steps so that closing the board is noticed quickly. The interval is read
    // again at each step, so a new setting acts at once; 1000 gives 101 steps.
    for (uint32_t i = 0; i < statusPollMs_.load() / 10 + 1; ++i) {
      if (!open_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

// --- Grab control ---------------------------------------------------------------

bool ZunBoardCXPPCIe::IsGrabbing() {
  uint32_t running = 0;
  if (master_.IsOpen())
    master_.ReadRegister(2, identity_.firmwareType == 0 ? 96 : 0x100000 * cameraId_ + 0x100044, &running);
  return frameWorker_.IsActive() || messageWorker_.IsRunning() || releaseWorker_.IsRunning() || lostWorker_.IsActive() ||
         incompleteWorker_.IsActive() || running == 1;
}

// Programs positions within a chunk at which the board gives extra interrupts, so line callbacks
// need not wait for the chunk's end. Must run before the transfer, as lineEventsPerChunk_ set here
// is used by ProcessFrames to interpret the interrupt count.
int ZunBoardCXPPCIe::SetExtraLineTrigger() {
  const bool t0 = identity_.firmwareType == 0;
  const uint32_t limit = t0 ? 126 : 30, Lt = t0 ? 0 : (cameraId_ + 1) * 0x100000;
  const uint32_t c = std::max<uint32_t>(chunkCount_, 1), h = Height() / c;
  // The set-up's counts and slots, read under the buffer mutex: a buffer-count
  // change on another thread replaces them.
  uint32_t D = 0xFFFFFFFF;
  uint64_t S = 0, Z = 0;
  {
    std::lock_guard g(bufferMutex_);
    for (uint32_t m : descriptorCounts_) D = std::min(D, m);
    if (!slots_.empty()) {
      S = slots_[0].size;
      Z = slots_[0].status.thumbnailSize;
    }
  }
  std::set<uint32_t> positions;
  {
    std::lock_guard g(callbackMutex_);
    for (auto& [n, ctx] : lines_) {
      if (positions.size() >= limit || !h) break;
      uint32_t d = n % h;
      bool near = false;
      for (uint32_t q : positions) near |= (q > d ? q - d : d - q) < 500;
      if (d && !near) positions.insert(d);
    }
  }
  if (ThumbnailFactor()) positions.insert(0);
  positions.insert(h * 50 / 100);
  const uint64_t H = std::max<uint32_t>(Height(), 1);
  uint32_t k = 0;
  for (uint32_t L : positions) {
    uint64_t e = (S / H) * L + Z;
    if (e < 4096 || e / 4096 >= D) break;
    ++k;
    if (int s = Write(Lt + 4096 + 4 * k, static_cast<uint32_t>(e / 4096)); s != 1) return s;
  }
  int s = Write(Lt + 4096, k);
  // The extra positions plus one for the chunk itself.
  lineEventsPerChunk_ = k + 1;
  ZUN_LOG(info, "ZunBoardCXPPCIe => set extra line trigger count as: {}, board: {}.", k, name_);
  return s;
}

int ZunBoardCXPPCIe::StartTransfer() {
  const uint32_t f = identity_.firmwareType == 0 ? 0 : (cameraId_ + 1) * 0x100000;
  if (int s = Write(f + 240, 0xFFFFFFFF); s != 1) return s;
  if (identity_.HasExtraFrameInfo())
    if (int s = Write(f + 192, 1); s != 1) return s;
  uint32_t word = 0x1000000;
  // The counted start gives the board chunks, not frames: 10 frames of 2 chunks make 20 plus the
  // mode bits. Central-line mode runs like a continuous grab, since its end is found in the
  // records.
  if (!continuous_ && !CentralLineMode())
    word = requested_ * chunkCount_.load() + (identity_.version == 0x04030201 || identity_.version <= 0x2B5 ? 0x2000000 : 0x2000001);
  return Write(f + 32, word);
}

int ZunBoardCXPPCIe::StopTransfer() {
  uint32_t f = 0;
  // Firmware type 0 has one control block without a camera offset, so only camera 0 can be stopped
  // there.
  if (identity_.firmwareType != 0) f = (cameraId_ + 1) * 0x100000;
  else if (cameraId_ != 0) return 14;
  Write(f + 32, 0);
  int s = Write(f + 32, 0x2000000);
  ZUN_LOG(info, "master:{}-{} stop board.", cxpIndex_, port_);
  return s;
}

// The board reports the end of its transfer within the poll bound, or the
// wait ends with a time-out.
int ZunBoardCXPPCIe::WaitTransferStopped() {
  const uint32_t reg = identity_.firmwareType == 0 ? 96 : 0x100000 * cameraId_ + 0x100044;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    uint32_t v = 0;
    if (int r = master_.ReadRegister(2, reg, &v)) return Dev(r);
    if (v != 1) return 1;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(PollLimitMs())) {
      ZUN_LOG(error, "master:{}-{} transfer does not stop.", cxpIndex_, port_);
      return 6;
    }
    std::this_thread::yield();
  }
}

int ZunBoardCXPPCIe::StartMonitors() {
  // Jobs without an event of their own: the wait answers at once, and the
  // wake makes a job that blocks return.
  auto noWait = [](int) { return 0; };
  // The wake queues a stop marked wake-only, because ProcessMessages may be blocked in the queue's
  // wait.
  messageWorker_.Start(
      static_cast<int>(INFINITE), THREAD_PRIORITY_TIME_CRITICAL, noWait,
      [this] { return queue_.enqueue(_tag_zun_msg{kStop, 0, 0, kWakeOnlyMessage}) ? 0 : 1; });
  releaseWorker_.Start(static_cast<int>(INFINITE), THREAD_PRIORITY_TIME_CRITICAL, noWait, [this] {
    ReleaseAllBuffers();
    return 0;
  });
  frameWorker_.Start(TimeOutMs(), master_.KernelEvent(FrameEventIndex()), THREAD_PRIORITY_TIME_CRITICAL);
  lostWorker_.Start(INFINITE, master_.KernelEvent(0), 0);
  incompleteWorker_.Start(INFINITE, master_.KernelEvent(3), 0);
  return 1;
}

int ZunBoardCXPPCIe::StopMonitors() {
  // All three event workers are asked to stop before any is waited for, so they finish side by
  // side. The frame worker ends before the message worker that consumes its messages.
  frameWorker_.RequestStop();
  lostWorker_.RequestStop();
  incompleteWorker_.RequestStop();
  frameWorker_.Stop();
  messageWorker_.StopThread();
  releaseWorker_.StopThread();
  {
    // A grab that ends before the writer had its turn still hands back the
    // buffers released during it (and the stop's release of all).
    std::unique_lock g(releaseMutex_);
    WritePendingReleases(g);
  }
  lostWorker_.Stop();
  incompleteWorker_.Stop();
  return 1;
}

// Frame time stamps and rates count from the transfer start. The frame job
// reads both times under the buffer mutex and may already run.
void ZunBoardCXPPCIe::MarkTransferStart() {
  std::lock_guard g(bufferMutex_);
  startTime_ = lastFrameTime_ = std::chrono::steady_clock::now();
}

// A count of 0 means a continuous grab. Returns 40 if a grab is running and 41 without a valid
// buffer set-up; later failures stop what was already started.
int ZunBoardCXPPCIe::StartGrab(int count) {
  if (count < 0 || port_ == 8) return 4;
  // Held from the running check to the start of the transfer, so two threads cannot both pass the
  // check.
  std::unique_lock start(startMutex_);
  if (IsGrabbing()) return 40;
  // Slots of another size than the current settings give (a width, format or
  // image-type change since the set-up) are not current either.
  size_t n;
  {
    std::lock_guard g(bufferMutex_);
    n = slots_.size();
    if (n && slots_[0].size != BufferSize()) bufferSetupValid = 0;
  }
  if (n && !bufferSetupValid) {
    ZUN_LOG(warn, "Check buffer invalid {}, {}. SetFrameCount again. board: {}.", n, bufferSetupValid, name_);
    // The buffer-count handler: factor check, thumbnail code, new slots.
    if (int r = SetFrameBufferCount(static_cast<uint32_t>(n)); r != 1) return r;
  }
  if (!n || !bufferSetupValid) {
    ZUN_LOG(error, "Start failure, buffer is invalid {}, {}. board: {}.", n, bufferSetupValid, name_);
    return 41;
  }
  ResetBufferStates();
  requested_ = static_cast<uint32_t>(count);
  remaining_ = static_cast<uint32_t>(count);
  continuous_ = count == 0;
  stopEnable_ = true;
  auto fail = [&](int s) {
    StopGrab();
    return s;
  };
  if (int s = SetExtraLineTrigger(); s != 1) return fail(s);
  if (int s = WriteGrabRegisters(); s != 1) return fail(s);
  {
    std::lock_guard g(callbackMutex_);
    nextLine_ = lines_.empty() ? 0 : lines_.begin()->first;
    lineFrame_ = 0;
  }
  frameStartFired_ = false;
  grabEndStatus_ = 0;
  const uint32_t f = identity_.firmwareType == 0 ? 0 : (cameraId_ + 1) * 0x100000;
  // Losses counted before this grab become the baseline and are not reported as new;
  // lastIncomplete_ below follows the same rule.
  lastLost_ = Read(f + 228);
  if (identity_.HasExtraFrameStatus()) {
    for (uint32_t o = 208; o <= 220; o += 4) Write(f + o, 0);
    for (uint32_t o = 208; o <= 220; o += 4) Read(f + o);
  }
  lastIncomplete_ = Read(identity_.firmwareType == 0 ? 244 : 0x100000 * cameraId_ + 0x1000A4);
  // Old messages are removed before the message worker starts, so a leftover stop cannot end the
  // new grab.
  DiscardMessages(queue_, consumer_);
  // The workers run before the transfer begins, so the first interrupt finds its handler waiting.
  if (int s = StartMonitors(); s != 1) return fail(s);
  if (int s = StartTransfer(); s != 1) return fail(s);
  MarkTransferStart();
  // Released before the callback and the wait, which may last for the whole grab.
  start.unlock();
  Fire(VORN_EVENT_GRAB_START);
  return asyncStart_.load() == 0 ? WaitStartedGrab() : 1;
}

int ZunBoardCXPPCIe::StopGrab() {
  if (!IsGrabbing()) return 1;
  StopTransfer();
  // Waiting for the board first lets the workers handle its last interrupts. A time-out here does
  // not cut the shutdown short; it is returned at the end.
  int waited = WaitTransferStopped();
  StopMonitors();
  // The exchange lets the stop event fire at most once per start, even if two calls get here, and
  // tells ProcessMessages to finish.
  FireContext(Find(VORN_EVENT_GRAB_STOP), stopEnable_.exchange(false));
  int s = StopTransfer();
  return waited != 1 ? waited : s;
}

// A continuous grab has no end to wait for: the call returns at once, and a
// synchronous start of a continuous grab returns once the grab runs.
int ZunBoardCXPPCIe::WaitGrab() {
  if (continuous_ || !IsGrabbing()) return 1;
  // A wait on the message thread would block the thread that has to handle the stop.
  if (std::this_thread::get_id() == messageThread_) return 12;
  while (IsGrabbing() && IsLibraryAttached()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int status = grabEndStatus_ == 6 || grabEndStatus_ == 42 ? grabEndStatus_.load() : 1;
  // Returns at once after a normal end; it still stops the grab if the loop ended because the
  // library was detached.
  StopGrab();
  return status;
}

// Restarts a running grab from frame zero with the same count and registers. No start or stop
// event is fired. With a synchronous start it waits for the new run to end.
int ZunBoardCXPPCIe::ClearGrab() {
  if (!IsGrabbing()) return 1;
  StopTransfer();
  WaitTransferStopped();
  // The message job drops what it has taken but not yet handled: it belongs
  // to the run being cleared (its stop among it).
  restarting_ = true;
  StopMonitors();
  restarting_ = false;
  remaining_ = requested_.load();
  stopEnable_ = true;
  {
    std::lock_guard g(callbackMutex_);
    nextLine_ = lines_.empty() ? 0 : lines_.begin()->first;
    lineFrame_ = 0;
  }
  frameStartFired_ = false;
  grabEndStatus_ = 0;
  ResetBufferStates();
  DiscardMessages(queue_, consumer_);
  StartMonitors();
  int s = StartTransfer();
  if (s == 1) MarkTransferStart();
  if (s == 1 && asyncStart_.load() == 0) return WaitGrab();
  return s;
}

int ZunBoardCXPPCIe::GetCameraStatus(uint32_t* status) {
  if (port_ == 8) return 4;
  if (int r = master_.ReadRegister(2, 0x10000 * port_ + 0x10028, status)) return Dev(r);
  if (identity_.IsSfpModel()) {
    // Only the low four bits are replaced: with board sync, 0x30 becomes 0x37 and 0x31 becomes
    // 0x35.
    uint32_t low = *status & 0xF;
    if (identity_.HasBoardSync()) low = low == 0 ? 7 : low == 1 ? 5 : low;
    else low = 5;
    *status = (*status & ~0xFu) | low;
  }
  return 1;
}

// Area scan: the board counts frames per second. Line scan: it gives the line
// period in clocks of its frame clock, which depends on the firmware.
int ZunBoardCXPPCIe::GetFrameRate(double* rate) {
  if (port_ == 8 || !rate) return 4;
  const uint32_t T = identity_.firmwareType, V = identity_.V();
  if (S().scanType != 0) {
    uint32_t v = 0;
    int r = master_.ReadRegister(2, T == 0 ? 536 : CamReg(0x100074), &v);
    *rate = v;
    if (T == 7 && V <= 5) *rate *= 2;
    return Dev(r);
  }
  *rate = 0;
  uint32_t status = 0;
  if (int r = master_.ReadRegister(2, PortReg(0x10028), &status)) return Dev(r);
  float clock = 0;
  if (T == 0) clock = 158.0f;
  else if (T == 1) clock = identity_.IsModel80() ? 85.0f : 79.0f;
  else if (T == 2 || T == 3 || identity_.IsSfpModel()) clock = 160.0f;
  else if (T == 7) clock = V <= 5 ? 79.0f : 160.0f;
  if (clock == 0) {
    ZUN_LOG(error, "Get incorrect frame clock, board: {}.", name_);
    return 1;
  }
  uint32_t period = 0;
  if (int r = master_.ReadRegister(2, T == 0 ? 120 : CamReg(0x100078), &period)) return Dev(r);
  if (period == 0) {
    ZUN_LOG(error, "Get incorrect frame clock, board: {}.", name_);
    return 1;
  }
  if (period == 0xFFFFFFFF) return 1;
  ZUN_LOG(info, "Framerate speed:{:#x} clock:{} {} board: {}.", status, period, clock, name_);
  *rate = clock * 1000 * 1000 / static_cast<float>(period);
  return 1;
}

int ZunBoardCXPPCIe::GetSerialPort(int*) { return 34; }

}  // namespace zun_cxp
