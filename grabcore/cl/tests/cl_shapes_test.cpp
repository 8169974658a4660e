// Grabs through libGrabcore.so on a simulated board whose frames (2048 x
// 1024, 2 MiB) span more than one kernel block, as area scan, as line scan
// and as line scan with two lights: every delivered frame holds the camera's
// frame byte for byte (with lights, the lines of light s fill section s of
// the buffer, in the order the camera sent them).
#include <cstring>

#include "cl_sim_env.h"

using namespace cltest;

namespace {

constexpr uint32_t kWidth = 2048, kHeight = 1024;

struct Shape {
  const char* name;
  int scanType;  // 1 area scan, 0 line scan
  int lights;
};

class ClShapes : public ::testing::TestWithParam<Shape> {
 protected:
  static void SetUpTestSuite() { UseBoards("cl_shapes.sim"); }
};

struct Frames {
  VORN_BOARD_HANDLE board = nullptr;
  int lights = 1;
  std::mutex mutex;
  std::vector<int64_t> counters;  // -1: the buffer is not the camera's frame
  static void OnFrame(void* context) {
    auto* f = static_cast<Frames*>(context);
    int index = -1;
    void* address = nullptr;
    int64_t counter = -2;
    if (VornGetInfo(f->board, 0x10000077u, &index) && VornGetBufferAddress(f->board, index, &address)) {
      // Lines back in camera order: line j of section s is camera line j * L + s.
      const auto* buffer = static_cast<const uint8_t*>(address);
      const uint32_t L = static_cast<uint32_t>(f->lights), perLight = kHeight / L;
      std::vector<uint8_t> frame(size_t{kWidth} * kHeight);
      for (uint32_t s = 0; s < L; ++s)
        for (uint32_t j = 0; j < perLight; ++j)
          std::memcpy(&frame[size_t{j * L + s} * kWidth], buffer + (size_t{s} * perLight + j) * kWidth, kWidth);
      counter = sim::cl::CheckFrame(frame.data(), frame.size());
    }
    std::lock_guard l(f->mutex);
    f->counters.push_back(counter);
  }
};

TEST_P(ClShapes, FramesArriveByteExact) {
  const Shape& shape = GetParam();
  VORN_BOARD_HANDLE h = VornOpen(kCameraLink, 0);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  const std::pair<unsigned, int> settings[] = {
      {VRN_IMAGE_TYPE, 0},         {VRN_DATA_FORMAT, 8},          {VRN_IMAGE_WIDTH, kWidth},
      {VRN_IMAGE_HEIGHT, kHeight}, {VRN_SCAN_TYPE, shape.scanType}, {VRN_MULTIPLE_LIGHT_COUNT, shape.lights},
      {VRN_FRAME_BUFFER_COUNT, 4}};
  for (auto [id, value] : settings) ASSERT_TRUE(VornSetInfo(h, id, value)) << std::hex << id;
  Frames frames;
  frames.board = h;
  frames.lights = shape.lights;
  ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_FRAME_READY, Frames::OnFrame, &frames));
  ASSERT_TRUE(VornStartGrab(h, 4));
  WaitFor([&] {
    std::lock_guard l(frames.mutex);
    return frames.counters.size() >= 4;
  });
  EXPECT_TRUE(VornClose(h));
  std::lock_guard l(frames.mutex);
  ASSERT_EQ(frames.counters.size(), 4u);
  for (size_t i = 0; i < frames.counters.size(); ++i) {
    ASSERT_GE(frames.counters[i], 0) << "frame " << i << " is not the camera's";
    if (i) { EXPECT_EQ(frames.counters[i], frames.counters[i - 1] + 1) << i; }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClShapes,
                         testing::Values(Shape{"AreaScan", 1, 1}, Shape{"LineScan", 0, 1},
                                         Shape{"LineScanTwoLights", 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
