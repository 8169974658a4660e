/*
 * Turns user input, new frames and setter calls into display settings, hands these to a render
 * thread and paints the picture that comes back. Changes are made in displayParam and go out
 * through wakeCanvas(); the thread's repaint signal leads to paintEvent(), which draws the
 * finished picture and keeps its snapshot for the overlays. The settings can therefore be ahead of
 * the picture on screen. The shared current frame is touched only under a FrameLocker, while the
 * finished picture has the canvas's own display lock. Region points are kept as pixel times scale,
 * so a scale change has to rescale or clear them.
 */
#include "MolbGLWidget.h"

#include "ViewRaster.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <opencv2/core/utility.hpp>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "QUIThread.h"

namespace {

const QColor kBackground(64, 64, 64);
const std::array<QColor, 6> kMarkerColours = {QColor(Qt::red),    QColor(255, 128, 0),
                                              QColor(Qt::yellow), QColor(Qt::green),
                                              QColor(Qt::blue),   QColor(128, 0, 255)};
// Shared limit for both buttons: a shorter left press draws no region, and a shorter right press
// pans nothing and opens the menu.
constexpr qint64 kClickMs = 150;

}  // namespace

MolbGLWidget::MolbGLWidget(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  savedThreadCount = cv::getNumThreads();
  // With 0, OpenCV runs its functions sequentially; the setting is global to OpenCV, not limited
  // to this widget.
  cv::setNumThreads(0);
  QPalette p = palette();
  p.setColor(QPalette::Window, kBackground);
  setPalette(p);
  // Qt fills the widget with the Window colour before paintEvent(), so the parts that the picture
  // does not cover appear in this grey.
  setAutoFillBackground(true);
  canvas = new MainWndCanvas(this);
  connect(canvas, &MainWndCanvas::signal_repaint, this, qOverload<>(&QWidget::update));
  // The correction is taken only if the format asked for is still the current one. If the user
  // picks 5 and then 0, a late answer about 5 must not replace the 0.
  connect(canvas, &MainWndCanvas::signal_display_format_corrected, this, [this](int asked, int shown) {
    if (displayParam.displayFormat == asked) displayParam.displayFormat = shown;
  });
  canvas->start();
  canvas->setDisplayParam(displayParam);
}

// The widget can be destroyed without having been closed, so the thread is stopped here as well as
// in closeEvent(). After a close, stop() is called a second time.
MolbGLWidget::~MolbGLWidget() { canvas->stop(); }

void MolbGLWidget::closeEvent(QCloseEvent* event) {
  canvas->stop();
  QWidget::closeEvent(event);
}

// The settings must be handed over before the wake, so that the thread works with the new ones.
// imageChanged is cleared in between, which reports a changed image once; a later wake for a
// scroll or zoom does not repeat it.
void MolbGLWidget::wakeCanvas(bool force) {
  canvas->setDisplayParam(displayParam);
  displayParam.imageChanged = false;  // handed over
  canvas->wake(force);
}

void MolbGLWidget::follow(QUIThread* thread) {
  connect(thread, &QUIThread::signal_update_entireImage, this, &MolbGLWidget::refreshFrame);
  connect(thread, &QUIThread::signal_update_entireImage_size, this,
          &MolbGLWidget::slotUpdateEntireImageSize);
}

// Only records the announced size. The view is reset later, in refreshFrame(), and the flag stays
// set until then even if the size changes back.
void MolbGLWidget::slotUpdateEntireImageSize(int nWidth, int nHeight) {
  if (nWidth != displayParam.imageWidth || nHeight != displayParam.imageHeight)
    imageSizeChanged = true;
  displayParam.imageWidth = nWidth;
  displayParam.imageHeight = nHeight;
}

bool MolbGLWidget::refreshFrame() {
  {
    FrameLocker lock(FrameLocker::kRead);
    const bool known = currentFrame && currentFrame->width == displayParam.imageWidth &&
                       currentFrame->height == displayParam.imageHeight;
    // The frame's own size wins over the announced one, and either a mismatch or an announced
    // change resets the view.
    if (currentFrame && (!known || imageSizeChanged)) {
      displayParam.imageWidth = currentFrame->width;
      displayParam.imageHeight = currentFrame->height;
      // Released early because resetView() emits signals, and receivers may call methods such as
      // pixelValue() that lock the frame themselves.
      lock.unlock();
      resetView();
    }
    // Set after resetView(), whose own wake clears the flag; the wake below then passes it on.
    displayParam.imageChanged = true;
  }
  wakeCanvas(true);
  emit signalUpdateImageRoi(false);
  return true;
}

// Goes back to 1:1 and centres a picture smaller than the view: 640 pixels in an 800 pixel view
// get offset 80, while a larger picture starts at 0. The region is dropped because its points
// belong to the old image and scale.
void MolbGLWidget::resetView() {
  imageSizeChanged = false;
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  displayParam.offsetX = width() > w ? (width() - w) / 2 : 0;
  displayParam.offsetY = height() > h ? (height() - h) / 2 : 0;
  anchor = QPoint(width() / 2, height() / 2);
  clearRoi();
  previousScale = 1.0;
  displayParam.scale = 1.0;
  updateGeometry();
}

void MolbGLWidget::updateGeometry() {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  // The range goes out before the position, because a scroll bar limits a position to its current
  // maximum and would cut it to the old range.
  emit signalUpdateScrollBarRange(static_cast<int>(w * displayParam.scale),
                                  static_cast<int>(h * displayParam.scale));
  emit signalUpdateScrollbarPos(static_cast<int>(displayParam.offsetX),
                                static_cast<int>(displayParam.offsetY));
  wakeCanvas(true);
}

bool MolbGLWidget::setBayerCode(int code) {
  if (code > 4) return false;
  displayParam.bayerCode = code;
  // The frame is unchanged, but the picture has to be made from it again, so it is reported as a
  // changed image.
  displayParam.imageChanged = true;
  wakeCanvas(false);
  return true;
}

// The format is stored as asked; the render thread may answer with another one through
// signal_display_format_corrected.
bool MolbGLWidget::setDisplayFormat(int format) {
  displayParam.displayFormat = format;
  wakeCanvas(true);
  emit signalUpdateImageRoi(true);
  return true;
}

void MolbGLWidget::setValueFormat(int format) {
  displayParam.valueFormat = format;
  wakeCanvas(true);
}

bool MolbGLWidget::setBitWindow(int bitShift, bool adaptive, int significantBits) {
  displayParam.bitShift = bitShift;
  displayParam.adaptive = adaptive;
  displayParam.significantBits = significantBits;
  wakeCanvas(false);
  return true;
}

bool MolbGLWidget::setFlipX(bool on) { return setFlip(on, true); }

bool MolbGLWidget::setFlipY(bool on) { return setFlip(on, false); }

// Mirrors the current frame in place so the new frames and this one agree.
bool MolbGLWidget::setFlip(bool on, bool leftRight) {
  std::atomic<bool>& flag = leftRight ? frameFlippedX : frameFlippedY;
  {
    FrameLocker lock(FrameLocker::kWrite);
    // The flag tells how the frame in memory is already mirrored. Comparing it under the write
    // lock makes the mirroring happen once per change; repeating it for the same value would turn
    // the image back.
    if (on != flag) {
      flipImageBuffer(currentFrame, nullptr, leftRight ? 1 : 0);
      flag = on;
    }
  }
  displayParam.imageChanged = true;
  (leftRight ? displayParam.flipX : displayParam.flipY) = on;
  wakeCanvas(true);
  emit signalUpdateImageRoi(true);
  return true;
}

void MolbGLWidget::setOverlayMode(int mode) {
  overlayMode = mode;
  // Overlays are drawn in paintEvent(), so a repaint is enough and the render thread is left
  // alone.
  update();
}

// Keeps the image point under the anchor in place. With offset 10, anchor 110 and a zoom from 1 to
// 2, the offset becomes 10 * 2 + 110 * (1 - 2) = -90; the anchor lies over image position 100
// before and after.
void MolbGLWidget::zoomAboutAnchor(double scale) {
  const double p = displayParam.scale;
  previousScale = p;
  displayParam.scale = scale;
  // No wake happens on this path, so callers that need one regardless, such as blankFrame() and
  // wheelEvent(), do it themselves.
  if (scale == p) return;
  displayParam.offsetX = displayParam.offsetX * scale / p + anchor.x() * (1 - scale / p);
  displayParam.offsetY = displayParam.offsetY * scale / p + anchor.y() * (1 - scale / p);
  for (QPointF& point : roi) point *= scale / p;
  updateGeometry();
}

void MolbGLWidget::zoomTo(double factor) { zoomAboutAnchor(factor); }

void MolbGLWidget::fitTo(int fitWidth, int fitHeight) {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  // Must be read before scale and offsets change, since it is computed from them; the end of the
  // method uses it to put the anchor back on the same pixel.
  const QPoint pixel = cursorPixel();
  const double before = displayParam.scale;
  const ZoomFit fit = zoomFitPlacement(fitWidth, fitHeight, w, h);
  displayParam.scale = fit.scale;
  displayParam.offsetX = fit.offsetX;
  displayParam.offsetY = fit.offsetY;
  // A hidden region is held as two zero points, so it needs no scaling.
  if (roiVisible)
    for (QPointF& point : roi) point *= displayParam.scale / before;
  updateGeometry();
  // cursorPixel() gives -1 on an axis where the anchor is off the image, and the anchor then stays
  // where it is. Otherwise it moves to the pixel's centre, rounded: pixel 10 at scale 0.5 and
  // offset 20 gives 25.75, cut to 25.
  if (pixel.x() >= 0 && pixel.y() >= 0)
    anchor = QPoint(
        static_cast<int>((pixel.x() + 0.5) * displayParam.scale + displayParam.offsetX + 0.5),
        static_cast<int>((pixel.y() + 0.5) * displayParam.scale + displayParam.offsetY + 0.5));
}

// Moves the image, not the anchor, so that the pixel's centre comes to lie under the anchor. For
// anchor 400, pixel 100 and scale 2 the offset is 400 - 201 = 199.
void MolbGLWidget::gotoPixel(int x, int y) {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  x = std::min(x, w - 1);
  y = std::min(y, h - 1);
  displayParam.offsetX = anchor.x() - (x + 0.5) * displayParam.scale;
  displayParam.offsetY = anchor.y() - (y + 0.5) * displayParam.scale;
  wakeCanvas(true);
  emit signalUpdateMarker(true);
}

void MolbGLWidget::blankFrame() {
  {
    FrameLocker lock(FrameLocker::kWrite);
    if (!isImageBufferEmpty(currentFrame))
      std::memset(currentFrame->data, 3, currentFrame->byteSize);
  }
  displayParam.imageChanged = true;
  // At 1:1 already this returns without a wake, and the wake below is then the one that delivers
  // the blanked frame.
  zoomAboutAnchor(1.0);
  wakeCanvas(true);
}

// Called for scroll bar moves, so it sends no scroll bar position back.
void MolbGLWidget::setOffsetX(double x) {
  displayParam.offsetX = x;
  wakeCanvas(true);
}

void MolbGLWidget::setOffsetY(double y) {
  displayParam.offsetY = y;
  wakeCanvas(true);
}

// (x, y) is a pixel of the picture shown: of a row, column or Bayer-plane
// picture the frame pixel it shows is read.
std::array<double, 4> MolbGLWidget::pixelValue(int x, int y) const {
  FrameLocker lock(FrameLocker::kRead);
  if (!currentFrame || x < 0 || y < 0) return {};
  const bool plane = currentFrame->channels == 1 && displayParam.bayerCode != 0;
  const FramePixel at = framePixelOf(displayParam.displayFormat, plane, x, y);
  // The limits are checked on the mapped frame position, because that is the one read. Positions
  // outside give four zeros, as does a missing frame.
  if (at.x >= currentFrame->width || at.y >= currentFrame->height) return {};
  return getImageBufferPixel(currentFrame, at.y, at.x);
}

int MolbGLWidget::frameChannels() const {
  FrameLocker lock(FrameLocker::kRead);
  return currentFrame ? currentFrame->channels : 0;
}

// Inverts the offset and scale for the anchor. Each axis is judged by itself, so one coordinate
// can be -1 while the other is valid.
QPoint MolbGLWidget::cursorPixel() const {
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  const int x = static_cast<int>((anchor.x() - displayParam.offsetX) / displayParam.scale);
  const int y = static_cast<int>((anchor.y() - displayParam.offsetY) / displayParam.scale);
  return QPoint(x >= 0 && x < w ? x : -1, y >= 0 && y < h ? y : -1);
}

void MolbGLWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The QImage below wraps the canvas's memory without copying it, so the lock has to last until
  // drawImage() is done.
  canvas->lockDisplay();
  const ImageBuffer* image = canvas->displayImage();
  if (!isImageBufferEmpty(image) && (image->channels == 1 || image->channels == 3)) {
    const QImage picture(image->data, image->width, image->height, image->step,
                         image->channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // Drawn at the widget's origin, since the thread has already worked offset and scale into the
    // picture.
    painter.drawImage(0, 0, picture);
  }
  // Taken under the same lock as the picture, so the overlays use the offsets that belong to it.
  shown = canvas->displaySnapshot();
  canvas->unlockDisplay();
  paintOverlay(painter);
  int w = 0, h = 0;
  effectiveSize(&w, &h);
  paintDetectedLines(painter, w, h);
  for (size_t i = 0; i < kMarkerColours.size(); ++i) {
    const int column = columnMarkers[i];
    if (column < 0 || column > w - 1) continue;
    painter.setPen(kMarkerColours[i]);
    // Half a pixel is added to hit the column's centre: column 10 at scale 4 and offset 20 is
    // drawn at x = 62.
    const int x = static_cast<int>((column + 0.5) * displayParam.scale + shown.offsetX);
    painter.drawLine(x, static_cast<int>(shown.offsetY), x,
                     static_cast<int>(shown.imageHeight * displayParam.scale + shown.offsetY));
  }
  emit signalUpdateMarker(false);
}

void MolbGLWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A collapsed widget is ignored, so the thread keeps the last usable view size.
  if (width() < 1 || height() < 1) return;
  displayParam.viewWidth = width();
  displayParam.viewHeight = height();
  wakeCanvas(true);
  updateGeometry();
  emit signalUpdateMarker(true);
}

void MolbGLWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus();
    leftPressTime = event->timestamp();
    // The anchor serves as zoom centre, crosshair position, start of a new region and reference
    // point for handle drags.
    anchor = event->pos();
    if (handleMode() && roiVisible) {
      dragHandle = hitHandle(event->pos());
      // Drags are computed from this copy and the full distance from the anchor, so steps do not
      // add up rounding errors.
      if (dragHandle != 0) std::copy(std::begin(roi), std::end(roi), std::begin(roiAtPress));
    }
    update();
  } else if (event->button() == Qt::RightButton) {
    rightPressTime = event->timestamp();
    // panAnchor follows the mouse during a pan, while rightPressPos stays put so that the release
    // can measure the whole movement.
    panAnchor = rightPressPos = event->pos();
  }
  emit signalUpdateMarker(true);
}

void MolbGLWidget::mouseMoveEvent(QMouseEvent* event) {
  // In the order of the handle numbers 2 to 9, which kHandleMoves and paintOverlay() share; the
  // three lists must change together.
  static const Qt::CursorShape kHandleCursors[8] = {
      Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
      Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
  if (!handleMode()) {
    setCursor(rect().contains(event->pos()) ? Qt::CrossCursor : Qt::ArrowCursor);
  } else if (dragHandle == 0) {
    const int hit = roiVisible ? hitHandle(event->pos()) : 0;
    setCursor(hit >= 2 ? kHandleCursors[hit - 2] : hit == 1 ? Qt::SizeAllCursor : Qt::CrossCursor);
  }
  if ((event->buttons() & Qt::LeftButton) && regionMode()) {
    // A grabbed handle follows at once, but a new region starts only after the click time, so that
    // a short click does not replace the existing one.
    if (dragHandle != 0) {
      dragHandleTo(event->pos());
    } else if (event->timestamp() - leftPressTime > kClickMs) {
      spanRoiTo(event->pos());
    }
    update();
    emit signalUpdateImageRoi(true);
    emit signalUpdateMarker(true);
  }
  if ((event->buttons() & Qt::RightButton) && event->timestamp() - rightPressTime > kClickMs) {
    // Moves by the step since the last pan event. The first step also covers what the mouse
    // travelled during the click time.
    const QPoint d = event->pos() - panAnchor;
    displayParam.offsetX += d.x();
    displayParam.offsetY += d.y();
    panAnchor = event->pos();
    emit signalUpdateScrollbarPos(static_cast<int>(displayParam.offsetX),
                                  static_cast<int>(displayParam.offsetY));
    wakeCanvas(true);
  }
}

void MolbGLWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A click shorter than 150 ms neither draws nor clears the region.
    if (event->timestamp() - leftPressTime >= kClickMs) {
      if (dragHandle != 0) {
        dragHandleTo(event->pos());
      } else if (regionMode()) {
        // A long press that ends where it began, away from a handle, removes the region.
        if (event->pos() == anchor) {
          clearRoi();
        } else {
          spanRoiTo(event->pos());
        }
      }
      update();
      emit signalUpdateImageRoi(true);
    }
    dragHandle = 0;
  } else if (event->button() == Qt::RightButton) {
    const QPoint d = event->pos() - rightPressPos;
    // A pan needs both 2 pixels of movement on one axis and the click time; otherwise the release
    // opens the menu. A steady press of one second with 1 pixel of tremor still counts as a click.
    const bool pan = (std::abs(d.x()) >= 2 || std::abs(d.y()) >= 2) &&
                     event->timestamp() - rightPressTime >= kClickMs;
    if (!pan) emit signalContextMenu();
  }
  emit signalUpdateMarker(true);
}

// Qt sends the second press here instead of to mousePressEvent(), so the anchor and press time
// remain those of the first press.
void MolbGLWidget::mouseDoubleClickEvent(QMouseEvent*) {
  if (!roiVisible) return;
  clearRoi();
  dragHandle = 0;
  update();
  emit signalUpdateImageRoi(true);
  emit signalUpdateMarker(true);
}

void MolbGLWidget::wheelEvent(QWheelEvent* event) {
  double s = displayParam.scale;
  if (event->angleDelta().y() >= 0) {
    // Doubles up to 32, then goes through 64, 96 and 128; zooming out takes the same steps back
    // and ends at 1/128. An odd scale of 20 goes to 32, not 40.
    s = s >= 96 ? 128 : s >= 64 ? 96 : s >= 32 ? 64 : std::min(s * 2, 32.0);
  } else {
    s = s == 128 ? 96 : s == 96 ? 64 : s == 64 ? 32 : std::max(s / 2, 0.0078125);
  }
  zoomAboutAnchor(s);
  // At either end of the zoom range zoomAboutAnchor() returns early, so the wake is made here.
  wakeCanvas(true);
  emit signalUpdateMarker(true);
}
