/*
 * Wraps platform calls and does the calendar arithmetic for file times. Times pass through as
 * 100-nanosecond ticks since 1601: the local and UTC conversions shift the tick count by the
 * zone's offset, and ToSystemTime and ToFileTime split it into calendar fields or build it from
 * them. The formatters chain these steps, going to local time first and to fields second. A tick
 * count of zero stands for "no time", and the conversions that take a FILETIME throw on it, so
 * callers test IsZero beforehand. Handles and waits share the error path through Win32Error, while
 * the text conversions return an empty string on failure.
 */
#include "win32_calls.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "win32/system.h"

namespace tracelook {

namespace {

constexpr long long kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDifference = 11'644'473'600LL;

void RejectZero(const FILETIME& time) {
  if (IsZero(time)) throw std::runtime_error("FILETIME == 0!");
}

// Offset of local time from UTC, in seconds, at the given Unix time.
long LocalOffsetAt(std::time_t unixTime) {
  std::tm local{};
  // A time that cannot be broken down gets offset 0, so it is treated as UTC.
  if (!localtime_r(&unixTime, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

Win32Error::Win32Error(DWORD code, const std::string& call)
    : boost::system::system_error(static_cast<int>(code), boost::system::system_category(), call),
      call_(call) {}

void ThrowLastError(const std::string& call) { throw Win32Error(win32::GetLastError(), call); }

void OutputDebugStringA(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return {};
  // UTF-8 never yields more wide characters than it has bytes, so the input size is room enough.
  std::wstring out(text.size() + 2, L'\0');
  int n = win32::MultiByteToWideChar(win32::CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                     out.data(), static_cast<int>(out.size()));
  if (n <= 0) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string ToNarrow(const std::wstring& text) {
  if (text.empty()) return {};
  // The 8-bit code page is UTF-8 here: up to four bytes per character.
  std::string out(4 * text.size() + 2, '\0');
  int n = win32::WideCharToMultiByte(win32::CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                     out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  if (n <= 0) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

FILETIME ToLocalFileTime(const FILETIME& utc) {
  RejectZero(utc);
  long long ticks = static_cast<long long>(FileTimeTicks(utc));
  std::time_t unixTime = static_cast<std::time_t>(ticks / kTicksPerSecond - kEpochDifference);
  // The offset is added to the ticks, not to the whole seconds, so the fraction of a second
  // survives. One hour east adds 36,000,000,000 ticks.
  long long local = ticks + static_cast<long long>(LocalOffsetAt(unixTime)) * kTicksPerSecond;
  // Happens for instants just after the start of 1601 in zones west of UTC.
  if (local < 0) throw Win32Error(win32::ERROR_INVALID_PARAMETER, "FileTimeToLocalFileTime");
  return FileTimeFromTicks(static_cast<unsigned long long>(local));
}

FILETIME ToUtcFileTime(const FILETIME& local) {
  RejectZero(local);
  long long ticks = static_cast<long long>(FileTimeTicks(local));
  // The offset that applies at that local time: look it up at the instant the
  // local reading would name in UTC, then once more at the corrected instant.
  std::time_t guess = static_cast<std::time_t>(ticks / kTicksPerSecond - kEpochDifference);
  // Take a zone that goes from +1 h to +2 h at 01:00 UTC, and local 01:30. The first lookup, at
  // 01:30 UTC, gives 7200; the second, at 23:30 UTC the day before, gives 3600. The result is
  // 00:30 UTC, where the first offset alone would be an hour out.
  long offset = LocalOffsetAt(guess);
  offset = LocalOffsetAt(guess - offset);
  long long utc = ticks - static_cast<long long>(offset) * kTicksPerSecond;
  // Zero is refused along with negative values, since it would read as "no time".
  if (utc <= 0) throw Win32Error(win32::ERROR_INVALID_PARAMETER, "LocalFileTimeToFileTime");
  return FileTimeFromTicks(static_cast<unsigned long long>(utc));
}

SYSTEMTIME ToSystemTime(const FILETIME& time) {
  RejectZero(time);
  unsigned long long ticks = FileTimeTicks(time);
  if (ticks >= 0x8000000000000000ULL) throw Win32Error(win32::ERROR_INVALID_PARAMETER, "FileTimeToSystemTime");
  long long seconds = static_cast<long long>(ticks / kTicksPerSecond);
  // Splits into whole days since 1601-01-01 and seconds within the day: 90,061 s is day 1 with
  // 3,661 s left, which is 01:01:01 on 2 January 1601.
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  using namespace std::chrono;
  sys_days day = sys_days{year{1601} / January / 1} + std::chrono::days{days};
  year_month_day ymd{day};
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
  st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  st.wDayOfWeek = static_cast<WORD>(weekday{day}.c_encoding());
  st.wHour = static_cast<WORD>(rest / 3600);
  st.wMinute = static_cast<WORD>(rest / 60 % 60);
  st.wSecond = static_cast<WORD>(rest % 60);
  // Cut, not rounded: 1,239,999 ticks past the second give 123 ms.
  st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10'000);
  return st;
}

FILETIME ToFileTime(const SYSTEMTIME& st) {
  using namespace std::chrono;
  // Building the date checks nothing; ok() below is what rejects a 30 February. wDayOfWeek is not
  // read, so callers may leave it unset.
  year_month_day ymd{year{st.wYear}, month{st.wMonth}, day{st.wDay}};
  if (st.wYear < 1601 || st.wYear > 30827 || !ymd.ok() || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999) {
    throw Win32Error(win32::ERROR_INVALID_PARAMETER, "SystemTimeToFileTime");
  }
  // Counts days from the same 1601 base that ToSystemTime uses, so the two are inverses down to
  // the millisecond. Midnight on 1601-01-01 comes out as zero ticks, which the other conversions
  // refuse.
  long long days = (sys_days{ymd} - sys_days{year{1601} / January / 1}).count();
  long long seconds = days * 86400 + st.wHour * 3600LL + st.wMinute * 60LL + st.wSecond;
  return FileTimeFromTicks(static_cast<unsigned long long>(seconds * kTicksPerSecond +
                                                           st.wMilliseconds * 10'000LL));
}

UniqueHandle::~UniqueHandle() { CloseHandleIfValid(handle_); }

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  // Without this test, a self-move would close the handle that is being kept.
  if (this != &other) {
    CloseHandleIfValid(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

UniqueHandle CreateAutoResetEvent() {
  // Auto-reset and initially unsignalled: a wait that the event ends also resets it.
  HANDLE event = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, nullptr);
  if (!event) ThrowLastError("CreateEvent");
  return UniqueHandle(event);
}

void SignalEvent(HANDLE event) {
  if (!win32::SetEvent(event)) ThrowLastError("SetEvent");
}

std::pair<bool, std::size_t> WaitForAnyObject(const std::vector<HANDLE>& handles, DWORD milliseconds) {
  // Checked before the call, so an oversized list raises the same exception type as a failed wait.
  if (handles.size() > win32::MAXIMUM_WAIT_OBJECTS) {
    throw Win32Error(win32::ERROR_INVALID_PARAMETER, "WaitForMultipleObjects");
  }
  DWORD result = win32::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                               win32::FALSE, milliseconds);
  if (result == win32::WAIT_FAILED) ThrowLastError("WaitForMultipleObjects");
  if (result == win32::WAIT_TIMEOUT) return {false, 0};
  // Results from 0 up to the handle count are indexes. Other codes, such as an abandoned mutex,
  // set no last error, hence the plain runtime_error.
  if (result >= handles.size()) throw std::runtime_error("WaitForMultipleObjects");
  return {true, result};
}

void CloseHandleIfValid(HANDLE handle) {
  // Both null and INVALID_HANDLE_VALUE count as "no handle", so moved-from UniqueHandles can be
  // destroyed.
  if (handle && handle != win32::INVALID_HANDLE_VALUE) win32::CloseHandle(handle);
}

std::string FormatTimeOfDay(const SYSTEMTIME& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

std::string FormatLocalTimeOfDay(const FILETIME& utc) {
  return FormatTimeOfDay(ToSystemTime(ToLocalFileTime(utc)));
}

std::string FormatLocalDateTime(const FILETIME& utc) {
  SYSTEMTIME t = ToSystemTime(ToLocalFileTime(utc));
  char text[64];
  // ParseLocalDateTime reads this same layout back, so its separators must change together with
  // these. Anything finer than a millisecond is lost on the way.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

std::string FormatRelativeTime(double seconds) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%.06f", seconds);
  // A value whose text would not fit (beyond 1e24 s, or not finite) is
  // outside the format: it is written as 0 rather than cut to a wrong number.
  if (n < 0 || n >= static_cast<int>(sizeof text)) return "0.000000";
  return text;
}

}  // namespace tracelook
