// The record of one log line as the viewer holds it, the reading of the
// library's log-line pattern into it, the filters, and the index of a loaded
// log file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win32_calls.h"

namespace tracelook {

enum Level : int { kLevelNone = 0, kLevelInfo = 1, kLevelWarning = 2, kLevelError = 3, kLevelCritical = 4 };

struct LogRecord {
  int level = kLevelNone;
  double time = 0;
  FILETIME systemTime{};
  DWORD pid = 0;
  std::string processName;
  std::string message;
  std::string timeText;
  std::string sourceFile;
  int sourceLine = 0;
};

struct StoredLogRecord {
  int level = kLevelNone;
  double time = 0;
  FILETIME systemTime{};
  DWORD pid = 0;
  std::string timeText;
  std::string sourceFile;
  int sourceLine = 0;
  std::string message;
};

using RecordList = std::vector<StoredLogRecord>;

void AppendRecord(RecordList& list, const LogRecord& record);
LogRecord GetRecord(const RecordList& list, std::size_t index);

// A line is a record when it holds both a "<" and a ">".
bool HasSourceLocation(std::string_view line);
// The level of a line: the last in the order info, error, warning, critical
// whose bracketed name it contains. Names padded with blanks inside the
// brackets, as the library writes them, count too.
int LevelOfLine(std::string_view line);
LogRecord ParseLogLine(std::string_view line);

enum class FilterType { Include = 0, Exclude = 1 };

// A filter matches its pattern literally as a case-insensitive substring;
// the pattern is kept escaped as the regular expression it stands for.
struct LogFilter {
  std::string pattern;
  std::string expression;  // the escaped pattern
  FilterType type = FilterType::Include;
  bool enabled = true;
  std::string folded;          // the pattern in lower case, what matching uses
  std::vector<uint32_t> skip;  // shift table of the folded pattern's search
};
using FilterList = std::vector<LogFilter>;

std::string EscapeRegex(std::string_view text);
LogFilter MakeLogFilter(std::string_view pattern, FilterType type);
bool MatchFilters(std::string_view text, const FilterList& filters);

// A loaded log file: for every record line, where it starts, how long it is
// and its level. The text stays in the file (or in the text given to Build)
// and is read when a record is shown, so a file of any size costs memory for
// its index alone.
class LogFileIndex {
 public:
  LogFileIndex() = default;
  ~LogFileIndex();
  LogFileIndex(const LogFileIndex&) = delete;
  LogFileIndex& operator=(const LogFileIndex&) = delete;

  // Reads and indexes the whole file; false when it cannot be opened or read.
  bool Load(const std::string& path);
  // Indexes text held in memory.
  void Build(std::string text);

  std::size_t size() const { return entries_.size(); }
  std::string Line(std::size_t i) const;
  int Level(std::size_t i) const { return static_cast<int>(entries_[i].offsetAndLevel & 7); }
  LogRecord Record(std::size_t i) const { return ParseLogLine(Line(i)); }
  // Lines that were not records (no source location).
  std::size_t SkippedLines() const { return skipped_; }
  // Calls fn(index, line) for every record in order, reading the text once.
  void ForEachRecord(const std::function<void(std::size_t, std::string_view)>& fn) const;
  // The memory the index holds (the text of Build included).
  std::size_t MemoryBytes() const;

 private:
  struct Entry {
    uint64_t offsetAndLevel;  // offset << 3 | level
    uint32_t length;
  } __attribute__((packed));
  static constexpr std::size_t kChunk = 1 << 20;

  // Reads the text in chunks; fn(data, size, offset) sees whole lines only.
  bool ReadChunks(const std::function<void(const char*, std::size_t, uint64_t)>& fn) const;
  void IndexLines(const char* data, std::size_t size, uint64_t offset);
  void Close();

  int fd_ = -1;
  bool inMemory_ = false;
  std::string text_;
  std::vector<Entry> entries_;
  std::size_t skipped_ = 0;
};

}  // namespace tracelook
