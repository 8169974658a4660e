/*
 * Runs one worker thread per monitor, which turns a kernel event of one type into calls on the
 * board. CreateEvents makes the events and the thread, which then sleeps on startEvent_; Start
 * lets it into RunHandler, where it waits on kernelEvent_ until a stop or a nonzero slot result
 * ends the run. The thread then sleeps again and can be started anew, until Close ends it. stop_
 * ends a run, threadRun_ ends the thread, and running_ tells other threads whether a run is still
 * going on.
 */
#include "ZunTarselEventMonitor.h"

#include <cstdio>

#include "ZunBoardCLPCIe.h"
#include "ZunCore.h"
#include "cl_log.h"
#include "win32/system.h"
#include "win32/time.h"

using grabcore::cl::ClLog;
using grabcore::cl::LogLevel;

namespace {
constexpr const char* kTag = "ZunTarselEventMonitor";

// As a slot result, 0 keeps the run going and any other value ends it.
int Return0(uint32_t, uint32_t, ZunTarselEventMonitor*) { return 0; }
int Return1(uint32_t, uint32_t, ZunTarselEventMonitor*) { return 1; }
int FrameEnd(uint32_t type, uint32_t, ZunTarselEventMonitor* m) {
  if (type == 0)
    ClLog(LogLevel::kInfo, kTag, __LINE__, "Recieve 0 interrupt, trigger 1 interrupt board: {}.", m->Board()->BoardIndex());
  return m->Board()->OnFrameEnd(*m);
}
int InputEdge(uint32_t, uint32_t, ZunTarselEventMonitor* m) { return m->Board()->OnInputEdge(*m); }
int TriggerIgnored(uint32_t, uint32_t, ZunTarselEventMonitor* m) { return m->Board()->OnTriggerIgnored(*m); }
int FrameLost(uint32_t, uint32_t, ZunTarselEventMonitor* m) { return m->Board()->OnFrameLost(*m); }
int Timeout(uint32_t, uint32_t, ZunTarselEventMonitor* m) { return m->Board()->OnTimeout(*m); }
int UserEvent(uint32_t, uint32_t, ZunTarselEventMonitor* m) { return m->Board()->OnUserEvent(*m); }

// handler runs for each event, after follows only if handler returned 0, and timeout runs when the
// wait expires. Type 33 works the other way round from the rest: its event does nothing and its
// expiry calls the board, whereas for the other types an expiry ends the run.
struct SlotRow {
  uint32_t type;
  ZunTarselEventMonitor::SlotFunction handler, after, timeout;
};
// Slot assignment by event type.
constexpr SlotRow kSlots[] = {
    {0, FrameEnd, Return0, Return1},       {1, FrameEnd, Return0, Return1},
    {2, FrameEnd, Return0, Return1},       {3, FrameEnd, Return0, Return1},
    {4, FrameEnd, Return0, Return1},       {5, InputEdge, Return0, Return1},
    {7, TriggerIgnored, Return0, Return1}, {32, FrameLost, Return0, Return1},
    {33, Return0, Return0, Timeout},       {34, UserEvent, Return0, Return1},
};

int64_t Counter() {
  win32::LARGE_INTEGER c{};
  win32::QueryPerformanceCounter(&c);
  return c.QuadPart;
}
}  // namespace

// A type that is not in the table leaves the three slots at their defaults.
ZunTarselEventMonitor::ZunTarselEventMonitor(uint32_t type) : type_(type) {
  for (const SlotRow& r : kSlots)
    if (r.type == type) {
      handler_.function = r.handler;
      after_.function = r.after;
      timeout_.function = r.timeout;
    }
}

ZunTarselEventMonitor::~ZunTarselEventMonitor() {
  Close();
  if (threadLeft_) return;  // its handler, still running, holds a slot
  for (Slot* s : {&handler_, &after_, &timeout_}) {
    // Each slot is cleared under its own lock, and only when no thread was left behind.
    std::lock_guard l(s->lock);
    s->function = nullptr;
  }
}

// Can be called again: existing events and a running thread are kept, and only what is absent is
// created. The board is stored before the thread starts, because the handlers use it.
int ZunTarselEventMonitor::CreateEvents(uint64_t boardIndex, ZunBoardCLPCIe* board) {
  board_ = board;
  boardIndex_ = boardIndex;
  char name[128];
  if (!kernelEvent_) {
    // The counter value keeps the name distinct; with a name already in use, CreateEventA would
    // hand back the existing event and two monitors would share signals.
    std::snprintf(name, sizeof(name), "ZunTarselDev_Index:%lld_EventType:%08x_Time:%lld",
                  static_cast<long long>(boardIndex), type_, static_cast<long long>(Counter()));
    kernelEvent_ = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, name);
  }
  if (!startEvent_) {
    std::snprintf(name, sizeof(name), "ZunTarselDev_Index:%lld_EventType:%08x_Time:%lld_thread",
                  static_cast<long long>(boardIndex), type_, static_cast<long long>(Counter()));
    startEvent_ = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, name);
  }
  if (!kernelEvent_ || !startEvent_) {
    ClLog(LogLevel::kError, kTag, __LINE__, "fail to create event, err: {}", win32::GetLastError());
    return VORN_STATUS_THREAD_FAILED;
  }
  std::lock_guard l(monitorLock_);
  if (thread_.joinable()) return 1;
  threadRun_ = true;
  try {
    thread_.Start([this] { ThreadProc(); });
  } catch (...) {
    ClLog(LogLevel::kError, kTag, __LINE__, "fail to create thread, err: {}", win32::GetLastError());
    return VORN_STATUS_FAILURE;
  }
  return 1;
}

// The order matters: stop_ is cleared and a leftover kernel signal dropped before the thread is
// woken, or the new run could end at once or handle an old event. running_ is set here rather than
// by the thread, so a Stop that follows immediately still waits.
int ZunTarselEventMonitor::Start() {
  std::lock_guard l(monitorLock_);
  stop_ = false;
  running_ = true;
  win32::ResetEvent(kernelEvent_);
  win32::SetEvent(startEvent_);
  return 1;
}

void ZunTarselEventMonitor::Signal() const {
  if (kernelEvent_) win32::SetEvent(kernelEvent_);
}

// Asks for the end of the run without waiting for it. If the event cannot be set, nothing would
// wake the thread to clear running_, so it is cleared here.
int ZunTarselEventMonitor::RequestStop() {
  stop_ = true;
  if (!kernelEvent_ || !win32::SetEvent(kernelEvent_)) running_ = false;
  return 1;
}

int ZunTarselEventMonitor::Stop() {
  const bool wasRunning = running_;
  // On the monitor's own thread, waiting for running_ would mean waiting for itself, so a handler
  // that calls Stop only sets the flag.
  if (std::this_thread::get_id() != threadId_.load() && thread_.joinable()) {
    while (running_ && IsLibraryAttached()) {
      win32::Sleep(1);
      // Flag and signal are renewed about every millisecond, so a Start that resets both in the
      // meantime cannot leave this loop waiting for good.
      stop_ = true;
      if (!win32::SetEvent(kernelEvent_)) running_ = false;
    }
  }
  stop_ = true;
  if (board_)
    ClLog(LogLevel::kInfo, kTag, __LINE__, "Stop thread callback, id: 0x {:#x}, type: {}, run: {}, board: {}.",
          std::hash<std::thread::id>{}(threadId_.load()), type_, wasRunning, boardIndex_);
  return 1;
}

int ZunTarselEventMonitor::Join() {
  if (!thread_.joinable()) return 1;
  threadRun_ = false;
  stop_ = true;
  // A thread cannot join itself; the flags set above make it leave once its current handler
  // returns.
  if (std::this_thread::get_id() == threadId_.load()) return 1;
  threadLeft_ = !thread_.Join([this] {
    // Both events are set because the thread may be sleeping on either, between runs or within
    // one.
    win32::SetEvent(startEvent_);
    win32::SetEvent(kernelEvent_);
  });
  return 1;
}

int ZunTarselEventMonitor::Close() {
  Join();
  // The thread is still attached and may yet use the events, so the handles stay open.
  if (thread_.joinable()) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Free thread in its own, board: {}.!", boardIndex_);
    return 1;
  }
  if (kernelEvent_) win32::CloseHandle(kernelEvent_);
  if (startEvent_) win32::CloseHandle(startEvent_);
  kernelEvent_ = startEvent_ = nullptr;
  return 1;
}

void ZunTarselEventMonitor::ThreadProc() {
  threadId_ = std::this_thread::get_id();
  // The frame-end and grab-message threads: time-critical, so that a frame
  // is taken as soon as it ends however busy the machine is.
  if ((type_ >= 1 && type_ <= 4) || type_ == 34)
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_TIME_CRITICAL);
  while (threadRun_) {
    if (win32::WaitForSingleObject(startEvent_, win32::INFINITE) != win32::WAIT_OBJECT_0) return;
    // Join wakes the thread through startEvent_ too, so a wake-up does not always mean a new run.
    if (!threadRun_) return;
    RunHandler();
  }
}

// Each way out clears running_, which is what Stop waits for. The return value is not used by
// ThreadProc.
int ZunTarselEventMonitor::RunHandler() {
  ClLog(LogLevel::kInfo, kTag, __LINE__, "Start thread callback, id: 0x{:#x}, type:{}, board: {}.",
        std::hash<std::thread::id>{}(threadId_.load()), type_, boardIndex_);
  for (;;) {
    if (stop_) {
      running_ = false;
      return 3;
    }
    // Read anew each round, so a change takes effect from the next wait. -1 waits without limit,
    // 100 for 100 milliseconds.
    const int timeout = waitTimeout_;
    const win32::DWORD r = win32::WaitForSingleObject(
        kernelEvent_, timeout < 0 ? win32::INFINITE : static_cast<win32::DWORD>(timeout));
    if (r == win32::WAIT_OBJECT_0) {
      // A stop arrives through the same event as an interrupt, so the flag is tested before the
      // signal is taken for a real event.
      if (stop_) {
        running_ = false;
        return 0;
      }
      if (handler_.Call(type_, this) != 0 || after_.Call(type_, this) != 0) {
        running_ = false;
        return 3;
      }
    } else if (r == win32::WAIT_TIMEOUT) {
      if (timeout_.Call(type_, this) != 0) {
        running_ = false;
        return 3;
      }
    }
  }
}
