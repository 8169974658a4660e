/*
 * Connects simulated boards to the driver side and creates them from simulation files. A section
 * of the file becomes a board configuration, which becomes a board wrapped in a backend; the
 * backend then goes to the host's driver or to a bus device.
 */
#include "sim/cxp_host.h"

#include <algorithm>

#include "sim/host/simulation_file.h"

namespace sim {

// Depends on the model byte alone, not on the number of links configured; models not named here
// have 4 ports.
uint32_t CxpBackend::PortCount() const {
  uint8_t m = board_->Config().model;
  return (m == 0xC0 || m == 0x82) ? 2 : m == 0x02 ? 8 : 4;
}

// The backend given to the driver and the boards_ list share one board, so the caller can act
// through the returned pointer on the very board the driver uses.
std::shared_ptr<CxpBoardSim> CxpBoardHost::Add(CxpBoardConfig config, bool withLocation) {
  auto board = std::make_shared<CxpBoardSim>(config);
  std::optional<std::string> location;
  if (withLocation) location = config.location;
  driver_.AddBoard(std::make_shared<CxpBackend>(board), config.description, location);
  boards_.push_back(board);
  return board;
}

CxpBoardConfig CxpConfigOf(const host::BoardSpec& d) {
  CxpBoardConfig b;
  // Each fallback is the field's current default, so a key left out of the section changes
  // nothing.
  auto u = [&](const char* key, uint32_t fallback) { return static_cast<uint32_t>(d.Number(key, fallback)); };
  b.model = static_cast<uint8_t>(u("model", b.model));
  b.firmwareType = static_cast<uint8_t>(u("firmware_type", b.firmwareType));
  b.revision = static_cast<uint8_t>(u("revision", b.revision));
  b.revision2 = static_cast<uint8_t>(u("revision2", b.revision2));
  b.smallDdr = u("small_ddr", b.smallDdr) != 0;
  b.flashFile = d.Get("flash_file", b.flashFile);
  b.flashFaults = FlashFaultsOf(d);
  b.storedConfig = d.FileContents("stored_config");
  b.noCameraIds = u("fault.no_camera_ids", 0) != 0;
  b.lostConfiguration = u("fault.lost_configuration", 0) != 0;
  b.description = d.Get("description", b.description);
  b.location = d.Get("location", b.location);
  CxpCameraConfig camera;
  camera.width = u("width", camera.width);
  camera.height = u("height", camera.height);
  camera.bytesPerPixel = u("bytes_per_pixel", camera.bytesPerPixel);
  camera.bits = std::clamp<uint32_t>(u("bits", camera.bits), 8, 16);
  camera.frameRate = d.Number("fps", camera.frameRate);
  camera.centralLine = u("central_line", camera.centralLine) != 0;
  camera.model = d.Get("camera_model", camera.model);
  // The camera is copied into every link, so it must be complete by now. A link count of 0 is
  // raised to 1.
  b.links.assign(std::max<uint32_t>(u("links", 1), 1), camera);
  return b;
}

std::vector<CxpBoardConfig> ParseCxpSimulation(const std::string& text) {
  std::vector<CxpBoardConfig> boards;
  // Sections of other kinds are skipped, and the boards keep the order of the file.
  for (const host::BoardSpec& d : host::ParseSimulation(text))
    if (d.kind == "cxp") boards.push_back(CxpConfigOf(d));
  return boards;
}

std::unique_ptr<kernel::BusDevice> MakeCxpBusBoard(const host::BoardSpec& section) {
  CxpBoardConfig config = CxpConfigOf(section);
  auto backend = std::make_shared<CxpBackend>(std::make_shared<CxpBoardSim>(config));
  return std::make_unique<standin::PcieBusBoard>(std::move(backend), config.description, config.location);
}

kernel::NTSTATUS CxpStandinEntry(std::unique_ptr<kernel::Driver>* driver) {
  return standin::DriverEntry("Cxpstandin", kCxpInterfaceGuid, driver);
}

}  // namespace sim
