// Frames per second from Aravis' fake GigE Vision camera at 2048 x 2048
// through the acquisition thread and the render thread, against the rate the
// camera is set to: `received` and `shown` frames per second, and their
// ratios to the camera's rate.
// Aravis' headers first: Qt's "signals" keyword would break them.
// clang-format off
#include <arv.h>
// clang-format on

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>

#include "ImageProcessing.h"
#include "MainWndCanvas.h"
#include "PipelineState.h"
#include "QUIThread.h"
#include "ViewerGlobals.h"

namespace {

constexpr int kSide = 2048;
constexpr int kSeconds = 3;

bool OpenFakeCamera(double* rate) {
  static ArvGvFakeCamera* fake = arv_gv_fake_camera_new("lo", "FSBENCH");
  if (!fake || ZunManInitialize() != 0) return false;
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
  ZUN_FEATURE f = nullptr;
  if (ZunDevAllocFeature(g_deviceHandle, "AcquisitionFrameRate", &f) != 0) return false;
  ZunFeatureGetDouble(f, rate);
  ZunDevFreeFeature(f);
  return *rate > 0;
}

void BM_FakeCameraToDisplay(benchmark::State& state) {
  double rate = 0;
  if (!OpenFakeCamera(&rate)) {
    state.SkipWithError("the fake camera was not found");
    return;
  }
  AcquisitionSettings settings;
  settings.autoBufferCount = false;
  settings.bufferCount = 16;
  double received = 0, shown = 0, seconds = 0;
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
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kSeconds * 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    received += thread.frameCount;
    shown += canvas.cycles;
    seconds += timer.elapsed() / 1000.0;
    thread.stopAll();
    canvas.stop();
  }
  state.counters["camera_fps"] = rate;
  state.counters["received_fps"] = received / seconds;
  state.counters["shown_fps"] = shown / seconds;
  state.counters["received_ratio"] = received / seconds / rate;
  state.counters["shown_ratio"] = shown / seconds / rate;
}

}  // namespace

BENCHMARK(BM_FakeCameraToDisplay)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
