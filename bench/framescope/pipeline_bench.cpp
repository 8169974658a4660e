// The viewer's demosaicing (bicubic, directional scalar and AVX2) against the vision library's
// conversions on one thread (bilinear, VNG, edge-aware) at 2048 x 2048, and the render thread's
// cycle for a 4096 x 4096 grey frame and a 2048 x 2048 Bayer frame; the image spectrum against
// the library's transform (2048 x 2048 and 2448 x 2048).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QThread>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing.h"
#include "MainWndCanvas.h"
#include "PipelineState.h"
#include "kernels/BicubicBayer.h"
#include "kernels/DfpdBayer.h"

namespace {

constexpr int kSide = 2048;

cv::Mat Mosaic(int side) {
  cv::Mat m(side, side, CV_8UC1);
  cv::randu(m, 0, 256);
  return m;
}

void Pixels(benchmark::State& state, int side) {
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_Bicubic(benchmark::State& state) {
  cv::Mat source = Mosaic(kSide), out(kSide, kSide, CV_8UC3);
  for (auto _ : state) bicubicBayerToBgr8(source, out, 46, 8);
  Pixels(state, kSide);
}

void Dfpd(benchmark::State& state, DfpdPath path) {
  if (path == DfpdPath::kAvx2 && !processorFeatures.avx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  cv::Mat source = Mosaic(kSide), out(kSide, kSide, CV_8UC3);
  for (auto _ : state) dfpdBayerToBgr8(source, out, 46, 8, path);
  Pixels(state, kSide);
}
void BM_DfpdScalar(benchmark::State& state) { Dfpd(state, DfpdPath::kScalar); }
void BM_DfpdAvx2(benchmark::State& state) { Dfpd(state, DfpdPath::kAvx2); }

void Library(benchmark::State& state, int code) {
  cv::setNumThreads(state.range(0) == 0 ? cv::getNumberOfCPUs() : static_cast<int>(state.range(0)));
  cv::Mat source = Mosaic(kSide), out;
  for (auto _ : state) cv::demosaicing(source, out, code);
  Pixels(state, kSide);
}
void BM_LibraryBilinear(benchmark::State& state) { Library(state, cv::COLOR_BayerBG2BGR); }
void BM_LibraryVng(benchmark::State& state) { Library(state, cv::COLOR_BayerBG2BGR_VNG); }
void BM_LibraryEdgeAware(benchmark::State& state) { Library(state, cv::COLOR_BayerBG2BGR_EA); }

// One render cycle per iteration, timed by the thread's own cycle duration.
void Render(benchmark::State& state, int side, int bayerCode) {
  {
    FrameLocker lock(FrameLocker::kWrite);
    createImageBuffer(currentFrame, side, side, 8, 1, true);
    cv::Mat view(side, side, CV_8UC1, currentFrame->data);
    cv::randu(view, 0, 256);
  }
  MainWndCanvas canvas;
  canvas.start();
  ViewDisplayParam p;
  p.imageWidth = p.imageHeight = side;
  p.viewWidth = p.viewHeight = 1024;
  p.scale = 1024.0 / side;
  p.bayerCode = bayerCode;
  for (auto _ : state) {
    p.imageChanged = true;
    canvas.setDisplayParam(p);
    const uint64_t before = canvas.cycles;
    canvas.wake(true);
    while (canvas.cycles == before) QThread::usleep(100);
    state.SetIterationTime(std::max(lastRenderMilliseconds.load(), 1) / 1000.0);
  }
  state.SetItemsProcessed(state.iterations());  // frames
  canvas.stop();
  cv::setNumThreads(1);
  FrameLocker lock(FrameLocker::kWrite);
  releaseImageBuffer(currentFrame);
}
void BM_RenderGrey4096(benchmark::State& state) { Render(state, 4096, 0); }
void BM_RenderBayer2048(benchmark::State& state) { Render(state, 2048, 1); }

}  // namespace

// The image FFT window's spectrum of an 8-bit frame (width, height) against
// the library's transform alone of the frame padded to the transform's sizes
// (nothing to pad at 2048 x 2048), both on one thread.
void BM_ImageSpectrum(benchmark::State& state) {
  cv::setNumThreads(1);
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  ImageBuffer frame;
  frame.create(width, height, 8, 1);
  cv::randu(frame.header->image, 0, 256);
  cv::Mat spectrum;
  for (auto _ : state) computeSpectrumImage(&frame, spectrum, 8);
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_LibraryDft(benchmark::State& state) {
  cv::setNumThreads(1);
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  cv::Mat source(cv::getOptimalDFTSize(height), cv::getOptimalDFTSize(width), CV_8UC1, cv::Scalar(0));
  cv::randu(source(cv::Rect(0, 0, width, height)), 0, 256);
  cv::Mat samples, transform;
  for (auto _ : state) {
    source.convertTo(samples, CV_32F);
    cv::dft(samples, transform, cv::DFT_COMPLEX_OUTPUT);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

BENCHMARK(BM_Bicubic)->Unit(benchmark::kMillisecond);
// A square power of two, and a camera's 2448 x 2048 (padded to 2500 x 2048).
BENCHMARK(BM_ImageSpectrum)->Args({kSide, kSide})->Args({2448, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryDft)->Args({kSide, kSide})->Args({2448, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DfpdScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DfpdAvx2)->Unit(benchmark::kMillisecond);
// The library on one thread, then on all (its own thread pool).
BENCHMARK(BM_LibraryBilinear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryVng)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryEdgeAware)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGrey4096)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBayer2048)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
