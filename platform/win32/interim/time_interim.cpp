// Interim performance counter (10 MHz, monotonic) for builds whose user-mode
// layer does not provide it yet.
#include <chrono>

#include "win32/time.h"

namespace win32 {

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) return FALSE;
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  counter->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 10000000;
  return TRUE;
}

}  // namespace win32
