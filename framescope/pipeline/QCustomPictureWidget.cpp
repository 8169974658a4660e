/*
 * Shows an image with zoom, panning, scroll bars and an overlay, and renders it on a separate
 * thread. The widget changes the display parameters under their mutex and then calls refresh,
 * which passes the geometry to the overlay and wakes the canvas. The canvas thread copies image
 * and parameters under their locks, scales the visible part, converts it to 8 bits and signals the
 * display widget to repaint. The event filter then draws the finished output, with the overlay on
 * top. Zooming, scrolling and panning all come down to changing the scale and the two offsets.
 */
#include "QCustomPictureWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "ImageBuffer.h"
#include "ImageProcessing.h"
#include "ViewRaster.h"
#include "ViewerGlobals.h"

namespace {

constexpr int kBackground = 64;
// Demosaicing code per Bayer code 1 to 4 (red-green, blue-green, green-red, green-blue first).
constexpr int kBayerCodes[5] = {0, 48, 46, 49, 47};

ViewPlacement placementOf(const PictureDisplayParam& p, const ImageBuffer* plane) {
  return placementOf(p, plane ? plane->width : 0, plane ? plane->height : 0);
}

QString menuText(const char* text) { return QCoreApplication::translate("MolbMainWidget", text); }

}  // namespace

// An ignored wheel event travels on to the parent, which uses it to zoom; the scroll area would
// otherwise scroll.
void QCPicScrollArea::wheelEvent(QWheelEvent* event) { event->ignore(); }

// ---------------------------------------------------------------- canvas

QCustomPictureCanvas::QCustomPictureCanvas(const ImageBuffer* const* image,
                                           QReadWriteLock* imageLock, std::mutex* paramMutex,
                                           const PictureDisplayParam* param)
    : image_(image), imageLock_(imageLock), paramMutex_(paramMutex), widgetParam_(param) {}

QCustomPictureCanvas::~QCustomPictureCanvas() {
  // The thread works on these buffers, so it must have ended before they are released.
  stop();
  releaseImageBuffer(plane_);
  releaseImageBuffer(zoom_);
  releaseImageBuffer(output_);
}

void QCustomPictureCanvas::start() {
  if (thread_.isRunning()) return;
  // Set before the thread starts, because run tests it first and would otherwise leave at once.
  running_ = true;
  thread_.start([this] { run(); });
}

void QCustomPictureCanvas::setImage() {
  {
    std::lock_guard lock(wakeMutex_);
    newImagePending_ = true;
  }
  requestUpdate(true);
}

void QCustomPictureCanvas::requestUpdate(bool newImage) {
  std::lock_guard lock(wakeMutex_);
  // A pending new image is not cancelled by a later plain request; the flag stays set until cycle
  // takes it.
  if (!newImagePending_) newImagePending_ = newImage;
  requestPending_ = true;
  wake_.notify_one();
}

void QCustomPictureCanvas::stop() {
  running_ = false;
  {
    std::lock_guard lock(wakeMutex_);
    // The wait in run ends only on a pending request, so stopping has to pose as one; run then
    // sees running_ false and leaves without another cycle.
    requestPending_ = true;
    wake_.notify_one();
  }
  // The cycle's signal is queued to the GUI thread; nothing waits for it.
  thread_.join();
}

void QCustomPictureCanvas::run() {
  while (running_) {
    {
      std::unique_lock lock(wakeMutex_);
      wake_.wait(lock, [this] { return requestPending_; });
      // Cleared before the work, so that requests arriving during a cycle lead to one more cycle,
      // however many there were. Clearing it afterwards would lose them.
      requestPending_ = false;
    }
    if (!running_) break;
    cycle();
    ++cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    emit SignalUpdateUI();
  }
}

void QCustomPictureCanvas::cycle() {
  {
    QReadLocker lock(imageLock_);
    {
      std::lock_guard param(*paramMutex_);
      param_ = *widgetParam_;
    }
    const ImageBuffer* image = *image_;
    bool rebuild = false;
    // The flag is taken only when there is an image to copy. With an empty one it stays set for a
    // later cycle.
    if (!isImageBufferEmpty(image)) {
      std::lock_guard wake(wakeMutex_);
      rebuild = newImagePending_;
      newImagePending_ = false;
    }
    if (rebuild) {
      const bool bayer = image->channels == 1 && param_.bayerCode >= 1 && param_.bayerCode <= 4;
      createImageBuffer(plane_, image->width, image->height, image->depth,
                        bayer ? 3 : image->channels, false);
      if (bayer)
        convertImageBufferColor(image, plane_, kBayerCodes[param_.bayerCode],
                                param_.significantBits, 0);
      else
        copyImageBuffer(image, plane_);
    }
  }
  const ViewPlacement placement = placementOf(param_, plane_);
  if (param_.viewWidth <= 0 || param_.viewHeight <= 0) return;
  const bool hasPlane = !isImageBufferEmpty(plane_);
  if (hasPlane && createImageBuffer(zoom_, param_.viewWidth, param_.viewHeight, plane_->depth,
                                    plane_->channels, false)) {
    fillImageBuffer(zoom_, cv::Scalar::all(kBackground));
    renderVisibleRegion(plane_, zoom_, placement, resizeInterMethod);
  }
  // Held until the end of the cycle, so the output can't be painted half drawn. The costly scaling
  // above runs outside it. imageLock_ is taken inside this lock further down, so code holding
  // imageLock_ must not wait for this one.
  std::lock_guard lock(outputMutex_);
  const int channels = hasPlane && plane_->channels != 1 ? 3 : 1;
  if (!createImageBuffer(output_, param_.viewWidth, param_.viewHeight, 8, channels, false)) return;
  fillImageBuffer(output_, cv::Scalar::all(kBackground));
  if (!hasPlane || isImageBufferEmpty(zoom_)) return;
  // Adaptive display brings the significant bits down to 8: 12 bits give a shift of 4. Otherwise
  // the set shift applies, with negative values taken as 0.
  const int shift = param_.adaptive ? param_.significantBits - 8
                                    : (param_.bitShift < 0 ? 0 : param_.bitShift);
  convertToDisplay(zoom_, output_, shift, 0);
  int gridChannels = 0;
  {
    // The values are the image's own samples, not the demosaiced plane's.
    QReadLocker image(imageLock_);
    const ImageBuffer* source = *image_;
    // The image lock was free since the plane was built, so the image may have another size by
    // now. The placement would not fit it, and the values are dropped.
    if (!isImageBufferEmpty(source) && source->width == plane_->width &&
        source->height == plane_->height)
      collectGridValues(source, placement, param_.valueFormat, gridValues_, &gridChannels);
    else
      gridValues_.clear();
  }
  drawPixelGrid(output_, placement, param_.valueFormat, gridChannels, gridValues_);
}

// ---------------------------------------------------------------- widget

QCustomPictureWidget::QCustomPictureWidget(QWidget* parent) : QWidget(parent) {
  qRegisterMetaType<QCustomPictureWidget*>("QCustomPictureWidget*");
  image_ = new ImageBuffer;
  menu_ = new QMenu(this);
  menu_->setObjectName("Main");
  displaySet_ = menu_->addAction(QString(), this, &QCustomPictureWidget::slotActionDisplaySet);
  gotoPixel_ = menu_->addAction(QString(), this, &QCustomPictureWidget::slotActionGotoPixel);
  zoomFit_ = menu_->addAction(QString(), this, &QCustomPictureWidget::slotActionZoomFit);
  original_ = menu_->addAction(QString(), this, &QCustomPictureWidget::slotActionOriginalSize);
  maximum_ = menu_->addAction(QString(), this, &QCustomPictureWidget::slotActionMaxImage);
  formatMenu_ = menu_->addMenu(QString());
  // The actions pair up by the stored number, not by the slots' names: decimal_ stores 0 and
  // hexadecimal_ stores 1, and showContextMenu ticks them by the same numbers.
  decimal_ = formatMenu_->addAction(QString(), this, &QCustomPictureWidget::slotActionHexadecimal);
  hexadecimal_ = formatMenu_->addAction(QString(), this, &QCustomPictureWidget::slotActionDecimal);
  noValues_ = formatMenu_->addAction(QString(), this, &QCustomPictureWidget::slotActionNoDecimal);
  for (QAction* a : {decimal_, hexadecimal_, noValues_}) a->setCheckable(true);
  decimal_->setChecked(true);
  retranslateUi();

  scroll_ = new QCPicScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // content_ shows nothing; its size only gives the scroll bars their range. The picture is drawn
  // on display_, which fills the viewport and does not move when the bars do.
  content_ = new QWidget;
  scroll_->setWidget(content_);
  display_ = new QWidget;
  auto* displayLayout = new QVBoxLayout(scroll_->viewport());
  displayLayout->setContentsMargins(0, 0, 0, 0);
  displayLayout->addWidget(display_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  display_->installEventFilter(this);
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &QCustomPictureWidget::SlotActionTriggeredHorizontal);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &QCustomPictureWidget::SlotActionTriggeredVertical);
  overlay_ = new QCustomPicturePattern(this);
  overlay_->setDisplayWidget(display_);
  // The canvas keeps the addresses of these members, so it sees a replaced image pointer, and its
  // thread must end before the members do.
  canvas_ = new QCustomPictureCanvas(&image_, &imageLock_, &paramMutex_, &param_);
  connect(canvas_, &QCustomPictureCanvas::SignalUpdateUI, display_,
          QOverload<>::of(&QWidget::update));
  canvas_->start();
  setMouseTracking(true);
  display_->setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  pressTimer_.start();
}

QCustomPictureWidget::~QCustomPictureWidget() {
  // Comes before the image is deleted, since the running thread reads it.
  canvas_->stop();
  delete canvas_;
  QWriteLocker lock(&imageLock_);
  delete image_;
  image_ = nullptr;
}

// Runs the change with the mutex held. std::mutex is not recursive, so the change must not call
// displayParam or changeParam itself.
template <class F>
void QCustomPictureWidget::changeParam(F&& change) {
  std::lock_guard lock(paramMutex_);
  change(param_);
}

PictureDisplayParam QCustomPictureWidget::displayParam() const {
  std::lock_guard lock(paramMutex_);
  return param_;
}

bool QCustomPictureWidget::createImage(int width, int height, int depth, int channels) {
  QWriteLocker lock(&imageLock_);
  // Also set when the buffer is reused below, because the caller is about to put new pixels in it
  // and refresh has to pass them on.
  newImage_ = true;
  if (!image_->isEmpty() && image_->width == width && image_->height == height &&
      image_->depth == depth && image_->channels == channels)
    return true;
  return createImageBuffer(image_, width, height, depth, channels, false);
}

void QCustomPictureWidget::retranslateUi() {
  decimal_->setText(menuText("Decimal"));
  displaySet_->setText(menuText("Display Setting"));
  gotoPixel_->setText(menuText("Goto Pixel"));
  zoomFit_->setText(menuText("Zoom fit"));
  original_->setText(menuText("Original Size"));
  maximum_->setText(menuText("Maximum Image"));
  hexadecimal_->setText(menuText("Hexadecimal"));
  noValues_->setText(menuText("No"));
  formatMenu_->setProperty("title", menuText("Pixel Format"));
}

// Takes up a newly created image, brings the overlay up to date and wakes the canvas. The flag
// newImage makes the canvas copy the image again; without it only placement and conversion are
// redone from the plane it already has.
void QCustomPictureWidget::refresh(bool newImage) {
  bool resized = false;
  {
    QReadLocker lock(&imageLock_);
    if (!image_->isEmpty() && newImage_) {
      newImage_ = false;
      const int width = image_->width, height = image_->height;
      changeParam([&](PictureDisplayParam& p) {
        resized = p.imageWidth != width || p.imageHeight != height;
        p.imageWidth = width;
        p.imageHeight = height;
      });
      canvas_->setImage();
    }
  }
  // Outside the lock: zoom fit refreshes again.
  // The overlay converts the next press with the geometry of now.
  if (resized) {
    // zoomFit ends in a nested refresh. newImage_ was cleared above, so that call reports no new
    // size and the recursion stops, unless another image was created meanwhile.
    zoomFit();
    handOverGeometry(true);
  } else {
    handOverGeometry(false);
  }
  canvas_->requestUpdate(newImage);
}

void QCustomPictureWidget::refreshAll() {
  refresh(true);
  emit SignalUpdateImage(this);
}

void QCustomPictureWidget::setBayerCode(int code) {
  if (code < 0 || code > 4) return;
  changeParam([code](PictureDisplayParam& p) { p.bayerCode = code; });
  refresh(false);
}

void QCustomPictureWidget::setPixelDisplay(int bitShift, int significantBits, bool adaptive) {
  changeParam([&](PictureDisplayParam& p) {
    p.bitShift = bitShift;
    p.significantBits = significantBits;
    p.adaptive = adaptive;
  });
  refresh(false);
}

PixelDisplayRange QCustomPictureWidget::pixelDisplay() const {
  const PictureDisplayParam p = displayParam();
  return {p.bitShift, p.significantBits, p.adaptive};
}

void QCustomPictureWidget::setOverlayMode(int mode) {
  overlay_->setMode(mode);
  display_->update();
  refresh(false);
}

bool QCustomPictureWidget::setEffectiveCircle(bool enable, int radius) {
  const bool ok = overlay_->setEffectiveCircle(enable, radius);
  // The overlay is drawn at paint time, so a repaint is enough and no render cycle is needed.
  display_->update();
  return ok;
}

bool QCustomPictureWidget::setPointPattern(const PointPattern& pattern) {
  const bool ok = overlay_->setPointPattern(pattern);
  display_->update();
  return ok;
}

bool QCustomPictureWidget::pointPatternPoint(int index, QPoint* point, int* radius) const {
  return overlay_->pointPatternPoint(index, point, radius);
}

bool QCustomPictureWidget::roiRect(QRect* rect) const { return overlay_->roiRect(rect); }

void QCustomPictureWidget::handOverGeometry(bool centre) {
  const PictureDisplayParam p = displayParam();
  overlay_->setGeometry({p.imageWidth, p.imageHeight, p.scale, p.offsetX, p.offsetY}, centre);
}

// ---------------------------------------------------------------- zoom

double QCustomPictureWidget::nextZoom(double s, bool forward) {
  // Doubles up to 32, then goes through 64, 96 and 128: 20 gives 32, not 40. Backwards it takes
  // the same upper steps, then halves down to 1/128.
  if (forward) {
    if (s >= 32 && s < 64) return 64;
    if (s >= 64 && s < 96) return 96;
    if (s >= 96) return 128;
    return std::min(s * 2, 32.0);
  }
  if (s == 128) return 96;
  if (s == 96) return 64;
  if (s == 64) return 32;
  return std::max(s / 2, 1.0 / 128);
}

void QCustomPictureWidget::zoomBy(bool forward) {
  // applyZoom takes its ratio from previousScale_, so the current scale must be stored before the
  // call.
  previousScale_ = param_.scale;
  applyZoom(nextZoom(param_.scale, forward));
}

void QCustomPictureWidget::maximumImage() {
  previousScale_ = param_.scale;
  applyZoom(128);
}

// Zooms around the marker, keeping the image point under it in place. With the marker at 100,
// offset 20 and a step from scale 1 to 2, the offset becomes 100 * -1 + 20 * 2 = -60; the point
// was (100 - 20) / 1 = 80 and is still (100 + 60) / 2 = 80. An unchanged scale, such as zooming in
// at 128, does nothing.
void QCustomPictureWidget::applyZoom(double scale) {
  if (scale == previousScale_) return;
  const double r = scale / previousScale_;
  const QPoint marker = overlay_->crosshairPos();
  changeParam([&](PictureDisplayParam& p) {
    p.scale = scale;
    p.offsetX = marker.x() * (1 - r) + p.offsetX * r;
    p.offsetY = marker.y() * (1 - r) + p.offsetY * r;
  });
  overlay_->scaleShape(r);
  updateScrollRange();
}

void QCustomPictureWidget::zoomFit() {
  const int w = width(), h = height();
  const int iw = param_.imageWidth, ih = param_.imageHeight;
  if (iw <= 0 || ih <= 0) return;
  const ZoomFit fit = zoomFitPlacement(w, h, iw, ih);
  previousScale_ = param_.scale;
  changeParam([&](PictureDisplayParam& p) {
    p.scale = fit.scale;
    p.offsetX = fit.offsetX;
    p.offsetY = fit.offsetY;
  });
  // param_ holds the new scale by now, so this is new over old.
  overlay_->scaleShape(param_.scale / previousScale_);
  updateScrollRange();
}

void QCustomPictureWidget::originalSize() {
  const int w = width(), h = height();
  const int iw = param_.imageWidth, ih = param_.imageHeight;
  previousScale_ = param_.scale;
  changeParam([&](PictureDisplayParam& p) {
    p.scale = 1;
    // A smaller image is centred, a larger one starts at the left edge: 640 in a view of 800 gets
    // offset 80.
    p.offsetX = iw < w ? (w - iw) / 2 : 0;
    p.offsetY = ih < h ? (h - ih) / 2 : 0;
  });
  overlay_->scaleShape(1 / previousScale_);
  updateScrollRange();
}

void QCustomPictureWidget::updateScrollRange() {
  QScrollBar *h = scroll_->horizontalScrollBar(), *v = scroll_->verticalScrollBar();
  // The new content size can move the bars. Their signals would reach the scroll slots, which
  // would overwrite the offsets just computed.
  const bool c = content_->blockSignals(true), hb = h->blockSignals(true),
             vb = v->blockSignals(true);
  content_->setFixedSize(static_cast<int>(param_.imageWidth * param_.scale),
                         static_cast<int>(param_.imageHeight * param_.scale));
  content_->blockSignals(c);
  h->blockSignals(hb);
  v->blockSignals(vb);
  synchroniseScrollBars();
  refresh(false);
}

void QCustomPictureWidget::synchroniseScrollBars() {
  // An offset of -60.7 puts the bar at 60, and a positive one, where the image starts inside the
  // view, puts it at 0. Signals are blocked because the slot would write the bar's value back: a
  // centred image with offset 80 would jump to 0.
  auto sync = [](QScrollBar* bar, double offset) {
    const int value = std::min(offset < 0 ? -static_cast<int>(offset) : 0, bar->maximum());
    if (bar->value() == value) return;
    const bool blocked = bar->blockSignals(true);
    bar->setValue(value);
    bar->blockSignals(blocked);
  };
  sync(scroll_->horizontalScrollBar(), param_.offsetX);
  sync(scroll_->verticalScrollBar(), param_.offsetY);
}

void QCustomPictureWidget::gotoPixel(int x, int y) {
  const QPoint marker = overlay_->crosshairPos();
  x = std::min(x, param_.imageWidth - 1);
  y = std::min(y, param_.imageHeight - 1);
  changeParam([&](PictureDisplayParam& p) {
    // Puts the middle of the pixel under the marker: marker 200, pixel 10 and scale 4 give 200 -
    // 42 = 158, so the pixel covers 198 to 202.
    p.offsetX = marker.x() - (x + 0.5) * p.scale;
    p.offsetY = marker.y() - (y + 0.5) * p.scale;
  });
  synchroniseScrollBars();
  refresh(false);
}

// ---------------------------------------------------------------- slots

void QCustomPictureWidget::SlotActionTriggeredHorizontal(int nPos) {
  const QScrollBar* bar = scroll_->horizontalScrollBar();
  changeParam([&](PictureDisplayParam& p) {
    // The bar counts how far the view lies inside the image, so position 60 is offset -60.
    p.offsetX = -std::clamp(nPos, bar->minimum(), bar->maximum());
  });
  refresh(false);
}

void QCustomPictureWidget::SlotActionTriggeredVertical(int nPos) {
  const QScrollBar* bar = scroll_->verticalScrollBar();
  changeParam([&](PictureDisplayParam& p) {
    p.offsetY = -std::clamp(nPos, bar->minimum(), bar->maximum());
  });
  refresh(false);
}

void QCustomPictureWidget::slotActionDisplaySet() {
  QCustomDisplaySetting dialog;
  const PixelDisplayRange range = pixelDisplay();
  dialog.setValues(range.bitShift, range.significantBits, range.adaptive);
  if (dialog.exec() != QDialog::Accepted) return;
  const PixelDisplayRange chosen = dialog.values();
  setPixelDisplay(chosen.bitShift, chosen.significantBits, chosen.adaptive);
}

void QCustomPictureWidget::slotActionGotoPixel() {
  QCustomPixelSetting dialog;
  const QPoint pixel = overlay_->crosshairPixel();
  dialog.setPosition(pixel.x(), pixel.y());
  if (dialog.exec() != QDialog::Accepted) return;
  const QPoint chosen = dialog.position();
  gotoPixel(chosen.x(), chosen.y());
}

void QCustomPictureWidget::setValueFormat(int format) {
  changeParam([format](PictureDisplayParam& p) { p.valueFormat = format; });
  refresh(false);
}

void QCustomPictureWidget::slotActionHexadecimal() { setValueFormat(0); }
void QCustomPictureWidget::slotActionDecimal() { setValueFormat(1); }
void QCustomPictureWidget::slotActionNoDecimal() { setValueFormat(2); }

void QCustomPictureWidget::showContextMenu(const QPoint& global) {
  {
    QReadLocker lock(&imageLock_);
    if (image_->isEmpty()) return;
  }
  const int format = param_.valueFormat;
  // The three actions are checkable but not in an exclusive group, so a click toggles only its own
  // tick; the ticks are set anew from the stored format.
  decimal_->setChecked(format == 0);
  hexadecimal_->setChecked(format == 1);
  noValues_->setChecked(format == 2);
  menu_->popup(global);
}

// ---------------------------------------------------------------- events

QPoint QCustomPictureWidget::displayPoint(const QPoint& global) const {
  return display_->mapFromGlobal(global);
}

bool QCustomPictureWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != display_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint: {
      {
        canvas_->lockOutput();
        const ImageBuffer* out = canvas_->output();
        if (!isImageBufferEmpty(out)) {
          QPainter painter(display_);
          // QImage uses the given memory without copying it, so the output has to stay locked
          // until the picture is drawn.
          const QImage picture(out->data, out->width, out->height, out->step,
                               out->channels == 3 ? QImage::Format_RGB888
                                                  : QImage::Format_Grayscale8);
          painter.drawImage(0, 0, picture);
        }
        handOverGeometry(false);
        canvas_->unlockOutput();
      }
      // Drawn last to lie on top, and after the picture's painter has ended, since the overlay
      // opens its own on the same widget.
      overlay_->paint();
      break;
    }
    case QEvent::Resize: {
      const int w = display_->width(), h = display_->height();
      if (w >= 1 && h >= 1) {
        changeParam([&](PictureDisplayParam& p) {
          p.viewWidth = w;
          p.viewHeight = h;
        });
        refresh(false);
      }
      break;
    }
    case QEvent::MouseMove:
      overlay_->updateCursor(static_cast<QMouseEvent*>(event)->pos());
      break;
    default:
      break;
  }
  // display_ still gets the event itself. The base class paints nothing in its paint event, so the
  // picture drawn here remains.
  return false;
}

void QCustomPictureWidget::mousePressEvent(QMouseEvent* event) {
  pressPosition_ = lastPanPosition_ = event->globalPos();
  pressTimer_.restart();
  if (event->button() != Qt::LeftButton) return;
  overlay_->mousePress(displayPoint(event->globalPos()));
  // An image created but not yet taken up goes through refresh; otherwise moving the marker needs
  // only a repaint.
  if (newImage_)
    refresh(false);
  else
    display_->update();
  emit SignalUpdateMarker(this);
  const QPoint pixel = overlay_->crosshairPixel();
  QToolTip::showText(event->globalPos(), QString::asprintf("%d,%d", pixel.x(), pixel.y()), this);
}

void QCustomPictureWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPos();
  if (event->buttons() & Qt::LeftButton) {
    overlay_->mouseMove(displayPoint(global));
    display_->update();
    emit SignalUpdateImageROI(this);
  } else if ((event->buttons() & Qt::RightButton) && pressTimer_.elapsed() > 150) {
    // lastPanPosition_ stays at the press for the first 150 ms, so the first step of a pan makes
    // up for the movement in that time.
    const QPoint delta = global - lastPanPosition_;
    lastPanPosition_ = global;
    changeParam([&](PictureDisplayParam& p) {
      p.offsetX += delta.x();
      p.offsetY += delta.y();
    });
    synchroniseScrollBars();
    refresh(false);
  }
  overlay_->updateCursor(displayPoint(global));
}

void QCustomPictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  const QPoint moved = event->globalPos() - pressPosition_;
  // A right button released within 1 pixel of the press in both directions counts as a click and
  // opens the menu; 2 pixels in one direction do not.
  if (std::abs(moved.x()) < 2 && std::abs(moved.y()) < 2) showContextMenu(event->globalPos());
}

void QCustomPictureWidget::mouseDoubleClickEvent(QMouseEvent*) {
  overlay_->mouseDoubleClick();
  display_->update();
}

void QCustomPictureWidget::wheelEvent(QWheelEvent* event) {
  zoomBy(event->angleDelta().y() >= 0);
  // Accepting keeps the wheel event from going on to the parent widget.
  event->accept();
}
