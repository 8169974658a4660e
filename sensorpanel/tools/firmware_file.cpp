/*
 * Turns a firmware file on disk into an image padded to whole blocks, putting the checks before
 * and after the read to the caller through ask and tell. The extension picks the path: "rbz" and
 * "bin" are judged by file title and camera version before the file is opened, while other files
 * that are not XML are read first and then unwrapped and compared with the version ranges they
 * carry. The helpers for hexadecimal text and version groups serve both paths. The image is handed
 * over at the very end, so a refused load leaves the caller's image as it was.
 */
#include "firmware_file.h"

#include "file_limits.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace sensorpanel {

// Data may be split over calls: passing the last result back as crc gives the same value as one
// call over the joined bytes. A length of 0 returns crc unchanged.
uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // Bits leave at the low end, and the polynomial is mixed in when the bit shifted out was 1:
    // 0x0001 becomes 0xA001, 0x0002 becomes 0x0001.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// The unsigned sum may wrap on long text without harm, as the low byte alone is kept: "1A" gives
// 26, "123" gives 0x23, empty text gives 0.
uint8_t HexTextToByte(const std::string& text) {
  unsigned sum = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    sum = sum * 16 + digit;
  }
  return static_cast<uint8_t>(sum);
}

namespace {

// True for empty text, so callers that need digits check the length themselves.
bool AllHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Counts the characters after the first dash, -1 without one: "12345-12345" gives 5, "V1.2-3.4"
// gives 3.
int SuffixLength(const std::string& version) {
  size_t dash = version.find('-');
  return dash == std::string::npos ? -1 : static_cast<int>(version.size() - dash - 1);
}

// Leading decimal digits as a number, 0 when there are none.
int LeadingDecimal(const std::string& s) {
  long value = 0;
  // The bound on value stops the loop before it can overflow: the last digit taken makes it at
  // most 999999, which fits an int.
  for (size_t i = 0; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && value < 100000; ++i)
    value = value * 10 + (s[i] - '0');
  return static_cast<int>(value);
}

// A group of 4 is two hexadecimal halves; a group of 5 two decimal numbers
// of split digits (3+2 on the left, 2+3 on the right), each kept as its low
// byte, as the version bytes are.
void SplitGroup(const std::string& g, size_t decimalFirst, int* first, int* second) {
  // "0A1B" gives 10 and 27. "12345" gives 123 and 45 on the left, but 12 and 345 on the right,
  // where 345 is kept as 89.
  if (g.size() == 4) {
    *first = HexTextToByte(g.substr(0, 2));
    *second = HexTextToByte(g.substr(2));
    return;
  }
  *first = static_cast<uint8_t>(LeadingDecimal(g.substr(0, decimalFirst)));
  *second = static_cast<uint8_t>(LeadingDecimal(g.substr(decimalFirst)));
}

}  // namespace

// A dot anywhere selects the dotted form, otherwise the length of the groups decides. The result
// is built in v and copied at the end, so a false return leaves *out untouched.
bool ParseCameraVersion(const std::string& original, CameraVersions* out) {
  std::string text = original;
  CameraVersions v;
  if (text.find('.') != std::string::npos) {
    // "V1.2-3.4" becomes "1.2-3.4" and yields 1, 2, 3 and 4. The parts are read as hexadecimal
    // here, so "1.10" means 1 and 16.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == 'v' || c == 'V' || c == ' '; }),
               text.end());
    size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    std::string left = text.substr(0, dash), right = text.substr(dash + 1);
    size_t l = left.find('.'), r = right.find('.');
    if (l == std::string::npos || r == std::string::npos) return false;
    v.pcb = HexTextToByte(left.substr(0, l));
    v.fpga = HexTextToByte(left.substr(l + 1));
    v.mcuProtocol = HexTextToByte(right.substr(0, r));
    v.mcuFirmware = HexTextToByte(right.substr(r + 1));
  } else {
    size_t dash = text.find('-');
    // Text without a dash is refused here as well, since npos is neither 4 nor 5.
    if (dash != 4 && dash != 5) return false;
    std::string left = text.substr(0, dash), right = text.substr(dash + 1);
    if (right.size() != 4 && right.size() != 5) return false;
    SplitGroup(left, 3, &v.pcb, &v.fpga);
    SplitGroup(right, 2, &v.mcuProtocol, &v.mcuFirmware);
  }
  *out = v;
  return true;
}

// A suffix of five characters is decimal and counts as kind 0. Otherwise the first character after
// the dash decides: "0A1B-8C0D" gives 1, "0A1B-0C0D" gives 0. With nothing after the dash the
// digit is empty and reads as 0.
int McuChipKind(const std::string& version) {
  size_t dash = version.find('-');
  if (dash == std::string::npos) return -1;
  if (SuffixLength(version) == 5) return 0;
  std::string digit = version.substr(dash + 1, 1);
  return (AllHex(digit) ? HexTextToByte(digit) : 0) >= 8 ? 1 : 0;
}

// Both texts are upper-cased first, because the characters are compared by code and '0' to '9'
// then sort below 'A' to 'F', as their values do.
bool IsMcuUpgradeAllowed(const std::string& cameraVersion, const std::string& fileTitle) {
  size_t dash = cameraVersion.find('-');
  if (dash == std::string::npos) return false;
  std::string camera = Upper(cameraVersion.substr(dash + 1));
  if (camera.size() != 4 && camera.size() != 5) return false;
  std::string title = Upper(fileTitle);
  size_t at = title.find("_V");
  if (at == std::string::npos) at = title.find("-V");
  if (at == std::string::npos) return false;
  // The version must run to the end of the title; further text after it fails the length or digit
  // test and refuses the file.
  std::string file = title.substr(at + 2);
  if ((file.size() != 4 && file.size() != 5) || !AllHex(file)) return false;
  // The first difference decides: file "0C0E" against camera "0C0D" passes on the fourth
  // character. Four equal characters pass too, so the same version can be loaded again.
  for (size_t i = 0; i < 4; ++i)
    if (file[i] != camera[i]) return file[i] > camera[i];
  return true;
}

std::string FirmwareCheckText(FirmwareCheck check, int language) {
  struct Text {
    FirmwareCheck check;
    const char* english;
    const char* chinese;
  };
  static const Text kTexts[] = {
      {FirmwareCheck::OpenFailed, "Failed to open firmware file", "固件文件打开失败"},
      {FirmwareCheck::FormatError, "Firmware file data format error !", "固件文件数据格式错误"},
      {FirmwareCheck::ModelMismatch, "Firmware file name does not match, do you want to continue?",
       "固件文件名不匹配，是否继续？"},
      {FirmwareCheck::VersionUnknown, "Failed to get camera firmware version， Do you want to continue updating?",
       "获取相机固件版本失败，是否继续更新？"},
      {FirmwareCheck::McuProtocolRange, "Camera MCU protocol version is out of range !", "相机MCU协议版本不是升级范围内 ！"},
      {FirmwareCheck::McuFirmwareRange, "Camera MCU firmware version is out of range !", "相机MCU固件版本不是升级范围内 ！"},
      {FirmwareCheck::PcbRange, "Camera PCB firmware version is out of range !", "相机PCB固件版本不是升级范围内 ！"},
      {FirmwareCheck::FpgaRange, "Camera FPGA firmware version is out of range !", "相机FPGA固件版本不是升级范围内 ！"},
      {FirmwareCheck::McuFirstWarning,
       "Ensure that you have upgraded MCU before upgrading FPGA; otherwise, serious problems may occur !!!",
       "请确保已升级MCU再升级FPGA，否则会产生严重问题 !!!"},
      {FirmwareCheck::ChipMismatch, "Firmware version does not match , Exit the firmware download !",
       "固件版本不匹配，退出固件升级 !"},
      {FirmwareCheck::McuDegrade, "The camera MCU firmware does not allow degrade processing !",
       "相机MCU固件不允许降级处理  !"},
      {FirmwareCheck::NoMemory, "Failed to apply memory", "内存申请失败"},
      {FirmwareCheck::TooLarge, "Firmware file is too large", "固件文件过大"},
  };
  // Ok and TooShort have no entry and fall through to the empty text.
  for (const Text& t : kTexts)
    if (t.check == check) return language == 0 ? t.chinese : language == 1 ? t.english : "";
  return "";
}

// The kind is tested before the type, so XML is padded with blanks whatever the camera.
uint8_t FillByte(FirmwareKind kind, int cameraType) {
  if (kind == FirmwareKind::Xml) return 0x20;
  // Types 29 and 30 take their images by "FWDT" lines, which pad with zeros.
  return cameraType == 29 || cameraType == 30 ? 0x00 : 0xFF;
}

// Description and pattern pairs are separated by "|" and closed by "||", the form the MFC file
// dialog takes. XML has one filter and ignores plainImages.
const char* FirmwareFilter(FirmwareKind kind, bool plainImages) {
  switch (kind) {
    case FirmwareKind::Fpga: return plainImages ? "FPGA(*.rbzx;*.rbz)|*.rbzx;*.rbz||" : "FPGA(*.rbzx)|*.rbzx||";
    case FirmwareKind::Mcu: return plainImages ? "MCU(*.binx;*.bin)|*.binx;*.bin||" : "MCU(*.binx)|*.binx||";
    default: return "Xml(*.xml)|*.Xml||";
  }
}

// The container is a 16-byte marker, the model in 32 bytes from offset 16, the ranges in 8 bytes
// from offset 52, the image from offset 128, and the marker again in the last 16 bytes. On any
// result but Ok the three outputs are unchanged.
FirmwareCheck UnwrapContainer(std::vector<uint8_t>* bytes, std::string* model, uint8_t ranges[8]) {
  const size_t size = bytes->size();
  // Keeps the marker compares and field reads within the buffer. Exactly 144 bytes pass and leave
  // an empty image.
  if (size < kFirmwareHeader + kFirmwareTrailer) return FirmwareCheck::TooShort;
  const uint8_t* data = bytes->data();
  if (std::memcmp(data, kFirmwareMarker, 16) != 0 || std::memcmp(data + size - 16, kFirmwareMarker, 16) != 0)
    return FirmwareCheck::FormatError;
  const char* field = reinterpret_cast<const char*>(data + 16);
  // The field need not end in a zero: strnlen stops after 32 bytes at the latest.
  model->assign(field, strnlen(field, 32));
  std::memcpy(ranges, data + 52, 8);
  // Model and ranges are copied out before this, because erasing the header moves the image to the
  // front and data and field would then point at other bytes.
  bytes->erase(bytes->end() - kFirmwareTrailer, bytes->end());
  bytes->erase(bytes->begin(), bytes->begin() + kFirmwareHeader);
  return FirmwareCheck::Ok;
}

namespace {

// The title test comes first for every kind and can be overruled by the user; the chip and version
// tests for an MCU cannot. An empty cameraTypeText is found in any title and raises no question.
bool PlainImageChecks(const FirmwareRequest& r, const std::function<bool(FirmwareCheck)>& ask,
                      const std::function<void(FirmwareCheck)>& tell) {
  if (r.fileTitle.find(r.cameraTypeText) == std::string::npos && !ask(FirmwareCheck::ModelMismatch)) return false;
  if (r.kind == FirmwareKind::Fpga)
    return !(r.cameraType == 29 && SuffixLength(r.cameraVersion) == 5) || ask(FirmwareCheck::McuFirstWarning);
  if (r.kind != FirmwareKind::Mcu) return true;
  const int t = r.cameraType;
  // Camera types outside this list take an MCU image without the chip and version tests.
  const bool checked = (t >= 11 && t <= 24) || t == 29 || t == 30 || (t >= 49 && t <= 52) || (t >= 56 && t <= 59);
  if (!checked) return true;
  const int chip = McuChipKind(r.cameraVersion);
  if (chip < 0 || r.fileTitle.find(chip == 1 ? "GD32" : "STM32") == std::string::npos) {
    tell(FirmwareCheck::ChipMismatch);
    return false;
  }
  if (!IsMcuUpgradeAllowed(r.cameraVersion, r.fileTitle)) {
    tell(FirmwareCheck::McuDegrade);
    return false;
  }
  return true;
}

}  // namespace

// Returns true once *image is filled. A false return follows a refusal shown by tell, a No to ask,
// or a container too short to unwrap.
bool LoadFirmwareFile(const FirmwareRequest& r, FirmwareImage* image, const std::function<bool(FirmwareCheck)>& ask,
                      const std::function<void(FirmwareCheck)>& tell) {
  const std::string ext = Lower(r.extension);
  const bool plain = ext == "rbz" || ext == "bin";
  if (plain && !PlainImageChecks(r, ask, tell)) return false;
  std::ifstream file(r.path, std::ios::binary | std::ios::ate);
  if (!file) {
    tell(FirmwareCheck::OpenFailed);
    return false;
  }
  // Sizes are 32-bit: a larger file is refused before any of it is read.
  const std::streamoff length = file.tellg();
  if (length < 0 || length >= kWholeFileLimit) {
    tell(length < 0 ? FirmwareCheck::OpenFailed : FirmwareCheck::TooLarge);
    return false;
  }
  // The whole file and its padding in one block: a file larger than the
  // free memory is refused, not read.
  const size_t padded = (static_cast<size_t>(length) + kFirmwareBlock - 1) / kFirmwareBlock * kFirmwareBlock;
  std::vector<uint8_t> bytes;
  // The resize at the end stays within this reserve, so padding needs no further memory outside
  // the try.
  try {
    bytes.reserve(padded);
    bytes.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    tell(FirmwareCheck::NoMemory);
    return false;
  }
  // The file was opened at its end to learn the length, so reading has to go back to the start.
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) {
    tell(FirmwareCheck::OpenFailed);
    return false;
  }
  if (!plain && r.kind != FirmwareKind::Xml) {
    std::string model;
    uint8_t ranges[8];
    const FirmwareCheck unwrap = UnwrapContainer(&bytes, &model, ranges);
    if (unwrap != FirmwareCheck::Ok) {
      if (unwrap != FirmwareCheck::TooShort) tell(unwrap);
      return false;
    }
    // An empty model field fits every camera.
    const bool fits = model.empty() || model.find(r.cameraModel) != std::string::npos;
    if (!fits && !ask(FirmwareCheck::ModelMismatch)) return false;
    CameraVersions v;
    // A version the program cannot read leaves the ranges unchecked: the user decides.
    const bool versionKnown = ParseCameraVersion(r.cameraVersion, &v);
    if (!versionKnown && !ask(FirmwareCheck::VersionUnknown)) return false;
    // The order matches the range bytes: pair 0 bounds mcuProtocol, pair 1 mcuFirmware, pair 2
    // pcb, pair 3 fpga. Both bounds are allowed values, so a range of 2 to 5 accepts 2 and 5.
    const struct {
      int value;
      FirmwareCheck check;
    } order[] = {{v.mcuProtocol, FirmwareCheck::McuProtocolRange},
                 {v.mcuFirmware, FirmwareCheck::McuFirmwareRange},
                 {v.pcb, FirmwareCheck::PcbRange},
                 {v.fpga, FirmwareCheck::FpgaRange}};
    for (size_t i = 0; i < 4 && versionKnown; ++i)
      if (order[i].value < ranges[2 * i] || order[i].value > ranges[2 * i + 1]) {
        tell(order[i].check);
        return false;
      }
  }
  // Taken before padding: an image of 5000 bytes keeps imageSize 5000 while bytes grows to 8192
  // with 3192 fill bytes.
  image->imageSize = bytes.size();
  // Within the block reserved above: a container's image is shorter than its file.
  bytes.resize((bytes.size() + kFirmwareBlock - 1) / kFirmwareBlock * kFirmwareBlock, FillByte(r.kind, r.cameraType));
  image->bytes = std::move(bytes);
  return true;
}

}  // namespace sensorpanel
