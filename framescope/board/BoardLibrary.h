// Run-time binding of the board library: all 42 exports, resolved by name
// from the workbench's installation, each called through a wrapper that
// answers -1 while the library (or that export) is not there.
#pragma once

#include <Grabcore.h>

#include <QString>

// The exports in table order: X(name without the "Vorn" prefix).
#define FRAMESCOPE_BOARD_EXPORTS(X)                                                                          \
  X(GetBoardCount) X(GetBoardName) X(Open) X(OpenCXP) X(OpenKWB) X(Close) X(LoadConfigurationFromFile)     \
  X(SaveConfigurationToFile) X(GetInfo) X(SetInfo) X(RegisterCallback) X(UnRegisterCallback) X(StartGrab) \
  X(StopGrab) X(WaitGrab) X(ClearGrab) X(GetBufferAddress) X(SetBufferAddress) X(GetBufferBusAddress)     \
  X(SetBufferBusAddress) X(GetBufferStatus) X(GetBufferStatusEx) X(ReleaseBuffer) X(GetCameraStatus)      \
  X(GetLastError) X(GetSerialPort) X(GetFrameRate) X(ReadCXPUart) X(WriteCXPUart) X(WaitCXPUart)          \
  X(SaveBuffer) X(LoadBuffer) X(WriteRegister) X(ReadRegister) X(WriteRegisterByBar)                      \
  X(WriteRegisterByBarAsync) X(ReadRegisterByBar) X(ReadRegisterByBarAsync) X(RegisterAsyncStart)         \
  X(RegisterSync) X(PrepareGrab) X(GetCentralLine)

namespace BoardLibrary {

// The wrappers: BoardLibrary::GetInfo(...) forwards to VornGetInfo(...).
#define FRAMESCOPE_DECLARE_WRAPPER(name)                                          \
  template <typename... A>                                                        \
  auto name(A... args) -> decltype(::Vorn##name(args...));
FRAMESCOPE_BOARD_EXPORTS(FRAMESCOPE_DECLARE_WRAPPER)
#undef FRAMESCOPE_DECLARE_WRAPPER

// Number of entries of the table and how many of them resolved.
inline constexpr int kExportCount = 42;
int resolvedCount();
bool loaded();
// The file the binding loaded, empty while none is.
QString loadedPath();

}  // namespace BoardLibrary

// 0 when the library was found, loaded and its exports resolved; -1 when no
// file lies at either place below "Directory" or the file does not load.
int loadBoardLibrary();
// Releases the binding (the library stays mapped); always 0.
int unloadBoardLibrary();

#include "BoardLibrary.inl"
