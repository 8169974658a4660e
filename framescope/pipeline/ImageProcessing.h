// The image-processing layer over ImageBuffer records: colour conversion and
// demosaicing by one of three methods, noise reduction, flipping, resizing,
// drawing text, filling, saving, regions of interest and selected channels. Records whose `large`
// flag is set take the program's own paths where the library's would not do.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <opencv2/core/hal/interface.h>
#include <opencv2/core/mat.hpp>

#include "ImageBuffer.h"

// The library's view of a record: the whole image over its block, plus the
// region of interest (empty: the whole image) and the selected channel
// (0: all, 1 to 4: one) that some helpers honour.
struct ImageHeader {
  cv::Mat image;
  cv::Rect roi;
  int coi = 0;
  cv::Rect region() const { return roi.area() > 0 ? roi : cv::Rect(0, 0, image.cols, image.rows); }
  cv::Mat regionMat() const { return image(region()); }
};

// Process-wide settings of this layer (settings keys "BayerInterMethod",
// "ResizeInterMethod", "DenoiseThreshold"); the shell reads them at start-up.
extern int bayerInterMethod;   // 0 library bilinear, 1 bicubic, 2 directional; others as 0
extern int resizeInterMethod;  // interpolation codes 0 nearest .. 4 Lanczos
extern int denoiseThreshold;   // 0 off

// Conversion codes besides the Bayer codes 46 to 49 (imagekit::kBayer*).
enum ColorCode {
  kColorBgra2Bgr = 1,
  kColorBgra2Rgb = 3,
  kColorBgr2Rgb = 4,
  kColorBgr2Gray = 6,
  kColorGray2Bgr = 8,
  kColorBgra2Gray = 10
};

// What the processor offers, probed once before main (CPUID); the
// directional demosaicing takes its vector path when AVX2 is there, the
// image spectrum when AVX2 and FMA are.
struct ProcessorFeatures {
  ProcessorFeatures();
  uint32_t standardLeaves = 0, extendedLeaves = 0;
  char vendor[13] = {};
  char brand[49] = {};
  bool intel = false, amd = false;
  uint32_t leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0, leaf7Ecx = 0, ext1Ecx = 0, ext1Edx = 0;
  // EAX, EBX, ECX, EDX of every standard leaf (from 0) and every extended leaf (from 0x80000000).
  std::vector<std::array<uint32_t, 4>> standardData, extendedData;
  bool avx2() const { return (leaf7Ebx & (1u << 5)) != 0; }
  bool fma() const { return (leaf1Ecx & (1u << 12)) != 0; }
};
extern const ProcessorFeatures processorFeatures;

void convertImageBufferColor(const ImageBuffer* source, ImageBuffer* destination, int code,
                             int bits, int method);
// A Bayer mosaic (codes 46 to 49) into the blue-green-red `destination` of its
// size by a "BayerInterMethod" method; `bits`: the significant bits.
void demosaicBayer(const cv::Mat& source, cv::Mat& destination, int code, int bits, int method);
// Both records of the same geometry with 1 or 3 channels; threshold >= 1.
void denoiseImageBuffer(const ImageBuffer* source, ImageBuffer* destination, int threshold,
                        int bits);
// mode 0 upside down, 1 left to right, -1 both; in place when destination is null or empty.
void flipImageBuffer(ImageBuffer* source, ImageBuffer* destination, int mode);
// In place, as the view's mirror settings (frameFlippedX, frameFlippedY) show frames.
void flipAsTheViewShows(ImageBuffer* image);
// Source region onto destination region; same depth and channels only.
void resizeImageBuffer(const ImageBuffer* source, ImageBuffer* destination, int interpolation);
// A text font as the library's C interface describes one: the drawn scale
// is the mean of the horizontal and vertical scales.
struct TextFont {
  int face = 0;  // Hershey face, 16 added for italic
  double horizontalScale = 1, verticalScale = 1;
  int thickness = 1;
  int lineType = 8;
};
// `text` with its baseline starting at (x, y), over the image's region.
void putImageBufferText(ImageBuffer* image, const std::string& text, int x, int y,
                        const TextFont& font, const cv::Scalar& colour);
void fillImageBuffer(ImageBuffer* image, const cv::Scalar& value);
// Writes the image's region in the format of the name's extension, with the
// library's writer parameters; false for an empty record or a failed write.
// A name the library has no writer for raises its exception.
bool saveImageBuffer(const std::string& fileName, const ImageBuffer* image,
                     const std::vector<int>& params = {});
void setImageBufferCOI(ImageBuffer* image, int channel);
// An empty rectangle resets the region to the whole image.
void setImageBufferROI(ImageBuffer* image, const cv::Rect& rect);
// The centred logarithmic magnitude spectrum of a one-channel image: padded
// with zeros to the library's optimal transform sizes, log(1 + |F|) cut to
// even width and height, quadrants swapped so that the zero frequency lies in
// the centre, normalised to 0 .. 2^bits - 1; a one-channel float matrix.
// Leaves `output` empty for an empty image. `outputDepth` CV_64F computes
// in double precision throughout, else in single precision.
void computeSpectrumImage(const ImageBuffer* image, cv::Mat& output, int bits,
                          int outputDepth = CV_32F);
