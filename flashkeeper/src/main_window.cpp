/*
 * Lists the boards with their versions, lets the user choose a firmware file and hands the update
 * to a worker thread. Rows are added in the order of the library's board index, so a row number
 * doubles as the index given to the firmware check and to startUpdate. canUpdate decides whether
 * Update is enabled and is asked again after a new selection, a chosen file or the end of an
 * update. The worker reports back through signals, and a close confirmed during an update is put
 * off until its thread has finished.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "firmware_rules.h"
#include "flashkeeper_app.h"
#include "update_thread.h"
#include "win32/system.h"

namespace flashkeeper {
namespace {
// Values of bits 23 to 16 of a version that are tracked for Camera Link boards. Each position here
// belongs to the same position in lowestVersion_, so the two must keep the same length and order.
constexpr int kFamilies[5] = {3, 4, 5, 7, 10};
// Hidden columns that keep each row's model code and firmware type for canUpdate.
constexpr int kColumnModel = 3, kColumnType = 4;
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setupUi();
  setWindowTitle(FlashkeeperApp::branding().windowTitle);
  // Must exist before fillBoardList runs, since that ends in canUpdate, which asks thread_ whether
  // an update is under way.
  thread_ = new FirmwareUpdateThread(this);
  // A signal emitted on the worker thread arrives as a queued call, so these slots touch the
  // widgets on the window's own thread.
  connect(thread_, &FirmwareUpdateThread::signalMessageBoxError, this, &MainWindow::onMessageBoxError);
  connect(thread_, &FirmwareUpdateThread::signalMessageStatus, this, &MainWindow::onMessageStatus);
  connect(thread_, &FirmwareUpdateThread::signalSetProgressRange, progressBar, &QProgressBar::setRange);
  connect(thread_, &FirmwareUpdateThread::signalStartUpdate, this, &MainWindow::onStartUpdate);
  connect(thread_, &FirmwareUpdateThread::signalFinishUpdate, this, &MainWindow::onFinishUpdate);
  connect(thread_, &FirmwareUpdateThread::signalUpdateProgress, this, &MainWindow::onUpdateProgress);
  connect(thread_, &FirmwareUpdateThread::signalEraseTimeShort, this, &MainWindow::onEraseTimeShort);
  // The update's end, once the worker is done with the board: Update is
  // judged again, and an exit asked for meanwhile happens now.
  connect(thread_, &QThread::finished, this, [this] {
    dismissExitQuestion();
    if (closeWhenDone_) close();
    else pushButton_update->setEnabled(canUpdate());
  });
  statusbar->showMessage(tr("Ready"));
  treeWidget_board->header()->setDefaultAlignment(Qt::AlignCenter);
  // At the initial width of 701 the integer division gives columns of 280, 280 and 70 pixels.
  // fillBoardList takes the second of these as the least width of the version column.
  const int w = width();
  treeWidget_board->setColumnWidth(0, w * 40 / 100);
  treeWidget_board->setColumnWidth(1, w * 40 / 100);
  treeWidget_board->setColumnWidth(2, w * 10 / 100);
  treeWidget_board->setStyleSheet("QTreeWidget::item:selected {background: #11aaff;}");
  toolButton_selectFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  if (auto* app = FlashkeeperApp::instance(); app && !app->firmwarePath().isEmpty())
    lineEdit_firmwarePath->setText(app->firmwarePath());
  fillBoardList();
  registerAutostart();
  const bool firstStart = checkFirstStart();
  // On a first start or an autostart the window stays hidden unless a newer file is found and the
  // user answers Yes. The file found then replaces a path given on the command line.
  if (firstStart || (FlashkeeperApp::instance() && FlashkeeperApp::instance()->autostart())) {
    showWindow_ = false;
    QString found;
    if (boardCount_ > 0 && findNewerFirmware(found)) {
      QMessageBox box(QMessageBox::Question, windowTitle(),
                      tr("The current collection card firmware version is not the last version, whether to update?"),
                      QMessageBox::NoButton, this);
      QPushButton* yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
      box.addButton(tr("No"), QMessageBox::NoRole);
      box.exec();
      if (box.clickedButton() == yes) {
        lineEdit_firmwarePath->setText(found);
        showWindow_ = true;
      }
    }
  }
}

void MainWindow::setupUi() {
  setObjectName("MainWindow");
  resize(701, 387);
  setWindowTitle("Flashkeeper");
  centralwidget = new QWidget(this);
  centralwidget->setObjectName("centralwidget");
  auto* verticalLayout = new QVBoxLayout(centralwidget);
  verticalLayout->setObjectName("verticalLayout");
  label = new QLabel(tr("Select a firmware mode:"), centralwidget);
  label->setObjectName("label");
  verticalLayout->addWidget(label);
  auto* horizontalLayout_2 = new QHBoxLayout;
  horizontalLayout_2->setObjectName("horizontalLayout_2");
  horizontalLayout_2->setSpacing(0);
  lineEdit_firmwarePath = new QLineEdit(centralwidget);
  lineEdit_firmwarePath->setObjectName("lineEdit_firmwarePath");
  toolButton_selectFile = new QToolButton(centralwidget);
  toolButton_selectFile->setObjectName("toolButton_selectFile");
  horizontalLayout_2->addWidget(lineEdit_firmwarePath);
  horizontalLayout_2->addWidget(toolButton_selectFile);
  verticalLayout->addLayout(horizontalLayout_2);
  label_2 = new QLabel(tr("Select a device to update:"), centralwidget);
  label_2->setObjectName("label_2");
  verticalLayout->addWidget(label_2);
  treeWidget_board = new QTreeWidget(centralwidget);
  treeWidget_board->setObjectName("treeWidget_board");
  treeWidget_board->setEditTriggers(QAbstractItemView::NoEditTriggers);
  treeWidget_board->setSelectionBehavior(QAbstractItemView::SelectRows);
  treeWidget_board->setColumnCount(5);
  treeWidget_board->setHeaderLabels({tr("Device Name"), tr("Version"), tr("Available Update")});
  treeWidget_board->setColumnHidden(kColumnModel, true);
  treeWidget_board->setColumnHidden(kColumnType, true);
  treeWidget_board->setRootIsDecorated(false);
  verticalLayout->addWidget(treeWidget_board);
  auto* horizontalLayout = new QHBoxLayout;
  horizontalLayout->setObjectName("horizontalLayout");
  progressBar = new QProgressBar(centralwidget);
  progressBar->setObjectName("progressBar");
  progressBar->setValue(0);
  pushButton_update = new QPushButton(tr("Update"), centralwidget);
  pushButton_update->setObjectName("pushButton_update");
  horizontalLayout->addWidget(progressBar);
  horizontalLayout->addWidget(pushButton_update);
  verticalLayout->addLayout(horizontalLayout);
  setCentralWidget(centralwidget);
  statusbar = new QStatusBar(this);
  statusbar->setObjectName("statusbar");
  setStatusBar(statusbar);
  // Connects slots such as on_treeWidget_board_itemSelectionChanged by the object names of the
  // widgets. It therefore comes after the names are set, and renaming an object or its slot on one
  // side only loses the connection.
  QMetaObject::connectSlotsByName(this);
}

void MainWindow::fillBoardList() {
  // 0 stands for "no board of this family seen", which both the loop below and findNewerFirmware
  // test for.
  std::fill(std::begin(lowestVersion_), std::end(lowestVersion_), 0);
  boardCount_ = 0;
  VornGetBoardCount(2, &boardCount_);
  for (unsigned index = 0; index < boardCount_; ++index) {
    const BoardRow row = readBoardRow(index);
    if (row.kind == BoardKind::CameraLink) {
      const int family = row.version >> 16 & 0xFF;
      for (int f = 0; f < 5; ++f)
        if (kFamilies[f] == family && (lowestVersion_[f] == 0 || row.version < lowestVersion_[f]))
          lowestVersion_[f] = row.version;
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, row.name);
    item->setText(1, row.description);
    // The item has to be in the tree before setItemWidget can place a button on it; the tree then
    // owns both.
    treeWidget_board->addTopLevelItem(item);
    auto* go = new QPushButton(tr("goto"));
    go->setMaximumWidth(150);
    // Clicked only: a focus passed on to it (Update disabled at an update's
    // start) would make its row the selected one.
    go->setFocusPolicy(Qt::NoFocus);
    // Whichever row it stands in, the button opens the same file dialog as the tool button beside
    // the path.
    connect(go, &QPushButton::clicked, this, &MainWindow::on_toolButton_selectFile_clicked);
    treeWidget_board->setItemWidget(item, 2, go);
    item->setText(kColumnModel, row.modelCode);
    item->setText(kColumnType, row.typeText);
  }
  // A version text, or a header, wider than its share of the window widens
  // its column, so that it is read whole; the device names take what is
  // left of the list's width, so that every column stays in view.
  const int share = treeWidget_board->columnWidth(1);
  treeWidget_board->resizeColumnToContents(1);
  if (treeWidget_board->columnWidth(1) < share) treeWidget_board->setColumnWidth(1, share);
  treeWidget_board->setColumnWidth(
      2, std::max(treeWidget_board->columnWidth(2), treeWidget_board->header()->sectionSizeHint(2)));
  treeWidget_board->header()->setStretchLastSection(false);
  treeWidget_board->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  pushButton_update->setEnabled(canUpdate());
}

int MainWindow::selectedBoardRow() const {
  for (int i = 0; i < treeWidget_board->topLevelItemCount(); ++i)
    if (treeWidget_board->topLevelItem(i)->isSelected()) return i;
  return -1;
}

bool MainWindow::canUpdate() {
  const int row = selectedBoardRow();
  // The running update is ruled out before anything else, because firmwareMatchesBoard closes and
  // reopens the shared BoardAccess, which would pull the handle away from the worker.
  if (thread_->updating() || row < 0) return false;
  QTreeWidgetItem* item = treeWidget_board->topLevelItem(row);
  if (lineEdit_firmwarePath->text().isEmpty() || item->text(0).isEmpty()) return false;
  return firmwareMatchesBoard(lineEdit_firmwarePath->text(), item->text(0), row, item->text(kColumnModel).toUpper(),
                              item->text(kColumnType).toUpper());
}

// Answers the first fitting file in the directory's unsorted order, which need not be the newest
// one. A file fits when its version is above the lowest one installed in its family: with boards
// at 0x040105 and 0x040300, a file at 0x040200 fits because of the first board.
bool MainWindow::findNewerFirmware(QString& path) {
  const QString folder = installDirectory() + "/Firmware/FrameGrabber/CameraLink";
  const QDir dir(QString::fromStdString(win32::HostPath(folder.toStdString())));
  for (const QString& file : dir.entryList({"*.trfw", "*.trbx"}, QDir::Files, QDir::Unsorted)) {
    const int v = versionFromText(file);
    if (v == 0) continue;
    // Stays 0 when the file's family is not in kFamilies or no listed board belongs to it, and the
    // file is then passed over.
    int lowest = 0;
    for (int f = 0; f < 5; ++f)
      if (kFamilies[f] == (v >> 16 & 0xFF)) lowest = lowestVersion_[f];
    if (lowest != 0 && lowest < v) {
      // The path is handed back in the Windows form of the settings; only the directory listing
      // went through HostPath.
      path = folder + "/" + file;
      return true;
    }
  }
  return false;
}

// Turns the running counter val into a percentage of the current phase. States 2 and 3 count from
// 0 to H, state 0 from H to 2H and state 1 from B to B + P. With 128 erase blocks H is 65536 and B
// is 131072, so in state 0 a val of 98304 reads 50%. The subtractions are unsigned and expect val
// to have reached the start of its phase.
QString MainWindow::progressText(qulonglong val, uint state, quint64 eraseBlocks, quint64 paddedSize) {
  const quint64 H = (eraseBlocks / 2) * 1024, B = eraseBlocks * 1024, P = paddedSize;
  auto percent = [](quint64 numerator, quint64 denominator) {
    // A zero denominator counts as complete instead of dividing by zero, and the cap below holds a
    // counter that overruns its phase at 100.
    const quint64 p = denominator ? numerator * 100 / denominator : 100;
    return static_cast<qulonglong>(std::min<quint64>(p, 100));
  };
  switch (state) {
    case 0: return tr("Erasing Firmware (%1%)...").arg(percent(val - H, H));
    case 1: return tr("Updating Firmware (%1%)...").arg(percent(val - B, P));
    case 2: return tr("Uploading Firmware (%1%)...").arg(percent(val, H));
    case 3: return tr("Error Occured, Resending Firmware (%1%)...").arg(percent(val, H));
    // States 10 to 12 use fixed ranges and ignore the sizes passed in. Halfway, at 50%, val is
    // 153600 in state 10, 786432 in state 11 and 1509376 in state 12.
    case 10: return tr("Erasing Firmware (%1%)...").arg(std::min<quint64>(val * 100 / 1024 / 300, 100));
    case 11: return tr("Uploading Firmware (%1%)...").arg(percent(val - 262144, 1048576));
    case 12: return tr("Uploading Firmware (%1%)...").arg(percent(val - 1355776, 307200));
    // An unknown state gives an empty text, which blanks the status bar.
    default: return {};
  }
}

void MainWindow::onMessageBoxError(QString msg) { QMessageBox::critical(this, tr("critical"), msg, QMessageBox::Ok); }

void MainWindow::onMessageStatus(QString msg) { statusbar->showMessage(msg); }

void MainWindow::onStartUpdate() {
  progressBar->setValue(0);
  pushButton_update->setEnabled(false);
}

void MainWindow::dismissExitQuestion() {
  // Ends the box without a clicked button, so closeEvent sees an answer other than Yes and keeps
  // the window open. The pointer is null while no question is showing.
  if (exitQuestion_) exitQuestion_->done(QMessageBox::NoButton);
}

void MainWindow::onFinishUpdate(int ret) {
  // This slot can run before the worker thread has ended; the handler of QThread::finished judges
  // the button once more.
  pushButton_update->setEnabled(canUpdate());
  if (ret != 1) {
    statusbar->showMessage(tr("Fail to Update Firmware,Please Restart this Program to try again!"));
    return;
  }
  statusbar->showMessage(tr("Firmware Updated Successfully!"));
  // The last progress report may lie short of the range's end, so a success fills the bar.
  if (progressBar->value() < progressBar->maximum()) progressBar->setValue(progressBar->maximum());
  // An exit question still on screen is ended first, so that it does not compete with the shutdown
  // question.
  dismissExitQuestion();
  // No is the default: a key press meant for the window does not end the machine.
  if (QMessageBox::question(this, tr("Shut down computer"), tr("Shut down and restart the computer now?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes &&
      !shutDownComputer())
    QMessageBox::warning(this, tr("Shut down computer"), tr("Failed to shut down the computer!"), QMessageBox::Ok);
}

void MainWindow::onUpdateProgress(qulonglong val, uint state) {
  // A repeated report would only set the same bar and text again.
  if (val == lastValue_ && state == lastState_) return;
  lastValue_ = val;
  lastState_ = state;
  progressBar->setValue(static_cast<int>(val));
  statusbar->showMessage(progressText(val, state, thread_->eraseBlocks, thread_->paddedSize));
}

void MainWindow::onEraseTimeShort(uint state) {
  pushButton_update->setEnabled(canUpdate());
  dismissExitQuestion();
  // A state other than 0 selects the text about the write time alone, 0 the one about erase and
  // write.
  QMessageBox::information(
      this, tr("information"),
      state != 0
          ? tr("Wait write time is too short.The board is recovering, please wait 5 minutes and upgrade the firmware again !")
          : tr("Erase and write time is too short.The board is recovering, please wait 5 minutes and upgrade the firmware again !"),
      QMessageBox::Ok);
}

void MainWindow::on_toolButton_selectFile_clicked() {
  const QString file =
      QFileDialog::getOpenFileName(this, tr("Open trfw"), lastFirmwareFolder(), "firmware file(*.trfw *.trbx)");
  // A cancelled dialog answers an empty name, which leaves the path, the remembered folder and the
  // button as they were.
  if (file.isEmpty()) return;
  setLastFirmwareFolder(QFileInfo(file).absolutePath());
  lineEdit_firmwarePath->setText(file);
  pushButton_update->setEnabled(canUpdate());
}

void MainWindow::on_pushButton_update_clicked() {
  const int row = selectedBoardRow();
  if (row < 0 || lineEdit_firmwarePath->text().isEmpty()) return;
  // The field is editable: a path typed after the last check is checked now,
  // by the same rule that enables Update.
  if (!canUpdate()) {
    pushButton_update->setEnabled(false);
    return;
  }
  QTreeWidgetItem* item = treeWidget_board->topLevelItem(row);
  // The row goes in as the board index, and the model code in upper case, the same form canUpdate
  // has just checked.
  thread_->startUpdate(item->text(0), row, item->text(kColumnModel).toUpper(), lineEdit_firmwarePath->text());
}

void MainWindow::on_treeWidget_board_itemSelectionChanged() { pushButton_update->setEnabled(canUpdate()); }

// Without an update the close is accepted at once. During one the first attempt asks; after a Yes,
// further attempts are ignored without a new question until the update has ended, and the handler
// of QThread::finished then calls close() itself.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeWhenDone_ && thread_->updating()) {
    event->ignore();
    return;
  }
  if (thread_->updating()) {
    QMessageBox box(QMessageBox::Question, windowTitle(), tr("Firmware is updating, Exit now?\n"), QMessageBox::NoButton,
                    this);
    QPushButton* yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    box.addButton(tr("No"), QMessageBox::NoRole);
    // An update that ends while the question is open answers it: there is
    // nothing left to exit from, and the window shows how the update ended.
    exitQuestion_ = &box;
    box.exec();
    // Cleared before the box goes out of scope, so that dismissExitQuestion cannot reach a
    // destroyed box.
    exitQuestion_ = nullptr;
    if (box.clickedButton() != yes) {
      event->ignore();
      return;
    }
    // The worker is writing the flash: the window, with its progress, stays
    // until it has ended, then closes.
    closeWhenDone_ = true;
    // Asked again because the update may have ended while the box was open; the close then goes
    // through now instead of waiting for the finished handler.
    if (thread_->updating()) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

}  // namespace flashkeeper
