// Test main of the board model tests. The board library is loaded at run
// time here, as the viewer loads it, and unloads at the process's end.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
