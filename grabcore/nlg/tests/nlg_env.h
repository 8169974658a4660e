// Simulated 10-GigE Vision boards shared by the cases of one test process:
// the device interfaces are enumerated once per process, so every board is
// published before the first case runs. Each process gets its own runtime
// and data folders (cross-process locks, default configuration files).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "sim/nlg_host.h"

namespace nlgtest {

enum Board : uint32_t { kGrab = 0, kFault = 1, kInvalidFirmware = 2 };

inline void UseProcessFolders() {
  std::string root = std::string(getenv("VORN_RUNTIME_DIR") ? getenv("VORN_RUNTIME_DIR") : "/tmp") + "/nlg" +
                     std::to_string(getpid());
  std::filesystem::create_directories(root + "/run");
  std::filesystem::create_directories(root + "/data");
  setenv("VORN_RUNTIME_DIR", (root + "/run").c_str(), 1);
  setenv("VORN_DATA_DIR", (root + "/data").c_str(), 1);
}

inline sim::NlgBoardHost& Host() {
  static sim::NlgBoardHost* host = [] {
    UseProcessFolders();
    auto* h = new sim::NlgBoardHost;
    sim::NlgBoardConfig grab;
    grab.masters.assign(4, sim::NlgCameraConfig{true, 256, 128, 0.0});  // paced by the buffers
    grab.masters[3].present = false;
    h->Add(grab);
    sim::NlgBoardConfig fault = grab;
    fault.location = "PCI bus 8, device 0, function 0";
    h->Add(fault);
    sim::NlgBoardConfig invalid = grab;
    invalid.firmwareWord = 0x04030201;
    invalid.location = "PCI bus 9, device 0, function 0";
    h->Add(invalid);
    h->Add(grab, false);  // no location: no name
    return h;
  }();
  return *host;
}

inline sim::NlgBoardSim& Sim(Board b) { return *Host().Boards()[b]; }

// Waits for a condition that the system makes true by itself; a generous
// bound only keeps a broken case from hanging.
inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace nlgtest
