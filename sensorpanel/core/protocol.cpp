/*
 * Interprets the text a camera sends back: whether a reply is finished, whether it reports success
 * or an error, and which values it holds. The functions keep no state and work on the text passed
 * in, so a transport can call them repeatedly on a growing buffer. Line-based lookups share
 * ForEachLine, while marker searches scan the raw text because a marker may follow a value on the
 * same line. Case matters in some checks and not in others, so they are not interchangeable.
 */
#include "protocol.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace sensorpanel {
namespace {

// The casts to unsigned char are required: tolower is undefined for negative char values, which
// bytes above 127 can be.
bool SameMarker(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\n' || line.front() == '\r')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Calls fn(line, offset) for every line of text, split at CR and LF.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  size_t start = 0;
  // The index runs one past the last character so that an unterminated final line is delivered
  // too. Empty lines are not: "a\r\nb" gives "a" at 0 and "b" at 3.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) fn(text.substr(start, i - start), start);
      start = i + 1;
    }
  }
}

}  // namespace

std::string LastMarker(std::string_view reply) {
  std::string last;
  ForEachLine(reply, [&](std::string_view line, size_t) {
    line = TrimLine(line);
    if (!line.empty() && line[0] == '>') last = std::string(line);
  });
  return last;
}

bool HoldsMarker(std::string_view reply, std::string_view marker) {
  if (marker.empty()) return false;
  // The bound is written as a sum because a subtraction would wrap around when the marker is
  // longer than the reply.
  for (size_t at = 0; at + marker.size() <= reply.size(); ++at) {
    const size_t end = at + marker.size();
    if (SameMarker(reply.substr(at, marker.size()), marker) && (end == reply.size() || reply[end] == '\r')) return true;
  }
  return false;
}

bool HoldsErrorMarker(std::string_view reply) {
  // The search starts at the second entry, so ">Ok" has to stay first in kReplyMarkers.
  return std::any_of(std::begin(kReplyMarkers) + 1, std::end(kReplyMarkers),
                     [&](const char* marker) { return HoldsMarker(reply, marker); });
}

bool IsAcceptedReply(std::string_view reply) {
  std::string_view lastLine;
  ForEachLine(reply, [&](std::string_view line, size_t) {
    // Blank lines don't replace lastLine, so line ends after "OK" do no harm. This word must be
    // upper case, whereas ">Ok" matches in any case.
    if (!TrimLine(line).empty()) lastLine = TrimLine(line);
  });
  return HoldsMarker(reply, ">Ok") || lastLine == "OK";
}

MarkerKind FindMarker(std::string_view received) {
  // Anywhere in the text, with its carriage return: a camera that answers
  // "value>Ok\r" is complete, a marker still arriving is not.
  MarkerKind found = MarkerKind::kNone;
  for (size_t at = received.find('>'); at != std::string_view::npos; at = received.find('>', at + 1)) {
    const size_t end = received.find_first_of(">\r", at + 1);
    // A second '>' before the carriage return abandons the first: in ">1>Ok\r" the scan moves on
    // and finds ">Ok".
    if (end == std::string_view::npos || received[end] != '\r') continue;
    const std::string_view marker = received.substr(at, end - at);
    // The comparison is exact, so ">OK\r" is no end marker here although HoldsMarker accepts it.
    for (const char* m : kReplyMarkers)
      if (marker == m) return MarkerKind::kEnd;
    const std::string_view digits = marker.substr(1);
    if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const long n = LeadingLong(digits);
      // A progress marker is only remembered and the scan goes on, because an end marker further
      // on takes precedence. ">194\r" alone gives kProgress; ">194\r>Ok\r" gives kEnd.
      if (n >= kFirstProgressMarker && n <= kLastProgressMarker) found = MarkerKind::kProgress;
    }
  }
  return found;
}

// An empty written text has to be excluded, since Contains finds an empty string in any text.
bool HoldsCompleteMarker(std::string_view received, std::string_view written) {
  // A camera that echoes the command has answered.
  return FindMarker(received) != MarkerKind::kNone || (!written.empty() && Contains(received, written));
}

size_t FindKey(std::string_view listing, std::string_view key, int occurrence) {
  if (key.empty()) return std::string_view::npos;
  if (key[0] == '>') {
    size_t at = listing.find(key);
    for (int n = 1; n < occurrence && at != std::string_view::npos; ++n) at = listing.find(key, at + 1);
    return at;
  }
  size_t found = std::string_view::npos;
  int seen = 0;
  ForEachLine(listing, [&](std::string_view line, size_t offset) {
    // ForEachLine cannot be stopped early, so the lines after the hit are passed over here.
    if (found != std::string_view::npos) return;
    size_t lead = 0;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    std::string_view rest = line.substr(lead);
    // The separator must follow the key directly, so "Type" does not match "TypeX=1". seen rises
    // only for lines that pass these tests, which makes occurrence count from 1.
    if (rest.size() > key.size() && rest.substr(0, key.size()) == key &&
        (rest[key.size()] == '=' || rest[key.size()] == ':') && ++seen == occurrence)
      found = offset + lead;
  });
  return found;
}

bool HasKey(std::string_view listing, std::string_view key) { return FindKey(listing, key) != std::string_view::npos; }

// When the key is absent, *value is left as it was; callers must look at the result.
bool KeyValue(std::string_view listing, std::string_view key, std::string* value) {
  size_t at = FindKey(listing, key);
  if (at == std::string_view::npos) return false;
  std::string_view line = listing.substr(at);
  line = line.substr(0, line.find_first_of("\r\n"));
  // A line without a separator (">T5") holds its value right after the key.
  size_t sep = line.find_first_of("=:", key[0] == '>' ? 0 : key.size());
  // With the key ">T", the line ">T5" gives "5". The min keeps substr from throwing when the key
  // is longer than the line.
  const std::string_view text =
      sep != std::string_view::npos ? line.substr(sep + 1) : line.substr(std::min(key.size(), line.size()));
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  *value = out;
  return true;
}

std::string FirstKeyValue(std::string_view reply, std::string_view key) {
  const size_t at = key.empty() ? std::string_view::npos : reply.find(key);
  if (at == std::string_view::npos) return "Unknown";
  const size_t cr = reply.find('\r', at);
  if (cr == std::string_view::npos) return "Unknown";
  const std::string_view line = reply.substr(at, cr - at);
  // '=' is preferred even when a ':' stands before it: "Type: a=b" gives "b".
  size_t sep = line.find('=');
  if (sep == std::string_view::npos) sep = line.find(':');
  if (sep == std::string_view::npos) return "Unknown";
  std::string value;
  for (char c : line.substr(sep + 1))
    if (c != ' ' && c != '\n') value += c;
  return value;
}

// Offset 0 is not listed, and the last entry may equal the listing's size: "ab\rcd\r" gives 3 and
// 6.
std::vector<int> LineStarts(std::string_view listing) {
  std::vector<int> starts;
  for (size_t i = 0; i < listing.size(); ++i)
    if (listing[i] == '\r') starts.push_back(static_cast<int>(i + 1));
  return starts;
}

bool TemperatureValues(std::string_view reply, std::string* first, std::string* second) {
  auto value = [](std::string_view part, std::string* out) {
    size_t sep = part.find(':');
    if (sep == std::string_view::npos) sep = part.find('=');
    if (sep == std::string_view::npos) return false;
    std::string_view v = part.substr(sep + 1);
    v = v.substr(0, v.find('\r'));
    out->clear();
    for (char c : v)
      if (c != ' ') *out += c;
    return true;
  };
  size_t comma = reply.find(',');
  // A comma in first place does not split the reply. If the second part has no separator, the
  // result is false although *first is already set.
  if (comma != std::string_view::npos && comma > 0)
    return value(reply.substr(0, comma), first) && value(reply.substr(comma + 1), second);
  return value(reply, first) && value(reply, second);
}

// The copy supplies the terminating null that atol needs and a string_view does not promise. Text
// without leading digits gives 0.
long LeadingLong(std::string_view text) { return std::atol(std::string(text).c_str()); }
double LeadingDouble(std::string_view text) { return std::atof(std::string(text).c_str()); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace sensorpanel
