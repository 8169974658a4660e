// The PRNU table of a 16384 x 1000 16-bit raw image (smoothed, aimed at the
// largest column mean), here and in the tests' numpy reference on the same
// file; the ratio of the two times is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "raw_flat_field.h"

namespace {

using sensorpanel::ffc::RawImage;

constexpr int kWidth = 16384, kHeight = 1000;

const RawImage& Image() {
  static const RawImage image = [] {
    RawImage m;
    m.width = kWidth;
    m.height = kHeight;
    m.depth = 16;
    m.bytes.resize(static_cast<size_t>(kWidth) * kHeight * 2);
    uint32_t seed = 12345;
    for (size_t i = 0; i < m.bytes.size(); i += 2) {
      seed = seed * 1103515245u + 12345u;
      const int v = 3000 + static_cast<int>((seed >> 16) % 2000);
      m.bytes[i] = static_cast<uint8_t>(v & 0xFF);
      m.bytes[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return m;
  }();
  return image;
}

sensorpanel::ffc::PrnuSettings Settings() {
  sensorpanel::ffc::PrnuSettings s;
  s.lowPass = true;
  s.lowPassWidth = 8;
  return s;
}

void BM_Prnu16Bit(benchmark::State& state) {
  const RawImage& image = Image();
  for (auto _ : state) {
    auto table = sensorpanel::ffc::ComputePrnu(image, Settings());
    benchmark::DoNotOptimize(table.values.data());
  }
}
BENCHMARK(BM_Prnu16Bit)->Unit(benchmark::kMillisecond);

// numpy's best of three runs on the same image, timed inside the interpreter
// (reading the file included, as the page reads its buffer).
void BM_Prnu16BitNumpy(benchmark::State& state) {
  const RawImage& image = Image();
  const auto path = std::filesystem::temp_directory_path() / ("flat_field_bench_" + std::to_string(getpid()) + ".raw");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  const std::string cmd = std::string("/usr/bin/python3 ") + FLAT_FIELD_REFERENCE + " time " + path.string() + " " +
                          std::to_string(kWidth) + " " + std::to_string(kHeight) + " 16 " + std::to_string(kWidth) +
                          " 3";
  for (auto _ : state) {
    double seconds = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      if (std::fscanf(p, "seconds %lf", &seconds) != 1) seconds = 0;
      pclose(p);
    }
    if (seconds <= 0) {
      state.SkipWithError("the numpy reference did not run");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_Prnu16BitNumpy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
