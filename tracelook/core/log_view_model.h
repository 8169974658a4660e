// What the viewer's frame and list view do with records, apart from windows:
// the record list fed by loaded files and engine batches, the shown rows
// under the level switches and filters, cell and copy texts, search, and
// saving in the saved-log format.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "log_record.h"
#include "log_source.h"
#include "viewer_settings.h"

namespace tracelook {

class HighResolutionTimer;

class LogViewModel {
 public:
  static constexpr std::size_t kMaxFiltersPerList = 100;
  static constexpr std::size_t kInitialRecords = 1000;  // room reserved at the start

  // The timer is the engine's, restarted by ClearAll; the settings are the
  // document's and outlive the model.
  LogViewModel(HighResolutionTimer* timer, const ViewerSettings* settings);
  // The document's settings, once there is a document (none: every level shows).
  void SetSettings(const ViewerSettings* settings) { settings_ = settings; }

  // --- records ---
  // Reads the existing lines of a log file; false when it cannot be opened.
  bool LoadLogFile(const std::wstring& fileName);
  // One engine batch. A "FILE_SHRANK" report (a truncated or rotated log)
  // clears everything; the lines
  // after it are the shrunk file's new content or other files' lines and
  // are kept. Returns whether rows were added or cleared.
  bool ProcessLines(const std::vector<LogLine>& lines);
  void AddRecord(const LogRecord& record);
  void ClearAll();
  // How often the records were cleared, so that a window knows to start over.
  std::size_t Clears() const { return clears_; }
  // Writes every record; false when the file could not be written whole.
  bool SaveAllMessages(const std::wstring& path) const;
  const RecordList& Records() const { return records_; }
  // Lines that were not records: no source location.
  std::size_t SkippedLines() const { return skipped_; }

  // --- rows ---
  std::size_t RowCount() const { return rows_.size(); }
  uint32_t RecordOfRow(std::size_t row) const { return rows_[row]; }
  bool RowPassesFilters(const LogRecord& record) const;
  void RebuildFilterList();
  // Rebuilds the rows; returns the row of the focused record or of the
  // nearest shown one before it, or -1.
  long RefilterRows(long focusedRecord);
  std::string RowColumnText(std::size_t row, int column) const;
  std::string RowCopyText(std::size_t row) const;
  // The next row in the direction (+1 or -1) from the focused row, with
  // wrap-around, whose message holds the text ignoring case; -1 when none.
  long SearchRows(const std::string& text, int direction, long focusedRow) const;

  static constexpr const char* kColumnHeaders[6] = {"Type", "Index", "Time", "Message", "Source File", "Line"};
  static constexpr int kColumnWidths[6] = {40, 60, 200, 600, 400, 200};

 private:
  HighResolutionTimer* timer_;
  const ViewerSettings* settings_;
  RecordList records_;
  std::deque<uint32_t> rows_;
  FilterList filters_;
  std::size_t skipped_ = 0;
  std::size_t clears_ = 0;
};

bool MessageContainsText(std::string_view message, std::string_view text);

}  // namespace tracelook
