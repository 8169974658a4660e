/*
 * Runs a caller's wait and work functions on a single long-lived thread that sleeps between runs.
 * Init creates the thread, Start arms one run, and StopThread ends that run but keeps the thread,
 * so Start can arm it again; Stop ends the thread too. The owner's calls share mutex_, while
 * wakeMutex_ guards what is handed to the worker. The atomics abort_ and busy_ carry the stop
 * request one way and the end of the run the other.
 */
#include "ZunEventMonitor.h"

#include <cstring>

#include "ZunLogger.h"
#include "win32/base.h"
#include "win32/system.h"

namespace {
constexpr const char* kFile = "ZunEventMonitor";
int KeepGoing(void*) { return 1; }
void NoTimeout(void*) {}
constexpr int kWaitTimeout = 258;
}  // namespace

ZunEventMonitor::ZunEventMonitor(int eventType) : eventType_(eventType) {}

ZunEventMonitor::~ZunEventMonitor() { Stop(); }

bool ZunEventMonitor::OnWorkerThread() const { return std::this_thread::get_id() == workerId_; }

int ZunEventMonitor::Init(WorkFunction work, TimeoutFunction timeout, void* context) {
  std::lock_guard lock(mutex_);
  // Defaults replace null functions, so RunOnce calls both without a test. The default work
  // returns 1, which keeps the run going.
  work_ = work ? work : KeepGoing;
  timeout_ = timeout ? timeout : NoTimeout;
  context_ = context;
  keepRunning_ = true;
  try {
    thread_.Start([this] { ThreadMain(); });
  } catch (const std::system_error& e) {
    ZLOG_ERROR(kFile, "Fail to create thread, err: {}, type: {}", e.what(), eventType_);
    keepRunning_ = false;
    return 7;
  }
  workerId_ = thread_.get_id();
  threadId_ = static_cast<uint32_t>(std::hash<std::thread::id>{}(workerId_));
  ZLOG_INFO(kFile, "init thread {}, type: {}, id: {}.", reinterpret_cast<void*>(work_), eventType_, threadId_);
  return 1;
}

int ZunEventMonitor::Start(int waitArgument, int priority, WaitFunction wait, WakeFunction wake) {
  std::lock_guard lock(mutex_);
  wake_ = wake ? std::move(wake) : WakeFunction([] { return 0; });
  // Both flags change before the worker is woken: abort_ is still true from construction or the
  // last run and would end the new run at once. Setting busy_ here makes IsRunning true as soon as
  // Start returns.
  abort_ = false;
  busy_ = true;
  if (wait) wait(0);  // drains a signal left over from an earlier run
  {
    std::lock_guard wakeLock(wakeMutex_);
    waitArgument_ = waitArgument;
    priority_ = priority;
    wait_ = std::move(wait);
    wakeFlag_ = true;
  }
  wakeCondition_.notify_all();
  ZLOG_INFO(kFile, "Start thread: {} id: {}.", eventType_, threadId_);
  return 1;
}

void ZunEventMonitor::Trigger() {
  std::lock_guard lock(mutex_);
  // Set before the wake, so a worker whose wait then succeeds sees the abort and skips the work
  // function.
  abort_ = true;
  if (wake_ && wake_() != 0) {
    ZLOG_INFO(kFile, "trigger thread failure: {} id: {}.", eventType_, threadId_);
    busy_ = false;
  }
}

int ZunEventMonitor::StopThread() {
  // On the worker itself, waiting for busy_ to clear would never end, since only the return from
  // the current work function lets the run finish.
  if (OnWorkerThread() || left_) return 1;
  auto last = std::chrono::steady_clock::now();
  if (busy_) Trigger();
  ZunThread::DetachGrace grace;
  while (busy_ && !grace.Over()) {
    // The wake is repeated while the run lasts: at the default 100 ms, a run that takes 250 ms to
    // end is triggered at the start and about twice more.
    if (std::chrono::steady_clock::now() - last > retrigger_) {
      Trigger();
      last = std::chrono::steady_clock::now();
    }
    std::this_thread::yield();
  }
  // Held past the unload's grace (a program callback): its owner's later
  // stops neither wake it (the wake may reach what the owner has freed) nor
  // wait for it again.
  if (busy_) left_ = true;
  ZLOG_INFO(kFile, "Stop thread: {} id: {}.", eventType_, threadId_);
  return 1;
}

int ZunEventMonitor::Stop() {
  // Called before mutex_ is taken, so a work function still in progress can call methods that lock
  // it, such as IsRunning.
  StopThread();
  std::lock_guard lock(mutex_);
  if (OnWorkerThread()) {
    ZLOG_WARN(kFile, "Free thread in its own!");
  } else {
    {
      std::lock_guard wakeLock(wakeMutex_);
      keepRunning_ = false;
      wakeFlag_ = true;
    }
    wakeCondition_.notify_all();
  }
  if (left_) thread_.Release();
  if (thread_.joinable()) {
    // A thread can't join itself, so a Stop from the work function returns 7 and leaves the thread
    // and its functions in place.
    if (OnWorkerThread()) {
      ZLOG_ERROR(kFile, "Fail to terminate thread, {}.", std::strerror(EDEADLK));
      return 7;
    }
    left_ = !thread_.Join([this] {
      std::lock_guard wakeLock(wakeMutex_);
      wakeFlag_ = true;
      wakeCondition_.notify_all();
    });
    ZLOG_INFO(kFile, "terminate thread {} {}.", eventType_, threadId_);
  }
  workerId_ = std::thread::id();
  work_ = nullptr;
  timeout_ = nullptr;
  context_ = nullptr;
  return 1;
}

bool ZunEventMonitor::IsRunning() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void ZunEventMonitor::ThreadMain() {
  int appliedPriority = win32::THREAD_PRIORITY_NORMAL;
  for (;;) {
    WaitFunction wait;
    int argument, priority;
    {
      std::unique_lock wakeLock(wakeMutex_);
      // The flag remembers a wake that comes before the worker sleeps, so an early Start isn't
      // lost.
      wakeCondition_.wait(wakeLock, [this] { return wakeFlag_; });
      wakeFlag_ = false;
      if (!keepRunning_) break;
      // Copied out so that the run holds no lock and a later Start can replace the members.
      wait = wait_;
      argument = waitArgument_;
      priority = priority_;
    }
    // The layer sets the priority of the calling thread only.
    if (priority != appliedPriority) {
      if (!win32::SetThreadPriority(win32::GetCurrentThread(), priority))
        ZLOG_WARN(kFile, "ZunWorker => fail to set thread priority, err: {}, type: {}", win32::GetLastError(),
                  eventType_);
      appliedPriority = priority;
    }
    RunOnce(wait, argument);
  }
  ZLOG_INFO(kFile, "Escape thread: {} id: {}.", eventType_, threadId_);
}

// One armed run; ends with the abort flag set and the busy flag cleared.
int ZunEventMonitor::RunOnce(const WaitFunction& wait, int argument) {
  // Result: 0 aborted, 1 timed out, 2 wait failed or missing, 3 work function asked to stop.
  int result = 0;
  for (;;) {
    if (abort_) break;
    int r = wait ? wait(argument) : 1;
    if (r == 0) {
      if (abort_) break;
      if (work_(context_) == 1) continue;
      result = 3;
    } else if (r == kWaitTimeout) {
      if (abort_) break;
      timeout_(context_);
      result = 1;
    } else {
      result = 2;
    }
    break;
  }
  // abort_ must be set before busy_ is cleared. An owner that sees busy_ false may call Start at
  // once, and a late write here would abort that new run.
  abort_ = true;
  busy_ = false;
  return result;
}
