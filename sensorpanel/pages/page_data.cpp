/*
 * Turns camera reply text into numbers and builds the data sent back, without touching any window
 * or keeping state between calls. The point-list parsers cut a reply at its CRs or equals signs
 * and pass each piece to SplitIntPair, silently leaving out pieces that are no pair. GammaTable
 * and LutBlockCommand serve the look-up table, the second turning it into commands of 16 outputs
 * each.
 */
#include "page_data.h"

#include <CurveMath.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sensorpanel {

// The second search starts behind the first delimiter, so 12,34 gives 12 and 34 while 1,2,3 is
// refused. An empty side counts as 0: ,5 gives 0 and 5.
bool SplitIntPair(const std::string& text, const std::string& delimiter, IntPair* pair) {
  *pair = {0, 0};
  const size_t at = text.find(delimiter);
  if (text.empty() || delimiter.empty() || at == std::string::npos ||
      text.find(delimiter, at + delimiter.size()) != std::string::npos)
    return false;
  pair->first = static_cast<int>(std::atol(text.substr(0, at).c_str()));
  pair->second = static_cast<int>(std::atol(text.substr(at + delimiter.size()).c_str()));
  return true;
}

namespace {

// The CR-ended lines of a reply, without their CR; what follows the last CR
// is no line.
std::vector<std::string> Lines(const std::string& reply) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t cr; (cr = reply.find('\r', at)) != std::string::npos; at = cr + 1)
    lines.push_back(reply.substr(at, cr - at));
  return lines;
}

bool HoldsOk(const std::string& line) {
  return line.find("Ok") != std::string::npos || line.find("ok") != std::string::npos ||
         line.find("OK") != std::string::npos;
}

}  // namespace

std::vector<IntPair> ParseFfcReply(const std::string& reply) {
  std::vector<IntPair> points;
  IntPair p;
  // The Ok test is needed besides the pair test: a line such as Ok,1 would otherwise read as the
  // pair 0,1.
  for (const std::string& line : Lines(reply))
    if (!HoldsOk(line) && SplitIntPair(line, ",", &p)) points.push_back(p);
  return points;
}

std::vector<IntPair> ParseLutReply(const std::string& reply) {
  std::vector<IntPair> points;
  IntPair p;
  for (const std::string& line : Lines(reply))
    if (SplitIntPair(line, ",", &p)) points.push_back(p);
  return points;
}

// Each pass removes the text through the next equals sign, so the loop must end. From a=3,4 CR
// b=5,6 without a final CR, only 3,4 is returned.
std::vector<IntPair> ParseBadPixelReply(const std::string& reply) {
  std::vector<IntPair> points;
  std::string rest = reply;
  for (;;) {
    const size_t eq = rest.find('=');
    if (eq == std::string::npos) break;
    rest.erase(0, eq + 1);
    const size_t cr = rest.find('\r');
    if (cr == std::string::npos) break;
    IntPair p;
    if (SplitIntPair(rest.substr(0, cr), ",", &p)) points.push_back(p);
  }
  return points;
}

std::optional<double> ParseTecReading(std::string reply, bool humidity) {
  // A comma in first position is not treated as the end of a prefix and stays in the text.
  if (const size_t comma = reply.find(','); comma != std::string::npos && comma > 0)
    reply.erase(0, comma + 1);
  std::string value;
  auto after = [&](size_t mark) {
    const size_t cr = reply.find('\r', mark + 1);
    return cr == std::string::npos ? std::string() : reply.substr(mark + 1, cr - mark - 1);
  };
  // A colon wins over an equals sign. In both cases a missing CR gives an empty value and so no
  // reading.
  if (const size_t colon = reply.find(':'); colon != std::string::npos) {
    value = after(colon);
  } else if (const size_t eq = reply.find('='); eq != std::string::npos) {
    value = after(eq);
  } else if (!humidity) {
    // For humidity the whole line will do: 45% before the CR gives 45. The cr > 0 test keeps cr -
    // 1 from wrapping round.
    return std::nullopt;
  } else if (const size_t cr = reply.find('\r'); cr != std::string::npos && cr > 0) {
    value = reply.substr(0, cr - 1);
  }
  // Blanks inside the value go too, so a sign set apart from its digits still counts.
  value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
  if (value.empty()) return std::nullopt;
  return std::atof(value.c_str());
}

bool ParseDecimal(const std::string& text, double* value) {
  const char* s = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an earlier error would otherwise
  // be taken for this one.
  errno = 0;
  const double v = std::strtod(s, &end);
  // Refuses text without a number, values out of range, and the words inf and nan, which strtod
  // accepts.
  if (end == s || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

std::vector<IntPair> GammaTable(int n, double gamma) {
  // The max keeps a negative n from turning into a huge unsigned size.
  std::vector<QPoint> curve(static_cast<size_t>(std::max(n, 0)));
  applyGammaCurve(curve, gamma, n);  // gamma 0 gives n itself
  std::vector<IntPair> table;
  table.reserve(curve.size());
  for (const QPoint& p : curve) table.emplace_back(p.x(), p.y());
  return table;
}

// Block 2 covers entries 32 to 47. With a table of 40 pairs, the last eight places are filled with
// ffffffff.
std::string LutBlockCommand(int block, const std::vector<IntPair>& table) {
  char part[24];
  std::snprintf(part, sizeof part, "WRLT=%x", static_cast<unsigned>(block));
  std::string command = part;
  for (int i = 0; i < 16; ++i) {
    const size_t at = static_cast<size_t>(block) * 16 + static_cast<size_t>(i);
    std::snprintf(part, sizeof part, ",%x",
                  at < table.size() ? static_cast<unsigned>(table[at].second) : 0xffffffffu);
    command += part;
  }
  return command;
}

void SortBadPixels(std::vector<BadPixel>* list, BadPixelOrder order, bool ascending) {
  if (order == BadPixelOrder::None) return;
  // Descending order swaps the operands instead of negating the result, so equal entries still
  // compare as equal and keep their relative order.
  std::stable_sort(list->begin(), list->end(), [&](const BadPixel& a, const BadPixel& b) {
    const std::pair<int, int> ka = order == BadPixelOrder::Column
                                       ? std::make_pair(a.nColumn, a.nRow)
                                       : std::make_pair(a.nRow, a.nColumn);
    const std::pair<int, int> kb = order == BadPixelOrder::Column
                                       ? std::make_pair(b.nColumn, b.nRow)
                                       : std::make_pair(b.nRow, b.nColumn);
    return ascending ? ka < kb : kb < ka;
  });
}

}  // namespace sensorpanel
