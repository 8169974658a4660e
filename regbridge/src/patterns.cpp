/*
 * Formats commands and scans replies by patterns that come in as data, without handing such a
 * pattern to the C library as it stands. ParseConversion splits one conversion into a Conversion
 * record, and both public functions copy plain text and rebuild the conversion from that record to
 * match their own storage types. FormatCommand prints conversion by conversion into a local
 * buffer. ScanPattern rebuilds the complete pattern, runs sscanf once into local targets and fills
 * the caller's slots last, so a refusal leaves them untouched.
 */
#include "patterns.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace regbridge {
namespace {

// Caps width, precision and scanned text alike; the fixed buffers below take their sizes from it.
constexpr int kMaxWidth = 127;

// One conversion: flags, width, precision, length, conversion
// character; the pattern text it came from ends at `end`.
struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;
  char conversion = 0;
  std::string scanset;   // "[...]" for %[ conversions
  bool suppress = false; // scanf '*'
  size_t end = 0;
};

// Moves `i` past the digits and refuses once the value passes kMaxWidth, so `v` stays at 1279 or
// less and a long run of digits cannot overflow it. On failure `*out` keeps its old value.
bool ReadNumber(std::string_view p, size_t& i, int* out) {
  if (i >= p.size() || !std::isdigit(static_cast<unsigned char>(p[i]))) return false;
  long v = 0;
  while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) {
    v = v * 10 + (p[i++] - '0');
    if (v > kMaxWidth) return false;
  }
  *out = static_cast<int>(v);
  return true;
}

// Parses the conversion that starts after a '%' at `i`.
std::optional<Conversion> ParseConversion(std::string_view p, size_t i, bool scan) {
  Conversion s;
  if (scan) {
    if (i < p.size() && p[i] == '*') {
      s.suppress = true;
      ++i;
    }
  } else {
    while (i < p.size() && std::strchr("-+ #0", p[i])) s.flags += p[i++];
  }
  if (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i])) && !ReadNumber(p, i, &s.width))
    return std::nullopt;
  if (!scan && i < p.size() && p[i] == '.') {
    ++i;
    // A dot without digits means precision 0, as in printf: "%.f" is rebuilt as "%.0f".
    s.precision = 0;
    if (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i])) && !ReadNumber(p, i, &s.precision))
      return std::nullopt;
  }
  while (i < p.size() && std::strchr("hlLqjzt", p[i])) s.length += p[i++];
  if (s.length.size() > 2) return std::nullopt;
  if (i >= p.size()) return std::nullopt;
  s.conversion = p[i++];
  if (scan && s.conversion == '[') {
    // A ']' right after '[' or '[^' belongs to the set and does not close it. For "%[^=]=%s" the
    // scanset is "[^=]", brackets included, and `end` is 5, the index of the '=' that follows.
    size_t start = i - 1;
    if (i < p.size() && p[i] == '^') ++i;
    if (i < p.size() && p[i] == ']') ++i;
    while (i < p.size() && p[i] != ']') ++i;
    if (i >= p.size()) return std::nullopt;
    ++i;
    s.scanset = std::string(p.substr(start, i - start));
  }
  s.end = i;
  return s;
}

bool IsInteger(char c) { return std::strchr("diuxXo", c) != nullptr; }
bool IsFloating(char c) { return std::strchr("fFeEgGaA", c) != nullptr; }

}  // namespace

std::optional<std::string> FormatCommand(std::string_view pattern, ArgKind kind,
                                         const std::vector<CommandArgument>& args, size_t limit) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%') {
      out += pattern[i++];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    auto conv = ParseConversion(pattern, i + 1, false);
    // Each conversion uses up one argument; arguments left over at the end are ignored.
    if (!conv || next >= args.size()) return std::nullopt;
    const CommandArgument& a = args[next++];
    std::string format = "%" + conv->flags;
    if (conv->width >= 0) format += std::to_string(conv->width);
    if (conv->precision >= 0) format += "." + std::to_string(conv->precision);
    char buffer[2 * kMaxWidth + 64];
    int n;
    // The conversion must suit the argument kind; the length modifier is ours.
    if (kind == ArgKind::Floating && IsFloating(conv->conversion)) {
      format += conv->conversion;
      n = std::snprintf(buffer, sizeof buffer, format.c_str(), a.floating);
    } else if (kind == ArgKind::Integer && IsInteger(conv->conversion)) {
      // The argument is passed as long long, so "%hd" has to go out as "%lld".
      format += "ll";
      format += conv->conversion;
      n = std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long long>(a.integer));
    } else if (kind == ArgKind::Text && conv->conversion == 's' && conv->length.empty()) {
      format += 's';
      n = std::snprintf(buffer, sizeof buffer, format.c_str(), a.text.c_str());
    } else {
      return std::nullopt;
    }
    if (n < 0) return std::nullopt;
    // snprintf returns the length it wanted, not what it stored: 1e308 with "%.127f" wants 437
    // characters, and 317 of them are in the buffer.
    out.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
    i = conv->end;
  }
  // Cut last, so a refused conversion beyond the limit still fails the call.
  if (out.size() > limit) out.resize(limit);
  return out;
}

int ScanPattern(std::string_view input, std::string_view pattern, const std::vector<ScanSlot>& slots) {
  // Rewrite the pattern with our own bounds and storage types, then let the
  // C library scan it into local temporaries.
  constexpr size_t kMaxSlots = 8;
  struct Target {
    SlotKind kind;
    long long integer = 0;
    double floating = 0;
    char text[kMaxWidth + 1] = {};
  };
  std::vector<Target> targets;
  std::string rewritten;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%') {
      rewritten += pattern[i++];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      // Stays doubled, because sscanf interprets the rewritten pattern once more.
      rewritten += "%%";
      i += 2;
      continue;
    }
    auto conv = ParseConversion(pattern, i + 1, true);
    if (!conv) return -1;
    char c = conv->conversion;
    bool text = c == 's' || c == 'c' || c == '[';
    if (!text && !IsInteger(c) && !IsFloating(c)) return -1;  // %n, %p and the rest
    if (text && !conv->length.empty()) return -1;               // wide strings
    std::string part = "%";
    if (conv->suppress) part += '*';
    if (!conv->suppress) {
      size_t index = targets.size();
      if (index >= slots.size() || index >= kMaxSlots) return -1;
      const ScanSlot& slot = slots[index];
      SlotKind got = text ? SlotKind::Text : IsInteger(c) ? SlotKind::Integer : SlotKind::Floating;
      // An integer conversion may fill a Floating slot and is converted on the way out; the
      // reverse is refused, as is a slot of kind None.
      bool fits = slot.kind == got || (slot.kind == SlotKind::Floating && got == SlotKind::Integer);
      size_t need = got == SlotKind::Text ? 2 : 8;
      if (!fits || slot.size < need) return -1;
      if (got == SlotKind::Text) {
        // A slot of 16 bytes gives a bound of 15: "%s" becomes "%15s", "%20s" is refused, and "%c"
        // without a width reads one character.
        int bound = static_cast<int>(std::min<size_t>(slot.size - 1, kMaxWidth));
        int width = conv->width < 0 ? (c == 'c' ? 1 : bound) : conv->width;
        if (width > bound || width == 0) return -1;
        conv->width = width;
      }
      targets.push_back({got});
    }
    if (conv->width > 0) part += std::to_string(conv->width);
    if (IsInteger(c)) part += "ll";
    if (IsFloating(c)) part += "l";
    part += c == '[' ? conv->scanset : std::string(1, c);
    rewritten += part;
    i = conv->end;
  }
  void* p[kMaxSlots] = {};
  // Addresses are taken after the last push_back, since growing the vector would move the targets.
  for (size_t k = 0; k < targets.size(); ++k) {
    Target& t = targets[k];
    p[k] = t.kind == SlotKind::Text ? static_cast<void*>(t.text)
           : t.kind == SlotKind::Integer ? static_cast<void*>(&t.integer)
                                         : static_cast<void*>(&t.floating);
  }
  std::string in(input);
  // All eight pointers are passed whatever the pattern holds; sscanf ignores the surplus ones.
  int n = std::sscanf(in.c_str(), rewritten.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  // sscanf returns EOF, which is negative, on empty input; mapping it to 0 keeps -1 for refused
  // patterns.
  if (n <= 0) return 0;
  for (int k = 0; k < n; ++k) {
    const Target& t = targets[static_cast<size_t>(k)];
    const ScanSlot& slot = slots[static_cast<size_t>(k)];
    // Clears old bytes behind a shorter text and leaves the terminator in place for the copy
    // below.
    std::memset(slot.data, 0, slot.size);
    if (t.kind == SlotKind::Text) {
      std::memcpy(slot.data, t.text, std::min(std::strlen(t.text), slot.size - 1));
    } else if (slot.kind == SlotKind::Floating) {
      double v = t.kind == SlotKind::Integer ? static_cast<double>(t.integer) : t.floating;
      std::memcpy(slot.data, &v, sizeof v);
    } else {
      std::memcpy(slot.data, &t.integer, sizeof t.integer);
    }
  }
  return n;
}

}  // namespace regbridge
