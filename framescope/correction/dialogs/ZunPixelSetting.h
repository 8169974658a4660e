// The "Goto Pixel" dialog of the image view: the column and row of a pixel.
#pragma once

#include <QPoint>

#include "QBaseDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class ZunPixelSetting : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunPixelSetting(QWidget* parent = nullptr);

  void setPoint(int x, int y);
  // Text that is not a decimal number reads as 0.
  QPoint point() const;
  void retranslate();

 public slots:
  void slot_pushbutton_ok_clicked();
  void slot_pushbutton_cancel_clicked();

 private:
  QLabel* xLabel_;
  QLabel* yLabel_;
  QLineEdit* x_;
  QLineEdit* y_;
  QPushButton* ok_;
  QPushButton* cancel_;
};
