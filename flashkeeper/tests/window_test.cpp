// The main window under a real X server (Xvfb): the board list of the
// simulated boards with their firmware, an update with its progress texts,
// and the shutdown offer at the end (recorded by the platform layer).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QScrollBar>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <fstream>
#include <sstream>

#include "flash_clock.h"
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
  // The columns fit the list: no horizontal scrolling, the last header and
  // every goto button shown whole.
  QApplication::processEvents();
  EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
  int shown = 0;
  for (int c = 0; c < tree->columnCount(); ++c) shown += tree->header()->isSectionHidden(c) ? 0 : tree->columnWidth(c);
  EXPECT_LE(shown, tree->viewport()->width());
  EXPECT_GE(tree->columnWidth(2), tree->header()->sectionSizeHint(2));
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QWidget* go = tree->itemWidget(tree->topLevelItem(i), 2);
    ASSERT_NE(go, nullptr);
    EXPECT_GE(go->width(), go->sizeHint().width()) << i;
  }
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
  // The success offer to shut down: taken in a shot and answered Yes (No is
  // its default button). The machine's shutdown is replaced by a script that
  // records its arguments and fails, which the window then says.
  const std::string shutdownScript = flashtest::CaseDir() + "/shutdown.sh",
                    shutdownArgs = flashtest::CaseDir() + "/shutdown.args";
  std::ofstream(shutdownScript) << "#!/bin/sh\necho \"$@\" > " << shutdownArgs << "\nexit 1\n";
  std::filesystem::permissions(shutdownScript, std::filesystem::perms::owner_all);
  setenv("VORN_SHUTDOWN_COMMAND", shutdownScript.c_str(), 1);
  bool offered = false;
  QString afterShutdown;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (offered) {
      afterShutdown = box->text();
      return box->button(QMessageBox::Ok)->click();
    }
    offered = true;
    EXPECT_EQ(box->text(), "Shut down and restart the computer now?");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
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
  ASSERT_TRUE(WaitFor([&] { return !afterShutdown.isEmpty(); }));
  EXPECT_EQ(afterShutdown, "Failed to shut down the computer!");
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

// The window on a 1600 x 1000 screen: a two-channel Camera Link board 3.3.0
// and a CoaXPress board of model 2, whose flashes already hold an image.
class ShortFile : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = screen::StartXServer(xvfb_);
    ASSERT_FALSE(display_.empty());
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_FONT_DPI", "96", 1);
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Initialize", win32::REG_SZ, "1", 2);
    // The images in the flash files the boards start from.
    image_.resize(64 * 1024);
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint8_t>(i * 7 + 3);
    auto store = [&](const std::string& file, size_t at) {
      std::ofstream out(file, std::ios::binary);
      const std::vector<char> erased(at, '\xFF');
      out.write(erased.data(), static_cast<std::streamsize>(erased.size()));
      out.write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    };
    store(flashtest::FlashFile("cl", 0), 0);
    store(flashtest::FlashFile("cxp", 0), kUserImage);
    flashtest::StartBoards({{"cl", "firmware_version = 0x00030300\nserial = none"}, {"cxp", "model = 0x02\nlinks = 1"}});
    app_ = std::make_unique<flashkeeper::FlashkeeperApp>(argc_, argv_);
    app_->installApplicationFont();
    window_ = std::make_unique<flashkeeper::MainWindow>();
    ASSERT_TRUE(window_->showWindow());
    window_->move(300, 200);
    window_->show();
    ASSERT_TRUE(WaitFor([&] { return window_->isVisible(); }));
    QApplication::setActiveWindow(window_.get());
    tree_ = window_->findChild<QTreeWidget*>("treeWidget_board");
    path_ = window_->findChild<QLineEdit*>("lineEdit_firmwarePath");
    update_ = window_->findChild<QPushButton*>("pushButton_update");
    ASSERT_TRUE(tree_ && path_ && update_);
    // The Camera Link board runs two channels: rows 0 and 1; the CoaXPress board is row 2.
    ASSERT_EQ(tree_->topLevelItemCount(), 3);
  }
  void TearDown() override {
    window_.reset();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(flashtest::CaseDir(), ec);
  }
  void ClickRow(int row) {
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree_->visualItemRect(tree_->topLevelItem(row)).topLeft() + QPoint(20, 4));
  }
  // A file typed into the field, then the board chosen (its selection
  // judges the file): the keys and clicks a user gives.
  void Choose(const std::string& file, int row) {
    QTest::mouseClick(path_, Qt::LeftButton);
    path_->selectAll();
    QTest::keyClick(path_, Qt::Key_Delete);
    QTest::keyClicks(path_, QString::fromStdString(file));
    ClickRow(row == 0 ? 2 : 0);
    ClickRow(row);
  }
  std::vector<uint8_t> Flash(int row) {
    return row < 2 ? flashtest::ClBoard(0)->FlashCopy(0, static_cast<uint32_t>(image_.size()))
                    : flashtest::CxpBoard(0).FlashCopy(kUserImage, static_cast<uint32_t>(image_.size()));
  }

  static constexpr size_t kUserImage = 0x1230100;
  screen::Child xvfb_;
  std::string display_;
  int argc_ = 1;
  char name_[12] = "Flashkeeper";
  char* argv_[2] = {name_, nullptr};
  std::vector<uint8_t> image_;
  std::unique_ptr<flashkeeper::FlashkeeperApp> app_;
  std::unique_ptr<flashkeeper::MainWindow> window_;
  QTreeWidget* tree_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* update_ = nullptr;
};

// An empty file on the Camera Link board, an empty and a 100-byte file on
// the CoaXPress board: Update shows why the file is refused, and that a
// restart will not help; the flash keeps its image and no update starts.
TEST_F(ShortFile, IsRefusedWithItsReasonAndTheFlashKeepsItsImage) {
  // Every column header reads whole.
  for (int c = 0; c < 3; ++c)
    EXPECT_GE(tree_->columnWidth(c), tree_->header()->sectionSizeHint(c)) << tree_->headerItem()->text(c).toStdString();
  const std::string again = "Restarting this program will not help: please choose a complete firmware file.";
  const struct {
    int row;
    const char* name;
    size_t size;
    std::string refusal;
  } cases[] = {
      {0, "CL_3.3.0.trfw", 0, "Selected file is empty!\n" + again},
      {2, "CXP_PCB_2_1.0.0.trfw", 0, "Selected file is empty!\n" + again},
      {2, "CXP_PCB_2_1.0.1.trfw", 100, "Selected file too short for a firmware image!\n" + again},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = flashtest::CaseDir() + "/" + c.name;
    std::ofstream(file, std::ios::binary) << std::string(c.size, 'x');
    Choose(file, c.row);
    ASSERT_TRUE(update_->isEnabled());
    QString shown, title;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || !shown.isEmpty()) return;
      shown = box->text();
      title = box->windowTitle();
      Shot(std::string("refused_") + c.name + ".png");
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer.start(20);
    QTest::mouseClick(update_, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
    answer.stop();
    EXPECT_EQ(shown.toStdString(), c.refusal);
    EXPECT_EQ(title, "critical");
    EXPECT_FALSE(window_->thread()->isRunning());
    EXPECT_FALSE(window_->statusBar()->currentMessage().startsWith("Fail")) << window_->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(Flash(c.row), image_);
  }
}

// An update that ends while the exit question is open closes the question:
// the shutdown offer that follows is the only box, and the window stays.
TEST_F(ShortFile, ExitQuestionEndsWithTheUpdate) {
  std::vector<uint8_t> image(2u << 20);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + (i >> 11));
  const std::string file = flashtest::CaseDir() + "/CL_3.3.1.trfw";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  Choose(file, 0);
  ASSERT_TRUE(update_->isEnabled());
  // Should the question run the shutdown, it runs a harmless command, which
  // the system command log still records.
  setenv("VORN_SHUTDOWN_COMMAND", "true", 1);
  QStringList seen;            // the texts of the boxes, in the order they showed
  QStringList openAtShutdown;  // the boxes visible when the shutdown offer came
  const double scale = flashkeeper::FlashClock::instance().scale();
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (seen.contains(box->text())) {
      // An exit question still open after the shutdown offer: answered No,
      // so that the close returns (the check below has seen it).
      if (seen.size() == 2 && box->text() == seen[0])
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == QMessageBox::NoRole) QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
    seen << box->text();
    // The exit question is open: the flash may finish now, with the question
    // still unanswered.
    if (box->text() == "Firmware is updating, Exit now?\n") {
      flashtest::ClBoard(0)->SetFlashFaults({});
      flashkeeper::FlashClock::instance().setScale(scale);
    }
    if (box->text() != "Shut down and restart the computer now?") return;  // the exit question stays unanswered
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* open = qobject_cast<QMessageBox*>(w); open && open->isVisible()) openAtShutdown << open->text();
    Shot("exit_question_at_end.png");
    // Enter takes the default answer, No: the machine is not shut down.
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer.start(20);
  // The board's programming holds still from its first page-counter report
  // (in the worker, before its next poll) until the exit question is open, the
  // counter polled at the real pace (a stall is given up after 20 s), so that
  // the update cannot end before the close asks, however slow the machine.
  std::atomic<bool> held{false};
  const QMetaObject::Connection hold = QObject::connect(
      window_->thread(), &flashkeeper::FirmwareUpdateThread::signalUpdateProgress, window_->thread(),
      [&](qulonglong, uint state) {
        if (state != 1 || held.exchange(true)) return;
        sim::FlashFaults busy;
        busy.busyStuck = true;
        flashtest::ClBoard(0)->SetFlashFaults(busy);
        flashkeeper::FlashClock::instance().setScale(1.0);
      },
      Qt::DirectConnection);
  QTest::mouseClick(update_, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return window_->statusBar()->currentMessage().startsWith("Updating Firmware ("); }));
  ASSERT_TRUE(held.load()) << "the programming went on unheld";
  window_->close();  // returns once the question has gone
  answer.stop();
  QObject::disconnect(hold);
  ASSERT_EQ(seen.value(0), "Firmware is updating, Exit now?\n");
  EXPECT_EQ(seen.value(1), "Shut down and restart the computer now?");
  EXPECT_EQ(openAtShutdown.join(" | ").toStdString(), "Shut down and restart the computer now?");
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->statusBar()->currentMessage(), "Firmware Updated Successfully!");
  EXPECT_EQ(flashtest::ClBoard(0)->FlashCopy(0, 4096), std::vector<uint8_t>(image.begin(), image.begin() + 4096));
  std::ifstream log(win32::SystemCommandLog());
  std::stringstream commands;
  commands << log.rdbuf();
  EXPECT_EQ(commands.str().find("shutdown"), std::string::npos) << commands.str();
}

}  // namespace
