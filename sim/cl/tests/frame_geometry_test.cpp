// The board's frames at the geometry the host programs into its registers:
// each frame starts at a camera frame start and holds the programmed lines of
// the programmed line, taken from the camera's lines (cropped, or padded with
// zeros), one board frame per camera frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/cl/board.h"

namespace {

constexpr uint32_t kBlock = 0x100000, kHeader = 0x80, kBlocks = 4;

// Byte i of camera frame n, from the camera's definition: the first four
// bytes of every 1 MiB hold n (little-endian), every other byte is
// (i + i / 1 MiB) mod 256.
uint8_t CameraByte(uint32_t n, uint64_t i) {
  if (i % kBlock < 4) return static_cast<uint8_t>(n >> (8 * (i % kBlock)));
  return static_cast<uint8_t>(i + i / kBlock);
}

struct Geometry {
  const char* name;
  uint32_t pixelBytes;     // of the camera
  uint32_t lineWord;       // register 40, 0 for never programmed
  uint32_t formatWord;     // register 48
  uint32_t roiWord;        // register 260
  uint32_t lines;          // programmed through registers 44 and 72, 0 for never
  uint64_t start, bytes;   // expected: camera line bytes skipped, line bytes taken
};

TEST(ClFrameGeometry, FramesAreCutFromTheCameraLines) {
  constexpr uint32_t kWidth = 256, kHeight = 64;
  const Geometry cases[] = {
      {"unprogrammed", 1, 0, 0, 0, 0, 0, 256},
      {"camera size", 1, 256, 1, 0, 64, 0, 256},
      {"narrower", 1, 128, 1, 0, 64, 0, 128},
      {"wider", 1, 512, 1, 0, 64, 0, 512},
      {"shorter", 1, 256, 1, 0, 32, 0, 256},
      {"taller", 1, 256, 1, 0, 128, 0, 256},
      {"region at 64", 1, 64 + 128, 1, 64, 64, 64, 128},
      {"region past the line", 1, 512, 1, 384, 64, 384, 128},
      // Colour of three bytes over one tap (format code 3).
      {"colour narrower", 3, 128, 3, 0, 64, 0, 384},
      // Four channels over one tap: the line word counts four per pixel.
      {"four channels", 4, 4 * 128, 4, 4 * 16, 64, 64, 448},
  };
  for (const Geometry& g : cases) {
    SCOPED_TRACE(g.name);
    sim::cl::BoardConfig config;
    config.camera[0] = {kWidth, kHeight, g.pixelBytes, 1, 500.0, 85.0};
    config.flashFile.clear();
    sim::cl::Board board(config);
    std::vector<std::vector<uint8_t>> memory(kBlocks, std::vector<uint8_t>(kBlock + kHeader));
    kernel::RegisterWindow& w = *board.Resources()[2].window;  // port 0
    w.Write32(0x18, 1);
    for (auto& m : memory) {
      const uint64_t bus = board.Dma().Map(m.data(), m.size());
      w.Write32(0x1C, static_cast<uint32_t>(bus >> 32));
      w.Write32(0x20, static_cast<uint32_t>(bus));
    }
    if (g.lineWord) {
      w.Write32(0x28, g.lineWord);
      w.Write32(0x30, g.formatWord);
      w.Write32(0x104, g.roiWord);
    }
    if (g.lines) {
      w.Write32(0x2C, 16);                         // unit height
      w.Write32(0x48, g.lines / 16);               // units, no remainder
    }
    w.Write32(0x08, 9);
    w.Write32(0x34, 1);
    // Four frames fill the four blocks; the ring is full afterwards.
    ASSERT_TRUE(board.WaitFrames(0, kBlocks, 10000));
    w.Write32(0x34, 0);
    board.SetStalled(true);

    const uint64_t cameraLine = uint64_t{kWidth} * g.pixelBytes;
    const uint32_t lines = g.lines ? g.lines : kHeight;
    for (uint32_t b = 0; b < kBlocks; ++b) {
      const uint8_t* data = memory[b].data();
      uint32_t length;
      std::memcpy(&length, data + kBlock + 4, 4);
      EXPECT_EQ(length, g.bytes * lines) << "block " << b;
      if (length != g.bytes * lines) continue;
      // One board frame per camera frame: block b holds camera frame b.
      size_t wrong = 0;
      for (uint32_t y = 0; y < lines; ++y)
        for (uint64_t x = 0; x < g.bytes; ++x) {
          const uint64_t cx = g.start + x;
          const uint8_t want = y < kHeight && cx < cameraLine ? CameraByte(b, y * cameraLine + cx) : 0;
          wrong += data[y * g.bytes + x] != want;
        }
      EXPECT_EQ(wrong, 0u) << "block " << b;
    }
  }
}

}  // namespace
