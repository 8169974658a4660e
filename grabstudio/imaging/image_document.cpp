/*
 * Fits the image geometry to the settings, allocates the raw, colour and converted image records
 * to match, and fills the raw one from files or a background picture. PrepareAcquisition corrects
 * the size, exchanges parameters with the board and then allocates, retrying once at a lower
 * height. LoadImageFile lets a reader fill rawImage and adopt its shape into the settings, then
 * rebuilds convertedImage and copies the pixels into the frame ring. General() and Format() return
 * references, so corrections made in one step are what the next step reads.
 */
#include "image_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "circle_buffer.h"
#include "image_size_rules.h"
#include "notices.h"

namespace grabstudio {

ImageDocument::ImageDocument()
    : rawImage(new ImageBuffer), colourImage(new ImageBuffer), convertedImage(new ImageBuffer) {}

ImageDocument::~ImageDocument() {
  for (ImageBuffer* image : {rawImage, colourImage, convertedImage}) {
    ReleaseImageBuffer(image);
    delete image;
  }
}

void ImageDocument::PrepareAcquisition() {
  // The size is corrected first because the board hook and the allocation both work from the
  // settings it changes.
  CheckImageSize();
  ApplyBoardParameters();
  ReadBoardParameters();
  bool ready = SetupImageBuffers();
  if (!ready) {
    // The board keeps its height until the next preparation or configuration
    // change sends it; the ring takes no more of a frame than it holds.
    ReduceHeightForMemory();
    // One retry only: a second failure goes to SetImageMemoryReady as false and to the user as a
    // message.
    ready = SetupImageBuffers();
  }
  SetImageMemoryReady(ready);
  if (!ready) OutputMessage("Image memory application failed, unable to operate, please reapply for memory.");
}

void ImageDocument::CheckImageSize() {
  std::vector<std::string> messages;
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  grabstudio::CheckImageSize(Format(), General(), &messages);
  for (const std::string& line : messages) OutputMessage(line);
}

namespace {
// The raw image's channels and sample depth for an image format.
std::pair<int, int> RawImageShape(const ImageFormatSettings& format) {
  const int ch = (format.rgbdExtendedMode && format.channels == 3) ? 4 : format.channels;
  // Only an exact 8 bits per channel gives 8-bit samples: 24 / 3 = 8 does, while 30 / 3 = 10 is
  // stored in 16 bits. The test on ch avoids a division by zero.
  const int depth = ch > 0 && format.bufferBits / ch == 8 ? 8 : 16;
  return {ch, depth};
}
}  // namespace

bool ImageDocument::ImagesFitFormat() {
  const ImageFormatSettings& format = Format();
  const auto [ch, depth] = RawImageShape(format);
  return !IsImageBufferEmpty(rawImage) && rawImage->channels == ch && rawImage->bits == depth &&
         rawImage->width == format.width && rawImage->height == format.height;
}

bool ImageDocument::SetupImageBuffers() {
  ImageFormatSettings& format = Format();
  GeneralSettings& general = General();
  // The cast comes before the multiplications, so they run in 64 bits. For 24 bits at 1024 x 643
  // this is 3 * 643 * 1024 = 1975296 bytes.
  const uint64_t bytes = static_cast<uint64_t>(format.bufferBits / 8) * format.height * format.width;
  const auto [ch, depth] = RawImageShape(format);
  // Carries the outcome out of the locked block, so the message is sent after imageLock is
  // released.
  bool bayerTooLarge = false;
  {
    // The analysis workers read the images under the lock: never while they move.
    std::lock_guard images(imageLock);
    // The raw image comes first because the other two take their shape from it. Failing here
    // leaves the display state untouched, and the caller can retry with a smaller height.
    if (!TryAllocImageBuffer(rawImage, depth, ch, format.width, format.height)) return false;
    calibrationPassed = false;
    if (general.bayerEnabled && general.bayerPattern != 0) {
      if (bytes > kLargeImageBytes) {
        // Bayer is switched off in the settings themselves, so GetImageChannels also falls back to
        // the raw image afterwards.
        general.bayerEnabled = false;
        general.bayerPattern = 0;
        bayerTooLarge = true;
      } else {
        AllocImageBuffer(colourImage, rawImage->bits, 3, rawImage->width, rawImage->height);
        if (IsImageBufferEmpty(colourImage)) return false;
      }
    }
    if (!AllocConvertedImage()) return false;
  }
  if (bayerTooLarge) OutputMessage("The image data is too large, disable bayer.\n");
  static constexpr int kDeepFormats[] = {10, 12, 14, 16, 30, 36, 40, 42, 48, 56, 64};
  eightBitWindow = false;
  bitRangeLsb = 0;
  // True for the listed depths only; 8, 24 and 32 bits per pixel leave it false.
  adaptive = std::find(std::begin(kDeepFormats), std::end(kDeepFormats), general.pixelBits) != std::end(kDeepFormats);
  ResetTitle();
  PostMarkerResetToAnalysis();
  PostImageNotices();
  OnImagesRebuilt();
  return true;
}

int ImageDocument::ReduceHeightForMemory() {
  std::string message;
  const int lines = ReducedHeightForMemory(Format(), &message);
  Format().height = lines;
  OutputMessage(message);
  return lines;
}

bool ImageDocument::ResizeFrameRing() {
  CircleBuffer* ring = FrameRing();
  if (!ring) return false;
  const uint64_t frame = ReadFrameSize();
  // The ring is never asked to hold more than rawImage does, whatever size the board reports. A
  // size beyond 32 bits fails below instead of being cut by the cast.
  const uint64_t size = std::min<uint64_t>(frame, rawImage->byteSize);
  return size <= UINT32_MAX && ring->Resize(static_cast<uint32_t>(size));
}

void ImageDocument::PostImageNotices() {
  PostNotice(mainFrame, WM_REDRAW_PROFILES);
  PostNotice(mainFrame, WM_FRAME_PROCESSED, 0, 1);
  PostNotice(mainFrame, WM_ROI_REFRESH);
  PostNotice(mainFrame, WM_UPDATE_MARKER);
}

bool ImageDocument::LoadImageFile(const std::string& extension, const std::string& path) {
  std::string lower = extension;
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // A failed read does not end the method; the steps below work on whatever rawImage then holds,
  // and the reader's result is returned at the end.
  const bool loaded = (lower == "zqi" || lower == "raw") ? ReadRawImageFile(*this, path, lower)
                                                         : ReadImageFile(*this, path);
  {
    std::lock_guard images(imageLock);
    // AdoptLoadedImage has released the converted image, so it must be allocated again for the new
    // shape.
    if (!AllocConvertedImage()) return false;
  }
  OnImagesRebuilt();
  CircleBuffer* ring = FrameRing();
  // std::mutex is not recursive, so this second lock relies on the block above having ended the
  // first.
  std::lock_guard images(imageLock);
  if (ring && !IsImageBufferEmpty(rawImage) && rawImage->byteSize <= UINT32_MAX - 1024 &&
      ring->Resize(static_cast<uint32_t>(rawImage->byteSize)))
    ring->Write(static_cast<uint32_t>(rawImage->byteSize), rawImage->data, false);
  return loaded;
}

bool ImageDocument::AllocConvertedImage() {
  if (rawImage->channels == 1) {
    // A one-channel image gets a converted image of half its width and height, rounded down: 1025
    // x 643 becomes 512 x 321.
    AllocImageBuffer(convertedImage, rawImage->bits, 1, rawImage->width / 2, rawImage->height / 2);
    return true;
  }
  AllocImageBuffer(convertedImage, rawImage->bits, rawImage->channels, rawImage->width, rawImage->height);
  return !IsImageBufferEmpty(convertedImage);
}

void ImageDocument::SyncFormatFromImage() {
  GeneralSettings& general = General();
  ImageFormatSettings& format = Format();
  general.imageType = rawImage->channels == 1 ? 0 : rawImage->channels == 3 ? 1 : 2;
  general.bayerEnabled = false;
  general.bayerPattern = 0;
  general.pixelBits = rawImage->channels * rawImage->bits;
  format.width = rawImage->width;
  format.height = rawImage->height;
  format.channels = rawImage->channels;
  format.bufferBits = rawImage->channels * rawImage->bits;
  // Buffers of 8 bits are raised to 16 here; larger ones keep their own depth, so 24 stays 24.
  format.auxBits = (format.bufferBits == 8 || format.bufferBits == 16) ? 16 : format.bufferBits;
}

// Takes imageLock itself, so a reader must have let go of it before calling. The colour and
// converted images are released because they belong to the previous picture.
void ImageDocument::AdoptLoadedImage() {
  SyncFormatFromImage();
  {
    std::lock_guard images(imageLock);
    ReleaseImageBuffer(colourImage);
    ReleaseImageBuffer(convertedImage);
  }
  General().bayerEnabled = false;
  General().bayerPattern = 0;
  adaptive = false;
  eightBitWindow = false;
  bitRangeLsb = 0;
  PostMarkerResetToAnalysis();
  PostImageNotices();
}

bool ImageDocument::LoadBackgroundImage() {
  const std::string path = BackgroundPicturePath();
  if (!path.empty()) {
    cv::Mat picture;
    try {
      picture = cv::imread(path, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
    } catch (const cv::Exception&) {
    }
    const int depth = picture.depth();
    // The empty() test is needed besides the depth test, since a default cv::Mat also reports
    // CV_8U. Whichever condition fails, the built-in picture is tried next.
    if (!picture.empty() && (depth == CV_8U || depth == CV_16U) &&
        TryAllocImageBuffer(rawImage, depth == CV_8U ? 8 : 16, picture.channels(), picture.cols, picture.rows)) {
      picture.copyTo(rawImage->header->image);
      return true;
    }
  }
  const uint8_t* builtIn = BuiltInBackground();
  if (!builtIn) return false;
  // A raw image that already has the built-in picture's shape is reused and just overwritten.
  if (IsImageBufferEmpty(rawImage) || rawImage->width != kBackgroundWidth || rawImage->height != kBackgroundHeight ||
      rawImage->bits != 8 || rawImage->channels != 3) {
    if (!TryAllocImageBuffer(rawImage, 8, 3, kBackgroundWidth, kBackgroundHeight)) return false;
  }
  std::memcpy(rawImage->data, builtIn, std::min<uint64_t>(rawImage->byteSize, uint64_t{kBackgroundWidth} * kBackgroundHeight * 3));
  return true;
}

int ImageDocument::GetDisplayBits() const {
  return (eightBitWindow && rawImage->bits == 16) ? 8 : rawImage->bits;
}

int ImageDocument::GetImageChannels(int displayFormat) {
  const GeneralSettings& general = General();
  if (general.bayerEnabled && general.bayerPattern != 0) {
    // Display formats 5 to 8 select the converted image, others the colour image. If the selected
    // one is empty, the raw image's channels are returned.
    const ImageBuffer* image = (displayFormat >= 5 && displayFormat <= 8) ? convertedImage : colourImage;
    if (!IsImageBufferEmpty(image)) return image->channels;
  }
  return rawImage->channels;
}

}  // namespace grabstudio
