/*
 * Connects the document to the frame-grabber library for configuration files and turns packed
 * version numbers into text for the user. Loading and saving call the library and answer with a
 * message line, and a successful load passes through one shared step that brings the document in
 * line with the board. The version functions work only on the values given to them, so they need
 * no open board.
 */
#include "configuration_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Grabcore.h"
#include "grabstudio_doc.h"

namespace grabstudio {
namespace {

// The record starts zeroed, so the status is 0 if the library fills nothing in. Call this directly
// after the failed call, before another library call can replace the error.
int TakeLastError() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 1);
  return e.status;
}

// After a configuration file went into the board.
void AdoptLoadedConfiguration(CGrabstudioDoc& doc) {
  // The read-back comes first so that the preparation after it works with the loaded settings and
  // not with the previous ones.
  doc.ReadBoardParameters();
  doc.PrepareAcquisition();
}

}  // namespace

std::string LoadConfigurationFile(CGrabstudioDoc& doc, const std::string& path) {
  doc.configPath = path;
  if (VornLoadConfigurationFromFile(doc.board, path.c_str())) {
    doc.configModified = false;
    AdoptLoadedConfiguration(doc);
    return kConfigurationLoaded;
  }
  return TakeLastError() == VORN_STATUS_INVALID_HANDLE
             ? "No Board has been selected.Open configuration file fail.\n"
             : "The selected configuration file is not the latest version or the configuration parameter is "
               "invalid.Please select other configuration file.\n";
}

std::string SaveConfigurationFile(CGrabstudioDoc& doc, const std::string& path) {
  if (VornSaveConfigurationToFile(doc.board, path.c_str())) {
    doc.configModified = false;
    return "Save configuration successful!";
  }
  const int status = TakeLastError();
  if (status == VORN_STATUS_INVALID_HANDLE) return "No Board has been selected.Save configuration file fail.\n";
  char text[64];
  // The cast makes a negative status print as its bit pattern: -1 gives ffffffff.
  std::snprintf(text, sizeof(text), "Save configuration file fail.Error Code:%08x\n", static_cast<unsigned>(status));
  return text;
}

CommandLineFileKind ClassifyCommandLineFile(const std::string& path, std::string* extension) {
  const size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  // Taking each character as unsigned char matters, since std::tolower is undefined for negative
  // values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension) *extension = ext;
  for (const char* image : {"bmp", "tiff", "tif", "jpg", "jpeg", "png", "raw", "zqi"})
    if (ext == image) return CommandLineFileKind::Image;
  // Image extensions must match exactly, but here "trcf" may stand anywhere in the extension, so
  // "trcf2" counts as well. A path without a dot has an empty extension and ends up as
  // Unsupported.
  return ext.find("trcf") != std::string::npos ? CommandLineFileKind::Configuration : CommandLineFileKind::Unsupported;
}

std::string OpenCommandLineFile(CGrabstudioDoc& doc, const std::string& path) {
  doc.configPath = path;
  std::string extension;
  switch (ClassifyCommandLineFile(path, &extension)) {
    case CommandLineFileKind::Image:
      // No message line: the title names the file, whether it loaded or not.
      doc.LoadImageFile(extension, path);
      doc.UpdateTitle(path);
      return {};
    case CommandLineFileKind::Configuration:
      if (!VornLoadConfigurationFromFile(doc.board, path.c_str()))
        return "The selected configuration file is not the latest version.Please select other file.\n";
      AdoptLoadedConfiguration(doc);
      return kConfigurationLoaded;
    case CommandLineFileKind::Unsupported:
      break;
  }
  return "This software does not support opening this type of file.\n";
}

bool FirmwareOutdated(uint32_t fpgaVersion) {
  // One byte per part: 0x051301 is 5.19.1 and outdated, 0x051302 is 5.19.2 and current.
  const uint32_t major = fpgaVersion >> 16 & 0xFF, minor = fpgaVersion >> 8 & 0xFF, patch = fpgaVersion & 0xFF;
  return major == 5 && (minor < 19 || (minor == 19 && patch < 2));
}

bool LibraryOutdated(const std::optional<ProductVersion>& v) {
  return v && v->major == 1 && (v->minor < 7 || (v->minor == 7 && v->build < 29));
}

std::optional<ProductVersion> GrabcoreProductVersion() {
  const uint32_t v = VORN_VERSION;
  return ProductVersion{static_cast<int>(v >> 24 & 0xFF), static_cast<int>(v >> 16 & 0xFF),
                        static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)};
}

std::string StartupVersionMessage(std::optional<uint32_t> fpgaVersion, const std::optional<ProductVersion>& library) {
  // A version that is absent counts as current, so without a board only the library can cause the
  // message.
  const bool outdated = (fpgaVersion && FirmwareOutdated(*fpgaVersion)) || LibraryOutdated(library);
  return outdated ? "Please Update Board Firmware and Grabcore Lib" : "";
}

std::string BoardInformationText(std::optional<uint32_t> fpgaVersion, std::optional<uint32_t> serialNumber,
                                 bool isCoaXPressBoard, const std::optional<ProductVersion>& library,
                                 const std::string& libraryName) {
  std::string text;
  if (fpgaVersion && serialNumber) {
    char line[160];
    const uint32_t v = *fpgaVersion, s = *serialNumber;
    // The serial number packs two bytes and a 16-bit counter, printed in decimal: 0x18030012
    // becomes FG24030018.
    std::snprintf(line, sizeof(line), "%s\nVersion: %u.%u.%u\nSerial Number: FG%02d%02d%04d",
                  isCoaXPressBoard ? "CoaXPress Frame Grabber" : "CameraLink Frame Grabber", v >> 16 & 0xFF,
                  v >> 8 & 0xFF, v & 0xFF, static_cast<int>(s >> 24 & 0xFF), static_cast<int>(s >> 16 & 0xFF),
                  static_cast<int>(s & 0xFFFF));
    text = line;
  } else {
    text = "\nNo Board Connected!";
  }
  if (library) {
    char version[64];
    std::snprintf(version, sizeof(version), "%d.%d.%d.%d", library->major, library->minor, library->build,
                  library->revision);
    text += "\n" + libraryName + " Version:" + version;
  }
  return text;
}

}  // namespace grabstudio
