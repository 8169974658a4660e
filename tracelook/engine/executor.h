// Infrastructure the log-source engine owns: a task queue, the relative
// clock of every line, the executor that runs tasks on the user-interface
// thread, at once or after a delay, and the monitor that reports processes
// that end.
#pragma once

#include <boost/signals2/signal.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "win32_calls.h"

namespace tracelook {

using Task = std::function<void()>;

class TaskQueue {
 public:
  void Push(Task task);
  Task Pop();  // waits while the queue is empty
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
};

// Seconds since the first Get after construction or Reset.
class HighResolutionTimer {
 public:
  HighResolutionTimer();
  double Get();
  void Reset();

 private:
  double secondsPerTick_;
  bool started_ = false;
  long long start_ = 0;
  std::mutex mutex_;
};

class GuiExecutor;

struct TimedCallId {
  GuiExecutor* executor = nullptr;
  uint32_t id = 0;
};

class ExecutorBase {
 public:
  virtual ~ExecutorBase() = default;
  virtual void Cancel(TimedCallId id) = 0;
};

class GuiExecutorBase {
 public:
  virtual ~GuiExecutorBase() = default;
  virtual void ProcessQueue() = 0;
  virtual void ProcessTimers() = 0;
};

// Runs tasks on the thread that constructed it. That thread's event loop
// delivers the executor's two messages (queued work, due timer) by calling
// PumpMessages; a toolkit loop installs a wake handler to learn when to.
class GuiExecutor final : public ExecutorBase, public GuiExecutorBase {
 public:
  using Clock = std::chrono::steady_clock;

  GuiExecutor();
  ~GuiExecutor() override;
  GuiExecutor(const GuiExecutor&) = delete;
  GuiExecutor& operator=(const GuiExecutor&) = delete;

  std::future<void> CallAsync(Task task);
  TimedCallId CallAfter(Clock::duration delay, Task task);
  void Cancel(TimedCallId id) override;
  bool IsExecutorThread() const { return std::this_thread::get_id() == thread_; }

  // On the executor thread: delivers the posted messages and a due timer,
  // waiting up to `timeout` for the first one. Returns whether any came.
  bool PumpMessages(std::chrono::milliseconds timeout);
  // Called (from any thread) whenever a message is posted or the timer is
  // set, so that a toolkit loop can schedule PumpMessages on its thread.
  void SetWakeHandler(std::function<void(std::optional<Clock::time_point>)> handler);

  void ProcessQueue() override;
  void ProcessTimers() override;

 private:
  struct TimedCall {
    uint32_t id;
    long long due;  // steady-clock nanoseconds
    Task task;
  };
  // Stands in for the hidden message-only window: one pending "work posted"
  // message and one window timer.
  struct MessageWindow {
    std::mutex mutex;
    std::condition_variable cv;
    int postedMessages = 0;
    std::optional<Clock::time_point> timerDue;
    std::function<void(std::optional<Clock::time_point>)> wake;
    void Post();
    void SetTimer(Clock::time_point due);
    void KillTimer();
  };

  static void RunGuarded(Task& task);

  std::thread::id thread_;
  MessageWindow window_;
  TaskQueue queue_;
  std::vector<TimedCall> timedCalls_;  // latest due first
};

// Watches process handles on a thread of its own and reports each process
// that ends. It does not own the handles: whoever adds one keeps it open
// until its end has been reported.
class ProcessMonitor {
 public:
  using EndedSignal = boost::signals2::signal<void(DWORD, HANDLE)>;
  // One wait takes at most this many processes beside the wake-up event;
  // longer lists are watched one group at a time, a group per second.
  static constexpr std::size_t kWaitGroup = 63;
  static constexpr DWORD kGroupTimeoutMs = 1000;

  ProcessMonitor();
  ~ProcessMonitor();
  ProcessMonitor(const ProcessMonitor&) = delete;
  ProcessMonitor& operator=(const ProcessMonitor&) = delete;

  // From any thread.
  void AddProcess(DWORD pid, HANDLE process);
  // Raised on the monitor's thread; slots must not block it.
  EndedSignal ProcessEnded;
  // Ends the worker; pairs still watched are not reported. Idempotent.
  void Stop();

 private:
  void Run();

  bool end_ = false;  // monitor thread only (set by a queued task)
  UniqueHandle wakeUp_;
  std::vector<std::pair<DWORD, HANDLE>> watched_;
  TaskQueue queue_;
  std::thread worker_;
};

// The file name part of the process's image path, or empty.
std::wstring GetProcessImageName(HANDLE process);
// The process's creation time as local "hh:mm:ss.mmm".
std::wstring GetProcessStartTimeText(HANDLE process);

}  // namespace tracelook
