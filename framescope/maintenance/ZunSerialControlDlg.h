// "Serial Control": a small terminal on the open camera's serial port. A
// reader thread polls the port and hands each received piece to the dialog.
#pragma once

#include <QBaseDialog.h>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "CameraAccess.h"

class QComboBox;
class QPushButton;
class QTextEdit;
class ToolLogMenu;

class ZunSerialThread : public QThread {
  Q_OBJECT
 public:
  explicit ZunSerialThread(QObject* parent = nullptr);
  ~ZunSerialThread() override;
  // The reader and the dialog's Send share it.
  void setCamera(std::shared_ptr<CameraAccess> camera) { camera_ = std::move(camera); }

  std::atomic<bool> stop{true};
  std::vector<char> buffer;  // 16384 bytes
  uint32_t bufferLength = 16384;

 signals:
  void signalGetData(QString str);

 protected:
  void run() override;

 private:
  std::shared_ptr<CameraAccess> camera_;
};

class ZunSerialControlDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunSerialControlDlg(QWidget* parent = nullptr);
  ~ZunSerialControlDlg() override;
  void showTerminal();
  void retranslateUi();
  void setCamera(std::shared_ptr<CameraAccess> camera);

 signals:
  void signal_close_widget();

 public slots:
  void slotPushButtonSend();
  void slotGetData(QString str);
  void slotActionSelect(bool);
  void slotActionCopy(bool);
  void slotActionClear(bool);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QTextEdit* textEdit_;
  QComboBox* comboBoxSend_;
  QPushButton* pushButtonSend_;
  std::unique_ptr<ToolLogMenu> menu_;
  ZunSerialThread* reader_;
  std::shared_ptr<CameraAccess> camera_;
};
