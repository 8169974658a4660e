/*
 * Copies a frame, or one plane of it, into the shared statisticsFrame while holding its write
 * lock, so a reader with the read lock sees a finished copy. The buffer is shaped first and then
 * filled row by row.
 */
#include "StatisticsFrame.h"

#include <cstring>

#include "MainWndCanvas.h"

ImageBuffer statisticsFrame;
QReadWriteLock statisticsFrameLock;

namespace {

// Keeps the pixel block when the geometry is unchanged.
bool shape(ImageBuffer& b, int width, int height, int depth, int channels) {
  if (!b.isEmpty() && b.width == width && b.height == height && b.depth == depth && b.channels == channels) return true;
  return b.tryCreate(width, height, depth, channels);
}

// T must match the sample size: uint16_t above 8 bits, otherwise uint8_t. With dx = 1 and dy = 0,
// output pixel (3, 2) comes from input column 7 of row 4. Halving rounds down, so an odd last
// column or row is left out.
template <typename T>
void extractPlane(const ImageBuffer& in, ImageBuffer& out, int dx, int dy) {
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const T*>(in.data + static_cast<size_t>(2 * y + dy) * in.step);
    auto* dst = reinterpret_cast<T*>(out.data + static_cast<size_t>(y) * out.step);
    for (int x = 0; x < out.width; ++x) dst[x] = row[2 * x + dx];
  }
}

}  // namespace

void copyFrameForStatistics(const ImageBuffer* frame, int bayerCode, int viewMode) {
  // Without a frame the previous copy stays as it is.
  if (!frame || frame->isEmpty()) return;
  QWriteLocker lock(&statisticsFrameLock);
  if (frame->channels == 1 && bayerCode != 0 && viewMode >= 1 && viewMode <= 4) {
    if (!shape(statisticsFrame, frame->width / 2, frame->height / 2, frame->depth, 1)) return;
    // The plane the view shows: its sample's place in each 2 x 2 cell.
    const FramePixel cell = framePixelOf(viewMode, true, 0, 0);
    const int dx = cell.x, dy = cell.y;
    if (frame->depth > 8)
      extractPlane<uint16_t>(*frame, statisticsFrame, dx, dy);
    else
      extractPlane<uint8_t>(*frame, statisticsFrame, dx, dy);
    return;
  }
  if (!shape(statisticsFrame, frame->width, frame->height, frame->depth, frame->channels)) return;
  const size_t rowBytes = static_cast<size_t>(statisticsFrame.step);
  // Each image has its own step; copying the smaller one keeps memcpy inside both rows.
  for (int y = 0; y < frame->height; ++y)
    std::memcpy(statisticsFrame.data + y * rowBytes, frame->data + static_cast<size_t>(y) * frame->step,
                std::min<size_t>(rowBytes, static_cast<size_t>(frame->step)));
}
