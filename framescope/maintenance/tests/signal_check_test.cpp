// The signal check over a simulated Camera Link board (the device host linked
// into the test, the board library bound from the build folder): edges pulsed
// on the board's inputs are counted by the board callbacks (software method)
// and read from the board's edge counters (hardware method).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTest>
#include <QThread>

#include <cstdlib>

#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberCxp.h"
#include "RegisterThread.h"
#include "RegisterToolDlg.h"
#include "ZunSignalCheckDlg.h"
#include "box_answerer.h"
#include "board_env.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/file.h"

namespace {

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QTest::qWait(10);
  return done();
}

class SignalCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    boardtest::BindBoardLibrary();
    ASSERT_TRUE(model_.open(boardtest::BoardIndex("CL PCIe"), nullptr));
    currentFrameGrabber = &model_;
    win32::EnsureDeviceHostStarted();
    auto boards = sim::host::DeviceHost::Instance().Boards("cl");
    ASSERT_FALSE(boards.empty());
    board_ = static_cast<sim::cl::Board*>(boards.front());
    dialog_ = std::make_unique<ZunSignalCheckDlg>();
    dialog_->updateBoardControls();
  }
  void TearDown() override {
    dialog_.reset();
    currentFrameGrabber = nullptr;
    model_.close();
  }
  template <class T>
  T* child(const char* name) {
    auto* w = dialog_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString countText(const char* label) { return child<QLabel>(label)->text(); }

  ZunFrameGrabberCml model_;
  sim::cl::Board* board_ = nullptr;
  std::unique_ptr<ZunSignalCheckDlg> dialog_;
};

TEST_F(SignalCheck, SoftwareMethodCountsEachEdgeThroughItsCallback) {
  child<QCheckBox>("checkBoxGeneralInput1")->setChecked(true);
  child<QCheckBox>("checkBoxShaftEncoderB")->setChecked(true);
  child<QComboBox>("comboBoxShaftEncoderB")->setCurrentIndex(1);
  child<QPushButton>("pushButtonStart")->click();
  EXPECT_FALSE(child<QPushButton>("pushButtonStart")->isEnabled());
  EXPECT_TRUE(child<QPushButton>("pushButtonStop")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>("checkBoxGeneralInput1")->isEnabled());

  board_->PulseInput(0, 1, 3);  // General Input1 is channel 1
  board_->PulseInput(0, 4, 2);  // Shaft Encoder B is channel 4
  EXPECT_TRUE(waitFor([&] { return dialog_->count(0) == 3 && dialog_->count(3) == 2; }));
  EXPECT_TRUE(waitFor([&] { return countText("labelGeneralInput1") == "Trigger Count: 3"; }));
  EXPECT_EQ(countText("labelShaftEncoderB"), "Trigger Count: 2");
  EXPECT_EQ(countText("labelGeneralInput2"), "Trigger Count: 0");

  child<QPushButton>("pushButtonStop")->click();
  board_->PulseInput(0, 1, 4);
  QTest::qWait(100);
  EXPECT_EQ(dialog_->count(0), 3u) << "no callback after Stop";
  EXPECT_TRUE(child<QPushButton>("pushButtonStart")->isEnabled());
}

TEST_F(SignalCheck, HardwareMethodShowsTheBoardsEdgeCounters) {
  child<QRadioButton>("radioButtonRecordStatistical")->setChecked(true);
  child<QCheckBox>("checkBoxGeneralInput2")->setChecked(true);
  child<QCheckBox>("checkBoxIntegrationSignal2")->setChecked(true);
  int before2 = 0, before7 = 0;
  ASSERT_EQ(BoardLibrary::GetInfo(model_.handle(), 0x2000000Au, &before2), 1);
  ASSERT_EQ(BoardLibrary::GetInfo(model_.handle(), 0x2000000Fu, &before7), 1);
  child<QPushButton>("pushButtonStart")->click();
  board_->PulseInput(0, 2, 5);
  board_->PulseInput(0, 7, 1);
  const QString want2 = "Trigger Count: " + QString::number(before2 + 5);
  const QString want7 = "Trigger Count: " + QString::number(before7 + 1);
  EXPECT_TRUE(waitFor([&] { return countText("labelGeneralInput2") == want2; })) << countText("labelGeneralInput2").toStdString();
  EXPECT_TRUE(waitFor([&] { return countText("labelIntegrationSignal2") == want7; }));
  EXPECT_EQ(dialog_->count(0), 0u);
  const QString dir = qEnvironmentVariable("VORN_BINARY_DIR") + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(dialog_->grab().save(dir + "/signal_check.png"));
  child<QPushButton>("pushButtonStop")->click();
}

TEST_F(SignalCheck, SelectAllLeavesTheHiddenSecondSyncOut) {
  EXPECT_FALSE(child<QCheckBox>("checkBoxBoardSync2")->isVisibleTo(dialog_.get()));
  EXPECT_EQ(child<QCheckBox>("checkBoxBoardSync")->text(), "Board Sync");
  auto* all = child<QCheckBox>("checkBoxSelectAll");
  all->click();
  int checked = 0;
  for (QCheckBox* b : dialog_->findChildren<QCheckBox*>()) checked += b != all && b->isChecked();
  EXPECT_EQ(checked, 7);
  child<QCheckBox>("checkBoxShaftEncoderA")->click();
  EXPECT_FALSE(all->isChecked());
  child<QCheckBox>("checkBoxShaftEncoderA")->click();
  EXPECT_TRUE(all->isChecked());
}

TEST_F(SignalCheck, ClosedBoardDisablesStartAndStop) {
  currentFrameGrabber = nullptr;
  dialog_->updateBoardControls();
  EXPECT_FALSE(child<QPushButton>("pushButtonStart")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("pushButtonStop")->isEnabled());
}

// The board register tool on the same board: a write through the board
// library, and the CRC sweep refused on a board that is not CoaXPress.
TEST_F(SignalCheck, BoardRegisterToolWritesAndRefusesTheSweep) {
  BoxAnswerer boxes;
  LanguageType = 1;
  ZunBoardRegisterDlg tool;
  tool.findChild<QLineEdit*>("lineEdit_address")->setText("1c");
  tool.findChild<QLineEdit*>("lineEdit_data")->setText("ff");
  tool.findChild<QPushButton*>("pushButton_write")->click();
  auto* log = tool.findChild<QTextEdit*>("textEdit");
  EXPECT_TRUE(waitFor([&] { return log->toPlainText().endsWith("Success"); })) << log->toPlainText().toStdString();
  EXPECT_EQ(log->toPlainText(), "Write Address:1c , Value:ff\nSuccess");
  tool.findChild<QPushButton*>("pushButtonCRCVerify")->click();
  EXPECT_EQ(boxes.texts, QStringList{"This card type is not a CXP acquisition card !"});
}

// The CRC sweep on a CoaXPress board, started with a click and its window
// closed by its title bar while it runs: the step under way ends with its
// line, no further step runs, the end is told and the buttons come back.
TEST(BoardRegisterTool, ClosingTheWindowStopsTheSweep) {
  boardtest::BindBoardLibrary();
  ZunFrameGrabberCxp model;
  ASSERT_TRUE(boardtest::OpenAt(model, boardtest::BoardIndex("CXP")));
  ASSERT_EQ(model.kind(), 2);
  currentFrameGrabber = &model;
  LanguageType = 1;
  {
    ZunBoardRegisterDlg tool;
    // The board's registers as they are, each step's second cut short.
    struct QuickSteps : BoardAccess {
      void sleepMs(int) override { QThread::msleep(2); }
    };
    tool.worker()->setBoard(std::make_unique<QuickSteps>());
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    auto* log = tool.findChild<QTextEdit*>("textEdit");
    auto* verify = tool.findChild<QPushButton*>("pushButtonCRCVerify");
    QTest::mouseClick(verify, Qt::LeftButton);
    EXPECT_FALSE(verify->isEnabled());
    ASSERT_TRUE(waitFor([&] { return log->toPlainText().count("=> CRC:") >= 2; }));
    QTest::mouseClick(tool.findChild<QPushButton*>("ZunButtonClose"), Qt::LeftButton);
    EXPECT_FALSE(tool.isVisible());
    EXPECT_FALSE(tool.worker()->isRunning()) << "the close waits for the step under way";
    EXPECT_TRUE(waitFor([&] { return log->toPlainText().endsWith("Crc verify completed"); }))
        << log->toPlainText().right(200).toStdString();
    const int steps = log->toPlainText().count("=> CRC:");
    QTest::qWait(50);
    EXPECT_EQ(log->toPlainText().count("=> CRC:"), steps) << "no step after the close";
    EXPECT_LT(steps, 3375);
    EXPECT_TRUE(verify->isEnabled());
  }
  currentFrameGrabber = nullptr;
  model.close();
}

}  // namespace

// The board library's unload handler at process exit can free its board table
// a second time: the process ends without exit handlers once the results are in.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
