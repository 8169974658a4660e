/*
 * Defines the shared atomics with their starting values and pins the calling thread to a set of
 * CPUs.
 */
#include "PipelineState.h"

#include <pthread.h>
#include <sched.h>

std::atomic<bool> frameAvailable{true};
std::atomic<int> lastRenderMilliseconds{0};
std::atomic<bool> frameFlippedX{false};
std::atomic<bool> frameFlippedY{false};
std::atomic<int> columnMarkers[6] = {kNoColumnMarker, kNoColumnMarker, kNoColumnMarker,
                                     kNoColumnMarker, kNoColumnMarker, kNoColumnMarker};
std::atomic<uint64_t> cpuAffinityMask{0};
std::atomic<bool> cpuAffinityValid{false};
std::atomic<bool> pixelShiftCamera{false};
std::atomic<bool> pixelShiftColour{false};
std::atomic<bool> pixelShiftEnabled{false};

void setThreadAffinity(uint64_t mask) {
  if (mask == 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Bit n stands for CPU n, so mask 5 selects CPUs 0 and 2. The 64-bit one is needed because
  // shifting an int by 32 or more is undefined.
  for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu)
    if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}
