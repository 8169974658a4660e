// Frames of the simulated Camera Link and 10-GigE Vision boards through the
// board library's events, the frame store and the acquisition thread's loop
// into the current frame, continuous and as a snap.
#include "board_env.h"

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "QUIThread.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberKwb.h"

#include <GrabcoreParams.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

using boardtest::BindBoardLibrary;
using boardtest::BoardIndex;

void RunUntil(int ms, const std::function<bool()>& done = [] { return false; }) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms && !done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Board {
  const char* name;
  std::function<ZunFrameGrabber*(int index)> open;
  int channels;  // of the board's configured image type
};
void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

class BoardPipeline : public ::testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    BindBoardLibrary();
    LanguageType = 1;
    const int index = BoardIndex(GetParam().name);
    ASSERT_GE(index, 0) << GetParam().name;
    model_.reset(GetParam().open(index));
    ASSERT_TRUE(model_ && model_->isOpen());
    previous_ = currentFrameGrabber;
    currentFrameGrabber = model_.get();
    QObject::connect(&thread_, &QUIThread::signal_command_status,
                     [this](const QString& text, int level) { messages_ << QString::number(level) + " " + text; });
  }
  void TearDown() override {
    thread_.stopAll();
    currentFrameGrabber = previous_;
    model_.reset();
  }
  // The current frame's geometry and how many distinct sample values it holds.
  std::tuple<int, int, int, size_t> Frame() {
    FrameLocker lock(FrameLocker::kRead);
    if (isImageBufferEmpty(currentFrame)) return {0, 0, 0, 0};
    return {currentFrame->width, currentFrame->height, currentFrame->channels,
            std::set<uint8_t>(currentFrame->data, currentFrame->data + currentFrame->byteSize).size()};
  }
  std::unique_ptr<ZunFrameGrabber> model_;
  ZunFrameGrabber* previous_ = nullptr;
  QUIThread thread_;
  QStringList messages_;
};

}  // namespace

TEST_P(BoardPipeline, ContinuousFramesReachTheCurrentFrame) {
  ASSERT_TRUE(thread_.startAcquisition(1)) << messages_.join("\n").toStdString();
  RunUntil(1500);
  thread_.stopAll();
  EXPECT_FALSE(thread_.isRunning());
  EXPECT_FALSE(g_grabbing);
  EXPECT_GT(thread_.frameCount, 10u);
  EXPECT_GT(thread_.displayedCount, 0u);
  EXPECT_EQ(thread_.lostFrameCount, 0u) << messages_.join("\n").toStdString();
  const auto [width, height, channels, distinct] = Frame();
  EXPECT_EQ(width, model_->findParamById(VRN_IMAGE_WIDTH)->value);
  EXPECT_EQ(height, model_->findParamById(VRN_IMAGE_HEIGHT)->value);
  EXPECT_EQ(channels, GetParam().channels);
  EXPECT_GT(distinct, 8u) << "the board's pattern, not the store's fill";
  EXPECT_TRUE(messages_.contains("0 Grab stop")) << messages_.join("\n").toStdString();
}

TEST_P(BoardPipeline, SnapEndsWithTheGrab) {
  ASSERT_TRUE(thread_.startAcquisition(0)) << messages_.join("\n").toStdString();
  RunUntil(10000, [this] { return !thread_.isRunning(); });
  EXPECT_FALSE(thread_.isRunning());
  EXPECT_EQ(thread_.displayedCount, 1u);
  EXPECT_GE(thread_.frameCount, 1u);
  EXPECT_GT(std::get<3>(Frame()), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Simulated, BoardPipeline,
    ::testing::Values(Board{"CL PCIe",
                            [](int index) -> ZunFrameGrabber* {
                              auto* m = new ZunFrameGrabberCml;
                              m->open(index, nullptr);
                              return m;
                            },
                            3},
                      Board{"10GigE Vision",
                            [](int index) -> ZunFrameGrabber* {
                              auto* m = new ZunFrameGrabberKwb;
                              VORN_OPEN_INFO info{};
                              info.words[0] = static_cast<uint32_t>(index);
                              m->open(index, &info);
                              return m;
                            },
                            3}),
    [](const auto& info) { return std::string(info.param.name).substr(0, 2) == "CL" ? "CameraLink" : "GigEVisionBoard"; });

// The board library's unload handler at exit may free its table twice (see
// the board model tests): the process ends without exit handlers.
int main(int argc, char** argv) {
  // The simulated boards of the default simulation file, in whatever stage
  // (the sanitizer stage starts every test without a device host).
  setenv("VORN_DEVICE_HOST", FRAMESCOPE_DEVICE_HOST, 1);
  setenv("VORN_SIM_FILE", FRAMESCOPE_SIM_FILE, 1);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
