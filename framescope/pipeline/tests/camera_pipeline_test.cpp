// Frames of Aravis' fake GigE Vision camera through the acquisition thread,
// the frame store and the render thread, without windows: every frame the
// camera sends is counted, none is lost, the display shows the camera's
// pattern, and both threads stop cleanly.
// Aravis' headers first: Qt's "signals" keyword would break them.
// clang-format off
#include "camera_source.h"
// clang-format on

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QThread>
#include <opencv2/imgcodecs.hpp>

#include "ImageProcessing.h"
#include "PixelCapture.h"
#include "MainWndCanvas.h"
#include "QUIThread.h"
#include "ZunFrameGrabber.h"

#include <dlfcn.h>

namespace {

// Library calls a case makes fail, and the streams and buffers alive: the
// viewer's calls reach these first, and they hand over to the library.
struct LibraryFaults {
  std::atomic<bool> failBufferSize{false};
  std::atomic<int64_t> bufferSize{0};  // the frame size told in place of the buffer's (0: its own)
  std::atomic<uint32_t> failedEvents{0};  // one bit per stream event
  std::atomic<int> streams{0}, buffers{0};
  const char* pixelFormat = nullptr;  // the text a PixelFormat read gives in place of the camera's
  // Block ids the frames carry in place of the camera's, in order; then one more each frame.
  std::vector<int64_t> blockIds;
  std::atomic<size_t> idReads{0};
  // The first frames told incomplete (state 8, reason -4: an inter row time-out).
  std::atomic<int> incompleteFrames{0};
  // Width and height the camera reads give in place of its own (0: its own);
  // the buffers made for them are of one pixel and no stream is made on them.
  int64_t reportedWidth = 0, reportedHeight = 0;
  std::atomic<int> buffersAtStream{-1};  // buffers alive when the stream was asked for
} g_faults;

// The feature the calling thread allocated last.
thread_local std::string t_lastFeature;

template <class F>
F Real(F, const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// What a call made (+1) or freed (-1), counted when it succeeded.
ZUN_STATUS Counted(std::atomic<int>& live, int change, ZUN_STATUS status) {
  if (status == 0) live += change;
  return status;
}

constexpr ZUN_STATUS kInjected = (ZUN_MODULE_STREAM << 20) | ZUN_ERR_IO;

}  // namespace

extern "C" {
ZUN_STATUS ZunBufferGetPrm(ZUN_BUFFER b, uint32_t id, void* value) {
  static const auto real = Real(&ZunBufferGetPrm, "ZunBufferGetPrm");
  if (id == ZUN_BUFFER_SIZE && g_faults.failBufferSize.exchange(false)) return kInjected;
  const ZUN_STATUS status = real(b, id, value);
  if (status != 0) return status;
  int64_t* v = static_cast<int64_t*>(value);
  if (id == ZUN_BUFFER_SIZE && g_faults.bufferSize != 0) *v = g_faults.bufferSize;
  if (id == ZUN_BUFFER_FRAME_ID && !g_faults.blockIds.empty()) {
    const size_t n = g_faults.idReads++, known = g_faults.blockIds.size();
    *v = n < known ? g_faults.blockIds[n] : g_faults.blockIds.back() + static_cast<int64_t>(n - known + 1);
  }
  // The frame's reads come in order on the stream's thread: its state, then its reason.
  static std::atomic<bool> turned{false};
  if (id == ZUN_BUFFER_STATE) {
    int left = g_faults.incompleteFrames.load();
    turned = left > 0 && g_faults.incompleteFrames.compare_exchange_strong(left, left - 1);
    if (turned) *v = ZUN_BUFFER_INCOMPLETE;
  }
  if (id == ZUN_BUFFER_INCOMPLETE_REASON && turned) *v = -4;
  return status;
}
ZUN_STATUS ZunStreamRegisterCallback(ZUN_STREAM stream, uint32_t event, ZUN_STREAM_CALLBACK callback,
                                     void* context) {
  static const auto real = Real(&ZunStreamRegisterCallback, "ZunStreamRegisterCallback");
  if (g_faults.failedEvents & (1u << event)) return kInjected;
  return real(stream, event, callback, context);
}
ZUN_STATUS ZunFeatureToString(ZUN_FEATURE feature, char* text, uint32_t* size) {
  static const auto real = Real(&ZunFeatureToString, "ZunFeatureToString");
  const uint32_t room = *size;  // the read leaves the text's own length
  const ZUN_STATUS status = real(feature, text, size);
  if (status == 0 && g_faults.pixelFormat && std::string_view(text).rfind("Mono", 0) == 0)
    std::snprintf(text, room, "%s", g_faults.pixelFormat);
  return status;
}
ZUN_STATUS ZunDevAllocFeature(ZUN_DEVICE device, const char* name, ZUN_FEATURE* feature) {
  static const auto real = Real(&ZunDevAllocFeature, "ZunDevAllocFeature");
  t_lastFeature = name ? name : "";
  return real(device, name, feature);
}
ZUN_STATUS ZunFeatureGetInt64(ZUN_FEATURE feature, int64_t* value) {
  static const auto real = Real(&ZunFeatureGetInt64, "ZunFeatureGetInt64");
  const ZUN_STATUS status = real(feature, value);
  if (status == 0 && g_faults.reportedWidth != 0) {
    if (t_lastFeature == "Width") *value = g_faults.reportedWidth;
    if (t_lastFeature == "Height") *value = g_faults.reportedHeight;
  }
  return status;
}
ZUN_STATUS ZunDevAllocStream(ZUN_DEVICE device, uint32_t index, ZUN_BUFFER first, ZUN_STREAM* stream) {
  static const auto real = Real(&ZunDevAllocStream, "ZunDevAllocStream");
  g_faults.buffersAtStream = g_faults.buffers.load();
  if (g_faults.reportedWidth != 0) return kInjected;
  return Counted(g_faults.streams, 1, real(device, index, first, stream));
}
ZUN_STATUS ZunDevFreeStream(ZUN_STREAM stream) {
  static const auto real = Real(&ZunDevFreeStream, "ZunDevFreeStream");
  return Counted(g_faults.streams, -1, real(stream));
}
ZUN_STATUS ZunBufferNew(int64_t width, int64_t height, uint32_t format, ZUN_BUFFER* buffer) {
  static const auto real = Real(&ZunBufferNew, "ZunBufferNew");
  if (g_faults.reportedWidth != 0) width = height = 1;
  return Counted(g_faults.buffers, 1, real(width, height, format, buffer));
}
ZUN_STATUS ZunBufferFree(ZUN_BUFFER buffer) {
  static const auto real = Real(&ZunBufferFree, "ZunBufferFree");
  return Counted(g_faults.buffers, -1, real(buffer));
}
}

namespace {

class CameraPipeline : public FakeCameraSource {
 protected:
  void SetUp() override {
    FakeCameraSource::SetUp();
    LanguageType = 1;
    thread_ = std::make_unique<QUIThread>();
    thread_->setAcquisitionSettings(EightBuffers());
    canvas_ = std::make_unique<MainWndCanvas>();
    canvas_->start();
    // Messages come from the library's callback threads too: the thread
    // object as context queues them to this thread, which alone fills the list.
    QObject::connect(thread_.get(), &QUIThread::signal_command_status, thread_.get(),
                     [this](const QString& text, int level) {
                       messages_ << QString::number(level) + " " + text;
                     });
    // The view's part: every shown frame wakes the render thread.
    QObject::connect(thread_.get(), &QUIThread::signal_update_entireImage, [this] {
      FrameLocker lock(FrameLocker::kRead);
      ViewDisplayParam p;
      p.imageWidth = currentFrame->width;
      p.imageHeight = currentFrame->height;
      p.viewWidth = 256;
      p.viewHeight = 256;
      p.scale = 0.5;
      p.imageChanged = true;
      p.bayerCode = bayerCode_;
      canvas_->setDisplayParam(p);
      canvas_->wake(true);
    });
  }
  void TearDown() override {
    thread_.reset();
    canvas_.reset();
    FakeCameraSource::TearDown();
  }
  void RunFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Runs the event loop until `done` holds or a generous time-out passes.
  template <class Done>
  bool RunUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  // Every message emitted so far, the queued ones delivered first.
  const QStringList& Messages() {
    QCoreApplication::sendPostedEvents();
    return messages_;
  }
  QStringList Losses() { return Messages().filter("lost", Qt::CaseInsensitive); }
  // A sequence of three 8-bit bitmaps of the running acquisition's frames.
  SaveOptions ThreeBitmaps(const QString& baseName) const {
    SaveOptions sequence;
    sequence.sequence = true;
    sequence.count = 3;
    sequence.width = static_cast<int>(thread_->width);
    sequence.height = static_cast<int>(thread_->height);
    sequence.storedBits = 8;
    sequence.channels = 1;
    sequence.baseName = baseName;
    sequence.extension = "bmp";
    return sequence;
  }

  std::unique_ptr<QUIThread> thread_;
  std::unique_ptr<MainWndCanvas> canvas_;
  QStringList messages_;
  int bayerCode_ = 0;
};

}  // namespace

TEST_F(CameraPipeline, ContinuousFramesAreCountedShownAndNoneIsLost) {
  const double rate = FrameRate();
  ASSERT_GT(rate, 0);
  ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
  EXPECT_TRUE(thread_->isRunning());
  EXPECT_TRUE(g_grabbing);
  // A run of frames, however long a loaded machine takes to deliver it.
  constexpr uint64_t kFrames = 20;
  EXPECT_TRUE(RunUntil([this] { return thread_->frameCount >= kFrames && thread_->displayedCount > 0; }))
      << thread_->frameCount << " frames at " << rate << " fps";
  const uint64_t received = thread_->frameCount, shown = thread_->displayedCount;
  // The rates come from the stream: a line rate of the frame rate times the
  // frame's lines (two reads of one refresh, so nearly always one measurement).
  const float frames = thread_->frameRate, lines = thread_->lineRate;
  int64_t height = 0;
  ASSERT_EQ(ZunDevGetInt64(g_deviceHandle, "Height", &height), 0);
  thread_->stopAll();
  EXPECT_FALSE(thread_->isRunning());
  EXPECT_FALSE(g_grabbing);
  EXPECT_GT(frames, 0.0f);
  EXPECT_LE(frames, rate * 1.25) << "the camera's rate is " << rate << " fps";
  EXPECT_NEAR(lines / static_cast<double>(height), frames, frames * 0.25);
  EXPECT_EQ(thread_->frameRate.load(), 0.0f) << "a stopped acquisition shows no rate";
  EXPECT_EQ(thread_->lineRate.load(), 0.0f);
  RecordProperty("camera_fps", std::to_string(rate));
  RecordProperty("received", std::to_string(received));
  RecordProperty("shown", std::to_string(shown));
  // Loopback datagrams of a starved process may be dropped, and the fake
  // camera resends none: such a frame is the rare loss, counted and reported
  // as incomplete, never a gap in the block ids.
  EXPECT_LE(thread_->lostFrameCount * 10, received) << Messages().join("\n").toStdString();
  EXPECT_EQ(static_cast<uint64_t>(Messages().filter("Receive incomplete frame").size()), thread_->lostFrameCount);
  EXPECT_TRUE(Messages().filter("Frame is lost,Block_Id").isEmpty()) << Losses().join("\n").toStdString();
  EXPECT_GT(shown, 0u);
  EXPECT_LE(shown, received) << "the display never shows more frames than arrived";
  EXPECT_GT(canvas_->cycles, 0u);
  canvas_->lockDisplay();
  const ImageBuffer* d = canvas_->displayImage();
  ASSERT_FALSE(isImageBufferEmpty(d));
  const int distinct = static_cast<int>(std::set<uint8_t>(d->data, d->data + d->byteSize).size());
  canvas_->unlockDisplay();
  EXPECT_GT(distinct, 8) << "the camera's pattern, not a flat background";
  // A second start after the stop works on fresh counters.
  ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
  EXPECT_LT(thread_->frameCount, received);
  EXPECT_TRUE(RunUntil([this] { return thread_->frameCount > 0; }));
  thread_->stopAll();
  EXPECT_LE(thread_->lostFrameCount * 10, std::max<uint64_t>(thread_->frameCount, 10));
}

// A set-up that failed at the buffer size left its stream and buffers: the
// next grab frees them and runs on a stream of its own, with whole frames.
TEST_F(CameraPipeline, AGrabAfterAFailedSetUpBuildsOnNothingItLeft) {
  g_faults.failBufferSize = true;
  EXPECT_FALSE(thread_->startAcquisition(1));
  EXPECT_FALSE(Messages().filter("Module:Get Buffer Size").isEmpty()) << Messages().join("\n").toStdString();
  EXPECT_FALSE(g_grabbing);
  ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
  EXPECT_EQ(g_faults.streams.load(), 1);
  EXPECT_EQ(g_faults.buffers.load(), 8) << "the settings' eight, none left from the failed set-up";
  EXPECT_TRUE(RunUntil([this] { return thread_->frameCount >= 5 && thread_->displayedCount > 0; }));
  thread_->stopAll();
  EXPECT_EQ(g_faults.streams.load(), 0);
  EXPECT_EQ(g_faults.buffers.load(), 0);
  EXPECT_LE(thread_->lostFrameCount * 5, thread_->frameCount) << Messages().join("\n").toStdString();
  EXPECT_TRUE(Messages().filter("Frame is lost,Block_Id").isEmpty()) << Losses().join("\n").toStdString();
}

// A frame size the frame store cannot hold (4 GiB or more, or negative)
// stops the set-up as memory that runs out, with nothing left behind; the
// store is never made for the size's low 32 bits and then filled whole.
TEST_F(CameraPipeline, AFrameSizeBeyondTheStoreStopsTheSetUp) {
  for (const int64_t size : {(int64_t{1} << 32) + 16, int64_t{1} << 33, std::numeric_limits<int64_t>::min()}) {
    messages_.clear();
    g_faults.bufferSize = size;
    EXPECT_FALSE(thread_->startAcquisition(1)) << size;
    EXPECT_EQ(Messages().filter("Apply memory failule"), QStringList{"2 Apply memory failule"})
        << size << ": " << Messages().join("\n").toStdString();
    EXPECT_FALSE(g_grabbing);
    EXPECT_EQ(g_faults.streams.load(), 0) << size;
    EXPECT_EQ(g_faults.buffers.load(), 0) << size;
  }
  g_faults.bufferSize = 0;
  ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
  EXPECT_TRUE(RunUntil([this] { return thread_->frameCount >= 2 && thread_->displayedCount > 0; }));
  thread_->stopAll();
}

// A GigE Vision camera's losses are told by block ids and reasons: the
// frame-lost and image-data-error events are not registered for it, so their
// registration failures never show; another camera kind registers them.
TEST_F(CameraPipeline, LossEventsAreRegisteredForOtherCamerasOnly) {
  g_faults.failedEvents = (1u << ZUN_STREAM_FRAME_LOST) | (1u << ZUN_STREAM_IMAGE_DATA_ERROR);
  for (const int kind : {7, 6}) {
    messages_.clear();
    g_openDeviceKind = kind;
    ASSERT_TRUE(thread_->startAcquisition(1)) << kind;
    EXPECT_TRUE(RunUntil([this] { return thread_->frameCount >= 2; }));
    thread_->stopAll();
    const bool told = !Messages().filter("Resister Callback frame lost").isEmpty() &&
                      !Messages().filter("Resister Callback Image data error").isEmpty();
    EXPECT_EQ(told, kind != 7) << kind << ": " << Messages().join("\n").toStdString();
    EXPECT_TRUE(Messages().filter("Resister Callback end of Frame").isEmpty());
  }
  g_faults.failedEvents = 0;
  g_openDeviceKind = 7;
}

// Block ids that jump, go back and wrap: the ids missing are told once each
// gap, a backward id by the id expected, and 65535 is followed by 1.
TEST_F(CameraPipeline, BlockIdGapsAreToldByTheIdsMissing) {
  g_faults.blockIds = {10, 14, 13, 65535, 1, 2};
  g_faults.idReads = 0;
  ASSERT_TRUE(thread_->startAcquisition(1));
  EXPECT_TRUE(RunUntil([] { return g_faults.idReads >= 8; }));
  thread_->stopAll();
  g_faults.blockIds.clear();
  EXPECT_EQ(Messages().filter("Frame is lost,Block_Id"),
            (QStringList{"1 Frame is lost,Block_Id: from 11 to 13", "1 Frame is lost,Block_Id:15",
                         "1 Frame is lost,Block_Id: from 14 to 65534"}))
      << "the first frame tells no loss, 65535 is followed by 1";
}

// Three incomplete frames within 3 s raise the lost-frames signal once; the
// count starts again after every third.
TEST_F(CameraPipeline, EveryThirdIncompleteFrameRaisesTheLossSignal) {
  QSignalSpy lost(thread_.get(), &QUIThread::signalFrameLost);
  g_faults.incompleteFrames = 7;
  ASSERT_TRUE(thread_->startAcquisition(1));
  EXPECT_TRUE(RunUntil([] { return g_faults.incompleteFrames <= 0; }));
  RunFor(50);
  thread_->stopAll();
  g_faults.incompleteFrames = 0;
  EXPECT_EQ(Messages().filter("Receive incomplete frame").size(), 7);
  EXPECT_EQ(Messages().filter("An inter row timeout occurred").size(), 7);
  EXPECT_EQ(lost.count(), 2);
}

// The automatic buffer count: 128 MiB of frames plus one, at most 200.
TEST_F(CameraPipeline, TheAutomaticBufferCountFollowsTheFrameSize) {
  AcquisitionSettings settings = EightBuffers();
  settings.autoBufferCount = true;
  thread_->setAcquisitionSettings(settings);
  struct Case {
    const char *width, *height, *format;
    int buffers;
  };
  for (const Case& c : {Case{"512", "512", "Mono8", 200},      // 513 computed
                        Case{"2048", "1024", "Mono8", 65},     // a 2 MiB frame
                        Case{"2048", "2048", "Mono16", 17}}) {  // 8 MiB
    SetFeature("Width", c.width);
    SetFeature("Height", c.height);
    SetFeature("PixelFormat", c.format);
    ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
    EXPECT_EQ(g_faults.buffers.load(), c.buffers) << c.width << " x " << c.height << " " << c.format;
    thread_->stopAll();
  }
  SetFeature("PixelFormat", "Mono8");
  SetFeature("Width", "512");
  SetFeature("Height", "512");
}

// Frames of 128 MiB or more get two buffers, however large (one of 4 GiB
// too, whose byte count needs more than 32 bits), in every sample width.
TEST_F(CameraPipeline, FramesOf128MiBOrMoreGetTwoBuffers) {
  AcquisitionSettings settings = EightBuffers();
  settings.autoBufferCount = true;
  thread_->setAcquisitionSettings(settings);
  struct Case {
    int64_t width, height;
    const char* format;  // in place of the camera's Mono8
  };
  for (const Case& c : {Case{16384, 8192, nullptr},     // 128 MiB
                        Case{16384, 16384, nullptr},    // 256 MiB
                        Case{65536, 65536, nullptr},    // 4 GiB
                        Case{16384, 8192, "Mono16"},    // 256 MiB
                        Case{8192, 8192, "RGB8"}}) {    // 192 MiB
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + (c.format ? c.format : "Mono8"));
    g_faults.reportedWidth = c.width;
    g_faults.reportedHeight = c.height;
    g_faults.pixelFormat = c.format;
    g_faults.buffersAtStream = -1;
    messages_.clear();
    EXPECT_FALSE(thread_->startAcquisition(1));
    g_faults.reportedWidth = g_faults.reportedHeight = 0;
    g_faults.pixelFormat = nullptr;
    EXPECT_EQ(g_faults.buffersAtStream.load(), 2) << Messages().join("\n").toStdString();
    EXPECT_FALSE(Messages().filter("Module:Alloc Stream").isEmpty()) << Messages().join("\n").toStdString();
    EXPECT_EQ(g_faults.buffers.load(), 0) << "the failed set-up freed its buffers";
  }
}

// A pixel format the viewer has no row for stops the set-up with its message.
TEST_F(CameraPipeline, AnUnknownPixelFormatStopsTheSetUp) {
  g_faults.pixelFormat = "Mono9";
  EXPECT_FALSE(thread_->startAcquisition(1));
  g_faults.pixelFormat = nullptr;
  EXPECT_TRUE(Messages().contains("2 Get pixel format failule")) << Messages().join("\n").toStdString();
  EXPECT_EQ(g_faults.buffers.load(), 0);
  EXPECT_FALSE(g_grabbing);
}

TEST_F(CameraPipeline, SnapShowsOneFrameAndEndsByItself) {
  QSignalSpy ended(thread_.get(), &QUIThread::signal_update_camera_status);
  ASSERT_TRUE(thread_->startAcquisition(0));
  QElapsedTimer timer;
  timer.start();
  while ((thread_->isRunning() || thread_->displayedCount == 0) && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(thread_->isRunning());
  EXPECT_EQ(thread_->frameCount, 1u);
  EXPECT_EQ(thread_->displayedCount, 1u);
  RunFor(100);  // the queued end of stream frees the stream
  EXPECT_GE(ended.count(), 2) << "after the start and after the end of stream";
  EXPECT_TRUE(Messages().contains("0 Grab stop"));
}

TEST_F(CameraPipeline, BayerAndSixteenBitFramesTakeTheirFormats) {
  SetFeature("PixelFormat", "BayerRG8");
  bayerCode_ = 1;
  QSignalSpy pattern(thread_.get(), &QUIThread::signal_set_bayer_pattern);
  ASSERT_TRUE(thread_->startAcquisition(1));
  ASSERT_EQ(pattern.count(), 1);
  EXPECT_EQ(pattern.at(0).at(0).toInt(), 0x1080813);
  EXPECT_EQ(thread_->imageChannels, 1);
  RunFor(500);
  thread_->stopAll();
  canvas_->lockDisplay();
  EXPECT_EQ(canvas_->displayImage()->channels, 3);
  canvas_->unlockDisplay();
  SetFeature("PixelFormat", "Mono16");
  ASSERT_TRUE(thread_->startAcquisition(1));
  EXPECT_EQ(thread_->imageDepth, 16);
  thread_->stopAll();
  SetFeature("PixelFormat", "Mono8");
}

// Lost packets are either resent (the frame arrives whole) or leave the frame
// incomplete: then it is reported, counted and never shown, and the block id
// of the next frame follows it without a false gap, also where the frame's
// leader packet was lost (about one run in five loses one).
TEST_F(CameraPipeline, LostPacketsNeverShowABrokenFrame) {
  g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.01, nullptr);
  ASSERT_TRUE(thread_->startAcquisition(1));
  RunFor(2000);
  thread_->stopAll();
  g_object_set(vornctest::FakeCamera(), "gvsp-lost-ratio", 0.0, nullptr);
  const QStringList incomplete = Messages().filter("Receive incomplete frame");
  RecordProperty("incomplete", std::to_string(incomplete.size()));
  RecordProperty("frames", std::to_string(thread_->frameCount));
  EXPECT_EQ(static_cast<uint64_t>(incomplete.size()), thread_->lostFrameCount);
  EXPECT_TRUE(Messages().filter("Frame is lost,Block_Id").isEmpty())
      << Losses().join("\n").toStdString();
  EXPECT_GT(thread_->frameCount, 0u);
  EXPECT_LE(thread_->displayedCount, thread_->frameCount - thread_->lostFrameCount)
      << "only whole frames are shown";
}

// Pixel capture: the first frame with a pixel near the camera's brightest
// stops the stream, the view keeps that very frame, later frames are dropped.
TEST_F(CameraPipeline, APixelCaptureStopsOnTheFrameThatMetIt) {
  ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
  RunFor(300);
  thread_->stopAll();
  int brightest = 0;
  {
    FrameLocker lock(FrameLocker::kRead);
    ASSERT_FALSE(isImageBufferEmpty(currentFrame));
    brightest = *std::max_element(currentFrame->data, currentFrame->data + currentFrame->byteSize);
  }
  PixelCaptureSettings& capture = pixelCaptureSettings;
  capture.mode = CaptureFrame;
  capture.channelCount = 1;
  capture.monoCompare = 1;  // greater than
  capture.monoValue = brightest - 1;
  capture.captureX = 0;
  capture.captureY = 0;
  capture.running = true;
  QSignalSpy marker(thread_.get(), &QUIThread::signal_reset_marker);
  ASSERT_TRUE(thread_->startAcquisition(1));
  QElapsedTimer timer;
  timer.start();
  while ((thread_->isRunning() || g_grabbing) && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  capture.running = false;
  ASSERT_EQ(marker.count(), 1) << "the camera's pattern reaches " << brightest;
  EXPECT_FALSE(capture.hit) << "the ended grab's trigger is cleared";
  EXPECT_FALSE(g_grabbing) << "the capture stopped everything";
  EXPECT_FALSE(thread_->isRunning());
  FrameLocker lock(FrameLocker::kRead);
  ASSERT_FALSE(isImageBufferEmpty(currentFrame));
  EXPECT_GT(getImageBufferPixel(currentFrame, capture.captureY, capture.captureX)[0], brightest - 1)
      << "the shown frame is the one that met the condition at (" << capture.captureX << ", "
      << capture.captureY << ")";
  lock.unlock();
  ASSERT_TRUE(thread_->startAcquisition(1));
  RunFor(200);
  thread_->stopAll();
  EXPECT_GT(thread_->displayedCount, 0u);
}

// Taken frames reach the saver: a sequence of three, then the frame on
// screen saved on its own, equal to the current frame.
// Frame extraction with an interval longer than the case: the first frame
// is taken, then none until a sequence save starts, which takes frames while
// its queue has room, and none again once it has written its images.
TEST_F(CameraPipeline, ExtractionTakesTheFirstFrameAndWhatASequenceSaveNeeds) {
  AcquisitionSettings settings = EightBuffers();
  settings.extractFrames = true;
  settings.extractIntervalMs = 600000;
  thread_->setAcquisitionSettings(settings);
  const QString dir = QString::fromLocal8Bit(qgetenv("VORN_DATA_DIR")) + "/extract";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  ASSERT_TRUE(thread_->startAcquisition(1)) << Messages().join("\n").toStdString();
  ASSERT_TRUE(RunUntil([this] { return thread_->frameCount >= 6 && thread_->displayedCount >= 1; }));
  RunFor(200);  // a second frame taken would be shown by now
  EXPECT_EQ(thread_->displayedCount, 1u) << thread_->frameCount << " frames arrived";

  ASSERT_TRUE(thread_->imageSaver()->startSaving(ThreeBitmaps(dir + "/seq")));
  EXPECT_TRUE(RunUntil([this] { return thread_->imageSaver()->savedCount() == 3 && !thread_->imageSaver()->isRunning(); }));
  EXPECT_EQ(QDir(dir).entryList({"seq-*.bmp"}).size(), 3);
  RunFor(200);
  const uint64_t shown = thread_->displayedCount, arrived = thread_->frameCount;
  EXPECT_GT(shown, 1u) << "the saved frames are shown too";
  ASSERT_TRUE(RunUntil([&] { return thread_->frameCount >= arrived + 5; }));
  RunFor(200);
  EXPECT_EQ(thread_->displayedCount, shown);
  thread_->stopAll();
}

TEST_F(CameraPipeline, FramesReachTheSaverAndTheShownFrameIsSaved) {
  const QString dir = QString::fromLocal8Bit(qgetenv("VORN_DATA_DIR")) + "/saver";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  QSignalSpy status(thread_.get(), &QUIThread::signalSaveImage);
  ASSERT_TRUE(thread_->startAcquisition(1));
  ASSERT_TRUE(thread_->imageSaver()->startSaving(ThreeBitmaps(dir + "/seq")));
  QElapsedTimer timer;
  timer.start();
  while (thread_->imageSaver()->savedCount() < 3 && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  thread_->stopAll();
  EXPECT_EQ(thread_->imageSaver()->savedCount(), 3);
  EXPECT_EQ(QDir(dir).entryList({"seq-*.bmp"}).size(), 3);

  const QString single = dir + "/shown.bmp";
  ASSERT_TRUE(thread_->saveCurrentImage(single, false, -1, 0));
  timer.restart();
  while (!QFile::exists(single) && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QThread::msleep(100);
  QCoreApplication::processEvents();
  const cv::Mat written = cv::imread(single.toStdString(), cv::IMREAD_UNCHANGED);
  FrameLocker lock(FrameLocker::kRead);
  ASSERT_FALSE(written.empty());
  const cv::Mat shown(currentFrame->height, currentFrame->width, CV_8UC1, currentFrame->data,
                      currentFrame->step);
  EXPECT_EQ(cv::norm(written, shown, cv::NORM_INF), 0);
  EXPECT_TRUE(status.count() >= 2) << "started and finished";
}
