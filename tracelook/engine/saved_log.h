// The saved-log format ".qzlog": one record per line, six TAB-separated
// columns (relative time, local date and time, level, process id, process
// name, message), the first line the identification record.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "log_source.h"

namespace tracelook {

inline constexpr std::string_view kSavedLogIdV1 = "File Identification Header, Vorn Log Format Version 1";
inline constexpr std::string_view kSavedLogIdV2 = "File Identification Header, Vorn Log Format Version 2";
inline constexpr std::string_view kSavedLogProcessName = "Tracelook.exe";

// Opens the file (truncating) and writes the identification record of the
// version given (1 unless a version-2 file is asked for). A failed open
// leaves the stream failed; nothing is raised.
void WriteLogFileHeader(std::ofstream& stream, const std::wstring& path, int version = 1);

// One record line, ended by CR LF. A zero system time is written as an empty column 2, which
// the reader takes back as zero.
void WriteLogFileLine(std::ostream& stream, const std::string& processName, unsigned level, DWORD pid,
                      std::string message, double time, FILETIME systemTime);

// Reads one line into `line`; a malformed line becomes a line whose message
// says what went wrong and holds the whole input. Always true.
bool ParseSavedLogLine(std::string_view text, LogLine& line);

// The UTC time of a column-2 text ("yyyy/mm/dd hh:mm:ss.mmm", local time).
FILETIME ParseLocalDateTime(const std::string& text);

// The column splitter of saved and tab-separated logs.
struct TabCursor {
  std::string_view::const_iterator pos;
  std::string_view::const_iterator end;
  explicit TabCursor(std::string_view text) : pos(text.begin()), end(text.end()) {}
};
std::string_view NextTabField(TabCursor& cursor);
std::string_view RestOfLine(TabCursor& cursor);

}  // namespace tracelook
