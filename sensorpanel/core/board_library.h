// Run-time binding of the board library: the eight exports the program uses,
// bound by name from the workbench's installation folder. Every caller tests
// BoardLibraryLoaded() first; the program runs without the library.
#pragma once

#include <Grabcore.h>

namespace sensorpanel {

// X(name without the "Vorn" prefix), in binding order.
#define SENSORPANEL_BOARD_EXPORTS(X) \
  X(GetBoardCount) X(GetBoardName) X(Open) X(OpenCXP) X(Close) X(ReadCXPUart) X(WriteCXPUart) X(WaitCXPUart)

struct BoardLibrary {
#define SENSORPANEL_POINTER(name) decltype(&::Vorn##name) name = nullptr;
  SENSORPANEL_BOARD_EXPORTS(SENSORPANEL_POINTER)
#undef SENSORPANEL_POINTER
  void* module = nullptr;
  bool loaded = false;
};

// The binding; module state that LoadBoardLibrary and FreeBoardLibrary change.
const BoardLibrary& Board();
inline bool BoardLibraryLoaded() { return Board().loaded; }

// 1 when the library is loaded and all eight exports are bound, else -1.
int LoadBoardLibrary();
void FreeBoardLibrary();

}  // namespace sensorpanel
