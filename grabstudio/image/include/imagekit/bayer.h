// Bilinear Bayer demosaicing with the vision library's results (codes 46 to
// 49, border rows and columns included), done on one thread with 64-bit row
// offsets so that it also serves images the library cannot describe.
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace imagekit {

// The vision library's Bayer-to-BGR conversion codes.
inline constexpr int kBayerBG2BGR = 46;
inline constexpr int kBayerGB2BGR = 47;
inline constexpr int kBayerRG2BGR = 48;
inline constexpr int kBayerGR2BGR = 49;

inline bool IsBayerCode(int code) { return code >= kBayerBG2BGR && code <= kBayerGR2BGR; }

// Pattern index (1 BGGR, 2 RGGB, 3 GBRG, 4 GRBG) to conversion code; 0 for none.
int BayerCodeForPattern(int pattern);

// source: one channel of 8 (or 16) bits; destination: three channels of the same
// depth and size. Both may be views with their own row steps.
void BayerToBgr8(const cv::Mat& source, cv::Mat& destination, int code);
void BayerToBgr16(const cv::Mat& source, cv::Mat& destination, int code);

// Vectorised inner step of the 8-bit form: bayer points at the top-left source
// sample of the first output pixel's neighbourhood, out at that pixel's first
// byte. Converts 14 pixels per step while at least 18 source bytes remain of
// `remaining`, starting with the first pixel of a pair; returns the pixels done.
int BayerRowToBgrSimd8(const uint8_t* bayer, size_t bayerStep, uint8_t* out, long remaining, int blue);

// Exchanges the first and third sample of every three-sample pixel of `bytes`
// bytes; source and destination may be the same memory.
void SwapRedBlue(const uint8_t* source, uint8_t* destination, uint64_t bytes, int bits);

}  // namespace imagekit
