/*
 * Builds the register memory of one simulated camera and serves word reads and writes on it. The
 * constructor turns the configuration into a GenICam XML text, then fills a map of words with the
 * values behind the text's register nodes. Both sides use the same address constants and the same
 * format and model helpers, so they describe the same camera. A read tries the words first and
 * then the window that holds the XML.
 */
#include "sim/cxp_camera_memory.h"

#include <algorithm>
#include <cstring>

#include "sim/cxp_board.h"

namespace sim {
namespace {

// Registers of every camera (the writable ones are CxpCameraMemory's).
enum : uint32_t {
  kScan3dOutputMode = 0x10,
  kScan3dWidth = 0x14,
  kScan3dHeight = 0x18,
  kWidth = 0x30,
  kHeight = 0x34,
  kPixelFormat = 0x38,
  kVendorName = 0x40,  // 32-byte texts
  kModelName = 0x60,
};
// The vendor text ends at 0x40 + 32 = 0x60, exactly where the model text starts, so a longer field
// needs the model address moved too.
constexpr uint32_t kTextLength = 32;
constexpr uint32_t kCenterLine = 1;

// The bytes cover a whole pixel, the bits one channel: RGB12 keeps three 12-bit channels in 6
// bytes.
struct Format {
  uint32_t bytes, bits;
  const char* name;
  uint32_t code;  // the pixel format's standard code
};
// Mono8 has to stay first, because FormatOf returns entry 0 when nothing matches.
constexpr Format kFormats[] = {{1, 8, "Mono8", 0x01080001},   {2, 10, "Mono10", 0x01100003},
                               {2, 12, "Mono12", 0x01100005}, {2, 16, "Mono16", 0x01100007},
                               {3, 8, "RGB8", 0x02180014},    {6, 10, "RGB10", 0x02300018},
                               {6, 12, "RGB12", 0x0230001A},  {6, 16, "RGB16", 0x02300033}};

// By bytes per pixel and depth; words of another depth are the 16-bit format.
const Format& FormatOf(const CxpCameraConfig& camera) {
  for (const Format& f : kFormats)
    if (f.bytes == camera.bytesPerPixel && f.bits == camera.bits) return f;
  // A 2-byte pixel of 14 bits misses the first pass and becomes Mono16 here; a 1-byte pixel of 12
  // bits misses both and ends as Mono8.
  for (const Format& f : kFormats)
    if (f.bytes == camera.bytesPerPixel && f.bits == 16) return f;
  return kFormats[0];
}

std::string ModelOf(const CxpCameraConfig& camera) {
  if (!camera.model.empty()) return camera.model;
  return camera.centralLine ? "LineProfile3D" : "CxpAreaCamera";
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The standard flag marks nodes that are features themselves; the helper registers behind an
// Integer or Enumeration node go without it.
std::string Register(const char* kind, const std::string& name, uint32_t address, uint32_t length, const char* access,
                     bool standard = false) {
  std::string r = std::string("<") + kind + " Name=\"" + name + "\"" + (standard ? " NameSpace=\"Standard\"" : "") +
                  "><Address>" + Hex(address) + "</Address><Length>" + std::to_string(length) + "</Length><AccessMode>" +
                  access + "</AccessMode><pPort>Device</pPort>";
  // Strings have neither sign nor byte order. Endianess is the GenApi schema's own spelling and
  // must stay so for a client to find it.
  if (std::strcmp(kind, "IntReg") == 0) r += "<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>";
  return r + "</" + kind + ">\n";
}

// Emits a pair of nodes: the feature, and the register its pValue names, so Gain points to
// GainRegister. The limits are for the client that reads the XML; Write does not apply them.
std::string Integer(const char* name, const char* display, uint32_t address, uint32_t min, uint32_t max,
                    const char* unit) {
  return std::string("<Integer Name=\"") + name + "\" NameSpace=\"Standard\"><DisplayName>" + display +
         "</DisplayName><Visibility>Beginner</Visibility><pValue>" + name + "Register</pValue><Min>" +
         std::to_string(min) + "</Min><Max>" + std::to_string(max) + "</Max><Inc>1</Inc><Unit>" + unit +
         "</Unit></Integer>\n" + Register("IntReg", std::string(name) + "Register", address, 4, "RW");
}

std::string DescriptionOf(const CxpCameraConfig& camera) {
  const Format& format = FormatOf(camera);
  std::string roots = "<pFeature>DeviceControl</pFeature><pFeature>ImageFormatControl</pFeature>"
                      "<pFeature>AcquisitionControl</pFeature><pFeature>AnalogControl</pFeature>";
  // The category is listed here and defined further down under the same condition; the two must
  // change together, or the root would name a missing node.
  if (camera.centralLine) roots += "<pFeature>Scan3dControl</pFeature>";
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<RegisterDescription ModelName=\"" + ModelOf(camera) +
      "\" VendorName=\"VornSim\" StandardNameSpace=\"None\" "
      "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
      "MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"\" VersionGuid=\"\" "
      "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
      "<Category Name=\"Root\" NameSpace=\"Standard\">" +
      roots + "</Category>\n";
  xml += "<Category Name=\"DeviceControl\" NameSpace=\"Standard\"><pFeature>DeviceVendorName</pFeature>"
         "<pFeature>DeviceModelName</pFeature></Category>\n";
  xml += Register("StringReg", "DeviceVendorName", kVendorName, kTextLength, "RO", true);
  xml += Register("StringReg", "DeviceModelName", kModelName, kTextLength, "RO", true);
  xml += "<Category Name=\"ImageFormatControl\" NameSpace=\"Standard\"><pFeature>Width</pFeature>"
         "<pFeature>Height</pFeature><pFeature>PixelFormat</pFeature></Category>\n";
  xml += Register("IntReg", "Width", kWidth, 4, "RO", true);
  xml += Register("IntReg", "Height", kHeight, 4, "RO", true);
  // The format is fixed by the configuration, so the enumeration has one entry and its register is
  // read-only. The value is written in decimal (Mono8's 0x01080001 appears as 17301505) and equals
  // the word the constructor stores.
  xml += "<Enumeration Name=\"PixelFormat\" NameSpace=\"Standard\"><EnumEntry Name=\"" + std::string(format.name) +
         "\"><Value>" + std::to_string(format.code) +
         "</Value></EnumEntry><pValue>PixelFormatRegister</pValue></Enumeration>\n";
  xml += Register("IntReg", "PixelFormatRegister", kPixelFormat, 4, "RO");
  xml += "<Category Name=\"AcquisitionControl\" NameSpace=\"Standard\"><pFeature>ExposureTime</pFeature></Category>\n";
  xml += Integer("ExposureTime", "Exposure Time", CxpCameraMemory::kExposureTime, 10, 1000000, "us");
  xml += "<Category Name=\"AnalogControl\" NameSpace=\"Standard\"><pFeature>Gain</pFeature>"
         "<pFeature>TestPattern</pFeature></Category>\n";
  xml += Integer("Gain", "Gain", CxpCameraMemory::kGain, 0, 48, "dB");
  xml += "<Enumeration Name=\"TestPattern\" NameSpace=\"Standard\"><DisplayName>Test Pattern</DisplayName>"
         "<EnumEntry Name=\"Off\"><Value>0</Value></EnumEntry>"
         "<EnumEntry Name=\"GreyHorizontalRamp\"><Value>1</Value></EnumEntry>"
         "<EnumEntry Name=\"GreyVerticalRamp\"><Value>2</Value></EnumEntry>"
         "<pValue>TestPatternRegister</pValue></Enumeration>\n";
  xml += Register("IntReg", "TestPatternRegister", CxpCameraMemory::kTestPattern, 4, "RW");
  if (camera.centralLine) {
    xml += "<Category Name=\"Scan3dControl\" NameSpace=\"Standard\"><pFeature>Scan3dOutputMode</pFeature>"
           "<pFeature>Scan3dWidth</pFeature><pFeature>Scan3dHeight</pFeature></Category>\n"
           "<Enumeration Name=\"Scan3dOutputMode\" NameSpace=\"Standard\">"
           "<EnumEntry Name=\"UncalibratedC\"><Value>0</Value></EnumEntry>"
           "<EnumEntry Name=\"CenterLine\"><Value>1</Value></EnumEntry>"
           "<pValue>Scan3dOutputModeRegister</pValue></Enumeration>\n";
    xml += Register("IntReg", "Scan3dOutputModeRegister", kScan3dOutputMode, 4, "RO");
    xml += Register("IntReg", "Scan3dWidth", kScan3dWidth, 4, "RO", true);
    xml += Register("IntReg", "Scan3dHeight", kScan3dHeight, 4, "RO", true);
  }
  // Each register node names Device as its pPort, so this node has to be there under that name.
  return xml + "<Port Name=\"Device\" NameSpace=\"Standard\"/>\n</RegisterDescription>\n";
}

}  // namespace

CxpCameraMemory::CxpCameraMemory(const CxpCameraConfig& camera) : description_(DescriptionOf(camera)) {
  // Word 0 gives the length of the XML in bytes; description_ is already built in the initializer
  // list.
  words_[0] = static_cast<uint32_t>(description_.size());
  words_[kWidth] = camera.width;
  words_[kHeight] = camera.height;
  words_[kPixelFormat] = FormatOf(camera).code;
  words_[kExposureTime] = kExposureStart;
  words_[kGain] = 0;
  words_[kTestPattern] = 0;
  if (camera.centralLine) {
    words_[kScan3dOutputMode] = kCenterLine;
    words_[kScan3dWidth] = camera.width;
    words_[kScan3dHeight] = camera.height;
  }
  // Stores a text as eight consecutive words. At most 31 characters are copied into a zeroed
  // field, so the last byte stays a terminator; a 7-character name fills two words and leaves six
  // at zero.
  auto text = [this](uint32_t address, const std::string& value) {
    char field[kTextLength] = {};
    std::strncpy(field, value.c_str(), kTextLength - 1);
    for (uint32_t at = 0; at < kTextLength; at += 4) std::memcpy(&words_[address + at], field + at, 4);
  };
  text(kVendorName, "VornSim");
  text(kModelName, ModelOf(camera));
}

uint32_t CxpCameraMemory::Read(uint32_t address) const {
  if (auto it = words_.find(address); it != words_.end()) return it->second;
  // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
  // address. Addresses in neither the map nor the XML read 0.
  if (address < kCxpCameraDescription || address - kCxpCameraDescription >= description_.size()) return 0;
  uint32_t word = 0;  // little-endian: the first character in the low byte
  const uint32_t at = address - kCxpCameraDescription;
  // The last word may be partial: with 10 bytes of text, offset 8 copies two and the upper half
  // stays 0.
  std::memcpy(&word, description_.data() + at, std::min<size_t>(4, description_.size() - at));
  return word;
}

// Writes to other addresses are dropped, which keeps the identity and geometry words constant. The
// three accepted ones are those the XML marks RW.
void CxpCameraMemory::Write(uint32_t address, uint32_t value) {
  if (address == kExposureTime || address == kGain || address == kTestPattern) words_[address] = value;
}

}  // namespace sim
