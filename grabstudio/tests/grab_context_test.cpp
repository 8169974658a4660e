// The parts of the frame callbacks and the processing thread that need no
// board: time-out and frame-loss reporting, the display pause, the title.
#include <gtest/gtest.h>

#include <thread>

#include "grab_context.h"
#include "grabstudio_doc.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// Calls the frame callbacks directly on the test's thread, with an invalid board handle in the
// context. SetUp points the grab at a recorder standing in for the main frame, so each case judges
// a callback by the notices it left there and by the grab's counters.
struct Callbacks : ::testing::Test {
  GrabContext grab;
  test::NoticeRecorder frame;
  FrameCallbackContext context{&grab, VORN_INVALID_HANDLE, 0};
  void SetUp() override { grab.frameWindow = &frame; }
};

// The time-out only leaves a mark. The next stop posts the notice and uses the mark up, so the
// second stop adds none and the count stays 1.
TEST_F(Callbacks, TimeOutIsReportedOnceTheGrabStopped) {
  OnGrabStopped(&context);
  EXPECT_EQ(frame.Count(WM_GRAB_TIMEOUT), 0) << "a stop without a time-out";
  OnGrabTimeOut(&context);
  EXPECT_EQ(frame.Count(WM_GRAB_TIMEOUT), 0);
  OnGrabStopped(&context);
  OnGrabStopped(&context);
  EXPECT_EQ(frame.Count(WM_GRAB_TIMEOUT), 1);
}

TEST_F(Callbacks, FrameLossesAreReportedAtMostEveryTenthOfASecond) {
  for (int i = 0; i < 10; ++i) OnFrameLost(&context);
  EXPECT_EQ(grab.framesLost, 10);
  // The ten losses must fall within one 100 ms interval to give a single notice; the 110 ms sleep
  // below then lets the next loss through.
  ASSERT_EQ(frame.Count(WM_FRAME_LOST), 1);
  EXPECT_EQ(frame.All().front().wParam, 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  OnFrameLost(&context);
  EXPECT_EQ(frame.Count(WM_FRAME_LOST), 2);
}

TEST_F(Callbacks, CameraPowerGoesToTheGivenWindow) {
  OnCameraConnected(&frame);
  OnCameraDisconnected(&frame);
  // A null window is accepted and adds no notice, hence two records from three calls.
  OnCameraConnected(nullptr);
  const auto notices = frame.All();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].wParam, 1u);
  EXPECT_EQ(notices[1].wParam, 0u);
}

TEST(ProcessingThread, PauseFollowsThePaint) {
  EXPECT_EQ(ProcessingPauseMs(200), 250);
  EXPECT_EQ(ProcessingPauseMs(10), 35);
  // The pause is capped: a paint of 2000 gives 1500, shorter than the paint itself, while 10 and
  // 200 give pauses longer than the paint.
  EXPECT_EQ(ProcessingPauseMs(2000), 1500);
}

TEST(ProcessingThread, StartsOnceAndStops) {
  GrabContext grab;
  // Destroyed before grab, which keeps a pointer to it, so processing has to be stopped within the
  // case.
  test::NoticeRecorder frame;
  grab.frameWindow = &frame;
  EXPECT_TRUE(grab.StartProcessing());
  EXPECT_FALSE(grab.StartProcessing());
  EXPECT_TRUE(grab.StopProcessing());
  EXPECT_EQ(grab.ended, 1);
  EXPECT_EQ(grab.run, 0);
  // The exit notices, then the rate pane's reset.
  EXPECT_EQ(frame.Count(WM_FRAME_PROCESSED), 1);
  EXPECT_EQ(frame.All().back().message, WM_UPDATE_RATE);
  EXPECT_EQ(frame.All().back().wParam, 1u);
}

TEST(DocumentTitle, NamesOnlyTheFile) {
  EXPECT_EQ(DocumentTitle("Grabstudio", " V5.3.4", "C:\\cfg\\a.trcf", ""), "Grabstudio V5.3.4- a.trcf");
  EXPECT_EQ(DocumentTitle("Grabstudio", " V5.3.4", "", ""), "Grabstudio V5.3.4- [Untitled]");
  // With the third argument empty, the fourth supplies the name; backslash and slash both end the
  // folder part.
  EXPECT_EQ(DocumentTitle("Grabstudio", " V5.3.4", "", "D:\\x\\b.trcf"), "Grabstudio V5.3.4- b.trcf");
  EXPECT_EQ(DocumentTitle("Grabstudio", " V5.3.4", "", "/home/u/c.trcf"), "Grabstudio V5.3.4- c.trcf");
  GeneralSettings g;
  g.clConfiguration = 2, g.tapNumber = 8;
  // Left at its defaults, which supply the 1024 and 643 in the name.
  ImageFormatSettings f;
  EXPECT_EQ(DefaultConfigurationName(g, f), "cl2_tap8_w1024_h643");
}

}  // namespace
}  // namespace grabstudio
