// The statistics frame queue: while armed for n frames, the frame callback's
// frames are copied in until n are waiting; the multi-frame bad-pixel run
// takes them out oldest first. Stopping the grab disarms it and wakes the
// taker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "frame_view.h"

namespace analysis {

struct QueuedFrame {
  int width = 0, height = 0, channels = 0, bits = 8;
  std::vector<uint8_t> pixels;  // rows without padding
  FrameView view() const { return PackedView(pixels.data(), width, height, channels, bits); }
};

class StatisticsFrameQueue {
 public:
  void Arm(int frames);
  // Copies the frame in while armed and fewer than the frames still wanted
  // are waiting; false when it was not taken (or memory ran out).
  bool Offer(const FrameView& frame);
  // Waits at most timeoutMs for a frame; counts it off the frames wanted.
  bool Take(QueuedFrame& out, int timeoutMs);
  void Stop();
  bool active() const;
  int remaining() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable event_;
  std::deque<QueuedFrame> frames_;
  int remaining_ = 0;
  bool active_ = false;
};

}  // namespace analysis
