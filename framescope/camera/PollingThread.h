// Asks the property thread to re-read every feature whose polling time has
// passed; polling as a whole follows the "PollingTime" setting.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <atomic>
#include <functional>

#include "HandOverThread.h"
#include "PropertyThread.h"

class PollingThread : public HandOverThread {
  Q_OBJECT

 public:
  explicit PollingThread(QObject* parent = nullptr) : HandOverThread(parent) {}
  ~PollingThread() override { stopPolling(false); }

  // Marks the thread running before it starts, so a stop right after the
  // start is never overwritten by the new thread.
  void startPolling() {
    running_ = 1;
    start(QThread::InheritPriority);
  }
  void stopPolling(bool clear);
  void clearFeatures() { features_.clear(); }
  void addFeature(const ZunPollingRecord& record) { features_.append(record); }
  int featureCount() const { return features_.size(); }
  // The millisecond clock, counting from 0 at the start; tests give one of their own.
  void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

 signals:
  void signal_update_polling(int polling);

 protected:
  void work() override;

 private:
  QList<ZunPollingRecord> features_;
  std::atomic<int> running_{0};
  std::function<qint64()> clock_;
};
