// The workbench application's state below its windows: the profile settings
// read at start and written at exit, the installation's branding, the
// one-instance marker that other programs look for, and the records shared
// with the document and its workers.
#pragma once

#include <memory>
#include <string>

#include "grabstudio_doc.h"
#include "profile.h"

namespace grabstudio {

inline constexpr char kProfileRegistryKey[] = "MOLB-Lumenfield-Grabstudio";
inline constexpr char kInstanceMutexName[] = "GrabstudioOpenOnceInstance";
inline constexpr char kBrandingFile[] = "\\Bin\\Resource\\BoardConfig.ini";
inline constexpr char kInstallKey[] = "SOFTWARE\\MOLB\\Grabstudio";
inline constexpr int kAppIconResource = 128;

// The settings of the application's profile (section, key and default in
// the table of application.cpp).
struct AppSettings {
  LengthSettings ruler;  // the length stored x 1000, truncated
  int saveReadType = 0;
  bool intercept = false;
  int shiftIntercept = 0;
  int imageType = 0;
  std::string savePath = PublicPicturesFolder();
  int bufferCount = 5;
  bool bufferAuto = true;
  int tifCompression = 0;
  int tifDpiX = 96, tifDpiY = 96;
  bool paneRate = true, panePixelClockNum = true, paneSerialPort = true, paneFrameGrabber = true;
  bool paneMarker = true, paneFrameLost = true, panePcieState = true, panePixelClock = true;
  bool paneLineValid = true, paneFrameValid = true, paneConnect = true;
  bool startupInfo = true;
  int videoFrameRate = 30;
};

void ReadAppSettings(Profile& profile, AppSettings& settings);
// The TIFF options of the system dialog into a saver: compression and resolution.
inline void ApplyTiffSettings(const AppSettings& s, ImageSaver& saver) {
  saver.tiffCompression = s.tifCompression;
  saver.resolutionX = s.tifDpiX;
  saver.resolutionY = s.tifDpiY;
}
void WriteAppSettings(Profile& profile, const AppSettings& settings);

// The profile under the current user's "Software\<registry key>\<application>".
class RegistryProfile : public Profile {
 public:
  RegistryProfile(std::string registryKey, std::string appName);
  int GetInt(const std::string& section, const std::string& key, int defaultValue) override;
  bool WriteInt(const std::string& section, const std::string& key, int value) override;
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) override;
  bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;

 private:
  std::string SectionKey(const std::string& section) const;
  std::string root_;
};

struct Branding {
  bool loaded = false;  // the branding file was found
  std::string softwareName = "Grabstudio";
  std::string libraryName = "Grabstudio Board";
  std::string backgroundPath;
  std::string iconPath;  // empty: the icon resource 128
};

// The installation folder ("Directory" under the machine's install key); empty without one.
std::string InstallationDirectory();
// The folder of the program file, without a trailing separator.
std::string GetModuleDirectory();
// Reads the branding file below `installDirectory` (none when it is empty).
Branding LoadBranding(const std::string& installDirectory, const std::string& moduleDirectory);

// The named mutex that tells other programs a workbench runs; a second
// workbench runs too, without owning it.
class InstanceMutex {
 public:
  InstanceMutex();
  ~InstanceMutex();
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  bool owned() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// What the application object holds for the whole run.
class GrabstudioApplication {
 public:
  // Start-up up to the document: branding, profile, instance marker.
  explicit GrabstudioApplication(Profile& profile);
  // Writes the settings back.
  ~GrabstudioApplication();

  WorkbenchState state;
  AppSettings settings;
  Branding branding;
  bool brandingLoaded = true;  // in force from construction
  std::string commandLineFile;
  bool commandLineFileDone = false;
  double dpiScale = 1.0;

 private:
  Profile& profile_;
  InstanceMutex instance_;
};

}  // namespace grabstudio
