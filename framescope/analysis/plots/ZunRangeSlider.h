// A two-handle slider choosing [lower, upper] inside [minimum, maximum]: the
// handles and the band between them are dragged, an arrow at each end moves
// one value by one. Vertical by default, the lower value at the top.
#pragma once

#include <QBrush>
#include <QPen>
#include <QRect>
#include <QWidget>

class ZunRangeSlider : public QWidget {
  Q_OBJECT
 public:
  explicit ZunRangeSlider(QWidget* parent = nullptr);

  void setRange(int a, int b);
  void setValues(int a, int b);
  void setInverted(bool inverted);
  void setVertical(bool vertical);
  // The selected interval as the caller gave it (un-negated in inverted mode).
  int lowerValue() const { return inverted_ ? -upper_ : lower_; }
  int upperValue() const { return inverted_ ? -lower_ : upper_; }
  int minimum() const { return inverted_ ? -maximum_ : minimum_; }
  int maximum() const { return inverted_ ? -minimum_ : maximum_; }

 signals:
  void signal_value_change();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  enum Target { LowerArrow, LowerHandle, UpperHandle, Band, UpperArrow, Nothing };
  // Restores minimum <= lower <= upper <= maximum, signalling each correction.
  void clampValues();
  int along(QPoint p) const { return horizontal_ ? p.x() : p.y(); }
  int length() const { return horizontal_ ? width() : height(); }
  int across() const { return horizontal_ ? height() : width(); }
  // A box from `from` to `to` along the axis, the full height across it.
  QRect box(int from, int to) const;
  int positionOf(int value) const;
  double span() const { return maximum_ > minimum_ ? maximum_ - minimum_ : 1; }

  int minimum_ = 0, maximum_ = 100, lower_ = 0, upper_ = 100;
  int handle_ = 10;
  bool horizontal_ = false, inverted_ = false, dragging_ = false;
  Target target_ = Nothing;
  QPoint grabOffset_;
  QPen framePen_{QColor(112, 112, 112), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin};
  QPen highlightPen_{QColor(64, 215, 240), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin};
  QBrush faceBrush_{QColor(240, 240, 240)};
  QBrush bandBrush_{QColor(200, 200, 200)};
};
