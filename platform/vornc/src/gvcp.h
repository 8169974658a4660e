// The GigE Vision control protocol pieces the library writes itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vornc::gvcp {

inline constexpr uint16_t kPort = 3956;
inline constexpr uint16_t kForceIpCommand = 0x0004;
inline constexpr uint16_t kForceIpAck = 0x0005;
inline constexpr uint8_t kFlagAcknowledge = 0x01;
inline constexpr uint8_t kFlagBroadcastAck = 0x10;
inline constexpr size_t kForceIpPacketSize = 8 + 56;
inline constexpr int kAckTimeoutMs = 500;

// "00-11-22-33-44-55" (or with colons) to the 48-bit value.
std::optional<uint64_t> ParseMac(std::string_view text);
// Dotted IPv4 to the host-order value.
std::optional<uint32_t> ParseIpv4(std::string_view text);
std::array<uint8_t, kForceIpPacketSize> ForceIpPacket(uint64_t mac, uint32_t ip, uint32_t mask, uint32_t gateway,
                                                      uint16_t requestId);

}  // namespace vornc::gvcp
