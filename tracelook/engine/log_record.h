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
  std::string folded;  // the pattern in lower case, what matching uses
};
using FilterList = std::vector<LogFilter>;

std::string EscapeRegex(std::string_view text);
LogFilter MakeLogFilter(std::string_view pattern, FilterType type);
bool MatchFilters(std::string_view text, const FilterList& filters);

// A loaded log file: the file's bytes and, for every record line, where it
// starts and ends and its level. Records are parsed when they are shown.
class LogFileIndex {
 public:
  // Reads the whole file; false when it cannot be opened or read.
  bool Load(const std::string& path);
  // Indexes text already in memory (the file's bytes).
  void Build(std::string text);

  std::size_t size() const { return starts_.size(); }
  std::string_view Line(std::size_t i) const;
  int Level(std::size_t i) const { return levels_[i]; }
  LogRecord Record(std::size_t i) const { return ParseLogLine(Line(i)); }
  // Lines that were not records (no source location).
  std::size_t SkippedLines() const { return skipped_; }
  std::size_t MemoryBytes() const;

 private:
  std::string text_;
  std::vector<uint64_t> starts_;
  std::vector<uint32_t> lengths_;
  std::vector<uint8_t> levels_;
  std::size_t skipped_ = 0;
};

}  // namespace tracelook
