// The address rules: the camera statuses under an adapter, the free-address
// proposal and the derived gateway.
#include "IpRules.h"

#include <gtest/gtest.h>

#include <random>

using namespace netassign;

// The host's own address gets its own status even though it also lies in the adapter's subnet.
TEST(IpRules, CameraStatusUnderItsAdapter) {
  struct Case {
    const char *camera, *host, *mask;
    int status;
  };
  for (const Case& c : {Case{"192.168.1.20", "192.168.1.5", "255.255.255.0", kStatusUsable},
                        Case{"192.168.1.20", "10.0.0.5", "255.255.255.0", kStatusOtherSubnet},
                        Case{"192.168.1.5", "192.168.1.5", "255.255.255.0", kStatusHostAddress},
                        Case{"10.0.0.5", "110.0.0.1", "255.255.255.0", kStatusOtherSubnet},
                        Case{"10.0.0.5", "10.0.0.50", "", kStatusUsable},  // no mask: /24
                        Case{"10.0.9.5", "10.0.0.50", "255.255.0.0", kStatusUsable},
                        Case{"192.168.1.200", "192.168.1.5", "255.255.255.128", kStatusOtherSubnet},
                        Case{"", "192.168.1.5", "255.255.255.0", kStatusOtherSubnet}})
    EXPECT_EQ(addressStatus(c.camera, c.host, c.mask), c.status) << c.camera << " " << c.host << " " << c.mask;
}

TEST(IpRules, FreeAddressStaysAHostOfTheAdaptersSubnet) {
  std::mt19937 generator(7);
  auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(generator); };
  struct Case {
    const char *host, *mask;
    uint32_t lo, hi;  // the last octets allowed
  };
  for (const Case& c : {Case{"192.168.1.5", "255.255.255.0", 1, 254}, Case{"10.0.3.7", "255.255.0.0", 1, 254},
                        Case{"192.168.1.70", "255.255.255.192", 65, 126}, Case{"192.168.1.5", "", 1, 254}}) {
    for (int i = 0; i < 300; ++i) {
      const QString a = freeAddress(c.host, c.mask, {"192.168.1.66"}, pick);
      const auto v = parseAddress(a);
      ASSERT_TRUE(v) << c.host;
      EXPECT_EQ(*v >> 8, *parseAddress(c.host) >> 8) << a.toStdString();
      EXPECT_GE(*v & 0xFF, c.lo) << a.toStdString();
      EXPECT_LE(*v & 0xFF, c.hi) << a.toStdString();
      EXPECT_NE(a, c.host);
      EXPECT_NE(a, "192.168.1.66");
    }
  }
  // Every candidate taken: the last try is the answer.
  uint32_t n = 0;
  auto counting = [&](uint32_t lo, uint32_t) { ++n; return lo; };
  EXPECT_EQ(freeAddress("192.168.1.5", "255.255.255.0", {"192.168.1.1"}, counting), "192.168.1.1");
  EXPECT_EQ(n, 255u);
  EXPECT_EQ(freeAddress("bad", "255.255.255.0", {}, pick), "");
}

// The gateway ends in 1, or in 2 when the address itself ends in 1. An empty last octet is
// accepted too.
TEST(IpRules, DerivedGateway) {
  EXPECT_EQ(derivedGateway("192.168.1.77"), "192.168.1.1");
  EXPECT_EQ(derivedGateway("192.168.1.1"), "192.168.1.2");
  EXPECT_EQ(derivedGateway("192.168.1."), "192.168.1.1");
}
