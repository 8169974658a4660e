// Test main of the board model tests. The board library is loaded at run
// time here, as the viewer loads it; its unload handler at process exit can
// free its board table a second time (seen under load), so the process ends
// without running exit handlers once the results are written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
