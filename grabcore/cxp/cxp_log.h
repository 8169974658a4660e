// Log lines of the CoaXPress family, through the library's one logger:
// "<file:line> text", the file without its extension.
#pragma once

#include <string_view>

#include "ZunLogger.h"

namespace zun_util {
constexpr std::string_view SourceStem(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  auto dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

// The logger has three levels; "critical" records are errors.
constexpr zunlog::Level LogLevel(std::string_view name) {
  return name == "warn" ? zunlog::Level::warn
         : name == "info" ? zunlog::Level::info
                          : zunlog::Level::error;
}
}  // namespace zun_util

#define ZUN_LOG(level, text, ...)                                                                    \
  ::zunlog::Log(::zun_util::LogLevel(#level), ::zun_util::SourceStem(__FILE__), __LINE__, text \
                __VA_OPT__(, ) __VA_ARGS__)
