// printf- and scanf-style patterns from description files, checked before
// use: only the conversions that fit the arguments or buffers at hand, no %n,
// no '*' widths, strings always bounded by their buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regbridge {

enum class ArgKind { Floating, Integer, Text };

struct CommandArgument {
  double floating = 0;
  int64_t integer = 0;
  std::string text;
};

// The pattern formatted with the arguments (all of one kind), cut to `limit`
// characters; nullopt when the pattern has a conversion that is not allowed
// for the kind or more conversions than arguments.
std::optional<std::string> FormatCommand(std::string_view pattern, ArgKind kind,
                                         const std::vector<CommandArgument>& args,
                                         size_t limit = 127);

// What a scan target may receive.
enum class SlotKind { Text, Integer, Floating, None };

struct ScanSlot {
  uint8_t* data;
  size_t size;
  SlotKind kind;
};

// Scans `input` with `pattern` into the slots, one per assigning conversion,
// in order. Integers land as int64, floating values as double, texts as
// zero-terminated strings of at most size - 1 characters. Returns the number
// of conversions assigned (0 when the input does not match), or -1 when the
// pattern is refused for these slots; nothing is written then.
int ScanPattern(std::string_view input, std::string_view pattern, const std::vector<ScanSlot>& slots);

}  // namespace regbridge
