#include "log_record.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tracelook {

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
  std::size_t timeStart = open == std::string_view::npos ? 0 : open + 1;
  std::size_t close = line.find('}', timeStart);
  record.timeText = line.substr(timeStart, close == std::string_view::npos ? std::string_view::npos : close - timeStart);

  std::size_t lt = line.find('<');
  std::size_t gt = line.find('>');
  std::size_t locStart = lt == std::string_view::npos ? line.size() : lt + 1;
  std::string_view location =
      gt != std::string_view::npos && gt >= locStart ? line.substr(locStart, gt - locStart) : line.substr(locStart);
  std::size_t colon = location.rfind(':');
  std::string_view number = colon == std::string_view::npos ? location : location.substr(colon + 1);
  record.sourceLine = static_cast<int>(std::strtol(std::string(number).c_str(), nullptr, 10));
  record.sourceFile = colon == std::string_view::npos ? location : location.substr(0, colon);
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
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool ContainsFolded(std::string_view text, std::string_view foldedPattern) {
  if (foldedPattern.empty()) return true;
  if (foldedPattern.size() > text.size()) return false;
  auto it = std::search(text.begin(), text.end(), foldedPattern.begin(), foldedPattern.end(),
                        [](char a, char b) { return Fold(a) == b; });
  return it != text.end();
}
}  // namespace

LogFilter MakeLogFilter(std::string_view pattern, FilterType type) {
  LogFilter filter;
  filter.pattern = pattern;
  filter.expression = EscapeRegex(pattern);
  filter.type = type;
  filter.folded.resize(pattern.size());
  std::transform(pattern.begin(), pattern.end(), filter.folded.begin(), Fold);
  return filter;
}

bool MatchFilters(std::string_view text, const FilterList& filters) {
  bool anyInclude = false;
  for (const LogFilter& f : filters) {
    if (!f.enabled) continue;
    if (f.type == FilterType::Exclude) {
      if (ContainsFolded(text, f.folded)) return false;
    } else {
      anyInclude = true;
    }
  }
  if (!anyInclude) return true;
  for (const LogFilter& f : filters) {
    if (f.enabled && f.type == FilterType::Include && ContainsFolded(text, f.folded)) return true;
  }
  return false;
}

bool LogFileIndex::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (size > 0 && !in.read(text.data(), size)) return false;
  Build(std::move(text));
  return true;
}

void LogFileIndex::Build(std::string text) {
  text_ = std::move(text);
  starts_.clear();
  lengths_.clear();
  levels_.clear();
  skipped_ = 0;
  starts_.reserve(text_.size() / 100);
  lengths_.reserve(text_.size() / 100);
  levels_.reserve(text_.size() / 100);
  const char* base = text_.data();
  const char* end = base + text_.size();
  for (const char* p = base; p < end;) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* lineEnd = lf ? lf : end;
    std::size_t length = static_cast<std::size_t>(lineEnd - p);
    if (length > 0 && p[length - 1] == '\r') --length;
    std::string_view line(p, length);
    // Records longer than 4 GiB are beyond any log line; they are skipped.
    if (HasSourceLocation(line) && length <= UINT32_MAX) {
      starts_.push_back(static_cast<uint64_t>(p - base));
      lengths_.push_back(static_cast<uint32_t>(length));
      levels_.push_back(static_cast<uint8_t>(LevelOfLine(line)));
    } else {
      ++skipped_;
    }
    p = lf ? lf + 1 : end;
  }
}

std::string_view LogFileIndex::Line(std::size_t i) const {
  return std::string_view(text_.data() + starts_[i], lengths_[i]);
}

std::size_t LogFileIndex::MemoryBytes() const {
  return text_.capacity() + starts_.capacity() * sizeof(uint64_t) + lengths_.capacity() * sizeof(uint32_t) +
         levels_.capacity();
}

}  // namespace tracelook
