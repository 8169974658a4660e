// Aravis' fake GigE Vision camera on the loopback interface, one per test
// process, found through the library's device scan.
#pragma once

#include <arv.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "private_loopback.h"
#include "vornc/vornc.h"

namespace vornctest {

inline constexpr const char* kSerial = "VORNC01";

// Every process with a fake camera takes its own loopback where it may, at
// start-up while it has one thread.
inline const bool kOwnLoopback = (usePrivateLoopback(), true);

// Aravis' own description of its fake camera.
inline std::string PlainDescription() {
  ArvFakeCamera* plain = arv_fake_camera_new("PLAIN");
  size_t size = 0;
  const char* xml = arv_fake_camera_get_genicam_xml(plain, &size);
  std::string text(xml, size);
  g_object_unref(plain);
  return text;
}

// Cases of a test that run at once write the same description: each writes
// a file of its own and renames it over the path, so that no reader meets a
// file another case is still writing.
inline bool WriteDescription(const std::string& path, const std::string& text) {
  const std::string own = path + "." + std::to_string(::getpid());
  FILE* out = std::fopen(own.c_str(), "w");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written && std::rename(own.c_str(), path.c_str()) == 0;
}

// Writes the fake camera's description with a polling time on the gain
// register, whose category is listed too, to `path`; false when the
// description has changed shape.
inline constexpr int kGainPollingMs = 500;
inline bool WritePolledDescription(const std::string& path) {
  std::string text = PlainDescription();
  const std::string gain = "<Address>0x110</Address>", root = "<pFeature>DeviceControl</pFeature>";
  const size_t at = text.find(gain);
  if (at == std::string::npos) return false;
  text.insert(at + gain.size(), "<PollingTime>" + std::to_string(kGainPollingMs) + "</PollingTime>");
  const size_t listed = text.find(root);
  if (listed == std::string::npos) return false;
  text.insert(listed + root.size(), "<pFeature>AnalogControl</pFeature>");
  return WriteDescription(path, text);
}

// Writes the fake camera's description with the integer feature
// "ExtendDataCount" (the bytes of extended data a line-detecting camera sends
// with each frame) on a register of its own, 0 until a test writes it, to
// `path`; false when the description has changed shape.
inline constexpr uint32_t kExtendDataCountRegister = 0x8000;
inline bool WriteExtendedDataDescription(const std::string& path) {
  std::string text = PlainDescription();
  const size_t at = text.rfind("</RegisterDescription>");
  if (at == std::string::npos) return false;
  char address[16];
  std::snprintf(address, sizeof address, "0x%x", kExtendDataCountRegister);
  text.insert(at, std::string("<Integer Name=\"ExtendDataCount\"><pValue>ExtendDataCountRegister</pValue></Integer>\n") +
                      "<IntReg Name=\"ExtendDataCountRegister\"><Address>" + address +
                      "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
                      "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n");
  return WriteDescription(path, text);
}

// The description the process's fake camera is made from, Aravis' own while
// empty; a test program names its own before the first FakeCamera().
inline std::string& FakeCameraDescription() {
  static std::string path;
  return path;
}

inline ArvGvFakeCamera* FakeCamera() {
  static ArvGvFakeCamera* camera = FakeCameraDescription().empty()
                                       ? arv_gv_fake_camera_new("lo", kSerial)
                                       : arv_gv_fake_camera_new_full("lo", kSerial, FakeCameraDescription().c_str());
  return camera;
}

// Index of the camera with `serial` in the list of a fresh scan, -1 when the
// scan missed it.
inline int ScanFor(const char* serial) {
  if (ZunManInitialize() != 0) return -1;
  uint32_t count = 0;
  if (ZunManGetDeviceCount(&count) != 0) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    ZUN_DEVICE_INFO info{};
    if (ZunManGetDeviceInfo(i, &info) == 0 && std::strcmp(info.serial, serial) == 0) return static_cast<int>(i);
  }
  return -1;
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
  return last = ScanFor(kSerial);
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
