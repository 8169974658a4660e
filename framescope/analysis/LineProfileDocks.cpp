/*
 * Draws the displayed frame's samples along the marker's row or column. An update asks the view
 * for the marker and the visible span of the image, maps every view pixel of that span back to an
 * image pixel, reads its samples and hands the finished list to the curve. Curve positions are
 * therefore screen pixels, while the axis labels are image pixels. The channel count noted by an
 * update also decides what the context menu offers until the next one.
 */
#include "LineProfileDocks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <cmath>

#include "ImageBuffer.h"
#include "PixelStatistics.h"

extern int LanguageType;

// The zeros written first cover a missing frame, a position outside it and channels the frame
// lacks. A position outside still returns the channel count, so only 0 tells that there was
// nothing to read.
int readFramePixel(QPoint image, double values[4]) {
  for (int i = 0; i < 4; ++i) values[i] = 0;
  QReadLocker hold(&frameLock);
  if (!framescope::hasFramePixels(currentFrame)) return 0;
  const analysis::FrameView view = framescope::frameViewOf(*currentFrame);
  if (image.x() < 0 || image.y() < 0 || image.x() >= view.width || image.y() >= view.height) return view.channels;
  // The cap of four protects the caller's array; the returned count is not capped.
  for (int c = 0; c < std::min(view.channels, 4); ++c) values[c] = view.sample(image.x(), image.y(), c);
  return view.channels;
}

int ProfileViewSource::pixelValue(QPoint image, double values[4]) const { return readFramePixel(image, values); }

int currentChannelCount() {
  QReadLocker hold(&frameLock);
  return currentFrame ? currentFrame->channels : 0;
}

namespace {
const char* const kEnglish[4] = {"Red", "Green", "Blue", "Clear"};
const char* const kChinese[4] = {"红", "绿", "蓝", "亮度"};
}  // namespace

LineProfileDock::LineProfileDock(QWidget* parent, const ProfileViewSource* view, bool horizontal)
    : QDockWidget(parent), view_(view), horizontal_(horizontal), channelCount_(horizontal ? 0 : 3) {
  if (horizontal)
    setMinimumHeight(120);
  else
    setMinimumWidth(120);
  plot_ = new MolbPlot(this);
  plot_->setHorizontal(horizontal);
  curve_ = plot_->curve();
  setWidget(plot_);
  menu_ = new QMenu(this);
  // Must keep the order of actions_ and the name tables: red, green, blue, clear.
  void (LineProfileDock::*slots_[4])(bool) = {&LineProfileDock::slot_red_action, &LineProfileDock::slot_green_action,
                                              &LineProfileDock::slot_blue_action, &LineProfileDock::slot_clear_action};
  for (int i = 0; i < 4; ++i) {
    actions_[i] = menu_->addAction(kEnglish[i]);
    actions_[i]->setCheckable(true);
    actions_[i]->setChecked(true);
    connect(actions_[i], &QAction::triggered, this, slots_[i]);
  }
  retranslate();
}

void LineProfileDock::retranslate() {
  const bool zh = LanguageType == 0;
  setWindowTitle(horizontal_ ? (zh ? QString::fromUtf8("水平波形图") : "Horizontal Line Profile")
                             : (zh ? QString::fromUtf8("垂直波形图") : "Vertical Line Profile"));
  for (int i = 0; i < 4; ++i) actions_[i]->setText(QString::fromUtf8(zh ? kChinese[i] : kEnglish[i]));
}

// A gray frame has nothing to choose, so no menu opens. The clear entry is hidden for exactly
// three channels.
void LineProfileDock::contextMenuEvent(QContextMenuEvent* event) {
  if (channelCount_ == 1) return;
  actions_[3]->setVisible(channelCount_ != 3);
  menu_->popup(event->globalPos());
}

void LineProfileDock::slot_update_Line_Profile() {
  if (isHidden() || !view_) return;
  const QPoint marker = view_->markerImagePosition();
  // A row profile needs only a valid row and a column profile only a valid column; the marker's
  // other coordinate may be outside the image.
  if ((horizontal_ ? marker.y() : marker.x()) < 0) return plot_->setPlotEnabled(false);
  plot_->setShowAxes(view_->showAxes());
  plot_->setLineMode(!view_->barMode());
  QPoint a, b;
  view_->visibleImage(&a, &b);
  // An empty or inverted span becomes 0, so the loop is skipped and the curve gets an empty list.
  const int n = std::max(0, horizontal_ ? b.x() - a.x() : b.y() - a.y());
  channelCount_ = currentChannelCount();
  plot_->setChannelMode(channelCount_);
  // One more than the largest sample: depth 8 gives 256, depth 12 gives 16 * 256 = 4096.
  const int max = static_cast<int>(std::pow(2.0, pixelDepth_ - 8) * 256.0);
  samples_.assign(n, ProfileSample{});
  // The dock's title bar and frame above the plot.
  const int off = horizontal_ ? 0 : height() - plot_->height();
  if (horizontal_) {
    plot_->setYRange(0, max);
    plot_->setXRange(0, plot_->width());
  } else {
    plot_->setYRange(0, plot_->height());
    plot_->setXRange(0, max);
  }
  const QPoint m = view_->markerViewPosition();
  using C = MolbLineCurve;
  // Red is left as it is, because the gray value is drawn with it.
  if (channelCount_ == 1)
    for (C::Channel c : {C::Green, C::Blue, C::Clear}) curve_->setShown(c, false);
  if (channelCount_ == 3 || channelCount_ == 4) {
    curve_->setShown(C::Green, actions_[1]->isChecked());
    curve_->setShown(C::Blue, actions_[2]->isChecked());
    curve_->setShown(C::Clear, channelCount_ == 4 && actions_[3]->isChecked());
  }
  int firstPixel = 0, lastPixel = 0;
  for (int i = 0; i < n; ++i) {
    const int along = (horizontal_ ? a.x() : a.y()) + i;
    // One coordinate runs along the span, the other stays on the marker. When zoomed in,
    // neighbouring view pixels map to the same image pixel and repeat its value.
    const QPoint p = view_->imagePositionOf(horizontal_ ? QPoint(along, m.y()) : QPoint(m.x(), along));
    double v[4];
    view_->pixelValue(p, v);
    // Vertical plots store their values mirrored, so they grow to the left.
    auto stored = [&](double value) { return static_cast<int>(horizontal_ ? value : max - value); };
    // At depth 8 a vertical value of 200 is stored as 256 - 200 = 56.
    ProfileSample& s = samples_[i];
    // Shifts view rows into the plot's own rows: with an offset of 24, row 100 lands at 76. The
    // pixel range set below is shifted by the same amount.
    s.position = along - off;
    if (channelCount_ == 1)
      s.values[C::Red] = stored(v[0]);
    else
      for (int c = 0; c < 4; ++c) s.values[c] = stored(v[c]);
    const int pixel = horizontal_ ? p.x() : p.y();
    if (i == 0) firstPixel = pixel;
    lastPixel = pixel;
  }
  curve_->setSamples(samples_);
  if (horizontal_)
    plot_->setPixelRange(a.x(), b.x());
  else
    plot_->setPixelRange(a.y() - off, b.y() - off);
  plot_->setLabelRange(firstPixel, lastPixel);
  plot_->setPlotEnabled(true);
}
