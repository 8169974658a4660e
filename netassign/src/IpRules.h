// The address rules of the IP configuration page, in one place: the checks of
// entered octets, a camera's address status under its adapter, and the
// proposal of a free address in the adapter's subnet.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace netassign {

// Camera status codes of the device tree.
enum CameraStatus {
  kStatusUsable = 0,       // in the adapter's subnet, unique
  kStatusOtherSubnet = 1,  // not in the adapter's subnet
  kStatusHostAddress = 2,  // the adapter's own address
  kStatusDuplicate = 3,    // a later camera under the same adapter has it too
};

// Four decimal octets 0 to 255 separated by dots, nothing else.
std::optional<uint32_t> parseAddress(const QString& text);
QString formatAddress(uint32_t address);
// A subnet mask: ones from the top, then zeros only.
bool isContiguousMask(uint32_t mask);

// The entry rules of the address editor's first and last octets.
bool firstOctetValid(int value);
bool lastOctetValid(int value);
QString firstOctetMessage(int value);
QString lastOctetMessage(int value);

// The adapter's mask, or the /24 mask when the adapter gave none or a broken one.
uint32_t adapterMask(const QString& hostMask);

// The status of a camera at `camera` under an adapter at `host` with the mask
// `hostMask`, before the duplicate test (codes 0, 1 or 2).
int addressStatus(const QString& camera, const QString& host, const QString& hostMask);

// A free address for a camera under the adapter: within the adapter's subnet
// and the /24 block of its address, neither network nor broadcast address, not
// the adapter's and none of `taken`. Up to 255 tries with pick(lo, hi), which
// returns a number from lo to hi; when every try is refused, the last one.
QString freeAddress(const QString& host, const QString& hostMask, const QStringList& taken,
                    const std::function<uint32_t(uint32_t lo, uint32_t hi)>& pick);

// The gateway proposed for an address: the same first three octets, the last
// one 1, or 2 when the address itself ends in 1.
QString derivedGateway(const QString& address);

}  // namespace netassign
