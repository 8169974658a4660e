// The viewer's small kit dialogs: the about box and the progress window that
// the correction tools show while a worker runs.
#pragma once

#include "QBaseDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

class RoVadozoAboutDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit RoVadozoAboutDlg(QWidget* parent = nullptr);
  QLabel* programLine() const { return program_; }
  QLabel* libraryLine() const { return library_; }
  // The product version of a library file, "%d.%d.%d.%d"; empty when none can be read.
  static QString productVersion(const QString& path);
  // The camera library's file, empty when it cannot be found.
  static QString libraryFile();

 public slots:
  void slot_ok();

 private:
  QLabel* program_;
  QLabel* library_;
  QLabel* notice_;
  QPushButton* ok_;
};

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QProgressBar* bar_;
  QPushButton* cancel_;
};
