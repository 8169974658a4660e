// The whole viewer under Xvfb over a simulated CoaXPress board whose camera
// is a 3-D line-profile camera: opened from the device list, it grabs in the
// board's central-line output mode and the view shows the camera's line, a
// point per result at (row / 1024, column) with the result's value.
#include "viewer_fixture.h"

#include <GrabcoreParams.h>

#include <QSignalSpy>
#include <map>

#include "BoardLibrary.h"
#include "ImageBuffer.h"
#include "ZunFrameGrabber.h"
#include "sim/cxp_board.h"

namespace {

// The sim file's camera.
constexpr int kCameraWidth = 256, kCameraHeight = 64;
constexpr uint32_t kResultsPerFrame = 64;

class CentralLineView : public Viewer {
 protected:
  // The device list's row of the camera behind the CoaXPress board.
  static QTreeWidgetItem* boardCameraRow() {
    QTreeWidget* list = window->cameraPanel()->deviceList();
    for (int t = 0; t < list->topLevelItemCount(); ++t) {
      QTreeWidgetItem* board = list->topLevelItem(t);
      if (board->text(0).startsWith(QLatin1String("CoaXPress")) && board->childCount() > 0) return board->child(0);
    }
    return nullptr;
  }
  void openBoardCamera() {
    ASSERT_TRUE(QTest::qWaitFor([] { return boardCameraRow() != nullptr && idle(); }, 30000))
        << "the scan did not list the board's camera";
    window->cameraPanel()->deviceList()->setCurrentItem(boardCameraRow());
    // The simulated board's PCIe link is announced as insufficient in a box.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget())) box->slotBtnYes();
    });
    answer.start(50);
    window->action("actionOPen_device")->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
          return g_deviceOpen && idle() && currentFrameGrabber && currentFrameGrabber->isOpen() &&
                 window->cameraPanel()->boardTree()->topLevelItemCount() > 0;
        },
        30000));
  }
  // The view's pixels, copied under the frame lock.
  static std::vector<uint8_t> viewPixels(int* w, int* h) {
    FrameLocker lock(FrameLocker::kRead);
    if (isImageBufferEmpty(currentFrame) || currentFrame->depth != 8 || currentFrame->channels != 1) return {};
    *w = currentFrame->width;
    *h = currentFrame->height;
    std::vector<uint8_t> out(static_cast<size_t>(*w) * *h);
    for (int y = 0; y < *h; ++y)
      std::memcpy(out.data() + static_cast<size_t>(y) * *w, currentFrame->data + static_cast<size_t>(y) * currentFrame->step,
                  static_cast<size_t>(*w));
    return out;
  }
  // The image that frame f's results draw: each result's value at
  // (row in 1/1024 pixel, truncated) x width + column, later results over
  // earlier ones, nothing outside the image.
  static std::map<size_t, uint8_t> drawnLine(uint64_t f) {
    std::map<size_t, uint8_t> points;
    for (uint32_t r = 0; r < kResultsPerFrame; ++r) {
      const sim::CxpCentralResult p = sim::CxpCentralLineResult(f, r);
      const size_t index = static_cast<size_t>(p.second / 1024) * kCameraWidth + p.first;
      if (index < static_cast<size_t>(kCameraWidth) * kCameraHeight) points[index] = static_cast<uint8_t>(p.third);
    }
    return points;
  }
  // Frame f's points are there and nothing else is lit (`lit`: the pixels not 0).
  static bool showsLine(const std::vector<uint8_t>& pixels, size_t lit, uint64_t f) {
    size_t drawn = 0;
    for (const auto& [index, value] : drawnLine(f)) {
      if (pixels[index] != value) return false;
      drawn += value != 0;
    }
    return drawn == lit;
  }
};

}  // namespace

TEST_F(CentralLineView, TheBoardsCameraInCentralLineModeShowsItsLine) {
  openBoardCamera();
  ASSERT_FALSE(HasFatalFailure());
  // The camera's own 3-D features reach the viewer through the board.
  char mode[128] = {};
  uint32_t length = sizeof mode;
  ASSERT_EQ(ZunDevToString(g_deviceHandle, "Scan3dOutputMode", mode, &length), 0);
  EXPECT_STREQ(mode, "CenterLine");

  startGrab();
  ASSERT_FALSE(HasFatalFailure());
  int mode3d = -1;
  EXPECT_EQ(BoardLibrary::GetInfo(currentFrameGrabber->handle(), VRN_CENTRAL_LINE_OUTPUT_MODE, &mode3d), 1);
  EXPECT_EQ(mode3d, 1) << "the board's output mode";
  QUIThread* thread = acquisitionThread();
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->centralLineFrames());
  EXPECT_EQ(std::make_pair(thread->width, thread->height), std::make_pair(int64_t{kCameraWidth}, int64_t{kCameraHeight}))
      << "the frame has the camera's 3-D size";

  // A displayed frame is one frame's results: find which one.
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  uint64_t shown = UINT64_MAX;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        pixels = viewPixels(&w, &h);
        if (w != kCameraWidth || h != kCameraHeight) return false;
        const size_t lit = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 0; }));
        for (uint64_t f = 0; f < 100000 && shown == UINT64_MAX; ++f)
          if (showsLine(pixels, lit, f)) shown = f;
        return shown != UINT64_MAX;
      },
      15000))
      << "the view (" << w << " x " << h << ") shows no frame's line; "
      << std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 0; }) << " pixels lit; "
      << outputTexts().join(" | ").toStdString();
  shoot("central_line.png");
  stopGrab();
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
