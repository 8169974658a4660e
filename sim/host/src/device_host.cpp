#include "sim/host/device_host.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "sim/cl/board.h"
#include "sim/cl/echo_peer.h"
#include "sim/command_camera.h"
#include "sim/cxp_host.h"
#include "sim/nlg_host.h"
#include "tarseldrv/tarseldrv.h"
#include "win32/file.h"

#ifndef VORN_CAMERA_TYPES_DIR
#define VORN_CAMERA_TYPES_DIR ""
#endif

namespace sim::host {

namespace {
// "echo", "none", or "camera:<type>[:<model>]" with a type file of
// sim/camera/types (and another model text of its family); a camera appends
// every command line it receives to `log` when one is named.
std::shared_ptr<SerialPeer> MakePeer(const std::string& serial, const std::string& log) {
  if (serial == "echo") return std::make_shared<cl::EchoPeer>();
  if (serial.rfind("camera:", 0) == 0) {
    std::string name = serial.substr(7), model;
    if (size_t colon = name.find(':'); colon != std::string::npos) {
      model = name.substr(colon + 1);
      name.resize(colon);
    }
    std::string error;
    auto type = CameraType::Load(std::string(VORN_CAMERA_TYPES_DIR) + "/" + name + ".ini", &error);
    if (!type) return nullptr;
    if (!model.empty()) type->type = model;
    auto camera = std::make_shared<CommandCamera>(*type);
    if (!log.empty()) camera->SetLogFile(log);
    return camera;
  }
  return nullptr;
}

std::unique_ptr<kernel::BusDevice> MakeClBoard(const BoardSpec& desc) {
  cl::BoardConfig c;
  c.ports = static_cast<uint32_t>(desc.Number("ports", 1));
  for (int p = 0; p < 2; ++p) {
    auto num = [&](const std::string& key, double fallback) {
      return desc.Number("port" + std::to_string(p) + "." + key, desc.Number(key, fallback));
    };
    cl::CameraConfig& cam = c.camera[p];
    cam.width = static_cast<uint32_t>(num("width", cam.width));
    cam.height = static_cast<uint32_t>(num("height", cam.height));
    cam.pixelBytes = static_cast<uint32_t>(num("pixel_bytes", cam.pixelBytes));
    cam.taps = static_cast<uint32_t>(num("taps", cam.taps));
    cam.fps = num("fps", cam.fps);
    cam.pixelClockMHz = num("pixel_clock_mhz", cam.pixelClockMHz);
    cam.bits = static_cast<uint32_t>(std::clamp(num("bits", cam.bits), 8.0, 16.0));
  }
  c.faults.allOnes = desc.Number("fault.all_ones", 0) != 0;
  c.faults.deadRegisters = desc.Number("fault.dead_registers", 0) != 0;
  c.faults.narrowLink = desc.Number("fault.narrow_link", 0) != 0;
  c.faults.missedTransfers = static_cast<uint32_t>(desc.Number("fault.missed_transfers", 0));
  c.faults.stalledCamera = desc.Number("fault.stalled_camera", 0) != 0;
  c.faults.wrongDriverVersion = desc.Number("fault.wrong_driver_version", 0) != 0;
  c.accessGapMicroseconds = static_cast<uint32_t>(desc.Number("access_gap_us", 0));
  c.location = desc.Get("location", c.location);
  c.firmwareVersion = static_cast<uint32_t>(desc.Number("firmware_version", 0));
  c.flashFile = desc.Get("flash_file", "");
  c.flashFaults = FlashFaultsOf(desc);
  std::array<std::shared_ptr<SerialPeer>, 2> peers;
  for (int p = 0; p < 2; ++p) {
    const std::string port = "port" + std::to_string(p) + ".";
    peers[p] = MakePeer(desc.Get(port + "serial", desc.Get("serial", "echo")), desc.Get(port + "serial_log"));
  }
  return std::make_unique<cl::Board>(c, peers);
}

// Board kinds: name, driver, factory, and whether the board's flash holds
// what a user set (its links' stored configuration), so that it outlives the
// program. One line per kind.
struct Kind {
  const char* name;
  const char* driver;
  std::unique_ptr<kernel::BusDevice> (*make)(const BoardSpec&);
  bool keepsFlash;
};
constexpr Kind kKinds[] = {
    {"cl", "Tarseldrv", MakeClBoard, false},
    {"cxp", "Cxpstandin", MakeCxpBusBoard, true},
    {"nlg", "Nlgstandin", MakeNlgBusBoard, true},
};

const Kind* KindOf(const std::string& name) {
  for (const Kind& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

// A board that keeps its flash and names no flash_file keeps it in the data
// folder, one file per board of the simulation file ("<file>-<kind><n>.flash",
// n counting the boards of its kind); without a data folder, in memory only.
void KeepFlashInDataFolder(BoardSpec& desc, const std::string& simulation, unsigned index) {
  const Kind* kind = KindOf(desc.kind);
  if (!kind || !kind->keepsFlash || !desc.Get("flash_file").empty()) return;
  const std::string data = win32::DataDirectory();
  if (data.empty()) return;
  const std::filesystem::path folder = std::filesystem::path(data) / "Simulation";
  std::error_code ec;  // another program may create it at the same time
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return;
  const std::string stem = std::filesystem::path(simulation).stem().string();
  desc.settings["flash_file"] = (folder / (stem + "-" + desc.kind + std::to_string(index) + ".flash")).string();
}

// Drivers the host can load, by name.
struct DriverEntryRow {
  const char* name;
  kernel::NTSTATUS (*entry)(std::unique_ptr<kernel::Driver>*);
};
constexpr DriverEntryRow kDrivers[] = {
    {"Tarseldrv", tarseldrv::DriverEntry},
    {"Cxpstandin", CxpStandinEntry},
    {"Nlgstandin", NlgStandinEntry},
};
}  // namespace

DeviceHost& DeviceHost::Instance() {
  static DeviceHost* host = new DeviceHost;  // lives as long as the process
  return *host;
}

DeviceHost::~DeviceHost() {
  for (auto& e : boards_) e.device.reset();
}

kernel::Driver* DeviceHost::DriverFor(const std::string& name) {
  auto it = drivers_.find(name);
  if (it != drivers_.end()) return it->second.get();
  for (const DriverEntryRow& d : kDrivers)
    if (name == d.name) {
      std::unique_ptr<kernel::Driver> driver;
      if (!kernel::NT_SUCCESS(d.entry(&driver))) return nullptr;
      return (drivers_[name] = std::move(driver)).get();
    }
  return nullptr;
}

kernel::BusDevice* DeviceHost::AddBoard(const BoardSpec& desc) {
  std::lock_guard g(mutex_);
  const Kind* k = KindOf(desc.kind);
  if (!k) return nullptr;
  kernel::Driver* driver = DriverFor(k->driver);
  if (!driver) return nullptr;
  auto board = k->make(desc);
  if (!kernel::NT_SUCCESS(driver->AddDevice(*board))) return nullptr;
  Entry e{k->name, k->driver, std::move(board), driver->Devices().back()};
  boards_.push_back(std::move(e));
  return boards_.back().board.get();
}

void DeviceHost::RemoveBoard(kernel::BusDevice* board) {
  std::lock_guard g(mutex_);
  for (auto it = boards_.begin(); it != boards_.end(); ++it) {
    if (it->board.get() != board) continue;
    kernel::Driver* driver = drivers_[it->driver].get();
    it->device->Stop();
    driver->RemoveDevice(it->device);
    it->device.reset();
    boards_.erase(it);
    return;
  }
}

std::vector<kernel::BusDevice*> DeviceHost::Boards(const std::string& kind) const {
  std::lock_guard g(mutex_);
  std::vector<kernel::BusDevice*> v;
  for (const Entry& e : boards_)
    if (kind.empty() || e.kind == kind) v.push_back(e.board.get());
  return v;
}

void DeviceHost::PowerOff() {
  std::lock_guard g(mutex_);
  for (Entry& e : boards_) e.board->PowerOff();
}

void DeviceHost::StartFromFile() {
  // The host outlives the process's static objects; its boards must not keep
  // writing into buffers that exit is tearing down.
  static const bool atExit = (std::atexit([] { Instance().PowerOff(); }), true);
  (void)atExit;
  std::optional<std::string> text = ReadSimulationFile();
  if (!text) return;
  const std::string path = SimulationFilePath();
  const size_t slash = path.find_last_of('/');
  std::map<std::string, unsigned> count;  // boards of each kind so far
  for (BoardSpec& desc : ParseSimulation(*text, slash == std::string::npos ? "" : path.substr(0, slash))) {
    if (desc.kind == "gige") {
      if (!gige_) gige_ = GigeCamera::Start(desc);
    } else if (desc.kind == "u3v") {
      if (auto camera = U3vCamera::Start(desc, static_cast<unsigned>(u3v_.size()))) u3v_.push_back(std::move(camera));
    } else {
      KeepFlashInDataFolder(desc, path, count[desc.kind]++);
      AddBoard(desc);
    }
  }
  CreateSerialPorts(Boards("cl"));
}

void InstallDeviceHost() {
  win32::SetDeviceHostStarter([] { DeviceHost::Instance().StartFromFile(); });
}

}  // namespace sim::host
