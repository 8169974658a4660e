// The simulated boards of the updater's tests and benchmark, reached both
// through the library (as the updater does) and directly (to read their
// flash and inject faults), and one update run to its end.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <map>
#include <QString>
#include <QStringList>
#include <mutex>
#include <string>
#include <vector>

#include "Grabcore.h"
#include "drivers/tarsel_abi.h"
#include "sim/cl/board.h"
#include "sim/cxp_host.h"
#include "sim/host/device_host.h"
#include "sim/nlg_host.h"
#include "standin/pcie_standin.h"
#include "update_thread.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace flashtest {

// A folder of this process: board locks are cross-process, and test cases
// run side by side.
inline std::string CaseDir() {
  static const std::string dir = [] {
    const char* base = getenv("VORN_RUNTIME_DIR");
    std::string d = std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    setenv("VORN_RUNTIME_DIR", d.c_str(), 1);
    return d;
  }();
  return dir;
}
inline std::string FlashFile(const std::string& kind, size_t i) {
  return CaseDir() + "/flash-" + kind + std::to_string(i) + ".bin";
}

// One board of the simulation: its kind and its settings lines.
struct BoardLine {
  const char* kind;
  const char* settings;
};

// Before the first board access: the boards (each with a flash file of its
// own in the case folder), the library's log off (every register write would
// be a line), and the Camera Link driver's access delay off (the simulated
// boards take any access rate).
inline void StartBoards(const std::vector<BoardLine>& boards) {
  std::map<std::string, size_t> count;
  std::ofstream sim(CaseDir() + "/boards.sim");
  for (const BoardLine& b : boards)
    sim << "[" << b.kind << "]\n" << b.settings << "\nflash_file = " << FlashFile(b.kind, count[b.kind]++) << "\n";
  sim.close();
  setenv("VORN_SIM_FILE", (CaseDir() + "/boards.sim").c_str(), 1);
  win32::DWORD zero = 0;
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "LogCount", win32::REG_DWORD, &zero,
                         sizeof zero);
  win32::EnsureDeviceHostStarted();
  const win32::GUID guid = drivers::GUID_DEVINTERFACE_ZUNTARSEL;
  win32::HDEVINFO set = win32::SetupDiGetClassDevsA(&guid, nullptr, nullptr, win32::DIGCF_PRESENT | win32::DIGCF_DEVICEINTERFACE);
  win32::SP_DEVICE_INTERFACE_DATA data{sizeof data};
  for (win32::DWORD i = 0; win32::SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
    win32::DWORD need = 0;
    win32::SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr);
    std::vector<char> buf(need);
    auto* detail = reinterpret_cast<win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    detail->cbSize = sizeof(win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!win32::SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr)) continue;
    const std::string path = std::string(detail->DevicePath) + "\\cl_control_manager";
    win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE,
                                         win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr,
                                         win32::OPEN_EXISTING, 0, nullptr);
    if (h == win32::INVALID_HANDLE_VALUE) continue;
    drivers::ZUN_DEVICE_ITEM item{drivers::ZUN_ITEM_REGISTER_DELAY, 0, 0};
    win32::DWORD n = 0;
    win32::DeviceIoControl(h, drivers::IOCTL_ZUNTARSEL_TRANSFER_CONTROL, &item, sizeof item, nullptr, 0, &n, nullptr);
    win32::CloseHandle(h);
  }
  win32::SetupDiDestroyDeviceInfoList(set);
}

inline sim::cl::Board* ClBoard(size_t i) {
  return static_cast<sim::cl::Board*>(sim::host::DeviceHost::Instance().Boards("cl").at(i));
}
template <class Backend>
auto& PcieBoard(const char* kind, size_t i) {
  auto* bus = static_cast<standin::PcieBusBoard*>(sim::host::DeviceHost::Instance().Boards(kind).at(i));
  return static_cast<Backend&>(bus->Backend()).Board();
}
inline sim::CxpBoardSim& CxpBoard(size_t i) { return PcieBoard<sim::CxpBackend>("cxp", i); }
inline sim::NlgBoardSim& NlgBoard(size_t i) { return PcieBoard<sim::NlgBackend>("nlg", i); }

// What one update reported, in order.
struct Outcome {
  std::vector<int> finishes;
  QStringList boxes, statuses;
  std::vector<unsigned> eraseTimeShort;
  std::vector<std::pair<qulonglong, uint>> progress;
  bool succeeded() const { return finishes.size() == 1 && finishes[0] == 1 && boxes.isEmpty(); }
};

// Runs one update of the board at a global index (type 2) to its end.
inline Outcome RunUpdate(unsigned index, const QString& path) {
  Outcome o;
  std::mutex m;
  flashkeeper::FirmwareUpdateThread t;
  using T = flashkeeper::FirmwareUpdateThread;
  auto direct = Qt::DirectConnection;
  QObject::connect(&t, &T::signalFinishUpdate, [&](int r) { std::lock_guard g(m); o.finishes.push_back(r); });
  QObject::connect(&t, &T::signalMessageBoxError, [&](QString s) { std::lock_guard g(m); o.boxes << s; });
  QObject::connect(&t, &T::signalMessageStatus, [&](QString s) { std::lock_guard g(m); o.statuses << s; });
  QObject::connect(&t, &T::signalEraseTimeShort, [&](uint s) { std::lock_guard g(m); o.eraseTimeShort.push_back(s); });
  QObject::connect(&t, &T::signalUpdateProgress, &t, [&](qulonglong v, uint s) {
    std::lock_guard g(m);
    o.progress.emplace_back(v, s);
  }, direct);
  const flashkeeper::BoardRow row = flashkeeper::readBoardRow(index);
  t.startUpdate(row.name, static_cast<int>(index), row.modelCode.toUpper(), path);
  t.wait();
  return o;
}

}  // namespace flashtest
