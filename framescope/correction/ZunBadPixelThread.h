// Runs the bad-pixel detection on a thread of its own: on the latest frame
// once, or on the next frames of the acquisition, taken from the image
// saver's queue, which the detection borrows for the length of a run.
#pragma once

#include <QThread>
#include <atomic>

#include "BadPixelDetection.h"

class ZunImageSaverThread;

class ZunBadPixelThread : public QThread {
  Q_OBJECT
 public:
  explicit ZunBadPixelThread(ZunImageSaverThread* saver, QObject* parent = nullptr);
  ~ZunBadPixelThread() override;

  void startDetection(bool singleFrameOnly);
  void stopDetection();
  // The saver whose queue multi-frame runs borrow (none: the latest frame only);
  // changed only between runs.
  void setImageSaver(ZunImageSaverThread* saver) { imageSaver_ = saver; }

  // Set by the window before a run: clusters, channels, frames, rectangle,
  // range mode and bounds, and the geometry of the acquisition's image.
  BadPixelRequest request;
  int32_t depth = 8;
  int32_t channels = 1;

  // The three lists of the last run, for the window's handler of
  // signal_thread_exit (written before it is emitted).
  BadPixelLists results;

 signals:
  void signal_remaining_frame(int remaining, bool bOutMax);
  void signal_thread_exit();

 protected:
  void run() override;

 private:
  ZunImageSaverThread* imageSaver_;
  std::atomic<bool> running_{false};
  std::atomic<bool> singleFrame_{false};
};
