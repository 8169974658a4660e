// The workbench's image record: one owned block of pixels with a header of the
// vision library bound to it, so the same pixels go to the library and to the
// workbench's own loops. Images above 2^31 - 1 bytes are "large" and take the
// workbench's own copy and conversion paths.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace grabstudio {

// Stands where the library's C image header stood: the whole image over the
// record's pixels, with a settable region and channel of interest.
struct ImageHeader {
  cv::Mat image;
  cv::Rect roi;  // empty: the whole image
  int coi = 0;   // channel of interest counted from 1; 0 none

  cv::Rect Region() const { return roi.area() > 0 ? roi : cv::Rect(0, 0, image.cols, image.rows); }
  cv::Mat RegionView() const { return image(Region()); }
};

struct ImageBuffer {
  uint8_t* data = nullptr;
  bool isLarge = false;
  uint64_t byteSize = 0;
  int width = 0;
  int height = 0;
  int bits = 0;
  int channels = 0;
  int stride = 0;
  ImageHeader* header = nullptr;
  void* memory = nullptr;
};

inline constexpr uint64_t kLargeImageBytes = 0x7FFFFFFF;

void AllocImageBuffer(ImageBuffer* image, int bits, int channels, int width, int height);
bool TryAllocImageBuffer(ImageBuffer* image, int bits, int channels, int width, int height);
void ReleaseImageBuffer(ImageBuffer* image);
bool IsImageBufferEmpty(const ImageBuffer* image);
void GetPixelValue(const ImageBuffer* image, double values[4], int row, int column);
void CopyImageBuffer(const ImageBuffer* source, ImageBuffer* destination);
void SetImageBufferRoi(ImageBuffer* image, int x, int y, int width, int height);
void ConvertImageBuffer(const ImageBuffer* source, ImageBuffer* destination, int code);
void ResizeNearest(const ImageHeader* source, ImageHeader* destination);

// Owns a record for the length of a scope (workers' scratch images).
class ScopedImage {
 public:
  ScopedImage() = default;
  ScopedImage(const ScopedImage&) = delete;
  ScopedImage& operator=(const ScopedImage&) = delete;
  ~ScopedImage() { ReleaseImageBuffer(&image_); }
  ImageBuffer* get() { return &image_; }
  ImageBuffer* operator->() { return &image_; }

 private:
  ImageBuffer image_;
};

}  // namespace grabstudio
