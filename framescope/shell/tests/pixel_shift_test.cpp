// The whole viewer under Xvfb over a simulated CoaXPress board whose camera
// is a pixel-shift camera, with the stored choice to merge its frames: every
// four frames of the board become one image of twice the width and height,
// the fourth frame's sample top-left of each 2 x 2 block, the third's
// top-right, the second's bottom-left, the first's bottom-right. Packed
// 12-bit frames are widened to 16-bit samples before they are merged.
#include "cxp_viewer.h"

#include <QSettings>

#include <cstring>
#include <vector>

#include "ImageBuffer.h"
#include "PipelineState.h"
#include "sim/cxp_board.h"
#include "sim/deep_samples.h"

namespace {

class PixelShiftCamera : public CxpCamera {
 protected:
  static void SetUpTestSuite() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "VornC", "Param").setValue("PixelDisSynthesize", true);
    Viewer::SetUpTestSuite();
  }
  // The current frame's rows, without padding, and its geometry.
  static std::vector<uint8_t> merged(int* w, int* h, int* depth) {
    FrameLocker lock(FrameLocker::kRead);
    if (isImageBufferEmpty(currentFrame) || currentFrame->channels != 1) return {};
    *w = currentFrame->width;
    *h = currentFrame->height;
    *depth = currentFrame->depth;
    const size_t row = static_cast<size_t>(*w) * (*depth / 8);
    std::vector<uint8_t> out(row * *h);
    for (int y = 0; y < *h; ++y)
      std::memcpy(out.data() + row * y, currentFrame->data + static_cast<size_t>(y) * currentFrame->step, row);
    return out;
  }
};

// Frame `number` of the camera as the board stores it at w x h, one byte a
// sample: the camera's pattern with the frame number in its first 8 bytes.
std::vector<uint8_t> BoardFrame(int w, int h, uint64_t number) {
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = sim::CxpPatternByte(i);
  std::memcpy(frame.data(), &number, sizeof number);
  return frame;
}

// The merge of frames n .. n + 3 (8-bit samples).
std::vector<uint8_t> Merged(int w, int h, uint64_t n) {
  const std::vector<uint8_t> s[4] = {BoardFrame(w, h, n), BoardFrame(w, h, n + 1), BoardFrame(w, h, n + 2),
                                     BoardFrame(w, h, n + 3)};
  std::vector<uint8_t> out(static_cast<size_t>(4) * w * h);
  auto at = [&](int r, int c) -> uint8_t& { return out[static_cast<size_t>(r) * 2 * w + c]; };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const size_t i = static_cast<size_t>(r) * w + c;
      at(2 * r, 2 * c) = s[3][i];
      at(2 * r, 2 * c + 1) = s[2][i];
      at(2 * r + 1, 2 * c) = s[1][i];
      at(2 * r + 1, 2 * c + 1) = s[0][i];
    }
  return out;
}

}  // namespace

TEST_F(PixelShiftCamera, FourFramesMergeIntoOneOfTwiceTheSize) {
  ASSERT_TRUE(pixelShiftEnabled) << "the stored choice to merge";
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(masterA()->text(0).contains("wz818cxp-M")) << masterA()->text(0).toStdString();
  ASSERT_TRUE(pixelShiftCamera) << "the open camera is a pixel-shift camera";
  chooseBoardFormat(0, false);  // "8-bit"
  ASSERT_FALSE(HasFatalFailure());
  const int w = currentFrameGrabber->findParamById(VRN_IMAGE_WIDTH)->value;
  const int h = currentFrameGrabber->findParamById(VRN_IMAGE_HEIGHT)->value;
  ASSERT_EQ(std::make_pair(w, h), std::make_pair(128, 96)) << "the camera's frame";

  startGrab();
  ASSERT_FALSE(HasFatalFailure());
  // A merged frame's first sub-frame is frame n: its number is in the
  // bottom-right samples of the first eight blocks.
  std::vector<uint8_t> shown;
  int mw = 0, mh = 0, depth = 0;
  uint64_t n = 0;
  const bool matched = QTest::qWaitFor(
      [&] {
        shown = merged(&mw, &mh, &depth);
        if (mw != 2 * w || mh != 2 * h || depth != 8) return false;
        uint8_t number[8];
        for (int k = 0; k < 8; ++k) number[k] = shown[static_cast<size_t>(2 * w) + 2 * k + 1];
        std::memcpy(&n, number, sizeof n);
        return shown == Merged(w, h, n);
      },
      20000);
  shoot("pixel_shift_merged.png");
  stopGrab();
  ASSERT_TRUE(matched) << mw << " x " << mh << " x " << depth << " bits, first sub-frame " << n << "; "
                       << outputTexts().join(" | ").toStdString();
  EXPECT_FALSE(window->action("actionGrab_1_Shot")->isEnabled()) << "no single frame of a merging camera";
  EXPECT_FALSE(window->action("actionSave_Image_Sequence")->isEnabled());
}

// Packed 12-bit frames are widened before the merge: the 16-bit image holds
// the 12-bit samples of the board's bytes (here the 8-bit camera's pattern).
TEST_F(PixelShiftCamera, PackedFramesMergeTheirWidenedSamples) {
  openMasterA();
  ASSERT_FALSE(HasFatalFailure());
  chooseBoardFormat(2, true);  // "12-bit", packed
  ASSERT_FALSE(HasFatalFailure());
  const int w = currentFrameGrabber->findParamById(VRN_IMAGE_WIDTH)->value;
  const int h = currentFrameGrabber->findParamById(VRN_IMAGE_HEIGHT)->value;
  startGrab();
  ASSERT_FALSE(HasFatalFailure());
  // Sample (r, c) of sub-frame `number`: the board's bytes read as 12-bit
  // samples, most significant bit first (two samples in three bytes).
  auto sample = [w](uint64_t number, int r, int c) -> uint16_t {
    const uint64_t k = static_cast<uint64_t>(r) * w + c, at = k / 2 * 3 + k % 2;
    auto byte = [number](uint64_t i) {
      return i < 8 ? static_cast<unsigned>(number >> (8 * i) & 0xFF) : unsigned{sim::CxpPatternByte(i)};
    };
    return static_cast<uint16_t>(k % 2 ? (byte(at) & 0xF) << 8 | byte(at + 1) : byte(at) << 4 | byte(at + 1) >> 4);
  };
  std::vector<uint8_t> shown;
  int mw = 0, mh = 0, depth = 0;
  uint64_t n = 0;
  size_t wrong = 0;
  const bool matched = QTest::qWaitFor(
      [&] {
        shown = merged(&mw, &mh, &depth);
        if (mw != 2 * w || mh != 2 * h || depth != 16) return false;
        auto at = [&](int r, int c) {
          const size_t i = (static_cast<size_t>(r) * mw + c) * 2;
          return static_cast<uint16_t>(shown[i] | shown[i + 1] << 8);
        };
        // The first sub-frame's number, its first eight bytes, from its first
        // six samples (bottom-right in each block).
        uint8_t bytes[9];
        for (int k = 0; k < 3; ++k) {
          const unsigned s0 = at(1, 4 * k + 1), s1 = at(1, 4 * k + 3);
          bytes[3 * k] = static_cast<uint8_t>(s0 >> 4);
          bytes[3 * k + 1] = static_cast<uint8_t>((s0 & 0xF) << 4 | s1 >> 8);
          bytes[3 * k + 2] = static_cast<uint8_t>(s1);
        }
        std::memcpy(&n, bytes, sizeof n);
        wrong = 0;
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c)
            wrong += at(2 * r, 2 * c) != sample(n + 3, r, c) || at(2 * r, 2 * c + 1) != sample(n + 2, r, c) ||
                     at(2 * r + 1, 2 * c) != sample(n + 1, r, c) || at(2 * r + 1, 2 * c + 1) != sample(n, r, c);
        return n > 0 && wrong == 0;
      },
      20000);
  shoot("pixel_shift_packed.png");
  stopGrab();
  EXPECT_TRUE(matched) << mw << " x " << mh << " x " << depth << " bits, first sub-frame " << n << ", " << wrong
                       << " blocks differ; " << outputTexts().join(" | ").toStdString();
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
