// The viewer's about box; the progress window lives with the correction
// tools that show it.
#pragma once

#include "QBaseDialog.h"
#include "ZunProgressDlg.h"

class QLabel;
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
