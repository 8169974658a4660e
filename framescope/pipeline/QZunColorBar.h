// The false-colour bar: a 256-step "Jet" scale (dark blue through cyan and
// yellow to dark red) with value labels, mapping numbers of a range onto its
// colours; and the small dialog that configures type, range and "Adaptive".
#pragma once

#include <QWidget>
#include <array>

#include "QBaseDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class QZunColorBar : public QWidget {
  Q_OBJECT

 public:
  struct Colour {
    int blue, green, red;
  };

  explicit QZunColorBar(QWidget* parent = nullptr);

  // Only an increasing range is taken.
  void setRange(double minimum, double maximum);
  void range(double* minimum, double* maximum) const;
  Colour colorAt(double value) const;
  // The labels painted at the present height, bottom to top.
  QStringList labels() const;

  static const std::array<Colour, 256>& jetTable();

 signals:
  void SignalUpdate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int labelIntervals() const;

  int type_ = 0;
  double minimum_ = 0.0;
  double maximum_ = 100.0;
  double step_ = 0.390625;
  int barWidth_ = 20;
};

class QZunColorBarConfigDlg : public QBaseDialog {
  Q_OBJECT

 public:
  explicit QZunColorBarConfigDlg(QWidget* parent = nullptr);

  void setValues(double minimum, double maximum, bool adaptive);
  void values(double* minimum, double* maximum, bool* adaptive) const;
  int type() const { return type_; }
  void retranslate();

  QLineEdit* minimumEdit() const { return minimumEdit_; }
  QLineEdit* maximumEdit() const { return maximumEdit_; }
  QCheckBox* adaptiveBox() const { return adaptiveBox_; }

 public slots:
  void SlotBtnClickedOk();
  void SlotBtnClickedCancel();

 private:
  void fill();

  int type_ = 0;
  double maximum_ = 100.0;
  double minimum_ = 0.0;
  bool adaptive_ = false;
  QLabel* labels_[4] = {};
  QComboBox* typeBox_ = nullptr;
  QLineEdit* minimumEdit_ = nullptr;
  QLineEdit* maximumEdit_ = nullptr;
  QCheckBox* adaptiveBox_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
