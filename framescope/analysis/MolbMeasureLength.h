// The "Measure Length" window: the two points of the image view's measuring
// tool, their horizontal, vertical and straight-line distance and the
// physical length of one pixel.
#pragma once

#include "QBaseWidget.h"

class QLabel;

class MolbMeasureLength : public QBaseWidget {
  Q_OBJECT
 public:
  explicit MolbMeasureLength(QWidget* parent = nullptr);
  ~MolbMeasureLength() override;

  // unit 0 micrometres, 1 millimetres, 2 centimetres; others leave the text empty.
  void setScale(int pixelLength, int unit);
  void updateLength(int startX, int startY, int stopX, int stopY);
  void retranslate();
  QString valueText(int row) const;

 signals:
  void signal_close_widget();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showLengths();

  QLabel* captions_[6] = {};
  QLabel* values_[6] = {};
  int startX_ = 0, startY_ = 0, stopX_ = 0, stopY_ = 0;
  int pixelLength_ = 1, unit_ = 0;
};
