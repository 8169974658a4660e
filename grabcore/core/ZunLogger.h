// The library's one logger: a rotating file per process and a UDP datagram
// per record. Every log call tests the ready flag first and is dropped while
// no logger exists. Texts begin with "<file:line> ".
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace zunlog {

enum class Level { debug, info, warn, error };

// The logger's threshold is info: debug records are dropped before they are
// formatted.
constexpr bool Written(Level level) { return level != Level::debug; }

bool Ready();
// Writes one finished record.
void Write(Level level, fmt::string_view text);

// "<file:line> " at the start of a record.
inline void AppendPrefix(fmt::memory_buffer& buffer, std::string_view file, int line) {
  buffer.push_back('<');
  buffer.append(file.data(), file.data() + file.size());
  buffer.push_back(':');
  const fmt::format_int number(line);
  buffer.append(number.data(), number.data() + number.size());
  buffer.push_back('>');
  buffer.push_back(' ');
}

// Formats the record straight into the buffer (an appender, no intermediate
// copy): a frame callback pays this a few times per frame. `F` is a format
// string, checked or compiled.
template <class F, class... A>
void LogFormat(Level level, std::string_view file, int line, const F& f, A&&... args) {
  if (!Written(level) || !Ready()) return;
  fmt::memory_buffer buffer;
  AppendPrefix(buffer, file, line);
  fmt::format_to(fmt::appender(buffer), f, std::forward<A>(args)...);
  Write(level, fmt::string_view(buffer.data(), buffer.size()));
}

template <class... A>
void Log(Level level, std::string_view file, int line, fmt::format_string<A...> f, A&&... args) {
  LogFormat(level, file, line, f, std::forward<A>(args)...);
}

// Creates the logger when none exists and the library is attached.
void CreateOnFirstUse();
// Closes the logger; the next CreateOnFirstUse makes a new one.
void Close();
void Flush();
// Releases the load-time state (library unload).
void Unload();

// Log file the current logger writes (empty while none); for tests.
std::wstring CurrentFile();
// The "Directory" value under SOFTWARE\MOLB\VornLibrary, read at load.
const std::wstring& InstallationDirectory();
// Reads the installation directory again (load time; tests).
void ReadInstallationDirectory();
// Creates a directory path with all its parents ('\' separated).
bool CreateDirectoryPath(const std::wstring& path);

inline constexpr unsigned short kUdpPort = 37877;

}  // namespace zunlog

#define ZLOG_INFO(file, ...) ::zunlog::Log(::zunlog::Level::info, file, __LINE__, __VA_ARGS__)
#define ZLOG_WARN(file, ...) ::zunlog::Log(::zunlog::Level::warn, file, __LINE__, __VA_ARGS__)
#define ZLOG_ERROR(file, ...) ::zunlog::Log(::zunlog::Level::error, file, __LINE__, __VA_ARGS__)
