// The image view's overlays: the region of interest with its handles, the
// measuring line with the rulers, and the geometry queries over them.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "DetectedLines.h"
#include "MolbGLWidget.h"
#include "ViewRulers.h"

namespace {

constexpr const char* kRulerUnits[] = {"um", "mm", "cm"};

// Coordinates each handle moves: smaller/larger x, smaller/larger y (0 none).
struct HandleMove {
  int x, y;  // -1 the smaller, +1 the larger, 0 neither
};
// Indexed by handle number minus 2: the top row from left to right, the two sides, then the bottom
// row.
constexpr HandleMove kHandleMoves[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                        {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

}  // namespace

// Works in scaled coordinates and admits the far edge itself, w * scale, which is one past the
// last pixel; pixelOf() limits that again.
QPointF MolbGLWidget::clampToImage(QPointF p) const {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  return QPointF(std::clamp(p.x(), 0.0, w * displayParam.scale),
                 std::clamp(p.y(), 0.0, h * displayParam.scale));
}

// The region as painted: over the picture actually shown (its snapshot).
QRect MolbGLWidget::roiInWidget() const {
  // Converts from the scale of the settings to that of the picture on screen, which may lag
  // behind. With the settings at 2 and the picture still at 1, k is 0.5 and a region point at 200
  // is painted at 100 plus the offset.
  const double k = shown.scale / displayParam.scale;
  const QPointF a = clampToImage(roi[0]) * k + QPointF(shown.offsetX, shown.offsetY);
  const QPointF b = clampToImage(roi[1]) * k + QPointF(shown.offsetX, shown.offsetY);
  return QRect(
      QPoint(static_cast<int>(std::min(a.x(), b.x())), static_cast<int>(std::min(a.y(), b.y()))),
      QPoint(static_cast<int>(std::max(a.x(), b.x())), static_cast<int>(std::max(a.y(), b.y()))));
}

// Handles are tested before the interior because they overlap it, and the first match wins where a
// small region makes them overlap each other. Their rectangles come from the last paintOverlay().
int MolbGLWidget::hitHandle(QPoint pos) const {
  for (size_t i = 0; i < handleRects.size(); ++i)
    if (handleRects[i].contains(pos)) return static_cast<int>(i) + 2;
  return roiInWidget().contains(pos) ? 1 : 0;
}

// Recomputes the region from its state at the press plus the full mouse distance, so the result
// depends only on the current position and not on the moves in between.
void MolbGLWidget::dragHandleTo(QPoint pos) {
  const QPointF d = QPointF(pos - anchor);
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  const double maxX = w * displayParam.scale, maxY = h * displayParam.scale;
  double left = std::min(roiAtPress[0].x(), roiAtPress[1].x()),
         right = std::max(roiAtPress[0].x(), roiAtPress[1].x());
  double top = std::min(roiAtPress[0].y(), roiAtPress[1].y()),
         bottom = std::max(roiAtPress[0].y(), roiAtPress[1].y());
  if (dragHandle == 1) {
    // The whole region moves and keeps its size at the border.
    const double dx = std::clamp(d.x(), -left, maxX - right),
                 dy = std::clamp(d.y(), -top, maxY - bottom);
    // The distance was limited instead of the corners, which preserves the size: a region from 10
    // to 50 in a 100 wide image, dragged by 80, moves by 50 and ends at 60 to 100.
    roi[0] = QPointF(left + dx, top + dy);
    roi[1] = QPointF(right + dx, bottom + dy);
  } else if (dragHandle >= 2 && dragHandle <= 9) {
    // On an axis that the handle does not move, the larger side is selected but gets 0 added. An
    // edge dragged past its opposite leaves the two points in reverse order, which roiInWidget()
    // and roiRect() sort out.
    const HandleMove m = kHandleMoves[dragHandle - 2];
    (m.x < 0 ? left : right) += m.x != 0 ? d.x() : 0;
    (m.y < 0 ? top : bottom) += m.y != 0 ? d.y() : 0;
    roi[0] = clampToImage(QPointF(left, top));
    roi[1] = clampToImage(QPointF(right, bottom));
  }
  roiVisible = true;
  update();
  emit signalUpdateImageRoi(true);
}

// The region from the press position to `to`, both as image positions.
void MolbGLWidget::spanRoiTo(QPoint to) {
  // Subtracting the offset turns a view position into pixel times scale, the form the region is
  // kept in. The points may lie outside the image here and are limited when read or painted.
  // Repainting and signalling are left to the caller.
  const QPointF offset(displayParam.offsetX, displayParam.offsetY);
  roi[0] = QPointF(anchor) - offset;
  roi[1] = QPointF(to) - offset;
  roiVisible = true;
}

void MolbGLWidget::clearRoi() {
  // Both points go to zero together with the flag; the measuring line relies on this, as it is
  // drawn whenever the points differ, without asking roiVisible.
  roi[0] = roi[1] = QPointF();
  roiVisible = false;
}

bool MolbGLWidget::setRoi(int x, int y, int width, int height, bool wholeImage) {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  const double s = displayParam.scale;
  if (wholeImage) {
    roi[0] = QPointF(0, 0);
    // The end lies on the image's far edge, so pixelOf() brings it back to the last pixel: 640
    // becomes 639.
    roi[1] = QPointF(w * s, h * s);
  } else {
    // Checked before a point is written, so a refused call leaves the old region as it was.
    if (x + width > w || y + height > h || width < 1 || height < 1) return false;
    // The half pixel puts the start in the middle of its pixel, so the truncation in pixelOf()
    // returns x even after a small rounding error: x = 10 at scale 2 is stored as 21 and read back
    // as 10.
    roi[0] = QPointF((x + 0.5) * s, (y + 0.5) * s);
    roi[1] = QPointF((x + width + 0.5) * s, (y + height + 0.5) * s);
  }
  roiVisible = true;
  update();
  emit signalUpdateImageRoi(true);
  return true;
}

// A region point as the image pixel under it.
QPoint MolbGLWidget::pixelOf(QPointF point) const {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  // The inner max keeps the upper limit at 0 for an empty image, because std::clamp needs a lower
  // limit that does not exceed the upper one.
  return QPoint(
      std::clamp(static_cast<int>(point.x() / displayParam.scale), 0, std::max(w - 1, 0)),
      std::clamp(static_cast<int>(point.y() / displayParam.scale), 0, std::max(h - 1, 0)));
}

QPoint MolbGLWidget::roiStartPixel() const { return pixelOf(roi[0]); }

QPoint MolbGLWidget::roiEndPixel() const { return pixelOf(roi[1]); }

QRect MolbGLWidget::roiRect() const {
  const QPoint a = roiStartPixel(), b = roiEndPixel();
  // Points in the same column or row give an empty rectangle, so (3, 4) and (3, 9) select nothing,
  // while (2, 2) and (5, 6) give 4 by 5 pixels.
  if (std::abs(a.x() - b.x()) < 1 || std::abs(a.y() - b.y()) < 1)
    return QRect(QPoint(0, 0), QPoint(-1, -1));
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void MolbGLWidget::setRulerScale(int pixelLength, int unit) {
  rulerPixelLength = pixelLength;
  rulerUnit = unit;
  update();
}

// Positions beside the image give the nearest edge pixel, unlike cursorPixel(), which reports -1
// for them.
QPoint MolbGLWidget::viewToImage(int x, int y) const {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  return QPoint(std::clamp(static_cast<int>((x - displayParam.offsetX) / displayParam.scale), 0,
                           std::max(w - 1, 0)),
                std::clamp(static_cast<int>((y - displayParam.offsetY) / displayParam.scale), 0,
                           std::max(h - 1, 0)));
}

std::pair<QPoint, QPoint> MolbGLWidget::visibleViewRect() const {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  const double ox = displayParam.offsetX, oy = displayParam.offsetY;
  // An image pushed out past the right or bottom edge yields two equal points, an empty area.
  if (ox >= width() || oy >= height()) return {QPoint(), QPoint()};
  const QPoint first(ox > 0 ? static_cast<int>(ox) : 0, oy > 0 ? static_cast<int>(oy) : 0);
  // Limited to the widget on the far side and to 0 when the image is scrolled off on the near
  // side. A 640 wide image at 1:1 with offset -100 in an 800 wide widget covers 0 to 540.
  const QPoint second(
      std::max(0, static_cast<int>(std::min(w * displayParam.scale + ox, double(width())))),
      std::max(0, static_cast<int>(std::min(h * displayParam.scale + oy, double(height())))));
  return {first, second};
}

void MolbGLWidget::paintOverlay(QPainter& painter) {
  const QRect r = roiInWidget();
  if (handleMode()) {
    // The handle rectangles are renewed on each paint in these modes, because hitHandle() tests
    // the mouse against them.
    const int mx = (r.left() + r.right()) / 2, my = (r.top() + r.bottom()) / 2;
    const QPoint centres[8] = {{r.left(), r.top()}, {mx, r.top()},          {r.right(), r.top()},
                               {r.left(), my},      {r.right(), my},        {r.left(), r.bottom()},
                               {mx, r.bottom()},    {r.right(), r.bottom()}};
    for (int i = 0; i < 8; ++i)
      handleRects[i] = QRect(centres[i].x() - 3, centres[i].y() - 3, 6, 6);
  }
  painter.setPen(Qt::red);
  if (overlayMode == 1 || overlayMode == 4) {
    if (anchor.x() >= 0 && anchor.x() <= width())
      painter.drawLine(anchor.x(), 0, anchor.x(), height());
    if (anchor.y() >= 0 && anchor.y() <= height())
      painter.drawLine(0, anchor.y(), width(), anchor.y());
  }
  if (handleMode() && roiVisible) {
    // QPainter's one-pixel outline extends one pixel past the rectangle on the right and bottom;
    // shrinking it puts the lines on the region's own edges.
    painter.drawRect(QRect(r.topLeft(), r.bottomRight() - QPoint(1, 1)));
    for (const QRect& handle : handleRects) painter.fillRect(handle, Qt::red);
  }
  if (overlayMode == 3) {
    const double k = shown.scale / displayParam.scale;
    const QPointF offset(shown.offsetX, shown.offsetY);
    const QPointF a = clampToImage(roi[0]) * k + offset, b = clampToImage(roi[1]) * k + offset;
    // Equal points mean that no line has been drawn yet; the rulers below appear even so.
    if (a != b) painter.drawLine(a, b);
    paintRulers(painter, size(), kRulerUnits[std::clamp(rulerUnit, 0, 2)], rulerPixelLength, displayParam.scale);
  }
}

// The lines the camera detected in the frame, from pixel centre to pixel
// centre; lines that leave the w x h image are left out.
void MolbGLWidget::paintDetectedLines(QPainter& painter, int w, int h) {
  painter.setPen(Qt::red);
  const double scale = displayParam.scale;
  const auto centre = [&](int x, int y) {
    return QPoint(static_cast<int>((x + 0.5) * scale + shown.offsetX), static_cast<int>((y + 0.5) * scale + shown.offsetY));
  };
  // Held while drawing, so the table cannot change between reading the count and the coordinates
  // by code that takes the same mutex.
  QMutexLocker hold(&detectedLineMutex);
  const DetectedLineTable& t = detectedLines;
  // The count is limited to the table's capacity, so a larger value does not read past the arrays.
  for (int i = 0; i < std::min(t.detectedLineCount, kMaxDetectedLines); ++i) {
    if (t.detectedLineX1[i] >= w || t.detectedLineX2[i] >= w || t.detectedLineY1[i] >= h || t.detectedLineY2[i] >= h)
      continue;
    painter.drawLine(centre(t.detectedLineX1[i], t.detectedLineY1[i]), centre(t.detectedLineX2[i], t.detectedLineY2[i]));
  }
}

