// The analysis kernels against the vision library on one thread: the
// 65,536-bin histogram of a 16-bit 4096 x 4096 frame, mean / deviation /
// minimum / maximum of it, and the column FFT at the FFT window's sizes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "fft.h"
#include "statistics.h"

namespace {

// Every kernel loop is paired with a library loop that gets the same input, so the two times can
// be compared directly. The frame benchmarks share one random image, built on first use and only
// read afterwards. The FFT pair gets equal samples from a generator with a fixed seed, and both
// loops refill their input inside the timed region, so the copy weighs on both figures.
constexpr int kSide = 4096;

const cv::Mat& Frame16() {
  static const cv::Mat frame = [] {
    cv::Mat m(kSide, kSide, CV_16UC1);
    // The upper bound is exclusive, so values cover 0 to 65535; 16,777,216 pixels over 65,536 bins
    // average 256 per bin.
    cv::randu(m, 0, 65536);
    return m;
  }();
  return frame;
}

analysis::FrameView ViewOf(const cv::Mat& m) {
  // The depth is fixed at 16 and no row pitch is passed, so the Mat must be 16-bit with contiguous
  // rows; a sub-rectangle of a larger Mat would not qualify.
  return analysis::PackedView(m.data, m.cols, m.rows, m.channels(), 16);
}

void BM_HistogramPass(benchmark::State& state) {
  const analysis::FrameView v = ViewOf(Frame16());
  analysis::HistogramSet h;
  for (auto _ : state) {
    // The set is reused, so counts must be reset each round; calcHist also starts from zeroed bins
    // by default.
    h.Clear();
    analysis::CountHistograms(v, analysis::WholeFrame(v), analysis::GrayRule::Integer, h);
    benchmark::DoNotOptimize(h.gray()[1000]);
  }
}
BENCHMARK(BM_HistogramPass)->Unit(benchmark::kMillisecond);

void BM_CvCalcHist(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat& m = Frame16();
  const int channels[] = {0};
  const int size[] = {65536};
  // The end is exclusive: 65,536 bins of width 1, with 65535 in the last.
  const float range[] = {0, 65536};
  const float* ranges[] = {range};
  cv::Mat hist;
  for (auto _ : state) {
    cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, size, ranges);
    benchmark::DoNotOptimize(hist.data);
  }
}
BENCHMARK(BM_CvCalcHist)->Unit(benchmark::kMillisecond);

void BM_FrameStatsPass(benchmark::State& state) {
  const analysis::FrameView v = ViewOf(Frame16());
  for (auto _ : state) benchmark::DoNotOptimize(analysis::RegionStats(v, analysis::WholeFrame(v), 0));
}
BENCHMARK(BM_FrameStatsPass)->Unit(benchmark::kMillisecond);

void BM_CvMeanStdDevMinMax(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat& m = Frame16();
  for (auto _ : state) {
    cv::Scalar mean, dev;
    double lo, hi;
    cv::meanStdDev(m, mean, dev);
    cv::minMaxLoc(m, &lo, &hi);
    benchmark::DoNotOptimize(lo + hi + mean[0] + dev[0]);
  }
}
BENCHMARK(BM_CvMeanStdDevMinMax)->Unit(benchmark::kMillisecond);

std::vector<analysis::Complex> Column(int n) {
  std::mt19937 rng(5);
  std::vector<analysis::Complex> c(n);
  for (auto& v : c) v = static_cast<double>(rng() % 4096);
  return c;
}

// The window keeps one plan per column length.
void BM_FftPlan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto column = Column(n);
  analysis::FftPlan plan(n);
  std::vector<analysis::Complex> data;
  for (auto _ : state) {
    // Transform gets only this buffer, so the samples are restored before each run.
    data = column;
    plan.Transform(data.data());
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_FftPlan)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_CvDft(benchmark::State& state) {
  cv::setNumThreads(1);
  const int n = static_cast<int>(state.range(0));
  const auto column = Column(n);
  cv::Mat in(1, n, CV_64FC2), out;
  for (auto _ : state) {
    // Relies on Complex being two packed doubles, the layout of CV_64FC2: 1024 samples take 16,384
    // bytes.
    memcpy(in.data, column.data(), n * sizeof(analysis::Complex));
    cv::dft(in, out, cv::DFT_COMPLEX_OUTPUT);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_CvDft)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
