// Aravis' fake GigE Vision camera on the machine's loopback, for the
// simulation file's "[gige]" section (interface, serial). One process of the
// machine serves it: the first to take the camera's lock file; the others find
// it on the network like any camera. A process in a network namespace of its
// own (a test with a loopback and a fake camera of its own) does not start it.
#include "sim/host/gige_camera.h"

// The layer first: glib defines TRUE and FALSE as macros.
#include "win32/base.h"

#include <arv.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace sim::host {

namespace {

bool OnMachineNetwork() {
  struct stat self {}, machine {};
  if (stat("/proc/self/ns/net", &self) != 0 || stat("/proc/1/ns/net", &machine) != 0) return true;
  return self.st_ino == machine.st_ino && self.st_dev == machine.st_dev;
}

}  // namespace

GigeCamera::~GigeCamera() {
  if (camera_) g_object_unref(camera_);
  if (lock_ >= 0) close(lock_);
}

std::unique_ptr<GigeCamera> GigeCamera::Start(const BoardSpec& desc) {
  if (!OnMachineNetwork()) return nullptr;
  const std::string interface = desc.Get("interface", "lo"), serial = desc.Get("serial", "VORNSIM01");
  auto served = std::unique_ptr<GigeCamera>(new GigeCamera);
  const std::string lock = win32::RuntimeDirectory() + "/gige-" + serial + ".lock";
  served->lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (served->lock_ < 0 || flock(served->lock_, LOCK_EX | LOCK_NB) != 0) return nullptr;  // another process serves it
  served->camera_ = arv_gv_fake_camera_new(interface.c_str(), serial.c_str());
  if (!served->camera_ || !arv_gv_fake_camera_is_running(served->camera_)) {
    std::fprintf(stderr,
                 "device host: the simulated GigE Vision camera %s did not start on %s "
                 "(GigE Vision port 3956 is taken by another program)\n",
                 serial.c_str(), interface.c_str());
    return nullptr;
  }
  return served;
}

}  // namespace sim::host
