// The bicubic demosaicing and the edge-preserving denoise filter, on planted
// patterns and against the integer forms of their formulas.
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/core.hpp>

#include "kernels/AnisotropicDenoise.h"
#include "kernels/BicubicBayer.h"

namespace {

// The four layout codes the tests loop over; bluePhase turns each into the parity of the blue
// pixels' column and row.
constexpr int kCodes[] = {46, 47, 48, 49};

// Blue position in the top-left cell: bit 0 its column, bit 1 its row.
int bluePhase(int code) { return code == 48 ? 0 : code == 49 ? 1 : code == 47 ? 2 : 3; }

// The expected pixel from the integer formulas over a mirrored source.
template <typename T>
cv::Vec3i Expected(const cv::Mat& s, int y, int x, int code, int maximum) {
  // Reads with reflection that does not repeat the border pixel: with 10 rows, row -1 reads row 1
  // and row 10 reads row 8. One reflection is enough because the taps reach at most 3 pixels out,
  // which needs at least 4 rows and columns.
  auto p = [&](int r, int c) {
    r = r < 0 ? -r : r >= s.rows ? 2 * (s.rows - 1) - r : r;
    c = c < 0 ? -c : c >= s.cols ? 2 * (s.cols - 1) - c : c;
    return static_cast<int>(s.at<T>(r, c));
  };
  auto clamp = [&](int v) { return std::clamp(v, 0, maximum); };
  // The weights 9, 9, -1, -1 add up to 16, so flat areas keep their value, while the negative
  // outer taps can push the result outside the range; hence the clamp.
  const int h = clamp((9 * (p(y, x - 1) + p(y, x + 1)) - (p(y, x - 3) + p(y, x + 3))) / 16);
  const int v = clamp((9 * (p(y - 1, x) + p(y + 1, x)) - (p(y - 3, x) + p(y + 3, x))) / 16);
  // The diagonal value is the product of the two one-dimensional filters: 81 for the 4 near
  // corners, -9 for the 8 mixed taps, 1 for the 4 far corners. 324 - 72 + 4 = 256, the divisor.
  int s11 = 0, s13 = 0, s33 = 0;
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      s11 += p(y + a, x + b);
      s13 += p(y + a, x + 3 * b) + p(y + 3 * a, x + b);
      s33 += p(y + 3 * a, x + 3 * b);
    }
  const int d = clamp((81 * s11 - 9 * s13 + s33) / 256);
  const int phase = bluePhase(code), cb = phase & 1, rb = phase >> 1;
  // Equal parity means the row or column holds blue samples; for phase 2, those are the odd rows
  // and the even columns.
  const bool blueRow = ((y ^ rb) & 1) == 0, blueColumn = ((x ^ cb) & 1) == 0;
  const int own = p(y, x);
  // A green pixel: on a blue row its horizontal neighbours are blue and its vertical ones red, on
  // a red row the reverse. The result is in blue, green, red order.
  if (blueRow != blueColumn) return blueRow ? cv::Vec3i(h, own, v) : cv::Vec3i(v, own, h);
  // Green at a blue or red pixel is normally the horizontal value alone. On the border lines
  // selected by the phase it is the mean of both directions, except at the bottom-right pixel of
  // phase 3, which stays horizontal.
  const bool outside = (rb && (y == 0 || y == s.rows - 1)) || (cb && (x == 0 || x == s.cols - 1));
  const bool corner = phase == 3 && y == s.rows - 1 && x == s.cols - 1;
  const int green = outside && !corner ? (h + v) / 2 : h;
  return blueRow ? cv::Vec3i(own, green, d) : cv::Vec3i(d, green, own);
}

template <typename T>
void ExpectMatchesFormulas(int type, int bits) {
  cv::Mat source(10, 12, type);
  // The upper bound is exclusive, so 12 bits give samples from 0 to 4095.
  cv::randu(source, 0, 1 << bits);
  for (int code : kCodes) {
    cv::Mat out(source.size(), CV_MAKETYPE(source.depth(), 3), cv::Scalar::all(0));
    if (sizeof(T) == 1)
      bicubicBayerToBgr8(source, out, code, bits);
    else
      bicubicBayerToBgr16(source, out, code, bits);
    for (int y = 0; y < source.rows; ++y)
      for (int x = 0; x < source.cols; ++x) {
        const auto& got = out.at<cv::Vec<T, 3>>(y, x);
        // A mismatch leaves only this helper, so the calling test still goes on to its next sample
        // type.
        ASSERT_EQ(cv::Vec3i(got[0], got[1], got[2]),
                  Expected<T>(source, y, x, code, (1 << bits) - 1))
            << "code " << code << " at (" << y << ", " << x << ")";
      }
  }
}

}  // namespace

TEST(BicubicBayer, EveryPixelClassBorderAndCornerFollowsTheFormulas) {
  ExpectMatchesFormulas<uint8_t>(CV_8UC1, 8);
  ExpectMatchesFormulas<uint16_t>(CV_16UC1, 12);
}

TEST(BicubicBayer, UniformImagesStayUniform) {
  for (int code : kCodes) {
    cv::Mat source(8, 10, CV_16UC1, cv::Scalar(3000)), out(8, 10, CV_16UC3, cv::Scalar::all(0));
    bicubicBayerToBgr16(source, out, code, 12);
    // Flattening to one channel lets a single count cover all three colours, as countNonZero takes
    // single-channel input only.
    EXPECT_EQ(cv::countNonZero(out.reshape(1) != 3000), 0) << code;
  }
}

TEST(BicubicBayer, OvershootIsClampedNotWrapped) {
  // Phase 0: blue pixels in even rows and columns; columns 5 and up are bright.
  cv::Mat source(12, 12, CV_8UC1, cv::Scalar(0)), out(12, 12, CV_8UC3, cv::Scalar::all(9));
  source.colRange(5, 12).setTo(255);
  bicubicBayerToBgr8(source, out, 48, 8);
  // A blue pixel, so channel 1 is the horizontal filter over columns 3, 5, 7 and 9, of which only
  // column 3 is dark. Kept in a byte without the clamp, 270 would become 14.
  EXPECT_EQ(out.at<cv::Vec3b>(4, 6)[1], 255) << "(9 x 510 - 255) / 16 = 270 is clamped";
  // A green pixel on a blue row, so blue is the horizontal value; only the far tap at column 6 is
  // bright. The initial 9 shows that the 0 was really written.
  EXPECT_EQ(out.at<cv::Vec3b>(4, 3)[0], 0) << "(0 - 255) / 16 is clamped at 0";
}

TEST(BicubicBayer, SmallImagesAndOtherCodesAreLeftAlone) {
  struct Case {
    int size, code;
    bool converted;
  };
  // The smallest converted size depends on the code: 5 is enough for 48, while 46 needs 6. Codes
  // just outside 46 to 49 leave the output at its initial 7.
  for (const Case& c : {Case{4, 48, false}, Case{5, 48, true}, Case{5, 46, false},
                        Case{6, 46, true}, Case{6, 45, false}, Case{6, 50, false}}) {
    cv::Mat source(c.size, c.size, CV_8UC1, cv::Scalar(100)),
        out(c.size, c.size, CV_8UC3, cv::Scalar::all(7));
    bicubicBayerToBgr8(source, out, c.code, 8);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0)[1], c.converted ? 100 : 7) << c.size << " " << c.code;
  }
}

// Each neighbour adds 10 x threshold x difference / (difference^2 + threshold), truncated, and the
// sum is divided by 40, truncated again. With threshold 1, a step of 50 gives 500 / 2501 = 0, so
// the edge stays.
TEST(AnisotropicDenoise, HandComputedFluxes) {
  struct Case {
    const char* name;
    int threshold;
    std::function<void(cv::Mat&)> plant;
    cv::Point at;
    int expected;
  };
  const auto step = [](cv::Mat& m) {
    m.colRange(4, 8).setTo(150);
    m.colRange(0, 4).setTo(100);
  };
  for (const Case& c : {
           Case{"uniform", 1000, [](cv::Mat& m) { m.setTo(90); }, {3, 3}, 90},
           Case{"small threshold keeps the step", 1, step, {3, 3}, 100},
           Case{"step, dark side", 1000, step, {3, 3}, 103},  // 10 x 1000 x 50 / 3500 = 142; 142 /
                                                              // 40 = 3
           Case{"step, bright side", 1000, step, {4, 3}, 147},
           Case{"single bright pixel",
                1000,
                [](cv::Mat& m) {
                  m.setTo(0);
                  // Each of the four sides gives 2550000 / 66025 = 38; 4 x 38 / 40 = 3, so 255
                  // drops to 252. The neighbour gains only 38 / 40 = 0.
                  m.at<uint8_t>(3, 3) = 255;
                },
                {3, 3},
                252},
           Case{"its neighbour",
                1000,
                [](cv::Mat& m) {
                  m.setTo(0);
                  m.at<uint8_t>(3, 3) = 255;
                },
                {4, 3},
                0},
       }) {
    cv::Mat source(7, 8, CV_8UC1), separate(7, 8, CV_8UC1, cv::Scalar(1));
    c.plant(source);
    anisotropicDenoise8(source, separate, c.threshold, 8);
    EXPECT_EQ(separate.at<uint8_t>(c.at), c.expected) << c.name;
    cv::Mat inPlace = source.clone();
    // In place must give the same result, so a pixel may not be computed from neighbours that the
    // same pass has already changed.
    anisotropicDenoise8(inPlace, inPlace, c.threshold, 8);
    EXPECT_EQ(cv::countNonZero(inPlace != separate), 0)
        << c.name << ": in place and separate agree";
    EXPECT_EQ(cv::countNonZero(separate.row(0) != source.row(0)), 0) << "row 0 passes through";
    EXPECT_EQ(cv::countNonZero(separate.col(0) != source.col(0)), 0) << "column 0 passes through";
  }
}

TEST(AnisotropicDenoise, ThreeChannelsFilterEachChannelAndOddBitsDoNothing) {
  cv::Mat source(5, 5, CV_16UC3, cv::Scalar(0, 0, 0)), out(5, 5, CV_16UC3, cv::Scalar::all(1));
  // Only the middle channel has a peak; zeros in the other two show that channels do not leak into
  // each other and that the initial 1 was overwritten.
  source.at<cv::Vec3w>(2, 2) = cv::Vec3w(0, 4000, 0);
  anisotropicDenoise16(source, out, 1000, 12);
  // 10 x 1000 x 4000 / (4000^2 + 1000) = 2 per side: 4000 - 8 / 40 = 4000.
  EXPECT_EQ(out.at<cv::Vec3w>(2, 2), cv::Vec3w(0, 4000, 0));
  cv::Mat untouched = out.clone();
  anisotropicDenoise16(source, untouched, 1000, 11);
  EXPECT_EQ(cv::countNonZero(untouched.reshape(1) != out.reshape(1)), 0);
}
