// Where the binding looks for the board library, and what its wrappers do
// with a missing library or a missing export.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <filesystem>

#include <win32/registry.h>

#include "BoardLibrary.h"

namespace fs = std::filesystem;

namespace {

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(getenv("VORN_RUNTIME_DIR")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Cases run side by side: each has a registry of its own.
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
  }
  void TearDown() override {
    unloadBoardLibrary();
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0, win32::KEY_ALL_ACCESS,
                             &key) == win32::ERROR_SUCCESS) {
      win32::RegDeleteValueA(key, "Directory");
      win32::RegCloseKey(key);
    }
  }
  static void SetDirectory(const std::string& dir) {
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory",
                                     win32::REG_SZ, dir.c_str(), static_cast<win32::DWORD>(dir.size() + 1)),
              win32::ERROR_SUCCESS);
  }
  // Puts a library at a Windows-style path below the root.
  fs::path Place(const char* source, const std::string& relative) {
    const fs::path target = root_ / relative / "libGrabcore.so";
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    return target;
  }
  fs::path root_;
};

}  // namespace

TEST_F(BindingTest, NoLibraryMeansEveryWrapperFails) {
  SetDirectory(root_.string());
  EXPECT_EQ(loadBoardLibrary(), -1);
  unsigned count = 0;
  EXPECT_EQ(BoardLibrary::GetBoardCount(2, &count), -1);
  EXPECT_EQ(BoardLibrary::Open(2, 0), VORN_INVALID_HANDLE);
  VORN_LAST_ERROR e{1, 2, 3};
  BoardLibrary::GetLastError(&e, 1);
  EXPECT_EQ(e.status, 3) << "the unbound last-error wrapper leaves the record";
}

TEST_F(BindingTest, NoDirectoryValueTriesThePathsAsTheyStand) {
  EXPECT_EQ(loadBoardLibrary(), -1);
  EXPECT_FALSE(BoardLibrary::loaded());
}

TEST_F(BindingTest, ChoosesDllFolderFirstThenDriversFolder) {
  struct Case {
    bool dll, drivers;
    const char* expected;
  };
  for (const Case& c : {Case{true, true, "Dll/C/x86"}, Case{false, true, "Drivers/Grabcore/x86"}}) {
    fs::remove_all(root_);
    if (c.dll) Place(FRAMESCOPE_STUB_LIBRARY, "Dll/C/x86");
    if (c.drivers) Place(FRAMESCOPE_STUB_LIBRARY, "Drivers/Grabcore/x86");
    SetDirectory(root_.string());
    ASSERT_EQ(loadBoardLibrary(), 0) << c.expected;
    EXPECT_EQ(QFileInfo(BoardLibrary::loadedPath()).absolutePath().toStdString(), (root_ / c.expected).string());
    unloadBoardLibrary();
  }
}

TEST_F(BindingTest, MissingExportsFailAloneAndUnloadUnbindsAll) {
  Place(FRAMESCOPE_STUB_LIBRARY, "Dll/C/x86");
  SetDirectory(root_.string());
  ASSERT_EQ(loadBoardLibrary(), 0);
  EXPECT_EQ(BoardLibrary::resolvedCount(), 2);
  unsigned count = 0;
  EXPECT_EQ(BoardLibrary::GetBoardCount(2, &count), 1);
  EXPECT_EQ(count, 77u);
  unsigned id = 0, n = 0;
  EXPECT_EQ(BoardLibrary::GetCentralLine(VORN_INVALID_HANDLE, &id, nullptr, &n), -1);
  VORN_LAST_ERROR e{};
  BoardLibrary::GetLastError(&e, 0);
  EXPECT_EQ(e.status, 7);
  EXPECT_EQ(unloadBoardLibrary(), 0);
  EXPECT_EQ(BoardLibrary::Open(2, 0), VORN_INVALID_HANDLE);
  e = VORN_LAST_ERROR{1, 2, 3};
  BoardLibrary::GetLastError(&e, 1);
  EXPECT_EQ(e.status, 3);
  EXPECT_EQ(BoardLibrary::resolvedCount(), 0);
}

TEST_F(BindingTest, TheBuiltLibraryBindsAllExports) {
  SetDirectory(FRAMESCOPE_BUILD_DIR);
  ASSERT_EQ(loadBoardLibrary(), 0);
  EXPECT_EQ(BoardLibrary::resolvedCount(), BoardLibrary::kExportCount);
}
