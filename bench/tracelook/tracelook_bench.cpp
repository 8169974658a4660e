// Loading and indexing a log file in the library's line pattern, against
// `wc -l` on the same file in the same run; memory per million lines; filter
// throughput; and a long run that follows a log through its rotations, with
// the records held and the process's memory against the records shown. The
// file is 64 MiB unless VORN_TRACELOOK_BENCH_MIB asks for another size (1024
// for the full measurement).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_reader.h"
#include "log_record.h"
#include "log_view_model.h"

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

// Resident memory of the process in MiB.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// A writer that rotates its log at a size limit, as the library does (the
// full file renamed, a new one started), followed by the reader into the
// viewer's record list. After every rotation the list holds the new file's
// records only: records held and memory stay bounded by one file's worth,
// however long the run.
void BM_LongRunAcrossRotations(benchmark::State& state) {
  const int rotations = static_cast<int>(state.range(0));
  constexpr std::size_t kFileBytes = 4u << 20;
  const fs::path dir = fs::temp_directory_path() / ("tracelook_bench_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path log = dir / "Logs0.txt";
  std::size_t held = 0, most = 0, shown = 0, lines = 0;
  double memory = 0;
  for (auto _ : state) {
    std::ofstream(log, std::ios::trunc).close();
    tracelook::HighResolutionTimer timer;
    tracelook::VectorLineBuffer buffer;
    tracelook::LogViewModel model(&timer, nullptr);
    tracelook::DBLogReader reader(timer, buffer, tracelook::LogFileType::PlainText, log.wstring());
    reader.Initialize();
    most = lines = 0;
    for (int r = 0; r < rotations; ++r) {
      std::ofstream out(log, std::ios::app | std::ios::binary);
      for (std::size_t bytes = 0; bytes < kFileBytes; ++lines) {
        char line[160];
        const int n = std::snprintf(line, sizeof line,
                                    "[info    ]|1       |{2026/12/15 10:00:00.%06zu}<ZunCore.cpp:%zu> "
                                    "ZunEventMonitor => frame %zu ready, 0 lost\n",
                                    lines % 1000000, 100 + lines % 900, lines);
        out.write(line, n);
        bytes += static_cast<std::size_t>(n);
        if (lines % 4096 == 0) {  // the viewer's batches while the file grows
          out.flush();
          reader.Notify();
          model.ProcessLines(buffer.GetLines());
          most = std::max(most, model.Records().size());
        }
      }
      out.close();
      fs::rename(log, dir / "Logs0.1.txt");
      std::ofstream(log, std::ios::trunc).close();
    }
    reader.Notify();
    model.ProcessLines(buffer.GetLines());
    held = model.Records().size();
    shown = model.RowCount();
    memory = ResidentMiB();
  }
  fs::remove_all(dir);
  state.counters["lines_written"] = static_cast<double>(lines);
  state.counters["records_held"] = static_cast<double>(held);
  state.counters["records_shown"] = static_cast<double>(shown);
  state.counters["most_records_held"] = static_cast<double>(most);
  state.counters["resident_MiB"] = memory;
}
BENCHMARK(BM_LongRunAcrossRotations)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
