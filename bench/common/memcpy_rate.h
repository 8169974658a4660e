// The reference of the delivery benchmarks: one source frame copied into
// four rotating buffers, as a board's DMA fills four frame buffers, in GB/s.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

inline double MemcpyRate(size_t size) {
  std::vector<uint8_t> a(size, 1);
  std::vector<std::vector<uint8_t>> b(4, std::vector<uint8_t>(size, 2));
  auto start = std::chrono::steady_clock::now();
  int rounds = 40;
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(b[i % 4].data(), a.data(), size);
    benchmark::DoNotOptimize(b[i % 4].data());
    benchmark::ClobberMemory();
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rounds * double(size) / s / 1e9;
}
