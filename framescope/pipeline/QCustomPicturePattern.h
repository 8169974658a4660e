// The picture viewer's overlay: the marker where the left button was last
// pressed, a rectangle or measuring line drawn and edited with the mouse,
// and the luminance meter's nine measuring circles with their dashed
// effective-region circle. Shapes are kept in display pixels relative to the
// image's top-left corner, so scrolling does not move them on the image; all
// points given to and taken from the mouse are in the display widget's
// coordinates.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <array>

class QWidget;

// A 3 x 3 grid of circles in image pixels: point 3j + i (column i, row j)
// lies at (x + i colStepX + j rowStepX, y + i colStepY + j rowStepY).
struct PointPattern {
  int enabled = 0;
  int x = 100;
  int y = 100;
  int colStepX = 50;
  int rowStepY = 50;
  int rowStepX = 10;
  int colStepY = 10;
  int radius = 20;
  QPoint point(int index) const {
    const int i = index % 3, j = index / 3;
    return {x + i * colStepX + j * rowStepX, y + i * colStepY + j * rowStepY};
  }
};

// Where the picture lies in the display.
struct PictureViewGeometry {
  int width = 0, height = 0;
  double scale = 1.0;
  double offsetX = 0.0, offsetY = 0.0;
};

class QCustomPicturePattern : public QObject {
  Q_OBJECT

 public:
  enum Mode { None = 0, Crosshair = 1, Rectangle = 2, Line = 3 };

  explicit QCustomPicturePattern(QObject* parent = nullptr) : QObject(parent) {}

  void setDisplayWidget(QWidget* widget) { display_ = widget; }
  // With `centre` the marker moves to the middle of the display widget.
  void setGeometry(const PictureViewGeometry& geometry, bool centre);
  void setMode(int mode) { mode_ = mode; }
  int mode() const { return mode_; }
  // False (nothing changes) when an enabled circle would not fit the image.
  bool setEffectiveCircle(bool enable, int radius);
  // False (nothing changes) when a corner circle of an enabled pattern leaves the image.
  bool setPointPattern(const PointPattern& pattern);
  // Index 0 to 8: that circle's centre and the radius; 9: the radius alone.
  bool pointPatternPoint(int index, QPoint* point, int* radius) const;
  // The shape in image pixels, inclusive corners; false when there is none.
  bool roiRect(QRect* rect) const;
  QPoint crosshairPos() const { return marker_; }
  // The marker in image pixels; -1 for a coordinate outside the image.
  QPoint crosshairPixel() const;
  void scaleShape(double factor);

  // Mouse handling, with the cursor in display coordinates.
  void mousePress(const QPoint& cursor);
  void mouseMove(const QPoint& cursor);  // left button held
  void mouseDoubleClick();
  void updateCursor(const QPoint& cursor);
  void paint();

  bool hasShape() const { return hasShape_; }
  int dragHandle() const { return handle_; }
  // The shape as stored: x1, y1, x2, y2.
  std::array<double, 4> shape() const { return shape_; }
  // The cursor shape updateCursor chose for the point.
  Qt::CursorShape cursorShapeAt(const QPoint& cursor);

 private:
  QPoint corner(int which) const;  // 0: (x1, y1), 1: (x2, y2) in display coordinates
  void layoutHandles();
  int hitTest(const QPoint& p);
  void drawRulers();

  QWidget* display_ = nullptr;
  PictureViewGeometry geometry_;
  std::array<double, 4> shape_{};
  std::array<double, 4> saved_{};
  int handle_ = 0;
  std::array<QRect, 8> boxes_{};
  int mode_ = Crosshair;
  QPoint marker_{-1, -1};
  bool hasShape_ = false;
  PointPattern pattern_;
  bool circleEnabled_ = false;
  int circleRadius_ = 0;
};
