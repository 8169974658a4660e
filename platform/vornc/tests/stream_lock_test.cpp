// Stream start and stop evaluate the camera's features, so they take the
// device's feature lock like every other feature access: while another
// thread holds it they wait, and a feature reader running beside starts and
// stops races with none of them (the sanitizer build checks the lock order).
#include "fake_camera.h"

#include <atomic>
#include <thread>
#include <vector>

#include "internal.h"

namespace {

constexpr uint32_t kMono8 = 0x00080801;

class StreamLock : public vornctest::FakeCameraTest {
 protected:
  void SetUp() override {
    vornctest::FakeCameraTest::SetUp();
    if (HasFatalFailure()) return;
    int64_t width = 0, height = 0;
    ASSERT_EQ(ZunDevGetInt64(device_, "Width", &width), 0);
    ASSERT_EQ(ZunDevGetInt64(device_, "Height", &height), 0);
    for (auto& b : buffers_) ASSERT_EQ(ZunBufferNew(width, height, kMono8, &b), 0);
    ASSERT_EQ(ZunDevAllocStream(device_, 0, buffers_[0], &stream_), 0);
    for (size_t i = 1; i < buffers_.size(); ++i) ASSERT_EQ(ZunStreamAddBuffer(stream_, buffers_[i]), 0);
  }
  void TearDown() override {
    if (stream_) { EXPECT_EQ(ZunDevFreeStream(stream_), 0); }
    for (ZUN_BUFFER b : buffers_)
      if (b) ZunBufferFree(b);
    vornctest::FakeCameraTest::TearDown();
  }
  // Runs `call` on a thread of its own while this thread holds the device's
  // lock; true when the call was still waiting when the lock was let go.
  bool WaitsForTheLock(ZUN_STATUS (*call)(ZUN_STREAM, uint32_t), uint32_t arg) {
    std::atomic<bool> returned{false};
    std::thread other;
    {
      const auto hold = vornc::Hold(*device_);
      other = std::thread([&] {
        EXPECT_EQ(call(stream_, arg), 0);
        returned = true;
      });
      // Long enough for an unlocked call to end; a locked one waits regardless.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (returned) {
        other.join();
        return false;
      }
    }
    other.join();
    return true;
  }
  std::vector<ZUN_BUFFER> buffers_ = std::vector<ZUN_BUFFER>(3);
  ZUN_STREAM stream_ = nullptr;
};

TEST_F(StreamLock, StartAndStopWaitWhileAFeatureIsEvaluated) {
  EXPECT_TRUE(WaitsForTheLock([](ZUN_STREAM s, uint32_t n) { return ZunStreamStart(s, n); }, 0xFFFFFFFF)) << "start";
  EXPECT_TRUE(WaitsForTheLock([](ZUN_STREAM s, uint32_t) { return ZunStreamStop(s); }, 0)) << "stop";
}

TEST_F(StreamLock, StartsAndStopsBesideAFeatureReader) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      int64_t gain = 0;
      EXPECT_EQ(ZunDevGetInt64(device_, "GainRaw", &gain), 0);
    }
  });
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(ZunStreamStart(stream_, 0xFFFFFFFF), 0) << i;
    ASSERT_EQ(ZunStreamStop(stream_), 0) << i;
  }
  done = true;
  reader.join();
}

}  // namespace
