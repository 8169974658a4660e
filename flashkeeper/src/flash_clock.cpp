/*
 * Makes the flash code wait while keeping a clock on which shortened waits still count in full.
 * Each wait runs for its scaled length and books the rest through skip; nowMilliseconds adds what
 * was booked to the real elapsed time.
 */
#include "flash_clock.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <thread>

#include "win32/file.h"
#include "win32/time.h"

namespace flashkeeper {

FlashClock& FlashClock::instance() {
  static FlashClock clock;
  return clock;
}

FlashClock::FlashClock() {
  started_.start();
  // Real boards get their waits in full: only the device host's boards take the scale.
  const char* s = std::getenv("VORN_FLASH_TIME_SCALE");
  if (s && win32::EnsureDeviceHostStarted()) scale_ = std::max(0.0, std::atof(s));
}

void FlashClock::skip(double ms) { skippedUs_ += static_cast<int64_t>(ms * 1000.0); }

int64_t FlashClock::nowMilliseconds() const { return started_.elapsed() + skippedUs_.load() / 1000; }

void FlashClock::waitMilliseconds(int ms) {
  const double s = scale_;
  // At scale 0.1 a wait of 250 ms runs the event loop for 25 ms and books 225 ms.
  const int real = static_cast<int>(ms * s);
  skip(ms - real);
  if (real <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(real, real >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

int FlashClock::delayMicroseconds(int us) {
  win32::LARGE_INTEGER f{}, start{}, now{};
  if (!win32::QueryPerformanceFrequency(&f) || f.QuadPart == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1000;
  }
  const double s = scale_;
  const int64_t ticks = static_cast<int64_t>(us * s * f.QuadPart / 1000000.0);
  skip(us * (1.0 - s) / 1000.0);
  win32::QueryPerformanceCounter(&start);
  do {
    win32::QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < ticks);
  const int passed = static_cast<int>((now.QuadPart - start.QuadPart) * 1000000 / f.QuadPart);
  // At scale 0.1 a 30 µs delay spins for at least 3 µs, yet the answer is never below 30.
  return std::max(passed, us);
}

}  // namespace flashkeeper
