/*
 * Lets the user choose a firmware type and file, checks them, and hands the upgrade to a worker
 * thread whose signals drive the progress bar and messages. The controls stay disabled from the
 * start of a run until slot_exit_thread. The worker's downloading, upgrading and keepGoing flags
 * are shared with this window: closing may stop a download, but is refused during the rest of a
 * run. While upgrading is set, a timed loop in the window's own thread moves the bar.
 */
#include "ZunFirmwareUpgradeDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "FirmwareThread.h"
#include "QBaseFileDialog.h"
#include "QBaseMessageBox.h"
#include "ToolLog.h"
#include "ZunFileSelectLine.h"
#include "ViewerGlobals.h"

namespace {
constexpr int kFpga = 0, kMcu = 1;

// The suffixes each firmware type takes (container and plain forms).
bool suffixFits(int typeIndex, const QString& suffix) {
  // Both forms pass in either mode; debugMode only widens the file dialog's filter. The suffix
  // must be lower case, as slot_pushButton_upgrade makes it.
  static const QStringList accepted[3] = {{"rbzx", "rpdx", "rbz", "rpd"}, {"binx", "bin"}, {"xml", "zip"}};
  return typeIndex >= 0 && typeIndex < 3 && accepted[typeIndex].contains(suffix);
}
}  // namespace

ZunFirmwareUpgradeDlg::ZunFirmwareUpgradeDlg(QWidget* parent, bool debugMode)
    : QBaseDialog(parent), debugMode_(debugMode), worker_(new FirmwareThread(this)) {
  QWidget* content = contentWidget();
  content->setMinimumSize(500, 360);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 20, 20, 20);
  auto* grid = new QGridLayout;
  auto* typeLabel = new QLabel(tr("Firmware Type:"));
  typeLabel->setObjectName("label");
  comboBox_type_ = new QComboBox;
  comboBox_type_->setObjectName("comboBox_type");
  comboBox_type_->addItems({tr("FPGA"), tr("MCU"), tr("XML")});
  comboBox_type_->setFixedHeight(24);
  auto* fileLabel = new QLabel(tr("File Name:"));
  fileLabel->setObjectName("label_2");
  lineEdit_fileName_ = new ZunFileSelectLine;
  lineEdit_fileName_->setObjectName("lineEdit_fileName");
  lineEdit_fileName_->setFixedHeight(24);
  progressBar_ = new QProgressBar;
  progressBar_->setObjectName("progressBar");
  progressBar_->setFixedHeight(24);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(true);
  progressBar_->setAlignment(Qt::AlignCenter);
  grid->addWidget(typeLabel, 0, 0);
  grid->addWidget(comboBox_type_, 0, 1);
  grid->addItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
  grid->addWidget(fileLabel, 2, 0);
  grid->addWidget(lineEdit_fileName_, 2, 1);
  grid->addItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
  grid->addWidget(progressBar_, 4, 0, 1, 2);
  grid->addItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
  layout->addLayout(grid);
  auto* row = new QHBoxLayout;
  row->addStretch();
  pushButton_upgrade_ = new QPushButton(tr("Upgrade"));
  pushButton_upgrade_->setObjectName("pushButton_upgrade");
  pushButton_upgrade_->setFixedSize(80, 30);
  row->addWidget(pushButton_upgrade_);
  layout->addLayout(row);
  contentWidget()->setWindowTitle(tr("Firmware Upgrade"));
  setWindowTitle(contentWidget()->windowTitle());
  setTitle(windowTitle());
  adjustToContent();

  connect(lineEdit_fileName_, &ZunFileSelectLine::clicked, this, &ZunFirmwareUpgradeDlg::slot_pushButton_selectFile);
  connect(pushButton_upgrade_, &QPushButton::clicked, this, &ZunFirmwareUpgradeDlg::slot_pushButton_upgrade);
  // The worker object belongs to this thread, so signals emitted from its run reach these slots
  // queued, through the event loop.
  connect(worker_, &FirmwareThread::signal_command_status, this, &ZunFirmwareUpgradeDlg::slot_command_status);
  connect(worker_, &FirmwareThread::signal_update_progress, this, &ZunFirmwareUpgradeDlg::slot_update_progress);
  connect(worker_, &FirmwareThread::signal_exit_thread, this, &ZunFirmwareUpgradeDlg::slot_exit_thread);
  connect(worker_, &FirmwareThread::signal_fireware_upgrading, this, &ZunFirmwareUpgradeDlg::slot_fireware_upgrading);
}

ZunFirmwareUpgradeDlg::~ZunFirmwareUpgradeDlg() {
  // Asks the worker to stop, then waits, because it is a child and is deleted after this body.
  worker_->keepGoing = false;
  worker_->wait();
}

QString ZunFirmwareUpgradeDlg::fileFilter() const {
  switch (comboBox_type_->currentIndex()) {
    case kFpga: return debugMode_ ? "FPGA(*.rbzx;*.rbz)" : "FPGA(*.rbzx)";
    case kMcu: return debugMode_ ? "MCU(*.binx;*.bin)" : "MCU(*.binx)";
    default: return "xml(*.xml);;zip(*.zip)";
  }
}

void ZunFirmwareUpgradeDlg::slot_pushButton_selectFile() {
  const QString path = QBaseFileDialog::getOpenFileName(this, tr("Firmware File"), QString(), fileFilter(), QString());
  // An empty path leaves the earlier choice in place.
  if (!path.isEmpty()) lineEdit_fileName_->setText(path);
}

void ZunFirmwareUpgradeDlg::setControlsEnabled(bool on) {
  comboBox_type_->setEnabled(on);
  lineEdit_fileName_->setEnabled(on);
  pushButton_upgrade_->setEnabled(on);
}

void ZunFirmwareUpgradeDlg::slot_pushButton_upgrade() {
  const QString path = lineEdit_fileName_->text();
  // fw.RBZX gives rbzx. Without a dot lastIndexOf returns -1 and the whole path becomes the
  // suffix, so a file named bin would match; the contains('.') test below rejects it.
  const QString suffix = path.mid(path.lastIndexOf('.') + 1).toLower();
  const char* refusal = !g_deviceOpen               ? "Please open the device!"
                        : g_openDeviceKind == 1     ? "The sotfware CameraLink does not supported firmware upgrade for CL Cameras,please use Sensorpanel."
                        : path.isEmpty()            ? "The file is empty. Please select the file!"
                        : !QFileInfo::exists(path)  ? "The file does not exist. Please select it again!"
                        : !path.contains('.') || !suffixFits(comboBox_type_->currentIndex(), suffix)
                            ? "The firmware type does not match the file, please check the reason!"
                            : nullptr;
  if (refusal) return toolInformation(tr(refusal), tr("Information"));
  setControlsEnabled(false);
  // The combo box counts from 0, the worker's types from 1: FPGA 1, MCU 2, XML 3.
  worker_->startUpgrade(comboBox_type_->currentIndex() + 1, path, suffix);
}

void ZunFirmwareUpgradeDlg::slot_update_progress(QString strInfor, int nValue, bool bShow) {
  // Drops repeats of a value already shown, which the timed loop produces many times per percent.
  // Zero always passes, so a new stage can put its text on the bar at 0.
  if (nValue != 0 && nValue == progressBar_->value()) return;
  progressBar_->setFormat(bShow ? strInfor + QString(" %1%").arg(nValue) : strInfor);
  progressBar_->setValue(nValue);
}

// The worker's messages keep the untranslated title.
void ZunFirmwareUpgradeDlg::slot_command_status(QString text, int) { toolInformation(text); }

void ZunFirmwareUpgradeDlg::slot_exit_thread(bool ok) {
  // Update types 4 and 6 take precedence over the firmware type. On failure nothing is shown from
  // here; the controls come back either way.
  if (ok) {
    if (worker_->updateType == 4 || worker_->updateType == 6)
      toolInformation(tr("Please waiting power light turns green and repower camera!"), tr("Information"));
    else if (worker_->firmwareType == 1)
      toolInformation(tr("Re-Power Camera to Finish Firmware Upgrading Process!"), tr("Information"));
    else
      emit signal_rescan_devices();
  }
  setControlsEnabled(true);
}

void ZunFirmwareUpgradeDlg::slot_fireware_upgrading() {
  // Assumed length of the phase in milliseconds: two minutes, 65 seconds or 10 seconds.
  const int64_t duration = (worker_->updateType == 4 || worker_->updateType == 6) ? 120000
                           : worker_->firmwareType == 1                            ? 65000
                                                                                    : 10000;
  QElapsedTimer timer;
  timer.start();
  // Runs in the window's thread until upgrading is cleared; it handles UI events itself, since the
  // normal event loop is held up meanwhile. closeEvent can therefore run inside this loop.
  while (worker_->upgrading) {
    QThread::msleep(1);
    processUiEvents();
    // Time-based, not measured: 30000 ms of 120000 give 25. From 100 on, the bar holds at 100 and
    // this loop no longer updates upgradeProgress.
    int p = static_cast<int>(timer.elapsed() * 100 / duration);
    if (p < 100)
      worker_->upgradeProgress = p;
    else
      p = 100;
    slot_update_progress("Firmware Upgrading", p, true);
  }
}

void ZunFirmwareUpgradeDlg::closeEvent(QCloseEvent* event) {
  if (!worker_->isRunning()) return QBaseDialog::closeEvent(event);
  if (worker_->downloading) {
    const int answer = QBaseMessageBox::information(nullptr, tr("Information"),
                                                    tr("Download Firmware is in progress, whether to stop?"),
                                                    QBaseMessageBox::YesAndNo, QBaseMessageBox::Yes);
    if (answer == QBaseMessageBox::Yes) {
      // The dialog closes only after the worker has ended; any answer but Yes falls through to
      // ignore() and the run goes on.
      worker_->keepGoing = false;
      waitWithEvents([this] { return !worker_->isRunning(); });
      return QBaseDialog::closeEvent(event);
    }
  } else {
    // This phase is not stopped from here, so the warning offers no choice.
    QBaseMessageBox::warning(nullptr, tr("Warning"), tr("Firmware Upgrade is in progress, make sure the upgrade is complete"),
                             QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
  }
  event->ignore();
}

int runFirmwareUpgrade(QWidget* parent, bool debugMode, const std::function<void()>& rescan) {
  // exec() blocks until the dialog closes, so it can live on the stack. An empty rescan is left
  // unconnected, since calling an empty std::function throws; a given one runs while the dialog is
  // still open.
  ZunFirmwareUpgradeDlg dialog(parent, debugMode);
  if (rescan) QObject::connect(&dialog, &ZunFirmwareUpgradeDlg::signal_rescan_devices, rescan);
  return dialog.exec();
}
