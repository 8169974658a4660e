#include "kernel/core.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kernel {

namespace {
thread_local KIRQL currentIrql = PASSIVE_LEVEL;
}

KIRQL KeGetCurrentIrql() { return currentIrql; }

IrqlScope::IrqlScope(KIRQL level) : old_(currentIrql) {
  if (level > currentIrql) currentIrql = level;
}
IrqlScope::~IrqlScope() { currentIrql = old_; }

void SpinLock::Acquire() {
  KIRQL old = currentIrql;
  mutex_.lock();
  old_ = old;
  if (currentIrql < DISPATCH_LEVEL) currentIrql = DISPATCH_LEVEL;
}

void SpinLock::Release() {
  KIRQL old = old_;
  mutex_.unlock();
  currentIrql = old;
}

void KEvent::Set() {
  {
    std::lock_guard g(mutex_);
    set_ = true;
  }
  cv_.notify_all();
}

void KEvent::Clear() {
  std::lock_guard g(mutex_);
  set_ = false;
}

bool KEvent::IsSet() const {
  std::lock_guard g(mutex_);
  return set_;
}

bool KEvent::Wait(uint32_t milliseconds) {
  std::unique_lock l(mutex_);
  auto ready = [&] { return set_; };
  bool ok = milliseconds == win32::INFINITE
                ? (cv_.wait(l, ready), true)
                : cv_.wait_for(l, std::chrono::milliseconds(milliseconds), ready);
  if (ok && type_ == Synchronization) set_ = false;
  return ok;
}

int64_t KeQueryPerformanceCounter(int64_t* frequency) {
  if (frequency) *frequency = 10'000'000;
  auto ns = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count() / 100;
}

namespace {
std::atomic<int> g_debugChannel{-1};  // -1 until the setting is read
}

void SetDebugChannel(bool on) { g_debugChannel = on ? 1 : 0; }

void DbgPrintV(const char* format, va_list args) {
  int on = g_debugChannel.load();
  if (on < 0) {
    const char* setting = std::getenv("VORN_KERNEL_DEBUG");
    int expected = -1;
    g_debugChannel.compare_exchange_strong(expected, setting && std::strcmp(setting, "1") == 0 ? 1 : 0);
    on = g_debugChannel.load();
  }
  if (on) std::vfprintf(stderr, format, args);
}

void DbgPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DbgPrintV(format, args);
  va_end(args);
}

void KeStallExecutionProcessor(uint32_t microseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Timer and work item: one thread each, woken by a condition variable.
struct Timer::State {
  std::function<void()> routine;
  std::mutex mutex;
  std::condition_variable cv;
  std::chrono::steady_clock::time_point due;
  uint32_t period = 0;
  bool armed = false, running = false, stop = false;
  uint64_t generation = 0;
  std::thread thread;
  void Run() {
    std::unique_lock l(mutex);
    while (!stop) {
      if (!armed) {
        cv.wait(l);
        continue;
      }
      uint64_t gen = generation;
      if (cv.wait_until(l, due, [&] { return stop || generation != gen; })) continue;
      if (period)
        due += std::chrono::milliseconds(period);
      else
        armed = false;
      running = true;
      l.unlock();
      {
        IrqlScope irql(DISPATCH_LEVEL);
        routine();
      }
      l.lock();
      running = false;
      cv.notify_all();
    }
  }
};

Timer::Timer(std::function<void()> routine) : state_(std::make_shared<State>()) {
  state_->routine = std::move(routine);
  state_->thread = std::thread([s = state_.get()] { s->Run(); });
}

Timer::~Timer() {
  {
    std::lock_guard g(state_->mutex);
    state_->stop = true;
  }
  state_->cv.notify_all();
  state_->thread.join();
}

void Timer::Start(uint32_t dueMs, uint32_t periodMs) {
  std::lock_guard g(state_->mutex);
  state_->due = std::chrono::steady_clock::now() + std::chrono::milliseconds(dueMs);
  state_->period = periodMs;
  state_->armed = true;
  ++state_->generation;
  state_->cv.notify_all();
}

void Timer::Stop(bool wait) {
  std::unique_lock l(state_->mutex);
  state_->armed = false;
  ++state_->generation;
  state_->cv.notify_all();
  if (wait && state_->thread.get_id() != std::this_thread::get_id())
    state_->cv.wait(l, [&] { return !state_->running; });
}

struct WorkItem::State {
  std::function<void()> routine;
  std::mutex mutex;
  std::condition_variable cv;
  bool queued = false, running = false, stop = false;
  std::thread thread;
  void Run() {
    std::unique_lock l(mutex);
    while (true) {
      cv.wait(l, [&] { return stop || queued; });
      if (!queued && stop) return;
      queued = false;
      running = true;
      l.unlock();
      routine();
      l.lock();
      running = false;
      cv.notify_all();
    }
  }
};

WorkItem::WorkItem(std::function<void()> routine) : state_(std::make_shared<State>()) {
  state_->routine = std::move(routine);
  state_->thread = std::thread([s = state_.get()] { s->Run(); });
}

WorkItem::~WorkItem() {
  {
    std::lock_guard g(state_->mutex);
    state_->stop = true;
  }
  state_->cv.notify_all();
  state_->thread.join();
}

void WorkItem::Enqueue() {
  std::lock_guard g(state_->mutex);
  state_->queued = true;
  state_->cv.notify_all();
}

void WorkItem::Flush() {
  std::unique_lock l(state_->mutex);
  state_->cv.wait(l, [&] { return !state_->queued && !state_->running; });
}

}  // namespace kernel
