// What the tool-window tests share: finding a child by object name, the
// text of the kit message box a click raises, and the screenshot folder.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "QBaseMessageBox.h"
#include "qt_app.h"

template <class T>
T* child(QWidget* w, const char* name) {
  T* found = w->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Clicks `button` and answers the message box it raises with "Yes".
inline QString messageOfClick(QAbstractButton* button) {
  QString text;
  whileModal<QBaseMessageBox>(
      [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        return 0;
      },
      [&](QBaseMessageBox* box) {
        text = box->textLabel()->text();
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
      });
  return text;
}

inline QString screenshotDir() {
  const QString dir = qEnvironmentVariable("VORN_BINARY_DIR") + "/screenshots/framescope";
  QDir().mkpath(dir);
  return dir;
}
