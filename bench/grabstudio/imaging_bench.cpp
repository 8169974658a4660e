// The workbench's image kernels against their references: demosaicing against
// the vision library's conversion on one thread, TIFF writing against the
// vision library's writer, and H.264 recording of 2048 x 2048 grey frames
// against the encoder's command line at the same preset and rate control.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "image_buffer.h"
#include "image_saver.h"
#include "imagekit/bayer.h"
#include "video_recorder.h"

namespace {

// Frames in all benchmarks here are squares of this side. The x264 command line spells out
// 2048x2048 itself, so a change here has to be repeated there.
constexpr int kSide = 2048;

// A scratch folder of this run, removed at exit with the frames and files in it.
struct ScratchFolder {
  // The process id keeps two runs at the same time out of each other's files.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vorn_imaging_bench_" + std::to_string(::getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The folder is created on the first call and removed when statics are destroyed at normal exit,
// so files written by one benchmark stay available to later ones.
const std::filesystem::path& WorkDir() {
  static const ScratchFolder folder;
  return folder.path;
}

// The upper bound of randu is exclusive: 8-bit mosaics hold 0 to 255, 16-bit ones 0 to 4095, a
// 12-bit range in 16-bit samples.
cv::Mat Mosaic(int depth) {
  cv::Mat m(kSide, kSide, depth);
  cv::randu(m, 0, depth == CV_8U ? 256 : 4096);
  return m;
}

// ---- Demosaicing, Mpixel/s as items per second ----

void BM_BayerToBgr(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const cv::Mat source = Mosaic(depth);
  // Allocated before the loop with the final size and type, so that no allocation is timed.
  cv::Mat out(kSide, kSide, CV_MAKETYPE(depth, 3));
  for (auto _ : state) {
    if (depth == CV_8U)
      imagekit::BayerToBgr8(source, out, imagekit::kBayerRG2BGR);
    else
      imagekit::BayerToBgr16(source, out, imagekit::kBayerRG2BGR);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BayerToBgr)->Arg(CV_8U)->Arg(CV_16U)->Unit(benchmark::kMillisecond);

void BM_CvtColorBayerOneThread(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const cv::Mat source = Mosaic(depth);
  cv::Mat out(kSide, kSide, CV_MAKETYPE(depth, 3));
  // OpenCV's thread count is global to the process, so it is saved here and put back after the
  // loop for the benchmarks that follow.
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  for (auto _ : state) {
    // OpenCV names a Bayer pattern by its second row, so its BG code is the one for a mosaic whose
    // first row starts R, G.
    cv::cvtColor(source, out, cv::COLOR_BayerBG2BGR);
    benchmark::DoNotOptimize(out.data);
  }
  cv::setNumThreads(threads);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CvtColorBayerOneThread)->Arg(CV_8U)->Arg(CV_16U)->Unit(benchmark::kMillisecond);

// ---- TIFF writing of a 2048 x 2048 16-bit grey frame (range(0): 0 none, 1 LZW) ----

void BM_WriteTiffImage(benchmark::State& state) {
  grabstudio::ScopedImage image;
  grabstudio::AllocImageBuffer(image.get(), 16, 1, kSide, kSide);
  cv::randu(image->header->image, 0, 4096);
  const std::string path = (WorkDir() / "ours.tif").string();
  for (auto _ : state)
    if (!grabstudio::WriteTiffImage(path, image.get(), static_cast<int>(state.range(0)), 96, 96))
      state.SkipWithError("write failed");
  // Counts the uncompressed pixels, 2048 * 2048 * 2 = 8388608 bytes per iteration, so the LZW rate
  // is also per input byte and not per byte of file.
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 2);
}
BENCHMARK(BM_WriteTiffImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CvImwriteTiff(benchmark::State& state) {
  cv::Mat image(kSide, kSide, CV_16U);
  cv::randu(image, 0, 4096);
  const std::string path = (WorkDir() / "reference.tif").string();
  // OpenCV passes the TIFF tag's own codes through: 5 is LZW, 1 is no compression.
  const std::vector<int> params = {cv::IMWRITE_TIFF_COMPRESSION, state.range(0) ? 5 : 1};
  for (auto _ : state)
    if (!cv::imwrite(path, image, params)) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 2);
}
BENCHMARK(BM_CvImwriteTiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- H.264 of 2048 x 2048 8-bit grey frames ----

constexpr int kVideoFrames = 12;
// Repeated as --fps 30 in the x264 command line; the two must agree for the bitrates to be
// comparable.
constexpr double kRate = 30;

// A scene with some motion: a gradient with moving bars and mild noise.
const std::vector<std::vector<uint8_t>>& VideoFrames() {
  // Built once and kept, so that both encoders get identical frames; each caller fetches them
  // before its timed loop.
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> all;
    cv::Mat noise(kSide, kSide, CV_8U), gradient(kSide, kSide, CV_8U);
    // The largest sum is 2047 + 2047 = 4094, and 4094 / 16 = 255, so the gradient just fits a
    // byte.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) gradient.at<uint8_t>(y, x) = static_cast<uint8_t>((x + y) / 16);
    for (int i = 0; i < kVideoFrames; ++i) {
      cv::Mat frame = gradient.clone();
      // Bars 64 pixels wide repeat every 128 and move 24 to the right per frame; in frame 6 the
      // first starts at 144 % 128 = 16. Matrix addition saturates, so 250 + 60 becomes 255 and
      // does not wrap.
      for (int x = 24 * i % 128; x < kSide; x += 128) frame.colRange(x, std::min(x + 64, kSide)) += 60;
      cv::randu(noise, 0, 8);
      frame += noise;
      // Copying by pointer range needs a matrix without row gaps, which a fresh clone is; total()
      // equals the byte count only because a pixel is one byte.
      all.emplace_back(frame.data, frame.data + frame.total());
    }
    return all;
  }();
  return frames;
}

void BM_VideoRecorderH264(benchmark::State& state) {
  const auto& frames = VideoFrames();
  const std::string path = (WorkDir() / "ours.h264").string();
  for (auto _ : state) {
    // A new recorder per iteration puts opening and closing inside the measured time, as starting
    // the process is for the command line.
    grabstudio::VideoRecorder recorder;
    recorder.keepEveryFrame = true;
    if (!recorder.Open(path, kSide, kSide, 0, 8, kRate)) {
      state.SkipWithError("open failed");
      break;
    }
    for (const auto& f : frames) recorder.PushFrame(f.data(), static_cast<uint32_t>(f.size()));
    // Waits until as many frames are written as were pushed. The running() test ends the wait if
    // the recorder stops early, when the count could no longer be reached.
    while (recorder.framesWritten() < frames.size() && recorder.running())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    recorder.Close();
  }
  state.SetItemsProcessed(state.iterations() * kVideoFrames);
}
BENCHMARK(BM_VideoRecorderH264)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_X264CommandLine(benchmark::State& state) {
  const auto input = WorkDir() / "frames.y";
  // The library may call this function several times while it settles the iteration count; the raw
  // input, frames back to back without headers, is written once and reused.
  if (!std::filesystem::exists(input)) {
    std::FILE* f = std::fopen(input.c_str(), "wb");
    for (const auto& frame : VideoFrames()) std::fwrite(frame.data(), 1, frame.size(), f);
    std::fclose(f);
  }
  // The bitrate comes from the workbench's own function. The peak rate is set to twice that, and
  // the rate buffer to one second at the average rate.
  const int bitrate = grabstudio::VideoBitrateKbps(kRate, kSide);
  const std::string command =
      "x264 --quiet --preset ultrafast --tune zerolatency --profile high444 --input-csp i400 --output-csp i400 "
      "--input-res 2048x2048 --fps 30 --bitrate " + std::to_string(bitrate) + " --vbv-maxrate " +
      std::to_string(2 * bitrate) + " --vbv-bufsize " + std::to_string(bitrate) + " --b-pyramid normal " +
      "-o " + (WorkDir() / "reference.h264").string() + " " + input.string() + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      state.SkipWithError("x264 failed");
      break;
    }
  state.SetItemsProcessed(state.iterations() * kVideoFrames);
}
// The encoder runs in a child process whose CPU time is not charged to this one, so only wall time
// is meaningful.
BENCHMARK(BM_X264CommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
