// Aravis' fake GigE Vision camera on the loopback interface, one per test
// process, found through the library's device scan.
#pragma once

#include <arv.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "private_loopback.h"
#include "vornc/vornc.h"

namespace vornctest {

inline constexpr const char* kSerial = "VORNC01";

// Every process with a fake camera takes its own loopback where it may, at
// start-up while it has one thread.
inline const bool kOwnLoopback = (usePrivateLoopback(), true);

inline ArvGvFakeCamera* FakeCamera() {
  static ArvGvFakeCamera* camera = arv_gv_fake_camera_new("lo", kSerial);
  return camera;
}

// Index of the fake camera in the library's list, -1 when the scan missed it.
// A scan waits for the cameras' answers, so the list of an earlier scan is
// used while it still names the camera.
inline int ScanForFakeCamera() {
  if (!FakeCamera() || !arv_gv_fake_camera_is_running(FakeCamera())) return -1;
  if (ZunManInitialize() != 0) return -1;
  static int last = -1;
  ZUN_DEVICE_INFO known{};
  if (last >= 0 && ZunManGetDeviceInfo(last, &known) == 0 && std::strcmp(known.serial, kSerial) == 0) return last;
  uint32_t count = 0;
  if (ZunManGetDeviceCount(&count) != 0) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    ZUN_DEVICE_INFO info{};
    if (ZunManGetDeviceInfo(i, &info) == 0 && std::strcmp(info.serial, kSerial) == 0) return last = static_cast<int>(i);
  }
  return -1;
}

// An open device on the fake camera, closed at the end of the case.
class FakeCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    index_ = ScanForFakeCamera();
    ASSERT_GE(index_, 0) << "the device scan did not find the fake camera";
    ASSERT_EQ(ZunDevOpen(static_cast<uint32_t>(index_), 4, &device_), 0);
  }
  void TearDown() override {
    if (device_) {
      EXPECT_EQ(ZunDevClose(device_), 0);
    }
  }
  int index_ = -1;
  ZUN_DEVICE device_ = nullptr;
};

}  // namespace vornctest
