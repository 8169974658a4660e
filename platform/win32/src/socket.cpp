/*
 * Wraps an IPv4 datagram socket in an object that owns its descriptor. A descriptor of -1 stands
 * for a socket that could not be created or was moved from, and the methods then report failure
 * instead of calling the system. Addresses pass as dotted text and ports in host byte order;
 * conversion happens at the system calls.
 */
#include "win32/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace win32 {

namespace {
// Accepts numeric IPv4 text only, with no name lookup; inet_pton returns 1 just for a valid
// address.
bool Address(const std::string& address, uint16_t port, sockaddr_in* out) {
  *out = {};
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  return ::inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}
}  // namespace

UdpSocket::UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}
// Clearing the source keeps its destructor from closing the descriptor that now belongs here.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool UdpSocket::Bind(const std::string& address, uint16_t port) {
  sockaddr_in a;
  if (fd_ < 0 || !Address(address, port, &a)) return false;
  // With port 0 the kernel picks a free port, which LocalPort then tells.
  return ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

long UdpSocket::SendTo(const std::string& address, uint16_t port, const void* data, size_t size) {
  sockaddr_in a;
  if (fd_ < 0 || !Address(address, port, &a)) return -1;
  return ::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

size_t UdpSocket::SendEachTo(const std::string& address, uint16_t port,
                             const std::string_view* pieces, size_t count) {
  sockaddr_in a;
  if (fd_ < 0 || count == 0 || !Address(address, port, &a)) return 0;
  // Sized in advance and not resized afterwards, because the messages keep pointers to these
  // elements and to the address.
  std::vector<iovec> vectors(count);
  std::vector<mmsghdr> messages(count);
  for (size_t i = 0; i < count; ++i) {
    vectors[i] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
    messages[i] = {};
    messages[i].msg_hdr.msg_name = &a;
    messages[i].msg_hdr.msg_namelen = sizeof a;
    messages[i].msg_hdr.msg_iov = &vectors[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  size_t done = 0, sent = 0;
  // One call may send only part of the batch. Of 5 pieces, a call returning 2, then a failure,
  // then a call returning 2 ends with done = 5 and sent = 4.
  while (done < count) {
    int n = ::sendmmsg(fd_, messages.data() + done, static_cast<unsigned>(count - done), 0);
    if (n < 0 && errno == EINTR) continue;
    // A datagram the kernel refuses is skipped, as a failed single send would be.
    done += n > 0 ? static_cast<size_t>(n) : 1;
    sent += n > 0 ? static_cast<size_t>(n) : 0;
  }
  return sent;
}

long UdpSocket::ReceiveFrom(void* buffer, size_t size, DWORD milliseconds, std::string* fromAddress,
                            uint16_t* fromPort) {
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    // A negative timeout makes poll wait without limit.
    r = ::poll(&p, 1, milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds));
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  // A timeout returns 0 and leaves the sender outputs alone. An empty datagram also returns 0, but
  // fills them in.
  if (r == 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A datagram longer than the buffer is cut to size and its remainder is lost.
  long n = ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (n >= 0) {
    char text[INET_ADDRSTRLEN] = {};
    if (fromAddress) *fromAddress = ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text) ? text : "";
    if (fromPort) *fromPort = ntohs(a.sin_port);
  }
  return n;
}

}  // namespace win32
