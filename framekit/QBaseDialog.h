// A frameless dialog with the kit's title bar; its content is a dialog too, so
// forms designed as dialogs build into it, and the content's accept or reject
// ends the frame.
#pragma once

#include "QBaseFrame.h"

#include <QDialog>

class QBaseDialog : public QBaseFrame<QDialog, QDialog> {
  Q_OBJECT
 public:
  explicit QBaseDialog(QWidget* parent = nullptr);
  ~QBaseDialog() override;
  void setResizable(bool on) { chrome_->setResizable(on); }

 public slots:
  void slotBtnMin();
  void slotBtnNormal();
  void slotBtnMax();
  void slotBtnClose();
};
