// A GigE Vision camera (Aravis' fake camera on the loopback) whose description
// states a register far longer than any camera memory: the device does not
// open, where a read or write of that register would end the process.
#include <gtest/gtest.h>

#include <string>

#include "fake_camera.h"

namespace {

constexpr const char* kSerial = "VORNLEN1";

ArvGvFakeCamera* Camera() {
  static ArvGvFakeCamera* camera = [] {
    std::string text = vornctest::PlainDescription();
    const size_t at = text.rfind("</RegisterDescription>");
    if (at == std::string::npos) return static_cast<ArvGvFakeCamera*>(nullptr);
    text.insert(at,
                "<StringReg Name=\"DeviceNote\"><Address>0x9000</Address><Length>1200000000002</Length>"
                "<AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>\n");
    const std::string xml = std::string(getenv("VORN_BINARY_DIR")) + "/vornc_description_camera.xml";
    return vornctest::WriteDescription(xml, text) ? arv_gv_fake_camera_new_full("lo", kSerial, xml.c_str()) : nullptr;
  }();
  return camera;
}

TEST(CameraDescription, AnOverlongRegisterKeepsTheCameraFromOpening) {
  ASSERT_NE(Camera(), nullptr);
  ASSERT_TRUE(arv_gv_fake_camera_is_running(Camera()));
  const int index = vornctest::ScanFor(kSerial);
  ASSERT_GE(index, 0) << "the scan did not find the fake camera";
  ZUN_DEVICE device = nullptr;
  EXPECT_EQ(ZunDevOpen(static_cast<uint32_t>(index), 4, &device), (ZUN_MODULE_PORT << 20) | ZUN_ERR_XML_PARSE);
  EXPECT_EQ(device, nullptr);
  ZunManTerminate();
}

}  // namespace
