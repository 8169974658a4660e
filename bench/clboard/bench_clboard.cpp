// Continuous grab from a simulated 4096 x 4096 8-bit camera through the
// exported interface: frames and bytes delivered to the frame callback per
// second, against memcpy of the same frame size in the same run, and the
// median time from the camera's frame end to the callback.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "Grabcore.h"
#include "fake_tarsel.h"

namespace {

constexpr uint32_t kSide = 4096;
constexpr size_t kFrame = size_t(kSide) * kSide;

// Board 0 has a camera that writes every frame; board 1 one whose blocks
// hold the pattern already (32 blocks = two frames, so each block position
// keeps its frame offset).
std::vector<std::shared_ptr<fake::FakeTarselBoard>>& Boards() {
  static auto boards = [] {
    std::vector<std::shared_ptr<fake::FakeTarselBoard>> b{std::make_shared<fake::FakeTarselBoard>(false, 40),
                                                          std::make_shared<fake::FakeTarselBoard>(false, 32)};
    b[0]->SetCamera(0, {kSide, kSide, 1, 0, false});
    b[1]->SetCamera(0, {kSide, kSide, 1, 0, true});
    fake::InstallBoards(b);
    return b;
  }();
  return boards;
}

struct Delivery {
  VORN_BOARD_HANDLE board = nullptr;
  fake::FakeTarselBoard* sim = nullptr;
  std::mutex mutex;
  uint64_t frames = 0;
  uint32_t firstId = 0, lastId = 0;
  std::vector<double> latencyUs;
};

void OnFrame(void* context) {
  auto* d = static_cast<Delivery*>(context);
  const auto now = std::chrono::steady_clock::now();
  int index = -1;
  void* address = nullptr;
  if (!VornGetInfo(d->board, 0x10000077u, &index) || !VornGetBufferAddress(d->board, index, &address)) return;
  uint32_t id;
  std::memcpy(&id, address, 4);
  const auto end = d->sim->FrameEnd(0, id);
  std::lock_guard l(d->mutex);
  if (!d->firstId) d->firstId = id;
  d->lastId = std::max(d->lastId, id);
  ++d->frames;
  d->latencyUs.push_back(std::chrono::duration<double, std::micro>(now - end).count());
}

void BM_GrabToCallback(benchmark::State& state) {
  Boards();
  const unsigned index = static_cast<unsigned>(state.range(0));
  VORN_BOARD_HANDLE h = VornOpen(2, index);
  if (h == VORN_INVALID_HANDLE) {
    state.SkipWithError("no board");
    return;
  }
  VornSetInfo(h, VRN_IMAGE_TYPE, 0);
  VornSetInfo(h, VRN_DATA_FORMAT, 8);
  VornSetInfo(h, VRN_IMAGE_WIDTH, kSide);
  VornSetInfo(h, VRN_IMAGE_HEIGHT, kSide);
  VornSetInfo(h, VRN_SCAN_TYPE, 1);
  VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 4);
  VornSetInfo(h, 0x1000000Eu, 1);  // return at once
  Delivery d;
  d.board = h;
  d.sim = Boards()[index].get();
  VornRegisterCallback(h, 1, OnFrame, &d);
  if (!VornStartGrab(h, 0)) {
    state.SkipWithError("grab did not start");
    VornClose(h);
    return;
  }
  // Let the pipeline fill, then measure.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    std::lock_guard l(d.mutex);
    d.frames = 0;
    d.firstId = 0;
    d.latencyUs.clear();
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  VornStopGrab(h);
  uint64_t frames;
  std::vector<double> latency;
  uint64_t lost;
  {
    std::lock_guard l(d.mutex);
    frames = d.frames;
    latency = d.latencyUs;
    // Frames the camera made in the window that the callback never saw.
    const uint64_t made = d.firstId ? d.lastId - d.firstId + 1 : 0;
    lost = made > frames ? made - frames : 0;
  }
  VornClose(h);

  // memcpy of the same frame size, in the same run, over as many source and
  // target frames as the grab cycles through (so neither side sits in cache).
  std::vector<std::vector<uint8_t>> from(4, std::vector<uint8_t>(kFrame, 1)), to(4, std::vector<uint8_t>(kFrame, 2));
  const int copies = 40;
  const auto m0 = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; ++i) {
    std::memcpy(to[i % 4].data(), from[(i / 4) % 4].data(), kFrame);
    benchmark::DoNotOptimize(to[i % 4].data());
  }
  const double memcpySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m0).count();

  const double gbps = frames * double(kFrame) / seconds / 1e9;
  const double memcpyGbps = copies * double(kFrame) / memcpySeconds / 1e9;
  std::sort(latency.begin(), latency.end());
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["GB_per_s"] = gbps;
  state.counters["memcpy_GB_per_s"] = memcpyGbps;
  state.counters["ratio_to_memcpy"] = memcpyGbps > 0 ? gbps / memcpyGbps : 0;
  state.counters["median_latency_us"] = latency.empty() ? 0 : latency[latency.size() / 2];
  state.counters["lost_frames"] = static_cast<double>(lost);
}
BENCHMARK(BM_GrabToCallback)->ArgName("prefilled_camera")->Arg(0)->Arg(1)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
