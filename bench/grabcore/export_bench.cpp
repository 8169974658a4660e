// The per-frame export path (buffer status and release, with the logger on)
// against one record of the library's logger and one bare call of an
// asynchronous spdlog logger with the same file sink alone.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <filesystem>

#include "Grabcore.h"
#include "ZunLogger.h"
#include "test_board.h"

namespace {

void BM_ExportStatusAndRelease(benchmark::State& state) {
  UseTestFamilies(1, 0, 0);
  unsigned count = 0;
  VornGetBoardCount(2, &count);  // creates the library logger
  VORN_BOARD_HANDLE h = VornOpen(2, 0);
  if (h == VORN_INVALID_HANDLE || !zunlog::Ready()) {
    state.SkipWithError("no board or no logger");
    return;
  }
  VORN_BUFFER_STATUS status;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VornGetBufferStatus(h, 0, &status));
    benchmark::DoNotOptimize(VornReleaseBuffer(h, 0));
  }
  state.SetItemsProcessed(state.iterations());
  VornClose(h);
}
BENCHMARK(BM_ExportStatusAndRelease);

// One record through the library's own logger: the same asynchronous
// logger, but with its rotating file and its datagram per record.
void BM_LibraryLogRecord(benchmark::State& state) {
  UseTestFamilies(1, 0, 0);
  unsigned count = 0;
  VornGetBoardCount(2, &count);  // creates the library logger
  if (!zunlog::Ready()) {
    state.SkipWithError("no logger");
    return;
  }
  int i = 0;
  for (auto _ : state)
    ZLOG_INFO("Grabcore", "Release buffer, index:{}, status:{:#x}, board:{}.", i++ & 1, 1, "TEST-0-0");
  state.SetItemsProcessed(state.iterations());
  // Writes what is queued before the next benchmark, whose caller would
  // otherwise share the machine with this logger's worker and sender.
  zunlog::Close();
}
BENCHMARK(BM_LibraryLogRecord);

void BM_BareSpdlogCall(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "grabcore_bench_bare.txt";
  auto pool = std::make_shared<spdlog::details::thread_pool>(32768, 1);
  auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(file.string(), 0xC800000, 3, false);
  auto logger = std::make_shared<spdlog::async_logger>("bench-bare", sink, pool, spdlog::async_overflow_policy::block);
  logger->set_pattern("[%-8l]|%-8t|{%C/%m/%d %H:%M:%S.%f}%v", spdlog::pattern_time_type::local);
  int i = 0;
  for (auto _ : state) logger->info("<{}:{}> Release buffer, index:{}, status:{:#x}, board:{}.", "Grabcore", 1, i++ & 1, 1, "TEST-0-0");
  state.SetItemsProcessed(state.iterations());
  logger->flush();
  logger.reset();
  pool.reset();
  std::filesystem::remove(file);
}
BENCHMARK(BM_BareSpdlogCall);

}  // namespace

BENCHMARK_MAIN();
