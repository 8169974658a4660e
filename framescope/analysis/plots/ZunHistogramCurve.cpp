#include "ZunHistogramCurve.h"

#include <qcustomplot.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

extern int LanguageType;

namespace {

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

bool offered(int channelCount, int channel) {
  if (channelCount == 1) return channel == 4;
  if (channelCount == 3) return channel != 3;
  return channelCount == 4;
}

}  // namespace

ZunHistogramCurve::ZunHistogramCurve(QWidget* parent) : QWidget(parent) {
  for (auto& c : counts_) c.assign(kMaxBins, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  zoomIn_ = new QPushButton(this);
  zoomOut_ = new QPushButton(this);
  for (auto [button, icon, text] : {std::tuple{zoomIn_, ":/Image/ZoomIn", "+"}, std::tuple{zoomOut_, ":/Image/ZoomOut", "-"}}) {
    button->setFixedSize(24, 24);
    const QIcon i(icon);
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

  plot_ = new QCustomPlot(this);
  plot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  plot_->setMouseTracking(true);
  plot_->installEventFilter(this);
  plot_->xAxis->grid()->setPen(QPen(QColor(128, 128, 128), 0, Qt::DashLine));
  plot_->yAxis->grid()->setPen(QPen(QColor(128, 128, 128), 0, Qt::DashLine));
  for (int channel : kPaintOrder) {
    QCPGraph* g = plot_->addGraph();
    g->setLineStyle(QCPGraph::lsStepLeft);
    g->setPen(QPen(kLooks[channel].color));
    g->setBrush(kLooks[channel].color);
    g->setAdaptiveSampling(true);
    graphs_[channel] = g;
  }
  layout->addWidget(plot_, 1);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->hide();
  layout->addWidget(scroll_);

  menu_ = new QMenu(this);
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
  updateZoomLabel();
  refresh();
}

ZunHistogramCurve::~ZunHistogramCurve() = default;

void ZunHistogramCurve::setChannelData(const uint64_t* counts, int count, int channel) {
  if (channel < 0 || channel >= kChannels || !counts) return;
  count = std::clamp(count, 0, kMaxBins);
  std::copy(counts, counts + count, counts_[channel].begin());
  std::fill(counts_[channel].begin() + count, counts_[channel].end(), 0);
}

void ZunHistogramCurve::setChannelCount(int channelCount) {
  if (channelCount == 1 || channelCount == 3 || channelCount == 4) channelCount_ = channelCount;
}

void ZunHistogramCurve::setExtraBits(int bitsAbove8) {
  const int scale = 1 << std::clamp(bitsAbove8, 0, 8);
  if (scale == binScale_) return;
  binScale_ = scale;
  firstBin_ = 0;
  applyZoom();
}

bool ZunHistogramCurve::channelShown(int channel) const {
  return offered(channelCount_, channel) && actions_[channel]->isChecked();
}

void ZunHistogramCurve::updateZoomLabel() {
  zoomLabel_->setText(LanguageType == 0 ? QString::fromUtf8("放大倍数: %1").arg(zoom_)
                                        : QString("Zoom multiples: %1").arg(zoom_));
}

void ZunHistogramCurve::refresh() {
  const int bins = binCount();
  uint64_t maxCount = 1;
  QVector<double> keys(bins + 1);
  for (int b = 0; b <= bins; ++b) keys[b] = b;
  for (int channel = 0; channel < kChannels; ++channel) {
    QCPGraph* g = graphs_[channel];
    const bool shown = channelShown(channel);
    g->setVisible(shown);
    if (!shown) {
      g->data()->clear();
      continue;
    }
    QVector<double> values(bins + 1);
    for (int b = 0; b < bins; ++b) {
      values[b] = static_cast<double>(counts_[channel][b]);
      maxCount = std::max(maxCount, counts_[channel][b]);
    }
    values[bins] = values[bins - 1];
    g->setData(keys, values, true);
  }
  plot_->yAxis->setRange(0, static_cast<double>(maxCount));
  updateVisibleRange();
}

void ZunHistogramCurve::updateVisibleRange() {
  const int visible = binCount() / zoom_;
  firstBin_ = std::clamp(firstBin_, 0, binCount() - visible);
  plot_->xAxis->setRange(firstBin_, firstBin_ + visible);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ZunHistogramCurve::slotBtnZoomIn() {
  zoom_ = std::min(zoom_ * 2, kMaxZoom);
  applyZoom();
}

void ZunHistogramCurve::slotBtnZoomOut() {
  zoom_ = std::max(zoom_ / 2, 1);
  applyZoom();
}

void ZunHistogramCurve::applyZoom() {
  zoom_ = std::min(zoom_, binCount());
  const int visible = binCount() / zoom_;
  scroll_->blockSignals(true);
  scroll_->setRange(0, binCount() - visible);
  scroll_->setPageStep(visible);
  scroll_->setValue(firstBin_);
  scroll_->blockSignals(false);
  scroll_->setVisible(zoom_ > 1);
  updateZoomLabel();
  refresh();
}

void ZunHistogramCurve::slotScrollValueChanged(int value) {
  firstBin_ = value;
  updateVisibleRange();
}

void ZunHistogramCurve::slotActionHistogram(bool) { refresh(); }

void ZunHistogramCurve::relabelActions() {
  for (int channel = 0; channel < kChannels; ++channel) actions_[channel]->setText(nameOf(channel));
}

void ZunHistogramCurve::contextMenuEvent(QContextMenuEvent* event) {
  relabelActions();
  if (!plot_->geometry().contains(event->pos())) return;
  for (int channel = 0; channel < kChannels; ++channel) actions_[channel]->setVisible(offered(channelCount_, channel));
  menu_->popup(event->globalPos());
}

QString ZunHistogramCurve::binText(int bin) const {
  bin = std::clamp(bin, 0, binCount() - 1);
  QString text = QString("X:%1").arg(bin);
  for (int channel : {0, 1, 2, 3, 4})
    if (channelShown(channel)) text += QString("\n%1:%2").arg(nameOf(channel)).arg(counts_[channel][bin]);
  return text;
}

bool ZunHistogramCurve::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plot_ && event->type() == QEvent::MouseMove) {
    const auto* move = static_cast<QMouseEvent*>(event);
    if (plot_->axisRect()->rect().contains(move->pos())) {
      QToolTip::showText(move->globalPos(), binText(static_cast<int>(std::floor(plot_->xAxis->pixelToCoord(move->pos().x())))));
    } else {
      QToolTip::hideText();
    }
  }
  return QWidget::eventFilter(watched, event);
}
