#include "SpectrumFft.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <opencv2/core.hpp>
#include <vector>

namespace {

// The sizes the vector transform takes, as the library's optimal sizes are.
bool smoothSize(int n) {
  if (n < 1) return false;
  for (int p : {2, 3, 5})
    while (n % p == 0) n /= p;
  return n == 1;
}

cv::Size optimalSize(const cv::Mat& source) {
  return {cv::getOptimalDFTSize(source.cols), cv::getOptimalDFTSize(source.rows)};
}

// The library's transform of the real samples gives the complex spectrum of
// the samples with a zero imaginary plane; everything after it is whole-plane
// matrix arithmetic.
void librarySpectrum(const cv::Mat& source, cv::Mat& output, double top, int depth) {
  const cv::Size size = optimalSize(source);
  cv::Mat padded;
  cv::copyMakeBorder(source, padded, 0, size.height - source.rows, 0, size.width - source.cols,
                     cv::BORDER_CONSTANT, cv::Scalar::all(0));
  cv::Mat samples, complex;
  padded.convertTo(samples, depth);
  cv::dft(samples, complex, cv::DFT_COMPLEX_OUTPUT);
  cv::Mat planes[2];
  cv::split(complex, planes);
  cv::Mat magnitude;
  cv::magnitude(planes[0], planes[1], magnitude);
  magnitude += cv::Scalar::all(1);
  cv::log(magnitude, magnitude);
  cv::normalize(magnitude, magnitude, 0, 1, cv::NORM_MINMAX);
  if (magnitude.cols < 2 || magnitude.rows < 2) return;
  magnitude = magnitude(cv::Rect(0, 0, magnitude.cols & -2, magnitude.rows & -2)).clone();
  const int cx = magnitude.cols / 2, cy = magnitude.rows / 2;
  cv::Mat q0(magnitude, cv::Rect(0, 0, cx, cy)), q1(magnitude, cv::Rect(cx, 0, cx, cy));
  cv::Mat q2(magnitude, cv::Rect(0, cy, cx, cy)), q3(magnitude, cv::Rect(cx, cy, cx, cy));
  cv::Mat swap;
  q0.copyTo(swap);
  q3.copyTo(q0);
  swap.copyTo(q3);
  q1.copyTo(swap);
  q2.copyTo(q1);
  swap.copyTo(q2);
  cv::normalize(magnitude, output, 0, top, cv::NORM_MINMAX);
}

bool vectorSource(const cv::Mat& source) {
  return source.type() == CV_8UC1 || source.type() == CV_16UC1;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

// Cache-line aligned, uninitialised.
template <class T>
Buffer<T> allocate(size_t count) {
  const size_t bytes = std::max<size_t>((count * sizeof(T) + 63) & ~size_t{63}, 64);
  void* p = std::aligned_alloc(64, bytes);
  if (!p) throw std::bad_alloc();
  return Buffer<T>(static_cast<T*>(p));
}

size_t roundUp(size_t n, size_t m) { return (n + m - 1) / m * m; }

}  // namespace

// Everything below is compiled for AVX2 and FMA and reached only after the
// caller checked the processor; the library headers above keep their own
// (baseline) code generation.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {

__m256 fmadd(__m256 a, __m256 b, __m256 c) { return _mm256_fmadd_ps(a, b, c); }
__m256d fmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
__m256 fmsub(__m256 a, __m256 b, __m256 c) { return _mm256_fmsub_ps(a, b, c); }
__m256d fmsub(__m256d a, __m256d b, __m256d c) { return _mm256_fmsub_pd(a, b, c); }
__m256 fnmadd(__m256 a, __m256 b, __m256 c) { return _mm256_fnmadd_ps(a, b, c); }
__m256d fnmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fnmadd_pd(a, b, c); }

template <class T>
struct Simd;

template <>
struct Simd<float> {
  using V = __m256;
  static constexpr int kLanes = 8;
  static constexpr int kLogTerms = 5;  // of the odd series of log((1 + t) / (1 - t))
  static V load(const float* p) { return _mm256_load_ps(p); }
  static void store(float* p, V v) { _mm256_store_ps(p, v); }
  static V loadu(const float* p) { return _mm256_loadu_ps(p); }
  static void storeu(float* p, V v) { _mm256_storeu_ps(p, v); }
  static V reverse(V v) {
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }
  static V set1(double x) { return _mm256_set1_ps(static_cast<float>(x)); }
  static V min(V a, V b) { return _mm256_min_ps(a, b); }
  static V max(V a, V b) { return _mm256_max_ps(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_ps(a); }
  static V select(V mask, V yes, V no) { return _mm256_blendv_ps(no, yes, mask); }
  static V firstLanes(int n) {
    return _mm256_castsi256_ps(
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  }
  static V fromSamples(const uint8_t* p) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  static V fromSamples(const uint16_t* p) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
  // y >= 1 as 2^e f with f in [1, 2).
  static void split(V y, V& e, V& f) {
    const __m256i bits = _mm256_castps_si256(y);
    e = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)));
    f = _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)),
                                            _mm256_set1_epi32(0x3F800000)));
  }
  static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static void transpose(V* r) {
    const V t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const V t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const V t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const V t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const V s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const V s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const V s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const V s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
  }
};

template <>
struct Simd<double> {
  using V = __m256d;
  static constexpr int kLanes = 4;
  static constexpr int kLogTerms = 10;
  static V load(const double* p) { return _mm256_load_pd(p); }
  static void store(double* p, V v) { _mm256_store_pd(p, v); }
  static V loadu(const double* p) { return _mm256_loadu_pd(p); }
  static void storeu(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V reverse(V v) { return _mm256_permute4x64_pd(v, 0x1B); }
  static V set1(double x) { return _mm256_set1_pd(x); }
  static V min(V a, V b) { return _mm256_min_pd(a, b); }
  static V max(V a, V b) { return _mm256_max_pd(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V select(V mask, V yes, V no) { return _mm256_blendv_pd(no, yes, mask); }
  static V firstLanes(int n) {
    return _mm256_castsi256_pd(
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3)));
  }
  static V fromSamples(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
  }
  static V fromSamples(const uint16_t* p) {
    return _mm256_cvtepi32_pd(
        _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  static void split(V y, V& e, V& f) {
    const __m256i bits = _mm256_castpd_si256(y);
    // The biased exponent (11 bits) in the mantissa of 2^52 gives it as a double.
    const __m256i magic = _mm256_castpd_si256(_mm256_set1_pd(0x1p52));
    e = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52), magic)),
                      _mm256_set1_pd(0x1p52 + 1023));
    f = _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFLL)),
                        _mm256_set1_epi64x(0x3FF0000000000000LL)));
  }
  static V greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static void transpose(V* r) {
    const V t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
    const V t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
    r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

// log(1 + m) for m >= 0: 1 + m = 2^e f with f in [sqrt(1/2), sqrt(2)], and
// log f = 2 atanh(t) with t = (f - 1) / (f + 1), |t| < 0.172, by its series.
template <class T>
typename Simd<T>::V logOnePlus(typename Simd<T>::V m) {
  using S = Simd<T>;
  using V = typename S::V;
  V e, f;
  S::split(m + S::set1(1), e, f);
  const V high = S::greater(f, S::set1(std::numbers::sqrt2));
  f = S::select(high, f * S::set1(0.5), f);
  e = e + S::select(high, S::set1(1), S::set1(0));
  const V t = (f - S::set1(1)) / (f + S::set1(1));
  const V s = t * t;
  V series = S::set1(1.0 / (2 * S::kLogTerms - 1));
  for (int k = S::kLogTerms - 2; k >= 0; --k) series = fmadd(series, s, S::set1(1.0 / (2 * k + 1)));
  return fmadd(e, S::set1(std::numbers::ln2), (t + t) * series);
}

// Complex vectors by precision (the vector types themselves do not make good
// template arguments: their attributes are dropped).
template <class T>
struct Cx {
  using V = typename Simd<T>::V;
  V re, im;
};
template <class T>
Cx<T> operator+(Cx<T> a, Cx<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class T>
Cx<T> operator-(Cx<T> a, Cx<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class T>
Cx<T> timesMinusI(Cx<T> a) {
  return {a.im, -a.re};
}
template <class T>
Cx<T> times(Cx<T> a, typename Cx<T>::V wr, typename Cx<T>::V wi) {
  return {fmsub(a.re, wr, a.im * wi), fmadd(a.re, wi, a.im * wr)};
}

// The forward transform of P points in place. The radix-3 and radix-5 forms
// give exact zeros for equal inputs (so a uniform image has nothing but its
// zero frequency).
template <class T, int P>
void pointDft(Cx<T>* a) {
  using S = Simd<T>;
  using C = Cx<T>;
  if constexpr (P == 2) {
    const C t = a[0] - a[1];
    a[0] = a[0] + a[1];
    a[1] = t;
  } else if constexpr (P == 3) {
    const C sum = a[1] + a[2], d = a[1] - a[2];
    const auto half = S::set1(0.5), s = S::set1(0.86602540378443864676);
    const C m{fnmadd(half, sum.re, a[0].re), fnmadd(half, sum.im, a[0].im)};
    a[0] = a[0] + sum;
    a[1] = {fmadd(s, d.im, m.re), fnmadd(s, d.re, m.im)};
    a[2] = {fnmadd(s, d.im, m.re), fmadd(s, d.re, m.im)};
  } else if constexpr (P == 4) {
    const C t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], t3 = timesMinusI(a[1] - a[3]);
    a[0] = t0 + t2;
    a[2] = t0 - t2;
    a[1] = t1 + t3;
    a[3] = t1 - t3;
  } else {
    static_assert(P == 5);
    const C t1 = a[1] + a[4], t2 = a[2] + a[3], t3 = a[1] - a[4], t4 = a[2] - a[3];
    const C sum = t1 + t2, diff = t1 - t2;
    const auto quarter = S::set1(0.25), k = S::set1(0.55901699437494742410);  // sqrt(5) / 4
    const auto s1 = S::set1(0.95105651629515357212), s2 = S::set1(0.58778525229247312917);
    const C base{fnmadd(quarter, sum.re, a[0].re), fnmadd(quarter, sum.im, a[0].im)};
    const C m1{fmadd(k, diff.re, base.re), fmadd(k, diff.im, base.im)};
    const C m2{fnmadd(k, diff.re, base.re), fnmadd(k, diff.im, base.im)};
    const C n1{fmadd(s1, t3.re, s2 * t4.re), fmadd(s1, t3.im, s2 * t4.im)};
    const C n2{fmsub(s2, t3.re, s1 * t4.re), fmsub(s2, t3.im, s1 * t4.im)};
    a[0] = a[0] + sum;
    a[1] = {m1.re + n1.im, m1.im - n1.re};
    a[4] = {m1.re - n1.im, m1.im + n1.re};
    a[2] = {m2.re + n2.im, m2.im - n2.re};
    a[3] = {m2.re - n2.im, m2.im + n2.re};
  }
}

// One decimation-in-frequency Stockham stage over many sequences at once:
// element n of every sequence is a run of `lanes` values, the sequences run
// across the lanes. Input element q + s (k + t m) goes, after the P-point
// transform over t and the twiddle w^(k t), to output element q + s (P k + t);
// for fixed k and t the s elements are one contiguous block of the output,
// and of the input from the second stage on (the first, s = 1, may read
// elements `inBlock` apart).
template <class T, int P>
void stockhamStage(const T* xr, const T* xi, size_t inBlock, T* yr, T* yi, size_t m, size_t block,
                   const T* twr, const T* twi) {
  using S = Simd<T>;
  using V = typename S::V;
  for (size_t k = 0; k < m; ++k) {
    V wr[P], wi[P];
#pragma GCC unroll 8
    for (int t = 1; t < P; ++t) {
      wr[t] = S::set1(twr[k * (P - 1) + t - 1]);
      wi[t] = S::set1(twi[k * (P - 1) + t - 1]);
    }
    const T* inR = xr + k * inBlock;
    const T* inI = xi + k * inBlock;
    T* outR = yr + P * k * block;
    T* outI = yi + P * k * block;
    for (size_t i = 0; i < block; i += S::kLanes) {
      Cx<T> a[P];
#pragma GCC unroll 8
      for (int t = 0; t < P; ++t)
        a[t] = {S::load(inR + t * m * inBlock + i), S::load(inI + t * m * inBlock + i)};
      pointDft<T, P>(a);
      S::store(outR + i, a[0].re);
      S::store(outI + i, a[0].im);
#pragma GCC unroll 8
      for (int t = 1; t < P; ++t) {
        const Cx<T> b = k ? times(a[t], wr[t], wi[t]) : a[t];
        S::store(outR + t * block + i, b.re);
        S::store(outI + t * block + i, b.im);
      }
    }
  }
}

template <class T>
struct Planes {
  T* re;
  T* im;
};

// A forward transform of length n (a product of 2, 3 and 5) over runs of
// lanes: radix 4 while it divides, then 2, 3 and 5.
template <class T>
class LaneFft {
 public:
  explicit LaneFft(int n) {
    std::vector<int> radices;
    int rest = n;
    for (int p : {4, 2, 3, 5})
      while (rest % p == 0) radices.push_back(p), rest /= p;
    std::vector<double> rootRe(n), rootIm(n);
    for (int j = 0; j < n; ++j) {
      const double angle = -2 * std::numbers::pi * j / n;
      rootRe[j] = std::cos(angle);
      rootIm[j] = std::sin(angle);
    }
    size_t length = n, s = 1;
    for (int p : radices) {
      const Apply apply = p == 4   ? stockhamStage<T, 4>
                          : p == 2 ? stockhamStage<T, 2>
                          : p == 3 ? stockhamStage<T, 3>
                                   : stockhamStage<T, 5>;
      Stage stage{p, length / p, s, apply, {}, {}};
      for (size_t k = 0; k < stage.m; ++k)
        for (int t = 1; t < p; ++t) {
          const size_t j = k * t * s % n;  // w_length^(k t) = w_n^(k t s)
          stage.twr.push_back(static_cast<T>(rootRe[j]));
          stage.twi.push_back(static_cast<T>(rootIm[j]));
        }
      stages_.push_back(std::move(stage));
      length /= p;
      s *= p;
    }
  }

  // Transforms the sequences whose elements lie `inStride` apart in `in`,
  // the stages alternating between `first` and `second` (`in` may be
  // `second`); returns where the result is, runs of `lanes`.
  Planes<T> run(Planes<const T> in, size_t inStride, Planes<T> first, Planes<T> second,
                size_t lanes) const {
    if (stages_.empty()) {  // length 1
      std::memcpy(first.re, in.re, lanes * sizeof(T));
      std::memcpy(first.im, in.im, lanes * sizeof(T));
      return first;
    }
    Planes<const T> x = in;
    size_t inBlock = inStride;
    Planes<T> y = first, other = second;
    for (const Stage& st : stages_) {
      const size_t block = st.s * lanes;
      st.apply(x.re, x.im, inBlock, y.re, y.im, st.m, block, st.twr.data(), st.twi.data());
      x = {y.re, y.im};
      inBlock = st.s * st.p * lanes;  // the next stage's s, contiguous
      std::swap(y, other);
    }
    return other;
  }

 private:
  using Apply = void (*)(const T*, const T*, size_t, T*, T*, size_t, size_t, const T*, const T*);
  struct Stage {
    int p;
    size_t m, s;
    Apply apply;
    std::vector<T> twr, twi;
  };
  std::vector<Stage> stages_;
};

// The 2-D transform of real samples zero-padded to ph x pw, half spectrum only.
// Row pass: two image rows are the real and imaginary parts of one complex
// sequence; a strip of such pairs is transposed into lanes, transformed along
// the row, split into the two rows' spectra by their symmetry and transposed
// back into the half-spectrum plane (rows r, columns v = 0 .. pw / 2).
// Column pass: strips of adjacent columns of that plane, transformed along
// the column, handed to a sink as (u, lane) runs.
template <class T>
class RealFft2d {
  using S = Simd<T>;
  using V = typename S::V;
  // A strip is one vector of lanes (wider strips measured slower: their
  // scratch no longer stays near the core).
  static constexpr int kL = S::kLanes;

 public:
  // `spare`: memory of `spareSize` elements the caller lends for the
  // imaginary plane (its contents are lost) where it is large enough, or null.
  RealFft2d(const cv::Mat& source, cv::Size padded, T* spare = nullptr, size_t spareSize = 0)
      : src_(source), ph_(padded.height), pw_(padded.width), vh_(pw_ / 2 + 1) {
    vpad_ = roundUp(vh_, kL);
    stride_ = vpad_;
    if (stride_ * sizeof(T) % 4096 == 0) stride_ += kL;  // no cache-set aliasing down a column
    pairStrips_ = roundUp((src_.rows + 1) / 2, kL) / kL;
    planeRows_ = std::max<size_t>(ph_, 2 * kL * pairStrips_);
    const size_t plane = planeRows_ * stride_;
    re_ = allocate<T>(plane);
    if (spare && spareSize >= plane && reinterpret_cast<uintptr_t>(spare) % 64 == 0) {
      im_ = spare;
    } else {
      ownIm_ = allocate<T>(plane);
      im_ = ownIm_.get();
    }
    const size_t scratch = std::max(ph_, pw_) * size_t{kL};
    for (auto& b : scratch_) b = allocate<T>(scratch);
  }

  size_t stride() const { return stride_; }
  // The real plane; the spectrum sink may overwrite the columns it was handed.
  T* plane() { return re_.get(); }

  // sink(v0, re, im): columns v0 .. v0 + lanes - 1 (only those below
  // pw / 2 + 1 belong to the spectrum), element (u, j) at u * lanes + j.
  template <class Sink>
  void run(Sink&& sink) {
    rowPass();
    columnPass(sink);
  }

 private:
  void rowPass() {
    const LaneFft<T> fft(pw_);
    for (size_t strip = 0; strip < pairStrips_; ++strip) {
      T* ar = scratch_[0].get();
      T* ai = scratch_[1].get();
      T* br = scratch_[2].get();
      T* bi = scratch_[3].get();
      const int firstRow = static_cast<int>(2 * kL * strip);
      if (src_.depth() == CV_8U)
        loadPairs<uint8_t>(firstRow, ar, ai);
      else
        loadPairs<uint16_t>(firstRow, ar, ai);
      const Planes<T> z = fft.run({ar, ai}, kL, {br, bi}, {ar, ai}, kL);
      splitPairs(firstRow, z.re, z.im);
    }
    for (size_t r = 2 * kL * pairStrips_; r < ph_; ++r) {
      std::memset(re_.get() + r * stride_, 0, vpad_ * sizeof(T));
      std::memset(im_ + r * stride_, 0, vpad_ * sizeof(T));
    }
  }

  // Rows firstRow + 2 j (real parts) and firstRow + 2 j + 1 (imaginary
  // parts) into lane j, column x into element x; zero past the image.
  template <class Sample>
  void loadPairs(int firstRow, T* ar, T* ai) const {
    const int width = src_.cols;
    const int whole = width / kL * kL;
    for (int part = 0; part < 2; ++part) {
      T* out = part ? ai : ar;
      const Sample* rows[kL];
      for (int j = 0; j < kL; ++j) {
        const int r = firstRow + 2 * j + part;
        rows[j] = r < src_.rows ? src_.ptr<Sample>(r) : nullptr;
      }
      for (int x = 0; x < whole; x += kL) {
        V v[kL];
#pragma GCC unroll 8
        for (int j = 0; j < kL; ++j) v[j] = rows[j] ? S::fromSamples(rows[j] + x) : S::set1(0);
        S::transpose(v);
#pragma GCC unroll 8
        for (int j = 0; j < kL; ++j) S::store(out + (x + j) * kL, v[j]);
      }
      for (int x = whole; x < width; ++x)
        for (int j = 0; j < kL; ++j) out[x * kL + j] = rows[j] ? rows[j][x] : 0;
      std::memset(out + size_t(width) * kL, 0, (pw_ - width) * kL * sizeof(T));
    }
  }

  // Z = A + i B of two real rows: A(v) = (Z(v) + conj Z(-v)) / 2,
  // B(v) = (Z(v) - conj Z(-v)) / 2i. Written transposed into the plane.
  void splitPairs(int firstRow, const T* zr, const T* zi) {
    const V half = S::set1(0.5);
    for (size_t v0 = 0; v0 < vpad_; v0 += kL) {
      V ar[kL], ai[kL], br[kL], bi[kL];
#pragma GCC unroll 8
      for (int j = 0; j < kL; ++j) {
        const size_t v = v0 + j;
        if (v >= vh_) {
          ar[j] = ai[j] = br[j] = bi[j] = S::set1(0);
          continue;
        }
        const size_t w = (pw_ - v) % pw_;
        const V pr = S::load(zr + v * kL), pi = S::load(zi + v * kL);
        const V qr = S::load(zr + w * kL), qi = S::load(zi + w * kL);
        ar[j] = (pr + qr) * half;
        ai[j] = (pi - qi) * half;
        br[j] = (pi + qi) * half;
        bi[j] = (qr - pr) * half;
      }
      S::transpose(ar);
      S::transpose(ai);
      S::transpose(br);
      S::transpose(bi);
#pragma GCC unroll 8
      for (int j = 0; j < kL; ++j) {
        const size_t row = firstRow + 2 * j;
        S::store(re_.get() + row * stride_ + v0, ar[j]);
        S::store(im_ + row * stride_ + v0, ai[j]);
        S::store(re_.get() + (row + 1) * stride_ + v0, br[j]);
        S::store(im_ + (row + 1) * stride_ + v0, bi[j]);
      }
    }
  }

  template <class Sink>
  void columnPass(Sink& sink) {
    const LaneFft<T> fft(ph_);
    for (size_t v0 = 0; v0 < vpad_; v0 += kL) {
      const Planes<const T> in{re_.get() + v0, im_ + v0};
      const Planes<T> f = fft.run(in, stride_, {scratch_[0].get(), scratch_[1].get()},
                                  {scratch_[2].get(), scratch_[3].get()}, kL);
      sink(v0, f.re, f.im);
    }
  }

  const cv::Mat& src_;
  const size_t ph_, pw_, vh_;
  size_t vpad_ = 0, stride_ = 0, pairStrips_ = 0, planeRows_ = 0;
  Buffer<T> re_, ownIm_;
  T* im_ = nullptr;
  Buffer<T> scratch_[4];
};

template <class T>
void halfSpectrum(const cv::Mat& source, cv::Size padded, cv::Mat& output) {
  RealFft2d<T> fft(source, padded);
  const int vh = padded.width / 2 + 1;
  output.create(padded.height, vh, CV_MAKETYPE(cv::DataType<T>::depth, 2));
  constexpr int kL = Simd<T>::kLanes;
  fft.run([&](size_t v0, const T* re, const T* im) {
    const int columns = std::min<int>(kL, vh - static_cast<int>(v0));
    for (int u = 0; u < padded.height; ++u) {
      T* out = output.ptr<T>(u) + 2 * v0;
      for (int j = 0; j < columns; ++j) {
        out[2 * j] = re[u * kL + j];
        out[2 * j + 1] = im[u * kL + j];
      }
    }
  });
}

// log(1 + |F|) over the half spectrum, written into the plane in place of
// the columns just transformed, with its minimum and maximum over the values
// that the even cut keeps.
template <class T>
void logSpectrum(const cv::Mat& source, cv::Size padded, double top, cv::Mat& output) {
  using S = Simd<T>;
  using V = typename S::V;
  constexpr int kL = S::kLanes;
  const int ph = padded.height, pw = padded.width, vh = pw / 2 + 1;
  // The picture's memory serves the transform as its imaginary plane first.
  const int h = ph & -2, w = pw & -2, cx = w / 2, cy = h / 2;
  output.create(h, w, cv::DataType<T>::type);
  RealFft2d<T> fft(source, padded, output.ptr<T>(), output.isContinuous() ? output.total() : 0);
  T* plane = fft.plane();
  const size_t stride = fft.stride();
  const V infinity = S::set1(std::numeric_limits<T>::infinity()), minusInfinity = -infinity;
  V low = infinity, high = minusInfinity;
  // Every value of the half spectrum stands somewhere in the cut picture,
  // directly or mirrored, except (ph - 1, 1) when both sizes are odd: its
  // row and its mirror's column are the ones cut off.
  const bool cornerCut = (ph & 1) && (pw & 1);
  fft.run([&](size_t v0, const T* re, const T* im) {
    if (static_cast<int>(v0) >= vh) return;
    const V kept = S::firstLanes(vh - static_cast<int>(v0));
    for (int u = 0; u < ph; ++u) {
      const V r = S::load(re + u * kL), i = S::load(im + u * kL);
      const V value = logOnePlus<T>(S::sqrt(fmadd(r, r, i * i)));
      S::store(plane + u * stride + v0, value);
      V mask = kept;
      if (cornerCut && v0 == 0 && u == ph - 1)
        mask = S::select(S::firstLanes(2), S::firstLanes(1), kept);  // all but lane 1
      low = S::min(low, S::select(mask, value, infinity));
      high = S::max(high, S::select(mask, value, minusInfinity));
    }
  });
  alignas(32) T lows[kL], highs[kL];
  S::store(lows, low);
  S::store(highs, high);
  const T minimum = *std::min_element(lows, lows + kL);
  const T maximum = *std::max_element(highs, highs + kL);
  // (value - minimum) x scale, at most top, with the maximum landing on top
  // exactly: the scale is nudged up until the rounded product reaches it.
  const T topT = static_cast<T>(top);
  T scale = 0;
  if (maximum > minimum) {
    scale = static_cast<T>(top / (double(maximum) - double(minimum)));
    while ((maximum - minimum) * scale < topT) scale = std::nextafter(scale, topT * 2);
  }
  const V vMinimum = S::set1(minimum), vScale = S::set1(scale), vTop = S::set1(topT);
  const auto map = [&](T value) { return std::min((value - minimum) * scale, topT); };
  const auto mapVector = [&](V value) { return S::min((value - vMinimum) * vScale, vTop); };

  // Cut to even sizes, quadrants swapped: picture (y, x) is spectrum
  // ((y + h/2) mod h, (x + w/2) mod w). Its right half comes from row y'
  // directly; of its left half all but column 0 lies past the half spectrum
  // and comes mirrored from row (ph - y') mod ph, reversed.
  for (int y = 0; y < h; ++y) {
    const int yp = (y + cy) % h;
    const T* direct = plane + size_t(yp) * stride;
    const T* mirror = plane + size_t((ph - yp) % ph) * stride + pw - cx;  // mirror[-x] for x
    T* out = output.ptr<T>(y);
    out[0] = map(direct[cx]);
    int x = 1;
    for (; x + kL <= cx; x += kL)
      S::storeu(out + x, S::reverse(mapVector(S::loadu(mirror - x - kL + 1))));
    for (; x < cx; ++x) out[x] = map(mirror[-x]);
    T* right = out + cx;
    int i = 0;
    for (; i + kL <= cx; i += kL) S::storeu(right + i, mapVector(S::loadu(direct + i)));
    for (; i < cx; ++i) right[i] = map(direct[i]);
  }
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

void realFft2dHalf(const cv::Mat& source, cv::Size padded, int depth, cv::Mat& output) {
  CV_Assert(vectorSource(source) && padded.width >= source.cols && padded.height >= source.rows &&
            smoothSize(padded.width) && smoothSize(padded.height));
  if (depth == CV_64F)
    halfSpectrum<double>(source, padded, output);
  else
    halfSpectrum<float>(source, padded, output);
}

void logSpectrumImage(const cv::Mat& source, cv::Mat& output, double top, int depth,
                      SpectrumPath path) {
  output.release();
  if (source.empty()) return;
  if (path == SpectrumPath::kLibrary || !vectorSource(source)) {
    librarySpectrum(source, output, top, depth);
    return;
  }
  const cv::Size padded = optimalSize(source);
  if (padded.width < 2 || padded.height < 2) return;
  if (depth == CV_64F)
    logSpectrum<double>(source, padded, top, output);
  else
    logSpectrum<float>(source, padded, top, output);
}
