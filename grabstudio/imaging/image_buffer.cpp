/*
 * Manages image records whose pixels come from malloc and are viewed through an OpenCV matrix
 * header. Alloc sets up the block, the header and the plain fields together, and a failure
 * releases the record, so callers can test it with IsImageBufferEmpty. Copying and conversion go
 * through OpenCV for ordinary images and through separate 64-bit paths once either record is
 * marked large. Regions and channels of interest live in the header and steer the copies.
 * ResizeNearest works on headers alone.
 */
#include "image_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imagekit/bayer.h"

namespace grabstudio {

namespace {

int CvType(int bits, int channels) { return CV_MAKETYPE(bits == 8 ? CV_8U : CV_16U, channels); }

bool ValidFormat(int bits, int channels, int width, int height) {
  return (bits == 8 || bits == 16) && channels >= 1 && channels <= 4 && width > 0 && height > 0;
}

// Steps 2 to 8 of the allocation; `tryFirst` allocates before freeing.
bool Alloc(ImageBuffer* image, int bits, int channels, int width, int height, bool tryFirst) {
  int64_t size = 0;
  // The byte count is computed with an overflow check, since a wrapped product would allocate too
  // small a block for the matrix laid over it.
  if (!ValidFormat(bits, channels, width, height) ||
      __builtin_mul_overflow(static_cast<int64_t>(bits / 8) * height, static_cast<int64_t>(width) * channels, &size)) {
    ReleaseImageBuffer(image);
    return false;
  }
  // Only the byte count decides about reuse, not the shape: 640 x 480 at 16 bits and 1280 x 480 at
  // 8 bits both need 614400 bytes, so the block stays.
  if (static_cast<uint64_t>(size) != image->byteSize || !image->memory) {
    void* block = nullptr;
    // Here the old and new blocks exist side by side for a moment, which raises peak memory; the
    // other branch frees first.
    if (tryFirst) {
      block = std::malloc(static_cast<size_t>(size));
      std::free(image->memory);
    } else {
      std::free(image->memory);
      image->memory = nullptr;
      block = std::malloc(static_cast<size_t>(size));
    }
    image->memory = block;
    if (!block) {
      ReleaseImageBuffer(image);
      return false;
    }
  }
  image->byteSize = static_cast<uint64_t>(size);
  // Pixels start as bytes of 3, also in a reused block; a 16-bit sample therefore reads 0x0303 =
  // 771.
  std::memset(image->memory, 3, static_cast<size_t>(size));
  // A new header also forgets the region and channel of interest set on the old one.
  delete image->header;
  image->header = new (std::nothrow) ImageHeader;
  if (!image->header) {
    ReleaseImageBuffer(image);
    return false;
  }
  const size_t rowStep = static_cast<size_t>(bits / 8) * width * channels;
  // The matrix borrows the block and does not own it, so a matrix copied from this header must not
  // be used after the record is reallocated or released.
  image->header->image = cv::Mat(height, width, CvType(bits, channels), image->memory, rowStep);
  if (image->byteSize > kLargeImageBytes) image->isLarge = true;
  image->data = static_cast<uint8_t*>(image->memory);
  image->width = width;
  image->height = height;
  image->bits = bits;
  image->channels = channels;
  image->stride = static_cast<int>(std::min<size_t>(rowStep, INT32_MAX));
  return true;
}

}  // namespace

// Reports nothing itself; callers learn of a failure through IsImageBufferEmpty.
void AllocImageBuffer(ImageBuffer* image, int bits, int channels, int width, int height) {
  Alloc(image, bits, channels, width, height, false);
}

bool TryAllocImageBuffer(ImageBuffer* image, int bits, int channels, int width, int height) {
  return Alloc(image, bits, channels, width, height, true);
}

// Resetting the fields to their defaults clears both pointers, so releasing the same record again
// has no effect.
void ReleaseImageBuffer(ImageBuffer* image) {
  if (!image) return;
  delete image->header;
  std::free(image->memory);
  *image = ImageBuffer{};
}

bool IsImageBufferEmpty(const ImageBuffer* image) {
  return !image || !image->header || !image->memory;
}

// Values come in storage order, and entries beyond the channel count stay 0. An empty record, a
// position outside the image or a two-channel image gives four zeros, which cannot be told from a
// black pixel.
void GetPixelValue(const ImageBuffer* image, double values[4], int row, int column) {
  values[0] = values[1] = values[2] = values[3] = 0;
  if (IsImageBufferEmpty(image)) return;
  if (row < 0 || column < 0 || row >= image->height || column >= image->width) return;
  if (image->channels != 1 && image->channels != 3 && image->channels != 4) return;
  // For a 16-bit three-channel image 100 pixels wide the stride is 600, so row 2, column 5 starts
  // at 30 + 1200 = byte 1230.
  const uint8_t* pixel = image->data + static_cast<size_t>(image->bits / 8) * image->channels * column +
                         static_cast<size_t>(image->stride) * row;
  for (int c = 0; c < image->channels; ++c) {
    if (image->bits == 8) {
      values[c] = pixel[c];
    } else {
      uint16_t sample;
      std::memcpy(&sample, pixel + 2 * c, 2);
      values[c] = sample;
    }
  }
}

void SetImageBufferRoi(ImageBuffer* image, int x, int y, int width, int height) {
  if (IsImageBufferEmpty(image)) return;
  const cv::Rect whole(0, 0, image->width, image->height);
  // The rectangle is clipped to the image: x = 600 with width 100 on a 640-pixel row leaves 40
  // columns. No overlap leaves an empty rectangle, which Region() reads as the whole image.
  image->header->roi = cv::Rect(x, y, width, height) & whole;
}

namespace {

// The copy for large records, with 64-bit offsets.
void CopyLarge(const ImageBuffer* source, ImageBuffer* destination) {
  const ImageHeader& sh = *source->header;
  ImageHeader& dh = *destination->header;
  const cv::Rect sr = sh.Region();
  const cv::Rect dr = dh.Region();
  const size_t sampleBytes = source->bits / 8;
  const size_t sourcePixel = sampleBytes * source->channels;
  const size_t destPixel = static_cast<size_t>(destination->bits / 8) * destination->channels;
  const size_t sourceStep = sh.image.step, destStep = dh.image.step;
  // Regions of different size are copied over their common extent from each one's top left corner,
  // whereas the ordinary path in CopyImageBuffer copies nothing then.
  const int rows = std::min(sr.height, dr.height);
  const int cols = std::min(sr.width, dr.width);
  if (sh.coi == 0 && dh.coi == 0) {
    const bool whole = sr == cv::Rect(0, 0, source->width, source->height) &&
                       dr == cv::Rect(0, 0, destination->width, destination->height);
    if (whole && source->byteSize <= destination->byteSize) {
      std::memcpy(destination->data, source->data, sourceStep * source->height);
      return;
    }
    // Row numbers are widened before multiplying: row 50000 at a step of 60000 lies at byte
    // 3000000000, beyond a 32-bit int.
    for (int y = 0; y < rows; ++y)
      std::memcpy(destination->data + (dr.y + static_cast<size_t>(y)) * destStep + dr.x * destPixel,
                  source->data + (sr.y + static_cast<size_t>(y)) * sourceStep + sr.x * sourcePixel,
                  cols * sourcePixel);
    return;
  }
  // Channels of interest count from 1. If only one side names a channel, the other side's 0 falls
  // to its first: source 0 and destination 3 copy channel 0 into channel 2.
  const size_t sourceChannel = std::max(sh.coi - 1, 0), destChannel = std::max(dh.coi - 1, 0);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* from = source->data + (sr.y + static_cast<size_t>(y)) * sourceStep;
    uint8_t* to = destination->data + (dr.y + static_cast<size_t>(y)) * destStep;
    for (int x = 0; x < cols; ++x)
      std::memcpy(to + (dr.x + static_cast<size_t>(x)) * destPixel + destChannel * sampleBytes,
                  from + (sr.x + static_cast<size_t>(x)) * sourcePixel + sourceChannel * sampleBytes, sampleBytes);
  }
}

}  // namespace

void CopyImageBuffer(const ImageBuffer* source, ImageBuffer* destination) {
  if (IsImageBufferEmpty(source) || IsImageBufferEmpty(destination)) return;
  if (source->isLarge || destination->isLarge) {
    CopyLarge(source, destination);
    return;
  }
  const ImageHeader& sh = *source->header;
  ImageHeader& dh = *destination->header;
  cv::Mat from = sh.RegionView();
  cv::Mat to = dh.RegionView();
  // A mismatch in size or depth ends the call silently with the destination unchanged.
  if (from.size() != to.size() || from.depth() != to.depth()) return;
  if (sh.coi == 0 && dh.coi == 0) {
    // Size and type already agree, so copyTo writes into the record's own pixels instead of
    // allocating a new matrix.
    if (from.channels() == to.channels()) from.copyTo(to);
    return;
  }
  const int pair[2] = {std::max(sh.coi - 1, 0), std::max(dh.coi - 1, 0)};
  cv::mixChannels(&from, 1, &to, 1, pair, 1);
}

void ConvertImageBuffer(const ImageBuffer* source, ImageBuffer* destination, int code) {
  if (IsImageBufferEmpty(source) || IsImageBufferEmpty(destination)) return;
  if (!source->isLarge && !destination->isLarge) {
    // A header over the destination's pixels: the library writes in place when
    // size and type fit, and into a throw-away matrix otherwise.
    cv::Mat to = destination->header->RegionView();
    cv::Mat from = source->header->RegionView();
    // With shared memory the source is cloned first, so that writing results cannot alter pixels
    // still to be read.
    if (source->memory == destination->memory) from = from.clone();
    cv::cvtColor(from, to, code);
    return;
  }
  // Large images are converted whole, without regard to a region of interest. Only Bayer codes and
  // the red-blue swap are handled; another code leaves the destination as it was.
  if (imagekit::IsBayerCode(code)) {
    if (source->channels != 1 || destination->channels != 3 || source->bits != destination->bits ||
        source->width != destination->width || source->height != destination->height)
      return;
    // Copying the matrix header shares the pixels, so the conversion's output lands in the
    // destination record.
    cv::Mat to = destination->header->image;
    if (source->bits == 8)
      imagekit::BayerToBgr8(source->header->image, to, code);
    else
      imagekit::BayerToBgr16(source->header->image, to, code);
  } else if (code == cv::COLOR_BGR2RGB) {
    if (source->channels != 3 || destination->channels != 3 || destination->byteSize < source->byteSize) return;
    imagekit::SwapRedBlue(source->data, destination->data, source->byteSize, source->bits);
  }
}

// Scales region to region by picking source pixels without blending. Pixel sizes are compared in
// bytes, and unusable input or a failed table allocation leaves the destination untouched.
void ResizeNearest(const ImageHeader* source, ImageHeader* destination) {
  if (!source || !destination || source->image.empty() || destination->image.empty()) return;
  const size_t pixel = source->image.elemSize();
  if (pixel != destination->image.elemSize()) return;
  const cv::Rect s = source->Region(), d = destination->Region();
  if (d.height < 1 || d.width < 1) return;
  const double scaleX = static_cast<double>(s.width) / d.width;
  const double scaleY = static_cast<double>(s.height) / d.height;
  // Holds, for each byte of a destination row, its byte offset in the source row. It is built once
  // and serves all rows, so the inner copy loop needs no floating-point work.
  std::vector<size_t> map;
  try {
    map.resize(static_cast<size_t>(d.width) * pixel);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int i = 0; i < d.width; ++i) {
    // Going from 4 columns to 8 gives a scale of 0.5, so destination column 5 takes source column
    // 2; with 3-byte pixels, map entries 15 to 17 become 6 to 8. The minimum stops rounding from
    // stepping past the region's last column.
    const size_t column = std::min<size_t>(static_cast<size_t>(std::floor(s.x + i * scaleX)), s.x + s.width - 1);
    for (size_t k = 0; k < pixel; ++k) map[i * pixel + k] = column * pixel + k;
  }
  for (int r = 0; r < d.height; ++r) {
    const int row = std::min(static_cast<int>(std::floor(r * scaleY + s.y)), s.y + s.height - 1);
    const uint8_t* from = source->image.ptr<uint8_t>(row);
    uint8_t* to = destination->image.ptr<uint8_t>(d.y + r) + static_cast<size_t>(d.x) * pixel;
    for (size_t i = 0; i < map.size(); ++i) to[i] = from[map[i]];
  }
}

}  // namespace grabstudio
