/*
 * Owns the pixel memory behind the viewer's image records and the lock around the displayed one.
 * Checked and unchecked creation both end in build, which sizes the block, replaces it when the
 * byte count changes and lays a new matrix header over it, so header and block always change
 * together. The copy and read helpers turn empty records away before touching pixels. None of them
 * takes frameLock, so code working on currentFrame holds a FrameLocker around the calls.
 */
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>

#include "ImageProcessing.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define FRAME_LOCK_ACQUIRED() __tsan_acquire(&frameLock)
#define FRAME_LOCK_RELEASING() __tsan_release(&frameLock)
#else
#define FRAME_LOCK_ACQUIRED()
#define FRAME_LOCK_RELEASING()
#endif

ImageBuffer* currentFrame = nullptr;
QReadWriteLock frameLock;

// Takes the lock again in the mode chosen at construction. Call it only after unlock(): frameLock
// is not recursive, so a second write lock on the same thread would wait for itself.
void FrameLocker::relock() {
  if (mode_ == kRead)
    frameLock.lockForRead();
  else
    frameLock.lockForWrite();
  FRAME_LOCK_ACQUIRED();
  held_ = true;
}

// The sanitizer note comes before the real unlock, since afterwards another thread may already
// hold the lock. Clearing held_ keeps the destructor from unlocking twice.
void FrameLocker::unlock() {
  FRAME_LOCK_RELEASING();
  frameLock.unlock();
  held_ = false;
}

namespace {

int matType(int depth, int channels) { return CV_MAKETYPE(depth == 16 ? CV_16U : CV_8U, channels); }

}  // namespace

// An unchanged geometry returns at once and keeps the pixels; any other successful call overwrites
// them with 3, even when the block is reused. The fields are assigned last, so a failed checked
// call leaves the old image intact.
bool ImageBuffer::build(int w, int h, int d, int c, bool checked) {
  if (header && width == w && height == h && depth == d && channels == c) return true;
  // In 64 bits: a geometry whose size the record cannot hold is refused like
  // memory that is not there.
  const uint64_t wide = w < 0 || h < 0 || c < 0 || d < 0
                            ? UINT64_MAX
                            : uint64_t(d / 8) * uint64_t(w) * uint64_t(c) * uint64_t(h);
  // For example, 65536 x 65536 at 8 bits and one channel needs 4294967296 bytes, one more than
  // byteSize can hold.
  if (wide > UINT32_MAX) {
    if (!checked) release();
    return false;
  }
  const auto size = static_cast<uint32_t>(wide);
  if (size != byteSize || !block) {
    // One byte is requested for a zero size because malloc(0) may return null, which would read as
    // a failure here.
    uint8_t* fresh = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!fresh) {
      if (checked) return false;
      std::free(block);
      block = nullptr;
      release();
      return false;
    }
    std::free(block);
    block = fresh;
  }
  byteSize = size;
  std::memset(block, 3, size);
  delete header;
  header = new ImageHeader;
  const int rowBytes = (d / 8) * w * c;
  header->image = cv::Mat(h, w, matType(d, c), block, static_cast<size_t>(rowBytes));
  large = byteSize > 2147483647u;
  data = block;
  width = w;
  height = h;
  depth = d;
  channels = c;
  step = rowBytes;
  return true;
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  if (this == &other) return *this;
  release();
  data = other.data, large = other.large, byteSize = other.byteSize;
  width = other.width, height = other.height, depth = other.depth, channels = other.channels;
  step = other.step, header = other.header, block = other.block;
  // Both pointers are cleared before release(), which would otherwise free the block this record
  // has just taken over.
  other.header = nullptr, other.block = nullptr;
  other.release();
  return *this;
}

void ImageBuffer::create(int w, int h, int d, int c) { build(w, h, d, c, false); }

bool cloneImageBuffer(const ImageBuffer& source, ImageBuffer& destination) {
  if (&source == &destination) return true;
  if (source.isEmpty()) {
    destination.release();
    return true;
  }
  if (!destination.tryCreate(source.width, source.height, source.depth, source.channels)) return false;
  std::memcpy(destination.data, source.data, source.byteSize);
  return true;
}

bool ImageBuffer::tryCreate(int w, int h, int d, int c) { return build(w, h, d, c, true); }

void ImageBuffer::release() {
  delete header;
  std::free(block);
  header = nullptr;
  block = nullptr;
  data = nullptr;
  large = false;
  byteSize = 0;
  width = height = depth = channels = step = 0;
}

bool createImageBuffer(ImageBuffer*& image, int width, int height, int depth, int channels,
                       bool checked) {
  if (!image) image = new ImageBuffer;
  if (checked) return image->tryCreate(width, height, depth, channels);
  image->create(width, height, depth, channels);
  return !image->isEmpty();
}

bool isImageBufferEmpty(const ImageBuffer* image) { return !image || image->isEmpty(); }

void releaseImageBuffer(ImageBuffer*& image) {
  delete image;
  image = nullptr;
}

void copyImageBuffer(const ImageBuffer* source, ImageBuffer* destination) {
  if (isImageBufferEmpty(source) || isImageBufferEmpty(destination)) return;
  const ImageHeader& s = *source->header;
  ImageHeader& d = *destination->header;
  cv::Mat from = s.regionMat();
  cv::Mat to = d.regionMat();
  if (s.coi == 0 && d.coi == 0) {
    from.copyTo(to);  // same size and type: writes into the destination's memory
    return;
  }
  // The coi counts from 1 and 0 means none, while mixChannels counts from 0. A source coi of 2 and
  // a destination coi of 0 give {1, 0}: the second source channel goes into the first destination
  // channel, and the others stay as they were.
  const int pair[2] = {s.coi > 0 ? s.coi - 1 : 0, d.coi > 0 ? d.coi - 1 : 0};
  cv::mixChannels(&from, 1, &to, 1, pair, 1);
}

// The caller keeps row and column inside the image; they are not checked here.
std::array<double, 4> getImageBufferPixel(const ImageBuffer* image, int row, int column) {
  std::array<double, 4> out{};
  if (isImageBufferEmpty(image) ||
      (image->channels != 1 && image->channels != 3 && image->channels != 4))
    return out;
  const int bytes = image->depth / 8;
  const uint8_t* p = image->data + static_cast<size_t>(row) * image->step +
                     static_cast<size_t>(column) * bytes * image->channels;
  for (int c = 0; c < image->channels; ++c) {
    out[c] = bytes == 1 ? p[c] : static_cast<double>(p[2 * c] | (p[2 * c + 1] << 8));
  }
  return out;
}
