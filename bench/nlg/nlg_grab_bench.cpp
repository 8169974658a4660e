// Frames delivered by a grab from a simulated 10-GigE Vision link with a
// 5120 x 5120 8-bit camera, against memcpy of the same frame size in the
// same run.
#include <benchmark/benchmark.h>

#include "memcpy_rate.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "GrabcoreParams.h"
#include "grabcore/nlg/zun_board_nlg_pcie.h"
#include "sim/nlg_host.h"

using namespace zun_nlg;

namespace {
constexpr int kSide = 5120;

void OnFrame(void* context) { static_cast<std::atomic<uint64_t>*>(context)->fetch_add(1); }

void BM_NlgGrab5120(benchmark::State& state) {
  static sim::NlgBoardHost* host = [] {
    auto* h = new sim::NlgBoardHost;
    sim::NlgBoardConfig config;
    config.masters.assign(1, sim::NlgCameraConfig{true, kSide, kSide, 0.0});  // free-running
    h->Add(config);
    return h;
  }();
  (void)host;
  ZunBoardNLGPCIe board;
  VORN_OPEN_INFO info{};
  if (board.Open(2, 0, info) != 1) return state.SkipWithError("open failed");
  board.SetInfo(VRN_IMAGE_TYPE, 0);
  board.SetInfo(VRN_DATA_FORMAT, 8);
  board.SetInfo(VRN_IMAGE_WIDTH, kSide);
  board.SetInfo(VRN_IMAGE_HEIGHT, kSide);
  board.SetInfo(0x1000000E, 1);  // the start returns at once
  if (int s = board.SetInfo(VRN_FRAME_BUFFER_COUNT, 4); s != 1) return state.SkipWithError(("buffer set-up failed " + std::to_string(s)).c_str());
  std::atomic<uint64_t> frames{0};
  board.RegisterCallback(kEvFrameReady, OnFrame, &frames);
  const double frameBytes = double(board.FrameSize());
  const double memcpyBefore = MemcpyRate(size_t(frameBytes));
  board.StartGrab(0);
  while (frames < 2) std::this_thread::yield();  // warm up
  uint64_t first = frames;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    uint64_t want = frames + 1;
    while (frames < want) std::this_thread::yield();
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  uint64_t delivered = frames - first;
  board.StopGrab();
  board.SetInfo(0x1000000E, 0);  // the default configuration is saved at close
  double grabGBps = delivered * frameBytes / s / 1e9;
  const double memcpyGBps = (memcpyBefore + MemcpyRate(size_t(frameBytes))) / 2;
  state.SetBytesProcessed(int64_t(delivered * frameBytes));
  state.counters["grab_GBps"] = grabGBps;
  state.counters["memcpy_GBps"] = memcpyGBps;
  state.counters["ratio"] = grabGBps / memcpyGBps;
}
BENCHMARK(BM_NlgGrab5120)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
