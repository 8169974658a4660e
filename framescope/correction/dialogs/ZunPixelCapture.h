// The pixel capture tool window: what to watch (a point, a column, a row, the
// frame or a test pattern) and the condition per channel; start and stop
// write the process-wide capture record that the display loop checks.
#pragma once

#include "QBaseDialog.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class ZunPixelCapture : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunPixelCapture(QWidget* parent = nullptr);

  void setCapturePoint(int x, int y);
  void updateModeControls();
  void retranslate();

 signals:
  void signal_close_widget();

 public slots:
  void slotBtnGroupModeClicked(int id);
  void slotBtnGroupTypeClicked(int id);
  void slot_start_capture();
  void slot_stop_capture();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void refresh();
  void showChannelControls(bool show);
  void showTestImageControls(bool show);
  void updateEnabledState();

  struct ConditionRow {
    QCheckBox* enabled;
    QComboBox* compare;
    QSpinBox* value;
  };
  struct StepRow {
    QLabel* label;
    QSpinBox* value;
  };
  QButtonGroup* modes_;
  QButtonGroup* types_;
  QLabel* modeLabel_;
  QLabel* typeLabel_;
  QLabel* xLabel_;
  QLabel* yLabel_;
  QLabel* xValue_;
  QLabel* yValue_;
  ConditionRow rows_[4];
  StepRow steps_[3];  // equal pixel number, horizontal add, vertical add
  QPushButton* start_;
  QPushButton* stop_;
  int shownChannels_ = 0;
};
