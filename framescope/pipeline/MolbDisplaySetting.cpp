/*
 * Builds two small forms and turns plain values into widget states and back. DisplaySettingForm
 * keeps the source's bit count in bits_, which setRange must store first, because the choose
 * methods and range() work from it. The checked button and the selector's window together hold the
 * edited state. The derived dialogs supply the selector class and translation context and connect
 * the clicks to their own slots. PixelPositionForm keeps a column and a row in its two edits in
 * the same manner.
 */
#include "MolbDisplaySetting.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "MolbScrollRangeWidget.h"

DisplaySettingForm::DisplaySettingForm(
    QWidget* parent, const char* context,
    const std::function<MolbScrollRangeWidget*(QWidget*)>& makeSelector)
    : QBaseDialog(parent), context_(context) {
  QDialog* form = contentWidget();
  auto* grid = new QGridLayout(form);
  depthBox_ = new QGroupBox(form);
  depthBox_->setObjectName("groupBox");
  auto* depthGrid = new QGridLayout(depthBox_);
  depthGrid->setContentsMargins(30, depthGrid->contentsMargins().top(),
                                depthGrid->contentsMargins().right(),
                                depthGrid->contentsMargins().bottom());
  bit8_ = new QRadioButton(depthBox_);
  bit8_->setObjectName("radioButton8bits");
  bit8_->setChecked(true);
  bit16_ = new QRadioButton(depthBox_);
  bit16_->setObjectName("radioButton16bits");
  adaptive_ = new QRadioButton(depthBox_);
  adaptive_->setObjectName("radioButtonAdaptive");
  // The three are exclusive through the slots, not a button group.
  for (QRadioButton* b : {bit8_, bit16_, adaptive_}) b->setAutoExclusive(false);
  depthLabel_ = new QLabel(depthBox_);
  depthLabel_->setObjectName("label");
  depthGrid->addWidget(bit8_, 0, 0);
  depthGrid->addWidget(bit16_, 0, 1);
  depthGrid->addWidget(adaptive_, 0, 2);
  depthGrid->addWidget(depthLabel_, 1, 0, 1, 3);
  grid->addWidget(depthBox_, 0, 0);
  rangeBox_ = new QGroupBox(form);
  rangeBox_->setObjectName("groupBoxBitRange");
  auto* rangeLayout = new QVBoxLayout(rangeBox_);
  rangeLayout->setContentsMargins(30, 9, 9, 9);
  // Created as a child of the dialog; adding it to the box's layout below moves it under the box.
  selector_ = makeSelector(this);
  rangeLabel_ = new QLabel(rangeBox_);
  selector_->setFixedHeight(selector_->minimumHeight());
  for (QLabel* l : {depthLabel_, rangeLabel_}) l->setWordWrap(true);
  rangeLayout->addWidget(selector_);
  rangeLayout->addWidget(rangeLabel_);
  selector_->setLayoutStyle(1);
  // A provisional scale until setRange supplies the real bit count; bits_ is still 8 here.
  selector_->setRange(0, 15);
  selector_->setWindow(0, 7);
  selector_->setScaleDivisions(15);
  grid->addWidget(rangeBox_, 1, 0);
  grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  ok_ = new QPushButton(form);
  ok_->setObjectName("pushButtonOk");
  cancel_ = new QPushButton(form);
  cancel_->setObjectName("pushButtonCancel");
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, 3, 0);
  // The texts must be in place before the size is fixed, since the size hint depends on them.
  retranslate();
  // Fixed at 363 x 300, or larger where this platform's fonts need more room.
  form->setFixedSize(form->sizeHint().expandedTo(QSize(363, 300)));
  adjustToContent();
}

void DisplaySettingForm::retranslate() {
  // Both dialogs look up the same source texts, each under its own context_. That is a bare
  // pointer, so the string given to the constructor must outlive the form; the derived classes
  // pass literals.
  auto tr = [this](const char* text) { return QCoreApplication::translate(context_, text); };
  contentWidget()->setWindowTitle(tr("Display Setting"));
  depthBox_->setTitle(tr("Pixel Depth"));
  bit8_->setText(tr("8bits"));
  bit16_->setText(tr("16bits"));
  adaptive_->setText(tr("adaptive"));
  depthLabel_->setText(
      tr("Select the pixel depth of image to be display.\n(8bits should select bit range)"));
  rangeBox_->setTitle(tr("Bit Range"));
  rangeLabel_->setText(
      tr("Select the Bit range of the image to be display.\n(8 Bits Monochrome or 8 Bits per RGB "
         "color)"));
  ok_->setText(tr("Ok"));
  cancel_->setText(tr("Cancel"));
  setTitle(contentWidget()->windowTitle());
}

// Bits are counted from 0: a 12-bit source gets the range and the window 0 to 11.
void DisplaySettingForm::showAllBits() {
  selector_->setRange(0, bits_ - 1);
  selector_->setWindow(0, bits_ - 1);
  selector_->setScaleDivisions(bits_ - 1);
}

void DisplaySettingForm::setRange(const PixelDisplayRange& range) {
  const int bitShift = range.bitShift;
  const bool adaptive = range.adaptive;
  bits_ = range.significantBits;
  // An 8-bit source leaves nothing to choose: the other two buttons are disabled, the window is
  // set to 0 to 7, and the given shift and adaptive mark are ignored.
  if (bits_ == 8) {
    bit16_->setEnabled(false);
    adaptive_->setEnabled(false);
    selector_->setRange(0, 7);
    selector_->setWindow(0, 7);
    selector_->setScaleDivisions(7);
    return;
  }
  selector_->setRange(0, bits_ - 1);
  selector_->setScaleDivisions(bits_ - 1);
  // Three buttons stand for two values: adaptive wins over the shift, a shift of -1 means 16 bits,
  // any other shift 8 bits. With 12 bits and shift 4 the window becomes 4 to 11.
  bit8_->setChecked(!adaptive && bitShift != -1);
  bit16_->setChecked(!adaptive && bitShift == -1);
  adaptive_->setChecked(adaptive);
  if (!adaptive && bitShift != -1)
    selector_->setWindow(bitShift, bitShift + 7);
  else
    selector_->setWindow(0, bits_ - 1);
}

PixelDisplayRange DisplaySettingForm::range() const {
  // The same answer for every 8-bit source, whatever shift setRange was given.
  if (bits_ == 8) return {-1, 8, false};
  if (bit8_->isChecked()) {
    int low = 0, high = 0;
    // The low end of the window is the shift; the high end is not part of the result.
    selector_->values(&low, &high);
    return {low, bits_, false};
  }
  // Adaptive is derived from the 16-bit button, so the choose methods have to keep exactly one of
  // the three checked.
  return {-1, bits_, !bit16_->isChecked()};
}

// With auto-exclusion off, a click on a checked radio button unchecks it, so the button is checked
// again here and the others cleared. setChecked does not emit clicked, so no slot is entered
// again. The window returns to bits 0 to 7, even if another part was chosen before.
void DisplaySettingForm::chooseBit8() {
  bit8_->setChecked(true);
  bit16_->setChecked(false);
  adaptive_->setChecked(false);
  selector_->setRange(0, bits_ - 1);
  selector_->setWindow(0, 7);
  selector_->setScaleDivisions(bits_ - 1);
}

// The window only illustrates the span here: range() reports -1 without asking the selector.
void DisplaySettingForm::chooseBit16() {
  bit16_->setChecked(true);
  bit8_->setChecked(false);
  adaptive_->setChecked(false);
  showAllBits();
}

void DisplaySettingForm::chooseAdaptive() {
  adaptive_->setChecked(true);
  bit8_->setChecked(false);
  bit16_->setChecked(false);
  showAllBits();
}

MolbDisplaySetting::MolbDisplaySetting(QWidget* parent)
    : DisplaySettingForm(parent, "MolbDisplaySetting", [](QWidget* dialog) {
        // Runs while the base class is being constructed, so it may use only its argument, not
        // members of this dialog.
        return new MolbScrollRangeWidget(dialog);
      }) {
  // These listen to clicked rather than toggled, so the setChecked calls in setRange do not reach
  // the slots and reset the window.
  connect(bit8_, &QRadioButton::clicked, this, &MolbDisplaySetting::slot_radioButton_bit8);
  connect(bit16_, &QRadioButton::clicked, this, &MolbDisplaySetting::slot_radioButton_bit16);
  connect(adaptive_, &QRadioButton::clicked, this, &MolbDisplaySetting::slot_radioButton_advptive);
  connect(ok_, &QPushButton::clicked, this, &MolbDisplaySetting::slot_button_ok);
  connect(cancel_, &QPushButton::clicked, this, &MolbDisplaySetting::slot_button_cancel);
}

// The fields are filled by position: PixelDisplayRange has the bit count second, this dialog's
// interface has it last. values() swaps them back.
void MolbDisplaySetting::setValues(int bitShift, bool adaptive, int significantBits) {
  setRange({bitShift, significantBits, adaptive});
}

MolbDisplaySetting::Values MolbDisplaySetting::values() const {
  const PixelDisplayRange r = range();
  return {r.bitShift, r.adaptive, r.significantBits};
}

QCustomDisplaySetting::QCustomDisplaySetting(QWidget* parent)
    : DisplaySettingForm(parent, "QCustomDisplaySetting", [](QWidget* dialog) {
        return new QCustomScrollRangeWidget(dialog);
      }) {
  connect(bit8_, &QRadioButton::clicked, this, &QCustomDisplaySetting::SlotRadioButtonBit8);
  connect(bit16_, &QRadioButton::clicked, this, &QCustomDisplaySetting::SlotRadioButtonBit16);
  connect(adaptive_, &QRadioButton::clicked, this, &QCustomDisplaySetting::SlotRadioButtonAdvptive);
  connect(ok_, &QPushButton::clicked, this, &QCustomDisplaySetting::SlotButtonOk);
  connect(cancel_, &QPushButton::clicked, this, &QCustomDisplaySetting::SlotButtonCancel);
}

PixelPositionForm::PixelPositionForm(QWidget* parent, const char* context)
    : QBaseDialog(parent), context_(context) {
  QDialog* form = contentWidget();
  form->setObjectName(context);
  form->setFixedSize(345, 206);
  auto* column = new QVBoxLayout(form);
  auto* input = new QHBoxLayout;
  input->setContentsMargins(30, 0, 30, 0);
  xLabel_ = new QLabel(form);
  x_ = new QLineEdit(form);
  x_->setObjectName("lineEdit_x");
  yLabel_ = new QLabel(form);
  y_ = new QLineEdit(form);
  y_->setObjectName("lineEdit_y");
  for (QLineEdit* e : {x_, y_}) e->setFixedWidth(75);
  input->addWidget(xLabel_);
  input->addWidget(x_);
  input->addStretch();
  input->addWidget(yLabel_);
  input->addWidget(y_);
  column->addLayout(input);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(30);
  buttons->setContentsMargins(0, 0, 30, 0);
  ok_ = new QPushButton(form);
  ok_->setObjectName("pushButton_ok");
  cancel_ = new QPushButton(form);
  cancel_->setObjectName("pushButton_cancel");
  buttons->addStretch();
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);
  retranslate();
  adjustToContent();
}

// Besides the texts this resets both edits, so a call after setPosition discards the position; the
// constructor's call makes (0, 0) the starting value.
void PixelPositionForm::retranslate() {
  auto tr = [this](const char* text) { return QCoreApplication::translate(context_, text); };
  contentWidget()->setWindowTitle(tr("Pixel Setting"));
  xLabel_->setText(tr("X :"));
  yLabel_->setText(tr("Y :"));
  // As the form's generated texts: the edits start again at "0".
  x_->setText("0");
  y_->setText("0");
  ok_->setText(tr("OK"));
  cancel_->setText(tr("Cancel"));
  setWindowTitle(contentWidget()->windowTitle());
  setTitle(contentWidget()->windowTitle());
}

void PixelPositionForm::setPosition(int x, int y) {
  x_->setText(QString::number(x));
  y_->setText(QString::number(y));
}

// Negative numbers pass through and a number too large for int reads as 0, so the caller has to
// compare the result with the image size.
QPoint PixelPositionForm::position() const { return {x_->text().toInt(), y_->text().toInt()}; }

QCustomPixelSetting::QCustomPixelSetting(QWidget* parent)
    : PixelPositionForm(parent, "QCustomPixelSetting") {
  // Connected here because the slots belong to this class; the base only creates the buttons.
  connect(ok_, &QPushButton::clicked, this, &QCustomPixelSetting::SlotPushbuttonOkClicked);
  connect(cancel_, &QPushButton::clicked, this, &QCustomPixelSetting::SlotPushbuttonCancelClicked);
}
