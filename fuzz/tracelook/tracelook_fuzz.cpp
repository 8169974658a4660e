// Log text as the viewer reads it: the saved-log line parser, the
// tab-separated and log-line parsers, the file index, and a file reader of
// every type that tails a file the input is appended to in two writes.
//
// One reader of each type lives through the run (setting one up and taking
// it down costs far more than reading an input); the file is emptied before
// each input, which resets the reader as a truncated log does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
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

std::filesystem::path Folder(tracelook::LogFileType type) {
  auto folder = Dir() / std::to_string(static_cast<int>(type));
  std::filesystem::create_directories(folder);
  return folder;
}

struct Tail {
  // A folder per reader: each reader's watcher wakes for its own file only.
  explicit Tail(tracelook::LogFileType type)
      : file(Folder(type) / "input.log"),
        fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600)),
        reader(timer, buffer, type, file.wstring()) {
    reader.Initialize();
  }
  ~Tail() {
    if (fd >= 0) ::close(fd);
  }
  Tail(const Tail&) = delete;
  Tail& operator=(const Tail&) = delete;

  void Empty() {
    (void)!::ftruncate(fd, 0);
    reader.Notify();
    (void)buffer.GetLines();
  }
  void Append(std::string_view part) {
    (void)!::write(fd, part.data(), part.size());
    reader.Notify();
  }

  std::filesystem::path file;
  int fd;
  tracelook::HighResolutionTimer timer;
  tracelook::VectorLineBuffer buffer;
  tracelook::DBLogReader reader;
};

Tail& TailOf(tracelook::LogFileType type) {
  static std::unique_ptr<Tail> tails[8];
  auto& tail = tails[static_cast<int>(type)];
  if (!tail) tail = std::make_unique<Tail>(type);
  return *tail;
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
  Tail& tail = TailOf(static_cast<tracelook::LogFileType>(data[0] % 8));
  tail.Empty();
  std::size_t split = text.empty() ? 0 : (data[0] >> 3) % text.size();
  tail.Append(std::string_view(text).substr(0, split));
  tail.Append(std::string_view(text).substr(split));
  (void)tail.buffer.GetLines();
  return 0;
}
