// The boards of three_families.sim as the tests reach them through the
// exports: find a family's first board, open it with small frames, wait.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Grabcore.h"
#include "GrabcoreParams.h"

namespace familyboards {

struct Family {
  const char* name;
  const char* boardNamePrefix;
};

inline void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

inline const Family kFamilies[] = {{"CameraLink", "CL PCIe Frame Grabber"},
                                   {"CoaXPress", "CoaXPress Frame Grabber"},
                                   {"TenGigEVision", "10GigEVision Frame Grabber"}};

inline std::string CaseName(const ::testing::TestParamInfo<Family>& info) { return info.param.name; }

template <class F>
bool WaitUntil(F done, int ms) {
  for (int i = 0; i < ms && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Global index of the first board whose name starts with `prefix`.
inline int IndexOf(const char* prefix) {
  unsigned count = 0;
  VornGetBoardCount(VORN_BOARD_TYPE_OPENABLE, &count);
  for (unsigned i = 0; i < count; ++i) {
    char name[256];
    unsigned size = sizeof name;
    if (VornGetBoardName(VORN_BOARD_TYPE_OPENABLE, i, name, &size) && std::string(name).rfind(prefix, 0) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

inline VORN_BOARD_HANDLE OpenSmall(int index) {
  VORN_BOARD_HANDLE h = VornOpen(VORN_BOARD_TYPE_OPENABLE, static_cast<unsigned>(index));
  if (h == VORN_INVALID_HANDLE) return h;
  const struct {
    unsigned id;
    int value;
  } settings[] = {{VRN_IMAGE_TYPE, 0},   {VRN_DATA_FORMAT, 8},   {VRN_IMAGE_WIDTH, 256},
                  {VRN_IMAGE_HEIGHT, 64}, {0x1000000Eu, 1},       {VRN_FRAME_BUFFER_COUNT, 3}};
  for (const auto& s : settings) EXPECT_TRUE(VornSetInfo(h, s.id, s.value)) << std::hex << s.id;
  return h;
}

// The status of the last error record (kept, or cleared when `reset`).
inline int LastStatus(int reset = 0) {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, reset);
  return e.status;
}

// Gives this test process a runtime folder of its own (the cross-process
// board locks live there): the cases run side by side in processes.
inline void OwnRuntimeFolder(const char* name) {
  const char* base = getenv("VORN_RUNTIME_DIR");
  setenv("VORN_RUNTIME_DIR", (std::string(base ? base : "/tmp") + "/" + name + "-" + std::to_string(getpid())).c_str(),
         1);
}

// A case on the family's first board, opened small (OpenSmall) and closed
// after the case.
class OpenedBoard : public ::testing::TestWithParam<Family> {
 protected:
  void SetUp() override {
    const int index = IndexOf(GetParam().boardNamePrefix);
    ASSERT_GE(index, 0) << GetParam().name;
    h = OpenSmall(index);
    ASSERT_NE(h, VORN_INVALID_HANDLE);
  }
  void TearDown() override {
    if (h != VORN_INVALID_HANDLE) VornClose(h);
  }
  VORN_BOARD_HANDLE h = VORN_INVALID_HANDLE;
};

}  // namespace familyboards
