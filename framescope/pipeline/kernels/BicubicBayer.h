// Bicubic Bayer demosaicing: every missing colour is interpolated with the
// cubic convolution kernel (a = -0.5) along the lattice of its own colour,
// over a mirrored copy of the source. Destination samples are blue, green,
// red; results are truncated toward zero and clamped to 0 .. 2^bits - 1.
#pragma once

#include <opencv2/core/mat.hpp>

// Codes 46 to 49; other codes, and images no larger than the border, leave
// the destination untouched. Odd widths and heights are accepted.
void bicubicBayerToBgr8(const cv::Mat& source, cv::Mat& destination, int code, unsigned bits);
void bicubicBayerToBgr16(const cv::Mat& source, cv::Mat& destination, int code, unsigned bits);
