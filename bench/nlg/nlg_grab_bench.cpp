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
#include "ZunBoardNLGPCIe.h"
#include "sim/nlg_host.h"

using namespace zun_nlg;

namespace {
constexpr int kSide = 5120;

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
  MeasureDelivery(state, board, frames, double(board.FrameSize()));
  board.SetInfo(0x1000000E, 0);  // the default configuration is saved at close
}
BENCHMARK(BM_NlgGrab5120)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
