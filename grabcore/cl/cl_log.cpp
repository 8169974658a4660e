/*
 * Maps the Camera Link log levels onto the library logger's and writes finished lines, dropping
 * them while the level is off or the logger is not ready.
 */
#include "cl_log.h"

#include "ZunLogger.h"

namespace grabcore::cl {

void ClLogLine(LogLevel level, const std::string& text) {
  // Critical has no level of its own in this mapping and is written as error.
  const zunlog::Level l = level == LogLevel::kDebug                                 ? zunlog::Level::debug
                          : level == LogLevel::kWarn                                  ? zunlog::Level::warn
                          : (level == LogLevel::kError || level == LogLevel::kCritical) ? zunlog::Level::error
                                                                                        : zunlog::Level::info;
  if (!zunlog::Written(l) || !zunlog::Ready()) return;
  zunlog::Write(l, fmt::string_view(text.data(), text.size()));
}

}  // namespace grabcore::cl
