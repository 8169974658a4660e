// Interim UDP sockets for builds whose user-mode layer does not provide them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "win32/socket.h"

namespace win32 {
namespace {
bool MakeAddress(const std::string& address, uint16_t port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}
}  // namespace

// When socket() fails, fd_ is -1 and nothing is thrown; IsOpen and the methods test for that
// value.
UdpSocket::UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
UdpSocket::~UdpSocket() {
  if (fd_ >= 0) close(fd_);
}
// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool UdpSocket::Bind(const std::string& address, uint16_t port) {
  sockaddr_in a;
  if (fd_ < 0 || !MakeAddress(address, port, a)) return false;
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  return bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A socket bound to port 0 gets its real port from the kernel, which is why the port is asked
  // for here and not remembered by Bind.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

long UdpSocket::SendTo(const std::string& address, uint16_t port, const void* data, size_t size) {
  sockaddr_in a;
  if (fd_ < 0 || !MakeAddress(address, port, a)) return -1;
  return sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

long UdpSocket::ReceiveFrom(void* buffer, size_t size, DWORD milliseconds, std::string* fromAddress,
                            uint16_t* fromPort) {
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  // poll takes a negative time as "no limit", hence -1 for INFINITE.
  int r = poll(&p, 1, milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds));
  if (r == 0) return 0;
  if (r < 0) return -1;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A datagram longer than size is cut and its rest is lost. The sender's address and port are
  // stored only after a successful read, so a time-out leaves them as they were.
  long n = recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (n >= 0) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    if (fromAddress) *fromAddress = text;
    if (fromPort) *fromPort = ntohs(a.sin_port);
  }
  return n;
}

}  // namespace win32
