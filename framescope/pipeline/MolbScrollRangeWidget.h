// The bit-window selector: a scale of sample bits, highest on the left, with
// a handle the user drags to choose the consecutive bits shown as 8. It sends
// no signal; its users read values() when their dialog is accepted.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

class MolbScrollRangeWidget : public QWidget {
  Q_OBJECT

 public:
  explicit MolbScrollRangeWidget(QWidget* parent = nullptr);

  void setLayoutStyle(int layout);
  // Ignored when minimum > maximum; a low end above the new maximum moves to
  // the new minimum (the high end is the caller's to set afterwards).
  void setRange(int minimum, int maximum);
  void setScaleDivisions(int divisions);
  // Accepted only inside the range with low <= high.
  void setWindow(int low, int high);
  void values(int* low, int* high) const;

  // The texts of the scale's labels from the left (for tests and tooltips).
  QStringList labels() const;
  // Pixels per scale unit at the present width.
  double pixelsPerUnit() const;
  // Where the handle was last painted: what a press must hit to drag.
  QRect handleRect() const { return handleRect_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Geometry {
    QFont font;  // of the labels
    int wR = 0, x0 = 0, fh = 0;
    double u = 0, t = 0, v = 0;
  };
  Geometry geometry() const;
  Geometry geometryWith(const QFont& labelFont) const;
  // Scale units per interval.
  double valueStep() const;

  int layout_ = 0;
  int high_ = 10;
  int low_ = 0;
  int maximum_ = 100;
  int minimum_ = 0;
  int divisions_ = 10;
  int gap_ = 5;
  int barHeight_ = 20;
  int tickLength_ = 6;
  bool endLabels_ = true;
  QColor handleColour_{125, 125, 125};
  QColor barColour_{180, 180, 180};
  QPoint pressPosition_;
  QRect handleRect_;
  bool dragging_ = false;
  int lowAtPress_ = 0, highAtPress_ = 0;
};

// The picture viewer's twin; the same in behaviour.
class QCustomScrollRangeWidget : public MolbScrollRangeWidget {
  Q_OBJECT

 public:
  using MolbScrollRangeWidget::MolbScrollRangeWidget;
};
