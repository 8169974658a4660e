// Continuous grab from a simulated 4096 x 4096 8-bit camera through
// libGrabcore.so, Tarseldrv and the simulated board of the device host:
// frames and bytes delivered to the frame callback per second, against
// memcpy of the same frame size in the same run, the median time from the
// camera's frame end to the callback, and the frames lost.
//
// Two cameras: one that sends as fast as the ring has room (the most the
// path delivers) and one at 0.7 of the memcpy frame rate (the target rate,
// at which no frame may be lost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "memcpy_rate.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/file.h"

namespace {

constexpr uint32_t kSide = 4096;
constexpr size_t kFrame = size_t(kSide) * kSide;
constexpr double kTarget = 0.7;

struct Camera {
  unsigned index = 0;  // Camera Link board index
  sim::cl::Board* board = nullptr;
};

// The two cameras, added after the boards of the simulation file and before
// the library counts the boards.
struct Rig {
  double memcpyGBps = MemcpyRate(kFrame);  // paces the second camera
  Camera cameras[2];
  Rig() {
    win32::EnsureDeviceHostStarted();
    auto& host = sim::host::DeviceHost::Instance();
    unsigned ports = 0;
    for (kernel::BusDevice* d : host.Boards("cl")) ports += static_cast<sim::cl::Board*>(d)->Config().ports;
    const double fps[2] = {5000.0, kTarget * memcpyGBps * 1e9 / kFrame};
    for (int i = 0; i < 2; ++i) {
      sim::host::BoardSpec spec{"cl", {{"ports", "1"}, {"width", std::to_string(kSide)},
                                       {"height", std::to_string(kSide)}, {"fps", std::to_string(fps[i])},
                                       {"serial", "none"}}};
      cameras[i] = {ports + i, static_cast<sim::cl::Board*>(host.AddBoard(spec))};
    }
  }
};
Rig& TheRig() {
  static Rig rig;
  return rig;
}

struct Delivery {
  VORN_BOARD_HANDLE board = nullptr;
  sim::cl::Board* sim = nullptr;
  std::mutex mutex;
  uint64_t frames = 0;
  int64_t firstId = -1, lastId = -1;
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
  if (d->firstId < 0) d->firstId = id;
  d->lastId = std::max<int64_t>(d->lastId, id);
  ++d->frames;
  d->latencyUs.push_back(std::chrono::duration<double, std::micro>(now - end).count());
}

void BM_GrabToCallback(benchmark::State& state) {
  Rig& rig = TheRig();
  const Camera& camera = rig.cameras[state.range(0)];
  if (!camera.board) {
    state.SkipWithError("no board");
    return;
  }
  VORN_BOARD_HANDLE h = VornOpen(2, camera.index);
  if (h == VORN_INVALID_HANDLE) {
    state.SkipWithError("board did not open");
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
  d.sim = camera.board;
  VornRegisterCallback(h, VORN_EVENT_FRAME_READY, OnFrame, &d);
  if (!VornStartGrab(h, 0)) {
    state.SkipWithError("grab did not start");
    VornClose(h);
    return;
  }
  // Let the pipeline fill: the camera writes each block's pattern once (the
  // ring holds 16 frames), afterwards only the counters.
  camera.board->WaitFrames(0, 24, 30000);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    std::lock_guard l(d.mutex);
    d.frames = 0;
    d.firstId = -1;
    d.latencyUs.clear();
  }
  const uint64_t lost0 = camera.board->FramesLost(0);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  uint64_t frames, gaps;
  std::vector<double> latency;
  {
    std::lock_guard l(d.mutex);
    frames = d.frames;
    latency = d.latencyUs;
    // Frames the camera sent in the window that the callback never saw.
    const uint64_t sent = d.firstId >= 0 ? uint64_t(d.lastId - d.firstId + 1) : 0;
    gaps = sent > frames ? sent - frames : 0;
  }
  const uint64_t overrun = camera.board->FramesLost(0) - lost0;
  VornStopGrab(h);
  VornClose(h);

  const double gbps = frames * double(kFrame) / seconds / 1e9;
  const double memcpyGbps = (rig.memcpyGBps + MemcpyRate(kFrame)) / 2;  // before and after, as the load changes
  std::sort(latency.begin(), latency.end());
  state.counters["camera_fps"] = camera.board->Config().camera[0].fps;
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["GB_per_s"] = gbps;
  state.counters["memcpy_GB_per_s"] = memcpyGbps;
  state.counters["ratio_to_memcpy"] = memcpyGbps > 0 ? gbps / memcpyGbps : 0;
  state.counters["median_latency_us"] = latency.empty() ? 0 : latency[latency.size() / 2];
  // Frames the camera could not write (ring full) and frames it wrote that
  // the callback did not see.
  state.counters["camera_overruns"] = static_cast<double>(overrun);
  state.counters["lost_frames"] = static_cast<double>(gaps);
}
BENCHMARK(BM_GrabToCallback)
    ->ArgName("paced_camera")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
