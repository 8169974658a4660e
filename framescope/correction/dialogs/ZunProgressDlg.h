// The progress window that the correction tools show while a worker runs.
#pragma once

#include "QBaseDialog.h"

class QProgressBar;
class QPushButton;

class ZunProgressDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunProgressDlg(QWidget* parent = nullptr);
  void setRange(int minimum, int maximum);
  void setValue(int value);
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void signalCancel();

 public slots:
  void slotButtonCancel();

  // Every end of the window (Escape included) is a Cancel.
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QProgressBar* bar_;
  QPushButton* cancel_;
};
