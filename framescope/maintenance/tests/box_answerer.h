// Answers every kit information box of a test with Yes and keeps its text and title.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include "QBaseMessageBox.h"
#include "QBaseTitleBar.h"

// Answers every information box with Yes and keeps its text and title.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      texts << box->textLabel()->text();
      titles << box->titleBar()->titleLabel()->text();
      box->slotBtnYes();
    });
    timer_.start();
  }
  QStringList texts, titles;

 private:
  QTimer timer_;
};
