/*
 * Builds a form for describing the byte layout of a raw image file and checks the answer against
 * the file size. setFileInfo() stores the size and fills the controls; Ok and Estimate copy the
 * controls into the public fields and hand them, packed as a RawDataLayout, to the geometry
 * functions. Estimate writes its findings back into the spin boxes, while Ok closes the dialog
 * only if the check passes. The size comes from setFileInfo() alone, so that call has to precede
 * both buttons.
 */
#include "MolbRawFileWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "QBaseMessageBox.h"
#include "RawFileGeometry.h"

namespace {

// Channels and colour order of the type buttons, by button id.
constexpr struct {
  const char* text;
  // The count does not identify a type, since BGR and RGB both have 3, so the button id is kept as
  // colorOrder too.
  int channels;
} kTypes[] = {{"Monochrome", 1}, {"BGR", 3}, {"BGRC", 4}, {"RGB", 3}, {"RGBC", 4}};

QString tr_(const char* text) { return QCoreApplication::translate("MolbRawFileWidget", text); }

QLabel* fieldLabel(const char* text, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(tr_(text), parent);
  if (name) label->setObjectName(name);
  label->setMinimumWidth(130);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QSpinBox* spinBox(const char* name, int minimum, int value, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  // The range comes before the value because a new QSpinBox ends at 99 and would cut an initial
  // 1000 down to 99.
  box->setRange(minimum, 2147483647);
  box->setValue(value);
  box->setMinimumWidth(100);
  return box;
}

QPushButton* button(const char* name, const char* text, QWidget* parent) {
  auto* b = new QPushButton(tr_(text), parent);
  b->setObjectName(name);
  b->setFixedWidth(75);
  return b;
}

// A frameless group of exclusive buttons.
QGroupBox* buttonRow(QButtonGroup* group, QWidget* parent) {
  auto* box = new QGroupBox(parent);
  box->setStyleSheet("border:none");
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  for (QAbstractButton* b : group->buttons()) {
    b->setParent(box);
    row->addWidget(b);
  }
  row->addStretch();
  return box;
}

}  // namespace

MolbRawFileWidget::MolbRawFileWidget(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName("MolbRawFileWidget");
  form->setWindowTitle(tr_("Open Raw File"));
  auto* column = new QVBoxLayout(form);
  column->setSizeConstraint(QLayout::SetFixedSize);
  auto* grid = new QGridLayout;
  column->addLayout(grid);

  fileName_ = new QLabel(form);
  fileName_->setObjectName("label_fileName");
  fileSizeLabel_ = new QLabel(form);
  fileSizeLabel_->setObjectName("label_fileSize");
  grid->addWidget(fileName_, 0, 0, 1, 2);
  grid->addWidget(fileSizeLabel_, 1, 0, 1, 2);

  start_ = spinBox("spinBoxInvalidSize", 0, 0, form);
  width_ = spinBox("spinBox_width", 1, 1000, form);
  height_ = spinBox("spinBox_height", 1, 1000, form);
  grid->addWidget(fieldLabel("Data Start Position:", form, "labelInvalidSize"), 2, 0);
  grid->addWidget(start_, 2, 1);
  grid->addWidget(fieldLabel("Width:", form), 3, 0);
  grid->addWidget(width_, 3, 1);
  grid->addWidget(fieldLabel("Height:", form), 4, 0);
  grid->addWidget(height_, 4, 1);

  types_ = new QButtonGroup(form);
  // The id doubles as the index into kTypes, here and in readControls(), and it becomes
  // colorOrder, so reordering the table changes what callers receive.
  for (int id = 0; id < 5; ++id) {
    auto* b = new QRadioButton(tr_(kTypes[id].text), form);
    b->setObjectName(QString("radioButton_type%1").arg(id));
    types_->addButton(b, id);
  }
  types_->button(0)->setChecked(true);
  grid->addWidget(fieldLabel("Type:", form), 5, 0);
  grid->addWidget(buttonRow(types_, form), 5, 1);

  depths_ = new QButtonGroup(form);
  auto* eight = new QRadioButton(tr_("8 bit"), form);
  eight->setObjectName("radioButton_dataFormat8");
  auto* sixteen = new QRadioButton(tr_("16 bit"), form);
  sixteen->setObjectName("radioButton_dataFormat16");
  // The ids are the bit depths themselves, so checkedId() yields 8 or 16 without a lookup.
  depths_->addButton(eight, 8);
  depths_->addButton(sixteen, 16);
  eight->setChecked(true);
  grid->addWidget(fieldLabel("Depth:", form), 6, 0);
  grid->addWidget(buttonRow(depths_, form), 6, 1);

  packing_ = new QComboBox(form);
  packing_->setObjectName("comboBox_packed_mode");
  // The position in this list is the packedMode value: 0, 1 and 2 in this order.
  packing_->addItems({tr_("Not Packed"), tr_("Mono10 Packed"), tr_("Mono12 Packed")});
  packing_->setFixedWidth(150);
  auto* packingBox = new QGroupBox(form);
  packingBox->setStyleSheet("border:none");
  auto* packingRow = new QHBoxLayout(packingBox);
  packingRow->setContentsMargins(0, 0, 0, 0);
  packingRow->addWidget(packing_);
  packingRow->addStretch();
  grid->addWidget(fieldLabel("Packed:", form), 7, 0);
  grid->addWidget(packingBox, 7, 1);

  auto* buttons = new QHBoxLayout;
  QPushButton* estimate = button("pushButton_estimate", "Estimate", form);
  QPushButton* ok = button("pushButton_ok", "Ok", form);
  QPushButton* cancel = button("pushButton_cancel", "Cancel", form);
  buttons->addWidget(estimate);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
  form->adjustSize();
  adjustToContent();

  connect(ok, &QPushButton::clicked, this, &MolbRawFileWidget::slotOkClicked);
  connect(cancel, &QPushButton::clicked, this, &MolbRawFileWidget::slotCancelClicked);
  connect(estimate, &QPushButton::clicked, this, &MolbRawFileWidget::slotEstimateClicked);
}

// A zero width or height is replaced by the field of that name, which is 1024 until readControls()
// changes it. A channel count of 3 selects BGR and 4 selects BGRC; counts other than 1, 3 and 4
// leave the type as it was.
void MolbRawFileWidget::setFileInfo(const QString& name, uint64_t size, int w, int h, int depth,
                                    int channelCount, uint64_t start, int packed) {
  fileSize = size;
  dataStart = start;
  fileName_->setText(name);
  fileSizeLabel_->setText(tr_("%1 byte").arg(size));
  // The box holds an int, so the position is capped before the cast; 3000000000 is shown as
  // 2147483647 instead of turning negative.
  start_->setValue(static_cast<int>(std::min<uint64_t>(start, 2147483647)));
  width_->setValue(w == 0 ? width : w);
  height_->setValue(h == 0 ? height : h);
  if (channelCount == 1) types_->button(0)->setChecked(true);
  if (channelCount == 3) types_->button(1)->setChecked(true);
  if (channelCount == 4) types_->button(2)->setChecked(true);
  // Other depths have no button, and button() would return null for them; a depth of 12 therefore
  // keeps the current choice.
  if (depth == 8 || depth == 16) depths_->button(depth)->setChecked(true);
  packing_->setCurrentIndex(packed);
}

// Overwrites the public fields with what is on screen, even if the user cancels later. colorOrder
// is left out, because slotOkClicked() sets it after a successful check.
void MolbRawFileWidget::readControls() {
  width = width_->value();
  height = height_->value();
  dataStart = static_cast<uint64_t>(start_->value());
  // checkedId() is -1 when nothing is checked; the lower bound keeps the table index valid.
  channels = kTypes[std::max(types_->checkedId(), 0)].channels;
  bitDepth = depths_->checkedId();
  packedMode = packing_->currentIndex();
}

void MolbRawFileWidget::inform(const char* text) {
  QBaseMessageBox::information(this, tr_("Information"), tr_(text), QBaseMessageBox::YesOnly,
                               QBaseMessageBox::Yes);
}

namespace {
RawDataLayout layoutOf(const MolbRawFileWidget& d) {
  // The values are matched by position, so their order has to follow the members of RawDataLayout.
  return {d.fileSize, d.dataStart, d.width, d.height, d.channels, d.bitDepth, d.packedMode};
}
constexpr const char* kStartPastEnd = "The data start position lies beyond the end of the file!";
}  // namespace

// Works on a local layout and reads the estimated width and height back from it. Only the spin
// boxes receive them; the fields follow at the next readControls(). After an error the boxes keep
// the user's numbers.
void MolbRawFileWidget::slotEstimateClicked() {
  readControls();
  RawDataLayout layout = layoutOf(*this);
  switch (estimateRawGeometry(layout)) {
    case RawLayoutError::kNone:
      width_->setValue(layout.width);
      height_->setValue(layout.height);
      return;
    case RawLayoutError::kStartPastEnd:
      return inform(kStartPastEnd);
    case RawLayoutError::kBadPacking:
      return inform("Failed to estimate width and height , nPlease reconfigure packed!");
    default:
      return inform("Failed to estimate width and height , Please reconfigure type and depth!");
  }
}

void MolbRawFileWidget::slotOkClicked() {
  readControls();
  switch (checkRawLayout(layoutOf(*this))) {
    case RawLayoutError::kNone:
      colorOrder = std::max(types_->checkedId(), 0);
      accept();
      return;
    case RawLayoutError::kStartPastEnd:
      return inform(kStartPastEnd);
    default:
      return inform("The input value does not match the file size!");
  }
}

void MolbRawFileWidget::slotCancelClicked() { reject(); }
