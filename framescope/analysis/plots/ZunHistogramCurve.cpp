/*
 * Paints the counts of up to five channels as bars over labelled axes, with zoom, a horizontal
 * scroll bar, a menu to hide channels and a tooltip for the bin under the mouse. The plot is a
 * plain child widget whose paint and mouse events are handled in eventFilter. Each paint finds the
 * highest visible count, lays out the axes for it and then draws the bars into the resulting
 * rectangle. Zoom and offset are kept here and copied to the coordinate object, so that labels and
 * bars show the same section; the offset is zero or negative.
 */
#include "ZunHistogramCurve.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// 0 selects the Chinese texts, any other value the English ones. It is read whenever a text is
// built.
extern int LanguageType;

// ---- coordinate ----

void ZunHistogramCoordinate::setRect(const QRect& rect) {
  // Draws again on each call even at the same size, because ranges, zoom and offset may have
  // changed since the last paint.
  rect_ = rect;
  if (pixmap_.isNull() || pixmap_.size() != rect.size()) pixmap_ = QPixmap(rect.size());
  redraw();
}

QString ZunHistogramCoordinate::labelText(int axis, int i) const {
  // Index 0 is the top label and gets the highest value: a range of 0 to 1000 in 4 intervals reads
  // 1000, 750, 500, 250, 0.
  if (axis == 0) {
    const int intervals = std::max(ticksY_, 1);
    return QString::number(static_cast<int>(static_cast<double>(intervals - i) * (y1_ - y0_) / intervals + y0_));
  }
  const int intervals = std::max(ticksX_, 1);
  const double width = inner_.width();  // the plot width + 1
  // The same bin width as in ZunHistogramCurve::binWidth(); the two must agree or labels and bars
  // drift apart. For width 512, binScale 1, zoom 2 and offset -512 a bin is 4 pixels wide, the
  // first in view is 128 and 128 are visible, so 4 intervals are labelled 128 to 256 in steps of
  // 32.
  const double bw = width / binScale / 256 * zoom;
  const int first = static_cast<int>(-offset / bw);
  const int visible = static_cast<int>((width - offset) / bw) - first;
  return QString::number(static_cast<int>(static_cast<double>(i) * visible / intervals + first));
}

// Reads inner_, here and through labelText, so redraw() must have set it before.
void ZunHistogramCoordinate::drawAxisLabels(QPainter& p, int axis, int wX, int wY, int fh) {
  p.setPen(Qt::black);
  const QRect& plot = inner_;
  if (axis == 0) {
    for (int i = 0; i <= ticksY_; ++i)
      p.drawText(QRect(5, 5 + i * (plot.bottom() - plot.top() + 1) / ticksY_, wY, fh), Qt::AlignRight | Qt::AlignTop,
                 labelText(0, i));
    return;
  }
  const int pw = plot.right() - plot.left();
  for (int i = 0; i <= ticksX_; ++i)
    p.drawText(QRect(plot.left() - (wX + 5) / 2 + i * (pw + 1) / ticksX_, plot.bottom(), wX + 5, fh + 5),
               Qt::AlignCenter, labelText(1, i));
}

void ZunHistogramCoordinate::redraw() {
  if (pixmap_.isNull()) return;
  pixmap_.fill(Qt::transparent);
  QPainter p(&pixmap_);
  p.setFont(font_);
  const QFontMetrics fm(font_);
  const int W = rect_.width(), H = rect_.height(), fh = fm.height();
  // Measures the label texts at evenly spaced values and returns the largest width, from which the
  // margins follow.
  auto widest = [&](int min, int max, int intervals) {
    int w = 0;
    for (int i = 0; i <= intervals; ++i)
      w = std::max(w, fm.horizontalAdvance(QString::number(static_cast<int>(min + static_cast<double>(i) * (max - min) /
                                                                                  std::max(intervals, 1)))));
    return w;
  };
  // The x labels are measured over the full range, so zooming and scrolling leave the margin
  // alone. The y labels widen with the highest count, which makes the plot narrower.
  const int wY = widest(y0_, y1_, ticksY_), wX = widest(x0_, x1_, ticksX_);
  const int left = wY + 10, top = fh / 2 + 5, pw = W - (wX + 5) - (wY + 10);
  inner_ = QRect(QPoint(left, top), QPoint(left + pw, H - fh - 10));
  drawAxisLabels(p, 0, wX, wY, fh);
  drawAxisLabels(p, 1, wX, wY, fh);
  p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
  for (int i = 1; i < ticksY_; ++i) {
    const int y = inner_.top() + i * (inner_.bottom() - inner_.top() + 1) / ticksY_;
    p.drawLine(inner_.left(), y, inner_.right() + 1, y);
  }
  for (int i = 1; i < ticksX_; ++i) {
    const int x = inner_.left() + i * (inner_.right() - inner_.left() + 1) / ticksX_;
    p.drawLine(x, inner_.top(), x, inner_.bottom() + 1);
  }
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  p.drawRect(inner_);
  // Callers get the rectangle in the coordinates of the widget; drawing above used those of the
  // pixmap.
  plot_ = inner_.translated(rect_.topLeft());
}

// ---- chart ----

namespace {

// The texts are UTF-8 and go through QString::fromUtf8 in nameOf.
struct ChannelLook {
  const char* english;
  const char* chinese;
  QColor color;
};
// Indexed by channel number 0 red, 1 green, 2 blue, 3 clear, 4 gray.
const ChannelLook kLooks[ZunHistogramCurve::kChannels] = {
    {"Red", "红", QColor(255, 0, 0)},   {"Green", "绿", QColor(0, 255, 0)},     {"Blue", "蓝", QColor(0, 0, 255)},
    {"Clear", "亮度", QColor(0, 0, 0)}, {"Gray", "灰度", QColor(128, 128, 128)},
};
// Painting order: later channels over earlier ones.
const int kPaintOrder[] = {2, 1, 0, 3, 4};

QString nameOf(int channel) {
  return QString::fromUtf8(LanguageType == 0 ? kLooks[channel].chinese : kLooks[channel].english);
}

// One channel offers gray only, three offer red, green, blue and gray, four offer all five; any
// other count offers none.
bool offered(int channelCount, int channel) {
  if (channelCount == 1) return channel == 4;
  if (channelCount == 3) return channel != 3;
  return channelCount == 4;
}

}  // namespace

ZunHistogramCurve::ZunHistogramCurve(QWidget* parent) : QWidget(parent) {
  coordinate_ = new ZunHistogramCoordinate(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(2);
  zoomIn_ = new QPushButton(this);
  zoomOut_ = new QPushButton(this);
  for (auto [button, icon, text] : {std::tuple{zoomIn_, ":/Image/ZoomIn", "+"}, std::tuple{zoomOut_, ":/Image/ZoomOut", "-"}}) {
    button->setFixedSize(24, 24);
    const QIcon i(icon);
    // A missing image resource gives an icon without sizes; the button then shows its sign as
    // text.
    if (i.availableSizes().isEmpty())
      button->setText(text);
    else
      button->setIcon(i);
    button->setIconSize(QSize(18, 18));
    bar->addWidget(button);
  }
  zoomLabel_ = new QLabel(this);
  bar->addWidget(zoomLabel_);
  bar->addStretch();
  layout->addLayout(bar);

  area_ = new QWidget(this);
  area_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  area_->setMouseTracking(true);
  // Sends the events of the plain widget through eventFilter, which does its painting and its
  // tooltips.
  area_->installEventFilter(this);
  layout->addWidget(area_, 1);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  layout->addWidget(scroll_);

  menu_ = new QMenu(this);
  // The menu lists gray before clear, while actions_ stays indexed by channel number.
  for (int channel : {0, 1, 2, 4, 3}) {
    QAction* a = menu_->addAction(nameOf(channel));
    a->setCheckable(true);
    a->setChecked(true);
    connect(a, &QAction::triggered, this, &ZunHistogramCurve::slotActionHistogram);
    actions_[channel] = a;
  }
  connect(zoomIn_, &QPushButton::clicked, this, &ZunHistogramCurve::slotBtnZoomIn);
  connect(zoomOut_, &QPushButton::clicked, this, &ZunHistogramCurve::slotBtnZoomOut);
  connect(scroll_, &QScrollBar::valueChanged, this, &ZunHistogramCurve::slotScrollValueChanged);
  // Brings the label and scroll bar in line with the starting zoom, so the widgets above must
  // exist. The repaint in it does nothing yet, as the widget is not visible.
  applyZoom();
  // Full-length zero vectors let the maximum, the bars and the tooltip index bins before data
  // arrives.
  for (auto& c : counts_) c.assign(kMaxBins, 0);
}

ZunHistogramCurve::~ZunHistogramCurve() = default;

// Copies the counts and clears the bins after them, so shorter data leaves no tail of the previous
// set. Entries beyond kMaxBins are cut off; a null pointer or an unknown channel changes nothing.
// The new data shows with the next paint, which refresh() requests.
void ZunHistogramCurve::setChannelData(const uint64_t* counts, int count, int channel) {
  if (channel < 0 || channel >= kChannels || !counts) return;
  count = std::clamp(count, 0, kMaxBins);
  std::copy(counts, counts + count, counts_[channel].begin());
  std::fill(counts_[channel].begin() + count, counts_[channel].end(), 0);
}

// Other counts are ignored and the previous one stays.
void ZunHistogramCurve::setChannelCount(int channelCount) {
  if (channelCount == 1 || channelCount == 3 || channelCount == 4) channelCount_ = channelCount;
}

void ZunHistogramCurve::setExtraBits(int bitsAbove8) {
  // Four extra bits give 1 << 4 = 16, and binWidth() then divides the plot into 256 * 16 = 4096
  // bins.
  binScale_ = 1 << std::clamp(bitsAbove8, 0, 8);
  if (binScale_ == coordinate_->binScale) return;
  coordinate_->binScale = binScale_;
  updateScrollRange();
}

// A ticked entry is not enough: the channel must also exist for the present channel count.
bool ZunHistogramCurve::channelShown(int channel) const {
  return offered(channelCount_, channel) && actions_[channel]->isChecked();
}

void ZunHistogramCurve::updateZoomLabel() {
  zoomLabel_->setText(LanguageType == 0 ? QString::fromUtf8("放大倍数: %1").arg(zoom_)
                                        : QString("Zoom multiples: %1").arg(zoom_));
}

void ZunHistogramCurve::refresh() { update(); }

int ZunHistogramCurve::plotWidth() const {
  const QRect plot = coordinate_->plotRect();
  return plot.right() - plot.left() + 1;
}

// Can be less than a pixel: a plot of 512 pixels at zoom 2 with binScale_ 16 gives 0.25.
double ZunHistogramCurve::binWidth() const { return static_cast<double>(plotWidth()) * zoom_ / binScale_ / 256; }

void ZunHistogramCurve::slotBtnZoomIn() {
  zoom_ = std::min(previousZoom_ * 2, kMaxZoom);
  // The axes need the new zoom before applyZoom, which repaints at once.
  coordinate_->zoom = zoom_;
  applyZoom();
}

void ZunHistogramCurve::slotBtnZoomOut() {
  zoom_ = std::max(previousZoom_ / 2, 1);
  coordinate_->zoom = zoom_;
  applyZoom();
}

void ZunHistogramCurve::applyZoom() {
  // Scaling the offset with the zoom keeps the same bin at the left edge: from zoom 2 to 4, -100
  // becomes -200. previousZoom_ must hold the old factor here and is updated only further down.
  offset_ = zoom_ * offset_ / previousZoom_;
  if (zoom_ == 1) offset_ = 0;
  coordinate_->offset = offset_;
  scroll_->setVisible(zoom_ != 1);
  const int pw = plotWidth();
  const int value = static_cast<int>(-offset_);
  // Changing range or value would otherwise call slotScrollValueChanged, which overwrites offset_
  // and paints in between.
  scroll_->blockSignals(true);
  // The zoomed content is zoom_ plots wide and one of them is in view: at zoom 4 and 500 pixels
  // the bar runs from 0 to 1500.
  scroll_->setRange(0, (zoom_ - 1) * pw);
  scroll_->setPageStep(pw);
  scroll_->setValue(value);
  scroll_->blockSignals(false);
  previousZoom_ = zoom_;
  updateZoomLabel();
  area_->repaint();
}

void ZunHistogramCurve::slotScrollValueChanged(int nValue) {
  // The bar counts pixels to the right, the offset moves the content to the left, hence the sign.
  offset_ = -nValue;
  coordinate_->offset = offset_;
  area_->repaint();
}

// Fits the scroll bar to a new plot width or bin scale and pulls the offset back if it lies past
// the new end: at zoom 2, a plot shrinking from 500 to 400 pixels turns -450 into -400.
void ZunHistogramCurve::updateScrollRange() {
  const int pw = plotWidth();
  scroll_->blockSignals(true);
  scroll_->setRange(0, (zoom_ - 1) * pw);
  scroll_->setPageStep(pw);
  const int value = std::min(static_cast<int>(-offset_), scroll_->maximum());
  offset_ = -value;
  coordinate_->offset = offset_;
  scroll_->setValue(value);
  scroll_->blockSignals(false);
  // Must stay a scheduled update: paintPlot calls this method during a paint event, where an
  // immediate repaint would recurse.
  update();
}

// Qt has already toggled the checkable action when triggered arrives, so painting again is enough.
void ZunHistogramCurve::slotActionHistogram(bool) { area_->repaint(); }

uint64_t ZunHistogramCurve::maxCheckedCount() const {
  // Starting at 1 avoids a division by zero in drawChannel when all bins are empty or no channel
  // is shown.
  uint64_t most = 1;
  for (int channel = 0; channel < kChannels; ++channel)
    if (channelShown(channel))
      most = std::max(most, *std::max_element(counts_[channel].begin(), counts_[channel].begin() + binCount()));
  return most;
}

void ZunHistogramCurve::paintPlot() {
  QPainter p(area_);
  const uint64_t maxCount = maxCheckedCount();
  coordinate_->setXRange(0, binCount());
  // Capped before the cast, as a larger count would not fit an int.
  coordinate_->setYRange(0, static_cast<int>(std::min<uint64_t>(maxCount, INT32_MAX)));
  // Lays out the plot rectangle, so it has to follow the ranges and precede the bars.
  coordinate_->setRect(area_->rect());
  p.drawPixmap(area_->rect(), coordinate_->pixmap());
  if (channelCount_ == 1 || channelCount_ == 3 || channelCount_ == 4)
    for (int channel : kPaintOrder)
      if (channelShown(channel)) drawChannel(p, channel, maxCount);
  p.end();
  // The plot width is known only after the layout above and changes with the size and the y
  // labels. Comparing it with the last one ends the cycle: the update requested here paints again,
  // finds the same width and stops.
  if (plotWidth() != lastPlotWidth_) {
    lastPlotWidth_ = plotWidth();
    updateScrollRange();
  }
}

// One bar per bin with a count, at least a pixel high so that a single hot or
// dead value shows, from the first bin in view to the first bar at the right
// edge.
void ZunHistogramCurve::drawChannel(QPainter& p, int channel, uint64_t maxCount) {
  const QRect plot = coordinate_->plotRect();
  const int left = plot.left(), right = plot.right(), bottom = plot.bottom();
  const int ph = bottom - plot.top() + 1;
  const double bw = binWidth();
  if (bw <= 0) return;
  // Rounded up so that fractional widths leave no gaps: at 2.5 pixels the bars start at 0, 2, 5
  // and 7 and are each 3 wide.
  const int barWidth = static_cast<int>(std::ceil(bw));
  const QColor colour = kLooks[channel].color;
  const std::vector<uint64_t>& counts = counts_[channel];
  // Bins scrolled out at the left are skipped: offset -450 at 2.5 pixels a bin starts with bin
  // 180.
  for (int b = static_cast<int>(std::fabs(offset_) / bw); b < binCount(); ++b) {
    const uint64_t c = counts[b];
    if (c == 0) continue;
    // With a maximum of 1000 and 200 rows, a count of 500 gets 100 rows; a count of 1 rounds to 0
    // and is raised to 1.
    const int h = std::max(1, static_cast<int>(static_cast<double>(c) * ph / static_cast<double>(maxCount) + 0.5));
    int x = static_cast<int>(left + static_cast<int>(b * bw) + offset_), w = barWidth;
    if (x + w < left) continue;
    // A bar that begins left of the plot keeps only its visible part.
    if (x < left) {
      w -= left - x;
      x = left;
    }
    bool last = false;
    if (x > right) {
      x = right;
      last = true;
    }
    // Cut at the right edge; later bins lie still further right, so the loop can end after this
    // bar.
    if (x + w > right) {
      w = right - x;
      last = true;
    }
    p.fillRect(QRect(x, bottom - h + 1, w, h), colour);
    if (last) return;
  }
}

QString ZunHistogramCurve::binText(int bin) const {
  // A position on the plot border can compute to one bin too many, which the clamp catches.
  bin = std::clamp(bin, 0, binCount() - 1);
  QString text = QString("X:%1").arg(bin);
  for (int channel : {0, 1, 2, 3, 4})
    if (channelShown(channel)) text += QString("\n%1:%2").arg(nameOf(channel)).arg(counts_[channel][bin]);
  return text;
}

void ZunHistogramCurve::showBinTooltip(const QPoint& pos, const QPoint& globalPos) {
  const QRect plot = coordinate_->plotRect();
  if (!plot.contains(pos)) {
    // An empty text hides the tooltip. Remembering the shown text means this happens once on
    // leaving the plot, not with each move outside.
    if (!tooltip_.isEmpty()) {
      tooltip_.clear();
      QToolTip::showText(globalPos, QString());
    }
    return;
  }
  const double bw = binWidth();
  // Reverses the placement in drawChannel: with left 50, offset -100 and 4 pixels a bin, x 90
  // gives (90 + 100 - 50) / 4 = 35.
  const int bin = bw > 0 ? static_cast<int>((pos.x() - offset_ - plot.left()) / bw) : 0;
  tooltip_ = binText(bin);
  QToolTip::showText(globalPos, tooltip_);
}

// The entries were named in the constructor; naming them again before the menu opens follows a
// language change at run time.
void ZunHistogramCurve::relabelActions() {
  for (int channel = 0; channel < kChannels; ++channel) actions_[channel]->setText(nameOf(channel));
}

void ZunHistogramCurve::contextMenuEvent(QContextMenuEvent* event) {
  relabelActions();
  // Both the position and the geometry are in coordinates of this widget, so clicks on the buttons
  // or the scroll bar open no menu.
  if (!area_->geometry().contains(event->pos())) return;
  menu_->move(event->globalPos());
  menu_->show();
  if (channelCount_ == 1 || channelCount_ == 3 || channelCount_ == 4)
    for (int channel = 0; channel < kChannels; ++channel) actions_[channel]->setVisible(offered(channelCount_, channel));
}

// Painting must happen here, as a QPainter may work on area_ only during its own paint event. The
// event is still passed on; the plain widget paints nothing over the result.
bool ZunHistogramCurve::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_) {
    if (event->type() == QEvent::Paint) {
      paintPlot();
    } else if (event->type() == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      showBinTooltip(move->pos(), move->globalPos());
    }
  }
  return QWidget::eventFilter(watched, event);
}
