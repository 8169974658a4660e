// The main of a whole-viewer test program: an X server of its own (1600 x
// 1000 unless said), the application with the viewer's translator, then the
// cases.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "ViewerSettings.h"
#include "screen_session.h"

inline int runViewerTests(int argc, char** argv, const char* screenSize = "1600x1000x24") {
  ::testing::InitGoogleTest(&argc, argv);
  std::optional<screen::Child> xvfb;
  xvfb.emplace();
  const std::string display = screen::StartXServer(*xvfb, {"-screen", "0", screenSize, "-wr"});
  if (display.empty()) return 1;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_FONT_DPI", "96", 1);
  auto app = std::make_unique<QApplication>(argc, argv);
  app->installTranslator(applicationTranslator());
  const int result = RUN_ALL_TESTS();
  // The board library's unload handler may free its table twice at exit:
  // end without exit handlers once the results are written.
  std::fflush(nullptr);
  xvfb.reset();
  std::_Exit(result);
}
