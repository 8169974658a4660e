/*
 * Two values are kept inside a range and converted between track pixels and numbers. In inverted
 * mode the range and both values are stored negated and swapped, so painting and dragging handle a
 * single direction. positionOf() turns a value into a pixel, and paintEvent() and
 * mousePressEvent() both lay out the parts from it, so their boxes must stay equal. A press picks
 * target_ and grabOffset_, moves apply the inverse mapping to that target, and the release ends
 * the drag.
 */
#include "ZunRangeSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

ZunRangeSlider::ZunRangeSlider(QWidget* parent) : QWidget(parent) {}

// Values 120 and 150 in the range 0 to 100 both end at 100: upper_ is cut first, then lower_ is
// pulled down to it, with one signal for each step.
void ZunRangeSlider::clampValues() {
  auto fix = [this](int& v, int to) {
    v = to;
    emit signal_value_change();
  };
  if (lower_ < minimum_) {
    fix(lower_, minimum_);
    if (upper_ < lower_) fix(upper_, lower_);
  }
  if (upper_ > maximum_) {
    fix(upper_, maximum_);
    if (lower_ > upper_) fix(lower_, upper_);
  }
}

// The ends may come in either order. Inverted, 0 and 100 are stored as -100 and 0.
void ZunRangeSlider::setRange(int a, int b) {
  minimum_ = inverted_ ? -std::max(a, b) : std::min(a, b);
  maximum_ = inverted_ ? -std::min(a, b) : std::max(a, b);
  clampValues();
  update();
}

void ZunRangeSlider::setValues(int a, int b) {
  lower_ = inverted_ ? -b : a;
  upper_ = inverted_ ? -a : b;
  clampValues();
  emit signal_value_change();
  update();
}

void ZunRangeSlider::setInverted(bool inverted) {
  if (inverted == inverted_) return;
  inverted_ = inverted;
  // make_pair copies both negated values before tie assigns them, so neither is overwritten too
  // early. The public getters still report the same interval, hence no signal.
  std::tie(minimum_, maximum_) = std::make_pair(-maximum_, -minimum_);
  std::tie(lower_, upper_) = std::make_pair(-upper_, -lower_);
  update();
}

void ZunRangeSlider::setVertical(bool vertical) {
  if (vertical == !horizontal_) return;
  horizontal_ = !vertical;
  update();
}

// A QRect made from two corners includes both, so box(0, 9) is ten pixels long. Stopping at size -
// 2 leaves the last row for the outline, which drawRect puts one pixel outside.
QRect ZunRangeSlider::box(int from, int to) const {
  return horizontal_ ? QRect(QPoint(from, 0), QPoint(to, height() - 2)) : QRect(QPoint(0, from), QPoint(width() - 2, to));
}

int ZunRangeSlider::positionOf(int value) const {
  const int track = length() - 21 - 2 * handle_;
  // The result is where the lower handle starts; the upper handle is drawn handle_ further on.
  // With length 141 and handle_ 10 the track is 100 pixels, so value 25 of 0 to 100 lands at 35.
  // Adding 0.5 rounds to the nearest pixel.
  return 10 + static_cast<int>((value - minimum_) / span() * track + 0.5);
}

void ZunRangeSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int n = length(), a = across() - 1, hs = handle_;
  const int low = positionOf(lower_), high = positionOf(upper_);
  auto point = [this](int u, int v) { return horizontal_ ? QPoint(u, v) : QPoint(v, u); };
  auto drawBox = [&](const QRect& r, Target part) {
    p.setPen(framePen_);
    p.setBrush(faceBrush_);
    p.drawRect(r);
    if (dragging_ && target_ == part) {
      p.setPen(highlightPen_);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(1, 1, -1, -1));
    }
  };
  // A triangle between base `base` and tip `tip` along the axis.
  auto drawArrow = [&](int base, int tip) {
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({point(base, a / 3), point(base, 2 * a / 3), point(tip, a / 2)}));
  };
  drawBox(box(10, n - 12), Nothing);
  drawBox(box(0, 9), LowerArrow);
  drawArrow(2 * hs / 3, hs / 3);
  drawBox(box(n - 11, n - 2), UpperArrow);
  drawArrow(n - 11 + hs / 3, n - 11 + 2 * hs / 3);
  p.setPen(Qt::NoPen);
  p.setBrush(bandBrush_);
  p.drawRect(QRect(point(low + hs, 1), point(high + hs + 1, a)));
  drawBox(box(low, low + hs - 1), LowerHandle);
  drawArrow(low + 2 * hs / 3, low + hs / 3);
  drawBox(box(high + hs, high + 2 * hs - 1), UpperHandle);
  drawArrow(high + hs + hs / 3, high + hs + 2 * hs / 3);
}

void ZunRangeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  const int n = length(), hs = handle_;
  const int low = positionOf(lower_), high = positionOf(upper_);
  const QPoint pos = event->pos();
  target_ = Nothing;
  if (box(0, 9).contains(pos)) {
    target_ = LowerArrow;
    lower_ = std::max(std::min(lower_ - 1, upper_), minimum_);
    emit signal_value_change();
  } else if (box(n - 11, n - 2).contains(pos)) {
    target_ = UpperArrow;
    upper_ = std::min(std::max(upper_ + 1, lower_), maximum_);
    emit signal_value_change();
  } else {
    // The band stops one row short of the boxes across the axis.
    const QRect band = box(low + hs, high + hs - 1).adjusted(0, 0, horizontal_ ? 0 : -1, horizontal_ ? -1 : 0);
    const QRect parts[3] = {box(low, low + hs - 1), box(high + hs, high + 2 * hs - 1), band};
    for (int i = 0; i < 3; ++i)
      if (parts[i].contains(pos)) {
        // Relies on LowerHandle, UpperHandle and Band being consecutive in Target and in the same
        // order as parts.
        target_ = static_cast<Target>(LowerHandle + i);
        grabOffset_ = pos - parts[i].center();
        break;
      }
  }
  update();
}

void ZunRangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  if (target_ != LowerHandle && target_ != UpperHandle && target_ != Band) return;
  const double d = along(event->pos()) - along(grabOffset_);
  // At least 1, so a widget shorter than its fixed parts does not divide by zero.
  const double track = std::max(1, length() - 21 - 2 * handle_);
  const double s = maximum_ - minimum_;
  if (target_ == LowerHandle) {
    lower_ = std::max(std::min(static_cast<int>((d - 10 - handle_ / 2) / track * s + minimum_), upper_), minimum_);
  } else if (target_ == UpperHandle) {
    // The upper handle's centre lies one and a half handles past positionOf(upper_), against half
    // a handle for the lower one.
    upper_ = std::min(std::max(static_cast<int>((d - 10 - 1.5 * handle_) / track * s + minimum_), lower_), maximum_);
  } else {
    const int w = upper_ - lower_;
    lower_ = static_cast<int>((d - 10 - handle_) / track * s + minimum_) - w / 2;
    // Limiting lower_ alone keeps the width w while the band is pushed against an end. The inner
    // max keeps the bounds of std::clamp in order.
    lower_ = std::clamp(lower_, minimum_, std::max(minimum_, maximum_ - w));
    upper_ = lower_ + w;
  }
  emit signal_value_change();
  update();
}

void ZunRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  update();
}
