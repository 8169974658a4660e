// A reusable worker: one thread per instance that, when armed, waits again and
// again and runs a work function after each successful wait, until the work
// function says stop, the wait times out or fails, or the owner aborts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "ZunThread.h"

class ZunEventMonitor {
 public:
  using WorkFunction = int (*)(void* context);
  using TimeoutFunction = void (*)(void* context);
  using WaitFunction = std::function<int(int)>;  // 0 event, 258 time-out, else failure
  using WakeFunction = std::function<int()>;     // 0 on success

  explicit ZunEventMonitor(int eventType);
  virtual ~ZunEventMonitor();
  ZunEventMonitor(const ZunEventMonitor&) = delete;
  ZunEventMonitor& operator=(const ZunEventMonitor&) = delete;

  int Init(WorkFunction work, TimeoutFunction timeout, void* context);
  int Start(int waitArgument, int priority, WaitFunction wait, WakeFunction wake);
  void Trigger();
  int StopThread();
  int Stop();
  bool IsRunning() const;

  // Shortens the re-trigger interval of StopThread (tests).
  void SetRetriggerInterval(std::chrono::milliseconds interval) { retrigger_ = interval; }

 private:
  void ThreadMain();
  int RunOnce(const WaitFunction& wait, int argument);
  bool OnWorkerThread() const;

  mutable std::recursive_mutex mutex_;
  uint32_t threadId_ = 0;
  std::thread::id workerId_;
  std::atomic<bool> abort_{true};
  WorkFunction work_ = nullptr;
  TimeoutFunction timeout_ = nullptr;
  void* context_ = nullptr;
  ZunThread thread_;
  std::atomic<bool> left_{false};  // let go at unload, held by a program callback
  WaitFunction wait_;
  WakeFunction wake_ = [] { return 0; };
  int eventType_;
  int waitArgument_ = 0;
  int priority_ = 0;  // for the worker to set on itself
  std::mutex wakeMutex_;
  std::condition_variable wakeCondition_;
  bool wakeFlag_ = false;
  bool keepRunning_ = false;
  std::atomic<bool> busy_{false};
  std::chrono::milliseconds retrigger_{100};
};
