// Board configuration files, the file named on the command line, the
// start-up version checks and the board information text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace grabstudio {

class CGrabstudioDoc;

// Loads a ".trcf" file into the board; on success the settings are read back
// and the image memory prepared. Answers the message-pane line.
inline constexpr char kConfigurationLoaded[] = "The configuration file was loaded successfully.\n";
std::string LoadConfigurationFile(CGrabstudioDoc& doc, const std::string& path);
std::string SaveConfigurationFile(CGrabstudioDoc& doc, const std::string& path);

enum class CommandLineFileKind { Image, Configuration, Unsupported };
// By the text after the last "." in lower case; `extension` gets that text.
CommandLineFileKind ClassifyCommandLineFile(const std::string& path, std::string* extension = nullptr);
// Opens the file named on the command line into the document; answers the
// message-pane line (empty for an image, whose title the caller refreshes).
std::string OpenCommandLineFile(CGrabstudioDoc& doc, const std::string& path);

struct ProductVersion {
  int major = 0, minor = 0, build = 0, revision = 0;
};
// Firmware 5.x before 5.19.2 is outdated; other major numbers are not.
bool FirmwareOutdated(uint32_t fpgaVersion);
// Library 1.x before 1.7.29 is outdated; none without a version.
bool LibraryOutdated(const std::optional<ProductVersion>& version);
// The product version of the frame-grabber library the program runs with.
std::optional<ProductVersion> GrabcoreProductVersion();
// The start-up check's line; empty when firmware and library are current.
std::string StartupVersionMessage(std::optional<uint32_t> fpgaVersion, const std::optional<ProductVersion>& library);

// The Version command's text.
std::string BoardInformationText(std::optional<uint32_t> fpgaVersion, std::optional<uint32_t> serialNumber,
                                 bool isCoaXPressBoard, const std::optional<ProductVersion>& library,
                                 const std::string& libraryName);

}  // namespace grabstudio
