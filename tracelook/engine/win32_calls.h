// Wrappers of the few platform calls the log viewer makes: failures become
// one exception type, text converts between wide and 8-bit, file times
// convert between UTC, local and broken-down forms, and the time texts of
// saved logs and engine messages are formatted here.
#pragma once

#include <boost/system/system_error.hpp>

#include <string>
#include <utility>
#include <vector>

#include "win32/base.h"
#include "win32/time.h"

namespace tracelook {

using win32::DWORD;
using win32::FILETIME;
using win32::HANDLE;
using win32::WORD;

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// A failed platform call: the error code (system category) and the call's name.
class Win32Error : public boost::system::system_error {
 public:
  Win32Error(DWORD code, const std::string& call);
  const std::string& Call() const { return call_; }

 private:
  std::string call_;
};

[[noreturn]] void ThrowLastError(const std::string& call);

// The debugger's output; with no debugger here, the standard error stream.
void OutputDebugStringA(const char* text);

std::wstring ToWide(const std::string& text);
std::string ToNarrow(const std::wstring& text);

inline unsigned long long FileTimeTicks(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME FileTimeFromTicks(unsigned long long ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
inline bool IsZero(const FILETIME& time) { return FileTimeTicks(time) == 0; }

FILETIME ToLocalFileTime(const FILETIME& utc);
FILETIME ToUtcFileTime(const FILETIME& local);
SYSTEMTIME ToSystemTime(const FILETIME& time);
FILETIME ToFileTime(const SYSTEMTIME& time);

// Owns one handle of the user-mode layer and closes it.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle();
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_ = nullptr;
};

UniqueHandle CreateAutoResetEvent();
void SignalEvent(HANDLE event);  // SetEvent, raising "SetEvent"

// Waits for any of the handles; (false, 0) on time-out, (true, index) when
// the handle at index (the lowest signalled one) ended the wait.
std::pair<bool, std::size_t> WaitForAnyObject(const std::vector<HANDLE>& handles, DWORD milliseconds);

void CloseHandleIfValid(HANDLE handle);

std::string FormatTimeOfDay(const SYSTEMTIME& time);
std::string FormatLocalTimeOfDay(const FILETIME& utc);
std::string FormatLocalDateTime(const FILETIME& utc);
std::string FormatRelativeTime(double seconds);

}  // namespace tracelook
