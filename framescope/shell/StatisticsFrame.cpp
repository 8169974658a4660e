#include "StatisticsFrame.h"

#include <cstring>

ImageBuffer statisticsFrame;
QReadWriteLock statisticsFrameLock;

namespace {

// Keeps the pixel block when the geometry is unchanged.
void shape(ImageBuffer& b, int width, int height, int depth, int channels) {
  b.width = width;
  b.height = height;
  b.bitDepth = depth;
  b.channels = channels;
  b.rowStep = width * channels * (depth > 8 ? 2 : 1);
  b.pixels.resize(static_cast<size_t>(b.rowStep) * height);
}

template <typename T>
void extractPlane(const ImageBuffer& in, ImageBuffer& out, int dx, int dy) {
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const T*>(in.pixels.data() + static_cast<size_t>(2 * y + dy) * in.rowStep);
    auto* dst = reinterpret_cast<T*>(out.pixels.data() + static_cast<size_t>(y) * out.rowStep);
    for (int x = 0; x < out.width; ++x) dst[x] = row[2 * x + dx];
  }
}

}  // namespace

void copyFrameForStatistics(const ImageBuffer* frame, int bayerCode, int viewMode) {
  if (!frame || frame->pixels.empty()) return;
  QWriteLocker lock(&statisticsFrameLock);
  if (frame->channels == 1 && bayerCode != 0 && viewMode >= 1 && viewMode <= 4) {
    shape(statisticsFrame, frame->width / 2, frame->height / 2, frame->bitDepth, 1);
    // Position of the plane's sample in each 2 x 2 cell, by view mode.
    static const int kOffsets[5][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 0}, {1, 1}};
    const int dx = kOffsets[viewMode][0], dy = kOffsets[viewMode][1];
    if (frame->bitDepth > 8)
      extractPlane<uint16_t>(*frame, statisticsFrame, dx, dy);
    else
      extractPlane<uint8_t>(*frame, statisticsFrame, dx, dy);
    return;
  }
  shape(statisticsFrame, frame->width, frame->height, frame->bitDepth, frame->channels);
  const size_t rowBytes = static_cast<size_t>(statisticsFrame.rowStep);
  for (int y = 0; y < frame->height; ++y)
    std::memcpy(statisticsFrame.pixels.data() + y * rowBytes, frame->pixels.data() + static_cast<size_t>(y) * frame->rowStep,
                std::min<size_t>(rowBytes, static_cast<size_t>(frame->rowStep)));
}
