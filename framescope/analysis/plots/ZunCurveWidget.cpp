/*
 * Edits a transfer curve with the mouse or typed values and paints it over labelled axes. curve_
 * holds the points that are drawn; in mode 2 it is recomputed from controls_ after a control point
 * changes, and a repaint follows. A left press picks or inserts a control point and fixes its drag
 * limits, moves shift it or take it out, and the release settles the result. The axes learn their
 * plot rectangle in paintEvent, so the pixel conversions used by the mouse handlers rest on a
 * paint having come first.
 */
#include "ZunCurveWidget.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "CurveMath.h"
#include "QBaseMessageBox.h"

// ---- coordinate ----

QString ZunCurveCoordinate::labelText(double value) {
  // Two significant digits keep small values readable: 0.0371 gives 0.037, where two fixed
  // decimals would give 0.04.
  if (std::fabs(value) < 1) return QString::number(value, 'g', 2);
  // The fixed decimals protect the zeros of whole numbers from the pattern: 1000.00 loses ".00"
  // and stays 1000, 2.50 becomes 2.5.
  return QString::number(value, 'f', 2).remove(QRegularExpression("(\\.){0,1}0+$"));
}

// The axes are drawn again only when the size differs. After a change of range or tick count at
// the same size, redraw() has to be called for the labels to follow, though the conversions use
// the new range at once.
void ZunCurveCoordinate::setRect(const QRect& rect) {
  rect_ = rect;
  if (pixmap_.isNull() || pixmap_.size() != rect.size()) {
    pixmap_ = QPixmap(rect.size());
    redraw();
  }
}

void ZunCurveCoordinate::redraw() {
  if (pixmap_.isNull()) return;
  pixmap_.fill(Qt::transparent);
  QPainter p(&pixmap_);
  const QFontMetrics fm(p.font());
  const int W = rect_.width(), H = rect_.height(), fh = fm.height();
  // Whole-number steps between labels: 4096 over 4 ticks gives 1024, so the labels read 0, 1024,
  // 2048, 3072 and 4096.
  const int sy = (y1_ - y0_) / ticksY_, sx = (x1_ - x0_) / ticksX_;
  int wY = 0, wX = 0;
  for (int i = 0; i <= ticksY_; ++i) wY = std::max(wY, fm.horizontalAdvance(labelText(y0_ + i * sy)));
  for (int i = 0; i <= ticksX_; ++i) wX = std::max(wX, fm.horizontalAdvance(labelText(x0_ + i * sx)));
  // The margins come from the widest labels measured above. The extra fh / 2 at the top puts the
  // middle of each y label, whose box starts at 10, level with its grid line.
  const QRect plot(QPoint(wY + 10, 10 + fh / 2), QPoint(W - wX - 5, H - fh - 15));
  p.setPen(Qt::black);
  for (int i = 0; i <= ticksY_; ++i)
    p.drawText(QRect(5, 10 + i * plot.height() / ticksY_, wY, fh), Qt::AlignRight | Qt::AlignTop,
               labelText(y0_ + (ticksY_ - i) * sy));
  for (int i = 0; i <= ticksX_; ++i)
    p.drawText(QRect(plot.left() - (wX + 5) / 2 + i * plot.width() / ticksX_, plot.bottom(), wX + 5, fh + 5),
               Qt::AlignCenter, labelText(x0_ + i * sx));
  p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
  for (int i = 1; i < ticksY_; ++i) {
    const int y = plot.top() + i * plot.height() / ticksY_;
    p.drawLine(plot.left(), y, plot.right() + 1, y);
  }
  for (int i = 1; i < ticksX_; ++i) {
    const int x = plot.left() + i * plot.width() / ticksX_;
    p.drawLine(x, plot.top(), x, plot.bottom() + 1);
  }
  p.setPen(Qt::black);
  p.drawRect(plot);
  // Drawing used pixmap coordinates; the conversions work in widget coordinates, so the stored
  // rectangle is moved by the position of the pixmap.
  plot_ = plot.translated(rect_.topLeft());
}

// Scales linearly and clamps to the plot. With left 100 and width 400, input 1024 of 0 to 4096
// lands at column 200; 4096 itself would fall one pixel outside and is pulled back to the right
// edge.
int ZunCurveCoordinate::xToPixel(double x) const {
  const int c = static_cast<int>((x - x0_) / (x1_ - x0_) * plot_.width() + plot_.left());
  return std::clamp(c, plot_.left(), plot_.right());
}

// Rows grow downwards, so the value is subtracted from the bottom: y0_ lies on the bottom row, y1_
// is clamped to the top one.
int ZunCurveCoordinate::yToPixel(double y) const {
  const int r = static_cast<int>(plot_.bottom() - (y - y0_) / (y1_ - y0_) * plot_.height());
  return std::clamp(r, plot_.top(), plot_.bottom());
}

// Reverses xToPixel: with left 100 and width 400, column 200 gives 1024. The result stops at x1_ -
// 1, so a range of 0 to 4096 yields at most 4095, the last index of a curve with 4096 entries.
// Before the first layout there is no width to divide by and x0_ is returned.
int ZunCurveCoordinate::pixelToX(int column) const {
  if (plot_.width() <= 0) return x0_;
  const int x = static_cast<int>(static_cast<double>(x1_ - x0_) * (column - plot_.left()) / plot_.width() + x0_);
  return std::clamp(x, x0_, x1_ - 1);
}

int ZunCurveCoordinate::pixelToY(int row) const {
  if (plot_.height() <= 0) return y0_;
  const int y = static_cast<int>(y1_ - static_cast<double>(row - plot_.top()) * (y1_ - y0_) / plot_.height());
  return std::clamp(y, y0_, y1_ - 1);
}

// ---- widget ----

ZunCurveWidget::ZunCurveWidget(QWidget* parent) : QWidget(parent), curve_(4096) {
  // The axes and all controls are children of this widget, so Qt deletes them with it.
  coordinate_ = new ZunCurveCoordinate(this);
  identityCurve(curve_);
  inputLabel_ = new QLabel(tr("Input:"), this);
  outputLabel_ = new QLabel(tr("Output:"), this);
  inputField_ = new QLineEdit("0", this);
  outputField_ = new QLineEdit("0", this);
  splineBox_ = new QCheckBox("B_Spline", this);
  connect(splineBox_, &QCheckBox::stateChanged, this, &ZunCurveWidget::slotBSplineCheck);
  connect(inputField_, &QLineEdit::returnPressed, this, &ZunCurveWidget::slotEditReturnIn);
  connect(outputField_, &QLineEdit::returnPressed, this, &ZunCurveWidget::slotEditReturnOut);
  // A plain QWidget takes no keyboard focus; without this a click would not bring the Delete key
  // to keyReleaseEvent.
  setFocusPolicy(Qt::ClickFocus);
  // The fields follow the cursor while no point is selected.
  setMouseTracking(true);
  updateEditFields();
}

// Reads the output limits from the axis at each call, so a new y range takes effect on the curve
// with the next interpolation.
void ZunCurveWidget::interpolate() {
  int lo, hi;
  coordinate_->yRange(&lo, &hi);
  interpolateCurve(curve_, controls_, lo, hi);
}

// Types 0 and 2 keep the present curve size; count and gamma matter for type 1 alone. Type 2
// always starts over with two control points at the corners, dropping earlier ones, so in spline
// mode controls_ holds at least its two end points.
void ZunCurveWidget::setCurveType(int type, int count, double gamma) {
  mode_ = type;
  takenOut_ = false;
  if (type == 0) identityCurve(curve_);
  if (type == 1) {
    curve_.resize(std::max(count, 1));
    applyGammaCurve(curve_, gamma);
  }
  if (type == 2) {
    const int n = static_cast<int>(curve_.size());
    controls_ = {QPoint(0, 0), QPoint(n - 1, n - 1)};
    selected_ = -1;
    identityCurve(curve_);
    interpolate();
  }
  // Ticking or clearing the box would run slotBSplineCheck and call this method again. Going from
  // type 2 to type 1, that nested call with type 0 would overwrite the gamma curve with the
  // identity.
  const QSignalBlocker block(splineBox_);
  splineBox_->setChecked(type == 2);
  updateEditFields();
  update();
}

// Surplus entries of the longer list are dropped. The number of pairs becomes the curve size that
// later calls of setCurveType with type 0 or 2 build on.
void ZunCurveWidget::setPoints(const std::vector<int>& xs, const std::vector<int>& ys) {
  mode_ = 0;
  const size_t n = std::min(xs.size(), ys.size());
  curve_.resize(n);
  for (size_t i = 0; i < n; ++i) curve_[i] = QPoint(xs[i], ys[i]);
  updateEditFields();
  update();
}

// While a point is taken out, selected_ is the index of its successor, so the point counts as not
// selected.
QPoint ZunCurveWidget::selectedPoint() const {
  return selected_ >= 0 && !takenOut_ ? controls_[selected_] : QPoint(-1, -1);
}

QPoint ZunCurveWidget::nextPoint() const {
  if (selected_ < 0) return QPoint(-1, -1);
  // Erasing the point has already moved its successor down to selected_, so the index must not be
  // raised then.
  const size_t next = static_cast<size_t>(selected_) + (takenOut_ ? 0 : 1);
  return next < controls_.size() ? controls_[next] : QPoint(-1, -1);
}

// Stores x and y as given; keeping x between the neighbours is up to the caller, as the two edit
// slots do through allowedX.
bool ZunCurveWidget::setSelectedPoint(int x, int y) {
  if (selected_ < 0 || takenOut_) return false;
  controls_[selected_] = QPoint(x, y);
  interpolate();
  update();
  return true;
}

void ZunCurveWidget::slotBSplineCheck() { setCurveType(splineBox_->isChecked() ? 2 : 0, static_cast<int>(curve_.size()), 1.0); }

// In spline mode the fields show the selected point, or without one the
// values under the cursor while it is inside the plot; hidden otherwise.
void ZunCurveWidget::updateEditFields() {
  bool shown = mode_ == 2;
  QPoint p = selectedPoint();
  // A negative x is the mark for no selected point.
  if (shown && p.x() < 0) {
    if (cursor_ && coordinate_->plotRect().contains(*cursor_))
      p = coordinate_->pixelToValue(cursor_->x(), cursor_->y());
    else
      shown = false;
  }
  for (QWidget* w : std::initializer_list<QWidget*>{inputField_, outputField_, inputLabel_, outputLabel_})
    w->setVisible(shown);
  if (!shown) return;
  inputField_->setText(QString::number(p.x()));
  outputField_->setText(QString::number(p.y()));
}

namespace {
// Both callers put the corrected value into the field before they open this box.
void announceRange(int low, int high) {
  QBaseMessageBox::information(
      nullptr, ZunCurveWidget::tr("Information"),
      ZunCurveWidget::tr("Range: %1 ~ %2, The most recent value has been inserted.").arg(low).arg(high),
      QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
}
}  // namespace

// The x a typed value may give the selected point: a middle point stays ten
// inputs away from its neighbours; the end points keep theirs.
int ZunCurveWidget::allowedX(int x, bool* corrected) const {
  *corrected = false;
  // Needs a selected point: index -1 would read outside the vector, so both slots test selected_
  // before calling.
  if (selected_ <= 0 || selected_ >= static_cast<int>(controls_.size()) - 1) return controls_[selected_].x();
  // With neighbours at 100 and 200 the range is 110 to 190: 150 is kept, 105 becomes 110 and 250
  // becomes 190. The upper limit is exclusive, so a typed 190 returns 190 but counts as corrected.
  const int low = controls_[selected_ - 1].x() + 10, high = controls_[selected_ + 1].x() - 10;
  if (x >= low && x < high) return x;
  *corrected = true;
  return x < low ? low : high;
}

// Return in either field takes both typed values for the selected point.
void ZunCurveWidget::slotEditReturnIn() {
  if (selected_ < 0 || takenOut_) return;
  bool corrected = false;
  const int x = allowedX(inputField_->text().toInt(), &corrected);
  const int y = outputField_->text().toInt();
  if (corrected && selected_ > 0) {
    inputField_->setText(QString::number(x));
    announceRange(controls_[selected_ - 1].x() + 10, controls_[selected_ + 1].x() - 10);
  }
  // For an end point x is its own old value, so the typed input is ignored and the refresh below
  // puts the true one back into the field.
  setSelectedPoint(x, y);
  updateEditFields();
}

void ZunCurveWidget::slotEditReturnOut() {
  // Outputs are limited by the curve size: with 4096 entries a typed 5000 becomes 4095 and is
  // announced. This check runs even when no point is selected.
  const int high = static_cast<int>(curve_.size()) - 1;
  const int typed = outputField_->text().toInt();
  const int y = std::clamp(typed, 0, high);
  if (y != typed) {
    outputField_->setText(QString::number(y));
    announceRange(0, high);
  }
  if (selected_ < 0 || takenOut_) return;
  // An x that would break the order of the points is kept within its range.
  bool corrected = false;
  setSelectedPoint(allowedX(inputField_->text().toInt(), &corrected), y);
  updateEditFields();
}

void ZunCurveWidget::resizeEvent(QResizeEvent*) {
  const int W = width(), H = height();
  outputLabel_->setGeometry(5, (H - 60) / 2, 50, 20);
  outputField_->setGeometry(5, (H - 60) / 2 + 25, 50, 20);
  inputLabel_->setGeometry((W - 40) / 2, H - 50, 50, 20);
  inputField_->setGeometry((W - 40) / 2, H - 25, 50, 20);
  splineBox_->setGeometry(5, H - 50, 100, 45);
  // The axes get what the controls leave over, 60 pixels at the left and 55 at the bottom. Under
  // 60 wide or 55 high the rectangle is invalid and paintEvent draws nothing.
  canvas_ = QRect(QPoint(60, 0), QPoint(W, H - 55));
}

void ZunCurveWidget::paintEvent(QPaintEvent*) {
  if (!canvas_.isValid()) return;
  // Has to come before any conversion below, since it lays out the plot rectangle they use.
  coordinate_->setRect(canvas_);
  QPainter p(this);
  p.drawPixmap(canvas_.topLeft(), coordinate_->pixmap());
  p.setPen(curvePen_);
  // Written as i + 1 < size because size - 1 would wrap around to a huge number for an empty
  // curve.
  for (size_t i = 0; i + 1 < curve_.size(); ++i)
    p.drawLine(coordinate_->valueToPixel(curve_[i].x(), curve_[i].y()),
               coordinate_->valueToPixel(curve_[i + 1].x(), curve_[i + 1].y()));
  if (mode_ != 2) return;
  for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
    const QPoint c = coordinate_->valueToPixel(controls_[i].x(), controls_[i].y());
    const QRect mark(c - QPoint(3, 3), QSize(7, 7));
    if (i == selected_ && !takenOut_)
      p.fillRect(mark, curvePen_.color());
    else
      p.drawRect(mark);
  }
}

// Looks first for a control point near the click, then tries to insert one on the curve, and
// finally sets the drag kind and the pixel limits that dragPoint applies until the release.
void ZunCurveWidget::mousePressEvent(QMouseEvent* event) {
  cursor_ = event->pos();
  if (mode_ != 2 || event->button() != Qt::LeftButton) return;
  dragKind_ = 0;
  selected_ = -1;
  takenOut_ = false;
  const QRect plot = coordinate_->plotRect();
  const QPoint pos = event->pos();
  // The margin of 12 pixels lets points on the plot border be caught from just outside it.
  if (!plot.adjusted(-12, -12, 12, 12).contains(pos)) return updateEditFields();
  const QRect hitBox(pos - QPoint(12, 12), QSize(24, 24));
  for (int i = 0; i < static_cast<int>(controls_.size()); ++i)
    if (hitBox.contains(coordinate_->valueToPixel(controls_[i].x(), controls_[i].y()))) {
      selected_ = i;
      controls_[i] = coordinate_->pixelToValue(pos.x(), pos.y());
      break;
    }
  if (selected_ < 0 && static_cast<int>(controls_.size()) < kMaxControlPoints) {
    const QPoint v = coordinate_->pixelToValue(pos.x(), pos.y());
    // curve_ is read by index as the output for input x, so the index must stay within it. A new
    // point needs a click less than 12 pixels above or below the curve.
    const int x = std::clamp(v.x(), 0, static_cast<int>(curve_.size()) - 1);
    if (std::abs(coordinate_->yToPixel(curve_[x].y()) - pos.y()) < 12) {
      // Starting at the second point keeps at - 1 valid, and without a later point nothing is
      // inserted. A new point thus lies between the end points: x 1000 between 0 and 4095 gets
      // index 1.
      const auto at = std::find_if(controls_.begin() + 1, controls_.end(), [&](QPoint c) { return c.x() > v.x(); });
      // Never at the x of a neighbour: the spline needs distinct x values.
      if (at != controls_.end() && v.x() > (at - 1)->x()) {
        // The index is taken before the insertion, which invalidates the iterator.
        selected_ = static_cast<int>(at - controls_.begin());
        controls_.insert(at, v);
      }
    }
  }
  if (selected_ < 0) {
    update();
    return updateEditFields();
  }
  // The limits are in pixels and stay fixed during the drag, as the neighbours do not move. For
  // neighbours at columns 200 and 300 a middle point gets 210 and 290.
  const int last = static_cast<int>(controls_.size()) - 1;
  auto column = [&](int i) { return coordinate_->xToPixel(controls_[i].x()); };
  if (selected_ == 0) {
    dragKind_ = 1, lowLimit_ = plot.left(), highLimit_ = column(1) - 10;
  } else if (selected_ == last) {
    dragKind_ = 3, lowLimit_ = column(last - 1) + 10, highLimit_ = plot.right();
  } else {
    dragKind_ = 2, lowLimit_ = column(selected_ - 1) + 10, highLimit_ = column(selected_ + 1) - 10;
  }
  interpolate();
  update();
  updateEditFields();
}

// A middle point dragged sideways onto or past its limits is removed from controls_ and kept in
// takenPoint_; coming back puts it in at the same index. End points are held at their limits
// instead. The curve is interpolated in both states, so the drag shows how it looks without the
// point.
void ZunCurveWidget::dragPoint(QPoint pos) {
  if (dragKind_ == 0 || selected_ < 0) return;
  int c = pos.x();
  if (dragKind_ == 2) {
    const bool inside = c > lowLimit_ && c < highLimit_;
    if (inside && takenOut_) {
      // Restores the slot only; the assignment further down gives the point its new position.
      controls_.insert(controls_.begin() + selected_, takenPoint_);
      takenOut_ = false;
    } else if (!inside && !takenOut_) {
      takenPoint_ = controls_[selected_];
      controls_.erase(controls_.begin() + selected_);
      takenOut_ = true;
    }
  } else {
    c = std::clamp(c, lowLimit_, highLimit_);
  }
  if (!takenOut_) {
    QPoint v(coordinate_->pixelToX(c), coordinate_->pixelToY(pos.y()));
    // The spline needs increasing x: keep one value away from the neighbours.
    if (selected_ > 0) v.setX(std::max(v.x(), controls_[selected_ - 1].x() + 1));
    if (selected_ + 1 < static_cast<int>(controls_.size())) v.setX(std::min(v.x(), controls_[selected_ + 1].x() - 1));
    controls_[selected_] = v;
  }
  interpolate();
  update();
  updateEditFields();
}

void ZunCurveWidget::mouseMoveEvent(QMouseEvent* event) {
  cursor_ = event->pos();
  // With mouse tracking on, moves arrive without a button too. buttons() tells what is held, as
  // button() is empty for move events.
  if (mode_ == 2 && (event->buttons() & Qt::LeftButton) && dragKind_ != 0)
    dragPoint(event->pos());
  else
    updateEditFields();
}

void ZunCurveWidget::mouseReleaseEvent(QMouseEvent* event) {
  cursor_ = event->pos();
  if (mode_ != 2 || event->button() != Qt::LeftButton) return;
  // The release position counts as a last move, and it must be applied before dragKind_ is
  // cleared, or dragPoint would return at once.
  dragPoint(event->pos());
  dragKind_ = 0;
  if (takenOut_) {  // released beyond its limits: the point stays deleted
    selected_ = -1;
    takenOut_ = false;
  }
  update();
  updateEditFields();
}

void ZunCurveWidget::leaveEvent(QEvent* event) {
  // Without a cursor position the fields disappear unless a point is selected.
  cursor_.reset();
  updateEditFields();
  QWidget::leaveEvent(event);
}

void ZunCurveWidget::keyReleaseEvent(QKeyEvent* event) {
  if (mode_ != 2 || event->key() != Qt::Key_Delete || selected_ < 0) return QWidget::keyReleaseEvent(event);
  // The end points stay: deleting them only clears the selection.
  if (selected_ > 0 && selected_ < static_cast<int>(controls_.size()) - 1 && !takenOut_)
    controls_.erase(controls_.begin() + selected_);
  // After an erase the old index would mean the following point, so the selection is dropped.
  selected_ = -1;
  interpolate();
  update();
  updateEditFields();
}
