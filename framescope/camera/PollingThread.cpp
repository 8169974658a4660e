/*
 * Walks the feature list about every 10 ms and signals the position of each feature whose interval
 * has passed.
 */
#include "PollingThread.h"

#include "ViewerGlobals.h"

void PollingThread::stopPolling(bool clear) {
  running_ = 0;
  // The loop walks the list without a lock, so the list may be cleared only after the thread has
  // ended.
  waitWithEvents([this] { return !isRunning(); });
  if (clear) features_.clear();
}

void PollingThread::work() {
  QElapsedTimer elapsed;
  elapsed.start();
  qint64 origin = 0;
  auto now = [&] { return clock_ ? clock_() : elapsed.elapsed(); };
  if (!clock_) origin = now();  // a given clock starts at 0 itself
  for (ZunPollingRecord& r : features_) r.lastTime = 0;
  while (running_ == 1) {
    if (now() - origin > 3600000) {
      if (!clock_) origin = now();  // a given clock starts at 0 itself
      for (ZunPollingRecord& r : features_) r.lastTime = 0;
    }
    if (g_pollingEnabled) {
      const qint64 t = now() - origin;
      for (int i = 0; i < features_.size() && running_ == 1; ++i) {
        ZunPollingRecord& r = features_[i];
        // The interval must be exceeded: with 1000 ms and a last signal at 5000, the next comes
        // from 5000 + 1001 = 6001 on.
        if (r.pollingTime < t - r.lastTime) {
          r.lastTime = static_cast<int32_t>(t);
          r.pending = true;
          emit signal_update_polling(i);
        }
      }
    }
    QThread::msleep(10);
  }
}
