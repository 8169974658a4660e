// Log lines of the board families: "<file:line> text", file without extension.
#pragma once

#include <spdlog/spdlog.h>

#include <string_view>

namespace zun_util {
constexpr std::string_view SourceStem(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  auto dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}
}  // namespace zun_util

#define ZUN_LOG(level, text, ...) \
  spdlog::level("<{}:{}> " text, ::zun_util::SourceStem(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__)
