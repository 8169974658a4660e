// The simulated USB3 Vision cameras of the simulation file's "[u3v]"
// sections: Aravis' fake camera (the registers and description of the
// simulated GigE Vision camera) behind a device interface of the user-mode
// layer (u3v_interface.h), with a firmware store of its own. Keys: serial,
// model (the model name in the camera's memory), flash_bytes (the store's
// size, 16 MiB unless given) and flash_file (where the store is kept and
// found again at the next start; a test reads back what the camera took).
#pragma once

#include <memory>

#include "sim/host/simulation_file.h"
#include "win32/setupapi.h"

namespace sim::host {

class U3vCamera {
 public:
  // The camera `number` (from 0) of the file, its interface registered.
  static std::unique_ptr<U3vCamera> Start(const BoardSpec& desc, unsigned number);
  ~U3vCamera();
  U3vCamera(const U3vCamera&) = delete;
  U3vCamera& operator=(const U3vCamera&) = delete;

  struct State;

 private:
  U3vCamera() = default;
  std::shared_ptr<State> state_;
  win32::DeviceNodeId node_ = 0;
};

}  // namespace sim::host
