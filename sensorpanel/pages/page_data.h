// What the data pages read from camera replies and send back, without
// windows: point lists (flat-field data, LUT entries, bad pixels), the
// cooler's temperature and humidity texts, the LUT tables and their block
// command, and the bad-pixel list's order.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sensorpanel {

using IntPair = std::pair<int, int>;

// Two decimal numbers around exactly one delimiter, each read as atol reads
// (leading blanks, sign, digits; none gives 0). False for any other count,
// with both outputs 0.
bool SplitIntPair(const std::string& text, const std::string& delimiter, IntPair* pair);

// Flat-field reply: every CR-ended line that holds no "Ok"/"ok"/"OK" and is a
// pair; text after the last CR is ignored.
std::vector<IntPair> ParseFfcReply(const std::string& reply);
// LUT reply: every CR-ended line that is a pair (the marker lines are not).
std::vector<IntPair> ParseLutReply(const std::string& reply);
// Bad-pixel reply: the text after each "=" up to its CR, where it is a pair.
std::vector<IntPair> ParseBadPixelReply(const std::string& reply);

// The value of a "TEMP" or "HMDT" reply, or nothing to show. The text after
// a first comma counts, then the value after ':' or '=' up to the CR;
// humidity without either takes the line less its unit character.
std::optional<double> ParseTecReading(std::string reply, bool humidity);

// A decimal number that is the whole text (blanks may follow), finite and
// within the double's range; false leaves value as it was.
bool ParseDecimal(const std::string& text, double* value);

// The gamma table of n entries: output n (c / n)^gamma, limited to 0 .. n.
std::vector<IntPair> GammaTable(int n, double gamma);
// "WRLT=k,o0,...,o15" in lower-case hex for the 16 outputs of block k.
std::string LutBlockCommand(int block, const std::vector<IntPair>& table);

// The bad-pixel list's order: by column (then row) or by row (then column).
struct BadPixel {
  int nColumn = 0, nRow = 0;
  int nStatus = 0;  // 0 not sent, 1 accepted, -1 refused
};
enum class BadPixelOrder { None = 0, Column = 1, Row = 2 };
void SortBadPixels(std::vector<BadPixel>* list, BadPixelOrder order, bool ascending);

}  // namespace sensorpanel
