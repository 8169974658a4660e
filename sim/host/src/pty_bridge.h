// Exposes a COM port user device as a pseudo-terminal, so serial programs
// that know nothing of this system's layer can talk to the same port. While
// a program holds the pty's slave, the bridge holds the COM port: bytes go
// both ways, and the rate and line settings made on the pty become the
// port's requests.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kernel/io.h"

namespace sim::host {

class PtyBridge {
 public:
  // Creates the pty and its link; serving starts at once.
  PtyBridge(std::shared_ptr<kernel::DeviceObject> userDevice, const std::string& linkPath);
  ~PtyBridge();
  PtyBridge(const PtyBridge&) = delete;
  PtyBridge& operator=(const PtyBridge&) = delete;
  bool Ok() const { return master_ >= 0; }

 private:
  void Serve();
  bool Open();
  void Close();
  void FollowSettings();
  kernel::NTSTATUS Send(kernel::MajorFunction major, uint32_t code, const void* in,
                        uint32_t inLength, void* out, uint32_t outLength, uint32_t* count);

  std::shared_ptr<kernel::DeviceObject> device_;
  std::shared_ptr<kernel::File> file_;
  std::string link_;
  int master_ = -1;
  int lock_ = -1;
  uint32_t baud_ = 0;
  uint32_t line_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim::host
