/*
 * Shows the spectrum of the current frame, computed on a worker thread. Requests only set a flag
 * under wakeMutex. The loop takes the flag, makes a gray copy of the frame under the frame lock,
 * transforms the copy without that lock and writes the result into the picture under pictureLock.
 * A signal then brings the repaint back to the widget's own thread.
 */
#include "IQtImageFftWidget.h"

#include <QCoreApplication>
#include <QReadWriteLock>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "ImageBuffer.h"
#include "ImageProcessing.h"
#include "QCustomPictureWidget.h"

IQtImageFftWidget::IQtImageFftWidget(QWidget* parent) : QBaseWidget(parent) {
  QWidget* form = contentWidget();
  if (form->objectName().isEmpty()) form->setObjectName("IQtImageFftWidget");
  form->resize(503, 412);
  auto* verticalLayout = new QVBoxLayout(form);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  widgetImage = new QCustomPictureWidget(form);
  widgetImage->setObjectName("widgetImage");
  verticalLayout->addWidget(widgetImage, 0);
  form->setWindowTitle(QCoreApplication::translate("IQtImageFftWidget", "FFT"));
  adjustToContent();
  pictureImage = widgetImage->image();
  pictureLock = widgetImage->imageLock();
  grayImage = new ImageBuffer;
  connect(this, &IQtImageFftWidget::signalUpdateImage, this, [this] { widgetImage->refreshAll(); });
  // Started last, because the loop uses the picture, its lock and the gray buffer set up above.
  fftTask = QtConcurrent::run([this] { transformLoop(); });
}

IQtImageFftWidget::~IQtImageFftWidget() {
  running = false;
  while (fftTask.isRunning()) QThread::usleep(100);
  delete grayImage;
}

void IQtImageFftWidget::requestUpdate() {
  // Requests to a hidden widget are dropped; showEvent makes up for them with one of its own.
  if (!isVisible()) return;
  QMutexLocker lock(&wakeMutex);
  // Waking before setting the flag is fine: the mutex is held, so the waiter cannot go on until
  // both are done.
  wakeCondition.wakeOne();
  updateRequested = true;
}

void IQtImageFftWidget::showEvent(QShowEvent* event) {
  QBaseWidget::showEvent(event);
  QMutexLocker lock(&wakeMutex);
  wakeCondition.wakeOne();
  updateRequested = true;
}

bool IQtImageFftWidget::setBayerCode(int mode) {
  widgetImage->setBayerCode(mode);
  return true;
}

void IQtImageFftWidget::setPixelDisplay(int bitShift, bool adaptive, int significantBits) {
  // The picture widget takes the last two arguments in the other order; int and bool convert
  // silently, so a mix-up would compile.
  widgetImage->setPixelDisplay(bitShift, significantBits, adaptive);
  outputBits_ = significantBits;
}

void IQtImageFftWidget::setOverlayMode(int mode) { widgetImage->setOverlayMode(mode); }

void IQtImageFftWidget::retranslate() {
  contentWidget()->setWindowTitle(QCoreApplication::translate("IQtImageFftWidget", "FFT"));
  setTitle(contentWidget()->windowTitle());
  setWindowTitle(tr("FFT"));
}

void IQtImageFftWidget::transformLoop() {
  while (running) {
    bool requested = false;
    {
      QMutexLocker lock(&wakeMutex);
      // The wait ends after 1 ms at the latest, so the loop soon sees running turn false. A
      // request made during a transform is found here without waiting.
      if (!updateRequested) wakeCondition.wait(&wakeMutex, 1);
      requested = updateRequested;
      // Several requests made meanwhile become one spectrum.
      updateRequested = false;
    }
    if (!requested) continue;
    {
      FrameLocker lock(FrameLocker::kRead);
      const ImageBuffer* frame = currentFrame;
      if (isImageBufferEmpty(frame)) continue;
      grayImage->create(frame->width, frame->height, frame->depth, 1);
      if (grayImage->isEmpty()) continue;
      if (frame->channels == 3 || frame->channels == 4)
        convertImageBufferColor(frame, grayImage,
                                frame->channels == 3 ? kColorBgr2Gray : kColorBgra2Gray, 8,
                                bayerInterMethod);
      else
        copyImageBuffer(frame, grayImage);
    }
    cv::Mat spectrum;
    const int bits = outputBits_;
    computeSpectrumImage(grayImage, spectrum, bits);
    if (spectrum.empty()) continue;
    const int depth = grayImage->depth;
    // The picture cannot take the spectrum's size: no further spectra.
    if (!widgetImage->createImage(spectrum.cols, spectrum.rows, depth, 1)) return;
    {
      QWriteLocker lock(pictureLock);
      // An 8-bit picture holds at most 255: wider output saturates there.
      const float top = depth == 8 ? 255.0f : 65535.0f;
      for (int r = 0; r < spectrum.rows; ++r) {
        const float* from = spectrum.ptr<float>(r);
        uint8_t* row = pictureImage->data + static_cast<size_t>(r) * pictureImage->step;
        for (int c = 0; c < spectrum.cols; ++c) {
          const float v = std::clamp(from[c], 0.0f, top);
          if (depth == 8) {
            row[c] = static_cast<uint8_t>(v);
          } else {
            // Stored low byte first: 4660 (0x1234) becomes 0x34, 0x12.
            const auto sample = static_cast<uint16_t>(v);
            row[2 * c] = static_cast<uint8_t>(sample);
            row[2 * c + 1] = static_cast<uint8_t>(sample >> 8);
          }
        }
      }
    }
    ++spectraShown;
    emit signalUpdateImage();
  }
}
