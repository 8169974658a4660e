// The viewer's image record: one block of packed pixel rows (channels in
// blue-green-red(-fourth) order, 16-bit samples little-endian) that the record
// owns, described both by its own fields and by a matrix header of the vision
// library over the same memory (ImageProcessing.h), with the free helpers
// that create, test, release, copy and read it. Null or empty records are
// accepted everywhere and mean "nothing to do".
#pragma once

#include <QReadWriteLock>
#include <array>
#include <cstdint>

struct ImageHeader;  // ImageProcessing.h: the library's view of the block

class ImageBuffer {
 public:
  ImageBuffer() = default;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  // The block and its header move with the record; the source reads as empty.
  ImageBuffer(ImageBuffer&& other) noexcept { *this = static_cast<ImageBuffer&&>(other); }
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ~ImageBuffer() { release(); }

  // Unchecked (re)allocation: on failure the record reads as empty.
  void create(int width, int height, int depth, int channels);
  // Checked: on failure the record keeps its previous image; true when usable.
  bool tryCreate(int width, int height, int depth, int channels);
  void release();
  bool isEmpty() const { return block == nullptr || header == nullptr; }

  uint8_t* data = nullptr;  // first pixel, equal to block while not empty
  bool large = false;       // byteSize above 2^31 - 1: the helpers take their own paths
  uint32_t byteSize = 0;    // (depth / 8) x width x channels x height
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;     // bits per sample: 8 or 16
  int32_t channels = 0;  // 1, 3 or 4
  int32_t step = 0;      // bytes per row; rows are packed
  ImageHeader* header = nullptr;
  uint8_t* block = nullptr;

 private:
  bool build(int width, int height, int depth, int channels, bool checked);
};

// Creates the record when `image` is null, then (re)creates it with the
// geometry (checked or not); true when it is usable afterwards.
bool createImageBuffer(ImageBuffer*& image, int width, int height, int depth, int channels,
                       bool checked);
bool isImageBufferEmpty(const ImageBuffer* image);
void releaseImageBuffer(ImageBuffer*& image);
// Makes the destination a copy of the whole source (geometry and pixels); an
// empty source empties it. False when the memory is not there.
bool cloneImageBuffer(const ImageBuffer& source, ImageBuffer& destination);
// Copies the source's region (and selected channel) onto the destination's.
void copyImageBuffer(const ImageBuffer* source, ImageBuffer* destination);
// The samples of one pixel; missing channels, unknown layouts and empty records read 0.
std::array<double, 4> getImageBufferPixel(const ImageBuffer* image, int row, int column);

// The image that is displayed and analysed, written by the acquisition side
// under frameLock (taken before any other pipeline lock).
extern ImageBuffer* currentFrame;
extern QReadWriteLock frameLock;

// frameLock held for reading or writing for a scope. It also shows the thread
// sanitizer the hand-over from one holder to the next, which the lock's own
// (uninstrumented) code hides from it.
class FrameLocker {
 public:
  enum Mode { kRead, kWrite };
  explicit FrameLocker(Mode mode) : mode_(mode) { relock(); }
  FrameLocker(const FrameLocker&) = delete;
  FrameLocker& operator=(const FrameLocker&) = delete;
  ~FrameLocker() {
    if (held_) unlock();
  }
  void unlock();
  void relock();

 private:
  Mode mode_;
  bool held_ = false;
};
