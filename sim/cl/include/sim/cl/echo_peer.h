// A serial peer that sends every byte back: the stand-in camera until a
// camera command interpreter sits behind the board's UART.
#pragma once

#include <mutex>

#include "sim/serial_peer.h"

namespace sim::cl {

class EchoPeer : public SerialPeer {
 public:
  void Receive(const uint8_t* data, size_t length) override {
    Transmit t;
    {
      std::lock_guard g(mutex_);
      t = transmit_;
    }
    if (t) t(data, length);
  }
  void SetTransmit(Transmit transmit) override {
    std::lock_guard g(mutex_);
    transmit_ = std::move(transmit);
  }

 private:
  std::mutex mutex_;
  Transmit transmit_;
};

}  // namespace sim::cl
