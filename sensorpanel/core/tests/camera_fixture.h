// A simulated camera on a pty, reachable as a COM port of the user-mode layer.
#pragma once

#include <sim/command_camera.h>
#include <sim/pty_line.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "win32/comm.h"

namespace sensorpanel::test {

inline std::string TypeFile(const std::string& name) {
  return std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/camera/types/" + name + ".ini";
}

struct PtyCamera {
  PtyCamera(const std::string& typeFile, int comNumber, uint32_t baud = 0)
      : PtyCamera(Load(typeFile, baud), comNumber) {}
  PtyCamera(sim::CameraType type, int comNumber) : com(comNumber), camera(std::move(type)), line(camera) {
    win32::MapComPort(com, line.SlavePath());
  }
  // Runs before the members are destroyed, so the COM name is gone before the pty it maps to.
  ~PtyCamera() { win32::UnmapComPort(com); }
  std::string Port() const { return "COM" + std::to_string(com); }
  static sim::CameraType Load(const std::string& file, uint32_t baud) {
    sim::CameraType type = *sim::CameraType::Load(file, nullptr);
    // Zero keeps the rate the type file gives; 115200, say, replaces it.
    if (baud) type.baud = baud;
    return type;
  }
  int com;
  // The line is constructed from the camera, so the camera must be declared before it; destruction
  // runs the other way round.
  sim::CommandCamera camera;
  sim::PtyLine line;
};

}  // namespace sensorpanel::test
