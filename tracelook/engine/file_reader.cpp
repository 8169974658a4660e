/*
 * Follows a growing log file and hands its lines to a line buffer. Initialize starts at the
 * present end of the file; each Notify then reads from position_ to the new end, Consume decodes
 * and splits the bytes, and EndLine passes a finished line through DeliverGuarded to AddLine,
 * where DBLogReader parses it according to the file type. A line, a UTF-16 unit or a surrogate
 * pair may be split between two reads, so the first part waits in members for the next one. A file
 * that shrank or was replaced at its name is announced by "FILE_SHRANK" and starts over.
 */
#include "file_reader.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "saved_log.h"
#include "win32/system.h"

namespace tracelook {

namespace {

std::size_t ByteOrderMarkSize(LogFileType type) {
  switch (type) {
    case LogFileType::Utf8: return 3;
    case LogFileType::Utf16BigEndian:
    case LogFileType::Utf16LittleEndian: return 2;
    default: return 0;
  }
}

// Writes one code point as one to four bytes, the lead byte holding the highest bits and each
// following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string HostName(const std::wstring& fileName) { return win32::HostPath(ToNarrow(fileName)); }

// The folder where the file really lies: a name that is a link (the
// installation's log names lead into the library's log folder) is watched
// where the writes happen.
std::string ParentDirectory(const std::string& hostName) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(hostName, ec);
  return (ec ? std::filesystem::path(hostName) : real).parent_path().string();
}

// Device and inode of the file at the name (links followed); zero when none.
std::pair<unsigned long long, unsigned long long> FileIdentity(const std::string& hostName) {
  struct stat st{};
  if (::stat(hostName.c_str(), &st) != 0) return {0, 0};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

LogFileType DetectLogFileType(const std::wstring& fileName) {
  std::string name = HostName(fileName);
  {
    std::ifstream binary(name, std::ios::binary);
    unsigned char bytes[3] = {};
    binary.read(reinterpret_cast<char*>(bytes), 3);
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) return LogFileType::Utf16BigEndian;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) return LogFileType::Utf16LittleEndian;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return LogFileType::Utf8;
  }
  std::ifstream text(name);
  std::string first;
  // An empty file has no first line and so counts as unreadable too.
  if (!std::getline(text, first)) return LogFileType::Unreadable;
  std::string trimmed = boost::algorithm::trim_copy_if(first, boost::algorithm::is_any_of(" \r\n\t"));
  if (boost::algorithm::ends_with(trimmed, kSavedLogIdV1)) return LogFileType::SavedLogV1;
  if (boost::algorithm::ends_with(trimmed, kSavedLogIdV2)) return LogFileType::SavedLogV2;
  if (boost::algorithm::iends_with(name, ".txt")) return LogFileType::PlainText;
  if (boost::algorithm::iends_with(name, ".log")) {
    std::string second;
    if (std::getline(text, second)) {
      auto tabs = std::count(second.begin(), second.end(), '\t');
      if (tabs == 2 || tabs == 3) return LogFileType::TabSeparated;
    }
  }
  return LogFileType::PlainText;
}

FileReader::FileReader(HighResolutionTimer& timer, ILineBuffer& buffer, const std::wstring& fileName,
                       LogFileType type)
    : LogSource(buffer, timer, fileName),
      fileName_(ToNarrow(fileName)),
      type_(type),
      notification_(std::make_unique<ChangeNotification>(ParentDirectory(HostName(fileName)))),
      stream_(HostName(fileName), std::ios::binary),
      identity_(FileIdentity(HostName(fileName))),
      processName_(std::filesystem::path(win32::HostPath(fileName_)).filename().string()) {}

void FileReader::Initialize() {
  if (prepared_) return;
  if (stream_.is_open()) {
    stream_.seekg(0, std::ios::end);
    position_ = stream_.tellg();
    // A line that began before the reader started is not a record of its own.
    long long mark = static_cast<long long>(ByteOrderMarkSize(type_));
    // The last unit in the file tells whether it ends with a line feed: 00 0A in big-endian text,
    // 0A 00 in little-endian. If it does not, the next bytes continue an old line, and resync_
    // makes Consume drop them up to the next line feed.
    if (position_ > mark) {
      bool wide = type_ == LogFileType::Utf16BigEndian || type_ == LogFileType::Utf16LittleEndian;
      char last[2] = {0, 0};
      stream_.seekg(position_ - (wide ? 2 : 1));
      stream_.read(last, wide ? 2 : 1);
      bool atLineStart = !wide                                  ? last[0] == '\n'
                         : type_ == LogFileType::Utf16BigEndian ? last[0] == 0 && last[1] == '\n'
                                                                : last[0] == '\n' && last[1] == 0;
      resync_ = !atLineStart;
      stream_.clear();
    }
    ended_ = false;
  }
  prepared_ = true;
}

void FileReader::Notify() { ReadToEnd(); }

void FileReader::ReadToEnd() {
  if (!stream_.is_open() || stream_.bad()) {
    AddTextLine("Stopped tailing " + fileName_);
    ended_ = true;
    return;
  }
  // The last read to the end left eof and fail set, and with fail set seekg would do nothing.
  stream_.clear();
  if (position_ == 0) {
    // After a restart from the beginning, a byte-order mark is not text.
    std::size_t mark = ByteOrderMarkSize(type_);
    stream_.seekg(0, std::ios::end);
    if (static_cast<long long>(stream_.tellg()) >= static_cast<long long>(mark)) position_ = static_cast<long long>(mark);
    stream_.clear();
  }
  stream_.seekg(position_);
  char buffer[64 * 1024];
  for (;;) {
    stream_.read(buffer, sizeof buffer);
    // The last read comes up short and sets fail, yet its bytes count, so they are consumed before
    // the state is tested.
    std::streamsize n = stream_.gcount();
    if (n > 0) {
      position_ += n;
      Consume(buffer, static_cast<std::size_t>(n));
    }
    if (!stream_) break;
  }
  if (stream_.eof() && !stream_.bad()) {
    stream_.clear();
    stream_.seekg(0, std::ios::end);
    long long size = stream_.tellg();
    if (size < position_) {
      // The old content's last line, still without its line feed, ends here.
      if (!partial_.empty() || cutBytes_) EndLine();
      AddTextLine("FILE_SHRANK");
      position_ = 0;
      ResetDecoding();
    } else if (FollowReplacement()) {
      // Read at once: the new file may already be complete, and then no further change would
      // signal it. The recursion ends when identity_ matches the file at the name.
      ReadToEnd();
    }
    // A larger size (the file grew meanwhile) is read at the next
    // notification, which that growth has already signalled.
  } else {
    AddTextLine("Stopped tailing " + fileName_);
    ended_ = true;
  }
}

// Forgets what is carried from one read to the next, for a file that starts over. partial_ is left
// out because the callers end an open line first, which empties it.
void FileReader::ResetDecoding() {
  cutBytes_ = 0;
  resync_ = false;
  pendingByte_ = -1;
  highSurrogate_ = 0;
}

bool FileReader::FollowReplacement() {
  const std::string name = win32::HostPath(fileName_);
  const auto identity = FileIdentity(name);
  // Between a rename and the creation of the new file there is none at the name; the old stream
  // stays in use until one appears.
  if (identity == std::make_pair(0ULL, 0ULL) || identity == identity_) return false;
  std::ifstream next(name, std::ios::binary);
  if (!next.is_open()) return false;
  // The old file has been read to its end: a last line without its line
  // feed is complete now. What follows starts over, as after a truncation,
  // so that the list does not keep every file's lines.
  if (!partial_.empty() || cutBytes_) EndLine();
  AddTextLine("FILE_SHRANK");
  stream_ = std::move(next);
  identity_ = identity;
  position_ = 0;
  ResetDecoding();
  return true;
}

void FileReader::Consume(const char* data, std::size_t size) {
  std::string decoded;
  if (type_ == LogFileType::Utf16BigEndian || type_ == LogFileType::Utf16LittleEndian) {
    decoded.reserve(size * 3 / 2 + 4);
    for (std::size_t i = 0; i < size; ++i) {
      unsigned char b = static_cast<unsigned char>(data[i]);
      // The first byte of a unit waits in pendingByte_, where -1 means none. It outlives the call,
      // as a read may end in the middle of a unit.
      if (pendingByte_ < 0) {
        pendingByte_ = b;
        continue;
      }
      unsigned unit = type_ == LogFileType::Utf16BigEndian ? (static_cast<unsigned>(pendingByte_) << 8 | b)
                                                          : (static_cast<unsigned>(b) << 8 | pendingByte_);
      pendingByte_ = -1;
      // A high half waits for its low half. If another high half or an ordinary unit follows
      // instead, the waiting one is written as 0xFFFD.
      if (unit >= 0xD800 && unit < 0xDC00) {
        if (highSurrogate_) AppendUtf8(decoded, 0xFFFD);
        highSurrogate_ = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit < 0xE000) {
        // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low half
        // with no high half before it becomes 0xFFFD.
        AppendUtf8(decoded, highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
        highSurrogate_ = 0;
        continue;
      }
      if (highSurrogate_) AppendUtf8(decoded, 0xFFFD);
      highSurrogate_ = 0;
      AppendUtf8(decoded, unit);
    }
    data = decoded.data();
    size = decoded.size();
  }
  const char* end = data + size;
  for (const char* p = data; p < end;) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* chunkEnd = lf ? lf : end;
    if (!resync_) {
      // partial_ never grows past kMaxLineBytes, so the subtraction cannot wrap. Bytes beyond the
      // limit are only counted: a line ten bytes too long leaves 10 in cutBytes_.
      std::size_t room = kMaxLineBytes - partial_.size();
      std::size_t length = static_cast<std::size_t>(chunkEnd - p);
      std::size_t taken = std::min(room, length);
      partial_.append(p, taken);
      cutBytes_ += length - taken;
    }
    if (!lf) break;
    // This line feed ends the line begun before the reader started, of which nothing was kept.
    if (resync_) {
      resync_ = false;
    } else {
      EndLine();
    }
    p = lf + 1;
  }
}

void FileReader::EndLine() {
  std::string text;
  text.swap(partial_);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (cutBytes_) {
    text += " [line cut: " + std::to_string(cutBytes_) + " more bytes]";
    cutBytes_ = 0;
  }
  DeliverGuarded(text);
}

// A line that cannot be parsed is replaced by an error line. Were the exception let through, the
// rest of the block would be lost, since ReadToEnd has already moved position_ past it.
void FileReader::DeliverGuarded(const std::string& text) {
  try {
    AddLine(text);
  } catch (const std::exception& e) {
    AddTextLine(std::string("Error parsing line: ") + e.what());
  }
}

void FileReader::AddLine(const std::string& text) { AddTextLine(text); }

void FileReader::AddTextLine(const std::string& text) { Buffer().Add(0.0, FILETIME{}, nullptr, text, this); }

// Gives a bare time of day a date, starting at 1 January 2000. A time earlier than the one before
// is taken to mean that midnight has passed: after 23:59:58, 00:00:03 falls on the next day.
FILETIME TimeOfDayTracker::Convert(WORD hour, WORD minute, WORD second) {
  // Nothing is kept until the time converts: a bad time of day is an error
  // of its own line only.
  const SYSTEMTIME previous = first ? SYSTEMTIME{2000, 1, 0, 1, hour, minute, second, 0} : last;
  SYSTEMTIME next = previous;
  next.wHour = hour;
  next.wMinute = minute;
  next.wSecond = second;
  next.wMilliseconds = 0;
  FILETIME nextTime = ToFileTime(next);
  if (FileTimeTicks(nextTime) < FileTimeTicks(ToFileTime(previous))) {
    nextTime = FileTimeFromTicks(FileTimeTicks(nextTime) + 864'000'000'000ULL);
    next = ToSystemTime(nextTime);
  }
  const FILETIME utc = ToUtcFileTime(nextTime);
  last = next;
  first = false;
  return utc;
}

namespace {

// "hh:mm:ss[.mmm][ PM]"; false when the column is not a time of day.
bool ReadTimeOfDay(const std::string& column, bool withMillis, WORD& hour, WORD& minute, WORD& second) {
  std::istringstream in(column);
  unsigned short h = 0, m = 0, s = 0, ms = 0;
  char c1 = 0, c2 = 0, c3 = 0;
  in >> h >> c1 >> m >> c2 >> s;
  // The milliseconds must be present in this form but are not handed on; the result has whole
  // seconds.
  if (withMillis) in >> c3 >> ms;
  if (in.fail() || c1 != ':' || c2 != ':' || (withMillis && c3 != '.')) return false;
  // With a PM mark 12 goes to 0 and back to 12, while 1 becomes 13.
  if (h == 12) h = 0;
  char p = 0, mChar = 0;
  if (in >> p >> mChar && p == 'P' && mChar == 'M') h = static_cast<unsigned short>(h + 12);
  hour = h;
  minute = m;
  second = s;
  return true;
}

}  // namespace

// A time of day goes to systemTime and a plain number of seconds to time; any other time column
// leaves both as they were. The first column is skipped.
bool ParseTabSeparatedLine(TimeOfDayTracker& tracker, std::string_view text, LogLine& line) {
  TabCursor cursor(text);
  NextTabField(cursor);
  std::string timeColumn(NextTabField(cursor));
  std::string rest(RestOfLine(cursor));
  WORD hour, minute, second;
  // The form with milliseconds must be tried first: the other also accepts "01:02:03.500 PM", but
  // it stops at the point and misses the PM.
  if (ReadTimeOfDay(timeColumn, true, hour, minute, second) || ReadTimeOfDay(timeColumn, false, hour, minute, second)) {
    line.systemTime = tracker.Convert(hour, minute, second);
  } else {
    std::istringstream in(timeColumn);
    double seconds = 0;
    // The whole column must be the number: "1.5" counts, "1.5x" does not.
    if (in >> seconds && in.peek() == std::char_traits<char>::eof()) line.time = seconds;
  }
  if (!rest.empty() && rest.front() == '[') {
    line.processName = "[unavailable]";
    std::istringstream in(rest);
    in >> std::noskipws;
    char open = 0, close = 0, space = 0;
    unsigned long pid = 0;
    in >> open;
    if (in >> pid) line.pid = static_cast<DWORD>(pid);
    in >> close >> space;
    std::string remainder;
    // "[42] started" gives pid 42 and the message "started". Where the pattern does not fit, even
    // if just the text behind the space is empty, the whole rest stays the message.
    if (in && close == ']' && space == ' ' && std::getline(in, remainder)) {
      line.message = remainder;
      return true;
    }
    line.message = rest;
    return true;
  }
  line.processName = "[kernel]";
  line.message = rest;
  return true;
}

DBLogReader::DBLogReader(HighResolutionTimer& timer, ILineBuffer& buffer, LogFileType type,
                         const std::wstring& fileName)
    : FileReader(timer, buffer, fileName, type) {}

void DBLogReader::AddLine(const std::string& text) {
  ++lines_;
  LogLine line;
  line.source = this;
  switch (Type()) {
    case LogFileType::SavedLogV1:
    case LogFileType::SavedLogV2: {
      // The identification record is no log line; any other line is, even
      // the first one read.
      std::string trimmed = boost::algorithm::trim_right_copy_if(text, boost::algorithm::is_any_of(" \r\n\t"));
      if (boost::algorithm::ends_with(trimmed, kSavedLogIdV1) || boost::algorithm::ends_with(trimmed, kSavedLogIdV2)) {
        return;
      }
      ParseSavedLogLine(text, line);
      break;
    }
    case LogFileType::TabSeparated:
      ParseTabSeparatedLine(tracker_, text, line);
      // A line with only a time of day gets the seconds since the first such line: 10:00:00 sets
      // base_ and stays at 0, and 10:00:02 becomes 20,000,000 / 10,000,000 = 2.0.
      if (line.time == 0 && !IsZero(line.systemTime)) {
        if (IsZero(base_)) {
          base_ = line.systemTime;
        } else {
          line.time = static_cast<double>(static_cast<long long>(FileTimeTicks(line.systemTime)) -
                                          static_cast<long long>(FileTimeTicks(base_))) /
                      10'000'000.0;
        }
      }
      break;
    default:
      // Plain and Unicode text (decoded to 8-bit text as it is read).
      AddTextLine(text);
      // AddTextLine has already added the text; going on would add a second line without it.
      return;
  }
  Buffer().Add(std::move(line));
}

}  // namespace tracelook
