#include "sim/nlg_host.h"

#include <algorithm>
#include <sstream>

namespace sim {

std::shared_ptr<NlgBoardSim> NlgBoardHost::Add(NlgBoardConfig config, bool withLocation) {
  auto board = std::make_shared<NlgBoardSim>(config);
  std::optional<std::string> location;
  if (withLocation) location = config.location;
  driver_.AddBoard(std::make_shared<NlgBackend>(board), config.description, location);
  boards_.push_back(board);
  return board;
}

namespace {
std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(" \t\r"));
  s.erase(s.find_last_not_of(" \t\r") + 1);
  return s;
}

// One camera setting; false for a key that is not one.
bool SetCamera(NlgCameraConfig& c, const std::string& key, const std::string& value) {
  if (key == "width") c.width = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
  else if (key == "height") c.height = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
  else if (key == "fps") c.frameRate = std::stod(value);
  else if (key == "present") c.present = std::stoul(value, nullptr, 0) != 0;
  else return false;
  return true;
}
}  // namespace

std::vector<NlgBoardConfig> ParseNlgSimulation(const std::string& text) {
  struct Section {
    NlgBoardConfig board;
    uint32_t masters = 1;
    std::vector<std::pair<std::string, std::string>> camera;  // in file order
  };
  std::vector<Section> sections;
  std::istringstream in(text);
  std::string line;
  bool inNlg = false;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      inNlg = line == "[nlg]";
      if (inNlg) sections.emplace_back();
      continue;
    }
    auto eq = line.find('=');
    if (!inNlg || eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    auto& s = sections.back();
    if (key == "masters") s.masters = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
    else if (key == "firmware_word") s.board.firmwareWord = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
    else if (key == "description") s.board.description = value;
    else if (key == "location") s.board.location = value;
    else if (key == "flash_file") s.board.flashFile = value;
    else s.camera.emplace_back(key, value);
  }
  std::vector<NlgBoardConfig> boards;
  for (auto& s : sections) {
    s.board.masters.assign(std::clamp<uint32_t>(s.masters, 1, 4), {});
    // Plain keys set every link, "masterN.key" one link; later lines win.
    for (auto& [key, value] : s.camera) {
      if (key.rfind("master", 0) == 0 && key.size() > 8 && key[7] == '.') {
        uint32_t m = static_cast<uint32_t>(key[6] - '0');
        if (m < s.board.masters.size()) SetCamera(s.board.masters[m], key.substr(8), value);
      } else {
        for (auto& c : s.board.masters) SetCamera(c, key, value);
      }
    }
    boards.push_back(std::move(s.board));
  }
  return boards;
}

}  // namespace sim
