// The application's profile settings, branding and one-instance marker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "application.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace grabstudio {
namespace {

using namespace win32;

// Exercises the stored settings, the branding file and the one-instance mutex through the
// registry, file and handle calls the application itself uses. Scratch hands a test an emptied
// folder below VORN_DATA_DIR, or /tmp without it, so files of an earlier run cannot influence the
// result. The settings test goes from defaults to stored values to a write-back on one profile
// key. The branding test first passes the folder in and then lets the application find it through
// the install key.
std::string Scratch(const std::string& name) {
  const char* data = getenv("VORN_DATA_DIR");
  const std::string dir = std::string(data ? data : "/tmp") + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Application, ProfileSettingsRoundTrip) {
  // Values left by an earlier run would hide the defaults that the first read is checked for.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\MOLB-Lumenfield-Grabstudio\\ProfileSettingsRoundTrip");
  RegistryProfile profile(kProfileRegistryKey, "ProfileSettingsRoundTrip");
  AppSettings s;
  ReadAppSettings(profile, s);
  EXPECT_DOUBLE_EQ(s.ruler.pixelLength, 1.0) << "no ruler section";
  EXPECT_EQ(s.bufferCount, 5);
  EXPECT_TRUE(s.bufferAuto);
  // "C:\\Users\\Public\\Pictures", where the platform keeps its known folders.
  EXPECT_EQ(s.savePath, std::string(getenv("VORN_DATA_DIR")) + "/PublicPictures");
  EXPECT_TRUE(std::filesystem::is_directory(s.savePath));
  // The length is stored in thousandths, as the registry value is an integer: 2500 reads as 2.5.
  ASSERT_TRUE(profile.WriteInt("ruler", "OnePixelLength", 2500));
  ASSERT_TRUE(profile.WriteInt("StatusInfo", "Marker", 0));
  ReadAppSettings(profile, s);
  EXPECT_DOUBLE_EQ(s.ruler.pixelLength, 2.5);
  EXPECT_FALSE(s.paneMarker);
  // 1.2345 is stored as 1234 thousandths, so its fourth decimal does not survive the round trip.
  s.ruler = {1.2345, 2}, s.videoFrameRate = 60, s.savePath = "D:\\shots";
  WriteAppSettings(profile, s);
  EXPECT_EQ(profile.GetInt("ruler", "OnePixelLength", 0), 1234);
  EXPECT_EQ(profile.GetInt("ruler", "Uint", 0), 2);
  EXPECT_EQ(profile.GetInt("Video", "FrameRate", 0), 60);
  // The fallback of 1 differs from the expected 0, which proves the value was really stored.
  EXPECT_EQ(profile.GetInt("StatusInfo", "Marker", 1), 0);
  EXPECT_EQ(profile.GetString("ImageSave", "SavePath", ""), "D:\\shots");
}

TEST(Application, Branding) {
  const std::string install = Scratch("install");
  // The folder exists but holds no BoardConfig.ini, so the built-in name is kept.
  Branding none = LoadBranding(install, "C:\\Prog");
  EXPECT_FALSE(none.loaded);
  EXPECT_EQ(none.softwareName, "Grabstudio");
  EXPECT_TRUE(none.iconPath.empty());
  EXPECT_FALSE(LoadBranding("", "C:\\Prog").loaded);

  std::filesystem::create_directories(install + "/Bin/Resource");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(install + "/Bin/Resource/BoardConfig.ini")
      << "[Config]\nSoftwareName=Lumen Grab\nSoftwareBackground=.\\back.bmp\n";
  const Branding b = LoadBranding(install, "C:\\Prog");
  EXPECT_TRUE(b.loaded);
  EXPECT_EQ(b.softwareName, "Lumen Grab");
  // The file has no entry for the library name, so the default stays although loaded is true.
  EXPECT_EQ(b.libraryName, "Grabcore");
  EXPECT_EQ(b.backgroundPath, "C:\\Prog\\back.bmp");

  // The installation folder comes from the machine's install key.
  ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kInstallKey, "Directory", REG_SZ, install.c_str(),
                            static_cast<DWORD>(install.size() + 1)),
            ERROR_SUCCESS);
  EXPECT_EQ(InstallationDirectory(), install);
  RegistryProfile profile(kProfileRegistryKey, "Branding");
  GrabstudioApplication app(profile);
  EXPECT_EQ(app.state.softwareName, "Lumen Grab");
}

TEST(Application, SecondInstanceRunsWithoutOwningTheMarker) {
  // Held by pointer so that the test can release it before its own end.
  auto first = std::make_unique<InstanceMutex>();
  EXPECT_TRUE(first->owned());
  {
    InstanceMutex second;
    EXPECT_FALSE(second.owned());
  }
  // Closing the second leaves the first's marker in place.
  HANDLE probe = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
  // Read straight after the creation, since a later call may overwrite the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // An open probe would keep the named mutex alive after first.reset() and make the last check
  // fail.
  CloseHandle(probe);
  first.reset();
  probe = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(probe);
}

}  // namespace
}  // namespace grabstudio
