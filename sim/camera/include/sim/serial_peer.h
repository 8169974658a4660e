// The far end of a simulated serial line: a camera's command interpreter
// behind a board's UART, or behind a pty in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sim {

class SerialPeer {
 public:
  using Transmit = std::function<void(const uint8_t* data, size_t length)>;
  virtual ~SerialPeer() = default;
  // Bytes the host sent, in order. Called from the line's thread.
  virtual void Receive(const uint8_t* data, size_t length) = 0;
  // Where the peer sends its bytes back to the host. Set before the first
  // Receive; the peer may call it from any of its own threads.
  virtual void SetTransmit(Transmit transmit) = 0;
  // The line's baud rate changed (the peer may switch with it).
  virtual void SetBaudRate(uint32_t baud) {}
};

}  // namespace sim
