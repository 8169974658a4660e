// The main window under a real X server (Xvfb): the board list of the
// simulated boards with their firmware, an update with its progress texts,
// and the shutdown offer at the end (recorded by the platform layer).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "flash_env.h"
#include "flashkeeper_app.h"
#include "main_window.h"
#include "screen_session.h"
#include "win32/process.h"

namespace {

const std::vector<flashtest::BoardLine> kBoards = {
    {"cl", "firmware_version = 0x00050A00\nserial = none"},
    {"cl", "firmware_version = 0x00050A00\nserial = none"},
    {"cxp", "model = 0x80\nlinks = 1"},
    {"nlg", "masters = 2\ndescription = Tarsel GigEVision Frame Grabber"},
};

std::string ScreenshotDir() {
  const std::string dir = std::string(getenv("VORN_BINARY_DIR")) + "/screenshots/flashkeeper";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

void Shot(const std::string& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->repaint();
  QCoreApplication::processEvents();
  QImage img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_FALSE(img.isNull());
  img.save(QString::fromStdString(ScreenshotDir() + "/" + name));
}

template <class Predicate>
bool WaitFor(Predicate done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(Window, ListsTheBoardsAndShowsTheProgressOfAnUpdate) {
  screen::Child xvfb;
  const std::string display = screen::StartXServer(xvfb, {}, "800x500x24");
  ASSERT_FALSE(display.empty());
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_FONT_DPI", "96", 1);
  // Not a first start: the window shows without the newer-firmware question.
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Initialize", win32::REG_SZ, "1", 2);
  flashtest::StartBoards(kBoards);

  int argc = 1;
  char name[] = "Flashkeeper";
  char* argv[] = {name, nullptr};
  flashkeeper::FlashkeeperApp app(argc, argv);
  app.installApplicationFont();
  flashkeeper::MainWindow window;
  ASSERT_TRUE(window.showWindow());
  window.move(40, 40);
  window.show();
  auto* tree = window.findChild<QTreeWidget*>("treeWidget_board");
  auto* path = window.findChild<QLineEdit*>("lineEdit_firmwarePath");
  auto* update = window.findChild<QPushButton*>("pushButton_update");
  ASSERT_TRUE(tree && path && update);
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->topLevelItem(1)->text(1), "Tarsel-CL Frame Grabber 5.10.0");
  EXPECT_EQ(tree->topLevelItem(2)->text(1), "Tarsel-CXP Frame Grabber 5.1.3 (2Camera) PCB_80");
  EXPECT_TRUE(tree->topLevelItem(3)->text(1).startsWith("Tarsel-GigEVision Frame Grabber"));
  // Each version text fits its column, with the item's margins.
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    EXPECT_LE(tree->fontMetrics().horizontalAdvance(tree->topLevelItem(i)->text(1)) + 4, tree->columnWidth(1))
        << tree->topLevelItem(i)->text(1).toStdString();
  ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
  Shot("board_list.png");

  // A file of another family leaves Update disabled; a file of the board's family enables it.
  std::vector<uint8_t> image(2u << 20);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  const std::string wrong = flashtest::CaseDir() + "/fw_7.10.0.trfw", right = flashtest::CaseDir() + "/fw_5.11.0.trfw";
  for (const std::string& f : {wrong, right})
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  // The second Camera Link board, chosen by a click on its row of the
  // active window (the clicks move the keyboard focus as for a user).
  QApplication::setActiveWindow(&window);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    tree->visualItemRect(tree->topLevelItem(1)).topLeft() + QPoint(20, 4));
  ASSERT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(1)});
  path->setText(QString::fromStdString(wrong));
  QMetaObject::invokeMethod(&window, "on_treeWidget_board_itemSelectionChanged");
  EXPECT_FALSE(update->isEnabled());
  path->setText(QString::fromStdString(right));
  QMetaObject::invokeMethod(&window, "on_treeWidget_board_itemSelectionChanged");
  ASSERT_TRUE(update->isEnabled());
  // A file typed into the field after that check is checked when Update is
  // pressed: the other family's file starts no update.
  path->setText(QString::fromStdString(wrong));
  update->click();
  EXPECT_FALSE(window.thread()->isRunning());
  EXPECT_FALSE(update->isEnabled());
  EXPECT_EQ(window.statusBar()->currentMessage(), "Ready");
  path->setText(QString::fromStdString(right));
  QMetaObject::invokeMethod(&window, "on_treeWidget_board_itemSelectionChanged");
  ASSERT_TRUE(update->isEnabled());

  // The screenshot is taken in the middle of the page writes.
  QStringList seen;
  QString atShot;
  QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
    seen << text;
    if (atShot.isEmpty() && text == "Updating Firmware (50%)...") {
      atShot = text;
      Shot("update_progress.png");
    }
  });
  // The success offer to shut down: taken in a shot and answered Yes. The
  // machine's shutdown is replaced by a script that records its arguments.
  const std::string shutdownScript = flashtest::CaseDir() + "/shutdown.sh",
                    shutdownArgs = flashtest::CaseDir() + "/shutdown.args";
  std::ofstream(shutdownScript) << "#!/bin/sh\necho \"$@\" > " << shutdownArgs << "\n";
  std::filesystem::permissions(shutdownScript, std::filesystem::perms::owner_all);
  setenv("VORN_SHUTDOWN_COMMAND", shutdownScript.c_str(), 1);
  bool offered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || offered) return;
    offered = true;
    EXPECT_EQ(box->text(), "Shut down and restart the computer now?");
    Shot("update_done.png");
    box->button(QMessageBox::Yes)->click();
  });
  answer.start(50);
  // While the update runs, the selection stays and no other board is opened:
  // board 0's owner name stays free to open by another program.
  QList<QTreeWidgetItem*> selectedDuring;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (selectedDuring.isEmpty() && tree->selectedItems() != QList<QTreeWidgetItem*>{tree->topLevelItem(1)})
      selectedDuring = tree->selectedItems().isEmpty() ? QList<QTreeWidgetItem*>{nullptr} : tree->selectedItems();
  });
  watch.start(5);
  const size_t board0Writes = flashtest::ClBoard(0)->Writes(0).size();
  QTest::mouseClick(update, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return offered; }, 60000));
  watch.stop();
  EXPECT_TRUE(selectedDuring.isEmpty()) << "the selection moved during the update";
  EXPECT_EQ(flashtest::ClBoard(0)->Writes(0).size(), board0Writes) << "board 0 was opened during the update";
  EXPECT_TRUE(seen.filter("Fail").isEmpty()) << seen.join(" | ").toStdString();
  // The flash of the chosen board holds the file; the other's does not.
  auto head = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes(4096);
    in.read(bytes.data(), bytes.size());
    return bytes;
  };
  const std::vector<char> written(image.begin(), image.begin() + 4096);
  for (size_t i = 0; i < 2; ++i) flashtest::ClBoard(i)->SaveFlash();
  EXPECT_EQ(head(flashtest::FlashFile("cl", 1)), written);
  EXPECT_NE(head(flashtest::FlashFile("cl", 0)), written);
  EXPECT_TRUE(atShot.startsWith("Updating Firmware (")) << atShot.toStdString();
  EXPECT_TRUE(seen.contains("Erasing Firmware..."));
  EXPECT_EQ(window.statusBar()->currentMessage(), "Firmware Updated Successfully!");
  std::ifstream log(win32::SystemCommandLog());
  std::stringstream commands;
  commands << log.rdbuf();
  EXPECT_NE(commands.str().find("shutdown.exe\t-s\t-t\t0"), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(shutdownArgs); }));
  std::string shutdownLine;
  ASSERT_TRUE(WaitFor([&] {
    std::ifstream in(shutdownArgs);
    return std::getline(in, shutdownLine) && !shutdownLine.empty();
  }));
  EXPECT_EQ(shutdownLine, "-s -t 0");
  setenv("VORN_SHUTDOWN_COMMAND", "true", 1);

  // Exit confirmed during a second update: the window stays, with its
  // progress, until the worker has ended, and closes then.
  answer.stop();
  QStringList asked;
  QTimer exitAnswer;
  QObject::connect(&exitAnswer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    asked << box->text();
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == (asked.size() == 1 ? QMessageBox::YesRole : QMessageBox::NoRole) ||
          box->standardButton(b) == QMessageBox::No)
        return QTest::mouseClick(b, Qt::LeftButton);
  });
  exitAnswer.start(20);
  QTest::mouseClick(update, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return window.statusBar()->currentMessage().startsWith("Updating Firmware ("); }));
  window.close();
  ASSERT_EQ(asked.value(0), "Firmware is updating, Exit now?\n");
  EXPECT_TRUE(window.isVisible());
  const int shownDuring = window.statusBar()->currentMessage().isEmpty() ? 0 : 1;
  EXPECT_EQ(shownDuring, 1);
  ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }, 60000));
  EXPECT_FALSE(window.thread()->updating());
  std::error_code ec;
  std::filesystem::remove_all(flashtest::CaseDir(), ec);
}

}  // namespace
