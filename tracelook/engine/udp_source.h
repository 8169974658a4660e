// A log source fed by the library's log datagrams: every datagram that
// reaches the bound local port is one or more log lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "log_source.h"
#include "win32/socket.h"

namespace tracelook {

inline constexpr uint16_t kLogDatagramPort = 37877;

class UdpLogSource final : public PassiveLogSource {
 public:
  // Binds 127.0.0.1:port (0 picks a free port); a port that cannot be bound
  // leaves the source ended with a message of its own.
  UdpLogSource(ILineBuffer& buffer, HighResolutionTimer& timer, uint16_t port = kLogDatagramPort);
  ~UdpLogSource() override;

  uint16_t Port() const { return socket_.LocalPort(); }
  void Abort() override;

 private:
  void Receive();

  win32::UdpSocket socket_;
  std::atomic<bool> stop_{false};
  std::thread receiver_;
};

}  // namespace tracelook
