/*
 * Rebuilds colour from a Bayer mosaic by estimating green along the row and along the column and
 * keeping the direction whose colour differences vary less. The kernel splits the mosaic into
 * 16-bit planes, runs four passes over the interior and writes clamped pixels. The passes reuse
 * planes: activityH becomes a direction mask in the second, diffV a red and blue difference in the
 * third, so their order is fixed. Scalar and vector forms work on the same planes, and samples
 * deeper than 15 bits are halved on the way in and doubled on the way out.
 */
#include "DfpdBayer.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Phase = position of the red sample in the 2 x 2 cell: bit 0 column, bit 1 row.
int phaseForCode(unsigned code) {
  switch (code) {
    case 46:
      return 0;
    case 47:
      return 1;
    case 49:
      return 2;
    case 48:
      return 3;
    default:
      return -1;
  }
}

using Plane = std::vector<uint16_t>;

inline int sv(uint16_t v) { return static_cast<int16_t>(v); }  // read as signed 16-bit
// Keeps the low 16 bits, so a negative difference survives and sv reads it back: -46 is stored as
// 65490.
inline uint16_t w16(int v) { return static_cast<uint16_t>(v); }

// The working planes over the region of whole R G / G B cells. Element (r, k)
// holds the red or blue sample S and the green sample G of region row r.
class DfpdBayerKernel {
 public:
  // w2 counts the cells in a row, hr the rows. The zero fill matters for the activity planes,
  // which the first pass only adds to.
  DfpdBayerKernel(int w2, int hr) : w2_(w2), hr_(hr) {
    const size_t n = static_cast<size_t>(w2) * hr + 32;  // room for a last vector load
    for (Plane* p : {&green, &redAtGreen, &blueAtGreen, &chroma, &otherChroma, &greenH, &greenV,
                     &diffH, &diffV, &activityH, &activityV})
      p->assign(n, 0);
  }

  template <typename T>
  void demosaic(const cv::Mat& source, cv::Mat& destination, int minimum, int maximum, int phase,
                bool avx2) {
    // The region starts at the first red sample, so inside the kernel even rows are red rows
    // whatever the phase.
    const int cr = phase & 1, rr = phase >> 1;
    split<T>(source, cr, rr);
    // The first pass reads differences to the left and two rows above, so the border ones must
    // exist before it.
    initBorders();
    for (int r = 2; r < hr_ - 2; ++r) pass1Row(r, avx2);
    // Needs the first pass finished for the whole region, because rows up to two below still add
    // to a row's activity.
    for (int r = 2; r < hr_ - 2; ++r) pass2Row(r, avx2);
    // Reads the chosen differences of the rows above and below, so the direction must be settled
    // everywhere first.
    for (int r = 2; r < hr_ - 2; ++r) pass3Row(r, avx2);
    // The fourth pass reads diffV as red and blue differences, but on the border it still holds
    // chroma minus green until this call.
    fillChromaBorders();
    for (int r = 2; r < hr_ - 2; ++r) pass4Row(r, avx2);
    assemble<T>(destination, cr, rr, minimum, maximum);
    leftovers<T>(destination, cr, rr, source.cols, source.rows);
  }

 private:
  int at(int r, int k) const { return r * w2_ + k; }
  // Two rows at top and bottom and one element at each side, which is as far as the first pass
  // reaches.
  bool isBorder(int r, int k) const { return r < 2 || r >= hr_ - 2 || k == 0 || k == w2_ - 1; }

  template <typename T>
  void split(const cv::Mat& source, int cr, int rr) {
    for (int r = 0; r < hr_; ++r) {
      const T* row = source.ptr<T>(rr + r) + cr;
      const bool red = (r & 1) == 0;
      for (int k = 0; k < w2_; ++k) {
        const int i = at(r, k);
        // In a red row chroma is the left sample of the pair, in a blue row the right one. So
        // green[i] lies right of chroma[i] in red rows and left of it in blue rows, which is why
        // the passes shift indexes by par.
        chroma[i] = row[2 * k + (red ? 0 : 1)];
        green[i] = row[2 * k + (red ? 1 : 0)];
      }
    }
  }

  // Border elements get no directional estimate: green comes from the same pair, and both
  // differences start out equal.
  void initBorderElement(int r, int k) {
    const int i = at(r, k);
    greenH[i] = green[i];
    diffH[i] = diffV[i] = w16(sv(chroma[i]) - sv(green[i]));
    const bool red = (r & 1) == 0;
    // The other chroma from the next row; the last rows look back.
    const bool back = red ? (r == hr_ - 2 && hr_ >= 4) || r + 1 >= hr_ : r == hr_ - 1;
    // In a region of 8 rows, rows 6 and 7 borrow from the row above them, the other border rows
    // from the row below.
    const uint16_t other = chroma[back ? i - w2_ : i + w2_];
    if (red) {
      redAtGreen[i] = chroma[i];
      otherChroma[i] = blueAtGreen[i] = other;
    } else {
      blueAtGreen[i] = chroma[i];
      otherChroma[i] = redAtGreen[i] = other;
    }
  }

  void initBorders() {
    for (int r = 0; r < hr_; ++r)
      for (int k = 0; k < w2_; ++k)
        if (isBorder(r, k)) initBorderElement(r, k);
  }

  void fillChromaBorders() {
    for (int r = 0; r < hr_; ++r)
      for (int k = 0; k < w2_; ++k)
        if (isBorder(r, k)) {
          const int i = at(r, k);
          // Same sign rule as the third pass: the row's other chroma minus its own.
          diffV[i] = (r & 1) == 0 ? w16(sv(blueAtGreen[i]) - sv(redAtGreen[i]))
                                  : w16(sv(redAtGreen[i]) - sv(blueAtGreen[i]));
        }
  }

  // The four diagonal elements of the other chroma colour.
  void addDiagonals(Plane& plane, int i, int par, int amount) {
    // In the adjacent rows the diagonal samples are elements k - 1 and k seen from a red row, k
    // and k + 1 seen from a blue row.
    const int base = i + par;
    for (int d : {-w2_ - 1, -w2_, w2_ - 1, w2_}) plane[base + d] = w16(plane[base + d] + amount);
  }

  // Green at a chroma sample is the mean of its two green neighbours plus half of the sample's
  // distance from the mean of its own colour two pixels away. Greens 100 and 104 around chroma 60,
  // itself between 50 and 54, give (204 + 60 - 52) / 2 = 106 and a difference of -46. The same is
  // then done along the column.
  void pass1Element(int r, int k) {
    const int i = at(r, k), par = r & 1, s2 = 2 * w2_;
    const int s = sv(chroma[i]);
    const int gh = (sv(green[i + par - 1]) + sv(green[i + par]) + s -
                    (sv(chroma[i - 1]) + sv(chroma[i + 1])) / 2) /
                   2;
    greenH[i] = w16(gh);
    diffH[i] = w16(s - gh);
    // The left difference is already final, from the border step or from the element before, so
    // elements must run left to right.
    const int dh = std::abs(sv(diffH[i]) - sv(diffH[i - 1]));
    // Instead of collecting a window for each element, the gradient is handed out to the elements
    // whose window holds it: weight 4 for this one and its row neighbours, 1 two rows away and on
    // the diagonals.
    for (int j : {i - 1, i, i + 1}) activityH[j] = w16(activityH[j] + 4 * dh);
    activityH[i - s2] = w16(activityH[i - s2] + dh);
    activityH[i + s2] = w16(activityH[i + s2] + dh);
    addDiagonals(activityH, i, par, dh);
    const int gv = (sv(green[i - w2_]) + sv(green[i + w2_]) + s -
                    (sv(chroma[i - s2]) + sv(chroma[i + s2])) / 2) /
                   2;
    greenV[i] = w16(gv);
    diffV[i] = w16(s - gv);
    const int dv = std::abs(sv(diffV[i]) - sv(diffV[i - s2]));
    for (int j : {i - s2, i, i + s2}) activityV[j] = w16(activityV[j] + 4 * dv);
    activityV[i - 1] = w16(activityV[i - 1] + dv);
    activityV[i + 1] = w16(activityV[i + 1] + dv);
    addDiagonals(activityV, i, par, dv);
  }

  // From here on greenH and diffH hold the chosen direction whatever their names say, and
  // activityH is a mask: 0xFFFF for vertical, 0 for horizontal. A tie stays horizontal.
  void pass2Element(int i) {
    if (sv(activityH[i]) > sv(activityV[i])) {
      greenH[i] = greenV[i];
      diffH[i] = diffV[i];
      activityH[i] = 0xFFFF;
    } else {
      activityH[i] = 0;
    }
  }

  // Adds to green the mean chroma-minus-green difference of two flanking samples. The row supplies
  // its own chroma colour, the rows above and below the other one. Green 100 with differences -46
  // and -42 gives 56.
  void pass3Element(int r, int k) {
    const int i = at(r, k), g = sv(green[i]);
    const int vertical = g + (sv(diffH[i - w2_]) + sv(diffH[i + w2_])) / 2;
    if ((r & 1) == 0) {
      redAtGreen[i] = w16(g + (sv(diffH[i]) + sv(diffH[i + 1])) / 2);
      blueAtGreen[i] = w16(vertical);
      // The vertical green difference was last needed in the second pass, so the plane is free to
      // carry other chroma minus own.
      diffV[i] = w16(sv(blueAtGreen[i]) - sv(redAtGreen[i]));
    } else {
      blueAtGreen[i] = w16(g + (sv(diffH[i - 1]) + sv(diffH[i])) / 2);
      redAtGreen[i] = w16(vertical);
      diffV[i] = w16(sv(redAtGreen[i]) - sv(blueAtGreen[i]));
    }
  }

  // Rows above and below are of the other kind, so their differences have the opposite sign and
  // are subtracted, while those in the row are added. In the horizontal case s = 60 with
  // differences 20 and 24 gives 82.
  void pass4Element(int r, int k) {
    const int i = at(r, k), par = r & 1, s = sv(chroma[i]);
    otherChroma[i] = activityH[i] ? w16(s - (sv(diffV[i - w2_]) + sv(diffV[i + w2_])) / 2)
                                  : w16(s + (sv(diffV[i + par - 1]) + sv(diffV[i + par])) / 2);
  }

  // Interior elements k = 1 .. W2 - 2; the vector form takes sixteen at a
  // time while all sixteen are interior, the scalar form the rest.
  template <typename Scalar, typename Vector>
  void row(int r, bool avx2, Scalar scalar, Vector vector) {
    // Element 0 is border. With w2_ = 18 the elements 1 to 16 fill one vector; with 17 the scalar
    // form takes all fifteen.
    int k = 1;
    if (avx2)
      for (; k + 15 <= w2_ - 2; k += 16) vector(r, k);
    for (; k <= w2_ - 2; ++k) scalar(r, k);
  }

  void pass1Row(int r, bool avx2) {
    row(
        r, avx2, [this](int y, int k) { pass1Element(y, k); },
        [this](int y, int k) { pass1Vector(y, k); });
  }
  void pass2Row(int r, bool avx2) {
    row(
        r, avx2, [this](int y, int k) { pass2Element(at(y, k)); },
        [this](int y, int k) { pass2Vector(at(y, k)); });
  }
  void pass3Row(int r, bool avx2) {
    row(
        r, avx2, [this](int y, int k) { pass3Element(y, k); },
        [this](int y, int k) { pass3Vector(y, k); });
  }
  void pass4Row(int r, bool avx2) {
    row(
        r, avx2, [this](int y, int k) { pass4Element(y, k); },
        [this](int y, int k) { pass4Vector(y, k); });
  }

  // The target attribute enables AVX2 for these functions alone. Access is unaligned because k
  // starts at 1 and neighbours are one element apart.
  __attribute__((target("avx2"))) static __m256i load(const Plane& p, int i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.data() + i));
  }
  __attribute__((target("avx2"))) static void store(Plane& p, int i, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.data() + i), v);
  }
  __attribute__((target("avx2"))) static void add(Plane& p, int i, __m256i v) {
    store(p, i, _mm256_add_epi16(load(p, i), v));
  }
  // The shift rounds down where the scalar division truncates toward zero: a sum of -3 gives -2
  // here and -1 there.
  __attribute__((target("avx2"))) static __m256i half(__m256i a, __m256i b) {
    return _mm256_srai_epi16(_mm256_add_epi16(a, b), 1);
  }
  __attribute__((target("avx2"))) void addDiagonalsVector(Plane& plane, int i, int par, __m256i v) {
    for (int d : {-w2_ - 1, -w2_, w2_ - 1, w2_}) add(plane, i + par + d, v);
  }

  __attribute__((target("avx2"))) void pass1Vector(int r, int k) {
    const int i = at(r, k), par = r & 1, s2 = 2 * w2_;
    const __m256i s = load(chroma, i);
    // The sum of two same-colour samples is halved by a logical shift.
    const __m256i sameH =
        _mm256_srli_epi16(_mm256_add_epi16(load(chroma, i - 1), load(chroma, i + 1)), 1);
    const __m256i gh = _mm256_srai_epi16(
        _mm256_sub_epi16(
            _mm256_add_epi16(_mm256_add_epi16(load(green, i + par - 1), load(green, i + par)), s),
            sameH),
        1);
    store(greenH, i, gh);
    // Must be stored before the next line loads from i - 1, since fifteen of those sixteen
    // differences are the ones just computed.
    store(diffH, i, _mm256_sub_epi16(s, gh));
    const __m256i dh = _mm256_abs_epi16(_mm256_sub_epi16(load(diffH, i), load(diffH, i - 1)));
    const __m256i dh4 = _mm256_slli_epi16(dh, 2);
    // These ranges overlap; each add reloads what the one before stored, so the shares accumulate.
    for (int j : {i - 1, i, i + 1}) add(activityH, j, dh4);
    add(activityH, i - s2, dh);
    add(activityH, i + s2, dh);
    addDiagonalsVector(activityH, i, par, dh);
    const __m256i sameV =
        _mm256_srli_epi16(_mm256_add_epi16(load(chroma, i - s2), load(chroma, i + s2)), 1);
    const __m256i gv = _mm256_srai_epi16(
        _mm256_sub_epi16(
            _mm256_add_epi16(_mm256_add_epi16(load(green, i - w2_), load(green, i + w2_)), s),
            sameV),
        1);
    store(greenV, i, gv);
    store(diffV, i, _mm256_sub_epi16(s, gv));
    const __m256i dv = _mm256_abs_epi16(_mm256_sub_epi16(load(diffV, i), load(diffV, i - s2)));
    const __m256i dv4 = _mm256_slli_epi16(dv, 2);
    for (int j : {i - s2, i, i + s2}) add(activityV, j, dv4);
    add(activityV, i - 1, dv);
    add(activityV, i + 1, dv);
    addDiagonalsVector(activityV, i, par, dv);
  }

  __attribute__((target("avx2"))) void pass2Vector(int i) {
    // Each lane becomes all ones or all zeros, the same mask as in the scalar form. The byte-wise
    // blends here and in the fourth pass rely on that.
    const __m256i vertical = _mm256_cmpgt_epi16(load(activityH, i), load(activityV, i));
    store(greenH, i, _mm256_blendv_epi8(load(greenH, i), load(greenV, i), vertical));
    store(diffH, i, _mm256_blendv_epi8(load(diffH, i), load(diffV, i), vertical));
    store(activityH, i, vertical);
  }

  __attribute__((target("avx2"))) void pass3Vector(int r, int k) {
    const int i = at(r, k);
    const __m256i g = load(green, i);
    const __m256i vertical = _mm256_add_epi16(g, half(load(diffH, i - w2_), load(diffH, i + w2_)));
    if ((r & 1) == 0) {
      const __m256i red = _mm256_add_epi16(g, half(load(diffH, i), load(diffH, i + 1)));
      store(redAtGreen, i, red);
      store(blueAtGreen, i, vertical);
      store(diffV, i, _mm256_sub_epi16(vertical, red));
    } else {
      const __m256i blue = _mm256_add_epi16(g, half(load(diffH, i - 1), load(diffH, i)));
      store(blueAtGreen, i, blue);
      store(redAtGreen, i, vertical);
      store(diffV, i, _mm256_sub_epi16(vertical, blue));
    }
  }

  __attribute__((target("avx2"))) void pass4Vector(int r, int k) {
    const int i = at(r, k), par = r & 1;
    const __m256i s = load(chroma, i);
    const __m256i vertical = _mm256_sub_epi16(s, half(load(diffV, i - w2_), load(diffV, i + w2_)));
    const __m256i horizontal =
        _mm256_add_epi16(s, half(load(diffV, i + par - 1), load(diffV, i + par)));
    // Both directions are computed for every lane, and the mask from the second pass picks one.
    store(otherChroma, i, _mm256_blendv_epi8(horizontal, vertical, load(activityH, i)));
  }

  template <typename T>
  void assemble(cv::Mat& destination, int cr, int rr, int minimum, int maximum) const {
    // The signed reading turns a result that fell below zero into the minimum instead of a large
    // value.
    auto clamp = [&](uint16_t v) { return static_cast<T>(std::clamp(sv(v), minimum, maximum)); };
    for (int r = 0; r < hr_; ++r) {
      T* out = destination.ptr<T>(rr + r) + 3 * cr;
      const bool red = (r & 1) == 0;
      for (int k = 0; k < w2_; ++k, out += 6) {
        const int i = at(r, k);
        T* first = out;       // red pixel in a red row, green pixel in a blue row
        T* second = out + 3;  // green pixel in a red row, blue pixel in a blue row
        T* greenPixel = red ? second : first;
        greenPixel[0] = clamp(blueAtGreen[i]);
        greenPixel[1] = clamp(green[i]);
        greenPixel[2] = clamp(redAtGreen[i]);
        T* chromaPixel = red ? first : second;
        chromaPixel[0] = clamp(red ? otherChroma[i] : chroma[i]);
        // greenH holds the green of the chosen direction, not necessarily the horizontal one.
        chromaPixel[1] = clamp(greenH[i]);
        chromaPixel[2] = clamp(red ? chroma[i] : otherChroma[i]);
      }
    }
  }

  // Rows and columns outside the region repeat their inner neighbours.
  template <typename T>
  void leftovers(cv::Mat& destination, int cr, int rr, int width, int height) const {
    const size_t rowBytes = static_cast<size_t>(width) * 3 * sizeof(T);
    // Rows go before columns, so that the column loop also completes the copied rows and their
    // corners.
    if (rr == 1) std::memcpy(destination.ptr<T>(0), destination.ptr<T>(1), rowBytes);
    if (rr + hr_ < height)
      std::memcpy(destination.ptr<T>(height - 1), destination.ptr<T>(height - 2), rowBytes);
    for (int y = 0; y < height; ++y) {
      T* row = destination.ptr<T>(y);
      if (cr == 1) std::copy_n(row + 3, 3, row);
      if (cr + 2 * w2_ < width) std::copy_n(row + 3 * (width - 2), 3, row + 3 * (width - 1));
    }
  }

  int w2_, hr_;
  Plane green, redAtGreen, blueAtGreen, chroma, otherChroma, greenH, greenV, diffH, diffV,
      activityH, activityV;
};

// Rejected codes and sizes return before the destination is touched. kAvx2 requires a processor
// with AVX2, because the choice is not checked against the processor here.
template <typename T>
void dfpd(const cv::Mat& source, cv::Mat& destination, unsigned code, unsigned bits,
          DfpdPath path) {
  const int phase = phaseForCode(code);
  if (phase < 0) return;
  const int cr = phase & 1, rr = phase >> 1;
  // Rounded down to whole cells after the offset: 8 columns with cr = 1 give 6, leaving columns 0
  // and 7 to the leftovers step.
  const int wr = (source.cols - cr) / 2 * 2, hr = (source.rows - rr) / 2 * 2;
  // Every width with a whole cell is taken; regions of fewer than four rows
  // leave the border step no rows to work on.
  if (wr < 2 || hr < 4) return;
  const int maximum = static_cast<int>(static_cast<unsigned>(std::pow(2.0, bits)) - 1);
  // The vector form's sums wrap in 16-bit lanes: twice a green of 2^14 or more
  // turns negative before its halving, so deeper samples take the scalar form.
  const bool avx2 = path == DfpdPath::kAvx2 && bits <= 14;
  // 15 bits reach 32767, the largest value a signed 16-bit word holds.
  if (bits <= 15) {
    DfpdBayerKernel(wr / 2, hr).demosaic<T>(source, destination, 0, maximum, phase, avx2);
    return;
  }
  // The planes hold signed 16-bit words: full 16-bit samples lose their lowest
  // bit, dropped by a shift (a rounded halving takes 65535 to 32768, negative).
  cv::Mat reduced(source.size(), source.type());
  for (int y = 0; y < source.rows; ++y) {
    const T* in = source.ptr<T>(y);
    T* halved = reduced.ptr<T>(y);
    for (int x = 0; x < source.cols; ++x) halved[x] = static_cast<T>(in[x] >> 1);
  }
  cv::Mat out(destination.size(), destination.type());
  // The limit is halved along with the samples: 65535 >> 1 is 32767, which doubles to 65534, so
  // results on this path are even.
  DfpdBayerKernel(wr / 2, hr).demosaic<T>(reduced, out, 0, maximum >> 1, phase, avx2);
  out.convertTo(destination, destination.type(), 2.0);
}

}  // namespace

void dfpdBayerToBgr8(const cv::Mat& source, cv::Mat& destination, unsigned code, unsigned bits,
                     DfpdPath path) {
  dfpd<uint8_t>(source, destination, code, bits, path);
}

void dfpdBayerToBgr16(const cv::Mat& source, cv::Mat& destination, unsigned code, unsigned bits,
                      DfpdPath path) {
  dfpd<uint16_t>(source, destination, code, bits, path);
}
