// Worker threads of a CoaXPress board. ZunCXPEventMonitor waits for one
// kernel event while started and runs a work function per signal, with a
// time-out function when the wait time passes.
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

}  // namespace zun_cxp
