// A frameless top-level widget with the kit's title bar.
#pragma once

#include "QBaseFrame.h"

class QBaseWidget : public QBaseFrame<QWidget, QWidget> {
  Q_OBJECT
 public:
  explicit QBaseWidget(QWidget* parent = nullptr);
  ~QBaseWidget() override;
  void setResizable(bool on) { chrome_->setResizable(on); }

 public slots:
  void slotBtnMin();
  void slotBtnNormal();
  void slotBtnMax();
  void slotBtnClose();
};
