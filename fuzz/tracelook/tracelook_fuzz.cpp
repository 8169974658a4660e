// Log text as the viewer reads it: the saved-log line parser, the
// tab-separated and log-line parsers, the file index, and a file reader of
// every type that tails a file the input is appended to in two writes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "file_reader.h"
#include "log_record.h"
#include "saved_log.h"

namespace {

const std::filesystem::path& Dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tracelook_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void ParseLines(std::string_view text) {
  tracelook::TimeOfDayTracker tracker;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    tracelook::LogLine saved;
    tracelook::ParseSavedLogLine(line, saved);
    tracelook::LogLine tabbed;
    try {
      tracelook::ParseTabSeparatedLine(tracker, line, tabbed);
    } catch (const std::exception&) {
      // The reader turns these into "Error parsing line: " lines.
    }
    (void)tracelook::ParseLogLine(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  ParseLines(text);

  tracelook::LogFileIndex index;
  index.Build(text);
  for (std::size_t i = 0; i < index.size(); ++i) (void)index.Record(i);

  // The first byte picks the reader's type and where the input is split.
  auto type = static_cast<tracelook::LogFileType>(data[0] % 8);
  std::filesystem::path file = Dir() / "input.log";
  std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
  tracelook::HighResolutionTimer timer;
  tracelook::VectorLineBuffer buffer;
  tracelook::DBLogReader reader(timer, buffer, type, file.wstring());
  reader.Initialize();
  std::size_t split = text.empty() ? 0 : (data[0] >> 3) % text.size();
  for (std::string_view part : {std::string_view(text).substr(0, split), std::string_view(text).substr(split)}) {
    std::ofstream(file, std::ios::binary | std::ios::app) << part;
    reader.Notify();
  }
  (void)buffer.GetLines();
  return 0;
}
