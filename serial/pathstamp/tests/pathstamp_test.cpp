// The installer as a program: it is started from the folder that holds the
// library file it installs; a decoy of that file sits next to the program.
// The registry it leaves is read back here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "serial/clserial.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, so a comparison sees exactly what was copied. A
// file that cannot be opened reads as an empty string, which matches neither the library text nor
// the decoy text.
std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test works in its own folder, named after the test and emptied first. The two environment
// variables are set before any registry call and are inherited by the program that Run starts, so
// both sides see the same registry.
class Pathstamp : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(std::getenv("VORN_RUNTIME_DIR")) / info->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "elsewhere");
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
    setenv("VORN_DATA_DIR", (root_ / "data").c_str(), 1);
    fs::copy_file(PATHSTAMP_FILE, root_ / "bin" / "pathstamp");
    std::ofstream(root_ / "elsewhere" / LibraryFile()) << "the library";
    std::ofstream(root_ / "bin" / LibraryFile()) << "a decoy";
  }

  static std::string LibraryFile() { return win32::HostLibraryName(kWiremakerLibraryName); }

  // The arguments go unquoted through the shell, so "" passes none and "Install Uninstall" passes
  // two. An exit code is one byte: a return of -1 arrives as 255 and the cast to signed char makes
  // it -1 again. An abnormal end gives -100, which no test expects.
  int Run(const std::string& args) const {
    std::string command = "cd '" + (root_ / "elsewhere").string() + "' && '" +
                          (root_ / "bin" / "pathstamp").string() + "' " + args;
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -100;
  }

  static std::optional<std::string> SerialPath() {
    char value[win32::MAX_PATH] = {};
    win32::DWORD size = sizeof value;
    if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, "Software\\CameraLink", "CLSERIALPATH",
                            win32::RRF_RT_REG_SZ, nullptr, value, &size) != win32::ERROR_SUCCESS)
      return std::nullopt;
    return std::string(value);
  }

  // ASSERT_EQ leaves only this helper when it fails; the calling test goes on.
  static void SetSerialPath(const std::string& value) {
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "Software\\CameraLink",
                                     "CLSERIALPATH", win32::REG_SZ, value.c_str(),
                                     static_cast<win32::DWORD>(value.size() + 1)),
              win32::ERROR_SUCCESS);
  }

  std::string DefaultFolder() const {
    return (root_ / "data" / "ProgramFiles").string() + "\\CameraLink\\Serial";
  }

  // Must name the same file as the program's Target, although the file name is joined on after the
  // folder is converted.
  fs::path Installed(const std::string& folder) const {
    return fs::path(win32::HostPath(folder)) / LibraryFile();
  }

  fs::path root_;
};

TEST_F(Pathstamp, FirstInstallCreatesTheValueAndCopiesTheLibraryOfTheCurrentDirectory) {
  EXPECT_EQ(Run("Install"), 1);
  EXPECT_EQ(SerialPath(), DefaultFolder());
  EXPECT_EQ(Contents(Installed(DefaultFolder())), "the library");
  EXPECT_EQ(Run("Install"), 1);  // overwrites the copy
  EXPECT_EQ(Run("Uninstall"), 1);
  EXPECT_FALSE(fs::exists(Installed(DefaultFolder())));
  // The file is already gone, so fs::remove answers false and the program reports 0; the registry
  // value outlives the library.
  EXPECT_EQ(Run("Uninstall"), 0);
  EXPECT_EQ(SerialPath(), DefaultFolder());
}

TEST_F(Pathstamp, OtherArgumentsOnlyEstablishTheValue) {
  // The actions are case-sensitive and need exactly one argument, but the value is established
  // before the arguments are looked at.
  for (const char* args : {"", "install", "uninstall", "Install Uninstall", "Remove"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(SerialPath(), DefaultFolder());
    EXPECT_FALSE(fs::exists(Installed(DefaultFolder())));
  }
}

TEST_F(Pathstamp, AnExistingValueIsUsedAndItsFirstFolderTakesTheLibrary) {
  std::string first = (root_ / "vendorA").string();
  std::string second = (root_ / "vendorB").string();
  // The leading ";" makes an empty first entry, which FirstFolder skips: the search starts again
  // at index 1 and finds vendorA.
  SetSerialPath(";" + first + ";" + second);
  EXPECT_EQ(Run("Install"), 1);
  EXPECT_EQ(Contents(Installed(first)), "the library");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(SerialPath(), ";" + first + ";" + second);
  EXPECT_EQ(Run("Uninstall"), 1);
  EXPECT_FALSE(fs::exists(Installed(first)));
}

TEST_F(Pathstamp, InstallFailsWithoutItsLibraryOrFolder) {
  fs::remove(root_ / "elsewhere" / LibraryFile());
  EXPECT_EQ(Run("Install"), 0);
  EXPECT_FALSE(fs::exists(Installed(DefaultFolder())));

  // The library is put back so that only the folder can fail: "blocker" is a regular file, and no
  // directory can be created below it.
  std::ofstream(root_ / "elsewhere" / LibraryFile()) << "the library";
  std::ofstream(root_ / "blocker") << "a file where a folder belongs";
  SetSerialPath((root_ / "blocker" / "serial").string());
  EXPECT_EQ(Run("Install"), 0);
}

TEST_F(Pathstamp, AnUnusableRegistryEndsWithMinusOne) {
  std::ofstream(root_ / "blocker") << "a file where a folder belongs";
  // The registry file would lie below a regular file, so the key cannot be created and main
  // returns before it reads the action.
  setenv("VORN_REGISTRY_FILE", (root_ / "blocker" / "registry.dat").c_str(), 1);
  EXPECT_EQ(Run("Install"), -1);
  EXPECT_FALSE(fs::exists(Installed(DefaultFolder())));
}

}  // namespace
