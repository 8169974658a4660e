/*
 * Runs a caller's function on a worker thread, once per signal of a data event. Init creates the
 * thread, which sleeps on wake_; Start stores the run's settings and signals wake_; WorkRun then
 * loops until a stop, a time-out or a work result other than 1. Atomics carry the state between
 * threads: stop_ asks a run to end, active_ tells that one is going on, and running_ keeps the
 * thread itself alive. Success is reported as 1, not 0.
 */
#include "ZunCXPEventMonitor.h"

#include <cstdio>
#include <system_error>

#include "ZunCore.h"
#include "cxp_log.h"
#include "win32/system.h"
#include "win32/time.h"

namespace zun_cxp {
using namespace win32;

namespace {
constexpr const char* kLogTag = "ZunCXPEventMonitor";
}

ZunCXPEventMonitor::~ZunCXPEventMonitor() {
  Stop();
  Terminate();
}

// May be called again: the functions are replaced, while an existing event and thread are kept.
int ZunCXPEventMonitor::Init(Work work, Timeout timeout) {
  std::lock_guard g(lock_);
  work_ = std::move(work);
  timeout_ = std::move(timeout);
  if (!wake_) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    char name[96];
    // Object address, type and counter keep the name distinct; CreateEventA would open an existing
    // event of the same name instead of making a new one.
    std::snprintf(name, sizeof name, "ZunCXPDev:%p_EventType:%08x_Time:%lld", static_cast<void*>(this), type_,
                  static_cast<long long>(now.QuadPart));
    wake_ = CreateEventA(nullptr, FALSE, FALSE, name);
    if (!wake_) {
      ZUN_LOG(error, "Fail to create event, err: {}", GetLastError());
      return 41;
    }
  }
  running_ = true;
  if (!thread_.joinable()) {
    try {
      thread_.Start([this] { Body(); });
    } catch (const std::system_error& e) {
      running_ = false;
      ZUN_LOG(error, "Fail to create thread, err: {}, type: {}", e.code().value(), type_);
      return 7;
    }
  }
  return 1;
}

// The priority is the worker's own to set (the layer changes only the
// calling thread); the run that this start wakes sets it first.
static void ApplyPriority(int wanted, int* applied, uint32_t type) {
  if (wanted == *applied) return;
  if (!SetThreadPriority(GetCurrentThread(), wanted))
    ZUN_LOG(warn, "Fail to set thread priority, err: {}, type: {}", GetLastError(), type);
  *applied = wanted;
}

int ZunCXPEventMonitor::Start(uint32_t waitMs, HANDLE dataEvent, int priority) {
  std::lock_guard g(lock_);
  waitMs_ = waitMs;
  priority_ = priority;
  stop_ = false;
  active_ = true;
  dataEvent_ = dataEvent;
  ResetEvent(dataEvent);  // a signal from before the start is not for this run
  // Last, so the worker wakes to the settings of this run.
  SetEvent(wake_);
  ZUN_LOG(info, "Start thread: {} id: {}.", type_, std::hash<std::thread::id>{}(thread_.get_id()));
  return 1;
}

void ZunCXPEventMonitor::RequestStop() {
  // Set before the signal, so the worker released by it sees the stop and does not call the work
  // function.
  stop_ = true;
  if (HANDLE e = dataEvent_.load(); !e || !SetEvent(e)) active_ = false;
}

int ZunCXPEventMonitor::Stop() {
  // The worker cannot wait for its own run to end, so a stop from inside the work function returns
  // at once.
  if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return 1;
  // Asked once in any case; waited for only while the library is attached.
  RequestStop();
  while (active_ && IsLibraryAttached()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Signals again on each pass, in case another waiter or a reset took the earlier signal.
    RequestStop();
  }
  return 1;
}

bool ZunCXPEventMonitor::IsActive() {
  std::lock_guard g(lock_);
  return active_;
}

int ZunCXPEventMonitor::Terminate() {
  std::lock_guard g(lock_);
  if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) {
    ZUN_LOG(error, "Free thread in its own!");
  } else if (thread_.joinable()) {
    running_ = false;
    if (active_) RequestStop();  // a run left going by a stop at detach
    // Body waits on wake_ without a time limit, so it must be signalled to notice that running_ is
    // false. The event may be closed only after the join.
    thread_.Join([this] { SetEvent(wake_); });
  }
  if (wake_) CloseHandle(wake_);
  wake_ = nullptr;
  work_ = nullptr;
  timeout_ = nullptr;
  return 1;
}

void ZunCXPEventMonitor::Body() {
  while (running_) {
    if (WaitForSingleObject(wake_, INFINITE) != WAIT_OBJECT_0) return;
    if (!running_) break;
    WorkRun();
  }
  ZUN_LOG(info, "Escape thread: {} id: {}.", type_, std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

void ZunCXPEventMonitor::WorkRun() {
  ApplyPriority(priority_, &appliedPriority_, type_);
  for (;;) {
    // Catches a stop that arrives before the first wait or while the work function runs.
    if (stop_) {
      active_ = false;
      return;
    }
    DWORD r = WaitForSingleObject(dataEvent_, waitMs_);
    if (r == WAIT_OBJECT_0) {
      if (stop_) break;
      if (work_() != 1) break;
    } else if (r == WAIT_TIMEOUT) {
      if (stop_) break;
      // A time-out is reported once and ends the run; a new Start is needed to go on.
      if (timeout_) timeout_();
      break;
    } else {
      break;
    }
  }
  stop_ = true;
  // Cleared last, since Stop takes it as the sign that the run is over.
  active_ = false;
}

}  // namespace zun_cxp
