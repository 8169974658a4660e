// The performance counter, system time and a busy wait.
#pragma once

#include "win32/base.h"

namespace win32 {

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);

// A monotonic counter at 10 MHz, as the platform's usual frequency.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
// 100 ns intervals since 1601-01-01 UTC.
void GetSystemTimeAsFileTime(FILETIME* time);

// Spins on the performance counter for at least the given time, never giving
// up the processor; returns the microseconds actually waited.
uint64_t SpinWaitMicroseconds(uint64_t microseconds);

}  // namespace win32
