/*
 * Loads the settings and branding of a run and stores the settings back at its end. Two tables of
 * section, key and member pointer drive both ReadAppSettings and WriteAppSettings, which work on
 * the Profile interface; RegistryProfile implements that on the current user's registry.
 * GrabstudioApplication ties them together: its constructor reads, its destructor writes, and in
 * between the save path in use is the one in `state.pixelCapture`.
 */
#include "application.h"

#include <cmath>
#include <filesystem>

#include "win32/ini.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace grabstudio {

using namespace win32;

namespace {

// One profile setting: where it lives, its default and its field. Booleans
// are stored as 0 or 1.
struct IntSetting {
  const char* section;
  const char* key;
  // A pointer to member, so one row serves the settings being filled, the settings being written
  // and the object that supplies the defaults.
  int AppSettings::*field;
};
struct FlagSetting {
  const char* section;
  const char* key;
  bool AppSettings::*field;
};

// A row here is enough for both reading and writing; its default is the field's initialiser in
// AppSettings.
constexpr IntSetting kIntSettings[] = {
    {"ImageSave", "SaveReadType", &AppSettings::saveReadType},
    {"ImageSave", "ShiftIntercept", &AppSettings::shiftIntercept},
    {"ImageSave", "ImageType", &AppSettings::imageType},
    {"StatusInfo", "BufferCount", &AppSettings::bufferCount},
    {"StatusInfo", "TifCompression", &AppSettings::tifCompression},
    {"StatusInfo", "TifDpiX", &AppSettings::tifDpiX},
    {"StatusInfo", "TifDpiY", &AppSettings::tifDpiY},
    {"Video", "FrameRate", &AppSettings::videoFrameRate},
};
constexpr FlagSetting kFlagSettings[] = {
    {"ImageSave", "Intercept", &AppSettings::intercept},
    {"StatusInfo", "BufferAuto", &AppSettings::bufferAuto},
    {"StatusInfo", "Rate", &AppSettings::paneRate},
    {"StatusInfo", "PixelClockNum", &AppSettings::panePixelClockNum},
    {"StatusInfo", "SerialPort", &AppSettings::paneSerialPort},
    {"StatusInfo", "FrameGrabber", &AppSettings::paneFrameGrabber},
    {"StatusInfo", "Marker", &AppSettings::paneMarker},
    {"StatusInfo", "FrameLost", &AppSettings::paneFrameLost},
    {"StatusInfo", "PcieState", &AppSettings::panePcieState},
    {"StatusInfo", "PixelClock", &AppSettings::panePixelClock},
    {"StatusInfo", "LineValid", &AppSettings::paneLineValid},
    {"StatusInfo", "FrameValid", &AppSettings::paneFrameValid},
    {"StatusInfo", "Connect", &AppSettings::paneConnect},
    {"StatusInfo", "StartupInfo", &AppSettings::startupInfo},
};

std::string IniString(const std::string& file, const char* key, const char* defaultValue) {
  // Room for 259 characters and the terminator; a longer value is cut.
  char value[260] = {};
  GetPrivateProfileStringA("Config", key, defaultValue, value, sizeof(value), file.c_str());
  return value;
}

}  // namespace

void ReadAppSettings(Profile& profile, AppSettings& s) {
  // Defaults come from a fresh object, not from `s`, so a missing key resets its field whatever
  // `s` held before.
  const AppSettings defaults;
  s.ruler.pixelLength = profile.GetInt("ruler", "OnePixelLength", 1000) / 1000.0;
  // The key is spelled the same way in WriteAppSettings; changing one side alone would make the
  // stored unit unreadable.
  s.ruler.unit = profile.GetInt("ruler", "Uint", defaults.ruler.unit);
  for (const IntSetting& i : kIntSettings) s.*i.field = profile.GetInt(i.section, i.key, defaults.*i.field);
  // A stored number other than 0 counts as true and is written back as 1.
  for (const FlagSetting& f : kFlagSettings) s.*f.field = profile.GetInt(f.section, f.key, defaults.*f.field) != 0;
  s.savePath = profile.GetString("ImageSave", "SavePath", defaults.savePath);
}

void WriteAppSettings(Profile& profile, const AppSettings& s) {
  // A length of 0.0125 becomes 12 and is read back as 0.012.
  profile.WriteInt("ruler", "OnePixelLength", static_cast<int>(s.ruler.pixelLength * 1000));
  profile.WriteInt("ruler", "Uint", s.ruler.unit);
  for (const IntSetting& i : kIntSettings) profile.WriteInt(i.section, i.key, s.*i.field);
  for (const FlagSetting& f : kFlagSettings) profile.WriteInt(f.section, f.key, s.*f.field ? 1 : 0);
  profile.WriteString("ImageSave", "SavePath", s.savePath);
}

RegistryProfile::RegistryProfile(std::string registryKey, std::string appName)
    : root_("Software\\" + registryKey + "\\" + appName) {}

std::string RegistryProfile::SectionKey(const std::string& section) const { return root_ + "\\" + section; }

int RegistryProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) {
  DWORD value = 0, size = sizeof(value);
  // The type filter makes a value of another type fail like a missing one, so both give the
  // default.
  if (RegGetValueA(HKEY_CURRENT_USER, SectionKey(section).c_str(), key.c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS)
    return defaultValue;
  return static_cast<int>(value);
}

bool RegistryProfile::WriteInt(const std::string& section, const std::string& key, int value) {
  // The cast keeps the bits: -1 is stored as 0xFFFFFFFF and GetInt turns it back into -1.
  const DWORD v = static_cast<DWORD>(value);
  return RegSetKeyValueA(HKEY_CURRENT_USER, SectionKey(section).c_str(), key.c_str(), REG_DWORD, &v, sizeof(v)) ==
         ERROR_SUCCESS;
}

std::string RegistryProfile::GetString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) {
  // A text that does not fit with its terminator makes the call fail, and the default is returned
  // instead of a cut text.
  char value[1024] = {};
  DWORD size = sizeof(value);
  if (RegGetValueA(HKEY_CURRENT_USER, SectionKey(section).c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return defaultValue;
  return value;
}

bool RegistryProfile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // The size counts the terminating null, which belongs to a REG_SZ value.
  return RegSetKeyValueA(HKEY_CURRENT_USER, SectionKey(section).c_str(), key.c_str(), REG_SZ, value.c_str(),
                         static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

std::string InstallationDirectory() {
  char value[MAX_PATH] = {};
  DWORD size = sizeof(value);
  // This platform's registry has one view, the 64-bit one.
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kInstallKey, "Directory", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return {};
  return value;
}

std::string GetModuleDirectory() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  const size_t slash = p.find_last_of("\\/");
  // "C:\App\Bin\x.exe" gives "C:\App\Bin"; a path without a separator gives an empty string.
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

Branding LoadBranding(const std::string& installDirectory, const std::string& moduleDirectory) {
  Branding b;
  if (installDirectory.empty()) return b;
  const std::string file = installDirectory + kBrandingFile;
  // With an error code the check does not throw; a failed look-up counts as no file.
  std::error_code error;
  if (!std::filesystem::exists(HostPath(file), error)) return b;
  b.loaded = true;
  b.softwareName = IniString(file, "SoftwareName", "Grabstudio");
  // This default applies when the file lacks the key; without the file the name stays the
  // initialiser in Branding.
  b.libraryName = IniString(file, "LibraryName", "Grabcore");
  b.backgroundPath = IniString(file, "SoftwareBackground", "");
  b.iconPath = IniString(file, "SoftwareIcon", "");
  // Only the dot is dropped, so ".\back.bmp" joins the module folder with its own backslash. The
  // icon path is kept as written.
  if (b.backgroundPath.rfind(".\\", 0) == 0) b.backgroundPath = moduleDirectory + b.backgroundPath.substr(1);
  return b;
}

InstanceMutex::InstanceMutex() {
  HANDLE h = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
  // An existing mutex still yields a valid handle, so only the last error tells the first instance
  // from a later one; it must be read before another call changes it. The later one closes its
  // handle and ends up not owning.
  if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    h = nullptr;
  }
  handle_ = h;
}

// Windows lets only the owning thread release a mutex, so the object should be destroyed on the
// thread that created it.
InstanceMutex::~InstanceMutex() {
  if (!handle_) return;
  ReleaseMutex(handle_);
  CloseHandle(handle_);
}

GrabstudioApplication::GrabstudioApplication(Profile& profile) : profile_(profile) {
  branding = LoadBranding(InstallationDirectory(), GetModuleDirectory());
  state.softwareName = branding.softwareName;
  if (!branding.backgroundPath.empty()) state.backgroundPath = HostPath(branding.backgroundPath);
  ReadAppSettings(profile_, settings);
  // From here on this copy of the path is the current one; it can be set only after the settings
  // are read.
  state.pixelCapture.savePath = settings.savePath;
}

GrabstudioApplication::~GrabstudioApplication() {
  // Fetches the path back before writing, or a change made during the run would be lost. The
  // instance mutex is a member and so is released after this body, with the settings already
  // written.
  settings.savePath = state.pixelCapture.savePath;
  WriteAppSettings(profile_, settings);
}

}  // namespace grabstudio
