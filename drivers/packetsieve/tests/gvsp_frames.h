// Building and reading the frames of the filter's tests: stream packets of a
// camera, and the resend requests the filter sends.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace packetsieve::test {

struct Endpoints {
  uint32_t hostIp = 0x7F000001, cameraIp = 0x7F000001;  // host order
  uint16_t hostPort = 50010, cameraPort = 50020;        // stream destination and source
  uint8_t hostMac[6] = {}, cameraMac[6] = {};           // frame destination and source
};

inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Get32(const uint8_t* p) { return uint32_t(Get16(p)) << 16 | Get16(p + 2); }

inline uint16_t Checksum(const uint8_t* p, size_t n, uint32_t sum = 0) {
  for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t(p[i] << 8 | p[i + 1]);
  if (n & 1) sum += uint32_t(p[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint16_t(~sum);
}

// An Ethernet/IPv4/UDP frame carrying a stream packet with the given header.
inline std::vector<uint8_t> GvspFrame(const Endpoints& e, uint16_t status, uint16_t block, uint8_t type,
                                      uint32_t packetId, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f(50 + payload.size(), 0);
  std::memcpy(&f[0], e.hostMac, 6);
  std::memcpy(&f[6], e.cameraMac, 6);
  Put16(&f[12], 0x0800);
  f[14] = 0x45;
  Put16(&f[16], uint32_t(f.size() - 14));
  f[22] = 64;
  f[23] = 17;
  uint32_t src = htonl(e.cameraIp), dst = htonl(e.hostIp);
  std::memcpy(&f[26], &src, 4);
  std::memcpy(&f[30], &dst, 4);
  Put16(&f[24], Checksum(&f[14], 20));
  Put16(&f[34], e.cameraPort);
  Put16(&f[36], e.hostPort);
  Put16(&f[38], uint32_t(f.size() - 34));
  Put16(&f[42], status);
  Put16(&f[44], block);
  f[46] = type;
  f[47] = uint8_t(packetId >> 16);
  f[48] = uint8_t(packetId >> 8);
  f[49] = uint8_t(packetId);
  if (!payload.empty()) std::memcpy(f.data() + 50, payload.data(), payload.size());
  return f;
}

// A decoded resend request.
struct Resend {
  uint16_t block;
  uint32_t first, last;
};

inline Resend DecodeResend(const std::vector<uint8_t>& f) {
  return {Get16(&f[52]), Get32(&f[54]), Get32(&f[58])};
}

}  // namespace packetsieve::test
