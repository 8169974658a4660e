/*
 * Reads and writes two kinds of comma-separated integer files: two-column points and rows of 32
 * values. A read loads the whole file into memory, cuts it into lines, splits each line at the
 * commas and converts the fields. Lines with the wrong number of fields are skipped, while a
 * number outside 32 bits stops the parse. The caller's vector is replaced only after the whole
 * text has parsed. A write builds all the bytes in memory first and then swaps them in through a
 * temporary file.
 */
#include "csv_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sensorpanel {
namespace {

constexpr char kHeader[] = "comment line,\r\ninput,output\r\n";

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Leading white space, an optional sign, then digits up to the first other
// character; no digits give 0. False for a number beyond 32 bits.
bool ToInt(const std::string& field, int* value) {
  const char* p = field.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) {
    *value = 0;
    return true;
  }
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// Lines of the text up to its first zero byte; runs of CR and LF are one break.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  text = text.substr(0, text.find('\0'));
  // Counts only non-empty lines, so blank lines in the file make a reported number smaller than
  // the one an editor shows.
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (end > at) {
      // A callback that returns false ends the walk; true also covers lines it merely skipped.
      if (!fn(++number, text.substr(at, end - at))) return;
    }
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string_view::npos) break;
  }
}

std::string_view TrimLeft(std::string_view s) {
  const size_t at = s.find_first_not_of(" \t\v\f");
  return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

CsvResult Refused(int line, const char* what) { return {false, line, what}; }

bool ReadAll(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes beside the target, then renames over it: the old file stays whole
// until the new one is.
CsvResult WriteReplacing(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return {false, 0, "cannot create " + temporary};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out now, so that a full disk shows in the check below and not
    // unnoticed in the destructor. The enclosing block closes the stream before the rename, which
    // Windows can refuse for an open file.
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return {false, 0, "cannot write " + temporary};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    return {false, 0, "cannot replace " + path + ": " + ec.message()};
  }
  return {};
}

}  // namespace

// Splitting stops at the first empty piece and keeps the rest whole: "1,,2" gives "1" and ",2",
// and ",5" stays one piece. A trailing delimiter yields a final empty piece, so "5," gives two.
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> parts;
  if (text.empty() || delimiter.empty()) return parts;
  for (;;) {
    const size_t at = text.find(delimiter);
    if (at == std::string_view::npos || at == 0) break;
    parts.emplace_back(text.substr(0, at));
    text.remove_prefix(at + delimiter.size());
  }
  parts.emplace_back(text);
  return parts;
}

CsvResult CCsvFile::ParsePoints(std::string_view text, std::vector<CsvPoint>* points) {
  std::vector<CsvPoint> read;
  CsvResult result;
  ForEachLine(text, [&](int number, std::string_view line) {
    // The first line is not trimmed, so leading blanks there make it fail the digit test below.
    if (number > 1) line = TrimLeft(line);
    if (line.empty()) return true;
    const std::vector<std::string> f = SplitString(line, ",");
    if (f.size() != 2) return true;
    // The header lines drop out; a file may also start with data (an empty
    // field passes as digits: "5," gives (5, 0)).
    if (number <= 2 && !(AllDigits(f[0]) && AllDigits(f[1]))) return true;
    CsvPoint p;
    if (!ToInt(f[0], &p.first) || !ToInt(f[1], &p.second)) {
      result = Refused(number, "a number beyond 32 bits");
      return false;
    }
    read.push_back(p);
    return true;
  });
  if (result.ok) *points = std::move(read);
  return result;
}

CsvResult CCsvFile::ReadPoints(std::vector<CsvPoint>* points) const {
  std::string text;
  if (!ReadAll(path_, &text)) return {false, 0, "cannot open " + path_};
  return ParsePoints(text, points);
}

CsvResult CCsvFile::WritePoints(const std::vector<CsvPoint>& points, size_t count) const {
  if (count > points.size()) return {false, 0, "fewer pairs than asked to write"};
  std::string bytes = kHeader;
  // The longest line, two times -2147483648 with comma, CR and LF, takes 25 characters plus the
  // terminator.
  char line[32];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%d,%d\r\n", points[i].first, points[i].second);
    bytes += line;
  }
  // The file ends with a zero byte, which is where ForEachLine stops when reading it back.
  bytes.push_back('\0');
  return WriteReplacing(path_, bytes);
}

CsvResult CCsvValueFile::ParseValues(std::string_view text, std::vector<CsvRow>* rows) {
  std::vector<CsvRow> read;
  CsvResult result;
  ForEachLine(text, [&](int number, std::string_view line) {
    line = TrimLeft(line);
    if (line.empty()) return true;
    const std::vector<std::string> f = SplitString(line, ",");
    // A trailing comma makes 33 pieces, so that row is skipped. There is no header test: 32 words
    // of text would be read as a row of zeros.
    if (f.size() != 32) return true;
    CsvRow row;
    for (size_t k = 0; k < 32; ++k)
      if (!ToInt(f[k], &row[k])) {
        result = Refused(number, "a number beyond 32 bits");
        return false;
      }
    read.push_back(row);
    return true;
  });
  if (result.ok) *rows = std::move(read);
  return result;
}

CsvResult CCsvValueFile::ReadValues(std::vector<CsvRow>* rows) const {
  std::string text;
  if (!ReadAll(path_, &text)) return {false, 0, "cannot open " + path_};
  return ParseValues(text, rows);
}

CsvResult CCsvValueFile::WriteValues(const std::vector<CsvRow>& rows) const {
  // Rows beyond kCsvTableRows are accepted but not written. ParseValues does not enforce a row
  // count, so a table just read may be too short to write back.
  if (rows.size() < kCsvTableRows) return {false, 0, "the table is shorter than 8320 rows"};
  std::string bytes;
  char value[16];
  for (size_t r = 0; r < kCsvTableRows; ++r) {
    for (size_t k = 0; k < 32; ++k) {
      std::snprintf(value, sizeof value, k ? ",%d" : "%d", rows[r][k]);
      bytes += value;
    }
    bytes += "\r\n";
  }
  return WriteReplacing(path_, bytes);
}

}  // namespace sensorpanel
