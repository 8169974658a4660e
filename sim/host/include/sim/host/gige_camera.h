// The simulated GigE Vision camera of the simulation file's "[gige]" section:
// Aravis' fake camera on the loopback, served by one process of the machine.
#pragma once

#include <memory>
#include <string>

#include "sim/host/simulation_file.h"

typedef struct _ArvGvFakeCamera ArvGvFakeCamera;

namespace sim::host {

class GigeCamera {
 public:
  // The camera, served by this process until the object goes; null when
  // another process serves it, when the process has a network of its own,
  // or when the port is taken (said on standard error).
  static std::unique_ptr<GigeCamera> Start(const BoardSpec& desc);
  ~GigeCamera();
  GigeCamera(const GigeCamera&) = delete;
  GigeCamera& operator=(const GigeCamera&) = delete;

 private:
  GigeCamera() = default;
  int lock_ = -1;  // the lock file that makes this process the camera's one owner
  ArvGvFakeCamera* camera_ = nullptr;
};

}  // namespace sim::host
