/*
 * Spins on the performance counter until the requested time has passed; without a usable counter
 * it sleeps instead and reports a nominal 1000 microseconds.
 */
#include "ZunBoard.h"
#include "win32/time.h"

int DelayMicroseconds(int microseconds) {
  win32::LARGE_INTEGER frequency{}, start{}, now{};
  if (!win32::QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    win32::Sleep(1);
    return 1000;
  }
  // At 10 MHz, 5 microseconds become 50 ticks.
  const int64_t ticks = static_cast<int64_t>(microseconds) * frequency.QuadPart / 1000000;
  win32::QueryPerformanceCounter(&start);
  do {
    win32::QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < ticks);
  return static_cast<int>((now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart);
}
