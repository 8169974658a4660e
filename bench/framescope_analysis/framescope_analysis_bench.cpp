// The viewer's statistics worker passes against the vision library on one
// thread, on a 16-bit 4096 x 4096 frame: the histogram with the channel
// average, and the frame statistics (minimum, maximum, mean, deviation).
#include <benchmark/benchmark.h>

#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "PixelStatistics.h"

namespace {

// Worker passes and library calls run over one shared random frame, which is held in the viewer's
// own buffer type. The library side reads those same pixels through a Mat header, so neither side
// works on a different copy. Results go to DoNotOptimize to keep the compiler from dropping the
// work.
constexpr int kSide = 4096;

const ImageBuffer& Frame16() {
  static const ImageBuffer frame = [] {
    cv::Mat m(kSide, kSide, CV_16UC1);
    cv::randu(m, 0, 65536);
    ImageBuffer f;
    f.create(kSide, kSide, 16, 1);
    // One block copy needs both images to have the same row pitch; the Mat's rows are 4096 * 2 =
    // 8192 bytes.
    std::memcpy(f.data, m.data, f.byteSize);
    return f;
  }();
  return frame;
}

cv::Mat MatOf(const ImageBuffer& f) {
  // The header neither copies nor owns the pixels, so the buffer must outlive it, as the static
  // frame does.
  return cv::Mat(f.height, f.width, CV_16UC1, f.data, static_cast<size_t>(f.step));
}

void BM_WorkerHistogram(benchmark::State& state) {
  analysis::HistogramSet set;
  int averages[4];
  for (auto _ : state) {
    framescope::channelHistograms(Frame16(), {}, set, averages);
    benchmark::DoNotOptimize(averages[0]);
  }
}
BENCHMARK(BM_WorkerHistogram)->Unit(benchmark::kMillisecond);

void BM_CvCalcHist(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat m = MatOf(Frame16());
  const int channels[] = {0};
  const int size[] = {65536};
  const float range[] = {0, 65536};
  const float* ranges[] = {range};
  cv::Mat hist;
  for (auto _ : state) {
    cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, size, ranges);
    benchmark::DoNotOptimize(hist.data);
  }
}
BENCHMARK(BM_CvCalcHist)->Unit(benchmark::kMillisecond);

void BM_WorkerFrameStatistics(benchmark::State& state) {
  framescope::PixelStatistics s;
  for (auto _ : state) {
    framescope::frameStatistics(Frame16(), 0, s);
    benchmark::DoNotOptimize(s.standardDeviation);
  }
}
BENCHMARK(BM_WorkerFrameStatistics)->Unit(benchmark::kMillisecond);

void BM_CvMeanStdDevMinMax(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat m = MatOf(Frame16());
  // The library needs two passes over the frame for the four figures, and both are timed.
  for (auto _ : state) {
    cv::Scalar mean, dev;
    double lo, hi;
    cv::meanStdDev(m, mean, dev);
    cv::minMaxLoc(m, &lo, &hi);
    benchmark::DoNotOptimize(lo + hi + mean[0] + dev[0]);
  }
}
BENCHMARK(BM_CvMeanStdDevMinMax)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
