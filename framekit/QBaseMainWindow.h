// A frameless main window: the kit's title bar around an inner QMainWindow
// that carries the menus, tool bars, docks, central widget and status bar.
#pragma once

#include "QBaseFrame.h"

#include <QMainWindow>

class QBaseMainWindow : public QBaseFrame<QWidget, QMainWindow> {
  Q_OBJECT
 public:
  explicit QBaseMainWindow(QWidget* parent = nullptr);
  ~QBaseMainWindow() override;

 public slots:
  void slotBtnMin();
  void slotBtnNormal();
  void slotBtnMax();
  void slotBtnClose();
};
