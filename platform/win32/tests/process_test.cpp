#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "win32/process.h"

namespace {

std::string ReadLog() {
  std::ifstream in(win32::SystemCommandLog());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SystemCommand, IsRecordedWithItsArgumentsAndNotCarriedOut) {
  std::filesystem::remove(win32::SystemCommandLog());
  EXPECT_EQ(win32::RunSystemCommand("taskkill", {"/im", "Grab studio.exe", "/f"}, true), 128u);
  EXPECT_EQ(win32::RunSystemCommand("C:/WINDOWS/system32/shutdown.exe", {"-s", "-t", "0"}, false), 0u);
  EXPECT_EQ(ReadLog(), "taskkill\t/im\tGrab studio.exe\t/f\nC:/WINDOWS/system32/shutdown.exe\t-s\t-t\t0\n");
}

}  // namespace
