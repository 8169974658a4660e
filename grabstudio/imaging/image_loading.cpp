// Ordinary image files into the document's frame image: bitmaps and PNG
// through FreeImage, everything else through the vision library.
#include <cstring>
#include <memory>

#include <FreeImage.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgcodecs.hpp>

#include "image_document.h"

namespace grabstudio {

namespace {

constexpr char kUnsupported[] = "Failed to load image : The software does not support this image format!";
constexpr char kNoMemory[] = "Create Image Fail:Insufficient Virtual Memory!";

struct FreeImageUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};

struct SampleFormat {
  int bits;
  int channels;
};

SampleFormat FormatForBytesPerPixel(unsigned bytes) {
  switch (bytes) {
    case 2: return {16, 1};
    case 3: return {8, 3};
    case 4: return {8, 4};
    case 6: return {16, 3};
    case 8: return {16, 4};
    default: return {8, 1};
  }
}

bool LoadWithVisionLibrary(ImageDocument& document, const std::string& fileName);

bool LoadWithFreeImage(ImageDocument& document, const std::string& fileName, FREE_IMAGE_FORMAT type) {
  std::unique_ptr<FIBITMAP, FreeImageUnloader> bitmap(FreeImage_Load(type, fileName.c_str(), 0));
  // FreeImage refuses the version 4 and 5 headers that image tools write for
  // 32-bit bitmaps; the vision library reads them.
  if (!bitmap) return LoadWithVisionLibrary(document, fileName);
  const unsigned width = FreeImage_GetWidth(bitmap.get());
  const unsigned height = FreeImage_GetHeight(bitmap.get());
  const unsigned line = FreeImage_GetLine(bitmap.get());
  if (width == 0 || height == 0) {
    document.OutputMessage(kUnsupported);
    return false;
  }
  const SampleFormat format = FormatForBytesPerPixel(line / width);
  ImageBuffer* image = document.rawImage;
  // The analysis workers read the frame image under the lock: never while it moves.
  std::unique_lock images(document.imageLock);
  if (!TryAllocImageBuffer(image, format.bits, format.channels, static_cast<int>(width), static_cast<int>(height))) {
    images.unlock();
    document.OutputMessage(kNoMemory);
    return false;
  }
  // FreeImage keeps rows bottom-up; the record keeps them top-down.
  const size_t rowBytes = std::min<size_t>(line, image->stride);
  for (unsigned y = 0; y < height; ++y)
    std::memcpy(image->data + static_cast<size_t>(image->stride) * (height - 1 - y), FreeImage_GetScanLine(bitmap.get(), y),
                rowBytes);
  // 8-bit pixels come in blue-green-red order already, 16-bit ones do not.
  if (type == FIF_PNG && format.bits == 16 && format.channels == 3) {
    ConvertImageBuffer(image, image, cv::COLOR_BGR2RGB);
  } else if (type == FIF_PNG && format.bits == 16 && format.channels == 4 && !image->isLarge) {
    ConvertImageBuffer(image, image, cv::COLOR_RGBA2BGRA);
  }
  return true;
}

bool LoadWithVisionLibrary(ImageDocument& document, const std::string& fileName) {
  cv::Mat loaded;
  try {
    loaded = cv::imread(fileName, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
  } catch (const cv::Exception&) {
  }
  const int depth = loaded.depth();
  if (loaded.empty() || (depth != CV_8U && depth != CV_16U)) {
    document.OutputMessage(kUnsupported);
    return false;
  }
  ImageBuffer* image = document.rawImage;
  std::unique_lock images(document.imageLock);
  if (!TryAllocImageBuffer(image, depth == CV_8U ? 8 : 16, loaded.channels(), loaded.cols, loaded.rows)) {
    images.unlock();
    document.OutputMessage(kNoMemory);
    return false;
  }
  loaded.copyTo(image->header->image);
  return true;
}

}  // namespace

bool ReadImageFile(ImageDocument& document, const std::string& fileName) {
  const FREE_IMAGE_FORMAT type = FreeImage_GetFileType(fileName.c_str(), 0);
  const bool loaded = (type == FIF_PNG || type == FIF_BMP) ? LoadWithFreeImage(document, fileName, type)
                                                           : LoadWithVisionLibrary(document, fileName);
  if (!loaded) return false;
  document.AdoptLoadedImage();
  document.SetLargeFrame(false);
  return true;
}

}  // namespace grabstudio
