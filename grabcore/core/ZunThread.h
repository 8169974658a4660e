// A board's worker thread whose end is waited for in steps: while the
// library is attached the wait goes on; once it detaches (its unload has
// begun) a thread still held, by a program callback that does not return,
// is left to end by itself, so that the unload is not held up.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "ZunCore.h"

class ZunThread {
 public:
  ZunThread() = default;
  ~ZunThread() { Join(); }
  ZunThread(const ZunThread&) = delete;
  ZunThread& operator=(const ZunThread&) = delete;

  // Throws as std::thread does when no thread can be created.
  template <class F>
  void Start(F body) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([ended, body = std::move(body)]() mutable {
      body();
      *ended = true;
    });
    ended_ = std::move(ended);
  }
  bool joinable() const { return thread_.joinable(); }
  std::thread::id get_id() const { return thread_.get_id(); }
  bool OnThread() const { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }

  // Lets the thread go without waiting.
  void Release() {
    if (thread_.joinable() && !OnThread()) thread_.detach();
  }

  // Waits up to 15 ms at a time, calling `wake` before each wait, until the
  // thread ends (true) or, once the library has detached, the grace time has
  // passed (false: the thread is let go). Not to be called on the thread itself.
  bool Join(const std::function<void()>& wake = {}) {
    if (!thread_.joinable() || OnThread()) return !thread_.joinable();
    DetachGrace grace;
    for (;;) {
      if (wake) wake();
      for (int ms = 0; ms < 15 && !*ended_; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (*ended_) {
        thread_.join();
        return true;
      }
      if (grace.Over()) {
        thread_.detach();
        return false;
      }
    }
  }

  // A wait for a board's thread goes on while the library is attached; once
  // it has detached, for half a second at most: the threads that end when asked
  // do so well within it, and only one held by a program callback is left.
  class DetachGrace {
   public:
    bool Over() {
      if (IsLibraryAttached()) return false;
      const auto now = std::chrono::steady_clock::now();
      if (!since_) since_ = now;
      return now - *since_ > std::chrono::milliseconds(500);
    }

   private:
    std::optional<std::chrono::steady_clock::time_point> since_;
  };

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> ended_;
};
