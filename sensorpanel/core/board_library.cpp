/*
 * Finds the board library through the registry, loads it and fills one global table of function
 * pointers, which is read through Board(). The loaded flag goes up only when each listed export
 * was found, so one missing name marks the whole table as unusable.
 */
#include "board_library.h"

#include <filesystem>
#include <string>

#include "win32/registry.h"
#include "win32/system.h"

namespace sensorpanel {
namespace {
BoardLibrary g_board;
}

const BoardLibrary& Board() { return g_board; }

void FreeBoardLibrary() {
  if (g_board.module) win32::FreeLibrary(g_board.module);
  g_board = BoardLibrary{};
}

int LoadBoardLibrary() {
  // Keeps the module handle but drops the pointers and the flag, so an early return reads as not
  // loaded while FreeBoardLibrary can still release the old module.
  void* module = g_board.module;
  g_board = BoardLibrary{};
  g_board.module = module;
  char directory[261] = {};
  win32::DWORD size = sizeof directory - 1;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory",
                          win32::RRF_RT_REG_SZ, nullptr, directory, &size) != win32::ERROR_SUCCESS)
    return -1;
  // The library of the drivers' folder; without it, a library bound before stays.
  const std::string path = std::string(directory) + "\\Drivers\\Grabcore\\x86\\Grabcore.dll";
  std::error_code ec;
  if (!std::filesystem::exists(win32::HostLibraryName(path), ec)) return -1;
  FreeBoardLibrary();
  g_board.module = win32::LoadLibraryA(path.c_str());
  if (!g_board.module) return -1;
  bool all = true;
// Binding goes on after a missing export, but all stays false from there.
#define SENSORPANEL_BIND(name)                                                                          \
  g_board.name = reinterpret_cast<decltype(&::Vorn##name)>(win32::GetProcAddress(g_board.module, "Vorn" #name)); \
  all = all && g_board.name;
  SENSORPANEL_BOARD_EXPORTS(SENSORPANEL_BIND)
#undef SENSORPANEL_BIND
  g_board.loaded = all;
  return all ? 1 : -1;
}

}  // namespace sensorpanel
