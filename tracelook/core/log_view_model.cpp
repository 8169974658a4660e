/*
 * Keeps parsed log records and, apart from them, the indices of those that pass the level and text
 * filters; these indices are the rows shown, copied and searched. Live lines go through
 * ProcessLines, which filters each record as it is added. LoadLogFile appends records without
 * touching the rows, so RefilterRows must follow it. After a change to the include or exclude
 * lists, RebuildFilterList has to run before RefilterRows, which applies the filters built last.
 */
#include "log_view_model.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "executor.h"
#include "saved_log.h"
#include "win32/system.h"

namespace tracelook {

namespace {
constexpr const char* kLevelNames[] = {"All", "Info", "Warn", "Error", "Fatal", "Disable"};
}

LogViewModel::LogViewModel(HighResolutionTimer* timer, const ViewerSettings* settings)
    : timer_(timer), settings_(settings) {
  records_.reserve(kInitialRecords);
}

bool LogViewModel::LoadLogFile(const std::wstring& fileName) {
  LogFileIndex index;
  if (!index.Load(win32::HostPath(ToNarrow(fileName)))) return false;
  records_.reserve(records_.size() + index.size());
  index.ForEachRecord([this](std::size_t, std::string_view line) { AppendRecord(records_, ParseLogLine(line)); });
  skipped_ += index.SkippedLines();
  return true;
}

bool LogViewModel::ProcessLines(const std::vector<LogLine>& lines) {
  bool changed = false;
  for (const LogLine& line : lines) {
    // Drops everything gathered so far, including records from earlier lines of this batch; the
    // lines after it are added to the emptied list.
    if (line.message.find("FILE_SHRANK") != std::string::npos) {
      ClearAll();
      changed = true;
      continue;
    }
    if (HasSourceLocation(line.message)) {
      AddRecord(ParseLogLine(line.message));  // the message alone: no time, pid or process
      // Set even when the filters hide the new record: the result speaks of records, not of rows.
      changed = true;
    } else if (line.processName != "[internal]") {
      ++skipped_;
    }
  }
  return changed;
}

void LogViewModel::AddRecord(const LogRecord& record) {
  // Taken before the append, when the size equals the index the new record will get.
  auto index = static_cast<uint32_t>(records_.size());
  AppendRecord(records_, record);
  if (RowPassesFilters(record)) rows_.push_back(index);
}

void LogViewModel::ClearAll() {
  // The room goes with the records: a list cleared after millions of lines
  // keeps only what a new one starts with.
  RecordList().swap(records_);
  records_.reserve(kInitialRecords);
  std::deque<uint32_t>().swap(rows_);
  ++clears_;
  if (timer_) timer_->Reset();
}

bool LogViewModel::SaveAllMessages(const std::wstring& path) const {
  std::ofstream out;
  WriteLogFileHeader(out, path);
  for (std::size_t i = 0; i < records_.size() && out; ++i) {
    const LogRecord r = GetRecord(records_, i);
    WriteLogFileLine(out, r.processName, static_cast<unsigned>(r.level), r.pid, r.message, r.time, r.systemTime);
  }
  // Closing flushes the buffered text, so a write error that shows up this late still turns the
  // result into false.
  out.close();
  return !out.fail();
}

bool LogViewModel::RowPassesFilters(const LogRecord& record) const {
  // Without settings no level is hidden, and with them a level outside the four cases passes. The
  // text filters apply either way.
  if (settings_) {
    switch (record.level) {
      case kLevelInfo: if (!settings_->showInfos) return false; break;
      case kLevelWarning: if (!settings_->showWarning) return false; break;
      case kLevelError: if (!settings_->showErrors) return false; break;
      case kLevelCritical: if (!settings_->showFatals) return false; break;
      default: break;
    }
  }
  return MatchFilters(record.message, filters_);
}

void LogViewModel::RebuildFilterList() {
  if (!settings_) return;
  FilterList().swap(filters_);
  auto add = [this](const std::set<std::wstring>& list, FilterType type) {
    std::size_t n = 0;
    // The set is sorted, so when a list exceeds the limit, its last entries in sort order are left
    // out.
    for (auto it = list.begin(); it != list.end() && n < kMaxFiltersPerList; ++it, ++n) {
      filters_.push_back(MakeLogFilter(ToNarrow(*it), type));
    }
  };
  add(settings_->excludeList, FilterType::Exclude);
  add(settings_->includeList, FilterType::Include);
}

long LogViewModel::RefilterRows(long focusedRecord) {
  std::deque<uint32_t> rows;
  long focus = -1;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (!RowPassesFilters(GetRecord(records_, i))) continue;
    rows.push_back(static_cast<uint32_t>(i));
    // Ends on the last shown row at or before the focused record. With records 1, 3 and 5 shown
    // and record 4 focused, the result is row 1, which is record 3. If no shown record comes that
    // early, it stays -1.
    if (focusedRecord >= static_cast<long>(i)) focus = static_cast<long>(rows.size() - 1);
  }
  rows_.swap(rows);
  return focusedRecord < 0 ? -1 : focus;
}

std::string LogViewModel::RowColumnText(std::size_t row, int column) const {
  if (row >= rows_.size()) return {};
  const StoredLogRecord& r = records_[rows_[row]];
  char number[32];
  switch (column) {
    case 0: return r.level >= 0 && r.level <= 4 ? kLevelNames[r.level] : "";
    case 1:
      // The number is the position among the shown rows, counted from 1, so it changes with the
      // filters.
      std::snprintf(number, sizeof number, "%" PRIu64, static_cast<uint64_t>(row) + 1);
      return number;
    case 2: return r.timeText;
    case 3: return r.message;
    case 4: return r.sourceFile;
    case 5:
      std::snprintf(number, sizeof number, "%" PRIu64, static_cast<uint64_t>(static_cast<uint32_t>(r.sourceLine)));
      return number;
    default: return {};
  }
}

std::string LogViewModel::RowCopyText(std::size_t row) const {
  std::string text;
  for (int column = 0; column < 6; ++column) {
    if (column) text += '\t';
    text += RowColumnText(row, column);
  }
  return text;
}

bool MessageContainsText(std::string_view message, std::string_view text) {
  // An empty search text matches nothing, and a text longer than the message cannot fit.
  if (text.empty() || text.size() > message.size()) return false;
  auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  for (std::size_t i = 0; i + text.size() <= message.size(); ++i) {
    std::size_t j = 0;
    while (j < text.size() && upper(message[i + j]) == upper(text[j])) ++j;
    if (j == text.size()) return true;
  }
  return false;
}

long LogViewModel::SearchRows(const std::string& text, int direction, long focusedRow) const {
  long count = static_cast<long>(rows_.size());
  if (count == 0) return -1;
  long start = focusedRow > 0 && focusedRow < count ? focusedRow : 0;
  long row = start;
  do {
    // Adding count keeps the remainder from going negative: from row 0 of 5, direction -1 gives 4.
    // The starting row is tested last, after a full turn, so a repeated search moves on to the
    // next match.
    row = (row + direction + count) % count;
    if (MessageContainsText(records_[rows_[static_cast<std::size_t>(row)]].message, text)) return row;
  } while (row != start);
  return -1;
}

}  // namespace tracelook
