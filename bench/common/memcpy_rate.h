// What the delivery benchmarks share: the memcpy reference (one source
// frame copied into four rotating buffers, as a board's DMA fills four frame
// buffers, for about a second so that the load of the machine weighs on it as
// on the grab it is compared with) and the frame counter the grab's callback
// advances.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

inline double MemcpyRate(size_t size) {
  std::vector<uint8_t> a(size, 1);
  std::vector<std::vector<uint8_t>> b(4, std::vector<uint8_t>(size, 2));
  auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  double s = 0;
  do {
    std::memcpy(b[rounds % 4].data(), a.data(), size);
    benchmark::DoNotOptimize(b[rounds % 4].data());
    benchmark::ClobberMemory();
    ++rounds;
    s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (s < 1.0);
  return rounds * double(size) / s / 1e9;
}

// Frame-ready callback: counts and wakes WaitFor.
inline void OnFrame(void* context) {
  auto* frames = static_cast<std::atomic<uint64_t>*>(context);
  frames->fetch_add(1);
  frames->notify_all();
}

// Blocks (without spinning a core the board's threads need) until the count
// reaches `want`.
inline void WaitFor(std::atomic<uint64_t>& frames, uint64_t want) {
  for (uint64_t v = frames.load(); v < want; v = frames.load()) frames.wait(v);
}

// Grabs continuously from a set-up board whose frame-ready callback is
// OnFrame(&frames), one benchmark iteration per frame, and reports GB/s
// delivered against the memcpy reference taken before and after.
template <class Board>
void MeasureDelivery(benchmark::State& state, Board& board, std::atomic<uint64_t>& frames, double frameBytes) {
  const double memcpyBefore = MemcpyRate(size_t(frameBytes));
  board.StartGrab(0);
  WaitFor(frames, 2);  // warm up
  const uint64_t first = frames;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) WaitFor(frames, frames.load() + 1);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t delivered = frames - first;
  board.StopGrab();
  const double grabGBps = delivered * frameBytes / s / 1e9;
  const double memcpyGBps = (memcpyBefore + MemcpyRate(size_t(frameBytes))) / 2;
  state.SetBytesProcessed(int64_t(delivered * frameBytes));
  state.counters["grab_GBps"] = grabGBps;
  state.counters["memcpy_GBps"] = memcpyGBps;
  state.counters["ratio"] = grabGBps / memcpyGBps;
}
