// The board path's frames as the view sees them: the test-pattern capture
// checks the frame as the board sent it, however the view is mirrored, the
// line rate reads 0 once the acquisition has ended, and a grab that waits for
// frames keeps the status bar told.
#include <GrabcoreParams.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <memory>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "PixelCapture.h"
#include "QUIThread.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberCxp.h"
#include "board_env.h"

namespace {

class BoardPatternView : public ::testing::Test {
 protected:
  void SetUp() override {
    boardtest::BindBoardLibrary();
    LanguageType = 1;
    const int index = boardtest::BoardIndex("CXP");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(boardtest::OpenAt(model_, index));
    ASSERT_TRUE(model_.setParamByItemText("Image Type", "Monochrome"));
    ASSERT_TRUE(model_.setParamValue("Image Width", 4096));
    ASSERT_TRUE(model_.setParamValue("Image Height", 64));
    previous_ = currentFrameGrabber;
    currentFrameGrabber = &model_;
  }
  void TearDown() override {
    thread_.stopAll();
    pixelCaptureSettings.running = false;
    frameFlippedX = frameFlippedY = false;
    currentFrameGrabber = previous_;
  }
  // Runs a continuous grab for `ms` or until a capture stopped it.
  void Grab(int ms) {
    ASSERT_TRUE(thread_.startAcquisition(1));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && (thread_.isRunning() || g_grabbing))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread_.stopAll();
  }
  // The first samples of row `y` of the frame on screen, for the messages.
  static std::string RowStart(int y) {
    FrameLocker lock(FrameLocker::kRead);
    std::string out;
    if (isImageBufferEmpty(currentFrame) || y >= currentFrame->height) return out;
    for (int x = 0; x < 6; ++x) out += std::to_string(getImageBufferPixel(currentFrame, y, x)[0]) + " ";
    return out + "(" + std::to_string(currentFrame->width) + " x " + std::to_string(currentFrame->height) + ")";
  }
  ZunFrameGrabberCxp model_;
  ZunFrameGrabber* previous_ = nullptr;
  QUIThread thread_;
};

}  // namespace

// The board's frame number opens each frame (its first 8 bytes), so the
// pattern breaks at pixel 1 of row 0 as sent. The check looks at the view,
// after the flips: mirrored left-right, row 0 runs backwards from its first
// pixel (break at pixel 1); upside down, the rows run backwards and row 1
// starts 13 below row 0 (break at the start of row 1).
TEST_F(BoardPatternView, TheTestPatternIsCheckedAsTheViewShowsIt) {
  struct Case {
    const char* what;
    bool flipX, flipY;
    std::pair<int, int> hit;
  } const cases[] = {
      {"as sent", false, false, {1, 0}},
      {"mirrored left-right", true, false, {1, 0}},
      {"upside down", false, true, {0, 1}},
      {"both ways", true, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frameFlippedX = c.flipX;
    frameFlippedY = c.flipY;
    PixelCaptureSettings& capture = pixelCaptureSettings;
    capture.mode = CaptureTestImage;
    capture.testType = Slant;
    capture.bitDepth = 8;
    capture.horizontalAdd = 7;
    capture.verticalAdd = 13;
    capture.captureX = capture.captureY = -1;
    capture.running = true;
    Grab(5000);
    capture.running = false;
    // The end of the grab clears the trigger; the position it stored stays.
    ASSERT_NE(capture.captureX.load(), -1) << "row 0 starts " << RowStart(0);
    EXPECT_EQ(std::make_pair(capture.captureX.load(), capture.captureY.load()), c.hit)
        << "row 0 of the view starts " << RowStart(0) << ", row 1 " << RowStart(1);
  }
}

// The stop a capture hit asks for is queued; one that comes after the next
// grab started belongs to the ended grab and leaves the new one running.
TEST_F(BoardPatternView, AStopAskedByAnEndedCaptureLeavesTheNextGrabRunning) {
  ASSERT_TRUE(thread_.startAcquisition(1));
  emit thread_.signal_reset_marker();
  QCoreApplication::sendPostedEvents(&thread_);
  EXPECT_TRUE(g_grabbing.load());
  EXPECT_TRUE(thread_.isRunning());
}

TEST(BoardRates, TheLineRateIsZeroAfterTheAcquisition) {
  boardtest::BindBoardLibrary();
  ZunFrameGrabberCml model;
  ASSERT_TRUE(model.open(boardtest::BoardIndex("CL PCIe"), nullptr));
  ZunFrameGrabber* previous = currentFrameGrabber;
  currentFrameGrabber = &model;
  QUIThread thread;
  ASSERT_TRUE(thread.startAcquisition(1));
  float highest = 0;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    highest = std::max<float>(highest, thread.lineRate);
  }
  thread.stopAll();
  currentFrameGrabber = previous;
  EXPECT_GT(highest, 0.0f) << "the board reported no rate while grabbing";
  EXPECT_EQ(thread.lineRate.load(), 0.0f);
}

// While a grab waits for frames (a board whose camera sends none), the
// acquisition thread reads the rates and asks for the status bar on every
// pass of its wait, not only when a frame comes.
TEST(BoardRates, AGrabWaitingForFramesKeepsTellingTheStatusBar) {
  boardtest::BindBoardLibrary();
  int stalled = -1;  // the last Camera Link board of the simulation
  for (int i = boardtest::BoardIndex("CL PCIe"); i >= 0; ++i) {
    char name[256];
    unsigned size = sizeof name;
    if (BoardLibrary::GetBoardName(2, static_cast<unsigned>(i), name, &size) != 1 ||
        std::string(name).find("CL PCIe") == std::string::npos)
      break;
    stalled = i;
  }
  ASSERT_GE(stalled, 0);
  ZunFrameGrabberCml model;
  ASSERT_TRUE(model.open(stalled, nullptr));
  ZunFrameGrabber* previous = currentFrameGrabber;
  currentFrameGrabber = &model;
  QUIThread thread;
  std::atomic<int> told{0};
  QObject::connect(&thread, &QUIThread::signal_update_status_bar, [&told] { ++told; });
  ASSERT_TRUE(thread.startAcquisition(1));
  QElapsedTimer timer;
  timer.start();
  while (told < 10 && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const uint64_t frames = thread.frameCount;
  thread.stopAll();
  currentFrameGrabber = previous;
  EXPECT_EQ(frames, 0u) << "the stalled camera sent frames";
  EXPECT_GE(told.load(), 10);
}
