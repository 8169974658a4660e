// The simulated GigE Vision camera of the simulation file's "[gige]" section:
// Aravis' fake camera, served by one process of the machine. With "namespace"
// it sits on "interface" inside that network namespace (the installation
// step makes it: a veth pair whose other end is the host's adapter), with the
// interface's address and MAC, and answers the force-IP command by taking
// the address on its interface. Without the namespace (no right to make it)
// it sits on the loopback, at the host's own address, which cannot be changed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
  bool StartInNamespace(const std::string& ns, const std::string& interface, const std::string& serial);
  void Serve(int nsFd, std::string interface, std::string serial);

  int lock_ = -1;  // the lock file that makes this process the camera's one owner
  int namespaceLock_ = -1;  // the camera's namespace, locked by its one server on the machine
  ArvGvFakeCamera* camera_ = nullptr;
  // The camera's own thread inside its namespace, when it has one.
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex lock_state_;
  std::condition_variable started_;
  int state_ = 0;  // 0 starting, 1 running, 2 no namespace or interface, -1 failed
};

}  // namespace sim::host
