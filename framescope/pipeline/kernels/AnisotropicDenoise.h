// Edge-preserving denoise: one explicit step of Perona-Malik smoothing on the
// four-neighbourhood, in integers, row by row with a two-row accumulator so
// that it also works in place. Row 0, the last row and column 0 pass through.
#pragma once

#include <opencv2/core/mat.hpp>

// One or three channels; bits 8, 10, 12, 14 or 16 (others do nothing); threshold >= 1.
void anisotropicDenoise8(const cv::Mat& source, cv::Mat& destination, int threshold, int bits);
void anisotropicDenoise16(const cv::Mat& source, cv::Mat& destination, int threshold, int bits);
