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
inline constexpr uint16_t kReadRegCommand = 0x0080;
inline constexpr uint16_t kReadRegAck = 0x0081;

// "00-11-22-33-44-55" (or with colons) to the 48-bit value.
std::optional<uint64_t> ParseMac(std::string_view text);
// Dotted IPv4 to the host-order value.
std::optional<uint32_t> ParseIpv4(std::string_view text);
std::array<uint8_t, kForceIpPacketSize> ForceIpPacket(uint64_t mac, uint32_t ip, uint32_t mask, uint32_t gateway,
                                                      uint16_t requestId);
// One READREG_CMD of a 32-bit register, sent to the camera at `ip` (host
// order) from a socket of its own and answered within `timeoutMs`: the
// library's own control check, apart from the device's control channel.
std::optional<uint32_t> ReadRegister(uint32_t ip, uint32_t address, int timeoutMs);

}  // namespace vornc::gvcp
