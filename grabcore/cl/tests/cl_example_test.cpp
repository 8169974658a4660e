// The grab example against a simulated board: it grabs the frames it is asked
// for and saves the last one as an image file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#define main GrabExampleMain
#include "../../../examples/grab/grab.cpp"
#undef main

TEST(GrabExample, GrabsAndSavesTheLastFrame) {
  const std::string out = std::string(getenv("VORN_DATA_DIR") ? getenv("VORN_DATA_DIR") : "/tmp") + "/grab_last.png";
  std::filesystem::create_directories(std::filesystem::path(out).parent_path());
  std::filesystem::remove(out);
  std::string n = "5";
  char* argv[] = {const_cast<char*>("grab"), const_cast<char*>("-n"), n.data(), const_cast<char*>("-o"),
                  const_cast<char*>(out.c_str()), nullptr};
  EXPECT_EQ(GrabExampleMain(5, argv), 0);
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_GT(std::filesystem::file_size(out), 1000u);
}
