// Log lines of the CoaXPress family, through the library's one logger:
// "<tag:line> text", the tag naming the class the line belongs to, so that
// filters by class find them. Each source file that logs names its class:
//   constexpr const char* kLogTag = "ZunBoardCXPPCIe";
#pragma once

#include <string_view>

#include "ZunLogger.h"

namespace zun_util {
// "critical" records are errors; "debug" records fall below the logger's
// threshold.
constexpr zunlog::Level LogLevel(std::string_view name) {
  return name == "debug"  ? zunlog::Level::debug
         : name == "warn" ? zunlog::Level::warn
         : name == "info" ? zunlog::Level::info
                          : zunlog::Level::error;
}
}  // namespace zun_util

#define ZUN_LOG_AS(tag, level, text, ...) \
  ::zunlog::Log(::zun_util::LogLevel(#level), tag, __LINE__, text __VA_OPT__(, ) __VA_ARGS__)
#define ZUN_LOG(level, text, ...) ZUN_LOG_AS(kLogTag, level, text __VA_OPT__(, ) __VA_ARGS__)
