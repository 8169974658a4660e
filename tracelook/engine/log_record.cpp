/*
 * Turns raw log lines into records, tests text against include and exclude filters, and indexes
 * log files line by line. Load and Build both feed IndexLines, which keeps a packed offset and
 * level plus a length for each record line. Line and ForEachRecord fetch the text again later, so
 * the index is of use only while its open descriptor or its held text lasts, which Close ends.
 */
#include "log_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tracelook {

// The process name is not stored, so GetRecord gives it back empty. Both functions fill their
// structs by position, and the two structs order their strings differently: a swapped pair would
// still compile.
void AppendRecord(RecordList& list, const LogRecord& r) {
  list.push_back(StoredLogRecord{r.level, r.time, r.systemTime, r.pid, r.timeText, r.sourceFile, r.sourceLine,
                                 r.message});
}

LogRecord GetRecord(const RecordList& list, std::size_t index) {
  const StoredLogRecord& s = list.at(index);
  return LogRecord{s.level, s.time, s.systemTime, s.pid, {}, s.message, s.timeText, s.sourceFile, s.sourceLine};
}

bool HasSourceLocation(std::string_view line) {
  return line.find('<') != std::string_view::npos && line.find('>') != std::string_view::npos;
}

namespace {

struct LevelTag {
  std::string_view name;
  int level;
};
// Later entries override earlier ones.
constexpr LevelTag kLevelTags[] = {
    {"info", kLevelInfo}, {"error", kLevelError}, {"warning", kLevelWarning}, {"critical", kLevelCritical}};

}  // namespace

int LevelOfLine(std::string_view line) {
  bool found[std::size(kLevelTags)] = {};
  // Every "[" is tried, so a bracketed word that is not a level, such as a thread name, does not
  // hide a level further on. Names match in lower case only.
  for (std::size_t at = line.find('['); at != std::string_view::npos; at = line.find('[', at + 1)) {
    std::string_view rest = line.substr(at + 1);
    for (std::size_t t = 0; t < std::size(kLevelTags); ++t) {
      std::string_view name = kLevelTags[t].name;
      if (rest.substr(0, name.size()) != name) continue;
      std::size_t end = name.size();
      while (end < rest.size() && rest[end] == ' ') ++end;
      if (end < rest.size() && rest[end] == ']') found[t] = true;
    }
  }
  int level = kLevelNone;
  for (std::size_t t = 0; t < std::size(kLevelTags); ++t) {
    if (found[t]) level = kLevelTags[t].level;
  }
  return level;
}

LogRecord ParseLogLine(std::string_view line) {
  LogRecord record;
  record.level = LevelOfLine(line);

  std::size_t open = line.find('{');
  // Without "{" the time starts at the line's beginning, and without "}" it runs to the line's
  // end.
  std::size_t timeStart = open == std::string_view::npos ? 0 : open + 1;
  std::size_t close = line.find('}', timeStart);
  record.timeText = line.substr(timeStart, close == std::string_view::npos ? std::string_view::npos : close - timeStart);

  std::size_t lt = line.find('<');
  std::size_t gt = line.find('>');
  std::size_t locStart = lt == std::string_view::npos ? line.size() : lt + 1;
  // A ">" that comes before the "<" does not close the location, which then runs to the end of the
  // line.
  std::string_view location =
      gt != std::string_view::npos && gt >= locStart ? line.substr(locStart, gt - locStart) : line.substr(locStart);
  std::size_t colon = location.rfind(':');
  std::string_view number = colon == std::string_view::npos ? location : location.substr(colon + 1);
  record.sourceLine = static_cast<int>(std::strtol(std::string(number).c_str(), nullptr, 10));
  record.sourceFile = colon == std::string_view::npos ? location : location.substr(0, colon);
  // Skips the ">" and the one character after it. The bound keeps substr from throwing when ">"
  // ends the line; the message then stays empty.
  if (gt != std::string_view::npos && gt + 2 <= line.size()) record.message = line.substr(gt + 2);
  return record;
}

std::string EscapeRegex(std::string_view text) {
  static constexpr std::string_view kSpecial = "$()*+.?[\\]^{|}";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

namespace {

// Case folding of the "C" locale, as a table.
struct FoldTable {
  unsigned char map[256];
  constexpr FoldTable() : map() {
    // Bytes outside A to Z map to themselves, so letters beyond ASCII match only byte for byte.
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
};
constexpr FoldTable kFold;

inline unsigned char Fold(char c) { return kFold.map[static_cast<unsigned char>(c)]; }

// Horspool's search of the folded pattern in the text, folding as it reads.
bool ContainsFolded(std::string_view text, const LogFilter& filter) {
  const std::string& pattern = filter.folded;
  std::size_t m = pattern.size();
  if (m == 0) return true;
  if (m > text.size()) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern.data());
  // The length check above keeps this unsigned subtraction from wrapping around.
  for (std::size_t i = 0, last = text.size() - m; i <= last;) {
    std::size_t j = m - 1;
    while (Fold(text[i + j]) == p[j]) {
      if (j == 0) return true;
      --j;
    }
    // The shift depends on the text byte under the pattern's last place, wherever the mismatch
    // was. It is at least 1, so the loop moves on.
    i += filter.skip[Fold(text[i + m - 1])];
  }
  return false;
}

}  // namespace

LogFilter MakeLogFilter(std::string_view pattern, FilterType type) {
  LogFilter filter;
  filter.pattern = pattern;
  filter.expression = EscapeRegex(pattern);
  filter.type = type;
  filter.folded.resize(pattern.size());
  std::transform(pattern.begin(), pattern.end(), filter.folded.begin(), [](char c) { return static_cast<char>(Fold(c)); });
  std::size_t m = filter.folded.size();
  filter.skip.assign(256, static_cast<uint32_t>(std::max<std::size_t>(m, 1)));
  // The last byte is left out, as its shift of 0 would stall the search. For "error" the shifts
  // are e 4, r 2 and o 1, the later r overwriting the earlier one's 3; other bytes shift by the
  // full 5.
  for (std::size_t k = 0; k + 1 < m; ++k) {
    filter.skip[static_cast<unsigned char>(filter.folded[k])] = static_cast<uint32_t>(m - 1 - k);
  }
  return filter;
}

// Excludes win over includes wherever they stand in the list, so includes are only noted in the
// first pass. With no enabled include, whatever is not excluded passes. An enabled filter with an
// empty pattern matches every text.
bool MatchFilters(std::string_view text, const FilterList& filters) {
  bool anyInclude = false;
  for (const LogFilter& f : filters) {
    if (!f.enabled) continue;
    if (f.type == FilterType::Exclude) {
      if (ContainsFolded(text, f)) return false;
    } else {
      anyInclude = true;
    }
  }
  if (!anyInclude) return true;
  for (const LogFilter& f : filters) {
    if (f.enabled && f.type == FilterType::Include && ContainsFolded(text, f)) return true;
  }
  return false;
}

LogFileIndex::~LogFileIndex() { Close(); }

void LogFileIndex::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  inMemory_ = false;
  text_.clear();
  entries_.clear();
  skipped_ = 0;
}

bool LogFileIndex::Load(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  // The size serves only as a hint for read-ahead and reservation; if it is unknown, it is 0 and
  // indexing still works.
  uint64_t fileSize = fstat(fd_, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  if (fileSize) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool first = true;
  bool ok = ReadChunks([&](const char* data, std::size_t size, uint64_t offset) {
    IndexLines(data, size, offset);
    if (first && size < fileSize) {
      // Room for the whole file at the line density of its first chunk, so
      // the index is allocated once and never copied.
      double perByte = static_cast<double>(entries_.size() + 1) / static_cast<double>(size);
      // For example, 9,999 entries in a first chunk of 1,000,000 bytes give 0.01 per byte; a file
      // of 100,000,000 bytes then reserves about 1,020,064 entries.
      entries_.reserve(static_cast<std::size_t>(perByte * static_cast<double>(fileSize) * 1.02) + 64);
    }
    first = false;
  });
  // A read error part way drops the entries gathered so far, so a failed Load leaves an empty
  // index.
  if (!ok) {
    Close();
    return false;
  }
  return true;
}

void LogFileIndex::Build(std::string text) {
  Close();
  text_ = std::move(text);
  inMemory_ = true;
  IndexLines(text_.data(), text_.size(), 0);
}

bool LogFileIndex::ReadChunks(const std::function<void(const char*, std::size_t, uint64_t)>& fn) const {
  if (inMemory_) {
    fn(text_.data(), text_.size(), 0);
    return true;
  }
  // A small buffer that stays in the processor's cache while it is scanned;
  // a line that runs over a chunk's end moves to the buffer's front.
  std::vector<char> buffer(kChunk);
  std::size_t carried = 0;
  uint64_t offset = 0;  // file offset of buffer[0]
  for (;;) {
    // A full buffer without a line feed holds part of one long line. It must grow, because a read
    // of zero bytes would look like the end of the file.
    if (carried == buffer.size()) buffer.resize(buffer.size() * 2);
    ssize_t n = pread(fd_, buffer.data() + carried, buffer.size() - carried, static_cast<off_t>(offset + carried));
    if (n < 0) return false;
    std::size_t filled = carried + static_cast<std::size_t>(n);
    if (n == 0) {
      // The last line may lack a line feed, so what was carried is handed over here.
      if (filled) fn(buffer.data(), filled, offset);
      return true;
    }
    const char* lastLf = static_cast<const char*>(memrchr(buffer.data(), '\n', filled));
    // With "ab\ncd\nefgh" in the buffer, whole is 6 and carried is 4; offset moves on by 6, and
    // the next read starts 10 bytes after the old offset.
    std::size_t whole = lastLf ? static_cast<std::size_t>(lastLf - buffer.data()) + 1 : 0;
    if (whole) fn(buffer.data(), whole, offset);
    carried = filled - whole;
    std::memmove(buffer.data(), buffer.data() + whole, carried);
    offset += whole;
  }
}

void LogFileIndex::IndexLines(const char* data, std::size_t size, uint64_t offset) {
  const char* end = data + size;
  for (const char* p = data; p < end;) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* lineEnd = lf ? lf : end;
    std::size_t length = static_cast<std::size_t>(lineEnd - p);
    // Drops the carriage return of a CRLF ending, so that it counts neither in the length nor in
    // the text read back.
    if (length > 0 && p[length - 1] == '\r') --length;
    std::string_view line(p, length);
    // Records longer than 4 GiB are beyond any log line; they are skipped.
    if (HasSourceLocation(line) && length <= UINT32_MAX) {
      uint64_t at = offset + static_cast<uint64_t>(p - data);
      // Levels run from 0 to 4 and fit the low three bits: offset 100 with level 3 is stored as
      // 803, and 803 >> 3 gives 100 again.
      entries_.push_back(Entry{at << 3 | static_cast<uint64_t>(LevelOfLine(line)), static_cast<uint32_t>(length)});
    } else {
      ++skipped_;
    }
    p = lf ? lf + 1 : end;
  }
}

std::string LogFileIndex::Line(std::size_t i) const {
  const Entry& e = entries_.at(i);
  uint64_t offset = e.offsetAndLevel >> 3;
  if (inMemory_) return text_.substr(offset, e.length);
  std::string line(e.length, '\0');
  ssize_t n = pread(fd_, line.data(), line.size(), static_cast<off_t>(offset));
  // A file that changed under the index gives what is there now.
  line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return line;
}

// Walks the entries in step with the chunks, which works because both run in file order. An entry
// that ends beyond the current chunk waits for the next one.
void LogFileIndex::ForEachRecord(const std::function<void(std::size_t, std::string_view)>& fn) const {
  std::size_t next = 0;
  ReadChunks([&](const char* data, std::size_t size, uint64_t offset) {
    while (next < entries_.size()) {
      uint64_t at = entries_[next].offsetAndLevel >> 3;
      if (at + entries_[next].length > offset + size) break;
      fn(next, std::string_view(data + (at - offset), entries_[next].length));
      ++next;
    }
  });
}

// Counts capacity rather than size, so room reserved by Load but not used is included.
std::size_t LogFileIndex::MemoryBytes() const { return text_.capacity() + entries_.capacity() * sizeof(Entry); }

}  // namespace tracelook
