/*
 * Supplies a monotonic performance counter, the wall clock as a FILETIME and a busy wait, all
 * built on 100 ns units. The counter and the wait both read Ticks(), so setting the system clock
 * disturbs neither.
 */
#include "win32/time.h"

#include <chrono>

namespace win32 {

namespace {
constexpr LONGLONG kFrequency = 10'000'000;  // 100 ns ticks
LONGLONG Ticks() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}
}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) return FALSE;
  counter->QuadPart = Ticks();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = kFrequency;
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  using namespace std::chrono;
  constexpr uint64_t kEpochDifference = 116444736000000000ULL;  // 1601 to 1970 in 100 ns
  uint64_t t = uint64_t(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100) +
               kEpochDifference;
  // FILETIME holds the 64-bit count as two 32-bit halves.
  time->dwLowDateTime = static_cast<DWORD>(t);
  time->dwHighDateTime = static_cast<DWORD>(t >> 32);
}

// Keeps the processor busy instead of sleeping, and returns the time that really passed, which can
// exceed the request. 5 microseconds become 50 ticks.
uint64_t SpinWaitMicroseconds(uint64_t microseconds) {
  const LONGLONG ticks = static_cast<LONGLONG>(microseconds * kFrequency / 1'000'000);
  const LONGLONG start = Ticks();
  LONGLONG now = start;
  while (now - start < ticks) now = Ticks();
  return static_cast<uint64_t>((now - start) * 1'000'000 / kFrequency);
}

}  // namespace win32
