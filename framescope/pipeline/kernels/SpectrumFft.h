// The centred logarithmic magnitude spectrum of a one-channel 8- or 16-bit
// plane, and the 2-D transform of real samples behind it. The vector path
// is a mixed-radix (2, 3, 4, 5) transform of our own on AVX2 and FMA that
// computes only the half spectrum the real input needs; the library path
// pads, transforms and normalises with the vision library.
#pragma once

#include <opencv2/core/mat.hpp>

enum class SpectrumPath { kLibrary, kAvx2 };

// The transform of `source` (CV_8UC1 or CV_16UC1) zero-padded to `padded`
// (each side a product of 2, 3 and 5, not below the source's), in
// `depth` (CV_32F or CV_64F) precision: columns 0 .. padded.width / 2 of the
// complex spectrum, a CV_32FC2 or CV_64FC2 matrix; the other columns are the
// conjugates of these mirrored through the origin. Needs AVX2 and FMA.
void realFft2dHalf(const cv::Mat& source, cv::Size padded, int depth, cv::Mat& output);

// log(1 + |F|) of `source` zero-padded to the library's optimal transform
// sizes, cut to even width and height, quadrants swapped so that the zero
// frequency lies in the centre, then mapped linearly so that its minimum is 0
// and its maximum `top` (all 0 when it is flat): CV_32FC1 or CV_64FC1 by
// `depth`. Empty when less than 2 x 2 remains. The vector path needs AVX2
// and FMA; both paths give the same picture to rounding.
void logSpectrumImage(const cv::Mat& source, cv::Mat& output, double top, int depth,
                      SpectrumPath path);
