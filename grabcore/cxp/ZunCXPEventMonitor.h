// Worker threads of a CoaXPress board. ZunCXPEventMonitor waits for one
// kernel event while started and runs a work function per signal, with a
// time-out function when the wait time passes. CxpWorker runs a job again and
// again while started (message job, release writer) and is stopped through a
// stop hook that wakes the job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "ZunThread.h"
#include "win32/base.h"

namespace zun_cxp {

class ZunCXPEventMonitor {
 public:
  using Work = std::function<int()>;
  using Timeout = std::function<void()>;
  explicit ZunCXPEventMonitor(uint32_t type) : type_(type) {}
  ~ZunCXPEventMonitor();
  ZunCXPEventMonitor(const ZunCXPEventMonitor&) = delete;
  ZunCXPEventMonitor& operator=(const ZunCXPEventMonitor&) = delete;

  int Init(Work work, Timeout timeout);
  int Start(uint32_t waitMs, win32::HANDLE dataEvent, int priority);
  int Stop();
  bool IsActive();
  int Terminate();
  win32::HANDLE DataEvent() const { return dataEvent_; }
  // Ends the current run from outside without waiting (frame worker stop).
  void RequestStop();

 private:
  void Body();
  void WorkRun();

  ZunThread thread_;
  std::atomic<bool> stop_{true};
  Work work_;
  Timeout timeout_;
  std::atomic<win32::HANDLE> dataEvent_{nullptr};
  win32::HANDLE wake_ = nullptr;
  uint32_t type_;
  std::atomic<uint32_t> waitMs_{0xFFFFFFFF};
  std::atomic<int> priority_{0};
  int appliedPriority_ = 0;  // the worker thread's own
  std::atomic<bool> running_{false};
  std::atomic<bool> active_{false};
  std::recursive_mutex lock_;
};

class CxpWorker {
 public:
  using Job = std::function<int()>;
  using Hook = std::function<int()>;
  explicit CxpWorker(uint32_t type) : type_(type) {}
  ~CxpWorker() { Terminate(); }
  CxpWorker(const CxpWorker&) = delete;
  CxpWorker& operator=(const CxpWorker&) = delete;

  int Init(Job job);
  // Arms a run at a thread priority; `stopHook` must make a job that blocks
  // return.
  int Start(Hook stopHook, int priority);
  // Ends the run and waits for it (returns at once on the worker itself).
  int StopThread();
  bool IsRunning() const { return busy_; }
  void Terminate();

 private:
  void Body();
  uint32_t type_;
  Job job_;
  Hook stopHook_;
  ZunThread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool armed_ = false;
  int priority_ = 0;
  int appliedPriority_ = 0;  // the worker thread's own
  bool quit_ = false;
  std::atomic<bool> abort_{true};
  std::atomic<bool> busy_{false};
};

}  // namespace zun_cxp
