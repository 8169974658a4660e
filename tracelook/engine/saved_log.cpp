/*
 * Turns log records into tab-separated text lines and back. WriteLogFileHeader opens the stream
 * and puts the identification record down as an ordinary line; records then follow through
 * WriteLogFileLine. ParseSavedLogLine walks one TabCursor along a line and must take the columns
 * in order, because each call moves the cursor on. Times are UTC in memory and local in the text,
 * so both directions convert.
 */
#include "saved_log.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "win32/system.h"

namespace tracelook {

std::string_view NextTabField(TabCursor& cursor) {
  auto tab = std::find(cursor.pos, cursor.end, '\t');
  std::string_view field(cursor.pos, tab);
  // The tab is skipped, but the cursor stops at the end: once the text is used up, further calls
  // return empty fields.
  cursor.pos = tab == cursor.end ? tab : tab + 1;
  return field;
}

std::string_view RestOfLine(TabCursor& cursor) {
  std::string_view rest(cursor.pos, cursor.end);
  cursor.pos = cursor.end;
  return rest;
}

void WriteLogFileHeader(std::ofstream& stream, const std::wstring& path, int version) {
  // Binary mode: lines end in CR LF as the format has them on every platform.
  stream.open(win32::HostPath(ToNarrow(path)), std::ios::out | std::ios::trunc | std::ios::binary);
  FILETIME now;
  win32::GetSystemTimeAsFileTime(&now);
  WriteLogFileLine(stream, std::string(kSavedLogProcessName), 1, 0,
                   std::string(version == 2 ? kSavedLogIdV2 : kSavedLogIdV1), 0.0, now);
}

void WriteLogFileLine(std::ostream& stream, const std::string& processName, unsigned level, DWORD pid,
                      std::string message, double time, FILETIME systemTime) {
  boost::algorithm::trim_right_if(message, boost::algorithm::is_any_of(" \r\n\t"));
  // FormatLocalDateTime throws on a zero time, so an unset one must be caught here.
  std::string dateTime = IsZero(systemTime) ? std::string() : FormatLocalDateTime(systemTime);
  std::string relative = FormatRelativeTime(time);
  stream << relative << '\t' << dateTime << '\t' << level << '\t' << pid << '\t' << processName << '\t'
         << message << "\r\n";
}

FILETIME ParseLocalDateTime(const std::string& text) {
  std::istringstream in(text);
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  char sep[6] = {};
  in >> year >> sep[0] >> month >> sep[1] >> day >> std::noskipws >> sep[2] >> hour >> sep[3] >> minute >>
      sep[4] >> second >> sep[5] >> millis;
  // Blanks are skipped only up to the day; after noskipws the blank before the hour lands in
  // sep[2], where the pattern expects it.
  if (in.fail() || std::string_view(sep, 6) != std::string_view("// ::.", 6)) {
    throw std::runtime_error("FILETIME == 0!");
  }
  SYSTEMTIME local;
  local.wYear = year;
  local.wMonth = month;
  local.wDay = day;
  local.wHour = hour;
  local.wMinute = minute;
  local.wSecond = second;
  local.wMilliseconds = millis;
  return ToUtcFileTime(ToFileTime(local));
}

bool ParseSavedLogLine(std::string_view text, LogLine& line) {
  try {
    TabCursor cursor(text);
    line.time = boost::lexical_cast<double>(NextTabField(cursor));
    std::string_view dateTime = NextTabField(cursor);
    line.systemTime = dateTime.empty() ? FILETIME{} : ParseLocalDateTime(std::string(dateTime));
    line.level = boost::lexical_cast<unsigned>(NextTabField(cursor));
    line.pid = boost::lexical_cast<DWORD>(NextTabField(cursor));
    line.processName = NextTabField(cursor);
    // Takes everything left, so tabs inside a message survive.
    line.message = RestOfLine(cursor);
  } catch (const std::exception& e) {
    // Columns read before the throw keep their values: with "x" as the level, time and systemTime
    // are set, while level and pid stay as the caller passed them.
    line.message = "Exception: '" + std::string(e.what()) + "' occurred processing line: " + std::string(text);
  }
  return true;
}

}  // namespace tracelook
