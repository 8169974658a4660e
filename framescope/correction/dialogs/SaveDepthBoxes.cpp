/*
 * Lets the user choose the sample format and the bit window for saving an image, through two group
 * boxes. apply() loads a whole DepthChoice into the widgets, formatChanged() recomputes the bit
 * window for a new format, and result() turns the current state into a DepthResult. highestBit,
 * set by apply() and used by the other two, ties them together. No signal is connected here, so
 * the format combo reaches formatChanged() only through the owner.
 */
#include "SaveDepthBoxes.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "MolbScrollRangeWidget.h"

namespace {
void show(MolbScrollRangeWidget* s, const BitWindow& w) {
  s->setRange(w.minimum, w.maximum);
  s->setWindow(w.low, w.high);
  s->setScaleDivisions(w.scaleMaximum);
  s->update();
}
}  // namespace

SaveDepthBoxes::SaveDepthBoxes(QWidget* parent, const char* ctx) : context(ctx) {
  depthBox = new QGroupBox(parent);
  depthBox->setObjectName("groupBoxPixelDepth");
  depthBox->setFixedHeight(100);
  auto* grid = new QGridLayout(depthBox);
  formatLabel = new QLabel(depthBox);
  format = new QComboBox(depthBox);
  format->setObjectName("comboBoxDataFormat");
  format->setFixedWidth(130);
  // Three placeholders, because setItemText() in retranslate() only changes rows that exist.
  format->addItems({"", "", ""});
  typeLabel = new QLabel(depthBox);
  type = new QComboBox(depthBox);
  type->setObjectName("comboBoxImageType");
  type->setFixedWidth(130);
  type->addItems({"8 bits", "16 bits"});
  depthHint = new QLabel(depthBox);
  grid->addWidget(formatLabel, 0, 0);
  grid->addWidget(format, 0, 1);
  grid->setColumnStretch(2, 1);
  grid->addWidget(typeLabel, 0, 3);
  grid->addWidget(type, 0, 4);
  grid->addWidget(depthHint, 1, 0, 1, 5);

  rangeBox = new QGroupBox(parent);
  rangeBox->setObjectName("groupBoxBitRange");
  rangeBox->setMaximumHeight(150);
  auto* column = new QVBoxLayout(rangeBox);
  column->setContentsMargins(30, 9, 9, 9);
  selector = new MolbScrollRangeWidget(rangeBox);
  selector->setObjectName("bitRange");
  selector->setLayoutStyle(1);
  selector->setFixedHeight(selector->minimumHeight());
  rangeHint = new QLabel(rangeBox);
  rangeHint->setWordWrap(true);
  column->addWidget(selector);
  column->addWidget(rangeHint);
  retranslate();
}

// Can run again after a language change: item texts are replaced in place, so the selected format
// stays. The context pointer is kept, not copied, so its string must outlive this object.
void SaveDepthBoxes::retranslate() {
  const auto tr = [this](const char* t) { return QCoreApplication::translate(context, t); };
  depthBox->setTitle(tr("Pixel Depth"));
  rangeBox->setTitle(tr("Bit Range"));
  const char* const formats[] = {"8 bit", "16 bit", "Stretch to 16 bit"};
  for (int i = 0; i < 3; ++i) format->setItemText(i, tr(formats[i]));
  typeLabel->setText(tr("Image Type:"));
  depthHint->setText(tr("Select the pixel depth of image to be saved."));
  rangeHint->setText(
      tr("Select the Bit range of the image to be display.\n(8 Bits Monochrome or 8 Bits per RGB color)"));
}

void SaveDepthBoxes::apply(const DepthChoice& c) {
  highestBit = c.highestBit;
  // The selector is set from the whole choice, not from the combo's signal,
  // so that the shifted 8-bit window survives.
  const QSignalBlocker block(format);
  format->setEnabled(c.formatEnabled);
  format->setCurrentIndex(c.formatIndex);
  show(selector, c.selector);
  // An empty list hides the combo and leaves its index at -1, which imageTypeIndex() reports as 0.
  type->clear();
  type->addItems(c.imageTypes);
  const bool hasTypes = !c.imageTypes.isEmpty();
  type->setVisible(hasTypes);
  typeLabel->setVisible(hasTypes);
  if (hasTypes) type->setCurrentIndex(c.imageTypeIndex);
}

void SaveDepthBoxes::formatChanged(int index) {
  // A combo reports -1 when it has no current item, and there is no bit window for that.
  if (index < 0) return;
  show(selector, selectorForFormat(index, highestBit, {}));
}

// The format, the window's low end and the highest bit determine the result; high is fetched
// because values() takes both ends.
DepthResult SaveDepthBoxes::result() const {
  int low = 0, high = 0;
  selector->values(&low, &high);
  return depthResult(format->currentIndex(), low, highestBit);
}

int SaveDepthBoxes::imageTypeIndex() const { return std::max(0, type->currentIndex()); }
