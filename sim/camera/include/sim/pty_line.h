// Serves a SerialPeer on a pseudo-terminal: the host opens the slave path as
// its serial port; the baud rate it sets there reaches the peer.
#pragma once

#include <sim/serial_peer.h>

#include <atomic>
#include <string>
#include <thread>

namespace sim {

class PtyLine {
 public:
  // Opens the pty and starts serving; throws std::runtime_error on failure.
  explicit PtyLine(SerialPeer& peer);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  const std::string& SlavePath() const { return slave_path_; }

 private:
  void Serve();
  SerialPeer& peer_;
  int master_ = -1;
  int slave_ = -1;              // kept open so the master never sees a hang-up
  std::string slave_path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
