// The main frame's notice of a processed frame to its analysis windows: the
// ROI bad-pixel search takes the frame once more while the ROI statistics
// are shown beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "analysis_windows.h"

namespace grabstudio {
namespace {

using namespace mfc;

// A host without a frame that counts the frame-lock takings of the window
// thread: the ROI bad-pixel search takes it once for each frame it is told of.
class CountingHost : public AnalysisHost {
 public:
  std::mutex& FrameLock() override {
    if (std::this_thread::get_id() == windowThread) ++windowTakings;
    return lock;
  }
  ImageBuffer* RawFrame() override { return nullptr; }
  int BufferBits() override { return 8; }
  void OutputMessage(const std::string&) override {}
  std::mutex lock;
  const std::thread::id windowThread = std::this_thread::get_id();
  std::atomic<int> windowTakings{0};
};

void Settle() {
  for (int i = 0; i < 20; ++i) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(FrameNotices, RoiBadPixelHearsOfEachFrameTwiceBesideTheRoiStatistics) {
  CountingHost host;
  PixelCaptureSettings capture;
  LengthSettings lengths;
  AnalysisToolWindows windows;
  ASSERT_TRUE(windows.Create(nullptr, &host, &capture, &lengths, [] {}));
  windows.roiBadPixels.Open();
  Settle();
  struct Step {
    const char* shown;
    int takings;
  } steps[] = {{"ROI bad pixel alone", 1}, {"with ROI statistics", 2}};
  for (const Step& step : steps) {
    if (step.takings == 2) {
      windows.roiStatistics.Open();
      Settle();
    }
    host.windowTakings = 0;
    windows.NotifyNewFrame();
    Settle();
    EXPECT_EQ(host.windowTakings, step.takings) << step.shown;
  }
  windows.roiStatistics.SendMessage(WM_CLOSE);
  windows.roiBadPixels.SendMessage(WM_CLOSE);
}

}  // namespace
}  // namespace grabstudio
