// The pipeline's worker threads: standard threads, so the thread checker sees
// them start and end (Qt's own thread class synchronises in code it does not
// instrument). Stop loops poll isRunning() while the GUI keeps its events
// flowing, then join().
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { join(); }

  void start(std::function<void()> body) {
    join();
    finished_ = false;
    thread_ = std::thread([this, body = std::move(body)] {
      body();
      finished_ = true;
    });
  }
  bool isRunning() const { return thread_.joinable() && !finished_; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> finished_{false};
};
