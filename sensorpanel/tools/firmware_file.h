// Camera firmware files: the container with its marker, model and version
// ranges, plain images and XML files, loaded into one image padded to whole
// 4096-byte blocks; the camera's version text; and the CRC-16 every transfer
// carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sensorpanel {

inline constexpr char kFirmwareMarker[] = "MolbMolbMolbMolb";
inline constexpr size_t kFirmwareHeader = 128, kFirmwareTrailer = 16, kFirmwareBlock = 4096;

// CRC-16/MODBUS (reflected 0xA001, no final xor), continued from crc.
uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length);
inline uint16_t Crc16Modbus(const uint8_t* data, size_t length) { return Crc16Update(0xFFFF, data, length); }

enum class FirmwareKind { Fpga = 0, Mcu = 1, Xml = 2 };

// The camera's versions from its Version text ("V1.2-3.4", "0A1B-0C0D",
// "12345-12345"). Decimal groups keep their whole value, so a three-digit
// version compares as the number it is.
struct CameraVersions {
  int pcb = 0, fpga = 0, mcuProtocol = 0, mcuFirmware = 0;
};
bool ParseCameraVersion(const std::string& text, CameraVersions* out);
// Sum of hexadecimal digit values by place; other characters take a place
// but add nothing ("1.2" reads 0x102). The low byte.
uint8_t HexTextToByte(const std::string& text);
// -1 not recognised, 0 "STM32", 1 "GD32".
int McuChipKind(const std::string& cameraVersion);
// A plain MCU image may replace the camera's only with a newer one: the
// "_V"/"-V" suffix of the file title against the camera's text after "-".
bool IsMcuUpgradeAllowed(const std::string& cameraVersion, const std::string& fileTitle);

// Why a load stopped, each with its message.
enum class FirmwareCheck {
  Ok,
  OpenFailed,
  NoMemory,
  TooShort,        // no message
  FormatError,
  ModelMismatch,   // a question: the user may go on
  VersionUnknown,  // a question (information icon)
  McuProtocolRange,
  McuFirmwareRange,
  PcbRange,
  FpgaRange,
  McuFirstWarning, // a question
  ChipMismatch,
  McuDegrade,
  TooLarge,
};
// The message of a check in a language (0 Chinese, 1 English; "" otherwise).
std::string FirmwareCheckText(FirmwareCheck check, int language);

struct FirmwareRequest {
  std::string path;          // the chosen file
  std::string fileTitle;     // its name without folder and extension
  std::string extension;     // without the dot
  FirmwareKind kind = FirmwareKind::Fpga;
  std::string cameraModel;   // the open camera's model (containers)
  std::string cameraTypeText;// the Type of its listing (plain images)
  std::string cameraVersion; // the Version of its listing
  int cameraType = 0;
};

struct FirmwareImage {
  std::vector<uint8_t> bytes;  // padded to whole blocks with the kind's fill byte
  size_t imageSize = 0;        // bytes of the image before padding
  size_t Blocks() const { return bytes.size() / kFirmwareBlock; }
};

// What pads an image to whole blocks, by kind and the open camera's type.
uint8_t FillByte(FirmwareKind kind, int cameraType);
// The open-file filter of a kind; plainImages adds ".rbz" / ".bin" images.
const char* FirmwareFilter(FirmwareKind kind, bool plainImages);

// Loads the request's file. ask(check) is the Yes/No question of the checks
// that let the user go on; tell(check) shows a refusal. False: no transfer.
bool LoadFirmwareFile(const FirmwareRequest& request, FirmwareImage* image,
                      const std::function<bool(FirmwareCheck)>& ask,
                      const std::function<void(FirmwareCheck)>& tell);
// The container rules on bytes already read (also the fuzz entry).
FirmwareCheck UnwrapContainer(std::vector<uint8_t>* bytes, std::string* model, uint8_t ranges[8]);

}  // namespace sensorpanel
