// The start-up check against a real workbench that holds the Camera Link
// board: the question is answered by a click on its button, No leaves the
// workbench running and refuses, Yes ends it and lets the updater start.
// The workbench runs with this test's own runtime folder, which is what the
// end of the workbench is scoped to.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "flashkeeper_app.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace {

// Whether a workbench holds the first board of a kind (its owner mutex).
bool BoardHeld() {
  for (unsigned kind = 0; kind < 4; ++kind) {
    const std::string name = "Vorn_Board" + std::to_string(kind) + "_Index0";
    if (win32::HANDLE h = win32::OpenMutexA(win32::SYNCHRONIZE, win32::FALSE, name.c_str())) {
      win32::CloseHandle(h);
      return true;
    }
  }
  return false;
}

class StartCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(win32::RuntimeDirectory());
    std::ofstream(win32::RuntimeDirectory() + "/boards.sim") << "[cl]\nports = 1\nserial = none\n";
    setenv("VORN_SIM_FILE", (win32::RuntimeDirectory() + "/boards.sim").c_str(), 1);
    const std::string program = GRABSTUDIO;
    workbench_ = ::fork();
    if (workbench_ == 0) {
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    QElapsedTimer t;
    t.start();
    while (!BoardHeld() && t.elapsed() < 60000) ::usleep(20000);
    ASSERT_TRUE(BoardHeld()) << "the workbench holds no board";
  }
  void TearDown() override {
    if (workbench_ > 0 && Running()) ::kill(workbench_, SIGKILL);
    if (workbench_ > 0) ::waitpid(workbench_, nullptr, 0);
  }
  bool Running() { return ::waitpid(workbench_, &status_, WNOHANG) == 0; }

  // Clicks the button of the first box that shows `text`, then of the
  // critical box, if one follows.
  void Answer(const QString& text, QMessageBox::ButtonRole role) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      for (QAbstractButton* b : box->buttons()) {
        const bool question = box->text() == text && box->buttonRole(b) == role;
        const bool critical = box->text().contains("Please close all devices");
        if (question || critical) {
          if (critical) refused_ = true;
          else asked_ = true;
          QTest::mouseClick(b, Qt::LeftButton);
          return;
        }
      }
    });
    timer->start(50);
  }

  pid_t workbench_ = -1;
  int status_ = 0;
  bool asked_ = false, refused_ = false;
};

const QString kQuestion = "Camera Link frame grabber has been opened.\nDo you want to close all Grabstudio.exe?";

TEST_F(StartCheck, NoKeepsTheWorkbenchAndRefusesYesEndsItAndStarts) {
  int argc = 1;
  char name[] = "Flashkeeper";
  char* argv[] = {name, nullptr};
  flashkeeper::FlashkeeperApp app(argc, argv);

  Answer(kQuestion, QMessageBox::NoRole);
  EXPECT_FALSE(app.checkBoardsFree());
  EXPECT_TRUE(asked_);
  EXPECT_TRUE(refused_);
  EXPECT_TRUE(Running());

  asked_ = refused_ = false;
  for (QTimer* t : app.findChildren<QTimer*>()) delete t;
  Answer(kQuestion, QMessageBox::YesRole);
  EXPECT_TRUE(app.checkBoardsFree());
  EXPECT_TRUE(asked_);
  EXPECT_FALSE(refused_);
  ASSERT_FALSE(Running());
  EXPECT_TRUE(WIFSIGNALED(status_));
  EXPECT_FALSE(BoardHeld());
}

}  // namespace
