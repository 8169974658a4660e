/*
 * Writes an image matrix to a TIFF file through libtiff, one scanline at a time. WriteTiff sets
 * the tags first, since libtiff needs the layout before it accepts pixel data, then reorders each
 * row in a scratch buffer and hands it over. The handle is owned by a smart pointer, so each
 * return after a successful open also closes the file.
 */
#include "imagekit/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace imagekit {

namespace {
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
}  // namespace

// Strips shrink as pixels grow: 8-bit gray gives 8 rows, 8-bit three-channel 8 / 3 = 2, 16-bit
// four-channel 8 / 8 = 1. The inner maximum keeps the clamp's upper bound from falling below its
// lower one.
int TiffRowsPerStrip(int bits, int channels, int height) {
  const int bytesPerPixel = std::max(1, channels * bits / 8);
  return std::clamp(8 / bytesPerPixel, 1, std::max(1, height));
}

bool WriteTiff(const std::string& fileName, const cv::Mat& image, bool lzw, double resolutionX,
               double resolutionY) {
  if (image.empty()) return false;
  const int channels = image.channels();
  const int bits = image.depth() == CV_16U ? 16 : 8;
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(fileName.c_str(), "w"));
  if (!tiff) return false;
  TIFF* t = tiff.get();
  const bool fields =
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.cols)) &&
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.rows)) &&
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits)) &&
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(channels)) &&
      TIFFSetField(t, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE) &&
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                   channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
      TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                   static_cast<uint32_t>(TiffRowsPerStrip(bits, channels, image.rows)));
  if (!fields) return false;
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(resolutionX));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(resolutionY));
  if (channels == 4) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // The file holds red, green, blue (fourth); the image blue, green, red
  // (fourth). Each row is reordered in a buffer of its own.
  const size_t bytesPerPixel = static_cast<size_t>(channels) * (bits / 8);
  const size_t rowBytes = static_cast<size_t>(image.cols) * bytesPerPixel;
  const size_t sample = bits / 8;
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < image.rows; ++y) {
    // Fetching each row by its own pointer copes with matrices whose rows are padded, and the copy
    // leaves the caller's image unchanged.
    std::memcpy(row.data(), image.ptr(y), rowBytes);
    if (channels >= 3)
      for (size_t p = 0; p < rowBytes; p += bytesPerPixel) {
        // Two bytes hold the widest sample. For 16-bit three-channel pixels, bytes 0-1 trade
        // places with bytes 4-5 while 2-3 stay.
        uint8_t first[2];
        std::memcpy(first, row.data() + p, sample);
        std::memcpy(row.data() + p, row.data() + p + 2 * sample, sample);
        std::memcpy(row.data() + p + 2 * sample, first, sample);
      }
    if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  // Flushing here lets a late write error reach the result, because TIFFClose returns nothing.
  return TIFFFlush(t) == 1;
}

}  // namespace imagekit
