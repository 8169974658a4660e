// GigE Vision address operations. Aravis stores persistent IP settings; the
// force-IP command it does not send is written here on the GVCP wire format:
// an 8-byte header (key 0x42, flags, command, length, request id) and the
// 56-byte FORCEIP_CMD payload, broadcast on every IPv4 interface to UDP port
// 3956, answered by FORCEIP_ACK from the camera that owns the MAC address.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>

#include "internal.h"
#include "gvcp.h"

using namespace vornc;

namespace vornc::gvcp {

std::optional<uint64_t> ParseMac(std::string_view text) {
  // Six pairs of hex digits, each separator either a dash or a colon. Compiled once, on the first
  // call.
  static const std::regex pattern("([0-9A-Fa-f]{2})[-:]([0-9A-Fa-f]{2})[-:]([0-9A-Fa-f]{2})[-:]([0-9A-Fa-f]{2})[-:]"
                                  "([0-9A-Fa-f]{2})[-:]([0-9A-Fa-f]{2})");
  std::cmatch m;
  // The view need not end in a zero byte, and the matches point into this copy, so it has to
  // outlive them.
  const std::string s(text);
  if (!std::regex_match(s.c_str(), m, pattern)) return std::nullopt;
  uint64_t mac = 0;
  // The first pair ends up highest: 12 and then 34 make 0x1234 after two rounds, and six pairs
  // fill the low 48 bits.
  for (int i = 1; i <= 6; ++i) mac = (mac << 8) | std::stoul(m[i].str(), nullptr, 16);
  return mac;
}

std::optional<uint32_t> ParseIpv4(std::string_view text) {
  in_addr a{};
  const std::string s(text);
  if (inet_pton(AF_INET, s.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

std::array<uint8_t, kForceIpPacketSize> ForceIpPacket(uint64_t mac, uint32_t ip, uint32_t mask, uint32_t gateway,
                                                      uint16_t requestId) {
  // Starts as zeros, so the reserved bytes between the fields need no writing.
  std::array<uint8_t, kForceIpPacketSize> p{};
  auto put16 = [&](size_t at, uint16_t v) { p[at] = v >> 8; p[at + 1] = v & 0xFF; };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v >> 16); put16(at + 2, v & 0xFFFF); };
  p[0] = 0x42;
  p[1] = kFlagAcknowledge | kFlagBroadcastAck;
  put16(2, kForceIpCommand);
  // The length field leaves out the 8-byte header: 64 - 8 = 56.
  put16(4, kForceIpPacketSize - 8);
  put16(6, requestId);
  // The offsets are the header's 8 plus the place in the payload. The address is split into its
  // upper 2 and lower 4 bytes: 0x010203040506 is written as 0x0102 and 0x03040506.
  put16(8 + 2, static_cast<uint16_t>(mac >> 32));
  put32(8 + 4, static_cast<uint32_t>(mac));
  // Each of the three addresses fills the last 4 bytes of a 16-byte field, hence the steps of 16;
  // the gateway at 52 ends the payload at 56.
  put32(8 + 20, ip);
  put32(8 + 36, mask);
  put32(8 + 52, gateway);
  return p;
}

}  // namespace vornc::gvcp

namespace {

constexpr int kModule = ZUN_MODULE_PORT;
ZUN_STATUS Fail(int code) { return Status(kModule, code); }

// Owns one UDP descriptor and closes it at the end of its life. Moving leaves -1 behind, so a
// vector can relocate its sockets without closing them. Creation can fail, so fd() has to be
// tested before use.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& o) noexcept : fd_(o.fd_), broadcast_(o.broadcast_) { o.fd_ = -1; }
  ~Socket() { if (fd_ >= 0) ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;

 public:
  sockaddr_in broadcast_{};
};

// One socket per IPv4 interface, bound to its address and aimed at its
// broadcast address, so the command leaves through each interface. An
// interface without broadcast (the loopback) reaches only this host, so the
// command goes to its own address there.
std::vector<Socket> InterfaceSockets() {
  std::vector<Socket> sockets;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return sockets;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs lists one entry per address, and some have no address at all. An interface with
    // two IPv4 addresses therefore gets two sockets.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask || !(i->ifa_flags & IFF_UP)) continue;
    const auto* addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
    const auto* mask = reinterpret_cast<sockaddr_in*>(i->ifa_netmask);
    Socket s;
    if (s.fd() < 0) continue;
    const int on = 1;
    // Without this option the system refuses to send to a broadcast address.
    setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = addr->sin_addr;
    // The port is left 0, so the system picks a free one and the answers come back to it.
    if (bind(s.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) continue;
    s.broadcast_.sin_family = AF_INET;
    s.broadcast_.sin_port = htons(vornc::gvcp::kPort);
    const bool broadcast = (i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr;
    // Sets all host bits of the address; both operands are in network order, so no swap is needed.
    // An address byte of 20 under a mask byte of 240 gives 20 | 15 = 31.
    s.broadcast_.sin_addr.s_addr = broadcast ? addr->sin_addr.s_addr | ~mask->sin_addr.s_addr : addr->sin_addr.s_addr;
    sockets.push_back(std::move(s));
  }
  freeifaddrs(list);
  return sockets;
}

uint16_t NextRequestId() {
  static std::atomic<uint16_t> id{0x4000};
  // Counts on across threads. After 0xFFFF the counter wraps to 0, which is skipped, so 1 follows.
  uint16_t v = ++id;
  return v ? v : ++id;  // 0 is not a valid request id
}

}  // namespace

namespace vornc::gvcp {

// Sends one request, without repeats, and waits for its answer. Each way to fail gives an empty
// result, so a caller cannot tell a refusal from silence.
std::optional<uint32_t> ReadRegister(uint32_t ip, uint32_t address, int timeoutMs) {
  Socket s;
  if (s.fd() < 0) return std::nullopt;
  sockaddr_in camera{};
  camera.sin_family = AF_INET;
  camera.sin_port = htons(kPort);
  camera.sin_addr.s_addr = htonl(ip);
  // Connected, so that a closed port is reported at once rather than waited out.
  if (connect(s.fd(), reinterpret_cast<sockaddr*>(&camera), sizeof camera) != 0) return std::nullopt;
  const uint16_t requestId = NextRequestId();
  // The 8-byte header with a payload length of 4, then the register address, highest byte first.
  const uint8_t packet[12] = {0x42, kFlagAcknowledge, kReadRegCommand >> 8, kReadRegCommand & 0xFF, 0, 4,
                              static_cast<uint8_t>(requestId >> 8), static_cast<uint8_t>(requestId),
                              static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  if (send(s.fd(), packet, sizeof packet, 0) != static_cast<ssize_t>(sizeof packet)) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Measured against a fixed deadline, so packets that are skipped below do not prolong the
    // wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{s.fd(), POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    uint8_t ack[16];
    const ssize_t n = recv(s.fd(), ack, sizeof ack, 0);
    if (n < 0) return std::nullopt;  // refused: nothing listens there any more
    if (n < 12) continue;
    const uint16_t status = (ack[0] << 8) | ack[1];
    const uint16_t command = (ack[2] << 8) | ack[3];
    const uint16_t id = (ack[6] << 8) | ack[7];
    // Anything but the answer to this very request is dropped and the wait goes on.
    if (command != kReadRegAck || id != requestId) continue;
    if (status != 0) return std::nullopt;
    // The value comes highest byte first: 0, 0, 1, 2 reads as 258.
    return (uint32_t{ack[8]} << 24) | (uint32_t{ack[9]} << 16) | (uint32_t{ack[10]} << 8) | ack[11];
  }
}

}  // namespace vornc::gvcp

extern "C" {

ZUN_STATUS ZunGigEDevForceIp(const char* mac, const char* ip, const char* mask, const char* gateway) {
  if (!mac || !ip || !mask || !gateway) return Fail(ZUN_ERR_INVALID_PARAMETER);
  const auto macValue = gvcp::ParseMac(mac);
  const auto ipValue = gvcp::ParseIpv4(ip);
  const auto maskValue = gvcp::ParseIpv4(mask);
  // An empty gateway means none and is sent as zeros, while an empty address or mask is an error.
  const auto gatewayValue = gvcp::ParseIpv4(*gateway ? gateway : "0.0.0.0");
  if (!macValue || !ipValue || !maskValue || !gatewayValue) return Fail(ZUN_ERR_INVALID_PARAMETER);
  const uint16_t requestId = NextRequestId();
  const auto packet = gvcp::ForceIpPacket(*macValue, *ipValue, *maskValue, *gatewayValue, requestId);
  std::vector<Socket> sockets = InterfaceSockets();
  if (sockets.empty()) return Fail(ZUN_ERR_PORT_UNAVAILABLE);
  std::vector<pollfd> polls;
  for (Socket& s : sockets) {
    // One packet with one request id goes out on each interface, so an answer on any socket
    // matches. An interface that cannot send is left out, and only if none can does the call fail
    // here.
    if (sendto(s.fd(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&s.broadcast_),
               sizeof s.broadcast_) == static_cast<ssize_t>(packet.size()))
      polls.push_back({s.fd(), POLLIN, 0});
  }
  if (polls.empty()) return Fail(ZUN_ERR_IO);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gvcp::kAckTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Fail(ZUN_ERR_TIMEOUT);
    // After a time-out or an interrupted wait the deadline test above decides whether to go on.
    if (poll(polls.data(), polls.size(), static_cast<int>(left.count())) <= 0) continue;
    for (pollfd& p : polls) {
      if (!(p.revents & POLLIN)) continue;
      uint8_t ack[64];
      const ssize_t n = recv(p.fd, ack, sizeof ack, 0);
      // The 8-byte header is all that is read of the acknowledgement, so no payload is required.
      if (n < 8) continue;
      const uint16_t status = (ack[0] << 8) | ack[1];
      const uint16_t command = (ack[2] << 8) | ack[3];
      const uint16_t id = (ack[6] << 8) | ack[7];
      if (command != gvcp::kForceIpAck || id != requestId) continue;
      // The first matching answer settles the call; a camera that reports an error is not waited
      // for again.
      if (status != 0) return Fail(ZUN_ERR_ACCESS);
      // Aravis opens a device by its id at the address it last found it:
      // it finds the camera at its new one.
      arv_update_device_list();
      return ZUN_OK;
    }
  }
}

ZUN_STATUS ZunGigEDevSetPersistentIpAddress(ZUN_DEVICE device, const char* ip, const char* mask, const char* gateway) {
  if (!device) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!ip || !mask || !gateway) return Fail(ZUN_ERR_INVALID_PARAMETER);
  // Has to come before the cast to a GigE Vision device below, which is valid for no other
  // transport.
  if (device->entry.transport != Transport::GigE) return Fail(ZUN_ERR_INCOMPATIBLE_FEATURE);
  // Parsed only as a check, since Aravis gets the texts themselves. Unlike in ZunGigEDevForceIp,
  // an empty gateway is refused here.
  if (!gvcp::ParseIpv4(ip) || !gvcp::ParseIpv4(mask) || !gvcp::ParseIpv4(gateway)) return Fail(ZUN_ERR_INVALID_PARAMETER);
  Error error;
  arv_gv_device_set_persistent_ip_from_string(ARV_GV_DEVICE(device->device.get()), ip, mask, gateway, error.out());
  return error.Status(kModule);
}

}  // extern "C"
