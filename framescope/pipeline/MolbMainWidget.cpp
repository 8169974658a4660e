/*
 * Puts the image view into a scrolling window and gives it a context menu. The scroll bars are
 * driven by a blank content widget that has the size of the magnified image, while the view lies
 * over the viewport and does its own scrolling. View and bars inform each other in both
 * directions, so bar changes that come from the view are made with signals blocked. The menu is
 * built once without texts; retranslate() fills them in, and ticks and visibility are brought up
 * to date just before the menu opens.
 */
#include "MolbMainWidget.h"

#include "QUIThread.h"

#include <QCloseEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "MolbDisplaySetting.h"
#include "ViewerGlobals.h"

namespace {

constexpr int kScrollMargin =
    12;  // pixels between the image and the viewport's edge at the bar's ends
// The first five belong to the Zoom In menu and the rest to Zoom Out, in the same order as
// kZoomTexts. They are powers of two and thus exact as doubles, which the comparison in
// prepareContextMenu() relies on.
constexpr double kZoomFactors[] = {2, 4, 8, 16, 32, 0.5, 0.25, 0.125, 0.0625, 0.03125};

// A bar's value, set quietly and only when it changes.
void setQuietly(QScrollBar* bar, int value) {
  value = std::min(value, bar->maximum());
  if (bar->value() == value) return;
  // Without this, valueChanged would return to the view as setOffsetX() or setOffsetY() and
  // replace its offset with the bar's whole number.
  const bool blocked = bar->blockSignals(true);
  bar->setValue(value);
  // Restores the earlier state instead of simply unblocking, in case the caller had already
  // blocked the bar.
  bar->blockSignals(blocked);
}

// At its ends the bar moves the image a little further, so that its border stands clear of the
// window edge. With a range of 0 to 500, 500 becomes 512 and 0 becomes -12, while values in
// between pass unchanged.
int withMargin(const QScrollBar* bar, int value) {
  if (value <= bar->minimum()) return bar->minimum() - kScrollMargin;
  if (value >= bar->maximum()) return bar->maximum() + kScrollMargin;
  return value;
}

}  // namespace

MolbMainWidget::MolbMainWidget(QWidget* parent) : QMainWindow(parent) {
  // Runs before view_ exists. The menu's lambdas capture this and read view_ only when triggered,
  // so buildMenu() itself must not use the view.
  buildMenu();
  scroll_ = new MolbScrollArea(this);
  content_ = new QWidget;
  scroll_->setWidget(content_);
  setCentralWidget(scroll_);
  // The view covers the viewport; the blank content, sized to the magnified
  // image, drives the bars.
  view_ = new MolbGLWidget;
  // A layout on the viewport keeps the view at the viewport's size, whatever size the content has
  // and wherever the bars stand.
  auto* layout = new QVBoxLayout(scroll_->viewport());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_, &MolbGLWidget::signalUpdateScrollBarRange, this,
          &MolbMainWidget::slotUpdateScrollBarRange);
  connect(view_, &MolbGLWidget::signalUpdateScrollbarPos, this,
          &MolbMainWidget::slotUpdateScrollbarPos);
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &MolbMainWidget::slotValueChangedHorizontal);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &MolbMainWidget::slotValueChangedVertical);
  connect(view_, &MolbGLWidget::signalContextMenu, this, &MolbMainWidget::slotContextMenu);
  connect(view_, &MolbGLWidget::signalUpdateMarker, this, &MolbMainWidget::signalUpdateMarker);
  connect(view_, &MolbGLWidget::signalUpdateImageRoi, this, &MolbMainWidget::signalUpdateImageRoi);
}

void MolbMainWidget::buildMenu() {
  menu_ = new QMenu(this);
  display_ = menu_->addAction(QString(), this, &MolbMainWidget::showDisplaySetting);
  fit_ = menu_->addAction(QString(), this, &MolbMainWidget::zoomFit);
  original_ = menu_->addAction(QString(), [this] { view_->zoomOneToOne(); });
  maximum_ = menu_->addAction(QString(), [this] { view_->zoomMaximum(); });
  blank_ = menu_->addAction(QString(), [this] {
    view_->blankFrame();
    emit signalUpdateImageRoi(false);
    emit signalUpdateImage();
  });
  zoomIn_ = menu_->addMenu(QString());
  zoomOut_ = menu_->addMenu(QString());
  for (size_t i = 0; i < std::size(kZoomFactors); ++i) {
    // The index is captured by value, so each action keeps its own factor after the loop has
    // ended.
    QAction* a = (i < 5 ? zoomIn_ : zoomOut_)->addAction(QString(), [this, i] {
      view_->zoomTo(kZoomFactors[i]);
    });
    a->setCheckable(true);
    zoomActions_ << a;
  }
  valueMenu_ = menu_->addMenu(QString());
  for (int format = 0; format < 3; ++format) {
    QAction* a = valueMenu_->addAction(QString(), [this, format] {
      // The ticks are exclusive by hand. Choosing the ticked entry again makes Qt untick it, and
      // this loop ticks it once more.
      for (int i = 0; i < valueActions_.size(); ++i) valueActions_[i]->setChecked(i == format);
      view_->setValueFormat(format);
    });
    a->setCheckable(true);
    valueActions_ << a;
  }
  valueActions_[0]->setChecked(true);
  flipMenu_ = menu_->addMenu(QString());
  flipX_ = flipMenu_->addAction(QString());
  flipY_ = flipMenu_->addAction(QString());
  for (QAction* a : {flipX_, flipY_}) a->setCheckable(true);
  // Uses triggered rather than toggled: setChecked() in prepareContextMenu() emits toggled, which
  // would mirror the frame merely by opening the menu.
  connect(flipX_, &QAction::triggered, this, [this](bool on) { view_->setFlipX(on); });
  connect(flipY_, &QAction::triggered, this, [this](bool on) { view_->setFlipY(on); });
  modeMenu_ = menu_->addMenu(QString());
  // Menu order: RGB, Red, Green, Blue, Clear, rows, columns; by display format.
  static constexpr int kMenuOrder[] = {0, 3, 2, 1, 4, 5, 6, 7, 8};
  // Indexed by display format while the menu has its own order, so the list is made at full size
  // first and filled by position.
  modeActions_ = QVector<QAction*>(9, nullptr);
  for (int format : kMenuOrder) {
    QAction* a = modeMenu_->addAction(QString(), [this, format] { chooseDisplayMode(format); });
    a->setCheckable(true);
    modeActions_[format] = a;
  }
  modeActions_[0]->setChecked(true);
  fftAction_ = menu_->addAction(QString(), [this] {
    if (fft_) fft_->showWindow();
  });
  // The actions have empty texts until this call, so it has to come after all of them have been
  // created.
  retranslate();
}

void MolbMainWidget::retranslate() {
  display_->setText(tr("Display Setting"));
  fit_->setText(tr("Zoom fit"));
  original_->setText(tr("Original Size"));
  maximum_->setText(tr("Maximum Image"));
  blank_->setText(tr("Blank Image"));
  zoomIn_->setTitle(tr("Zoom In"));
  zoomOut_->setTitle(tr("Zoom Out"));
  static const char* kZoomTexts[] = {"X2",   "X4",   "X8",   "X16",   "X32",
                                     "X1/2", "X1/4", "X1/8", "X1/16", "X1/32"};
  for (int i = 0; i < zoomActions_.size(); ++i) zoomActions_[i]->setText(tr(kZoomTexts[i]));
  valueMenu_->setTitle(tr("Pixel Format"));
  valueActions_[0]->setText(tr("Decimal"));
  valueActions_[1]->setText(tr("Hexadecimal"));
  valueActions_[2]->setText(tr("No"));
  flipMenu_->setTitle(tr("Flip"));
  flipX_->setText(tr("Flip X"));
  flipY_->setText(tr("Flip Y"));
  modeMenu_->setTitle(tr("Display Mode"));
  // In display format order, not menu order: Blue is entry 1 although Red stands above it in the
  // menu. prepareContextMenu() may replace the first five to suit the frame.
  static const char* kModeTexts[] = {"RGB",     "Blue",     "Green",      "Red",        "Clear",
                                     "Odd Row", "Even Row", "Odd Column", "Even Column"};
  for (int i = 0; i < modeActions_.size(); ++i) modeActions_[i]->setText(tr(kModeTexts[i]));
  fftAction_->setText(tr("FFT"));
  if (fft_) fft_->retranslate();
}

void MolbMainWidget::closeEvent(QCloseEvent* event) {
  // Qt sends no close event to child widgets when their window closes, so the view is closed
  // explicitly to make it stop its render thread.
  view_->close();
  QMainWindow::closeEvent(event);
}

void MolbMainWidget::follow(QUIThread* thread) {
  // Frames go through this window's own refreshFrame(), while sizes go directly to the view.
  connect(thread, &QUIThread::signal_update_entireImage, this, [this] { refreshFrame(); });
  connect(thread, &QUIThread::signal_update_entireImage_size, view_, &MolbGLWidget::slotUpdateEntireImageSize);
}

// The view's own bit window only: the forwarding setBitWindow also tells
// the other windows that show the frame.
void MolbMainWidget::showDisplaySetting() {
  MolbDisplaySetting dialog;
  const MolbGLWidget::BitWindow w = view_->bitWindow();
  dialog.setValues(w.bitShift, w.adaptive, w.significantBits);
  // Leaving the dialog without accepting keeps the view's settings as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  const MolbDisplaySetting::Values v = dialog.values();
  view_->setBitWindow(v.bitShift, v.adaptive, v.significantBits);
}

void MolbMainWidget::zoomFit() {
  const QScrollBar *h = scroll_->horizontalScrollBar(), *v = scroll_->verticalScrollBar();
  // The space taken by visible bars is added back, since a fitted image needs no bars: a 785 pixel
  // viewport beside a 15 pixel bar counts as 800.
  view_->fitTo(scroll_->viewport()->width() + (v->isVisible() ? v->width() : 0),
               scroll_->viewport()->height() + (h->isVisible() ? h->height() : 0));
}

void MolbMainWidget::chooseDisplayMode(int format) {
  view_->setDisplayFormat(format);
  for (int i = 0; i < modeActions_.size(); ++i) modeActions_[i]->setChecked(i == format);
  emit signalUpdateImage();
}

void MolbMainWidget::slotUpdateScrollBarRange(int horValue, int varValue) {
  QScrollBar *h = scroll_->horizontalScrollBar(), *v = scroll_->verticalScrollBar();
  // Resizing the content changes the bars' ranges and can pull their values down. The signals are
  // blocked so that this does not reach the view as a scroll; the view sends the proper position
  // right after the range.
  const bool c = content_->blockSignals(true), hb = h->blockSignals(true),
             vb = v->blockSignals(true);
  content_->setFixedSize(std::max(horValue, 0), std::max(varValue, 0));
  content_->blockSignals(c);
  h->blockSignals(hb);
  v->blockSignals(vb);
}

// A negative offset is the distance scrolled, so -150 sets the bar to 150. A positive one, as for
// a centred small image, leaves the bar at 0.
void MolbMainWidget::slotUpdateScrollbarPos(int horPos, int varPos) {
  setQuietly(scroll_->horizontalScrollBar(), horPos < 0 ? -horPos : 0);
  setQuietly(scroll_->verticalScrollBar(), varPos < 0 ? -varPos : 0);
}

void MolbMainWidget::slotValueChangedHorizontal(int value) {
  // The sign turns around because scrolling right moves the image left: bar value 150 becomes
  // offset -150.
  view_->setOffsetX(-withMargin(scroll_->horizontalScrollBar(), value));
}

void MolbMainWidget::slotValueChangedVertical(int value) {
  view_->setOffsetY(-withMargin(scroll_->verticalScrollBar(), value));
}

// Reads the state back from the view each time, because flips, formats and zoom can change without
// the menu, for example by the wheel.
void MolbMainWidget::prepareContextMenu() {
  blank_->setEnabled(!g_grabbing);
  flipX_->setChecked(view_->flipX());
  flipY_->setChecked(view_->flipY());
  const int value = view_->valueFormat();
  // Values other than 0 and 1 tick the third entry.
  for (int i = 0; i < 3; ++i)
    valueActions_[i]->setChecked(i == (value == 0 ? 0 : value == 1 ? 1 : 2));
  const int channels = view_->frameChannels();
  // Without a frame the channel count is 0 and none of these branches applies, so the first five
  // entries keep their last texts and visibility.
  if (channels == 3 || channels == 4) {
    static const char* kTexts[] = {"RGB", "Blue", "Green", "Red", "Clear"};
    for (int i = 0; i < 5; ++i) {
      modeActions_[i]->setText(tr(kTexts[i]));
      // Entry 4 needs a fourth channel, so it is hidden for three-channel frames.
      modeActions_[i]->setVisible(i != 4 || channels == 4);
    }
  } else if (channels == 1 && view_->bayerCode() != 0 && !restricted_) {
    static const char* kTexts[] = {"Bayer", "Channel2", "Channel1", "Channel0", "Channel3"};
    for (int i = 0; i < 5; ++i) {
      modeActions_[i]->setText(tr(kTexts[i]));
      modeActions_[i]->setVisible(true);
    }
  } else if (channels == 1) {
    // Entry 0 is not hidden by the other branches, so only its text has to be set here.
    modeActions_[0]->setText(tr("Gray"));
    for (int i = 1; i < 5; ++i) modeActions_[i]->setVisible(false);
  }
  for (int i = 5; i < 9; ++i) modeActions_[i]->setVisible(!restricted_);
  fftAction_->setVisible(!restricted_ && fft_ != nullptr);
  for (int i = 0; i < modeActions_.size(); ++i)
    modeActions_[i]->setChecked(i == view_->displayFormat());
  for (int i = 0; i < zoomActions_.size(); ++i)
    zoomActions_[i]->setChecked(view_->scale() == kZoomFactors[i]);
}

void MolbMainWidget::slotContextMenu() {
  prepareContextMenu();
  // popup() returns at once, unlike exec(), so the mouse release handler that sent the signal can
  // finish while the menu is open.
  menu_->popup(QCursor::pos());
}
