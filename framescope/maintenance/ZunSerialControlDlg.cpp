/*
 * Runs a serial terminal: a reader thread polls the camera and passes received text to the dialog,
 * while Send writes a line and echoes it in the same log. Both sides work on one shared camera
 * object. showTerminal clears the stop flag and starts the reader; closing sets the flag, waits
 * for the reader to end and merely hides the window, so the terminal can be shown again.
 */
#include "ZunSerialControlDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "ToolLog.h"
#include "ViewerGlobals.h"

ZunSerialThread::ZunSerialThread(QObject* parent) : QThread(parent), buffer(16384, 0) {}

ZunSerialThread::~ZunSerialThread() {
  // The flag must be set before the wait, or the loop in run() would not end. Waiting here keeps
  // the buffer alive until the reader has finished with it.
  stop = true;
  wait();
}

void ZunSerialThread::run() {
  while (!stop) {
    if (buffer.empty() || !camera_) return;
    // bufferLength goes in as the capacity and comes back as the number of bytes received, so it
    // has to be reset on each pass.
    bufferLength = static_cast<uint32_t>(buffer.size());
    std::fill(buffer.begin(), buffer.end(), 0);
    if (camera_->serialRead(buffer.data(), &bufferLength, 100) == 0 && bufferLength > 0) {
      // The text up to the first zero byte, never past the buffer.
      const auto end = std::find(buffer.begin(), buffer.begin() + std::min<size_t>(bufferLength, buffer.size()), 0);
      // Four received bytes 'O', 'K', 0, 'X' give "OK". Latin-1 maps each byte to one character,
      // so a piece cut anywhere by the port still converts.
      const QString text = QString::fromLatin1(buffer.data(), static_cast<int>(end - buffer.begin()));
      if (!text.isEmpty()) emit signalGetData(text);
    }
    QThread::msleep(10);
  }
}

ZunSerialControlDlg::ZunSerialControlDlg(QWidget* parent)
    : QBaseDialog(parent), reader_(new ZunSerialThread(this)), camera_(std::make_shared<CameraAccess>()) {
  QWidget* content = contentWidget();
  auto* layout = new QVBoxLayout(content);
  textEdit_ = new QTextEdit;
  textEdit_->setObjectName("textEdit");
  textEdit_->setReadOnly(true);
  layout->addWidget(textEdit_);
  auto* row = new QHBoxLayout;
  row->setSpacing(20);
  comboBoxSend_ = new QComboBox;
  comboBoxSend_->setObjectName("comboBoxSend");
  comboBoxSend_->setEditable(true);
  comboBoxSend_->setFocusPolicy(Qt::WheelFocus);
  pushButtonSend_ = new QPushButton;
  pushButtonSend_->setObjectName("pushButtonSend");
  pushButtonSend_->setFixedWidth(75);
  row->addWidget(comboBoxSend_, 1);
  row->addWidget(pushButtonSend_);
  layout->addLayout(row);
  content->resize(490, 428);
  menu_ = std::make_unique<ToolLogMenu>(this, textEdit_, "sc-x");
  reader_->setCamera(camera_);
  reader_->stop = false;
  // The reader stands still until slotGetData has appended the piece, so unread pieces cannot pile
  // up. It also means the GUI thread must not block on the reader with a plain wait(): each would
  // then wait for the other.
  connect(reader_, &ZunSerialThread::signalGetData, this, &ZunSerialControlDlg::slotGetData,
          Qt::BlockingQueuedConnection);
  connect(menu_->selectAll, &QAction::triggered, this, &ZunSerialControlDlg::slotActionSelect);
  connect(menu_->copy, &QAction::triggered, this, &ZunSerialControlDlg::slotActionCopy);
  connect(menu_->clear, &QAction::triggered, this, &ZunSerialControlDlg::slotActionClear);
  connect(pushButtonSend_, &QPushButton::clicked, this, &ZunSerialControlDlg::slotPushButtonSend);
  retranslateUi();
  adjustToContent();
  comboBoxSend_->setFocus();
}

ZunSerialControlDlg::~ZunSerialControlDlg() {
  reader_->stop = true;
  // The reader may be held in its blocking signal at this moment, so the wait must let the
  // dialog's events through; the child thread is destroyed only after this body.
  waitWithEvents([this] { return !reader_->isRunning(); });
}

void ZunSerialControlDlg::setCamera(std::shared_ptr<CameraAccess> camera) {
  camera_ = std::move(camera);
  reader_->setCamera(camera_);
}

void ZunSerialControlDlg::retranslateUi() {
  contentWidget()->setWindowTitle(tr("Serial Control"));
  setWindowTitle(contentWidget()->windowTitle());
  pushButtonSend_->setText(tr("Send"));
  menu_->retranslate(tr("Select All"), tr("Copy"), tr("Clear"));
  setTitle(windowTitle());
}

void ZunSerialControlDlg::showTerminal() {
  if (isVisible()) return;
  // Cleared before start(), because run() tests the flag first and would return at once.
  reader_->stop = false;
  reader_->start();
  show();
}

void ZunSerialControlDlg::slotGetData(QString str) { appendToLog(textEdit_, str); }

void ZunSerialControlDlg::slotPushButtonSend() {
  const QString text = comboBoxSend_->currentText();
  if (text.isEmpty()) return;
  // The carriage return ends the line on the port, so "AT" goes out as three bytes.
  const QString sent = text + "\r";
  const QByteArray bytes = sent.toLatin1();
  camera_->serialWrite(bytes.constData(), static_cast<uint32_t>(bytes.size()), 10);
  appendToLog(textEdit_, sent);
  comboBoxSend_->setCurrentText(QString());
}

void ZunSerialControlDlg::slotActionSelect(bool) { textEdit_->selectAll(); }
void ZunSerialControlDlg::slotActionCopy(bool) { textEdit_->copy(); }
void ZunSerialControlDlg::slotActionClear(bool) { textEdit_->clear(); }

void ZunSerialControlDlg::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event); }

void ZunSerialControlDlg::closeEvent(QCloseEvent* event) {
  reader_->stop = true;
  waitWithEvents([this] { return !reader_->isRunning(); });
  hide();
  emit signal_close_widget();
  // With the event ignored Qt does not close the dialog itself; hide() has already taken it off
  // the screen, and showTerminal can restart the reader later.
  event->ignore();
}
