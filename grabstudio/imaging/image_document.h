// The document's image side: its three image records, the fitting of the
// image geometry before a grab, and opening image files into the records. The
// workbench's document derives from it and supplies the board, the windows and
// the application flags through the hooks.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "image_buffer.h"
#include "image_settings.h"

namespace grabstudio {

class CircleBuffer;
class NoticeTarget;

// What the "Open Raw Image" dialog is filled with and answers.
inline constexpr int kBackgroundWidth = 1024;
inline constexpr int kBackgroundHeight = 643;

struct RawImageRequest {
  int width = 0;
  int height = 0;
  int channels = 0;
  int bits = 0;
  int64_t dataStart = 0;
  uint64_t fileSize = 0;
};

class ImageDocument {
 public:
  ImageDocument();
  ImageDocument(const ImageDocument&) = delete;
  ImageDocument& operator=(const ImageDocument&) = delete;
  virtual ~ImageDocument();

  // Image memory preparation.
  void PrepareAcquisition();
  void CheckImageSize();
  bool SetupImageBuffers();
  // The raw image has the shape SetupImageBuffers gives the image format
  // (the background picture or an opened image file has its own).
  bool ImagesFitFormat();
  int ReduceHeightForMemory();
  bool ResizeFrameRing();
  void PostImageNotices();
  bool LoadImageFile(const std::string& extension, const std::string& path);
  // The converted image for the raw image's shape; false when it cannot be had.
  // Called with `imageLock` held.
  bool AllocConvertedImage();
  void SyncFormatFromImage();
  bool LoadBackgroundImage();
  int GetDisplayBits() const;
  // Channels of the image the analysis tools work on, for the main image
  // window's display format.
  int GetImageChannels(int displayFormat);

  // The document's images; `imageLock` guards them while workers run.
  std::mutex imageLock;
  ImageBuffer* rawImage;
  ImageBuffer* colourImage;
  ImageBuffer* convertedImage;
  bool calibrationPassed = false;
  bool adaptive = false;
  bool eightBitWindow = false;
  int bitRangeLsb = 0;
  int64_t rawDataStart = 0;  // last data start position of a ".raw" file
  NoticeTarget* mainFrame = nullptr;

  // Hooks the workbench's document supplies.
  virtual GeneralSettings& General() = 0;
  virtual ImageFormatSettings& Format() = 0;
  virtual void OutputMessage(const std::string& text) = 0;
  virtual void ApplyBoardParameters() {}
  virtual void ReadBoardParameters() {}
  // The board's 64-bit frame size; 0 when it cannot be read.
  virtual uint64_t ReadFrameSize() { return 0; }
  virtual CircleBuffer* FrameRing() { return nullptr; }
  // The window title without a file name.
  virtual void ResetTitle() {}
  // Display format of the image window, views and ROI windows.
  virtual void OnImagesRebuilt() {}
  // `WM_MARKER_PIXEL` (0, 0) to the visible analysis windows.
  virtual void PostMarkerResetToAnalysis() {}
  // The "Open Raw Image" dialog; false when cancelled.
  virtual bool AskRawImageGeometry(RawImageRequest& request) { return false; }
  virtual void SetLargeFrame(bool large) {}
  virtual void SetImageMemoryReady(bool ready) {}
  virtual bool BasicMode() const { return false; }
  // The branding's picture ("SoftwareBackground"); empty without branding.
  virtual std::string BackgroundPicturePath() { return {}; }
  // The built-in picture: raw pixels, 1024 x 643, three 8-bit channels; null
  // when the program has none.
  virtual const uint8_t* BuiltInBackground() { return nullptr; }

  // Shared ending of both image loaders once the frame image holds the file.
  void AdoptLoadedImage();
};

// Readers of image files into the document's frame image.
bool ReadRawImageFile(ImageDocument& document, const std::string& fileName, const std::string& extension);
bool ReadImageFile(ImageDocument& document, const std::string& fileName);
// Writes one image as ".raw" (extension "raw") or ".zqi"; false on any failure.
bool WriteRawImageFile(const std::string& fileName, const std::string& extension, const ImageBuffer* image);

}  // namespace grabstudio
