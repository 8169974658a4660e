// One fake camera, the same settings, both streams in the same run: frames
// per second and MB/s through the camera library's stream (buffers handed to
// a callback) against Aravis' own stream popped by the caller, measured from
// the first frame to the last so stream set-up is left out. `ratio` is layer
// frames per second over Aravis' frames per second.
#include <arv.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "vornc/vornc.h"

namespace {

constexpr int kFrames = 200;
constexpr int kBuffers = 16;
constexpr uint32_t kMono8 = 0x00080801;

// The camera is set up once through the library; each run opens it anew, so
// the two streams never hold the camera at the same time.
struct Camera {
  ArvGvFakeCamera* fake = arv_gv_fake_camera_new("lo", "VORNCBENCH");
  int index = -1;
  ZUN_DEVICE device = nullptr;
  int64_t width = 0, height = 0;

  Camera() {
    ZunManInitialize();
    uint32_t count = 0;
    ZunManGetDeviceCount(&count);
    for (uint32_t i = 0; i < count && index < 0; ++i) {
      ZUN_DEVICE_INFO info{};
      if (ZunManGetDeviceInfo(i, &info) == 0 && std::strcmp(info.serial, "VORNCBENCH") == 0) index = i;
    }
    if (index < 0 || ZunDevOpen(index, 4, &device) != 0) return;
    Set("Width", 1024);
    Set("Height", 1024);
    Set("GevSCPSPacketSize", 8192);
    ZUN_FEATURE rate = nullptr;
    if (ZunDevAllocFeature(device, "AcquisitionFrameRate", &rate) == 0) {
      double max = 0;
      ZunFeatureGetDoubleMax(rate, &max);
      ZunFeatureSetDouble(rate, max);
      ZunDevFreeFeature(rate);
    }
    ZunDevGetInt64(device, "Width", &width);
    ZunDevGetInt64(device, "Height", &height);
    ZunDevClose(device);
    device = nullptr;
  }
  void Set(const char* name, int64_t value) {
    ZUN_FEATURE f = nullptr;
    if (ZunDevAllocFeature(device, name, &f) != 0) return;
    ZunFeatureSetInt64(f, value);
    ZunDevFreeFeature(f);
  }
};

Camera& TheCamera() {
  static Camera camera;
  return camera;
}

// Seconds for kFrames complete frames through the library's stream.
double LayerRun(Camera& c, int64_t* bytes) {
  if (ZunDevOpen(c.index, 4, &c.device) != 0) return 0;
  std::vector<ZUN_BUFFER> buffers(kBuffers);
  for (auto& b : buffers) ZunBufferNew(c.width, c.height, kMono8, &b);
  ZUN_STREAM stream = nullptr;
  ZunDevAllocStream(c.device, 0, buffers[0], &stream);
  for (int i = 1; i < kBuffers; ++i) ZunStreamAddBuffer(stream, buffers[i]);
  struct Done {
    std::mutex lock;
    std::condition_variable cv;
    bool ended = false;
    int frames = 0;
    std::chrono::steady_clock::time_point first, last;
  } done;
  ZunStreamRegisterCallback(stream, ZUN_STREAM_END_OF_FRAME, [](ZUN_BUFFER, void* ctx) {
    auto* d = static_cast<Done*>(ctx);
    d->last = std::chrono::steady_clock::now();
    if (d->frames++ == 0) d->first = d->last;
  }, &done);
  ZunStreamRegisterCallback(stream, ZUN_STREAM_END_OF_STREAM, [](ZUN_BUFFER, void* ctx) {
    auto* d = static_cast<Done*>(ctx);
    std::lock_guard g(d->lock);
    d->ended = true;
    d->cv.notify_all();
  }, &done);
  ZunStreamStart(stream, kFrames);
  {
    std::unique_lock g(done.lock);
    done.cv.wait_for(g, std::chrono::seconds(60), [&] { return done.ended; });
  }
  const double seconds = std::chrono::duration<double>(done.last - done.first).count();
  ZunStreamGetPrm(stream, ZUN_STREAM_BYTES_DELIVERED, bytes);
  *bytes = *bytes * (kFrames - 1) / kFrames;  // the bytes between the first frame and the last
  ZunDevFreeStream(stream);
  for (auto b : buffers) ZunBufferFree(b);
  ZunDevClose(c.device);
  c.device = nullptr;
  return seconds;
}

// The same through Aravis' stream of a device opened by Aravis itself.
double AravisRun(Camera& c, int64_t* bytes) {
  GError* error = nullptr;
  ArvDevice* device = arv_open_device("Aravis-Fake-VORNCBENCH", &error);
  if (!device) {
    g_clear_error(&error);
    return 0;
  }
  ArvStream* stream = arv_device_create_stream(device, nullptr, nullptr, nullptr);
  const size_t size = static_cast<size_t>(c.width * c.height);
  for (int i = 0; i < kBuffers; ++i) arv_stream_push_buffer(stream, arv_buffer_new(size, nullptr));
  arv_device_execute_command(device, "AcquisitionStart", nullptr);
  int frames = 0;
  *bytes = 0;
  std::chrono::steady_clock::time_point first, last;
  while (frames < kFrames) {
    ArvBuffer* b = arv_stream_timeout_pop_buffer(stream, 2000000);
    if (!b) break;
    if (arv_buffer_get_status(b) == ARV_BUFFER_STATUS_SUCCESS) {
      last = std::chrono::steady_clock::now();
      if (frames++ == 0) {
        first = last;
      } else {
        size_t n = 0;
        arv_buffer_get_data(b, &n);
        *bytes += static_cast<int64_t>(n);
      }
    }
    arv_stream_push_buffer(stream, b);
  }
  const double seconds = std::chrono::duration<double>(last - first).count();
  arv_device_execute_command(device, "AcquisitionStop", nullptr);
  g_object_unref(stream);
  g_object_unref(device);
  return seconds;
}

void BM_StreamThroughLayerVsAravis(benchmark::State& state) {
  Camera& c = TheCamera();
  if (c.width <= 0) {
    state.SkipWithError("fake camera not found");
    return;
  }
  double layerSeconds = 0, aravisSeconds = 0;
  int64_t layerBytes = 0, aravisBytes = 0;
  for (auto _ : state) {
    int64_t b = 0;
    layerSeconds += LayerRun(c, &b);
    layerBytes += b;
    aravisSeconds += AravisRun(c, &b);
    aravisBytes += b;
  }
  const double n = static_cast<double>(state.iterations()) * (kFrames - 1);
  state.counters["layer_fps"] = n / layerSeconds;
  state.counters["aravis_fps"] = n / aravisSeconds;
  state.counters["layer_MBps"] = layerBytes / layerSeconds / 1e6;
  state.counters["aravis_MBps"] = aravisBytes / aravisSeconds / 1e6;
  state.counters["ratio"] = (n / layerSeconds) / (n / aravisSeconds);
}
BENCHMARK(BM_StreamThroughLayerVsAravis)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
