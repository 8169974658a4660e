/*
 * Starts a worker thread from a button and shows what it reports. slotBtnStart locks the button
 * and starts the worker, whose signals then move the bar, show messages and finally unlock the
 * button. Closing is refused while the worker runs, and destruction waits for it.
 */
#include "ZunSendTablesDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "SendTablesThread.h"
#include "ToolLog.h"
#include "ViewerGlobals.h"

ZunSendTablesDlg::ZunSendTablesDlg(QWidget* parent) : QBaseDialog(parent) {
  QWidget* content = contentWidget();
  content->setFixedSize(430, 130);
  auto* layout = new QVBoxLayout(content);
  layout->setSpacing(40);
  layout->setContentsMargins(20, 20, 20, 20);
  progressBar_ = new QProgressBar;
  progressBar_->setObjectName("progressBar");
  progressBar_->setFixedHeight(25);
  progressBar_->setAlignment(Qt::AlignCenter);
  layout->addWidget(progressBar_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 24, 0);
  row->addStretch();
  pushButtonStart_ = new QPushButton;
  pushButtonStart_->setObjectName("pushButtonStart");
  pushButtonStart_->setFixedSize(75, 24);
  row->addWidget(pushButtonStart_);
  layout->addLayout(row);
  retranslateUi();
  adjustToContent();
  // The worker's value goes to the bar unscaled, so 4 shows as half and 8 as full.
  progressBar_->setRange(0, 8);
  progressBar_->setValue(0);
  worker_ = new SendTablesThread(this);
  connect(worker_, &SendTablesThread::signalMessage, this, &ZunSendTablesDlg::slotMessage);
  connect(worker_, &SendTablesThread::signalThreadExit, this, &ZunSendTablesDlg::slotThreadExit);
  connect(worker_, &SendTablesThread::signalProgressValue, this, &ZunSendTablesDlg::slotProgressValue);
  connect(pushButtonStart_, &QPushButton::clicked, this, &ZunSendTablesDlg::slotBtnStart);
}

// The worker is a child object and is deleted after this body. Qt aborts when a running QThread is
// destroyed, so its end is awaited first; for a worker that was never started, wait() returns at
// once.
ZunSendTablesDlg::~ZunSendTablesDlg() { worker_->wait(); }

void ZunSendTablesDlg::retranslateUi() {
  contentWidget()->setWindowTitle(tr("Send Tables"));
  setWindowTitle(contentWidget()->windowTitle());
  pushButtonStart_->setText(tr("Start"));
  setTitle(windowTitle());
}

void ZunSendTablesDlg::slotBtnStart() {
  if (!g_deviceOpen) {
    toolInformation(tr("Please open the device!"));
    return;
  }
  // Locked before the start, so a second click cannot come in during a run; slotThreadExit unlocks
  // it.
  pushButtonStart_->setEnabled(false);
  worker_->start();
}

void ZunSendTablesDlg::slotMessage(QString text) { toolInformation(text); }
void ZunSendTablesDlg::slotThreadExit() { pushButtonStart_->setEnabled(true); }
void ZunSendTablesDlg::slotProgressValue(int value) { progressBar_->setValue(value); }

void ZunSendTablesDlg::closeEvent(QCloseEvent* event) {
  // A run cannot be cancelled: the window stays while it goes on.
  if (worker_->isRunning()) {
    toolInformation(tr("Send Tables is in progress, Exit?"));
    // Ignoring the event is what keeps the window open.
    event->ignore();
    return;
  }
  QBaseDialog::closeEvent(event);
}
