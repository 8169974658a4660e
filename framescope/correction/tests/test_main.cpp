// Test main on a loopback of the process's own where it may have one, with a
// Qt application so that queued signals are delivered.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "private_loopback.h"

int main(int argc, char** argv) {
  usePrivateLoopback();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
