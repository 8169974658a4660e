/*
 * Rebuilds three colours per pixel by averaging neighbouring samples. One template serves both
 * depths: each pass reads three source rows and writes the output row level with the middle one,
 * then the border columns and finally the border rows are copied from their inner neighbours. For
 * 8-bit data an SSE2 step converts most of a long row and the scalar loop finishes it, with the
 * same rounding. The destination must already have its size and type, and must not overlap the
 * source, whose rows are read again by later passes.
 */
#include "imagekit/bayer.h"

#include <cstring>

#include <emmintrin.h>

namespace imagekit {

int BayerCodeForPattern(int pattern) {
  // The library names its codes after the samples at the second row, second and third columns.
  // BGGR has R and G there, so pattern 1 maps to the RG code.
  static constexpr int kCodes[] = {0, kBayerRG2BGR, kBayerBG2BGR, kBayerGR2BGR, kBayerGB2BGR};
  return pattern >= 1 && pattern <= 4 ? kCodes[pattern] : 0;
}

int BayerRowToBgrSimd8(const uint8_t* bayer, size_t step, uint8_t* out, long remaining, int blue) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i two = _mm_set1_epi16(2);
  const __m128i pixelLow = _mm_set1_epi64x(0x0000000000FFFFFFLL);
  const __m128i pixelHigh = _mm_set1_epi64x(0x0000FFFFFF000000LL);
  const __m128i zero = _mm_setzero_si128();
  int done = 0;
  // Stores the 8 pixels of lanes (B G R 0) four by four, three bytes each; every
  // 8-byte store overruns by two bytes that the next store (or the row's later
  // pixels) overwrite.
  auto storePixels = [&](__m128i quad, uint8_t* to) {
    // Each 64-bit half holds B G R 0 B G R 0. Shifting right by one byte closes the gap, so the
    // second pixel lands in bytes 3 to 5, right behind the first.
    const __m128i packed = _mm_or_si128(_mm_and_si128(quad, pixelLow),
                                        _mm_and_si128(_mm_srli_epi64(quad, 8), pixelHigh));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 6), _mm_unpackhi_epi64(packed, packed));
  };
  // At least four pixels are still to come after a step, so the two bytes stored past its 42 are
  // overwritten by later output.
  for (; remaining >= 18; remaining -= 14, bayer += 14, out += 42, done += 14) {
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bayer));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bayer + step));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bayer + 2 * step));
    // Lane i holds the samples of columns 2i (even) and 2i + 1 (odd).
    const __m128i e0 = _mm_and_si128(r0, low), o0 = _mm_srli_epi16(r0, 8);
    const __m128i e1 = _mm_and_si128(r1, low), o1 = _mm_srli_epi16(r1, 8);
    const __m128i e2 = _mm_and_si128(r2, low), o2 = _mm_srli_epi16(r2, 8);
    const __m128i e02 = _mm_add_epi16(e0, e2);
    // Shifting by two bytes moves lane i + 1 into lane i, giving the sample two columns to the
    // right. Lane 7 receives zero, so its pixel pair is not stored.
    const __m128i e02n = _mm_srli_si128(e02, 2);
    const __m128i e1n = _mm_srli_si128(e1, 2);
    const __m128i o1n = _mm_srli_si128(o1, 2);
    // First pixel of each pair (centre at an odd column), then the second.
    const __m128i diagonal = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(e02, e02n), two), 2);
    // Four samples plus 2 come to at most 1022, which fits the 16-bit lanes.
    const __m128i cross = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(o0, o2), _mm_add_epi16(e1, e1n)), two), 2);
    // _mm_avg_epu16 rounds up like the scalar (a + b + 1) >> 1: 10 and 13 give 12.
    const __m128i vertical = _mm_avg_epu16(_mm_srli_si128(e0, 2), _mm_srli_si128(e2, 2));
    const __m128i horizontal = _mm_avg_epu16(o1, o1n);
    // Bytes in pixel order: first of pair in the low byte of each lane.
    const __m128i minusSide = _mm_or_si128(diagonal, _mm_slli_epi16(vertical, 8));
    const __m128i green = _mm_or_si128(cross, _mm_slli_epi16(e1n, 8));
    const __m128i plusSide = _mm_or_si128(o1, _mm_slli_epi16(horizontal, 8));
    // Same choice as minus and plus in BayerToBgr: a positive blue puts the diagonal average into
    // the first byte.
    const __m128i b = blue > 0 ? minusSide : plusSide;
    const __m128i r = blue > 0 ? plusSide : minusSide;
    const __m128i bgLow = _mm_unpacklo_epi8(b, green), bgHigh = _mm_unpackhi_epi8(b, green);
    const __m128i rLow = _mm_unpacklo_epi8(r, zero), rHigh = _mm_unpackhi_epi8(r, zero);
    storePixels(_mm_unpacklo_epi16(bgLow, rLow), out);
    storePixels(_mm_unpackhi_epi16(bgLow, rLow), out + 12);
    storePixels(_mm_unpacklo_epi16(bgHigh, rHigh), out + 24);
    // Pixels 12 and 13 only: 14 and 15 lack their right neighbours.
    const __m128i last = _mm_unpackhi_epi16(bgHigh, rHigh);
    const __m128i packed = _mm_or_si128(_mm_and_si128(last, pixelLow),
                                        _mm_and_si128(_mm_srli_epi64(last, 8), pixelHigh));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 36), packed);
  }
  return done;
}

namespace {

template <typename T, bool kSimd>
void BayerToBgr(const cv::Mat& source, cv::Mat& destination, int code) {
  const int width = source.cols;
  const int height = source.rows;
  // Counted in samples rather than bytes, so that bayer[step] is the sample one row below for
  // either depth.
  const size_t step = source.step / sizeof(T);
  int blue = (code == kBayerBG2BGR || code == kBayerGB2BGR) ? -1 : 1;
  bool startWithGreen = (code == kBayerGB2BGR || code == kBayerGR2BGR);
  const long inner = static_cast<long>(width) - 2;
  const size_t rowValues = static_cast<size_t>(width) * 3;

  // Pass y fills output row y + 1; rows 0 and height - 1 have no full neighbourhood and are filled
  // after the loop.
  for (int y = 0; y + 2 < height; ++y) {
    const T* bayer = source.ptr<T>(y);
    T* row = destination.ptr<T>(y + 1);
    // Fewer than three columns leave no inner pixel to compute or copy from, so the row becomes
    // black.
    if (inner <= 0) {
      std::memset(row, 0, rowValues * sizeof(T));
      continue;
    }
    const T* const bayerEnd = bayer + inner;
    T* out = row + 3;  // pixel 1
    // Slots of the -blue and +blue side within a BGR pixel.
    const int minus = blue > 0 ? 0 : 2;
    const int plus = 2 - minus;
    // A green centre has its two other colours above and below, and left and right. Handling it
    // alone lets the loops below start on a red or blue centre.
    if (startWithGreen) {
      out[minus] = static_cast<T>((bayer[1] + bayer[step * 2 + 1] + 1) >> 1);
      out[1] = bayer[step + 1];
      out[plus] = static_cast<T>((bayer[step] + bayer[step + 2] + 1) >> 1);
      ++bayer;
      out += 3;
    }
    if constexpr (kSimd) {
      // The count done is a multiple of 14, hence even, so the scalar loop resumes at the first
      // pixel of a pair. Short rows give 0 and are left to that loop entirely.
      const int done = BayerRowToBgrSimd8(bayer, step, out, bayerEnd - bayer, blue);
      bayer += done;
      out += 3 * done;
    }
    for (; bayer <= bayerEnd - 2; bayer += 2, out += 6) {
      out[minus] = static_cast<T>((bayer[0] + bayer[2] + bayer[step * 2] + bayer[step * 2 + 2] + 2) >> 2);
      out[1] = static_cast<T>((bayer[1] + bayer[step] + bayer[step + 2] + bayer[step * 2 + 1] + 2) >> 2);
      out[plus] = bayer[step + 1];
      out[3 + minus] = static_cast<T>((bayer[2] + bayer[step * 2 + 2] + 1) >> 1);
      out[4] = bayer[step + 2];
      out[3 + plus] = static_cast<T>((bayer[step + 1] + bayer[step + 3] + 1) >> 1);
    }
    // One pixel is left over when the pairs do not fill the row: width 7 has five inner pixels,
    // two pairs and this one if the row starts on red or blue.
    if (bayer < bayerEnd) {
      out[minus] = static_cast<T>((bayer[0] + bayer[2] + bayer[step * 2] + bayer[step * 2 + 2] + 2) >> 2);
      out[1] = static_cast<T>((bayer[1] + bayer[step] + bayer[step + 2] + bayer[step * 2 + 1] + 2) >> 2);
      out[plus] = bayer[step + 1];
    }
    // Needs the inner pixels finished, as columns 0 and width - 1 repeat their neighbours.
    std::memcpy(row, row + 3, 3 * sizeof(T));
    std::memcpy(row + rowValues - 3, row + rowValues - 6, 3 * sizeof(T));
    // In a Bayer mosaic the next row swaps red with blue and starts on the other kind of sample.
    blue = -blue;
    startWithGreen = !startWithGreen;
  }

  if (height <= 0) return;
  T* first = destination.ptr<T>(0);
  T* last = destination.ptr<T>(height - 1);
  // The copied rows 1 and height - 2 exist as computed rows only from height 3 on; smaller images
  // become black.
  if (height > 2) {
    std::memcpy(first, destination.ptr<T>(1), rowValues * sizeof(T));
    std::memcpy(last, destination.ptr<T>(height - 2), rowValues * sizeof(T));
  } else {
    std::memset(first, 0, rowValues * sizeof(T));
    std::memset(last, 0, rowValues * sizeof(T));
  }
}

}  // namespace

void BayerToBgr8(const cv::Mat& source, cv::Mat& destination, int code) {
  BayerToBgr<uint8_t, true>(source, destination, code);
}

void BayerToBgr16(const cv::Mat& source, cv::Mat& destination, int code) {
  // The vector step works on bytes, so 16-bit rows take the scalar loop throughout.
  BayerToBgr<uint16_t, false>(source, destination, code);
}

// All three samples are read before the first is written, which is what permits working in place.
// Bytes after the last whole pixel are not touched, and the buffer is walked without a row step,
// so padded rows have to be passed one at a time.
void SwapRedBlue(const uint8_t* source, uint8_t* destination, uint64_t bytes, int bits) {
  if (bits == 8) {
    for (uint64_t i = 0; i + 3 <= bytes; i += 3) {
      const uint8_t s0 = source[i], s1 = source[i + 1], s2 = source[i + 2];
      destination[i] = s2;
      destination[i + 1] = s1;
      destination[i + 2] = s0;
    }
    return;
  }
  for (uint64_t i = 0; i + 6 <= bytes; i += 6) {
    uint16_t s[3];
    // Copying through a local array avoids requiring 16-bit alignment of the byte pointers.
    std::memcpy(s, source + i, 6);
    const uint16_t d[3] = {s[2], s[1], s[0]};
    std::memcpy(destination + i, d, 6);
  }
}

}  // namespace imagekit
