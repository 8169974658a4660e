// "Send Tables": starts the table download and shows its progress over the
// eight tables and the one message of each run.
#pragma once

#include <QBaseDialog.h>

class QProgressBar;
class QPushButton;
class SendTablesThread;

class ZunSendTablesDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunSendTablesDlg(QWidget* parent = nullptr);
  ~ZunSendTablesDlg() override;
  void retranslateUi();
  SendTablesThread* worker() const { return worker_; }

 public slots:
  void slotBtnStart();
  void slotMessage(QString text);
  void slotThreadExit();
  void slotProgressValue(int value);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QProgressBar* progressBar_;
  QPushButton* pushButtonStart_;
  SendTablesThread* worker_;
};
