// The language tables read from the camera library's INI files, and the
// caption rule that keeps a time-unit suffix.
#include <gtest/gtest.h>

#include <QByteArray>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <win32/registry.h>

#include "LanguageTables.h"

namespace fs = std::filesystem;

namespace {

// Builds a small library folder with two INI files, points the registry at it and loads the tables
// once for all cases, which then only look texts up. The order matters: the registry file is
// chosen before the registry is written, and both files and registry value exist before
// loadLanguageTables runs.
class LanguageTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Cases run side by side in processes of their own: each has its files and registry.
    const fs::path root = fs::path(getenv("VORN_RUNTIME_DIR")) / ("vornlibrary" + std::to_string(getpid()));
    fs::create_directories(root);
    setenv("VORN_REGISTRY_FILE", (root / "registry.dat").c_str(), 1);
    fs::create_directories(root / "bin" / "Language");
    // The same key stands in two groups in different case, and one key stands before any group.
    // The temporary stream closes the file at the end of the statement.
    std::ofstream(root / "bin" / "Language" / "Board.ini")
        << "Loose=outside\n[Board]\nTime Out=超时\nStrobe Delay=频闪延时\n[Other]\ntime out=超时时间\n";
    std::ofstream(root / "bin" / "Language" / "DeviceValue.ini") << "[Values]\nContinuous=连续\n";
    const std::string dir = root.string();
    // The size of a REG_SZ value includes the terminating zero, hence the added 1.
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornLibrary", "Directory",
                                     win32::REG_SZ, dir.c_str(), static_cast<win32::DWORD>(dir.size() + 1)),
              win32::ERROR_SUCCESS);
    loadLanguageTables();
  }
};

}  // namespace

TEST_F(LanguageTables, CaptionsKeepTheirTimeUnit) {
  struct Case {
    const char *key, *caption, *expected;
  };
  // The unit is set aside for the lookup and put back after it. Only one is removed: "Strobe
  // Delay(us)(ms)" leaves "Strobe Delay(us)", which is no key, so the caption comes back
  // unchanged.
  for (const Case& c : {Case{"Time Out(ms)", "Time Out(ms)", "超时时间(ms)"},  // the group read last wins
                        Case{"Strobe Delay(us)", "Strobe Delay(us)", "频闪延时(us)"},
                        Case{"strobe delay", "Strobe Delay", "频闪延时"},
                        Case{"Strobe Delay(us)(ms)", "Strobe Delay(us)(ms)", "Strobe Delay(us)(ms)"},
                        Case{"Unknown(ns)", "Unknown(ns)", "Unknown(ns)"}}) {
    EXPECT_EQ(translateBoardName(QString::fromUtf8(c.key), QString::fromUtf8(c.caption)), QString::fromUtf8(c.expected))
        << c.key;
  }
  EXPECT_EQ(translateDeviceName("Width", "Width"), "Width") << "a file that is missing leaves its table empty";
  EXPECT_EQ(translateBoardName("Loose", "Loose"), "Loose") << "keys outside a named group are not read";
}

TEST_F(LanguageTables, ValuesIgnoreCase) {
  EXPECT_EQ(translateDeviceValue("CONTINUOUS"), QString::fromUtf8("连续"));
  // A value without a translation is returned as it was given.
  EXPECT_EQ(translateDeviceValue("SingleFrame"), "SingleFrame");
  EXPECT_EQ(translateBoardValue("Linear"), "Linear");
}
