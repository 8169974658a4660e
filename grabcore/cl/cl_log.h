// Logging of the Camera Link code: every text begins with "<file:line> ",
// then the message; the one place where the Camera Link family reaches the
// library's logger.
#pragma once

#include <fmt/format.h>

#include <string>

namespace grabcore::cl {

enum class LogLevel { kDebug, kInfo, kWarn, kError, kCritical };

void ClLogLine(LogLevel level, const std::string& text);

template <class... Args>
void ClLog(LogLevel level, const char* tag, int line, fmt::format_string<Args...> format,
           Args&&... args) {
  ClLogLine(level, fmt::format("<{}:{}> ", tag, line) + fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace grabcore::cl
