// The display settings dialogs: how samples wider than 8 bits are shown —
// eight chosen bits ("8bits", with the bit-window selector), from bit 0
// ("16bits"), or shifted by the bits above 8 ("adaptive"). One form serves
// the main view's dialog and the picture viewer's twin, which differ in
// names, translation context and the order of their three values. Filled
// with setValues, run modally, read with values when accepted. The picture
// viewer's "Goto Pixel" dialog (a pixel position) is here too.
#pragma once

#include <QPoint>
#include <functional>

#include "QBaseDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class MolbScrollRangeWidget;

// The three values the dialogs edit, in the picture viewer's order.
struct PixelDisplayRange {
  int bitShift = -1;  // first displayed bit; -1 none chosen
  int significantBits = 8;
  bool adaptive = false;
};

class DisplaySettingForm : public QBaseDialog {
  Q_OBJECT

 public:
  MolbScrollRangeWidget* selector() const { return selector_; }
  QRadioButton* bit8Button() const { return bit8_; }
  QRadioButton* bit16Button() const { return bit16_; }
  QRadioButton* adaptiveButton() const { return adaptive_; }
  void retranslate();

 protected:
  // `context` names the translation context; `makeSelector` builds the
  // bit-window selector with the given parent.
  DisplaySettingForm(QWidget* parent, const char* context,
                     const std::function<MolbScrollRangeWidget*(QWidget*)>& makeSelector);
  void setRange(const PixelDisplayRange& range);
  PixelDisplayRange range() const;
  void chooseBit8();
  void chooseBit16();
  void chooseAdaptive();

  QRadioButton* bit8_ = nullptr;
  QRadioButton* bit16_ = nullptr;
  QRadioButton* adaptive_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;

 private:
  // The whole range of the source's bits as the window.
  void showAllBits();

  const char* context_;
  int bits_ = 8;
  QGroupBox* depthBox_ = nullptr;
  QGroupBox* rangeBox_ = nullptr;
  QLabel* depthLabel_ = nullptr;
  QLabel* rangeLabel_ = nullptr;
  MolbScrollRangeWidget* selector_ = nullptr;
};

// The main view's dialog.
class MolbDisplaySetting : public DisplaySettingForm {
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

 public slots:
  void slot_radioButton_bit8() { chooseBit8(); }
  void slot_radioButton_bit16() { chooseBit16(); }
  void slot_radioButton_advptive() { chooseAdaptive(); }
  void slot_button_ok() { accept(); }
  void slot_button_cancel() { reject(); }
};

// The picture viewer's dialog.
class QCustomDisplaySetting : public DisplaySettingForm {
  Q_OBJECT

 public:
  explicit QCustomDisplaySetting(QWidget* parent = nullptr);

  void setValues(int bitShift, int significantBits, bool adaptive) {
    setRange({bitShift, significantBits, adaptive});
  }
  PixelDisplayRange values() const { return range(); }

 public slots:
  void SlotRadioButtonBit8() { chooseBit8(); }
  void SlotRadioButtonBit16() { chooseBit16(); }
  void SlotRadioButtonAdvptive() { chooseAdaptive(); }
  void SlotButtonOk() { accept(); }
  void SlotButtonCancel() { reject(); }
};

// "Pixel Setting": the column (x) and row (y) of a pixel as two edits
// without input restrictions; text that is not a decimal number reads as 0.
class PixelPositionForm : public QBaseDialog {
  Q_OBJECT

 public:
  void setPosition(int x, int y);
  QPoint position() const;
  void retranslate();
  QLineEdit* xEdit() const { return x_; }
  QLineEdit* yEdit() const { return y_; }

 protected:
  PixelPositionForm(QWidget* parent, const char* context);

  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;

 private:
  const char* context_;
  QLabel* xLabel_ = nullptr;
  QLabel* yLabel_ = nullptr;
  QLineEdit* x_ = nullptr;
  QLineEdit* y_ = nullptr;
};

// The picture viewer's "Goto Pixel" dialog.
class QCustomPixelSetting : public PixelPositionForm {
  Q_OBJECT

 public:
  explicit QCustomPixelSetting(QWidget* parent = nullptr);

 public slots:
  void SlotPushbuttonOkClicked() { accept(); }
  void SlotPushbuttonCancelClicked() { reject(); }
};
