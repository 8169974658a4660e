// Loading and indexing a log file in the library's line pattern, against
// `wc -l` on the same file in the same run; memory per million lines; filter
// throughput. The file is 64 MiB unless VORN_TRACELOOK_BENCH_MIB asks for
// another size (1024 for the full measurement).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "log_record.h"

namespace {

namespace fs = std::filesystem;

struct BenchFile {
  fs::path path;
  std::size_t bytes = 0;

  BenchFile() {
    std::size_t mib = 64;
    if (const char* env = std::getenv("VORN_TRACELOOK_BENCH_MIB")) mib = std::strtoul(env, nullptr, 10);
    path = fs::temp_directory_path() / ("tracelook_bench_" + std::to_string(::getpid()) + ".txt");
    std::ofstream out(path, std::ios::binary);
    static const char* const kLevels[] = {"info    ", "warning ", "error   ", "debug   ", "critical"};
    static const char* const kTexts[] = {
        "ZunBoardCLPCIe => grab started, 4 buffers of 8388608 bytes",
        "ZunPrmManager => set VRN_WIDTH = 4096",
        "ZunEventMonitor => frame 1234567 ready, 0 lost",
        "ZunTarselDev => DeviceIoControl 0x220040 failed: 1117 (device not responding)",
        "ZunCore => VornOpen(2, 0) -> board handle 0x55d0c0a0"};
    std::string line;
    for (unsigned long i = 0; bytes < mib << 20; ++i) {
      char head[128];
      std::snprintf(head, sizeof head, "[%s]|%-8lu|{2026/12/15 10:%02lu:%02lu.%06lu}<ZunCore.cpp:%lu> ",
                    kLevels[i % 5], 1000 + i % 7, i / 60000 % 60, i / 1000 % 60, i % 1000000, 100 + i % 900);
      line = head;
      line += kTexts[i % 5];
      line += '\n';
      out << line;
      bytes += line.size();
    }
  }
  ~BenchFile() { fs::remove(path); }
};

const BenchFile& File() {
  static BenchFile file;
  return file;
}

void BM_LoadAndIndex(benchmark::State& state) {
  const BenchFile& file = File();
  std::size_t lines = 0, memory = 0;
  for (auto _ : state) {
    tracelook::LogFileIndex index;
    if (!index.Load(file.path.string())) state.SkipWithError("load failed");
    lines = index.size();
    memory = index.MemoryBytes();
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  double millions = static_cast<double>(lines) / 1e6;
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["MiB_per_Mlines"] = static_cast<double>(memory) / (1 << 20) / millions;
}
BENCHMARK(BM_LoadAndIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: counting lines with the system's wc on the same file.
void BM_WcLines(benchmark::State& state) {
  const BenchFile& file = File();
  std::string command = "wc -l < " + file.path.string();
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    char out[64] = {};
    if (!pipe || !std::fgets(out, sizeof out, pipe)) state.SkipWithError("wc failed");
    if (pipe) pclose(pipe);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Filter(benchmark::State& state) {
  static tracelook::LogFileIndex index;
  if (index.size() == 0) index.Load(File().path.string());
  tracelook::FilterList filters = {tracelook::MakeLogFilter("zunboard", tracelook::FilterType::Include),
                                   tracelook::MakeLogFilter("DEVICE", tracelook::FilterType::Include),
                                   tracelook::MakeLogFilter("0 lost", tracelook::FilterType::Exclude)};
  std::size_t bytes = 0, passed = 0;
  for (auto _ : state) {
    passed = 0;
    bytes = 0;
    index.ForEachRecord([&](std::size_t, std::string_view line) {
      bytes += line.size();
      passed += tracelook::MatchFilters(line, filters);
    });
    benchmark::DoNotOptimize(passed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * index.size()));
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
