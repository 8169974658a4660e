// The board library bound from the build folder over the simulated boards of
// the test's simulation file, with every VornSetInfo call recorded and
// chosen VornGetInfo values replaced (a board of another identity).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <win32/registry.h>

#include "BoardLibrary.h"
#include "ZunFrameGrabber.h"

namespace boardtest {

using SetInfoLog = std::vector<std::pair<unsigned, int>>;

inline SetInfoLog& Log() {
  static SetInfoLog log;
  return log;
}

inline decltype(&::VornSetInfo)& RealSetInfo() {
  static decltype(&::VornSetInfo) real = nullptr;
  return real;
}

inline int RecordingSetInfo(VORN_BOARD_HANDLE board, unsigned id, int value) {
  Log().emplace_back(id, value);
  return RealSetInfo()(board, id, value);
}

// Values VornGetInfo answers in place of the board's, by parameter id.
inline std::map<unsigned, int>& GetInfoOverrides() {
  static std::map<unsigned, int> overrides;
  return overrides;
}

inline decltype(&::VornGetInfo)& RealGetInfo() {
  static decltype(&::VornGetInfo) real = nullptr;
  return real;
}

inline int OverridingGetInfo(VORN_BOARD_HANDLE board, unsigned id, int* value) {
  if (auto it = GetInfoOverrides().find(id); it != GetInfoOverrides().end() && value) {
    *value = it->second;
    return 1;
  }
  return RealGetInfo()(board, id, value);
}

// Binds the built library once per process and puts the recorder in front
// of VornSetInfo.
inline void BindBoardLibrary() {
  static bool bound = [] {
    // The simulated boards keep their flash below the data folder and their
    // COM ports in the registry: each process starts from fresh boards.
    for (const char* var : {"VORN_RUNTIME_DIR", "VORN_DATA_DIR"}) {
      const std::string dir = std::string(getenv(var) ? getenv(var) : "/tmp") + "/p" + std::to_string(getpid());
      std::filesystem::create_directories(dir);
      setenv(var, dir.c_str(), 1);
    }
    setenv("VORN_REGISTRY_FILE", (std::string(getenv("VORN_DATA_DIR")) + "/registry.dat").c_str(), 1);
    const std::string dir = FRAMESCOPE_BUILD_DIR;
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ,
                           dir.c_str(), static_cast<win32::DWORD>(dir.size() + 1));
    if (loadBoardLibrary() != 0) return false;
    void*& entry = BoardLibrary::detail::entries[BoardLibrary::detail::kSetInfo];
    RealSetInfo() = reinterpret_cast<decltype(&::VornSetInfo)>(entry);
    entry = reinterpret_cast<void*>(&RecordingSetInfo);
    void*& get = BoardLibrary::detail::entries[BoardLibrary::detail::kGetInfo];
    RealGetInfo() = reinterpret_cast<decltype(&::VornGetInfo)>(get);
    get = reinterpret_cast<void*>(&OverridingGetInfo);
    return true;
  }();
  ASSERT_TRUE(bound);
}

// Global index of the first board whose name holds `part`, -1 when none does.
inline int BoardIndex(const char* part) {
  unsigned count = 0;
  if (BoardLibrary::GetBoardCount(2, &count) != 1) return -1;
  for (unsigned i = 0; i < count; ++i) {
    char name[256];
    unsigned size = sizeof name;
    if (BoardLibrary::GetBoardName(2, i, name, &size) == 1 && std::string(name).find(part) != std::string::npos)
      return static_cast<int>(i);
  }
  return -1;
}

// Opens `model` on the board of global index `index`, named in the open
// block's first word as the models that take their board from it need.
inline bool OpenAt(ZunFrameGrabber& model, int index) {
  VORN_OPEN_INFO info{};
  info.words[0] = static_cast<uint32_t>(index);
  return model.open(index, &info);
}

// Records every report of the change callback by display name.
struct Reports {
  std::vector<std::string> names;
  static void Callback(void* context, ZunBoardParam* p) { static_cast<Reports*>(context)->names.push_back(p->displayName()); }
};

}  // namespace boardtest
