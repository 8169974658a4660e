// The current frame the acquisition side publishes: geometry and a pixel
// block of packed rows (channels in blue-green-red(-fourth) order, 16-bit
// channels low byte first), guarded by the frame lock.
#pragma once

#include <QReadWriteLock>
#include <cstdint>
#include <vector>

struct ImageBuffer {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitDepth = 8;  // bits per channel: 8 or 16
  int32_t channels = 1;  // 1, 3 or 4
  int32_t rowStep = 0;   // bytes per row
  std::vector<uint8_t> pixels;
};

// Null until the acquisition side has a frame; written under frameLock.
extern ImageBuffer* currentFrame;
extern QReadWriteLock frameLock;
