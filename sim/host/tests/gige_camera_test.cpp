// The simulated GigE Vision camera in a network namespace of the test's own:
// the namespace is the machine's, so one process serves its camera whatever
// runtime folder each process has (two servers would answer as one camera
// and send two streams to one receiver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/host/gige_camera.h"
#include "sim_network.h"

namespace {

sim::host::BoardSpec CameraSpec() {
  sim::host::BoardSpec camera;
  camera.kind = "gige";
  camera.settings = {{"interface", simnet::kCameraInterface},
                     {"namespace", simnet::kNamespace},
                     {"serial", simnet::kSerial}};
  return camera;
}

// Starts the camera as a process whose runtime folder is `folder` would.
std::unique_ptr<sim::host::GigeCamera> StartWithRuntimeFolder(const std::string& folder) {
  setenv("VORN_RUNTIME_DIR", folder.c_str(), 1);
  return sim::host::GigeCamera::Start(CameraSpec());
}

TEST(GigeCamera, OneServerOnTheMachineForTheCameraOfANamespace) {
  simnet::Network network;
  if (!network.ok()) GTEST_SKIP() << simnet::Network::why();
  const std::string base = std::string(std::getenv("VORN_DATA_DIR")) + "/runtime";
  auto first = StartWithRuntimeFolder(base + "/first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(StartWithRuntimeFolder(base + "/second"), nullptr) << "a second server of the same camera";
  first.reset();
  EXPECT_NE(StartWithRuntimeFolder(base + "/second"), nullptr) << "the camera is free again once its server went";
}

}  // namespace
