// The curve editor: a transfer curve (one output per input) shown over axes,
// as the identity, a gamma curve, given points, or shaped with the mouse
// through 2 to 10 control points ("B_Spline" mode). ZunCurveCoordinate draws
// the axes into a pixmap and converts between values and pixels.
#pragma once

#include <QObject>
#include <QPen>
#include <QPixmap>
#include <QWidget>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

class ZunCurveCoordinate : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void setXRange(int min, int max) { x0_ = min, x1_ = max; }
  void setYRange(int min, int max) { y0_ = min, y1_ = max; }
  void setTickCounts(int horizontal, int vertical) { ticksX_ = std::max(1, horizontal), ticksY_ = std::max(1, vertical); }
  void xRange(int* min, int* max) const { *min = x0_, *max = x1_; }
  void yRange(int* min, int* max) const { *min = y0_, *max = y1_; }
  void setRect(const QRect& rect);
  void redraw();
  // The plot rectangle, its right edge one pixel further.
  QRect plotRect() const { return plot_.adjusted(0, 0, 1, 0); }
  const QPixmap& pixmap() const { return pixmap_; }
  int xToPixel(double x) const;
  int yToPixel(double y) const;
  QPoint valueToPixel(double x, double y) const { return {xToPixel(x), yToPixel(y)}; }
  int pixelToX(int column) const;
  int pixelToY(int row) const;
  QPoint pixelToValue(int column, int row) const { return {pixelToX(column), pixelToY(row)}; }
  static QString labelText(double value);

 private:
  int x0_ = 0, x1_ = 4096, y0_ = 0, y1_ = 4096, ticksX_ = 4, ticksY_ = 4;
  QRect plot_, rect_;
  QPixmap pixmap_;
};

class ZunCurveWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ZunCurveWidget(QWidget* parent = nullptr);
  void setCurveType(int type, int count, double gamma);
  void setPoints(const std::vector<int>& xs, const std::vector<int>& ys);
  std::vector<QPoint> points() const { return curve_; }
  const std::vector<QPoint>& controlPoints() const { return controls_; }
  ZunCurveCoordinate* coordinate() const { return coordinate_; }
  QPoint selectedPoint() const;
  // The control point after the selected one (the one at its index while it
  // is taken out); (-1, -1) without a selection or a next point.
  QPoint nextPoint() const;
  bool setSelectedPoint(int x, int y);

 public slots:
  void slotBSplineCheck();
  void slotEditReturnIn();
  void slotEditReturnOut();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void interpolate();
  void dragPoint(QPoint pos);
  void updateEditFields();
  int allowedX(int x, bool* corrected) const;

  QRect canvas_;
  std::vector<QPoint> curve_;
  std::vector<QPoint> controls_;
  int mode_ = 0;
  int dragKind_ = 0;  // 0 none, 1 first, 2 middle, 3 last
  int selected_ = -1;
  int lowLimit_ = 0, highLimit_ = 0;
  bool takenOut_ = false;
  QPoint takenPoint_;
  std::optional<QPoint> cursor_;  // the mouse over the widget, as its last event told
  QLineEdit* inputField_ = nullptr;
  QLineEdit* outputField_ = nullptr;
  QLabel* inputLabel_ = nullptr;
  QLabel* outputLabel_ = nullptr;
  QCheckBox* splineBox_ = nullptr;
  ZunCurveCoordinate* coordinate_ = nullptr;
  QPen curvePen_{QColor(255, 0, 0), 1};
};
