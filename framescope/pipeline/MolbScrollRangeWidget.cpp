/*
 * Draws a scale whose values fall from left to right, with a bar and a handle beneath it, and
 * turns a drag of the handle into a new low and high value the same distance apart. Painting and
 * dragging both work from one geometry, recomputed on each call from the widget's width, range,
 * divisions and label font. Painting also stores the handle's rectangle, which a mouse press is
 * tested against, so a drag can start only once the widget has been painted.
 */
#include "MolbScrollRangeWidget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "FittingFont.h"

MolbScrollRangeWidget::MolbScrollRangeWidget(QWidget* parent) : QWidget(parent) {
  setMinimumSize(65, 65);
}

void MolbScrollRangeWidget::setLayoutStyle(int layout) {
  layout_ = layout;
  update();
}

void MolbScrollRangeWidget::setRange(int minimum, int maximum) {
  if (minimum > maximum) return;
  minimum_ = minimum;
  maximum_ = maximum;
  if (low_ > maximum_) low_ = minimum_;
  update();
}

void MolbScrollRangeWidget::setScaleDivisions(int divisions) {
  divisions_ = divisions;
  update();
}

void MolbScrollRangeWidget::setWindow(int low, int high) {
  // The window is checked against the range in force now, so call setRange() first: 8 to 15 is
  // dropped while the maximum is still 10.
  if (low < minimum_ || low > high || high > maximum_) return;
  low_ = low;
  high_ = high;
  update();
}

void MolbScrollRangeWidget::values(int* low, int* high) const {
  *low = low_;
  *high = high_;
}

MolbScrollRangeWidget::Geometry MolbScrollRangeWidget::geometryWith(const QFont& labelFont) const {
  const QFontMetrics metrics(labelFont);
  Geometry g;
  g.font = labelFont;
  const int wL = std::max(metrics.horizontalAdvance(QString::number(minimum_)),
                          metrics.horizontalAdvance("LSB"));
  g.wR = std::max(metrics.horizontalAdvance(QString::number(maximum_)),
                  metrics.horizontalAdvance("MSB"));
  // Half of each end label overhangs the scale, so that much width plus a small margin is taken
  // off before dividing by the value span (u) and by the interval count (t).
  const double usable = (width() - 1) - (wL + g.wR) / 2 - 9;
  g.u = maximum_ > minimum_ ? usable / (maximum_ - minimum_) : 0;
  g.t = divisions_ > 0 ? usable / divisions_ : 0;
  g.v = valueStep();
  g.x0 = g.wR / 2 + 5;
  g.fh = metrics.height();
  return g;
}

// The labels are written in the widget's font, or in a smaller one where a
// scale of many bits leaves too little room between the ticks for it: two
// neighbouring labels, each centred on its tick, keep a few pixels apart.
MolbScrollRangeWidget::Geometry MolbScrollRangeWidget::geometry() const {
  constexpr int kLabelGap = 3;
  const QStringList texts = labels();
  // The test passes when the pitch t covers half of both neighbouring labels plus the gap: widths
  // 20 and 30 need 25 + 3 = 28 pixels.
  return geometryWith(fittingFont(font(), [&](const QFont& f) {
    const Geometry g = geometryWith(f);
    const QFontMetrics metrics(f);
    for (int i = 0; i + 1 < texts.size(); ++i)
      if ((metrics.horizontalAdvance(texts[i]) + metrics.horizontalAdvance(texts[i + 1])) / 2.0 + kLabelGap > g.t)
        return false;
    return true;
  }));
}

double MolbScrollRangeWidget::pixelsPerUnit() const { return geometry().u; }

double MolbScrollRangeWidget::valueStep() const {
  return divisions_ > 0 ? static_cast<double>(maximum_ - minimum_) / divisions_ : 0;
}

QStringList MolbScrollRangeWidget::labels() const {
  const double step = valueStep();
  QStringList out;
  for (int i = 0; i <= divisions_; ++i) {
    // Range 0 to 100 in 10 divisions gives 100, 90 down to 0; a window of 0 to 10 turns the last
    // two into MSB and LSB. Fractional steps are cut to whole numbers before the comparison.
    const int n = static_cast<int>(maximum_ - i * step);
    if (endLabels_ && n == high_)
      out << "MSB";
    else if (endLabels_ && n == low_)
      out << "LSB";
    else
      out << QString::number(n);
  }
  return out;
}

void MolbScrollRangeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Geometry g = geometry();
  const QStringList texts = labels();
  painter.setFont(g.font);
  // Each rectangle starts at the left edge and is 2 * i * t + wR + 10 wide, so its centre, i * t +
  // wR / 2 + 5, falls on tick i.
  for (int i = 0; i <= divisions_; ++i)
    painter.drawText(
        QRect(QPoint(0, 0), QPoint(static_cast<int>(2 * i * g.t + g.wR + 10) - 1, g.fh + 9)),
        Qt::AlignCenter, texts[i]);
  const int tickTop = g.fh + 10, base = tickTop + tickLength_;
  for (int i = 0; i <= divisions_; ++i) {
    const int x = static_cast<int>(i * g.t + g.x0);
    painter.drawLine(x, tickTop, x, base);
  }
  const int right = static_cast<int>(divisions_ * g.t + g.x0);
  painter.drawLine(g.x0, base, right, base);
  const int barTop = base + gap_;
  const QRect bar(QPoint(g.x0, barTop),
                  QPoint(right - 1, g.fh + 9 + tickLength_ + gap_ + barHeight_));
  painter.setBrush(barColour_);
  painter.drawRect(bar);
  // The high value sets the left edge because the scale descends: with range 0 to 100, window 0 to
  // 10 and u = 3, the handle starts 270 pixels after x0 and is 30 wide.
  handleRect_ = QRect(static_cast<int>((maximum_ - high_) * g.u + g.x0), bar.top(),
                      static_cast<int>(std::ceil((high_ - low_) * g.u)), bar.height());
  painter.fillRect(handleRect_, handleColour_);
}

void MolbScrollRangeWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !handleRect_.contains(event->pos())) return;
  dragging_ = true;
  pressPosition_ = event->pos();
  lowAtPress_ = low_;
  highAtPress_ = high_;
}

// Moving right lowers the bits: the highest bit is on the left.
void MolbScrollRangeWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const double u = pixelsPerUnit();
  if (u <= 0) return;
  // Measured from the press, not from the previous move, so the fractions cut off here do not add
  // up over a drag.
  const int d = static_cast<int>((event->pos().x() - pressPosition_.x()) / u);
  const int width = highAtPress_ - lowAtPress_;
  const int low = lowAtPress_ - d, high = highAtPress_ - d;
  // At either end the window stops but keeps its width: in range 0 to 15, window 4 to 11 moved by
  // d = 6 becomes 0 to 7, and by d = -6 becomes 8 to 15.
  if (low < minimum_) {
    low_ = minimum_;
    high_ = minimum_ + width;
  } else if (high <= maximum_) {
    low_ = low;
    high_ = high;
  } else {
    low_ = maximum_ - width;
    high_ = maximum_;
  }
  update();
}

void MolbScrollRangeWidget::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }
