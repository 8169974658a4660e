// The six auto-reset events of an analysis dialog's worker: new frame, the
// passes, stop. Waiting serves the lowest signalled index first and resets
// only that one; several requests before the worker wakes collapse into one.
#pragma once

#include <condition_variable>
#include <mutex>

namespace grabstudio {

class PassEvents {
 public:
  enum : int { kNewFrame = 0, kHistogram = 1, kLine = 2, kColumn = 3, kFrame = 4, kStop = 5, kCount = 6 };
  void Set(int index) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      bits_ |= 1u << index;
    }
    wake_.notify_all();
  }
  void ResetAll() {
    std::lock_guard<std::mutex> hold(lock_);
    bits_ = 0;
  }
  // Blocks until one is set; returns and resets the lowest.
  int Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [&] { return bits_ != 0; });
    return TakeFrom(0);
  }
  // The lowest set at or above `from`, reset; -1 when none.
  int Poll(int from) {
    std::lock_guard<std::mutex> hold(lock_);
    return TakeFrom(from);
  }

 private:
  int TakeFrom(int from) {
    for (int i = from; i < kCount; ++i)
      if (bits_ & (1u << i)) {
        bits_ &= ~(1u << i);
        return i;
      }
    return -1;
  }
  std::mutex lock_;
  std::condition_variable wake_;
  unsigned bits_ = 0;
};

}  // namespace grabstudio
