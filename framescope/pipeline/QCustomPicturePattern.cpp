/*
 * Keeps the shapes drawn over the picture, edits them with the mouse and paints them on the
 * display widget. The owner hands over the picture's placement with setGeometry, and every
 * conversion between display and image pixels uses that copy. A press stores the marker and picks
 * a handle through hitTest, and the following moves derive the shape from the marker and the state
 * saved at the press. Hit test, cursor choice and painting each call layoutHandles first, which
 * also clamps the shape to the picture. A zoom change needs scaleShape as well, since setGeometry
 * leaves the shape alone.
 */
#include "QCustomPicturePattern.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "ViewRulers.h"
#include "ZunFrameGrabber.h"  // LanguageType

namespace {

// Both corners belong to a QRect built from two points, so the box is 6 pixels wide: centre 50
// covers 47 to 52.
QRect boxAround(int cx, int cy) { return QRect(QPoint(cx - 3, cy - 3), QPoint(cx + 2, cy + 2)); }

bool inImage(const QPoint& p, int radius, int width, int height) {
  return p.x() - radius >= 0 && p.y() - radius >= 0 && p.x() + radius <= width - 1 &&
         p.y() + radius <= height - 1;
}

}  // namespace

void QCustomPicturePattern::setGeometry(const PictureViewGeometry& geometry, bool centre) {
  geometry_ = geometry;
  if (centre && display_) marker_ = {display_->width() / 2, display_->height() / 2};
}

bool QCustomPicturePattern::setEffectiveCircle(bool enable, int radius) {
  if (!enable) {
    circleEnabled_ = false;
    return true;
  }
  if (radius > geometry_.width / 2 || radius > geometry_.height / 2) return false;
  circleRadius_ = radius;
  circleEnabled_ = true;
  return true;
}

bool QCustomPicturePattern::setPointPattern(const PointPattern& pattern) {
  if (!pattern.enabled) {
    pattern_.enabled = 0;
    return true;
  }
  // The nine centres form a parallelogram, so when the circles at its four corners fit, the five
  // between them fit too. With the default pattern, point 8 lies at (220, 220).
  for (int corner : {0, 2, 6, 8})
    if (!inImage(pattern.point(corner), pattern.radius, geometry_.width, geometry_.height))
      return false;
  pattern_ = pattern;
  return true;
}

bool QCustomPicturePattern::pointPatternPoint(int index, QPoint* point, int* radius) const {
  if (index < 0 || index > 9 || !pattern_.enabled) return false;
  *radius = pattern_.radius;
  // For index 9 the caller's point stays untouched.
  if (index < 9) *point = pattern_.point(index);
  return true;
}

bool QCustomPicturePattern::roiRect(QRect* rect) const {
  *rect = QRect();
  // An empty image has to stop here: std::clamp below would get an upper bound of -1 under a lower
  // bound of 0, which is undefined.
  if (!hasShape_ || geometry_.width <= 0 || geometry_.height <= 0) return false;
  // Goes from display to image pixels: at scale 2, 101 becomes 50, and the right edge of a 640
  // pixel wide image, 1280, becomes 640 and is clamped to 639.
  auto pixel = [this](double v, int size) {
    return std::clamp(static_cast<int>(v / geometry_.scale), 0, size - 1);
  };
  const int c1 = pixel(shape_[0], geometry_.width), r1 = pixel(shape_[1], geometry_.height);
  const int c2 = pixel(shape_[2], geometry_.width), r2 = pixel(shape_[3], geometry_.height);
  *rect = QRect(QPoint(std::min(c1, c2), std::min(r1, r2)), QPoint(std::max(c1, c2), std::max(r1, r2)));
  return true;
}

QPoint QCustomPicturePattern::crosshairPixel() const {
  int x = static_cast<int>((marker_.x() - geometry_.offsetX) / geometry_.scale);
  int y = static_cast<int>((marker_.y() - geometry_.offsetY) / geometry_.scale);
  if (x < 0 || x > geometry_.width - 1) x = -1;
  if (y < 0 || y > geometry_.height - 1) y = -1;
  return {x, y};
}

void QCustomPicturePattern::scaleShape(double factor) {
  if (!hasShape_) return;
  // The shape is stored in display pixels, so it stays on its image pixels only if the factor is
  // new scale over old scale: 40 at scale 1 becomes 80 at scale 2.
  for (double& v : shape_) v *= factor;
}

QPoint QCustomPicturePattern::corner(int which) const {
  const double x = shape_[which * 2], y = shape_[which * 2 + 1];
  return {static_cast<int>(geometry_.offsetX + x), static_cast<int>(geometry_.offsetY + y)};
}

// Clamps the stored shape itself, then places the boxes row by row from the top left, leaving out
// the middle. Box i is handle 2 + i in hitTest, row 2 + i of kHandles and entry i of kBoxes, so a
// new order must be made in all of them.
void QCustomPicturePattern::layoutHandles() {
  const double wp = geometry_.width * geometry_.scale, hp = geometry_.height * geometry_.scale;
  shape_[0] = std::clamp(shape_[0], 0.0, wp);
  shape_[2] = std::clamp(shape_[2], 0.0, wp);
  shape_[1] = std::clamp(shape_[1], 0.0, hp);
  shape_[3] = std::clamp(shape_[3], 0.0, hp);
  const QPoint p1 = corner(0), p2 = corner(1);
  const int l = std::min(p1.x(), p2.x()), r = std::max(p1.x(), p2.x());
  const int t = std::min(p1.y(), p2.y()), b = std::max(p1.y(), p2.y());
  const int mx = (l + r) / 2, my = (t + b) / 2;
  const QPoint centres[8] = {{l, t}, {mx, t}, {r, t}, {l, my}, {r, my}, {l, b}, {mx, b}, {r, b}};
  for (int i = 0; i < 8; ++i) boxes_[i] = boxAround(centres[i].x(), centres[i].y());
}

// Returns 0 for a miss, 1 for the inside of a rectangle and 2 to 9 for a box. Boxes are tested
// first, so they win over the inside. A line has no inside, and only boxes covering one of its end
// points count.
int QCustomPicturePattern::hitTest(const QPoint& p) {
  if ((mode_ != Rectangle && mode_ != Line) || !hasShape_) return 0;
  layoutHandles();
  // Corners as the hit test sees them: the offsets truncated first.
  const QPoint p1(static_cast<int>(static_cast<int>(geometry_.offsetX) + shape_[0]),
                  static_cast<int>(static_cast<int>(geometry_.offsetY) + shape_[1]));
  const QPoint p2(static_cast<int>(static_cast<int>(geometry_.offsetX) + shape_[2]),
                  static_cast<int>(static_cast<int>(geometry_.offsetY) + shape_[3]));
  for (int i = 0; i < 8; ++i)
    if (boxes_[i].contains(p) &&
        (mode_ == Rectangle || boxes_[i].contains(p1) || boxes_[i].contains(p2)))
      return 2 + i;
  if (mode_ == Rectangle && QRect(p1, p2).normalized().contains(p)) return 1;
  return 0;
}

void QCustomPicturePattern::mousePress(const QPoint& cursor) {
  marker_ = cursor;
  if (!hasShape_) {
    handle_ = 0;
    return;
  }
  handle_ = hitTest(cursor);
  // The drag works from this copy, so each move applies the whole distance from the press and
  // rounding or clamping does not add up.
  if (handle_ != 0) saved_ = shape_;
}

void QCustomPicturePattern::mouseMove(const QPoint& cursor) {
  if (mode_ != Rectangle && mode_ != Line) return;
  const double ox = geometry_.offsetX, oy = geometry_.offsetY;
  if (handle_ == 0) {
    hasShape_ = true;
    shape_ = {marker_.x() - ox, marker_.y() - oy, cursor.x() - ox, cursor.y() - oy};
    return;
  }
  const double dx = cursor.x() - marker_.x(), dy = cursor.y() - marker_.y();
  shape_ = saved_;
  // Which stored coordinate is which edge of the saved shape.
  const int left = saved_[0] <= saved_[2] ? 0 : 2, right = 2 - left;
  const int top = saved_[1] <= saved_[3] ? 1 : 3, bottom = 4 - top;
  // Per handle: moves of the left, top, right and bottom edges by dx or dy.
  struct Edges {
    bool l, t, r, b;
  };
  // Row 0 is not reached, since handle 0 has already returned as a new shape. Row 1 moves all
  // edges, the others those next to their box.
  static constexpr Edges kHandles[10] = {{},
                                         {true, true, true, true},
                                         {true, true, false, false},
                                         {false, true, false, false},
                                         {false, true, true, false},
                                         {true, false, false, false},
                                         {false, false, true, false},
                                         {true, false, false, true},
                                         {false, false, false, true},
                                         {false, false, true, true}};
  const Edges e = kHandles[std::clamp(handle_, 0, 9)];
  if (e.l) shape_[left] += dx;
  if (e.r) shape_[right] += dx;
  if (e.t) shape_[top] += dy;
  if (e.b) shape_[bottom] += dy;
  const bool moving = handle_ == 1;
  const double wp = static_cast<int>(geometry_.width * geometry_.scale);
  const double hp = static_cast<int>(geometry_.height * geometry_.scale);
  // Moving keeps the size, resizing only cuts off. With a limit of 100, a shape from 60 to 90
  // moved by 20 would span 80 to 110 and is set to 70 to 100. Dragging just its right edge to 110
  // gives 60 to 100.
  auto keepInside = [&](int low, int high, double limit) {
    const double extent = saved_[high] - saved_[low];
    if (shape_[low] < 0) {
      shape_[low] = 0;
      if (moving) shape_[high] = extent;
    } else if (shape_[high] > limit) {
      shape_[high] = limit;
      if (moving) shape_[low] = limit - extent;
    }
  };
  keepInside(left, right, wp);
  keepInside(top, bottom, hp);
}

void QCustomPicturePattern::mouseDoubleClick() {
  if (!hasShape_) return;
  shape_ = {};
  hasShape_ = false;
}

Qt::CursorShape QCustomPicturePattern::cursorShapeAt(const QPoint& p) {
  const bool inside = display_ && display_->rect().contains(p);
  if ((mode_ != Rectangle && mode_ != Line) || !hasShape_)
    return inside ? Qt::CrossCursor : Qt::ArrowCursor;
  layoutHandles();
  static constexpr Qt::CursorShape kBoxes[8] = {
      Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
      Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor};
  for (int i = 0; i < 8; ++i)
    if (boxes_[i].contains(p)) return kBoxes[i];
  if (mode_ == Rectangle && QRect(corner(0), corner(1)).normalized().contains(p))
    return Qt::SizeAllCursor;
  return Qt::CrossCursor;
}

void QCustomPicturePattern::updateCursor(const QPoint& cursor) {
  if (display_) display_->setCursor(cursorShapeAt(cursor));
}

void QCustomPicturePattern::paint() {
  if (!display_ || mode_ == None || geometry_.width == 0 || geometry_.height == 0) return;
  const double s = geometry_.scale, ox = geometry_.offsetX, oy = geometry_.offsetY;
  {
    QPainter painter(display_);
    painter.setPen(Qt::red);
    if (mode_ == Crosshair) {
      painter.drawLine(marker_.x(), 0, marker_.x(), display_->height());
      painter.drawLine(0, marker_.y(), display_->width(), marker_.y());
      return;
    }
    if (hasShape_) {
      layoutHandles();
      if (mode_ == Rectangle) {
        painter.drawRect(QRect(corner(0), corner(1)).normalized());
        for (const QRect& box : boxes_) painter.fillRect(box, Qt::red);
      } else {
        painter.drawLine(corner(0), corner(1));
        for (const QPoint& end : {corner(0), corner(1)})
          painter.fillRect(boxAround(end.x(), end.y()), Qt::red);
      }
    }
    if (mode_ == Rectangle) {
      if (pattern_.enabled) {
        const int r = static_cast<int>(pattern_.radius * s);
        for (int k = 0; k < 9; ++k) {
          // Adding 0.5 aims at the middle of the image pixel: pixel 100 at scale 4 and offset 10
          // is drawn at 100.5 * 4 + 10 = 412.
          const QPoint p = pattern_.point(k);
          painter.drawEllipse(QPoint(static_cast<int>((p.x() + 0.5) * s + ox),
                                     static_cast<int>((p.y() + 0.5) * s + oy)),
                              r, r);
        }
      }
      if (circleEnabled_) {
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        const int r = static_cast<int>(circleRadius_ * s);
        painter.drawEllipse(QPoint(static_cast<int>((geometry_.width / 2 + 0.5) * s + ox),
                                   static_cast<int>((geometry_.height / 2 + 0.5) * s + oy)),
                            r, r);
        QFont font = painter.font();
        font.setPointSize(12);
        painter.setFont(font);
        painter.drawText(QRect(QPoint(10, 10), QPoint(display_->width() - 1, display_->height() - 1)),
                         Qt::AlignLeft | Qt::AlignTop,
                         LanguageType ? QStringLiteral("The dotted circle is an effective region")
                                      : QStringLiteral("虚线圆为有效区域"));
      }
    }
  }
  // drawRulers opens its own painter, and a widget takes one at a time, so the painter above had
  // to end with its block.
  if (mode_ == Line) drawRulers();
}

// Rulers along the top and left edges whose labels give the distance in
// image pixels.
void QCustomPicturePattern::drawRulers() {
  QPainter painter(display_);
  paintRulers(painter, display_->size(), QStringLiteral("um"), 1, geometry_.scale);
}
