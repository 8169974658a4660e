// Frames of the simulated boards of every family as a program grabs them
// through the library: at the camera's size every buffer holds one whole
// camera frame, at another size the camera frame cut to it (cropped, or
// padded with zeros), and the buffers hold consecutive camera frames (the
// board fills one buffer per camera frame, so it grabs at the camera's rate).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "family_boards.h"

namespace {

constexpr uint32_t kCameraWidth = 256, kCameraHeight = 64;  // frames.sim
constexpr int kBuffers = 4, kFrames = 3;

// Byte i of camera frame n, from each camera's definition.
// Camera Link: the first four bytes of every 1 MiB hold n (little-endian),
// every other byte is (i + i / 1 MiB) mod 256.
uint8_t CameraLinkByte(uint64_t n, uint64_t i) {
  constexpr uint64_t kMiB = 1 << 20;
  if (i % kMiB < 4) return static_cast<uint8_t>(n >> (8 * (i % kMiB)));
  return static_cast<uint8_t>(i + i / kMiB);
}
// CoaXPress and 10-GigE Vision: n in the first eight bytes (little-endian),
// every other byte is 7 i + 13 (i / 4096) + 1 mod 256.
uint8_t PatternByte(uint64_t n, uint64_t i) {
  if (i < 8) return static_cast<uint8_t>(n >> (8 * i));
  return static_cast<uint8_t>(i * 7 + (i >> 12) * 13 + 1);
}

struct Family {
  const char* name;
  const char* boardNamePrefix;
  uint8_t (*cameraByte)(uint64_t frame, uint64_t offset);
  uint64_t counterBytes;  // the frame counter at the start of the frame
  bool regionOffset;      // the board takes VRN_IMAGE_ROI_X
};

const Family kFamilies[] = {{"CameraLink", "CL PCIe Frame Grabber", CameraLinkByte, 4, true},
                            {"CoaXPress", "CoaXPress Frame Grabber", PatternByte, 8, false},
                            {"TenGigEVision", "10GigEVision Frame Grabber", PatternByte, 8, false}};

int LastStatus() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  return e.status;
}

class BoardFrames : public ::testing::TestWithParam<Family> {};

TEST_P(BoardFrames, EveryBufferIsOneCameraFrameCutToTheImageSize) {
  const Family& family = GetParam();
  const int index = familyboards::IndexOf(family.boardNamePrefix);
  ASSERT_GE(index, 0);
  // The region's offset (Camera Link only) moves the image within the
  // camera line; the frame counter then lies outside it.
  const struct {
    int width, height, roi;
  } cases[] = {{256, 64, 0}, {128, 64, 0}, {512, 64, 0}, {256, 32, 0}, {256, 128, 0}, {128, 64, 64}};
  for (const auto& c : cases) {
    if (c.roi && !family.regionOffset) continue;
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " from " << c.roi);
    VORN_BOARD_HANDLE h = VornOpen(VORN_BOARD_TYPE_OPENABLE, static_cast<unsigned>(index));
    ASSERT_NE(h, VORN_INVALID_HANDLE) << LastStatus();
    const struct {
      unsigned id;
      int value;
    } settings[] = {{VRN_IMAGE_TYPE, 0},         {VRN_DATA_FORMAT, 8},
                    {VRN_IMAGE_WIDTH, c.width},   {VRN_IMAGE_HEIGHT, c.height},
                    {0x1000000Eu, 0},  // the start returns after the counted grab
                    {VRN_FRAME_BUFFER_COUNT, kBuffers}};
    for (const auto& s : settings) ASSERT_TRUE(VornSetInfo(h, s.id, s.value)) << std::hex << s.id << " " << LastStatus();
    if (family.regionOffset) { ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_ROI_X, c.roi)) << LastStatus(); }
    ASSERT_TRUE(VornStartGrab(h, kFrames)) << LastStatus();
    uint64_t first = 0;
    for (int b = 0; b < kFrames; ++b) {
      void* address = nullptr;
      ASSERT_TRUE(VornGetBufferAddress(h, b, &address));
      const auto* data = static_cast<const uint8_t*>(address);
      uint64_t counter = 0;
      std::memcpy(&counter, data, family.counterBytes);
      if (b == 0) first = counter;
      if (!c.roi) { EXPECT_EQ(counter, first + b) << "buffer " << b << " holds the next camera frame"; }
      size_t wrong = 0;
      for (uint64_t y = 0; y < uint64_t(c.height); ++y)
        for (uint64_t x = 0; x < uint64_t(c.width); ++x) {
          const uint64_t cx = x + uint64_t(c.roi);
          const uint8_t want =
              y < kCameraHeight && cx < kCameraWidth ? family.cameraByte(counter, y * kCameraWidth + cx) : 0;
          wrong += data[y * c.width + x] != want;
        }
      EXPECT_EQ(wrong, 0u) << "buffer " << b;
    }
    EXPECT_TRUE(VornClose(h));
  }
}

INSTANTIATE_TEST_SUITE_P(SimulatedBoards, BoardFrames, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
