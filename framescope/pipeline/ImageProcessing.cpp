/*
 * Runs the pixel operations on image records: colour conversion and demosaicing, denoising,
 * flipping, resizing, text, filling, saving and the spectrum. Each operation turns empty records
 * away, then works through OpenCV matrices that share the record's memory, mostly limited to the
 * region set by setImageBufferROI. Records marked large take hand-written or imagekit paths for
 * colour conversion and resizing, and are skipped by text, fill and spectrum. The processor's
 * features are read once at start-up and choose between the vector and plain kernels.
 */
#include "ImageProcessing.h"

#include <cpuid.h>
#include <imagekit/bayer.h>

#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "PipelineState.h"
#include "kernels/AnisotropicDenoise.h"
#include "kernels/BicubicBayer.h"
#include "kernels/DfpdBayer.h"
#include "kernels/SpectrumFft.h"

// Caches the CPUID answers so that later feature tests are plain reads. Every leaf is queried with
// subleaf 0, and each stored row holds EAX, EBX, ECX and EDX in that order.
ProcessorFeatures::ProcessorFeatures() {
  const auto run = [](uint32_t leaf) {
    std::array<uint32_t, 4> r{};
    __cpuid_count(leaf, 0, r[0], r[1], r[2], r[3]);
    return r;
  };
  standardLeaves = __get_cpuid_max(0, nullptr);
  for (uint32_t leaf = 0; leaf <= standardLeaves; ++leaf) standardData.push_back(run(leaf));
  const std::array<uint32_t, 4>& zero = standardData[0];
  // CPUID spreads the vendor name over EBX, EDX and ECX, hence the row indexes 1, 3, 2; in
  // register order the comparisons below would never match.
  std::memcpy(vendor, &zero[1], 4);
  std::memcpy(vendor + 4, &zero[3], 4);
  std::memcpy(vendor + 8, &zero[2], 4);
  intel = std::strcmp(vendor, "GenuineIntel") == 0;
  amd = std::strcmp(vendor, "AuthenticAMD") == 0;
  // Leaves above the reported maximum were not stored, so each index is guarded and the fields
  // keep their initial values on older processors.
  if (standardLeaves >= 1) leaf1Ecx = standardData[1][2], leaf1Edx = standardData[1][3];
  if (standardLeaves >= 7) leaf7Ebx = standardData[7][1], leaf7Ecx = standardData[7][2];
  extendedLeaves = __get_cpuid_max(0x80000000, nullptr);
  // The first test skips the loop when the processor reports no extended leaves. Row n holds leaf
  // 0x80000000 + n, so the brand text, 16 bytes from each of leaves 0x80000002 to 0x80000004, sits
  // in rows 2 to 4.
  for (uint32_t leaf = 0x80000000; extendedLeaves >= 0x80000000 && leaf <= extendedLeaves; ++leaf)
    extendedData.push_back(run(leaf));
  if (extendedLeaves >= 0x80000001) ext1Ecx = extendedData[1][2], ext1Edx = extendedData[1][3];
  if (extendedLeaves >= 0x80000004)
    for (size_t leaf = 0; leaf < 3; ++leaf) std::memcpy(brand + 16 * leaf, extendedData[2 + leaf].data(), 16);
}

const ProcessorFeatures processorFeatures;

int bayerInterMethod = 0;
int resizeInterMethod = 0;
int denoiseThreshold = 0;

namespace {

bool usable(const ImageBuffer* image) { return !isImageBufferEmpty(image); }

// Conversions of images beyond what the library's header can describe, over
// the whole pixel memory.
void convertLarge(const ImageBuffer* source, ImageBuffer* destination, int code) {
  // These paths use the whole image and ignore the region. A code that matches none of the
  // branches leaves the destination untouched.
  if (imagekit::IsBayerCode(code)) {
    cv::Mat out = destination->header->image;
    if (source->depth == 8)
      imagekit::BayerToBgr8(source->header->image, out, code);
    else
      imagekit::BayerToBgr16(source->header->image, out, code);
  } else if (code == kColorBgr2Rgb) {
    imagekit::SwapRedBlue(source->data, destination->data, source->byteSize, source->depth);
  } else if (code == kColorBgra2Bgr) {
    // Drops the fourth sample of each pixel. At 16 bits, pixel 2 is read from byte 16 and its 6
    // bytes are written at byte 12.
    const size_t bytes = source->depth / 8;
    const size_t pixels = static_cast<size_t>(source->width) * source->height;
    for (size_t i = 0; i < pixels; ++i)
      std::memcpy(destination->data + i * 3 * bytes, source->data + i * 4 * bytes, 3 * bytes);
  }
}

// Nearest-neighbour resize of large images: a column table, rows in parallel.
void resizeLarge(const ImageBuffer* source, ImageBuffer* destination) {
  const cv::Rect s = source->header->region(), d = destination->header->region();
  const double fx = static_cast<double>(s.width) / d.width,
               fy = static_cast<double>(s.height) / d.height;
  // The source column depends only on k, so it is worked out once for all rows. Shrinking 60000
  // columns to 20000 gives fx = 3, and k = 5 reads column 15; the clamp keeps rounding from
  // stepping past the region's last column.
  std::vector<int> columns(d.width);
  for (int k = 0; k < d.width; ++k)
    columns[k] = std::min(static_cast<int>(std::floor(k * fx + s.x)), s.x + s.width - 1);
  const size_t pixelBytes = static_cast<size_t>(source->depth) * source->channels / 8;
#pragma omp parallel for schedule(static)
  // Rows can run in parallel because each iteration writes only its own destination row and the
  // column table is only read.
  for (int r = 0; r < d.height; ++r) {
    const int sr = std::min(static_cast<int>(std::floor(r * fy + s.y)), s.y + s.height - 1);
    const uint8_t* from = source->data + static_cast<size_t>(sr) * source->step;
    uint8_t* to =
        destination->data + static_cast<size_t>(r + d.y) * destination->step + d.x * pixelBytes;
    for (int k = 0; k < d.width; ++k)
      std::memcpy(to + k * pixelBytes, from + columns[k] * pixelBytes, pixelBytes);
  }
}

}  // namespace

// The destination must already have the size and type of the result. OpenCV would otherwise give
// the local matrix memory of its own, and the record's pixels would stay unchanged.
void convertImageBufferColor(const ImageBuffer* source, ImageBuffer* destination, int code,
                             int bits, int method) {
  if (!usable(source) || !usable(destination)) return;
  if (source->large || destination->large) {
    convertLarge(source, destination, code);
    return;
  }
  cv::Mat from = source->header->regionMat();
  cv::Mat to = destination->header->regionMat();
  if (imagekit::IsBayerCode(code))
    demosaicBayer(from, to, code, bits, method);
  else
    cv::cvtColor(from, to, code);
}

// Method 1 is bicubic and method 2 is DFPD, each with an 8-bit and a 16-bit kernel chosen by the
// source's depth. The bit count reaches only these kernels; the bilinear fallback does not use it.
void demosaicBayer(const cv::Mat& source, cv::Mat& destination, int code, int bits, int method) {
  const bool narrow = source.depth() == CV_8U;
  if (method == 1) {
    if (narrow)
      bicubicBayerToBgr8(source, destination, code, static_cast<unsigned>(bits));
    else
      bicubicBayerToBgr16(source, destination, code, static_cast<unsigned>(bits));
  } else if (method == 2) {
    const DfpdPath path = processorFeatures.avx2() ? DfpdPath::kAvx2 : DfpdPath::kScalar;
    if (narrow)
      dfpdBayerToBgr8(source, destination, static_cast<unsigned>(code), static_cast<unsigned>(bits), path);
    else
      dfpdBayerToBgr16(source, destination, static_cast<unsigned>(code), static_cast<unsigned>(bits), path);
  } else {
    cv::cvtColor(source, destination, code);  // any other method: the library's bilinear
  }
}

// Needs two records of identical geometry with 1 or 3 channels; anything else returns with the
// destination unchanged. The whole image is filtered, whatever region is set.
void denoiseImageBuffer(const ImageBuffer* source, ImageBuffer* destination, int threshold,
                        int bits) {
  if (!usable(source) || !usable(destination)) return;
  if (source->depth != destination->depth || source->channels != destination->channels ||
      source->width != destination->width || source->height != destination->height)
    return;
  if (source->channels != 1 && source->channels != 3) return;
  cv::Mat from = source->header->image, to = destination->header->image;
  if (source->depth == 8)
    anisotropicDenoise8(from, to, threshold, bits);
  else
    anisotropicDenoise16(from, to, threshold, bits);
}

// Flips in place by passing no destination. OpenCV's codes are -1 for both axes, 1 for left-right
// and 0 for top-bottom; with neither flag set the image is left alone.
void flipAsTheViewShows(ImageBuffer* image) {
  if (frameFlippedX && frameFlippedY)
    flipImageBuffer(image, nullptr, -1);
  else if (frameFlippedX)
    flipImageBuffer(image, nullptr, 1);
  else if (frameFlippedY)
    flipImageBuffer(image, nullptr, 0);
}

void flipImageBuffer(ImageBuffer* source, ImageBuffer* destination, int mode) {
  if (!usable(source)) return;
  cv::Mat from = source->header->regionMat();
  // A null or empty destination means the source itself is flipped.
  if (!usable(destination)) {
    cv::flip(from, from, mode);
    return;
  }
  cv::Mat to = destination->header->regionMat();
  cv::flip(from, to, mode);
}

void resizeImageBuffer(const ImageBuffer* source, ImageBuffer* destination, int interpolation) {
  if (!usable(source) || !usable(destination)) return;
  if (source->depth != destination->depth || source->channels != destination->channels) return;
  // Large sources are resized by nearest neighbour whatever interpolation was asked for.
  if (source->large) {
    resizeLarge(source, destination);
    return;
  }
  cv::Mat from = source->header->regionMat();
  cv::Mat to = destination->header->regionMat();
  // The zero factors make OpenCV derive the scale from the two region sizes.
  cv::resize(from, to, to.size(), 0, 0, interpolation);
}

void putImageBufferText(ImageBuffer* image, const std::string& text, int x, int y,
                        const TextFont& font, const cv::Scalar& colour) {
  if (!usable(image) || image->large) return;
  cv::Mat region = image->header->regionMat();
  // putText takes a single scale, so the two are averaged: 1.0 and 0.5 give 0.75. The position
  // counts from the region's corner, not the image's.
  cv::putText(region, text, {x, y}, font.face, (font.horizontalScale + font.verticalScale) * 0.5,
              colour, font.thickness, font.lineType);
}

// Writes only the region; OpenCV picks the file format from the name's extension.
bool saveImageBuffer(const std::string& fileName, const ImageBuffer* image,
                     const std::vector<int>& params) {
  if (!usable(image)) return false;
  return cv::imwrite(fileName, image->header->regionMat(), params);
}

void fillImageBuffer(ImageBuffer* image, const cv::Scalar& value) {
  if (!usable(image) || image->large) return;
  image->header->regionMat().setTo(value);
}

void setImageBufferCOI(ImageBuffer* image, int channel) {
  if (usable(image)) image->header->coi = channel;
}

void setImageBufferROI(ImageBuffer* image, const cv::Rect& rect) {
  if (!usable(image)) return;
  // Clipping keeps later region access inside the pixels: on a 640 x 480 image, a 100 x 100
  // rectangle at (600, 400) becomes 40 x 80. One wholly outside becomes empty.
  image->header->roi = rect & cv::Rect(0, 0, image->width, image->height);
}

void computeSpectrumImage(const ImageBuffer* image, cv::Mat& output, int bits, int outputDepth) {
  // Released first, so an image that cannot be processed leaves an empty output rather than an
  // earlier spectrum.
  output.release();
  if (!usable(image) || image->large) return;
  // The largest sample value for the bit count, so 12 bits give 4095; counts outside 1 to 31 fall
  // back to 255.
  const double top = bits >= 1 && bits <= 31 ? std::ldexp(1.0, bits) - 1 : 255.0;
  // The vector path needs both AVX2 and FMA, which are separate processor features.
  const SpectrumPath path = processorFeatures.avx2() && processorFeatures.fma()
                                ? SpectrumPath::kAvx2
                                : SpectrumPath::kLibrary;
  logSpectrumImage(image->header->regionMat(), output, top,
                   outputDepth == CV_64F ? CV_64F : CV_32F, path);
  // The spectrum is computed in float or double only; any other requested depth is computed in
  // float and converted here.
  if (!output.empty() && output.depth() != outputDepth) output.convertTo(output, outputDepth);
}
