// The updater's waits. The flash methods wait for the board in fixed steps
// (seconds during an erase, 30 µs after every BAR 1 write); when a device
// host serves the boards (they are simulated) those waits are scaled by the
// setting VORN_FLASH_TIME_SCALE (1 real time, 0 no waiting), while the time the methods measure still counts every
// wait at its full length.
#pragma once

#include <QElapsedTimer>
#include <atomic>
#include <cstdint>

namespace flashkeeper {

class FlashClock {
 public:
  static FlashClock& instance();
  void setScale(double scale) { scale_ = scale; }
  double scale() const { return scale_; }
  // A local event loop that a single-shot timer quits; events keep being processed.
  void waitMilliseconds(int ms);
  // Busy-waits on the performance counter; answers the microseconds passed
  // (at least us), or sleeps 1 ms and answers 1000 without a counter.
  int delayMicroseconds(int us);
  // Milliseconds since the clock started, every wait counted in full.
  int64_t nowMilliseconds() const;

 private:
  FlashClock();
  void skip(double ms);
  QElapsedTimer started_;
  std::atomic<double> scale_{1.0};
  std::atomic<int64_t> skippedUs_{0};
};

}  // namespace flashkeeper
