// Aravis' fake GigE Vision camera opened as the viewer's camera, for one case.
// Aravis' headers first: Qt's "signals" keyword would break them.
#pragma once

// clang-format off
#include "fake_camera.h"
// clang-format on

#include "PipelineState.h"
#include "ViewerGlobals.h"

// Eight stream buffers: enough for the camera's rate without the automatic count's hundreds.
inline AcquisitionSettings EightBuffers() {
  AcquisitionSettings s;
  s.autoBufferCount = false;
  s.bufferCount = 8;
  return s;
}

class FakeCameraSource : public ::testing::Test {
 protected:
  void SetUp() override {
    const int index = vornctest::ScanForFakeCamera();
    ASSERT_GE(index, 0) << "the device scan did not find the fake camera";
    ASSERT_EQ(ZunDevOpen(static_cast<uint32_t>(index), 4, &g_deviceHandle), 0);
    // The control privilege lapses after the heartbeat time-out; a loaded
    // machine may starve the heartbeat for seconds.
    ASSERT_EQ(ZunDevSetPrm(g_deviceHandle, ZUN_DEV_HEARTBEAT_TIMEOUT, 60000), 0);
    g_deviceOpen = true;
    g_openDeviceKind = 7;  // a GigE Vision camera: block ids are checked
  }
  void TearDown() override {
    if (g_deviceHandle) {
      EXPECT_EQ(ZunDevClose(g_deviceHandle), 0);
    }
    g_deviceHandle = nullptr;
    g_deviceOpen = false;
  }
  void SetFeature(const char* name, const char* value) {
    ZUN_FEATURE feature = nullptr;
    ASSERT_EQ(ZunDevAllocFeature(g_deviceHandle, name, &feature), 0);
    EXPECT_EQ(ZunFeatureFromString(feature, value), 0) << name << " = " << value;
    ZunDevFreeFeature(feature);
  }
  double FrameRate() {
    ZUN_FEATURE feature = nullptr;
    double rate = 0;
    if (ZunDevAllocFeature(g_deviceHandle, "AcquisitionFrameRate", &feature) == 0) {
      ZunFeatureGetDouble(feature, &rate);
      ZunDevFreeFeature(feature);
    }
    return rate;
  }
};
