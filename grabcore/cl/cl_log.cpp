#include "cl_log.h"

#include "ZunLogger.h"

namespace grabcore::cl {

void ClLogLine(LogLevel level, const std::string& text) {
  // The logger's threshold is info: debug lines are not written.
  if (level == LogLevel::kDebug || !zunlog::Ready()) return;
  zunlog::Level l = level == LogLevel::kWarn                                       ? zunlog::Level::warn
                    : (level == LogLevel::kError || level == LogLevel::kCritical) ? zunlog::Level::error
                                                                                   : zunlog::Level::info;
  zunlog::Write(l, fmt::string_view(text.data(), text.size()));
}

}  // namespace grabcore::cl
