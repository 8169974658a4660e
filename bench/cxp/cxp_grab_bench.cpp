// Frames delivered by a grab from a simulated 4-link 5120 x 5120 8-bit
// camera, against memcpy of the same frame size in the same run.
#include <benchmark/benchmark.h>

#include "memcpy_rate.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "GrabcoreParams.h"
#include "ZunBoardCXPPCIe.h"
#include "sim/cxp_host.h"

using namespace zun_cxp;

namespace {
constexpr uint32_t kSide = 5120;

void BM_CxpGrab4Link5120(benchmark::State& state) {
  static sim::CxpBoardHost host;
  static bool added = false;
  if (!added) {
    sim::CxpBoardConfig config;
    config.links.assign(4, sim::CxpCameraConfig{true, kSide, kSide, 1, 0.0});  // free-running
    host.Add(config);
    added = true;
  }
  ZunBoardCXPPCIe board;
  VORN_OPEN_INFO info{};
  info.words[1] = 0;
  info.words[2] = 3;
  info.words[3] = 1, info.words[4] = 2, info.words[5] = 3;
  if (board.Open(0, 0, info) != 1) return state.SkipWithError("open failed");
  board.SetInfo(VRN_IMAGE_TYPE, 0);
  board.SetInfo(VRN_IMAGE_WIDTH, kSide);
  board.SetInfo(VRN_IMAGE_HEIGHT, kSide);
  board.SetNamed(VRN_CHUNK_COUNT_MINIMUM, 1);
  board.SetInfo(0x1000000E, 1);
  if (board.SetInfo(VRN_FRAME_BUFFER_COUNT, 4) != 1) return state.SkipWithError("buffer set-up failed");
  std::atomic<uint64_t> frames{0};
  board.RegisterCallback(VORN_EVENT_FRAME_READY, OnFrame, &frames);
  MeasureDelivery(state, board, frames, double(board.BufferSize()));
  board.SetInfo(0x1000000E, 0);  // the default configuration is saved at close
}
BENCHMARK(BM_CxpGrab4Link5120)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
