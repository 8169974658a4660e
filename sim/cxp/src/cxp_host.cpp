#include "sim/cxp_host.h"

#include <sstream>

namespace sim {

uint32_t CxpBackend::PortCount() const {
  uint8_t m = board_->Config().model;
  return (m == 0xC0 || m == 0x82) ? 2 : m == 0x02 ? 8 : 4;
}

std::shared_ptr<CxpBoardSim> CxpBoardHost::Add(CxpBoardConfig config, bool withLocation) {
  auto board = std::make_shared<CxpBoardSim>(config);
  std::optional<std::string> location;
  if (withLocation) location = config.location;
  driver_.AddBoard(std::make_shared<CxpBackend>(board), config.description, location);
  boards_.push_back(board);
  return board;
}

std::vector<CxpBoardConfig> ParseCxpSimulation(const std::string& text) {
  std::vector<CxpBoardConfig> boards;
  std::istringstream in(text);
  std::string line;
  bool inCxp = false;
  uint32_t links = 1;
  CxpCameraConfig camera;
  auto finish = [&] {
    if (!inCxp) return;
    boards.back().links.assign(std::max<uint32_t>(links, 1), camera);
  };
  while (std::getline(in, line)) {
    auto hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t\r"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    line = trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      finish();
      inCxp = line == "[cxp]";
      if (inCxp) {
        boards.emplace_back();
        links = 1;
        camera = {};
      }
      continue;
    }
    if (!inCxp) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    auto num = [&] { return static_cast<uint32_t>(std::stoul(value, nullptr, 0)); };
    auto& b = boards.back();
    if (key == "model") b.model = static_cast<uint8_t>(num());
    else if (key == "firmware_type") b.firmwareType = static_cast<uint8_t>(num());
    else if (key == "revision") b.revision = static_cast<uint8_t>(num());
    else if (key == "small_ddr") b.smallDdr = num() != 0;
    else if (key == "links") links = num();
    else if (key == "width") camera.width = num();
    else if (key == "height") camera.height = num();
    else if (key == "bytes_per_pixel") camera.bytesPerPixel = num();
    else if (key == "fps") camera.frameRate = std::stod(value);
    else if (key == "central_line") camera.centralLine = num() != 0;
    else if (key == "flash_file") b.flashFile = value;
    else if (key == "description") b.description = value;
    else if (key == "location") b.location = value;
  }
  finish();
  return boards;
}

}  // namespace sim
