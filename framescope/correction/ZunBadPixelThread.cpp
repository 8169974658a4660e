#include "ZunBadPixelThread.h"

#include <cstring>
#include <QReadLocker>

#include "ImageBuffer.h"
#include "ImageProcessing.h"
#include "ViewerGlobals.h"
#include "ZunImageSaverThread.h"

ZunBadPixelThread::ZunBadPixelThread(ZunImageSaverThread* saver, QObject* parent)
    : QThread(parent), imageSaver_(saver) {}

ZunBadPixelThread::~ZunBadPixelThread() {
  running_ = false;
  wait();
}

void ZunBadPixelThread::startDetection(bool singleFrameOnly) {
  running_ = false;
  waitWithEvents([this] { return !isRunning(); });
  singleFrame_ = singleFrameOnly;
  running_ = true;
  start(QThread::InheritPriority);
}

void ZunBadPixelThread::stopDetection() {
  running_ = false;
  waitWithEvents([this] { return !isRunning(); });
}

void ZunBadPixelThread::run() {
  BadPixelDetector detector(request);
  ImageBuffer image;
  const bool created = request.width > 0 && request.height > 0 &&
                       image.tryCreate(request.width, request.height, depth == 8 ? 8 : 16, channels);
  if (created) std::memset(image.data, 0, image.byteSize);
  if (!created) {
    results = BadPixelLists{};
    running_ = false;
    emit signal_thread_exit();
    return;
  }
  // A sequence save that runs keeps its frames: the run then examines none.
  const bool multiFrame = !singleFrame_ && imageSaver_ && imageSaver_->lendQueue(request.frameCount);
  bool single = singleFrame_;
  while (running_ && (single || (multiFrame && imageSaver_->remainingCount() >= 1 &&
                                 imageSaver_->isAccepting()))) {
    bool examined = false;
    while (single || (multiFrame && imageSaver_->remainingCount() >= 1)) {
      bool converted = true;
      if (single) {
        single = false;
        QReadLocker hold(&frameLock);
        // A frame of another format than the one asked for is not examined.
        if (!currentFrame || currentFrame->width != image.width ||
            currentFrame->height != image.height || currentFrame->channels != image.channels ||
            currentFrame->depth != image.depth || currentFrame->step != image.step ||
            currentFrame->byteSize != image.byteSize || currentFrame->isEmpty())
          break;
        std::memcpy(image.data, currentFrame->data, image.byteSize);
      } else {
        std::unique_ptr<QueuedFrame> frame = imageSaver_->takeFrame();
        if (!frame) break;
        // A frame that cannot be converted is counted off, not examined; the
        // others are looked at as the view shows them, as a single frame is.
        converted = imageSaver_->convert && imageSaver_->convert(*frame, imageSaver_->leadingBytes(), image);
        if (converted) flipAsTheViewShows(&image);
      }
      if (converted) detector.examine(image, running_);
      examined = true;
      // Counted once the frame was examined: a stop after this keeps its pixels.
      if (multiFrame) emit signal_remaining_frame(imageSaver_->remainingCount(), false);
    }
    if (!examined) QThread::usleep(500);  // the next frame has not arrived yet
  }
  results = detector.lists();
  if (multiFrame) imageSaver_->returnQueue();
  emit signal_remaining_frame(0, results.overflow);
  running_ = false;
  emit signal_thread_exit();
}
