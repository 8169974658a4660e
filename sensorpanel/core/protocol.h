// The camera serial command protocol as this program reads it: reply markers
// judged as whole lines, keys of a listing judged as whole keys at the start of
// a line, and the lookups the pages use on a kept listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sensorpanel {

// Reply markers; a reply is complete once one of them stands as a line.
inline constexpr const char* kReplyMarkers[] = {">Ok", ">128", ">130", ">131", ">132", ">133"};
inline constexpr int kFirstProgressMarker = 192, kLastProgressMarker = 231;

// The last line of the reply that begins with '>' ("" when none), with the
// characters of the line end removed: ">Ok", ">130", ">194" ...
std::string LastMarker(std::string_view reply);
// The reply holds the marker anywhere, ended by a carriage return or by the
// reply's end, as the channel finds it ("x>Ok\r" holds ">Ok"; ">Ok" also
// matches ">ok" and ">OK"; "a>Ok b" holds none).
bool HoldsMarker(std::string_view reply, std::string_view marker);
// The reply holds one of the error markers ">128" .. ">133".
bool HoldsErrorMarker(std::string_view reply);
// The camera accepted the command: the reply holds ">Ok", or its last line
// is the word reply "OK".
bool IsAcceptedReply(std::string_view reply);
// What the received text holds, each marker with its carriage return and
// anywhere in the text: one of the reply markers (an end), else a progress
// marker, else neither.
enum class MarkerKind { kNone, kEnd, kProgress };
MarkerKind FindMarker(std::string_view received);
// A complete reply for the transport: a marker or progress marker followed by a
// carriage return stands anywhere in the received text, or the received text
// holds the text written (an echoing camera; the COM-port path passes it).
bool HoldsCompleteMarker(std::string_view received, std::string_view written = {});

// Position of the line that holds key as a key: at the start of a line (after
// line feeds and blanks), followed by '=' or ':'. npos when there is none.
// A key that begins with '>' is a marker-like key and found as plain text.
size_t FindKey(std::string_view listing, std::string_view key, int occurrence = 1);
bool HasKey(std::string_view listing, std::string_view key);

// The value of a key in a listing (text after '=' or ':' up to the line end,
// blanks, CR and LF removed); "" when absent.
bool KeyValue(std::string_view listing, std::string_view key, std::string* value);
// The scan's reading of a probe reply: the key's first occurrence as plain
// text ("Type" inside "UserType" counts), on a line ended by a carriage
// return; the text after its first "=" (else ":"), without blanks. "Unknown"
// when the key, the line's end or the separator is missing.
std::string FirstKeyValue(std::string_view reply, std::string_view key);

// Offsets just behind each carriage return, in ascending order.
std::vector<int> LineStarts(std::string_view listing);

// The two values of a "TEMP" reply ("a=21.5,b=30.25", or one value for
// both): the text after ':' (else '=') up to the line end, blanks removed.
// False when a part holds neither.
bool TemperatureValues(std::string_view reply, std::string* first, std::string* second);

// atol / atof rules: leading blanks, optional sign, leading digits.
long LeadingLong(std::string_view text);
double LeadingDouble(std::string_view text);
std::string Upper(std::string text);
bool Contains(std::string_view text, std::string_view part);

}  // namespace sensorpanel
