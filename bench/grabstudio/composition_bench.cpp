// One paint's composition of the main image window (visible region scaled into
// the window-sized canvas, demosaiced first for a Bayer frame, then flipped)
// against the vision library's plain resize and colour conversion of the same
// region: a 4096 x 4096 8-bit frame and a 2048 x 2048 Bayer frame, each fitted
// into a 1024 x 768 window.
#include <benchmark/benchmark.h>

#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "composition.h"
#include "image_buffer.h"
#include "imagekit/bayer.h"

namespace {

using namespace grabstudio;

constexpr int kWindowWidth = 1024, kWindowHeight = 768;

struct Scene {
  ImageBuffer raw, colour, converted;
  std::mutex lock;
  CompositionSources sources;
  ImageViewState view;
  DisplayCanvas canvas;
  Scene(int side, bool bayer) {
    AllocImageBuffer(&raw, 8, 1, side, side);
    cv::randu(raw.header->image, 0, 256);
    AllocImageBuffer(&converted, 8, 1, side / 2, side / 2);
    if (bayer) AllocImageBuffer(&colour, 8, 3, side, side);
    sources = {&raw, &colour, &converted, &lock, bayer, bayer ? 2 : 0, 8, 0, false, false, 0};
    // Zoom to fit, centred horizontally.
    view.zoom = FitZoom(side, side, kWindowWidth, kWindowHeight);
    const double shown = side * view.zoom;
    view.imageRect = {(kWindowWidth - shown) / 2, 0, (kWindowWidth + shown) / 2, shown};
    canvas.Allocate(kWindowWidth, kWindowHeight, bayer ? 3 : 1);
  }
  ~Scene() {
    ReleaseImageBuffer(&raw);
    ReleaseImageBuffer(&colour);
    ReleaseImageBuffer(&converted);
  }
};

void Composition(benchmark::State& state, int side, bool bayer) {
  Scene scene(side, bayer);
  for (auto _ : state) {
    scene.canvas.Clear();
    ComposeCanvas(scene.canvas, scene.view, scene.sources, kWindowWidth, kWindowHeight);
    benchmark::DoNotOptimize(scene.canvas.canvas8.data);
  }
}

void Reference(benchmark::State& state, int side, bool bayer) {
  Scene scene(side, bayer);
  const int shown = static_cast<int>(side * scene.view.zoom);
  const cv::Rect target((kWindowWidth - shown) / 2, 0, shown, shown);
  cv::Mat canvas(kWindowHeight, kWindowWidth, bayer ? CV_8UC3 : CV_8UC1, cv::Scalar::all(85));
  cv::Mat demosaiced;
  for (auto _ : state) {
    cv::Mat region = scene.raw.header->image;
    if (bayer) {
      cv::cvtColor(region, demosaiced, imagekit::BayerCodeForPattern(2));
      region = demosaiced;
    }
    cv::Mat into = canvas(target);
    cv::resize(region, into, into.size(), 0, 0, cv::INTER_AREA);
    cv::flip(canvas, canvas, 0);
    benchmark::DoNotOptimize(canvas.data);
  }
}

BENCHMARK_CAPTURE(Composition, Mono4096, 4096, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, Mono4096, 4096, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Composition, Bayer2048, 2048, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reference, Bayer2048, 2048, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
