// TIFF writing of 8- or 16-bit images of 1, 3 or 4 channels held in blue,
// green, red (, fourth) order, as the workbench and the viewer save them.
#pragma once

#include <opencv2/core/mat.hpp>
#include <string>

namespace imagekit {

// Rows per strip of an image: about eight bytes a strip, at least one row,
// at most the height.
int TiffRowsPerStrip(int bits, int channels, int height);

// Writes red first; compressed with LZW when `lzw` is set. False when the
// image is empty or the file cannot be opened or written.
bool WriteTiff(const std::string& fileName, const cv::Mat& image, bool lzw, double resolutionX,
               double resolutionY);

}  // namespace imagekit
