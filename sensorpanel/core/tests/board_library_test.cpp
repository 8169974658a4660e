// The run-time binding of the board library below the installation folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "board_library.h"
#include "win32/registry.h"

using namespace sensorpanel;

namespace {

void SetDirectory(const std::string& directory) {
  // The byte count takes in the terminating zero, as REG_SZ data should: a five-character path is
  // written as six bytes.
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ,
                         directory.c_str(), static_cast<win32::DWORD>(directory.size() + 1));
}

TEST(BoardLibrary, BindsTheEightExportsOrNothing) {
  // Clears any value set before, since the first load must find no "Directory" at all.
  win32::RegDeleteTreeA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio");
  EXPECT_EQ(LoadBoardLibrary(), -1);  // no "Directory"
  EXPECT_FALSE(BoardLibraryLoaded());

  const std::string install = std::string(std::getenv("VORN_DATA_DIR")) + "/install";
  std::filesystem::create_directories(install + "/Drivers/Grabcore/x86");
  SetDirectory(install);
  // A copy left in the data folder by an earlier run would let this load succeed, and the plain
  // copy_file below throws when its target already exists.
  std::filesystem::remove(install + "/Drivers/Grabcore/x86/libGrabcore.so");
  std::filesystem::remove(install + "/Dll/C/x86/libGrabcore.so");
  EXPECT_EQ(LoadBoardLibrary(), -1);  // no library there
  EXPECT_EQ(Board().OpenCXP, nullptr);

  std::filesystem::copy_file(GRABCORE_LIBRARY, install + "/Drivers/Grabcore/x86/libGrabcore.so");
  ASSERT_EQ(LoadBoardLibrary(), 1);
  EXPECT_TRUE(BoardLibraryLoaded());
  EXPECT_NE(Board().GetBoardCount, nullptr);
  EXPECT_NE(Board().WaitCXPUart, nullptr);
  FreeBoardLibrary();
  EXPECT_FALSE(BoardLibraryLoaded());
  // Freeing must also null the table's pointers, which would otherwise lead into an unloaded
  // library.
  EXPECT_EQ(Board().WriteCXPUart, nullptr);

  // The copy beside the other C libraries is the viewer's; this program binds
  // only the drivers' folder.
  std::filesystem::remove(install + "/Drivers/Grabcore/x86/libGrabcore.so");
  std::filesystem::create_directories(install + "/Dll/C/x86");
  std::filesystem::copy_file(GRABCORE_LIBRARY, install + "/Dll/C/x86/libGrabcore.so",
                             std::filesystem::copy_options::overwrite_existing);
  // Starts from the freed state with "Directory" still set, so the -1 can come only from where the
  // library lies.
  EXPECT_EQ(LoadBoardLibrary(), -1);
  EXPECT_FALSE(BoardLibraryLoaded());
  EXPECT_EQ(Board().GetBoardCount, nullptr);
}

}  // namespace
