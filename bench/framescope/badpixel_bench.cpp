// Bad-pixel detection on a 4096 x 4096 16-bit frame with a few planted
// defects, on one thread and on the OpenMP team.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "BadPixelDetection.h"
#include "ImageBuffer.h"

namespace {

constexpr int kSide = 4096;

const ImageBuffer& Frame() {
  static const ImageBuffer* frame = [] {
    auto* f = new ImageBuffer;  // lives for the whole run
    f->create(kSide, kSide, 16, 1);
    auto* s = reinterpret_cast<uint16_t*>(f->data);
    for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i)
      s[i] = static_cast<uint16_t>(1000 + i % 97);
    for (int d = 0; d < 2000; ++d)
      s[(static_cast<size_t>(d) * 7919u * 4099u) % (size_t{kSide} * kSide)] = 4095;
    return f;
  }();
  return *frame;
}

void Detect(benchmark::State& state) {
  static const int team = omp_get_max_threads();  // before the first run narrows it
  const int threads = state.range(0) == 0 ? team : 1;
  omp_set_num_threads(threads);
  BadPixelRequest request;
  request.width = request.height = kSide;
  request.detectionRect = {0, 0, kSide - 1, kSide - 1};
  request.bounds = {2, 0, 3000};  // out of range
  const std::atomic<bool> running{true};
  for (auto _ : state) {
    BadPixelDetector detector(request);
    detector.examine(Frame(), running);
    benchmark::DoNotOptimize(detector.lists().singles.size());
  }
  state.counters["threads"] = threads;
}

}  // namespace

// Argument 1: one thread; 0: the default OpenMP team.
BENCHMARK(Detect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
