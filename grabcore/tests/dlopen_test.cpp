// A program that loads the shared library at run time and binds every export
// by name, as the viewer does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Grabcore.h"

namespace {

// Loads the shared library at run time, looks up each listed export by name, then calls a few
// through the pointers found. The calls need no opened board: they check the board count, a close
// of a bad handle and an open past the last index, reading the last error after each failure.
const char* const kExports[] = {
    "VornGetBoardCount", "VornGetBoardName", "VornOpen", "VornOpenCXP", "VornOpenKWB", "VornClose",
    "VornLoadConfigurationFromFile", "VornSaveConfigurationToFile", "VornGetInfo", "VornSetInfo",
    "VornRegisterCallback", "VornUnRegisterCallback", "VornStartGrab", "VornStopGrab", "VornWaitGrab",
    "VornClearGrab", "VornGetBufferAddress", "VornSetBufferAddress", "VornGetBufferBusAddress",
    "VornSetBufferBusAddress", "VornGetBufferStatus", "VornGetBufferStatusEx", "VornReleaseBuffer",
    "VornGetCameraStatus", "VornGetLastError", "VornGetSerialPort", "VornGetFrameRate", "VornReadCXPUart",
    "VornWriteCXPUart", "VornWaitCXPUart", "VornSaveBuffer", "VornLoadBuffer", "VornWriteRegister",
    "VornWriteRegisterByBar", "VornWriteRegisterByBarAsync", "VornReadRegister", "VornReadRegisterByBar",
    "VornReadRegisterByBarAsync", "VornRegisterAsyncStart", "VornRegisterSync", "VornPrepareGrab",
    "VornGetCentralLine",
};

TEST(SharedLibrary, BindsAll42ExportsByName) {
  // RTLD_NOW resolves the library's undefined functions during the load, so a missing one fails
  // here and not at a later call. RTLD_LOCAL keeps its symbols out of the global scope.
  void* library = dlopen(GRABCORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  static_assert(sizeof(kExports) / sizeof(kExports[0]) == 42);
  for (const char* name : kExports) EXPECT_NE(dlsym(library, name), nullptr) << name;
  EXPECT_EQ(dlsym(library, "LibraryDetach"), nullptr);  // internals stay hidden

  // decltype takes only the signature from the header, so the test does not link against the
  // function itself.
  auto count = reinterpret_cast<decltype(&VornGetBoardCount)>(dlsym(library, "VornGetBoardCount"));
  auto lastError = reinterpret_cast<decltype(&VornGetLastError)>(dlsym(library, "VornGetLastError"));
  auto close = reinterpret_cast<decltype(&VornClose)>(dlsym(library, "VornClose"));
  auto open = reinterpret_cast<decltype(&VornOpen)>(dlsym(library, "VornOpen"));
  // Starting from 7 shows that the call really writes the 0.
  unsigned n = 7;
  EXPECT_EQ(count(1, &n), 1);
  EXPECT_EQ(n, 0u);
  // A non-null pointer that no open returned; the close fails and leaves an error with type -1 and
  // index 0, tied to no board.
  EXPECT_EQ(close(reinterpret_cast<VORN_BOARD_HANDLE>(&n)), 0);
  VORN_LAST_ERROR e{};
  lastError(&e, 1);
  EXPECT_EQ(e.type, -1);
  EXPECT_EQ(e.index, 0);
  EXPECT_EQ(e.status, VORN_STATUS_INVALID_HANDLE);
  unsigned all = 0;
  ASSERT_EQ(count(2, &all), 1);
  EXPECT_EQ(open(2, all), VORN_INVALID_HANDLE);  // one past the boards
  lastError(&e, 1);
  EXPECT_EQ(e.status, VORN_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
