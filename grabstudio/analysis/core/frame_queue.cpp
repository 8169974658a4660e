/*
 * Hands copied frames from an offering thread to a taking one, all state guarded by one mutex. Arm
 * sets how many frames are wanted, Offer appends a copy, Take removes the oldest and counts it
 * off, and Stop empties the queue and wakes a waiting Take.
 */
#include "frame_queue.h"

#include <chrono>
#include <cstring>
#include <new>

namespace analysis {

void StatisticsFrameQueue::Arm(int frames) {
  std::lock_guard<std::mutex> hold(lock_);
  frames_.clear();
  remaining_ = frames;
  active_ = frames > 0;
}

bool StatisticsFrameQueue::Offer(const FrameView& f) {
  if (!f.present()) return false;
  {
    // Refuses before the copy is paid for; the lock is then released so that copying does not hold
    // up Take.
    std::lock_guard<std::mutex> hold(lock_);
    if (!active_ || remaining_ <= 0 || static_cast<int>(frames_.size()) >= remaining_) return false;
  }
  QueuedFrame q;
  q.width = f.width;
  q.height = f.height;
  q.channels = f.channels;
  q.bits = f.bits;
  const size_t rowBytes = static_cast<size_t>(f.width) * f.channels * f.sampleBytes();
  try {
    q.pixels.resize(rowBytes * f.height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < f.height; ++y) memcpy(q.pixels.data() + rowBytes * y, f.row(y), rowBytes);
  {
    // Stop or another Offer may have run during the copy, so the state is tested again. Armed for
    // 3 with one taken, two may wait and a third is refused.
    std::lock_guard<std::mutex> hold(lock_);
    if (!active_ || static_cast<int>(frames_.size()) >= remaining_) return false;
    frames_.push_back(std::move(q));
  }
  event_.notify_all();
  return true;
}

bool StatisticsFrameQueue::Take(QueuedFrame& out, int timeoutMs) {
  std::unique_lock<std::mutex> hold(lock_);
  event_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return !frames_.empty() || !active_; });
  if (frames_.empty() || remaining_ <= 0) return false;
  out = std::move(frames_.front());
  frames_.pop_front();
  --remaining_;
  return true;
}

void StatisticsFrameQueue::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    remaining_ = 0;
    active_ = false;
    frames_.clear();
  }
  event_.notify_all();
}

bool StatisticsFrameQueue::active() const {
  std::lock_guard<std::mutex> hold(lock_);
  // active_ stays set after the last Take, so the count must be tested too.
  return active_ && remaining_ > 0;
}

int StatisticsFrameQueue::remaining() const {
  std::lock_guard<std::mutex> hold(lock_);
  return remaining_;
}

}  // namespace analysis
