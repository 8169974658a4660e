// A QThread whose end reaches its owner through an order the thread sanitizer
// sees. Qt hands a thread's end over (wait(), isRunning(), isFinished()) under
// its own futex-based locks, which the sanitizer does not see: an owner that
// reads or frees what the thread wrote, once the thread has ended, would look
// unsynchronised to it. Subclasses implement work() in place of run(); the
// owner's wait(), isRunning() and isFinished() here (they hide QThread's, so
// call them on the subclass, not through a QThread pointer) acquire what the
// thread released when its work() returned.
#pragma once

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

class HandOverThread : public QThread {
 public:
  using QThread::QThread;

  bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) {
    return QThread::wait(deadline) && takeOver();
  }
  bool wait(unsigned long ms) { return wait(QDeadlineTimer(ms)); }
  bool isRunning() const { return QThread::isRunning() || !takeOver(); }
  bool isFinished() const { return QThread::isFinished() && takeOver(); }

 protected:
  virtual void work() = 0;

 private:
  void run() final {
    work();
    ends_.fetch_add(1, std::memory_order_release);
  }
  // Always true, for the expressions above.
  bool takeOver() const {
    static_cast<void>(ends_.load(std::memory_order_acquire));
    return true;
  }

  std::atomic<unsigned> ends_{0};
};
