// Frames per second from Aravis' fake GigE Vision camera at 2048 x 2048
// through the acquisition thread and the render thread, against the rate the
// camera is set to (the argument, frames per second): `received` and `shown`
// frames per second, and their ratios to the camera's rate, counted over a
// window that starts with the first frame received.
// Aravis' headers first: Qt's "signals" keyword would break them.
// clang-format off
#include <arv.h>
// clang-format on

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstring>

#include "ImageProcessing.h"
#include "MainWndCanvas.h"
#include "PipelineState.h"
#include "QUIThread.h"
#include "ViewerGlobals.h"

namespace {

constexpr int kSide = 2048;
constexpr int kSeconds = 3;

// Frames the fake camera has made. Its own test pattern costs tens of
// milliseconds per 4 MiB frame on a busy machine, which would cap the
// camera below the rate asked for; this pattern changes one row only.
std::atomic<uint64_t> g_framesMade{0};

void CheapPattern(ArvBuffer* buffer, void*, guint32, guint32, ArvPixelFormat) {
  size_t size = 0;
  auto* data = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, &size)));
  const uint64_t n = g_framesMade.fetch_add(1) + 1;
  if (data && size >= kSide) std::memset(data, static_cast<int>(n & 0xFF), kSide);
}

// Sets the camera's frame rate and reads back the rate it took.
bool SetFrameRate(double wanted, double* rate) {
  ZUN_FEATURE f = nullptr;
  if (ZunDevAllocFeature(g_deviceHandle, "AcquisitionFrameRate", &f) != 0) return false;
  ZunFeatureSetDouble(f, wanted);
  ZunFeatureGetDouble(f, rate);
  ZunDevFreeFeature(f);
  return *rate > 0;
}

bool OpenFakeCamera(double wanted, double* rate) {
  static ArvGvFakeCamera* fake = [] {
    ArvGvFakeCamera* camera = arv_gv_fake_camera_new("lo", "FSBENCH");
    if (camera)
      arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(camera), CheapPattern,
                                       nullptr);
    return camera;
  }();
  if (!fake || ZunManInitialize() != 0) return false;
  if (g_deviceHandle) return SetFrameRate(wanted, rate);
  uint32_t count = 0;
  ZunManGetDeviceCount(&count);
  for (uint32_t i = 0; i < count && !g_deviceHandle; ++i) {
    ZUN_DEVICE_INFO info{};
    if (ZunManGetDeviceInfo(i, &info) == 0 && std::strcmp(info.serial, "FSBENCH") == 0)
      ZunDevOpen(i, 4, &g_deviceHandle);
  }
  if (!g_deviceHandle) return false;
  g_deviceOpen = true;
  g_openDeviceKind = 7;
  for (auto [name, value] : {std::pair{"Width", kSide}, std::pair{"Height", kSide},
                             std::pair{"GevSCPSPacketSize", 8192}}) {
    ZUN_FEATURE f = nullptr;
    if (ZunDevAllocFeature(g_deviceHandle, name, &f) != 0) return false;
    ZunFeatureSetInt64(f, value);
    ZunDevFreeFeature(f);
  }
  return SetFrameRate(wanted, rate);
}

void BM_FakeCameraToDisplay(benchmark::State& state) {
  double rate = 0;
  if (!OpenFakeCamera(static_cast<double>(state.range(0)), &rate)) {
    state.SkipWithError("the fake camera was not found");
    return;
  }
  AcquisitionSettings settings;
  settings.autoBufferCount = false;
  settings.bufferCount = 16;
  double received = 0, shown = 0, lost = 0, made = 0, seconds = 0;
  for (auto _ : state) {
    QUIThread thread;
    thread.setAcquisitionSettings(settings);
    MainWndCanvas canvas;
    canvas.start();
    QObject::connect(
        &thread, &QUIThread::signal_update_entireImage, &canvas,
        [&canvas] {
          ViewDisplayParam p;
          p.imageWidth = p.imageHeight = kSide;
          p.viewWidth = p.viewHeight = 1024;
          p.scale = 0.5;
          p.imageChanged = true;
          canvas.setDisplayParam(p);
          canvas.wake(true);
        },
        Qt::DirectConnection);
    if (!thread.startAcquisition(1)) {
      state.SkipWithError("the acquisition did not start");
      return;
    }
    // The window opens with the first frame: the time to start the stream
    // is no frame the camera sent.
    QElapsedTimer timer;
    timer.start();
    while (thread.frameCount == 0 && timer.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const uint64_t received0 = thread.frameCount, shown0 = canvas.cycles,
                   lost0 = thread.lostFrameCount, made0 = g_framesMade;
    timer.restart();
    while (timer.elapsed() < kSeconds * 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    received += thread.frameCount - received0;
    shown += canvas.cycles - shown0;
    lost += thread.lostFrameCount - lost0;
    made += g_framesMade - made0;
    seconds += timer.elapsed() / 1000.0;
    thread.stopAll();
    canvas.stop();
  }
  state.counters["camera_fps"] = rate;
  state.counters["received_fps"] = received / seconds;
  state.counters["shown_fps"] = shown / seconds;
  state.counters["received_ratio"] = received / seconds / rate;
  state.counters["shown_ratio"] = shown / seconds / rate;
  // Frames the camera numbered that arrived incomplete or not at all.
  state.counters["lost_ratio"] = lost / seconds / rate;
  // Frames the camera made in the window against its rate: below 1 when
  // the camera itself fell behind.
  state.counters["made_ratio"] = made / seconds / rate;
}

}  // namespace

BENCHMARK(BM_FakeCameraToDisplay)
    ->Arg(20)
    ->Arg(25)
    ->Arg(60)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
