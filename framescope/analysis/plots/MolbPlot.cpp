/*
 * Draws a per-pixel profile as coloured lines or additive bars beside optional axes, and shows the
 * values under a held mouse button. A paint first lays out the frame, which yields the plot
 * rectangle and, with axes shown, the position range; the curve is then given both, and its pixmap
 * is copied over the frame. The curve redraws that pixmap when its data, rectangle or ranges have
 * changed, so repaints for a moving cursor reuse it. Mouse handlers just store the position and
 * ask for a repaint, and the cross line and value label follow from that paint.
 */
#include "MolbPlot.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// ---- curve ----

void MolbLineCurve::setSamples(std::vector<ProfileSample> samples) {
  samples_ = std::move(samples);
  changed_ = true;
}

void MolbLineCurve::clearSamples() {
  samples_.clear();
  changed_ = true;
}

void MolbLineCurve::setPen(const QPen& pen) {
  pen_ = pen;
  changed_ = true;
}

void MolbLineCurve::setShown(Channel channel, bool shown) {
  shown_[channel] = shown;
  changed_ = true;
}

// The cached pixmap stays valid while rectangle, ranges and the changed flag are all untouched. A
// setter that alters the look must raise that flag, or the old picture stays.
void MolbLineCurve::setGeometry(const QRect& rect, double xMin, double xMax, double yMin, double yMax) {
  if (!pixmap_.isNull() && !changed_ && rect == rect_ && xMin == xMin_ && xMax == xMax_ && yMin == yMin_ &&
      yMax == yMax_)
    return;
  rect_ = rect;
  xMin_ = xMin, xMax_ = xMax, yMin_ = yMin, yMax_ = yMax;
  rebuild();
  changed_ = false;
}

// Maps a pixel linearly to a position, cuts off the fraction and searches the samples for exactly
// that position; the first match wins. With start 50, extent 200 and range 50 to 250, pixel 120
// gives 200 * 70 / 200 + 50 = 120. A rectangle one pixel wide has extent 0 and is turned away
// before the division.
bool MolbLineCurve::sampleAt(int pixel, int start, int extent, double min, double max, ProfileSample* out) const {
  if (extent <= 0) return false;
  const int position = static_cast<int>((max - min) * (pixel - start) / extent + min);
  for (const ProfileSample& s : samples_)
    if (s.position == position) {
      *out = s;
      return true;
    }
  return false;
}

// The same scale as the drawing (extent less one), so a pixel finds the
// sample drawn at it.
bool MolbLineCurve::sampleAtColumn(int column, ProfileSample* out) const {
  return sampleAt(column, rect_.left(), rect_.width() - 1, xMin_, xMax_, out);
}

bool MolbLineCurve::sampleAtRow(int row, ProfileSample* out) const {
  return sampleAt(row, rect_.top(), rect_.height() - 1, yMin_, yMax_, out);
}

void MolbLineCurve::rebuild() {
  if (rect_.isEmpty()) return;
  if (pixmap_.size() != rect_.size()) pixmap_ = QPixmap(rect_.size());
  pixmap_.fill(Qt::transparent);
  // A line or bar needs two neighbouring samples. With fewer, the pixmap has already been cleared,
  // so the previous curve vanishes.
  if (samples_.size() < 2) return;
  QPainter p(&pixmap_);
  const int w = rect_.width() - 1, h = rect_.height() - 1;
  const double sx = w / (xMax_ - xMin_), sy = h / (yMax_ - yMin_);
  if (!lineMode_) return drawBars(p, sx, sy, w, h);
  // Indexed by channel value, so the order here has to match the enum. The loop below sets the
  // drawing order instead: clear comes last and lies on top where lines cross.
  static const Qt::GlobalColor kColours[4] = {Qt::blue, Qt::green, Qt::red, Qt::black};
  for (int channel : {Red, Green, Blue, Clear}) {
    if (!shown_[channel]) continue;
    QPen pen = pen_;
    pen.setColor(kColours[channel]);
    p.setPen(pen);
    auto point = [&](const ProfileSample& s) {
      const double v = s.values[channel];
      return horizontal_ ? QPointF((s.position - xMin_) * sx, h - (v - yMin_) * sy)
                         : QPointF((v - xMin_) * sx, (s.position - yMin_) * sy);
    };
    for (size_t i = 0; i + 1 < samples_.size(); ++i) p.drawLine(point(samples_[i]), point(samples_[i + 1]));
  }
}

// Bars from the value axis' base: the shared additive mix (white where all
// three reach, the pair's mix, then the tallest's own colour), horizontal
// plots growing up from the bottom, vertical ones from the right edge.
void MolbLineCurve::drawBars(QPainter& p, double sx, double sy, int w, int h) {
  p.setBrush(Qt::NoBrush);
  // Each bar runs from its sample's position to the next one's, so the last sample just closes the
  // bar before it. Both edges use the same formula, so neighbouring bars meet without gaps.
  for (size_t i = 0; i + 1 < samples_.size(); ++i) {
    const ProfileSample& s = samples_[i];
    const double scale = horizontal_ ? sx : sy, origin = horizontal_ ? xMin_ : yMin_;
    const int a = static_cast<int>((s.position - origin) * scale);
    const int b = static_cast<int>((samples_[i + 1].position - origin) * scale);
    // Where each bar ends along the value axis; a larger level is a shorter bar.
    int level[4];
    // With h = 200 and a range of 0 to 255, a horizontal plot puts value 51 at 200 - 40 = 160 and
    // value 255 at 0. A hidden channel is set to the base, which gives it no length.
    for (int c = 0; c < 4; ++c) {
      const int end = horizontal_ ? static_cast<int>(h - (s.values[c] - yMin_) * sy)
                                  : static_cast<int>((s.values[c] - xMin_) * sx);
      level[c] = shown_[c] ? end : (horizontal_ ? h : w);
    }
    const int base = horizontal_ ? h : w;
    auto outline = [&](uint32_t rgb, int from, int to) {
      p.setPen(QColor::fromRgb(rgb));
      p.drawRect(horizontal_ ? QRect(QPoint(a, from), QPoint(b, to)) : QRect(QPoint(from, a), QPoint(to, b)));
    };
    for (const analysis::BarSegment& seg : analysis::MixedBarSegments(level[Blue], level[Green], level[Red], base, true))
      outline(seg.rgb, seg.from, seg.to);
    if (shown_[Clear]) outline(analysis::kWhite, level[Clear], base);
  }
}

// ---- plot ----

MolbPlot::MolbPlot(QWidget* parent) : QWidget(parent), valueLabel_(std::make_unique<QLabel>(nullptr, Qt::ToolTip)) {
  setStyleSheet("background-color: rgb(255,255, 255)");
  setAttribute(Qt::WA_StyledBackground);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  valueLabel_->setAttribute(Qt::WA_TranslucentBackground);
  valueLabel_->setStyleSheet("background:transparent;color:black;");
  valueLabel_->hide();
}

MolbPlot::~MolbPlot() = default;

// Created on first use and still owned by the plot. Until then the orientation is held by the plot
// alone, so it is handed over here.
MolbLineCurve* MolbPlot::curve() {
  if (!curve_) {
    curve_ = std::make_unique<MolbLineCurve>();
    curve_->setHorizontal(horizontal_);
  }
  return curve_.get();
}

void MolbPlot::setHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  if (curve_) curve_->setHorizontal(horizontal);
}

void MolbPlot::setLineMode(bool lineMode) {
  lineMode_ = lineMode;
  update();
}

void MolbPlot::setPlotEnabled(bool enabled) {
  enabled_ = enabled;
  update();
}

// Adding 0.5 before the cast rounds non-negative labels: for pixels 50 to 250 and labels 0 to 100,
// pixel 53 gives 1.5 + 0.5 = 2.
int MolbPlot::labelAt(int p) const {
  if (pixelTo_ == pixelFrom_) return labelMin_;  // no part of the image in view
  return static_cast<int>(static_cast<double>(p - pixelFrom_) * (labelMax_ - labelMin_) / (pixelTo_ - pixelFrom_) +
                          labelMin_ + 0.5);
}

QRect MolbPlot::drawFrame(QPainter& p) {
  // The grid count must be at least one, since the line positions are divided by it.
  const int W = width(), H = height(), n = gridCount_;
  p.setPen(gridPen_);
  if (!showAxes_) {
    for (int i = 0; i <= n; ++i) {
      if (horizontal_)
        p.drawLine(0, i * (H - 1) / n, W, i * (H - 1) / n);
      else
        p.drawLine(i * (W - 1) / n, 0, i * (W - 1) / n, H);
    }
    // One pixel short each way, because the paint adds it back. This return comes before the
    // position range is set below, so that range stays as it was.
    return QRect(0, 0, W - 1, H - 1);
  }
  const QFontMetrics fm(font());
  const int fh = fm.height();
  const int wL = fm.horizontalAdvance(QString::number(labelMax_));
  QRect r;
  if (horizontal_) {
    const int wV = fm.horizontalAdvance(QString::number(static_cast<int>(yMax_)));
    // The image's left edge, moved right if the value labels need the room: a label 21 wide with
    // the edge at 10 gives 25, with the edge at 40 it stays 40.
    const int left = wV > pixelFrom_ - 4 ? wV + 4 : pixelFrom_;
    r = QRect(QPoint(left, fh / 2 + 4), QPoint(std::min(W - 4, pixelTo_) - 1, H - 5 - fh));
  } else {
    const int wV = fm.horizontalAdvance(QString::number(static_cast<int>(xMax_)));
    const int top = fh > pixelFrom_ - 4 ? fh + 4 : pixelFrom_;
    r = QRect(QPoint(wV / 2 + 4, top), QPoint(W - wL - 5, std::min(H - fh / 2, pixelTo_) - 1));
  }
  if (r.isEmpty()) return r;
  p.setPen(axisPen_);
  for (int i = 0; i <= n; ++i) {
    if (horizontal_) {
      const int wV = fm.horizontalAdvance(QString::number(static_cast<int>(yMax_)));
      const int y = r.top() + i * (r.height()) / n;
      p.drawText(QRect(r.left() - wV - 4, y - fh / 2, wV, fh), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::number(static_cast<int>((n - i) * (yMax_ - yMin_) / n)));
      // The text is computed from the tick's pixel, so it stays right when the rectangle was
      // narrowed for labels or cut at the widget's edge.
      const int x = r.left() + i * r.width() / n;
      p.drawText(QRect(x - wL / 2, r.bottom() + 4, wL, fh), Qt::AlignCenter, QString::number(labelAt(x)));
    } else {
      const int wV = fm.horizontalAdvance(QString::number(static_cast<int>(xMax_)));
      const int y = r.top() + i * r.height() / n;
      p.drawText(QRect(r.right() + 4, y - fh / 2, wL, fh), Qt::AlignCenter, QString::number(labelAt(y)));
      const int x = r.left() + i * r.width() / n;
      p.drawText(QRect(x - wV / 2, r.top() - fh, wV, fh), Qt::AlignCenter,
                 QString::number(static_cast<int>((n - i) * (xMax_ - xMin_) / n)));
    }
  }
  if (lineMode_) {
    p.setPen(gridPen_);
    for (int i = 0; i <= n; ++i) {
      const int y = r.top() + i * r.height() / n, x = r.left() + i * r.width() / n;
      p.drawLine(r.left(), y, r.right(), y);
      p.drawLine(x, r.top(), x, r.bottom());
    }
  } else {
    const QColor fill = channelMode_ == 1 ? QColor(0, 0, 255) : QColor(Qt::black);
    p.setPen(fill);
    p.setBrush(fill);
    p.drawRect(r);
  }
  // Sample positions are widget pixels: one per pixmap column (row).
  if (horizontal_)
    xMin_ = r.left(), xMax_ = r.right() + 1;
  else
    yMin_ = r.top(), yMax_ = r.bottom() + 1;
  return r;
}

void MolbPlot::paintEvent(QPaintEvent*) {
  if (!enabled_) return;
  QPainter p(this);
  plotRect_ = drawFrame(p);
  // One pixel larger, so that the extent used for scaling equals the position range: a plot from
  // 50 to 249 becomes 201 wide, extent 200, for positions 50 to 250, which is one pixel per
  // position.
  const QRect curveRect = plotRect_.adjusted(0, 0, 1, 1);
  if (curve_ && !plotRect_.isEmpty()) {
    curve_->setLineMode(lineMode_);
    curve_->setGeometry(curveRect, xMin_, xMax_, yMin_, yMax_);
    p.drawPixmap(curveRect.topLeft(), curve_->pixmap());
  }
  if (pressed_ && lineMode_ && curveRect.contains(pressPos_)) {
    p.setPen(crossPen_);
    if (horizontal_)
      p.drawLine(pressPos_.x(), curveRect.top(), pressPos_.x(), curveRect.bottom());
    else
      p.drawLine(curveRect.left(), pressPos_.y(), curveRect.right(), pressPos_.y());
  }
  updateValueLabel();
}

bool MolbPlot::sampleUnderPress(ProfileSample* s) const {
  return curve_ && (horizontal_ ? curve_->sampleAtColumn(pressPos_.x(), s) : curve_->sampleAtRow(pressPos_.y(), s));
}

QString MolbPlot::valueText() const {
  ProfileSample s;
  return lineMode_ && sampleUnderPress(&s) ? textOf(s) : QString();
}

// Reads the curve without a null check, so call it after a sample was found. In mode 1 the red
// channel carries the gray value; modes other than 1, 3 and 4 give an empty text, which hides the
// label.
QString MolbPlot::textOf(const ProfileSample& s) const {
  // Vertical plots store their values mirrored.
  auto value = [&](int c) { return horizontal_ ? s.values[c] : static_cast<int>(xMax_) - s.values[c]; };
  QString text;
  using C = MolbLineCurve;
  if (channelMode_ == 1 && curve_->isShown(C::Red)) text += QString::asprintf("Gray:%d\n", value(C::Red));
  if (channelMode_ == 3 || channelMode_ == 4) {
    const std::pair<C::Channel, const char*> rows[] = {{C::Red, "R:%d\n"}, {C::Green, "G:%d\n"}, {C::Blue, "B:%d\n"}};
    for (auto [c, format] : rows)
      if (curve_->isShown(c)) text += QString::asprintf(format, value(c));
    if (channelMode_ == 4 && curve_->isShown(C::Clear)) text += QString::asprintf("C:%d\n", value(C::Clear));
  }
  text.chop(text.endsWith('\n') ? 1 : 0);
  return text;
}

void MolbPlot::updateValueLabel() {
  // During a drag Qt keeps sending moves from outside the widget, hence the test of the position
  // as well as the button.
  if (!pressed_ || !rect().contains(pressPos_)) return valueLabel_->hide();
  if (!curve_ || !lineMode_) return;
  // Where no sample lies under the cursor the label keeps its text and place.
  ProfileSample s;
  if (!sampleUnderPress(&s)) return;
  const QString text = textOf(s);
  if (text.isEmpty()) return valueLabel_->hide();
  valueLabel_->setText(text);
  const QRect box = QFontMetrics(valueLabel_->font()).boundingRect(QRect(0, 0, 1000, 1000), 0, text);
  valueLabel_->setGeometry(box.translated(pressGlobal_ + QPoint(5, 5)));
  valueLabel_->show();
}

void MolbPlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  pressPos_ = event->pos();
  pressGlobal_ = event->globalPos();
  update();
}

void MolbPlot::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking delivers moves with no button held too; these must not shift the stored
  // position.
  if (!(event->buttons() & Qt::LeftButton)) return;
  pressPos_ = event->pos();
  pressGlobal_ = event->globalPos();
  update();
}

void MolbPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  update();
}
