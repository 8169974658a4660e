// The display settings dialog of the main view: how samples wider than 8 bits
// are shown — eight chosen bits ("8bits", with the bit-window selector), from
// bit 0 ("16bits"), or shifted by the bits above 8 ("adaptive"). Filled with
// setValues, run modally, read with values when accepted.
#pragma once

#include "QBaseDialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class MolbScrollRangeWidget;

class MolbDisplaySetting : public QBaseDialog {
  Q_OBJECT

 public:
  explicit MolbDisplaySetting(QWidget* parent = nullptr);

  struct Values {
    int bitShift;  // first displayed bit; -1 none chosen
    bool adaptive;
    int significantBits;
  };
  void setValues(int bitShift, bool adaptive, int significantBits);
  Values values() const;
  void retranslate();

  MolbScrollRangeWidget* selector() const { return selector_; }
  QRadioButton* bit8Button() const { return bit8_; }
  QRadioButton* bit16Button() const { return bit16_; }
  QRadioButton* adaptiveButton() const { return adaptive_; }

 public slots:
  void slot_radioButton_bit8();
  void slot_radioButton_bit16();
  void slot_radioButton_advptive();
  void slot_button_ok();
  void slot_button_cancel();

 private:
  // The whole range of the source's bits as the window.
  void showAllBits();

  int bits_ = 8;
  QGroupBox* depthBox_ = nullptr;
  QGroupBox* rangeBox_ = nullptr;
  QRadioButton* bit8_ = nullptr;
  QRadioButton* bit16_ = nullptr;
  QRadioButton* adaptive_ = nullptr;
  QLabel* depthLabel_ = nullptr;
  QLabel* rangeLabel_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  MolbScrollRangeWidget* selector_ = nullptr;
};
