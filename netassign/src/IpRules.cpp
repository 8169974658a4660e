/*
 * Turns dotted address text into 32-bit numbers with the first octet on top, so that subnet tests,
 * status codes and address proposals become mask and range arithmetic. Both addressStatus and
 * freeAddress take their mask from adapterMask, so they agree on which subnet an adapter has.
 * Nothing is kept between calls; the choice of numbers comes in through the caller's pick.
 */
#include "IpRules.h"

#include <QRegularExpression>

namespace netassign {

std::optional<uint32_t> parseAddress(const QString& text) {
  static const QRegularExpression dotted("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$");
  const QRegularExpressionMatch m = dotted.match(text);
  if (!m.hasMatch()) return std::nullopt;
  uint32_t address = 0;
  for (int i = 1; i <= 4; ++i) {
    const int octet = m.captured(i).toInt();
    if (octet > 255) return std::nullopt;
    address = address << 8 | static_cast<uint32_t>(octet);
  }
  return address;
}

QString formatAddress(uint32_t a) {
  return QString("%1.%2.%3.%4").arg(a >> 24).arg(a >> 16 & 0xFF).arg(a >> 8 & 0xFF).arg(a & 0xFF);
}

bool isContiguousMask(uint32_t mask) { return (~mask & (~mask + 1)) == 0; }

bool firstOctetValid(int v) { return v >= 1 && v <= 223 && v != 127; }
bool lastOctetValid(int v) { return v > 0 && v < 255; }

QString firstOctetMessage(int v) {
  return QString("%1 is not a valid value, make a value between 1 and 223 and not equal to 127 !").arg(v);
}
QString lastOctetMessage(int v) { return QString("%1 is not a valid value, make a value between 0 and 255 !").arg(v); }

uint32_t adapterMask(const QString& hostMask) {
  const auto m = parseAddress(hostMask);
  return m && *m != 0 && isContiguousMask(*m) ? *m : 0xFFFFFF00u;
}

int addressStatus(const QString& camera, const QString& host, const QString& hostMask) {
  const auto c = parseAddress(camera), h = parseAddress(host);
  const uint32_t m = adapterMask(hostMask);
  if (!c || !h || (*c & m) != (*h & m)) return kStatusOtherSubnet;
  return *c == *h ? kStatusHostAddress : kStatusUsable;
}

QString freeAddress(const QString& host, const QString& hostMask, const QStringList& taken,
                    const std::function<uint32_t(uint32_t, uint32_t)>& pick) {
  const auto h = parseAddress(host);
  if (!h) return {};
  const uint32_t m = adapterMask(hostMask);
  const uint32_t block = *h & 0xFFFFFF00u;
  // Hosts of the subnet that share the adapter's first three octets.
  const uint32_t lo = std::max((*h & m) + 1, block + 1);
  const uint32_t hi = std::min((*h | ~m) - 1, block + 254);
  if (lo > hi) return {};
  QString candidate;
  for (int attempt = 0; attempt < 255; ++attempt) {
    const uint32_t a = pick(lo, hi);
    candidate = formatAddress(a);
    if (a != *h && !taken.contains(candidate)) break;
  }
  return candidate;
}

QString derivedGateway(const QString& address) {
  QStringList octets = address.split('.');
  if (octets.size() != 4) return address;
  octets[3] = octets[3].toInt() == 1 ? "2" : "1";
  return octets.join('.');
}

}  // namespace netassign
