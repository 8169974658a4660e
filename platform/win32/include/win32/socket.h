// UDP sockets on the loopback and local networks, for log sinks and their
// listeners.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/base.h"

namespace win32 {

// One datagram socket; closed by the destructor.
class UdpSocket {
 public:
  UdpSocket();
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  // Binds to address:port ("127.0.0.1", port 0 picks one); false on failure.
  bool Bind(const std::string& address, uint16_t port);
  // The bound port, 0 when not bound.
  uint16_t LocalPort() const;
  // Sends one datagram; the bytes sent, or -1.
  long SendTo(const std::string& address, uint16_t port, const void* data, size_t size);
  // Sends each piece as its own datagram, in order, with as few system calls
  // as the platform allows; the number of datagrams sent.
  size_t SendEachTo(const std::string& address, uint16_t port, const std::string_view* pieces,
                    size_t count);
  // Receives one datagram, waiting at most the time given (INFINITE: no
  // limit); the bytes received, 0 on time-out, -1 on failure.
  long ReceiveFrom(void* buffer, size_t size, DWORD milliseconds, std::string* fromAddress = nullptr,
                   uint16_t* fromPort = nullptr);

 private:
  int fd_ = -1;
};

}  // namespace win32
