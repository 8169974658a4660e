// Frames of the simulated Camera Link and 10-GigE Vision boards through the
// board library's events, the frame store and the acquisition thread's loop
// into the current frame, continuous and as a snap.
#include <GrabcoreParams.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <opencv2/imgcodecs.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "PixelCapture.h"
#include "QUIThread.h"
#include "ViewerGlobals.h"
#include "ImageBuffer.h"
#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberCxp.h"
#include "ZunFrameGrabberKwb.h"
#include "board_env.h"

namespace {

using boardtest::BindBoardLibrary;
using boardtest::BoardIndex;

void RunUntil(
    int ms, const std::function<bool()>& done = [] { return false; }) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms && !done())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    // Messages come from the board library's threads too: the list has a
    // lock of its own.
    QObject::connect(&thread_, &QUIThread::signal_command_status, &thread_,
                     [this](const QString& text, int level) {
                       std::lock_guard lock(messagesLock_);
                       messages_ << QString::number(level) + " " + text;
                     }, Qt::DirectConnection);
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
    return {
        currentFrame->width, currentFrame->height, currentFrame->channels,
        std::set<uint8_t>(currentFrame->data, currentFrame->data + currentFrame->byteSize).size()};
  }
  // Runs the event loop until more than `frames` frames arrived and one was
  // displayed: a board started under a sanitizer or a loaded machine may take
  // seconds before its first frame.
  void RunUntilFrames(uint64_t frames) {
    RunUntil(60000, [&] { return thread_.frameCount > frames && thread_.displayedCount > 0; });
  }
  std::unique_ptr<ZunFrameGrabber> model_;
  ZunFrameGrabber* previous_ = nullptr;
  QUIThread thread_;
  // Every message emitted so far.
  QStringList Messages() {
    std::lock_guard lock(messagesLock_);
    return messages_;
  }
  std::mutex messagesLock_;
  QStringList messages_;
};

}  // namespace

const Board kCameraLink = Board{"CL PCIe",
                                [](int index) -> ZunFrameGrabber* {
                                  auto* m = new ZunFrameGrabberCml;
                                  m->open(index, nullptr);
                                  return m;
                                },
                                3};
// The models whose boards the library opens by the index in the open block.
template <class Model>
ZunFrameGrabber* OpenByBlockIndex(int index) {
  auto* m = new Model;
  boardtest::OpenAt(*m, index);
  return m;
}
const Board kGigEVisionBoard = Board{"GigEVision", OpenByBlockIndex<ZunFrameGrabberKwb>, 3};
const Board kCoaXPress = Board{"CXP", OpenByBlockIndex<ZunFrameGrabberCxp>, 3};
const Board kCoaXPressThumbnail = Board{"Thumbnail", kCoaXPress.open, 3};

TEST_P(BoardPipeline, ContinuousFramesReachTheCurrentFrame) {
  ASSERT_TRUE(thread_.startAcquisition(1)) << Messages().join("\n").toStdString();
  RunUntilFrames(10);
  thread_.stopAll();
  EXPECT_FALSE(thread_.isRunning());
  EXPECT_FALSE(g_grabbing);
  EXPECT_GT(thread_.frameCount, 10u);
  EXPECT_GT(thread_.displayedCount, 0u);
  EXPECT_EQ(thread_.lostFrameCount, 0u) << Messages().join("\n").toStdString();
  const auto [width, height, channels, distinct] = Frame();
  EXPECT_EQ(width, model_->findParamById(VRN_IMAGE_WIDTH)->value);
  EXPECT_EQ(height, model_->findParamById(VRN_IMAGE_HEIGHT)->value);
  EXPECT_EQ(channels, GetParam().channels);
  EXPECT_GT(distinct, 8u) << "the board's pattern, not the store's fill";
  EXPECT_TRUE(Messages().contains("0 Grab stop")) << Messages().join("\n").toStdString();
}

TEST_P(BoardPipeline, SnapEndsWithTheGrab) {
  ASSERT_TRUE(thread_.startAcquisition(0)) << Messages().join("\n").toStdString();
  RunUntil(10000, [this] { return !thread_.isRunning(); });
  EXPECT_FALSE(thread_.isRunning());
  EXPECT_EQ(thread_.displayedCount, 1u);
  EXPECT_GE(thread_.frameCount, 1u);
  EXPECT_GT(std::get<3>(Frame()), 8u);
}

// A pixel-capture hit stops the board with the frame lock free: the board's
// stop waits for its event threads, and one of them may need the frame (the
// pixel-shift merge writes it). Here a listener of the board's "Grab stop",
// which that event's thread sends, reads the frame; the triggering frame
// stays in the frame store.
TEST_P(BoardPipeline, APixelCaptureHitStopsTheBoardWithTheFrameFree) {
  std::atomic<bool> stopHeard{false}, frameRead{false};
  QObject::connect(&thread_, &QUIThread::signal_command_status, &thread_, [&](const QString& text, int) {
    if (text != "Grab stop") return;
    stopHeard = true;
    // Bounded: a frame lock held across the stop would keep it forever.
    if (frameLock.tryLockForRead(10000)) {
      frameRead = true;
      frameLock.unlock();
    }
  }, Qt::DirectConnection);
  PixelCaptureSettings& capture = pixelCaptureSettings;
  capture.mode = CaptureFrame;
  capture.channelCount = GetParam().channels;
  capture.monoCompare = capture.channelCompare[0] = capture.channelCompare[1] = capture.channelCompare[2] = 1;
  capture.monoValue = capture.channelValue[0] = capture.channelValue[1] = capture.channelValue[2] = -1;
  capture.hit = false;
  capture.running = true;  // every sample is greater than -1: the first frame hits
  std::atomic<int> marked{0};
  QObject::connect(&thread_, &QUIThread::signal_reset_marker, &thread_, [&] { ++marked; }, Qt::DirectConnection);
  ASSERT_TRUE(thread_.startAcquisition(1)) << Messages().join("\n").toStdString();
  // The end of the grab, queued from the board's thread, clears the trigger.
  RunUntil(60000, [&] { return !thread_.isRunning() && !g_grabbing && marked > 0 && !capture.hit; });
  capture.running = false;
  EXPECT_EQ(marked.load(), 1);
  EXPECT_FALSE(capture.hit.load()) << "the ended grab's trigger is cleared";
  EXPECT_FALSE(thread_.isRunning());
  EXPECT_TRUE(stopHeard.load()) << Messages().join("\n").toStdString();
  EXPECT_TRUE(frameRead.load()) << "the frame lock was held while the board stopped";
  capture.hit = false;
}

// A board closed while its grab runs: the end of the grab that comes after
// the close still tells the camera status.
TEST_P(BoardPipeline, AGrabEndedAfterTheBoardClosedStillTellsTheStatus) {
  ASSERT_TRUE(thread_.startAcquisition(1)) << Messages().join("\n").toStdString();
  RunUntilFrames(2);
  model_->close();
  QCoreApplication::sendPostedEvents();
  std::atomic<int> told{0};
  QObject::connect(&thread_, &QUIThread::signal_update_camera_status, &thread_, [&] { ++told; },
                   Qt::DirectConnection);
  QMetaObject::invokeMethod(&thread_, &QUIThread::slotEndBoardGrab, Qt::QueuedConnection);
  RunUntil(10000, [&] { return told > 0; });
  EXPECT_GE(told.load(), 1);
  EXPECT_FALSE(g_grabbing);
}

// Every fourth frame of a pixel-shift camera merges the four shifted frames
// into one of twice the width and height.
class PixelShiftBoard : public BoardPipeline {
 protected:
  // A continuous grab of a merging pixel-shift camera, stopped after two
  // rounds of four frames; false when it did not start.
  bool Merge() {
    pixelShiftCamera = true;
    pixelShiftEnabled = true;
    const bool started = thread_.startAcquisition(1);
    RunUntilFrames(8);
    thread_.stopAll();
    pixelShiftCamera = pixelShiftEnabled = false;
    return started;
  }
};

TEST_P(PixelShiftBoard, FramesMergeIntoOneOfDoubleSize) {
  ASSERT_TRUE(model_->setParamValue("Image Type", 0)) << "a grey camera";
  ASSERT_TRUE(Merge()) << Messages().join("\n").toStdString();
  const auto [width, height, channels, distinct] = Frame();
  EXPECT_EQ(width, 2 * model_->findParamById(VRN_IMAGE_WIDTH)->value);
  EXPECT_EQ(height, 2 * model_->findParamById(VRN_IMAGE_HEIGHT)->value);
  EXPECT_EQ(channels, 1);
  EXPECT_GT(distinct, 8u);
  EXPECT_GT(thread_.displayedCount, 0u);
  EXPECT_LE(thread_.displayedCount, thread_.frameCount / 4) << "one merged frame per four";
}

// Packed 12-bit frames hold three quarters of the 16-bit samples the merge
// reads: they are widened to 16-bit samples before the merge, so the merged
// image holds 12-bit samples, not the fill of a new image (the byte 3).
class PackedPixelShiftBoard : public PixelShiftBoard {};

TEST_P(PackedPixelShiftBoard, FramesAreWidenedBeforeTheMerge) {
  ASSERT_TRUE(model_->setParamValue("Image Type", 0)) << "a grey camera";
  ASSERT_TRUE(model_->setParamValue("Data Format", 2)) << "12-bit samples";
  ASSERT_TRUE(model_->setParamValue("Packed Transfer", 1));
  ASSERT_TRUE(Merge()) << Messages().join("\n").toStdString();
  FrameLocker lock(FrameLocker::kRead);
  ASSERT_FALSE(isImageBufferEmpty(currentFrame));
  EXPECT_EQ(currentFrame->width, 2 * model_->findParamById(VRN_IMAGE_WIDTH)->value);
  EXPECT_EQ(currentFrame->depth, 16);
  EXPECT_NE(std::set<uint8_t>(currentFrame->data, currentFrame->data + currentFrame->byteSize), std::set<uint8_t>{3})
      << "nothing merged from the packed frames";
  const auto* samples = reinterpret_cast<const uint16_t*>(currentFrame->data);
  EXPECT_TRUE(std::all_of(samples, samples + currentFrame->byteSize / 2, [](uint16_t v) { return v < 4096; }))
      << "a merged sample beyond 12 bits";
}

// Save Image of a merging camera writes the merged image on screen, read
// back by the vision library: twice the size grey, or blue-green-red at the
// camera's size, of the widened 12-bit samples (not the packed bytes again).
TEST_P(PackedPixelShiftBoard, SaveImageWritesTheMergedImage) {
  ASSERT_TRUE(model_->setParamValue("Image Type", 0)) << "a grey camera";
  ASSERT_TRUE(model_->setParamValue("Data Format", 2)) << "12-bit samples";
  ASSERT_TRUE(model_->setParamValue("Packed Transfer", 1));
  const int w = model_->findParamById(VRN_IMAGE_WIDTH)->value, h = model_->findParamById(VRN_IMAGE_HEIGHT)->value;
  QTemporaryDir dir;
  for (bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    pixelShiftColour = colour;
    ASSERT_TRUE(Merge()) << Messages().join("\n").toStdString();
    cv::Mat shown;
    {
      FrameLocker lock(FrameLocker::kRead);
      ASSERT_FALSE(isImageBufferEmpty(currentFrame));
      shown = cv::Mat(currentFrame->height, currentFrame->width, CV_16UC(currentFrame->channels), currentFrame->data,
                      static_cast<size_t>(currentFrame->step)).clone();
    }
    ASSERT_EQ(shown.cols, colour ? w : 2 * w);
    ASSERT_EQ(shown.rows, colour ? h : 2 * h);
    ASSERT_EQ(shown.channels(), colour ? 3 : 1);
    const QString path = dir.filePath(colour ? "colour.tif" : "grey.tif");
    pixelShiftCamera = pixelShiftEnabled = true;
    const bool saving = thread_.saveCurrentImage(path, false, -1, 0);
    pixelShiftCamera = pixelShiftEnabled = false;
    ASSERT_TRUE(saving);
    ZunImageSaverThread* saver = thread_.imageSaver();
    RunUntil(10000, [saver] { return !saver->isRunning(); });
    ASSERT_EQ(saver->savedCount(), 1);
    const cv::Mat written = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(written.size(), shown.size());
    ASSERT_EQ(written.type(), shown.type());
    EXPECT_EQ(cv::countNonZero(written.reshape(1) != shown.reshape(1)), 0);
  }
  pixelShiftColour = false;
}

// A board that sends a reduced copy of each frame ahead of it: the thread
// asks for an image of that size and draws the copies into it.
class ThumbnailBoard : public BoardPipeline {};

TEST_P(ThumbnailBoard, TheReducedFrameIsDrawnIntoTheThumbnail) {
  ASSERT_TRUE(model_->setParamValue("Thumbnail Size Factor", 8)) << "the board offers thumbnails";
  ImageBuffer thumbnail;
  QReadWriteLock lock;
  int requested = -1;
  uint64_t displayedAtRequest = 0;
  QObject::connect(&thread_, &QUIThread::signal_create_thumbnailImage, [&](int n) {
    requested = n;
    displayedAtRequest = thread_.displayedCount;
    if (n == 0) return;
    QWriteLocker write(&lock);
    thumbnail.create(static_cast<int>(thread_.width / n), static_cast<int>(thread_.height / n), thread_.imageDepth,
                     thread_.imageChannels);
    thread_.setThumbnail(&lock, &thumbnail);
  });
  ASSERT_TRUE(thread_.startAcquisition(1)) << Messages().join("\n").toStdString();
  // A few frames drawn after the thumbnail was made.
  RunUntil(60000, [&] { return requested > 0 && thread_.displayedCount > displayedAtRequest + 2; });
  thread_.stopAll();
  EXPECT_EQ(requested, 8);
  EXPECT_GT(thread_.displayedCount, 0u);
  const auto [width, height, channels, distinct] = Frame();
  EXPECT_EQ(width, model_->findParamById(VRN_IMAGE_WIDTH)->value);
  EXPECT_EQ(height, model_->findParamById(VRN_IMAGE_HEIGHT)->value) << "the thumbnail ahead of the image is not part of it";
  EXPECT_GT(distinct, 8u);
  QReadLocker read(&lock);
  ASSERT_FALSE(isImageBufferEmpty(&thumbnail));
  EXPECT_EQ(thumbnail.width, width / 8);
  EXPECT_EQ(thumbnail.height, height / 8);
  EXPECT_GT(std::set<uint8_t>(thumbnail.data, thumbnail.data + thumbnail.byteSize).size(), 8u)
      << "the board's reduced pattern, not the image's fill";
}

// The board's buffer as the pipeline reads it, ending where an unmapped page
// begins: a copy of more bytes than the buffer holds (thumbnail and frame)
// stops the process there.
struct GuardedBuffer {
  static inline std::atomic<size_t> bytes{0};  // thumbnail and frame
  static inline uint8_t* end = nullptr;        // the guard page
  static inline decltype(&::VornGetBufferAddress) real = nullptr;
  // The board's sizes, with `leading` and `compressed` in place of its own where not 0.
  static inline std::atomic<uint64_t> leading{0}, compressed{0};
  static inline decltype(&::VornGetBufferStatusEx) realStatus = nullptr;

  static int Address(VORN_BOARD_HANDLE board, int index, void** address) {
    void* source = nullptr;
    const int result = real(board, index, &source);
    if (result != 1 || !source) return result;
    uint8_t* start = end - bytes;
    std::memcpy(start, source, bytes);
    *address = start;
    return 1;
  }
  static int Status(VORN_BOARD_HANDLE board, int index, VORN_BUFFER_STATUS_EX* status) {
    const int result = realStatus(board, index, status);
    if (leading) status->thumbnailSize = leading;
    if (compressed) status->compressedSize = compressed;
    return result;
  }
};

// A board that reports more bytes than its buffer holds, ahead of the image
// or as a compressed frame's size: the frame store and the saver copy the
// buffer, thumbnail and frame, and not one byte past it.
TEST_P(ThumbnailBoard, ABoardReportingMoreThanItsBufferIsReadNoFurther) {
  constexpr int kFactor = 8;
  ASSERT_TRUE(model_->setParamValue("Thumbnail Size Factor", kFactor));
  int frame = 0;
  ASSERT_EQ(BoardLibrary::GetInfo(model_->handle(), VRN_FRAME_SIZE_LOW, &frame), 1);
  ASSERT_GT(frame, 0);
  // The buffer: the frame and its reduced copy in front of it.
  GuardedBuffer::bytes = static_cast<size_t>(frame) + static_cast<size_t>(frame) / (kFactor * kFactor);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t mapped = (GuardedBuffer::bytes + page - 1) / page * page + page;
  void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  GuardedBuffer::end = static_cast<uint8_t*>(region) + mapped - page;
  ASSERT_EQ(mprotect(GuardedBuffer::end, page, PROT_NONE), 0);
  void*& address = BoardLibrary::detail::entries[BoardLibrary::detail::kGetBufferAddress];
  void*& status = BoardLibrary::detail::entries[BoardLibrary::detail::kGetBufferStatusEx];
  GuardedBuffer::real = reinterpret_cast<decltype(GuardedBuffer::real)>(address);
  GuardedBuffer::realStatus = reinterpret_cast<decltype(GuardedBuffer::realStatus)>(status);
  address = reinterpret_cast<void*>(&GuardedBuffer::Address);
  status = reinterpret_cast<void*>(&GuardedBuffer::Status);
  QTemporaryDir dir;
  struct Case {
    const char* name;
    uint64_t leading, compressed;
  };
  for (const Case& c : {Case{"leading", 1 << 20, 0}, Case{"compressed", 0, uint64_t{1} << 24}}) {
    SCOPED_TRACE(c.name);
    GuardedBuffer::leading = c.leading;
    GuardedBuffer::compressed = c.compressed;
    if (c.compressed) boardtest::GetInfoOverrides()[VRN_JPEG_COMPRESS_ENABLE] = 1;
    ASSERT_TRUE(thread_.startAcquisition(1)) << Messages().join("\n").toStdString();
    SaveOptions raw;
    raw.sequence = true;
    raw.count = 2;
    raw.width = static_cast<int>(thread_.width);
    raw.height = static_cast<int>(thread_.height);
    raw.baseName = dir.filePath(c.name);
    raw.extension = "raw";
    const std::string base = raw.baseName.toStdString();
    ZunImageSaverThread* saver = thread_.imageSaver();
    ASSERT_TRUE(saver->startSaving(raw));
    EXPECT_TRUE(saver->wait(60000));
    thread_.stopAll();
    boardtest::GetInfoOverrides().erase(VRN_JPEG_COMPRESS_ENABLE);
    EXPECT_EQ(saver->savedCount(), 2);
    for (const char* number : {"-0000.raw", "-0001.raw"}) {
      std::error_code missing;
      EXPECT_EQ(std::filesystem::file_size(base + number, missing), GuardedBuffer::bytes)
          << number << ": the buffer's bytes, thumbnail and frame";
    }
  }
  address = reinterpret_cast<void*>(GuardedBuffer::real);
  status = reinterpret_cast<void*>(GuardedBuffer::realStatus);
  GuardedBuffer::leading = GuardedBuffer::compressed = 0;
  munmap(region, mapped);
}

std::string BoardName(const ::testing::TestParamInfo<Board>& info) {
  static const char* const names[] = {"CameraLink", "GigEVisionBoard", "CoaXPress"};
  return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(Simulated, BoardPipeline, ::testing::Values(kCameraLink, kGigEVisionBoard, kCoaXPress),
                         BoardName);
INSTANTIATE_TEST_SUITE_P(Simulated, ThumbnailBoard, ::testing::Values(kCoaXPressThumbnail),
                         [](const auto&) { return "CoaXPress"; });
INSTANTIATE_TEST_SUITE_P(Simulated, PixelShiftBoard, ::testing::Values(kCameraLink),
                         [](const auto&) { return "CameraLink"; });
INSTANTIATE_TEST_SUITE_P(Simulated, PackedPixelShiftBoard, ::testing::Values(kCoaXPress),
                         [](const auto&) { return "CoaXPress"; });

TEST(PixelShift, SubFramesInterleave) {
  // Grey: sub-frame 3 top-left of each 2 x 2 block, 2 top-right, 1 bottom-left, 0 bottom-right.
  const uint8_t s0[] = {0, 10}, s1[] = {1, 11}, s2[] = {2, 12}, s3[] = {3, 13};
  ImageBuffer grey;
  grey.create(4, 2, 8, 1);
  QUIThread::synthesizePixelShift({s0, s1, s2, s3}, 2, 2, 1, false, &grey);
  EXPECT_EQ(std::vector<uint8_t>(grey.data, grey.data + 8),
            (std::vector<uint8_t>{3, 2, 13, 12, 1, 0, 11, 10}));
  // Colour, one 2 x 2 block at the origin: the cells that look up or left are 0.
  const uint8_t c0[] = {10, 11, 12, 13}, c1[] = {20, 21, 22, 23}, c2[] = {30, 31, 32, 33},
                c3[] = {40, 41, 42, 43};
  ImageBuffer colour;
  colour.create(2, 2, 8, 3);
  QUIThread::synthesizePixelShift({c0, c1, c2, c3}, 4, 2, 2, true, &colour);
  // B, G, R per pixel: (0,0) 0 0 S3(0,0); (0,1) 0 S3(0,1) S2(0,0); (1,0) 0 S3(1,0) S1(0,0); (1,1)
  // S3(1,1) S1(0,1) S0(0,0).
  EXPECT_EQ(std::vector<uint8_t>(colour.data, colour.data + 12),
            (std::vector<uint8_t>{0, 0, 40, 0, 41, 30, 0, 42, 20, 43, 21, 10}));
  // Sub-frames that hold fewer bytes than their geometry (12-bit samples
  // packed into 1.5 bytes where the image takes 2): nothing is read or merged.
  const std::vector<uint8_t> packed(3, 7);
  ImageBuffer wide;
  wide.create(4, 2, 16, 1);
  std::memset(wide.data, 0, wide.byteSize);
  QUIThread::synthesizePixelShift({packed.data(), packed.data(), packed.data(), packed.data()}, packed.size(), 2, 1,
                                  false, &wide);
  EXPECT_EQ(std::vector<uint8_t>(wide.data, wide.data + wide.byteSize), std::vector<uint8_t>(16, 0));
}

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
