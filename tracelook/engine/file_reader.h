// Log sources that tail a file: FileReader follows a text file from its end,
// DBLogReader turns each line into a line record by the file's type.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "change_notification.h"
#include "log_source.h"

namespace tracelook {

enum class LogFileType {
  Unreadable = 0,
  SavedLogV1 = 1,
  SavedLogV2 = 2,
  TabSeparated = 3,
  Utf8 = 4,
  Utf16BigEndian = 5,
  Utf16LittleEndian = 6,
  PlainText = 7,
};

LogFileType DetectLogFileType(const std::wstring& fileName);

// Longer lines are cut to this many bytes and marked with what was cut.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

class FileReader : public LogSource {
 public:
  FileReader(HighResolutionTimer& timer, ILineBuffer& buffer, const std::wstring& fileName,
             LogFileType type = LogFileType::PlainText);

  void Initialize() override;
  bool AtEnd() const override { return ended_; }
  HANDLE GetHandle() const override { return notification_->Handle(); }
  void Notify() override;
  void PreProcess(LogLine& line) override { line.processName = processName_; }

 protected:
  virtual void AddLine(const std::string& text);
  void AddTextLine(const std::string& text);
  LogFileType Type() const { return type_; }

 private:
  void ReadToEnd();
  // Another file now lies at the name (the writer renamed the one open and
  // started a new one): true after the rest of the open one was taken,
  // "FILE_SHRANK" reported and the new one opened from its start.
  bool FollowReplacement();
  void ResetDecoding();
  void Consume(const char* data, std::size_t size);
  void EndLine();
  void DeliverGuarded(const std::string& text);

  std::string fileName_;
  LogFileType type_;
  bool ended_ = false;
  std::unique_ptr<ChangeNotification> notification_;
  std::ifstream stream_;
  std::pair<unsigned long long, unsigned long long> identity_;  // device and inode of the file open
  std::string processName_;
  bool prepared_ = false;

  long long position_ = 0;     // bytes of the file taken so far
  std::string partial_;        // text after the last line feed, awaiting its end
  std::size_t cutBytes_ = 0;   // bytes of the current line beyond kMaxLineBytes
  bool resync_ = false;        // skip to the next line feed (started mid-line)
  int pendingByte_ = -1;       // odd byte of a UTF-16 unit split by a read
  unsigned highSurrogate_ = 0;
};

// The time of day of successive lines as a date and time: each time earlier
// than the one before is taken to be on the following day.
struct TimeOfDayTracker {
  SYSTEMTIME last{};
  bool first = true;
  FILETIME Convert(WORD hour, WORD minute, WORD second);
};

bool ParseTabSeparatedLine(TimeOfDayTracker& tracker, std::string_view text, LogLine& line);

class DBLogReader final : public FileReader {
 public:
  DBLogReader(HighResolutionTimer& timer, ILineBuffer& buffer, LogFileType type, const std::wstring& fileName);
  void PreProcess(LogLine&) override {}

 protected:
  void AddLine(const std::string& text) override;

 private:
  std::size_t lines_ = 0;
  FILETIME base_{};
  TimeOfDayTracker tracker_;
};

}  // namespace tracelook
