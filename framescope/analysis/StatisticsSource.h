// Where a statistics worker finds its frame: the main window's statistics
// copy of the current frame and its lock, refreshed by `refresh`, which the
// worker calls while it holds frameLock for reading. An empty source makes
// the worker keep a plain copy of the current frame of its own.
#pragma once

#include <QReadWriteLock>
#include <functional>

#include "ImageBuffer.h"

struct StatisticsSource {
  std::function<void()> refresh;
  const ImageBuffer* frame = nullptr;
  QReadWriteLock* lock = nullptr;
};

// The worker's own copy when the source is empty.
class OwnStatisticsCopy {
 public:
  StatisticsSource source() {
    return {[this] {
              QWriteLocker hold(&lock_);
              // No current frame, or one that cannot be copied: the copy is empty.
              if (!currentFrame || !cloneImageBuffer(*currentFrame, copy_)) copy_.release();
            },
            &copy_, &lock_};
  }
  // Frees the copy while its worker is stopped; the next refresh rebuilds it.
  void release() {
    QWriteLocker hold(&lock_);
    copy_.release();
  }

 private:
  ImageBuffer copy_;
  QReadWriteLock lock_;
};
