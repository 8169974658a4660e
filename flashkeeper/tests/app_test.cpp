// Start-up of the updater without boards: the start-up check, the command
// line, the registry values it reads and writes, branding and waits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "flash_clock.h"
#include "flashkeeper_app.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace {

using namespace flashkeeper;

QString ReadString(win32::HKEY root, const char* key, const char* value) {
  char buffer[1024] = {};
  win32::DWORD size = sizeof buffer;
  if (win32::RegGetValueA(root, key, value, win32::RRF_RT_REG_SZ, nullptr, buffer, &size) != win32::ERROR_SUCCESS)
    return "<missing>";
  return buffer;
}

void SetString(win32::HKEY root, const char* key, const char* value, const std::string& text) {
  win32::RegSetKeyValueA(root, key, value, win32::REG_SZ, text.c_str(), static_cast<win32::DWORD>(text.size() + 1));
}

void DeleteInitialize() {
  win32::HKEY key = nullptr;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0, win32::KEY_ALL_ACCESS, &key) !=
      win32::ERROR_SUCCESS)
    return;
  win32::RegDeleteValueA(key, "Initialize");
  win32::RegCloseKey(key);
}

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = QDir::tempPath() + "/flashkeeper_app_" + QString::number(getpid());
    QDir().mkpath(dir_ + "/Bin/Resource");
    firmware_ = dir_ + "/a.trfw";
    QFile f(firmware_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void TearDown() override { QDir(dir_).removeRecursively(); }
  QString dir_, firmware_;
};

TEST_F(App, StartsWithoutBoardsAndTakesItsCommandLine) {
  std::string missing = (dir_ + "/none.trfw").toStdString(), present = firmware_.toStdString();
  char a0[] = "Flashkeeper", a1[] = "autostart";
  char* argv[] = {a0, a1, missing.data(), present.data(), nullptr};
  int argc = 4;
  FlashkeeperApp app(argc, argv);
  // Branding from the installation folder's file.
  SetString(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", dir_.toStdString());
  QFile ini(dir_ + "/Bin/Resource/BoardConfig.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Config]\r\nSoftwareName=Viewer\r\n");
  ini.close();
  ASSERT_TRUE(app.checkBoardsFree());  // no board at all: the check passes at once
  EXPECT_TRUE(app.autostart());
  EXPECT_EQ(app.firmwarePath(), firmware_);
  EXPECT_EQ(FlashkeeperApp::branding().softwareName, "Viewer");
  EXPECT_EQ(FlashkeeperApp::branding().cameraLinkFamily, "Camera Link");
  EXPECT_EQ(FlashkeeperApp::branding().coaXPressFamily, "Tarsel-CXP");

  setLastFirmwareFolder("C:/fw");
  EXPECT_EQ(lastFirmwareFolder(), "C:/fw");
  // "Initialize": missing or 0 is a first start; it always becomes 1.
  const struct {
    const char* stored;  // nullptr: missing
    bool first;
  } starts[] = {{nullptr, true}, {"0", true}, {"2", false}, {"1", false}};
  for (const auto& s : starts) {
    if (s.stored) SetString(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Initialize", s.stored);
    else DeleteInitialize();
    EXPECT_EQ(checkFirstStart(), s.first) << (s.stored ? s.stored : "missing");
    EXPECT_EQ(ReadString(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Initialize"), "1");
  }
  EXPECT_GE(delayMicroseconds(30), 30);
  EXPECT_FALSE(killProcess("Grabstudio.exe"));  // no program of that name holds a board here
}

// The program started from the installation's "Bin", where it is a link
// into the build: its autostart entry names it there, by the path it was
// started from. It ends with 2 (autostart, no newer firmware to offer).
TEST(Autostart, RunEntryNamesTheProgramInTheInstallationsBin) {
  const std::string root = std::string(getenv("VORN_RUNTIME_DIR")) + "/autostart-" + std::to_string(getpid());
  const std::string bin = root + "/Grabstudio/Bin";
  std::filesystem::create_directories(bin);
  std::filesystem::remove(bin + "/Flashkeeper");
  std::filesystem::create_symlink(FLASHKEEPER, bin + "/Flashkeeper");
  // A registry file of this case alone, which the program inherits.
  setenv("VORN_REGISTRY_FILE", (root + "/registry.dat").c_str(), 1);
  const std::string command = "cd / && QT_QPA_PLATFORM=offscreen '" + bin + "/Flashkeeper' autostart";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::string expected = "\"" + bin + "/Flashkeeper\" autostart";
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(ReadString(win32::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Flashkeeper")
                .toStdString(),
            expected);
  std::filesystem::remove_all(root);
}

// VORN_FLASH_TIME_SCALE=0 is set for this test, but no device host serves the
// boards here: real boards get every wait in full.
TEST(FlashTimeScale, IsIgnoredWithoutTheSimulatedBoards) {
  ASSERT_FALSE(win32::EnsureDeviceHostStarted());
  EXPECT_EQ(FlashClock::instance().scale(), 1.0);
}

}  // namespace
