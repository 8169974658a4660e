#include "sim/nlg_host.h"

#include <algorithm>
#include <cstdlib>

#include "sim/host/simulation_file.h"

namespace sim {

std::shared_ptr<NlgBoardSim> NlgBoardHost::Add(NlgBoardConfig config, bool withLocation) {
  auto board = std::make_shared<NlgBoardSim>(config);
  std::optional<std::string> location;
  if (withLocation) location = config.location;
  driver_.AddBoard(std::make_shared<NlgBackend>(board), config.description, location);
  // The backend and this list share ownership of one board, so callers can steer the board the
  // driver serves.
  boards_.push_back(board);
  return board;
}

namespace {
// One camera setting; false for a key that is not one.
bool SetCamera(NlgCameraConfig& c, const std::string& key, const std::string& value) {
  char* end = nullptr;
  double v = std::strtod(value.c_str(), &end);
  // Keys of the whole board, such as "description", also arrive here; the false they yield is
  // ignored by NlgConfigOf.
  if (end == value.c_str()) return false;
  if (key == "width") c.width = static_cast<uint32_t>(v);
  else if (key == "height") c.height = static_cast<uint32_t>(v);
  else if (key == "fps") c.frameRate = v;
  else if (key == "present") c.present = v != 0;
  else if (key == "bits") c.bits = static_cast<uint32_t>(std::clamp(v, 8.0, 16.0));
  else return false;
  return true;
}
}  // namespace

NlgBoardConfig NlgConfigOf(const host::BoardSpec& d) {
  NlgBoardConfig b;
  b.firmwareWord = static_cast<uint32_t>(d.Number("firmware_word", b.firmwareWord));
  b.description = d.Get("description", b.description);
  b.location = d.Get("location", b.location);
  b.flashFile = d.Get("flash_file", b.flashFile);
  b.flashFaults = FlashFaultsOf(d);
  b.storedConfig = d.FileContents("stored_config");
  // "masters = 9" gives four links, 0 gives one.
  b.masters.assign(std::clamp<uint32_t>(static_cast<uint32_t>(d.Number("masters", 1)), 1, 4), {});
  // Plain keys set every link; "masterN.key" one link and wins over the plain key.
  for (const auto& [key, value] : d.settings)
    if (key.rfind("master", 0) != 0)
      for (auto& c : b.masters) SetCamera(c, key, value);
  // A second pass, so the order of the lines doesn't matter: "masters" itself is skipped by both.
  for (const auto& [key, value] : d.settings)
    if (key.rfind("master", 0) == 0 && key.size() > 8 && key[7] == '.') {
      // "master1.width" gives link 1 and key "width"; a character below '0' wraps to a huge number
      // and fails the range check.
      uint32_t m = static_cast<uint32_t>(key[6] - '0');
      if (m < b.masters.size()) SetCamera(b.masters[m], key.substr(8), value);
    }
  return b;
}

std::vector<NlgBoardConfig> ParseNlgSimulation(const std::string& text) {
  std::vector<NlgBoardConfig> boards;
  for (const host::BoardSpec& d : host::ParseSimulation(text))
    if (d.kind == "nlg") boards.push_back(NlgConfigOf(d));
  return boards;
}

std::unique_ptr<kernel::BusDevice> MakeNlgBusBoard(const host::BoardSpec& section) {
  NlgBoardConfig config = NlgConfigOf(section);
  auto backend = std::make_shared<NlgBackend>(std::make_shared<NlgBoardSim>(config));
  return std::make_unique<standin::PcieBusBoard>(std::move(backend), config.description, config.location);
}

kernel::NTSTATUS NlgStandinEntry(std::unique_ptr<kernel::Driver>* driver) {
  return standin::DriverEntry("Nlgstandin", kNlgInterfaceGuid, driver);
}

}  // namespace sim
