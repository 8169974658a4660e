// Directional Bayer demosaicing with a posteriori decision: at every red and
// blue sample green is estimated from the row and from the column, the
// direction whose colour differences vary less over the neighbourhood wins,
// and the chroma is interpolated on colour differences in that direction.
// Works on planes of 16-bit words (samples below 2^15); any size is accepted.
#pragma once

#include <opencv2/core/mat.hpp>

// The vector path runs passes 1 to 4 sixteen elements at a time; it halves
// sums by shifting (toward minus infinity) where the scalar path divides
// (toward zero), so the two differ by a unit here and there.
enum class DfpdPath { kScalar, kAvx2 };

// Codes 46 to 49; others leave the destination untouched.
void dfpdBayerToBgr8(const cv::Mat& source, cv::Mat& destination, unsigned code, unsigned bits,
                     DfpdPath path);
void dfpdBayerToBgr16(const cv::Mat& source, cv::Mat& destination, unsigned code, unsigned bits,
                      DfpdPath path);
