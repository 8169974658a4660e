// Aravis' fake GigE Vision camera with the correction-table features of our
// cameras added to its description: a 4096-entry lookup table, a flat-field
// table and a defect-pixel list, each behind an index or select register.
// The camera side of the defect-pixel commands is the test's own (Commit);
// the correction switches, the lookup-table selector and the defect list's
// save and clear commands are plain registers.
#pragma once

#include <arv.h>
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"
#include "vornc/vornc.h"

namespace correctiontest {

inline constexpr const char* kSerial = "FSCORR01";

struct Register {
  const char* name;
  uint32_t address;
  const char* index;  // selector that offsets the address, or null
  uint32_t stride;
  int64_t maximum;  // > 0: an Integer over the register with this maximum
  const char* access = "RW";
  uint32_t maximumAddress = 0;  // > 0: the maximum is read from this register (set to `maximum` at start)
};

inline constexpr uint32_t kLutBase = 0xC000, kFlatBase = 0x8000, kDefectBase = 0x9000;
inline constexpr uint32_t kLutIndexMaximum = 0x1078;
inline constexpr uint32_t kDefectTotal = 0x1020, kWriteX = 0x1028, kWriteY = 0x102C, kAdd = 0x1030;

inline constexpr Register kRegisters[] = {
    {"LUTIndex", 0x1000, nullptr, 0, 4095, "RW", kLutIndexMaximum},
    {"LUTValue", kLutBase, "LUTIndex", 4, 0},
    // A flat-field table of a Camera Link camera that refuses every value.
    {"FFCIndex", 0x1040, nullptr, 0, 15},
    {"FFCValue", 0x1044, nullptr, 0, 0, "RO"},
    {"FlatFieldCount", 0x1010, nullptr, 0, 1024},
    {"FlatFieldIndex", 0x1014, nullptr, 0, 1023},
    {"FlatFieldData", kFlatBase, "FlatFieldIndex", 4, 0},
    {"DefectPixelTotal", kDefectTotal, nullptr, 0, 512},
    {"DefectPixelSelect", 0x1024, nullptr, 0, 511},
    {"DefectPixelReadX", kDefectBase, "DefectPixelSelect", 8, 0},
    {"DefectPixelReadY", kDefectBase + 4, "DefectPixelSelect", 8, 0},
    {"DefectPixelWriteX", kWriteX, nullptr, 0, 0},
    {"DefectPixelWriteY", kWriteY, nullptr, 0, 0},
};
inline constexpr struct {
  const char* name;
  uint32_t address;
} kCommands[] = {
    {"DefectPixelAdd", kAdd}, {"DefectPixelRemove", 0x1034}, {"DefectPixelRead", 0x1038},
    // The commands of a Camera Link camera that speaks ASCII only.
    {"LUTReadOut", 0x1050}, {"LUTWrite", 0x1054}, {"FFCReadOut", 0x1058}, {"FFCWrite", 0x105C},
    {"DefectPixelSave", 0x1070}, {"DefectPixelClearAll", 0x1074}};
// The correction switches; the flat field's is the older name only.
inline constexpr struct {
  const char* name;
  uint32_t address;
} kBooleans[] = {{"LUTEnable", 0x1060}, {"DefectPixelCorrectionEnable", 0x1064}, {"FF_Enable", 0x1068}};
inline constexpr uint32_t kLutSelector = 0x106C;
inline constexpr const char* kLutSelectorEntries[] = {"Luminance", "Red", "Green"};
// The serial protocol a Camera Link camera names.
inline constexpr uint32_t kProtocol = 0x1100, kProtocolLength = 32;

inline std::string IntReg(const std::string& name, uint32_t address, const char* index,
                          uint32_t stride, const std::string& access = "RW") {
  std::string xml = "<IntReg Name=\"" + name + "\" NameSpace=\"Custom\"><Address>" +
                    std::to_string(address) + "</Address>";
  if (index) xml += "<pIndex Offset=\"" + std::to_string(stride) + "\">" + index + "</pIndex>";
  return xml + "<Length>4</Length><AccessMode>" + access +
         "</AccessMode><pPort>Device</pPort>"
         "<Sign>Unsigned</Sign>"
         "<Endianess>BigEndian</Endianess></IntReg>\n";
}

inline std::string CorrectionFeatures() {
  std::string xml;
  for (const Register& r : kRegisters) {
    if (r.maximum > 0) {
      const std::string max = r.maximumAddress ? "<pMax>" + std::string(r.name) + "MaxReg</pMax>"
                                               : "<Max>" + std::to_string(r.maximum) + "</Max>";
      xml += "<Integer Name=\"" + std::string(r.name) + "\" NameSpace=\"Custom\"><pValue>" +
             r.name + "Reg</pValue><Min>0</Min>" + max + "</Integer>\n";
      xml += IntReg(std::string(r.name) + "Reg", r.address, r.index, r.stride);
      if (r.maximumAddress) xml += IntReg(std::string(r.name) + "MaxReg", r.maximumAddress, nullptr, 0);
    } else {
      xml += IntReg(r.name, r.address, r.index, r.stride, r.access);
    }
  }
  for (const auto& c : kCommands) {
    xml += "<Command Name=\"" + std::string(c.name) + "\" NameSpace=\"Custom\"><pValue>" + c.name +
           "Reg</pValue><CommandValue>1</CommandValue></Command>\n";
    xml += IntReg(std::string(c.name) + "Reg", c.address, nullptr, 0);
  }
  for (const auto& b : kBooleans) {
    xml += "<Boolean Name=\"" + std::string(b.name) + "\" NameSpace=\"Custom\"><pValue>" + b.name +
           "Reg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>\n";
    xml += IntReg(std::string(b.name) + "Reg", b.address, nullptr, 0);
  }
  xml += "<Enumeration Name=\"LUTSelector\" NameSpace=\"Custom\">";
  for (int i = 0; i < 3; ++i)
    xml += "<EnumEntry Name=\"" + std::string(kLutSelectorEntries[i]) + "\"><Value>" + std::to_string(i) +
           "</Value></EnumEntry>";
  xml += "<pValue>LUTSelectorReg</pValue></Enumeration>\n" + IntReg("LUTSelectorReg", kLutSelector, nullptr, 0);
  xml += "<StringReg Name=\"DeviceProtocol\" NameSpace=\"Custom\"><Address>" + std::to_string(kProtocol) +
         "</Address><Length>" + std::to_string(kProtocolLength) +
         "</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>\n";
  return xml;
}

// The camera of the whole test process, started on first use.
class CorrectionCamera {
 public:
  static CorrectionCamera& Get() {
    static CorrectionCamera camera;
    return camera;
  }
  bool running() const { return gv_ && arv_gv_fake_camera_is_running(gv_); }
  ArvFakeCamera* fake() const { return arv_gv_fake_camera_get_fake_camera(gv_); }
  uint32_t Read(uint32_t address) const {
    guint32 v = 0;
    arv_fake_camera_read_register(fake(), address, &v);
    return v;
  }
  void Write(uint32_t address, uint32_t value) const {
    arv_fake_camera_write_register(fake(), address, value);
  }
  void WriteProtocol(const std::string& text) const {
    char bytes[kProtocolLength] = {};
    std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), kProtocolLength - 1));
    arv_fake_camera_write_memory(fake(), kProtocol, kProtocolLength, bytes);
  }

  // What the camera does on "DefectPixelAdd": appends the written point.
  void Commit() const {
    if (Read(kAdd) == 0) return;
    const uint32_t total = Read(kDefectTotal);
    Write(kDefectBase + 8 * total, Read(kWriteX));
    Write(kDefectBase + 8 * total + 4, Read(kWriteY));
    Write(kDefectTotal, total + 1);
    Write(kAdd, 0);
  }

  // Index of the camera in the library's device list, -1 when not found.
  int Find() const {
    if (!running() || ZunManInitialize() != 0) return -1;
    uint32_t count = 0;
    if (ZunManGetDeviceCount(&count) != 0) return -1;
    for (uint32_t i = 0; i < count; ++i) {
      ZUN_DEVICE_INFO info{};
      if (ZunManGetDeviceInfo(i, &info) == 0 && std::strcmp(info.serial, kSerial) == 0)
        return static_cast<int>(i);
    }
    return -1;
  }

 private:
  CorrectionCamera() {
    ArvFakeCamera* plain = arv_fake_camera_new("PLAIN");
    size_t size = 0;
    const char* text = arv_fake_camera_get_genicam_xml(plain, &size);
    std::string xml(text ? text : "", text ? size : 0);
    g_object_unref(plain);
    const size_t end = xml.rfind("</RegisterDescription>");
    if (end == std::string::npos) return;
    xml.insert(end, CorrectionFeatures());
    const std::string path = dir_.filePath("correction-camera.xml").toStdString();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(xml.data(), 1, xml.size(), f);
      std::fclose(f);
      gv_ = arv_gv_fake_camera_new_full("lo", kSerial, path.c_str());
      for (const Register& r : kRegisters)
        if (running() && r.maximumAddress) Write(r.maximumAddress, static_cast<uint32_t>(r.maximum));
    }
  }
  QTemporaryDir dir_;
  ArvGvFakeCamera* gv_ = nullptr;
};

// An open device on the camera, published as the viewer's open camera (a
// GigE Vision camera, English texts) and closed at the end of the case.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CorrectionCamera::Get().running());
    const int index = CorrectionCamera::Get().Find();
    ASSERT_GE(index, 0) << "the device scan did not find the fake camera";
    ASSERT_EQ(ZunDevOpen(static_cast<uint32_t>(index), 4, &device_), 0);
    g_deviceHandle = device_;
    g_openDeviceKind = 7;
    LanguageType = 1;
  }
  void TearDown() override {
    g_deviceHandle = nullptr;
    if (device_) { EXPECT_EQ(ZunDevClose(device_), 0); }
  }
  ZUN_DEVICE device_ = nullptr;
};

}  // namespace correctiontest
