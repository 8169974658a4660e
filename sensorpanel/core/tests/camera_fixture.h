// A simulated camera on a pty, reachable as a COM port of the user-mode layer.
#pragma once

#include <sim/command_camera.h>
#include <sim/pty_line.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command_service.h"
#include "win32/comm.h"

namespace sensorpanel::test {

inline std::string TypeFile(const std::string& name) {
  return std::string(std::getenv("VORN_SOURCE_DIR")) + "/sim/camera/types/" + name + ".ini";
}

struct PtyCamera {
  PtyCamera(const std::string& typeFile, int comNumber, uint32_t baud = 0)
      : com(comNumber), camera(Load(typeFile, baud)), line(camera) {
    win32::MapComPort(com, line.SlavePath());
  }
  ~PtyCamera() { win32::UnmapComPort(com); }
  std::string Port() const { return "COM" + std::to_string(com); }
  static sim::CameraType Load(const std::string& file, uint32_t baud) {
    sim::CameraType type = *sim::CameraType::Load(file, nullptr);
    if (baud) type.baud = baud;
    return type;
  }
  int com;
  sim::CommandCamera camera;
  sim::PtyLine line;
};

// The window side of the command service, recorded.
struct RecordingService : CCommandService {
  using CCommandService::CCommandService;
  std::string status = "Command";
  std::vector<std::string> boxes;
  int refreshes = 0;
  std::vector<std::pair<std::string, unsigned>> routed;
  void SetStatusLine(const std::string& text) override { status = text; }
  std::string StatusLine() const override { return status; }
  void ShowCancelButton(bool) override {}
  void InformationBox(const std::string& text) override { boxes.push_back(text); }
  void RefreshCameraPages(int) override { ++refreshes; }
  void SendToPage(const std::string& page, unsigned message, const std::string&) override {
    routed.emplace_back(page, message);
  }
};

}  // namespace sensorpanel::test
