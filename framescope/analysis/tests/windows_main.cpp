// Test main of the analysis windows: an X server of the test's own, then the
// widget application on it.
#include <gtest/gtest.h>

#include <QApplication>

#include "screen_session.h"

extern int LanguageType;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  screen::Child xserver;
  screen::UseOwnXServer(xserver);
  LanguageType = 1;  // English texts
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
