/*
 * Shows a measured line as six rows of caption and value. setScale and updateLength each store
 * their arguments and then go through showLengths, so the readout is worked out again from the
 * stored points and pixel length after either call, in whatever order they come. Captions are set
 * apart from the values, which lets retranslate run again without touching the numbers.
 */
#include "MolbMeasureLength.h"

#include <QGridLayout>
#include <QLabel>

#include "measure.h"

MolbMeasureLength::MolbMeasureLength(QWidget* parent) : QBaseWidget(parent) {
  QWidget* content = contentWidget();
  content->resize(316, 285);
  auto* grid = new QGridLayout(content);
  const char* initial[6] = {"1 mm", "(0,0)", "(0,0)", "0.0", "0.0", "0.0"};
  for (int r = 0; r < 6; ++r) {
    captions_[r] = new QLabel(content);
    captions_[r]->setFixedWidth(150);
    captions_[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    values_[r] = new QLabel(initial[r], content);
    grid->addWidget(captions_[r], r, 0);
    grid->addWidget(values_[r], r, 1);
  }
  // After the frame took the content's (empty) title: the title bar shows ours.
  adjustToContent();
  retranslate();
}

MolbMeasureLength::~MolbMeasureLength() = default;

void MolbMeasureLength::retranslate() {
  setWindowTitle(tr("Measure Length"));
  const char* captions[6] = {QT_TR_NOOP("Pixel Length:"),      QT_TR_NOOP("Pixel Start Point:"),
                             QT_TR_NOOP("Pixel Stop Point:"),  QT_TR_NOOP("Horizontal Length:"),
                             QT_TR_NOOP("Vertical Length:"),   QT_TR_NOOP("Cartesian Length:")};
  for (int r = 0; r < 6; ++r) captions_[r]->setText(tr(captions[r]));
  setTitle(windowTitle());
}

// `row` must be 0 to 5, counted from the top, as it indexes values_ directly.
QString MolbMeasureLength::valueText(int row) const { return values_[row]->text(); }

void MolbMeasureLength::setScale(int pixelLength, int unit) {
  pixelLength_ = pixelLength;
  unit_ = unit;
  static const char* const kUnits[] = {"%d um", "%d mm", "%d cm"};
  // A unit outside 0 to 2 blanks this text, but the pixel length still scales the lengths.
  values_[0]->setText(unit >= 0 && unit < 3 ? QString::asprintf(kUnits[unit], pixelLength) : QString());
  showLengths();
}

void MolbMeasureLength::updateLength(int startX, int startY, int stopX, int stopY) {
  startX_ = startX, startY_ = startY, stopX_ = stopX, stopY_ = stopY;
  showLengths();
}

// Both ends count, whichever call changed the readout: the Cartesian length
// is in pixels, the other two in the pixel length's unit.
void MolbMeasureLength::showLengths() {
  values_[1]->setText(QString::asprintf("(%d,%d)", startX_, startY_));
  values_[2]->setText(QString::asprintf("(%d,%d)", stopX_, stopY_));
  // With a scale of 1.0 the result stays in pixels and the pixel length is applied per row below:
  // a horizontal result of 10 at a pixel length of 3 shows as 30.00.
  const analysis::LengthReadout pixels = analysis::MeasureLength(startX_, startY_, stopX_, stopY_, 1.0);
  values_[3]->setText(QString::asprintf("%.2f", pixels.horizontal * pixelLength_));
  values_[4]->setText(QString::asprintf("%.2f", pixels.vertical * pixelLength_));
  values_[5]->setText(QString::asprintf("%.2f", pixels.cartesian));
}

void MolbMeasureLength::closeEvent(QCloseEvent* event) {
  // Listeners hear of the close before the base class handles the event.
  emit signal_close_widget();
  QBaseWidget::closeEvent(event);
}
