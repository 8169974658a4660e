// Whole-window screenshots on a real X server of the test's own: the server
// starts before the application object so Qt connects to it.
#pragma once

#include "qt_app.h"
#include "screen_session.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <optional>

class XServerApplication : public QtApplication {
 public:
  void SetUp() override {
    xvfb_.emplace();
    const std::string display = screen::StartXServer(*xvfb_, {"-wr"});
    ASSERT_FALSE(display.empty());
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_FONT_DPI", "96", 1);
    QtApplication::SetUp();
  }
  void TearDown() override {
    QtApplication::TearDown();
    xvfb_.reset();  // the server ends after the application
  }

 private:
  std::optional<screen::Child> xvfb_;
};

// The screen around a window (a margin of 8 pixels of the white root shows the
// corners), saved as screenshots/<folder>/<name> below the build folder.
inline QImage shootScreen(QWidget* w, const char* folder, const char* name) {
  QTest::qWait(150);  // the X server has drawn what the window painted
  const QRect g = w->frameGeometry().adjusted(-8, -8, 8, 8);
  QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/" + folder;
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/" + name));
  return shot;
}
