// One QApplication for a test process, made before the first test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QScreen>

#include <memory>

class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Runs `act` on the modal dialog of type T once it is shown and active, while
// `call` blocks in that dialog's modal loop; returns what `call` returns.
template <class T, class Call, class Act>
auto whileModal(Call call, Act act) {
  bool acted = false;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    acted = true;
    act(dialog);
  });
  timer->start();
  auto result = call();
  delete timer;
  EXPECT_TRUE(acted);
  return result;
}
