/*
 * Runs one acquisition from a camera stream or a frame grabber board: opens it, takes the
 * delivered buffers into a single frame store and keeps currentFrame drawn from that store.
 * startAcquisition opens the source and then starts the worker. For a camera, the library's
 * callbacks fill the store in endOfFrame and raise newFrame, while displayLoop on the worker takes
 * the flag, converts under the frame lock and signals the views. g_grabbing ties both sides
 * together: the loop ends once it is false and no new frame is pending. Stopping goes through
 * stopAll, and the stream is freed in slotEndStream, on the owner's side rather than inside a
 * library callback.
 */
#include "QUIThread.h"

#include <QTextCodec>
#include <QWriteLocker>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "ImageProcessing.h"
#include "PixelCapture.h"
#include "ZunVideoX264.h"
#include "PipelineState.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

// A rate of the camera stream (frames or lines per second), 0 when it cannot be read.
float streamRate(ZUN_STREAM stream, uint32_t id) {
  int64_t value = 0;
  if (!stream || ZunStreamGetPrm(stream, id, &value) != 0) return 0;
  float rate = 0;
  // The library hands the rate over as the raw bits of a float inside a 64-bit integer, so the
  // bytes are copied and not converted: on a little-endian machine 0x41F00000 reads as 30.0.
  std::memcpy(&rate, &value, sizeof rate);
  return rate;
}

// 128 MiB: the size the frame store is created with, and also the memory budget openCameraStream
// divides by the frame size when it chooses the buffer count itself.
constexpr uint32_t kFrameStoreSize = 134217728;
// Frame count given to ZunStreamStart for any mode other than 0; mode 0 asks for one frame.
constexpr uint32_t kContinuous = 0xFFFFFFFF;
constexpr int kGigEVisionCamera = 7;
constexpr int kGigEVisionBoard = 3;  // board model kind

// A camera PixelFormat and how its frames are stored.
struct CameraFormat {
  // Compared exactly, case included, with the camera's PixelFormat text, so spellings of the same
  // format such as RGB8 and RGB8Packed need a row each.
  const char* name;
  // Bits 16 to 23 hold the bits of a sample and bits 8 to 15 the bits of a whole pixel: RGB8 is
  // 0x1081808, so 0x08 and 0x18, which is 8 bits in 24. setupCameraFormat and openCameraStream
  // both take these fields apart.
  uint32_t bufferFormat;
  uint32_t kind;  // the frame store's data kind, or kBitPacked
  uint32_t bits;
  uint32_t pixelFormat;
};

// Samples of 10 or 12 bits without gaps: least significant bit first from a
// USB3 Vision camera, the packed layout of their format from the others.
constexpr uint32_t kBitPacked = 0xFF;

constexpr CameraFormat kCameraFormats[] = {
    {"Mono8", 0x80801, 0, 8, kPixelMono},
    {"Mono8Packed", 0x80801, 0, 8, kPixelMono},
    {"BayerGR8", 0x1080812, 0, 8, kPixelBayer},
    {"BayerRG8", 0x1080813, 0, 8, kPixelBayer},
    {"BayerGB8", 0x1080814, 0, 8, kPixelBayer},
    {"BayerBG8", 0x1080815, 0, 8, kPixelBayer},
    {"Mono10", 0xa1002, 0, 10, kPixelMono},
    {"BayerGR10", 0x10a1016, 0, 10, kPixelBayer},
    {"BayerRG10", 0x10a1017, 0, 10, kPixelBayer},
    {"BayerGB10", 0x10a1018, 0, 10, kPixelBayer},
    {"BayerBG10", 0x10a1019, 0, 10, kPixelBayer},
    {"Mono10Packed", 0xa0c03, kBitPacked, 10, kPixelMono},
    {"BayerGR10Packed", 0x10a0c1a, kBitPacked, 10, kPixelBayer},
    {"BayerRG10Packed", 0x10a0c1b, kBitPacked, 10, kPixelBayer},
    {"BayerGB10Packed", 0x10a0c1c, kBitPacked, 10, kPixelBayer},
    {"BayerBG10Packed", 0x10a0c1d, kBitPacked, 10, kPixelBayer},
    {"Mono12", 0xc1004, 0, 12, kPixelMono},
    {"Mono12Packed", 0xc0c05, kBitPacked, 12, kPixelMono},
    {"BayerGR12", 0x10c101e, 0, 12, kPixelBayer},
    {"BayerRG12", 0x10c101f, 0, 12, kPixelBayer},
    {"BayerGB12", 0x10c1020, 0, 12, kPixelBayer},
    {"BayerBG12", 0x10c1021, 0, 12, kPixelBayer},
    {"BayerGR12Packed", 0x10c0c2c, kBitPacked, 12, kPixelBayer},
    {"BayerRG12Packed", 0x10c0c2d, kBitPacked, 12, kPixelBayer},
    {"BayerGB12Packed", 0x10c0c2e, kBitPacked, 12, kPixelBayer},
    {"BayerBG12Packed", 0x10c0c2f, kBitPacked, 12, kPixelBayer},
    {"Mono14", 0xe1006, 0, 14, kPixelMono},
    {"Mono16", 0x101007, 0, 16, kPixelMono},
    {"RGB8", 0x1081808, 0, 8, kPixelRgb},
    {"RGB8Packed", 0x1081808, 0, 8, kPixelRgb},
    {"RGB10", 0x10a3009, 0, 10, kPixelRgb},
    {"RGB12", 0x10c300a, 0, 12, kPixelRgb},
    {"RGB14", 0x10e300b, 0, 14, kPixelRgb},
    {"RGB16", 0x110300c, 0, 16, kPixelRgb},
    {"BGR8", 0x108180d, 0, 8, kPixelBgr},
    {"BGR8Packed", 0x108180d, 0, 8, kPixelBgr},
    {"BGR10", 0x10a300e, 0, 10, kPixelBgr},
    {"BGR12", 0x10c300f, 0, 12, kPixelBgr},
    {"BGR14", 0x10e3010, 0, 14, kPixelBgr},
    {"BGR16", 0x1103011, 0, 16, kPixelBgr},
    {"YUV422_8", 0x1081022, 1, 8, kPixelYuyv},
    {"YUV422_8_UYVY", 0x1081027, 1, 8, kPixelUyvy},
    {"Coord3D_C16", 0x101024, 1, 16, kPixelCoord1},
    {"Coord3D_AC16", 0x102025, 1, 16, kPixelCoord2},
    {"Coord3D_ACR16", 0x103026, 1, 16, kPixelCoord3},
};

// Channels of the decoded picture, not of the camera's data: the YUV formats fall to the default
// and become three channels, as do kPixelCoord2 and kPixelCoord3, while a Bayer mosaic stays one.
int channelsOf(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case kPixelMono:
    case kPixelBayer:
    case kPixelCoord1:
      return 1;
    case kPixelRgba:
    case kPixelBgra:
      return 4;
    default:
      return 3;
  }
}

// Any LanguageType other than 0 selects English. The choice is made at each call, so a language
// change applies from the next message on.
QString text(const char* english, const char* chinese) {
  return LanguageType != 0 ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

}  // namespace

QUIThread::QUIThread(QObject* parent)
    : QObject(parent), frameStore(kFrameStoreSize), imageSaver_(new ZunImageSaverThread) {
  // Started here because shouldTakeFrame reads the elapsed time without checking that the timer
  // ever ran.
  extractTimer.start();
  // Packed, coded and compressed frames are written as the view shows them.
  imageSaver_->convert = [](const QueuedFrame& frame, int leadingBytes, ImageBuffer& out) {
    // Plain, uncoded samples need no decoding and take the direct conversion.
    if (!frame.encoded && frame.dataKind == kDataPlain)
      return convertPlainFrame(frame, leadingBytes, out);
    const auto size = static_cast<uint32_t>(frame.bytes.size());
    // Other frames are decoded in a store of their own, so a save neither overwrites the live
    // frame nor waits for the lock of frameStore. A conversion that reports success but writes no
    // bytes still counts as a failure.
    FrameBuffer store(size);
    store.setFormat(frame.dataKind, frame.sourceBitDepth, frame.pixelType);
    uint64_t written = 0;
    return store.store(frame.bytes.data(), size, frame.encoded, false) &&
           store.convert(out.data, out.byteSize, static_cast<uint32_t>(leadingBytes), &written) &&
           written > 0;
  };
  connect(imageSaver_.get(), &ZunImageSaverThread::signalSaveImage, this,
          &QUIThread::signalSaveImage);
  // Queued because the worker emits it: the slot ends in stopAll, which joins the worker, and a
  // direct call would make that thread wait for itself.
  connect(this, &QUIThread::signal_reset_marker, this, &QUIThread::slot_pixel_capture_stop,
          Qt::QueuedConnection);
  resetCounters();
  // Queued because the signal comes from a library callback: slotEndStream frees the stream, which
  // must not happen while the stream's own callback is still running.
  connect(this, &QUIThread::signal_end_stream, this, &QUIThread::slotEndStream,
          Qt::QueuedConnection);
  connect(this, &QUIThread::signal_end_board_grab, this, &QUIThread::slotEndBoardGrab);
}

// The order matters: stopAll ends the grab and joins the worker before the saver goes, since
// arriving frames are pushed into it. The picture is released last, under the write lock that its
// readers respect.
QUIThread::~QUIThread() {
  stopAll();
  imageSaver_.reset();
  FrameLocker lock(FrameLocker::kWrite);
  releaseImageBuffer(currentFrame);
}

void QUIThread::setAcquisitionSettings(const AcquisitionSettings& settings) {
  std::lock_guard hold(settingsMutex);
  settings_ = settings;
  rgbConversion = settings.rgbConversion;
}

// Returns a copy, so a caller on another thread works with one consistent set even if the settings
// are replaced meanwhile.
AcquisitionSettings QUIThread::acquisitionSettings() const {
  std::lock_guard hold(settingsMutex);
  return settings_;
}

// Gives -1 both without a stream and when the read fails, so a parameter whose real value is -1
// cannot be told from a failure.
int64_t QUIThread::streamParameter(uint32_t id) const {
  int64_t value = -1;
  if (!stream || ZunStreamGetPrm(stream, id, &value) != 0) return -1;
  return value;
}

QByteArray QUIThread::streamText(uint32_t id) const {
  char text[260] = {};
  uint32_t size = sizeof text;
  if (!stream || ZunStreamGetText(stream, id, text, &size) != 0) return {};
  return QByteArray(text);
}

// Callers here pass level 0 for a plain notice, 1 for a warning such as a timeout or a lost frame,
// and 2 for a failure.
void QUIThread::message(const char* english, const char* chinese, int level) {
  emit signal_command_status(text(english, chinese), level);
}

// Does nothing for status 0, so callers can pass on whatever a library call returned without
// testing it first. If the library cannot name the status, a general message goes out in its
// place.
void QUIThread::reportStatus(const char* english, const char* chinese, ZUN_STATUS status) {
  if (status == 0) return;
  char name[128] = {}, description[128] = {}, module[128] = {};
  uint32_t nameSize = sizeof name, descriptionSize = sizeof description, moduleSize = sizeof module;
  if (ZunManGetStatusText(status, name, &nameSize, description, &descriptionSize, module,
                          &moduleSize) != 0) {
    message("Status:Failed to get the error message", "状态:无法获取到错误信息", 2);
    return;
  }
  const QString pattern = text("Module:%1 - Status:%2", "模块:%1 - 状态:%2");
  // Both texts go into one arg call, which fills the two places in a single pass; chained calls
  // would also replace a %1 or %2 contained in the first text.
  emit signal_command_status(pattern.arg(text(english, chinese), QString::fromLatin1(name)), 2);
}

// Must run before the stream starts, as the callbacks change the same counters, and before
// extendedLineCount is read from the camera, as it is zeroed here. openCameraStream calls it
// between allocating the frame store and asking for ExtendDataCount.
void QUIThread::resetCounters() {
  lastBlockId = 0;
  newFrame = false;
  firstFrame = true;
  incompleteCount = 0;
  frameCount = 0;
  displayedCount = 0;
  lostFrameCount = 0;
  resendPacketTotal = 0;
  lostPacketTotal = 0;
  frameRate = 0;
  lineRate = 0;
  refreshRate = 0;
  cc1Count = 0;
  bufferIndex = 0;
  dataOffset = 0;
  thumbnailFactor = 0;
  setThumbnail(nullptr, nullptr);
  extendedLineCount = 0;
  {
    QMutexLocker hold(&extendedDataMutex);
    extendedData.fill(0);
  }
  {
    QMutexLocker hold(&detectedLineMutex);
    detectedLines.detectedLineCount = 0;
  }
  for (auto& marker : columnMarkers) marker = kNoColumnMarker;
}

// Mode 0 takes a single frame, any other mode runs until stopped; the mode is kept so that
// slot_Image_change_sizeAndType can start again with it. The flags of the previous grab are
// cleared before the source opens, because frames may arrive before this method returns.
bool QUIThread::startAcquisition(uint8_t mode) {
  sourceIsRgbOrder = false;
  // A GigE Vision board cannot take a camera's compressed transfer.
  uint8_t compressed = 0;
  // A camera whose CompressionTransfer cannot be read counts as not compressing and is let
  // through.
  if (currentFrameGrabber && currentFrameGrabber->kind() == kGigEVisionBoard &&
      ZunDevGetBool(g_deviceHandle, "CompressionTransfer", &compressed) == 0 && compressed) {
    emit signalKWBCompressionConflict();
    return false;
  }
  frameAvailable = false;
  g_imageSwitchPending = false;
  pixelCaptureSettings.hit = false;
  captureStopped = false;
  // A snapshot kept from an earlier pixel capture must not be restored into the new grab.
  frameStore.dropSnapshot();
  acquisitionMode = mode;
  jpegCompressed = false;
  g_sizeEventsEnabled = false;
  const bool ok = boardOpen() ? openBoardAcquisition(mode) : openCameraStream(mode);
  // Switched back on before the result is looked at, so a failed open does not leave size events
  // disabled.
  g_sizeEventsEnabled = true;
  if (!ok) return false;
  // Started after the open, when g_grabbing is already set; otherwise displayLoop could find no
  // grab and end at once. A frame that came in before this point waits in newFrame.
  worker.start([this] { run(); });
  emit signal_update_camera_status();
  return true;
}

// Reads one size through a temporary feature handle, which is freed whether or not the read
// succeeds. The feature name also serves as the English text of the message.
bool QUIThread::readDimension(const char* feature, const char* chinese, int64_t* value) {
  ZUN_FEATURE handle = nullptr;
  ZUN_STATUS status = ZunDevAllocFeature(g_deviceHandle, feature, &handle);
  if (status == 0) {
    status = ZunFeatureGetInt64(handle, value);
    ZunDevFreeFeature(handle);
  }
  if (status != 0) {
    reportStatus(feature, chinese, status);
    return false;
  }
  // Zero and negative sizes are refused even though the read succeeded, since buffers and the
  // picture are sized from them; a width of 0 is reported as "Width = 0".
  if (*value <= 0) {
    const QString pattern = text("%1 = %2", "%1 = %2");
    emit signal_command_status(pattern.arg(text(feature, chinese)).arg(*value), 2);
    return false;
  }
  return true;
}

// Looks up the camera's PixelFormat and spreads the result: buffer format, depth and channels for
// this class, the layout for the frame store and the same layout for the saver. A name outside the
// table ends the start with a message.
bool QUIThread::setupCameraFormat() {
  // The longest names in the table, such as BayerGR10Packed, have 15 characters and fill this
  // exactly with their terminator; a longer name added there needs a larger array.
  char name[16] = {};
  uint32_t size = sizeof name;
  ZUN_FEATURE feature = nullptr;
  ZUN_STATUS status = ZunDevAllocFeature(g_deviceHandle, "PixelFormat", &feature);
  if (status == 0) {
    status = ZunFeatureToString(feature, name, &size);
    ZunDevFreeFeature(feature);
  }
  if (status != 0) {
    reportStatus("PixelFormat", "像素格式", status);
    return false;
  }
  const auto* format =
      std::find_if(std::begin(kCameraFormats), std::end(kCameraFormats),
                   [&](const CameraFormat& f) { return std::strcmp(f.name, name) == 0; });
  if (format == std::end(kCameraFormats)) {
    message("Get pixel format failule", "获取像素格式失败", 2);
    return false;
  }
  // kBitPacked is only a marker in the table and is replaced here, because the bit order depends
  // on the kind of device: kind 6 gets kDataPackedLsb, the others kDataFormatPacked.
  const uint32_t kind = format->kind != kBitPacked ? format->kind
                        : g_openDeviceKind == 6       ? kDataPackedLsb
                                                      : kDataFormatPacked;
  bufferFormat = format->bufferFormat;
  emit signal_set_bayer_pattern(static_cast<int>(bufferFormat));
  // The picture holds 8 or 16 bits a sample, nothing between: Mono8 (0x80801) yields 8 and stays
  // 8, while Mono10 (0xa1002) yields 10 and is held in 16.
  imageDepth = ((bufferFormat >> 16) & 0xFF) == 8 ? 8 : 16;
  imageChannels = channelsOf(format->pixelFormat);
  emit signal_set_dataformat_imagechannel(static_cast<int>(format->bits), imageChannels);
  // Store and saver must be given the same layout, or a saved file would be decoded differently
  // from the frame on screen.
  frameStore.setFormat(kind, format->bits, format->pixelFormat);
  imageSaver_->setSourceFormat(static_cast<int>(kind), static_cast<int>(format->bits),
                               static_cast<int>(format->pixelFormat));
  return true;
}

// In this order; the first failure is reported and ends the sequence.
bool QUIThread::applyStreamSettings() {
  const AcquisitionSettings settings = acquisitionSettings();
  // An endless wait is expressed as the largest 32-bit value.
  streamTimeout = settings.streamInfinite ? 0xFFFFFFFF : settings.streamTimeoutMs;
  const GigEStreamSettings& g = settings.gigE;
  struct Step {
    uint32_t id;
    int64_t value;
    const char *english, *chinese;
  };
  const Step common[] = {
      {ZUN_STREAM_TIMEOUT_MS, streamTimeout, "Timeout", "超时"},
      {ZUN_STREAM_START_MODE, 0, "Set start mode", "设置开始模式"},
      {ZUN_STREAM_TRANSFER_MODE, 2, "Set transfer mode mode", "设置传输模式"},
  };
  const Step gigE[] = {
      {ZUN_STREAM_PACKET_RESEND_MAX_COUNT, g.packetResendMaxCount, "Set stream packet resend max count",
       "设置数据流最大重传包个数"},
      {ZUN_STREAM_PACKET_RESEND_TIMEOUT, g.packetResendTimeoutMs, "Set stream packet resend timeout",
       "设置数据流重传超时时间"},
      {ZUN_STREAM_PACKET_INTER_TIMEOUT, g.packetInterTimeoutMs, "Set stream packet inter timeout",
       "设置数据流包间超时时间"},
      {ZUN_STREAM_BLOCK_MAX_RESEND_PACKETS, g.blockMaxResendPacketCount,
       "Set stream block max resend packet count", "设置数据流块最大重传包个数"},
      {ZUN_STREAM_BLOCK_MAX_WAIT_PACKETS, g.blockMaxWaitPacketCount, "Set stream block max wait packet count",
       "设置数据流块最大等待包个数"},
      {ZUN_STREAM_RESEND_WINDOW_SIZE, g.resendWindowSize, "Set stream resend window size",
       "设置数据流重传窗口大小"},
      {ZUN_STREAM_DETECTION_SAVE_RATE, g.detectionImageSaveRate, "Set dection image save rate",
       "毛刺检测正常图片保存比例"},
      {ZUN_STREAM_DETECTION_SAVE_COUNT, g.detectionImageSaveCount, "Set dection image save count",
       "毛刺检测正常图片保存个数"},
  };
  auto apply = [this](const Step& step) {
    // The call takes the address of the value, not the value itself.
    const ZUN_STATUS status = ZunStreamSetPrm(stream, step.id, &step.value);
    reportStatus(step.english, step.chinese, status);
    return status == 0;
  };
  for (const Step& step : common)
    if (!apply(step)) return false;
  // The remaining settings concern GigE Vision packets and detection images, so other cameras are
  // done here and count as successful.
  if (g_openDeviceKind != kGigEVisionCamera) return true;
  for (const Step& step : gigE)
    if (!apply(step)) return false;
  QTextCodec* codec = QTextCodec::codecForName("GB2312");
  const QString folder = g.detectionImageSavePath + QLatin1Char('\\');
  // The folder is passed in GB2312 bytes, or in the system's local encoding when Qt has no such
  // codec.
  const QByteArray path = codec ? codec->fromUnicode(folder) : folder.toLocal8Bit();
  const ZUN_STATUS status = ZunStreamSetPrm(stream, ZUN_STREAM_DETECTION_SAVE_PATH, path.constData());
  reportStatus("Set dection image save path", "毛刺检测正常图片保存路径", status);
  return status == 0;
}

// The packet figures of the status bar, from each frame the stream delivers.
void QUIThread::countPackets(ZUN_BUFFER buffer) {
  // A figure that cannot be read adds nothing, so the totals are the sums of what was readable
  // since resetCounters.
  int64_t packets = 0;
  if (ZunBufferGetPrm(buffer, ZUN_BUFFER_RESENT_PACKETS, &packets) == 0) resendPacketTotal += packets;
  if (ZunBufferGetPrm(buffer, ZUN_BUFFER_LOST_PACKETS, &packets) == 0) lostPacketTotal += packets;
}

// Gives currentFrame the geometry of the stream and fills it from whatever the store holds, so a
// picture exists before the first frame is drawn. The caller holds the frame lock for writing,
// since readers share this picture.
bool QUIThread::publishFrame() {
  if (!createImageBuffer(currentFrame, static_cast<int>(width), static_cast<int>(height),
                         imageDepth, imageChannels, true)) {
    message("Apply memory failule", "申请内存失败", 2);
    return false;
  }
  frameStore.convert(currentFrame->data, currentFrame->byteSize, 0);
  return true;
}

bool QUIThread::openCameraStream(uint8_t mode) {
  // A set-up that failed after its stream was made left it to this one.
  if (!g_grabbing) closeStream();
  if (!readDimension("Width", "宽度", &width) || !readDimension("Height", "高度", &height) ||
      !setupCameraFormat())
    return false;
  const AcquisitionSettings settings = acquisitionSettings();
  int count = settings.bufferCount;
  if (settings.autoBufferCount) {
    // As many buffers as fit into 128 MiB, plus one: Mono8 at 1920 x 1080 is 2073600 bytes, which
    // fits 64 times and gives 65. At 640 x 480 the result is 437, which the clamp below cuts to
    // 200. A frame of 128 MiB or more gets two.
    const uint64_t bytes = ((bufferFormat >> 8) & 0xFF) / 8 * static_cast<uint64_t>(width) * height;
    count = bytes < kFrameStoreSize
                ? static_cast<int>(kFrameStoreSize / std::max<uint64_t>(bytes, 1) + 1)
                : 2;
  }
  count = std::clamp(count, 1, 200);
  for (int i = 0; i < count; ++i) {
    ZUN_BUFFER buffer = nullptr;
    const ZUN_STATUS status = ZunBufferNew(width, height, bufferFormat, &buffer);
    if (status != 0) {
      // Frees the buffers made so far; the failed one was never added to the list, so freeStream
      // meets no null entry.
      freeStream();
      reportStatus("New Buffer", "新建缓冲区", status);
      return false;
    }
    buffers.push_back(buffer);
  }
  // The stream is created with the first buffer already in it, which is why the loop below starts
  // at 1.
  ZUN_STATUS status = ZunDevAllocStream(g_deviceHandle, 0, buffers[0], &stream);
  if (status != 0) {
    freeStream();
    reportStatus("Alloc Stream", "申请数据流", status);
    return false;
  }
  for (size_t i = 1; i < buffers.size(); ++i) {
    status = ZunStreamAddBuffer(stream, buffers[i]);
    if (status != 0) {
      freeStream();
      reportStatus("Stream Add Buffer", "向数据流中添加缓冲区", status);
      return false;
    }
  }
  // The result is not used: a setting the library refuses is reported, and the start goes on.
  applyStreamSettings();
  struct Registration {
    uint32_t event;
    ZUN_STREAM_CALLBACK callback;
    const char *english, *chinese;
    bool gigE;  // also for a GigE Vision camera, whose losses its block ids and reasons tell
  };
  const Registration registrations[] = {
      {ZUN_STREAM_TIMEOUT, onTimeout, "Resister Callback time out", "注册超时回调", true},
      {ZUN_STREAM_FRAME_LOST, onFrameLost, "Resister Callback frame lost", "注册帧丢失回调", false},
      {ZUN_STREAM_IMAGE_DATA_ERROR, onImageDataError, "Resister Callback Image data error",
       "注册图像数据异常回调", false},
      {ZUN_STREAM_END_OF_FRAME, onEndOfFrame, "Resister Callback end of Frame", "注册帧结束回调", true},
      {ZUN_STREAM_END_OF_STREAM, onEndOfStream, "Resister Callback end of Stream",
       "注册采集结束回调", true},
  };
  const bool gigE = g_openDeviceKind == kGigEVisionCamera;
  // Cameras other than GigE Vision get all five callbacks. A GigE Vision camera skips frame lost
  // and image data error, because checkBlockId and reportIncompleteFrame tell its losses. A failed
  // registration is reported and does not end the start.
  for (const Registration& r : registrations)
    if (r.gigE || !gigE)
      reportStatus(r.english, r.chinese,
                   ZunStreamRegisterCallback(stream, r.event, r.callback, this));
  int64_t size = 0;
  status = ZunBufferGetPrm(buffers[0], ZUN_BUFFER_SIZE, &size);
  if (status != 0) {
    reportStatus("Get Buffer Size", "获取缓冲区大小", status);
    return false;
  }
  // The size of one whole frame as the library sees it. storeFrame uses it as the upper limit of a
  // read and as the measure of a short frame.
  frameBytes = static_cast<uint64_t>(size);
  if (!frameStore.allocate(frameBytes)) {
    freeStream();
    message("Apply memory failule", "申请内存失败", 2);
    return false;
  }
  {
    // The lock ends with this block, before the size signal below, so a slot that runs directly
    // can take it.
    FrameLocker lock(FrameLocker::kWrite);
    if (!publishFrame()) {
      freeStream();
      return false;
    }
  }
  emit signal_update_entireImage_size(static_cast<int>(width), static_cast<int>(height));
  resetCounters();
  // A camera that detects lines itself says how many bytes of extended data each frame carries.
  int64_t extendBytes = 0;
  if (ZunDevGetInt64(g_deviceHandle, "ExtendDataCount", &extendBytes) == 0) {
    extendedLineCount = detectedLineCountFor(extendBytes);
    QMutexLocker hold(&detectedLineMutex);
    detectedLines.detectedLineCount = extendedLineCount;
  }
  // Set before the stream starts, because a single frame can end the stream at once: set
  // afterwards, it would overwrite the false written by onEndOfStream and displayLoop would never
  // finish.
  g_grabbing = true;
  emit signal_update_status_bar();
  status = ZunStreamStart(stream, mode != 0 ? kContinuous : 1);
  if (status != 0) {
    g_grabbing = false;
    freeStream();
    reportStatus("Stream", "数据流", status);
    return false;
  }
  cpuAffinityMask = 0;
  cpuAffinityValid = false;
  uint8_t enabled = 0;
  uint64_t mask = 0;
  // A mask counts only when the library reports it as enabled and not zero; otherwise run() passes
  // on a mask of 0.
  if (ZunStreamGetAffinity(stream, &enabled, &mask) == 0 && enabled && mask != 0) {
    cpuAffinityValid = true;
    cpuAffinityMask = mask;
  }
  return true;
}

// Decides whether a frame is copied out of its buffer at all. To be asked once a frame, because a
// yes on the interval restarts the timer. With an interval of 100 ms and a frame every 40 ms, the
// checks see 40, 80 and 120 ms, and the third frame is taken.
bool QUIThread::shouldTakeFrame() {
  const AcquisitionSettings settings = acquisitionSettings();
  if (!settings.extractFrames || frameCount == 0) return true;
  // A sequence being saved takes every frame while its queue has room.
  if (imageSaver_->hasRoom()) return true;
  if (extractTimer.elapsed() <= settings.extractIntervalMs) return false;
  extractTimer.restart();
  return true;
}

void QUIThread::onEndOfFrame(ZUN_BUFFER buffer, void* context) {
  // The context is the object that openCameraStream gave when it registered the callback.
  static_cast<QUIThread*>(context)->endOfFrame(buffer);
}

void QUIThread::onEndOfStream(ZUN_BUFFER, void* context) {
  auto* self = static_cast<QUIThread*>(context);
  self->message("Grab stop", "采集停止", 0);
  // Cleared before the signal, since slotEndStream returns without doing anything while g_grabbing
  // is still set. It also lets displayLoop end.
  g_grabbing = false;
  emit self->signal_end_stream();
}

void QUIThread::onTimeout(ZUN_BUFFER, void* context) {
  static_cast<QUIThread*>(context)->message("Grab timeout", "采集超时", 1);
}

// An incomplete frame is told by one of these, then handed over with the
// end of frame like every frame (not registered for a GigE Vision camera).
void QUIThread::onFrameLost(ZUN_BUFFER, void* context) {
  static_cast<QUIThread*>(context)->message("Frame lost", "帧丢失", 1);
}

void QUIThread::onImageDataError(ZUN_BUFFER, void* context) {
  static_cast<QUIThread*>(context)->message("Image data error", "图像数据异常", 1);
}

namespace {

// Why a frame came incomplete, as the camera library says.
struct IncompleteReason {
  int reason;
  const char *english, *chinese;
};
constexpr IncompleteReason kIncompleteReasons[] = {
    {-8, "Decompress return fail", "压缩返回失败"},
    {-7, "Buffer overflow", "缓冲区溢出"},
    {-5, "The number of retransmissions of a single retransmission packet is too large, exceeding the maximum limit",
     "单个重传包重传次数太大,超过上限"},
    {-4, "An inter row timeout occurred", "发生行间超时"},
    {-3, "Single frame retransmission packet is too large, exceeding the maximum limit", "单帧重传包太大,超过最大上限"},
    {-2, "Image decompression header error", "图片解压头错误"},
    {-1, "Image decompression length error", "图片解压长度错误"},
    {0x8011,
     "The requested packet and all previous ones are not available anymore and have been discarded from the GVSP "
     "transmitter memory",
     "请求的包和之前的包已从缓存中清除"},
};

QString incompleteReasonText(int reason) {
  for (const IncompleteReason& r : kIncompleteReasons)
    if (r.reason == reason) return text(r.english, r.chinese);
  return text("Unknown error", "未知错误");
}

}  // namespace

// A frame that did not arrive whole, with the reason the library gives:
// reported and counted, and three within 3 s raise signalFrameLost. A reason
// that cannot be read, 0 or -6 is neither.
void QUIThread::reportIncompleteFrame(ZUN_BUFFER buffer, int64_t blockId) {
  int64_t reason = 0;
  if (ZunBufferGetPrm(buffer, ZUN_BUFFER_INCOMPLETE_REASON, &reason) != 0 || reason == 0 || reason == -6) return;
  ++lostFrameCount;
  emit signal_command_status(text("Receive incomplete frame,Block_Id:%1", "收到未完成帧,区块Id:%1").arg(blockId), 1);
  // Incomplete frames are judged in fixed groups of three, timed from the first. At 0, 1 and 2.5 s
  // the signal goes out; at 0, 2 and 3.5 s it does not. Either way the next incomplete frame opens
  // a new group.
  if (incompleteCount == 0) incompleteTimer.restart();
  if (++incompleteCount == 3) {
    if (incompleteTimer.elapsed() < 3000) emit signalFrameLost();
    incompleteCount = 0;
  }
  emit signal_command_status(incompleteReasonText(static_cast<int>(reason)), 1);
}

// Frames missing between the previous block id and this one; none is told
// for the first frame after a start.
void QUIThread::checkBlockId(uint64_t blockId) {
  const uint64_t expected = lastBlockId + 1;
  if (blockId == expected || firstFrame) return;
  // With 7 as the last id, 8 is expected: if 11 arrives, 3 frames are added to the count and
  // reported as 8 to 10.
  if (blockId > expected) {
    lostFrameCount += blockId - expected;
    emit signal_command_status(
        text("Frame is lost,Block_Id: from %1 to %2", "帧丢失,区块ID:%1 到 %2").arg(expected).arg(blockId - 1), 1);
  } else {
    // The id repeats or runs backwards, so the size of the gap is unknown: the expected id is
    // reported and the count stays as it is.
    emit signal_command_status(text("Frame is lost,Block_Id:%1", "帧丢失,区块ID:%1").arg(expected), 1);
  }
}

// Reads the buffer into the frame store and offers it to the saver and the
// recorder; a frame shorter than the stream's frames is kept as what
// arrived, the rest of the store cleared.
void QUIThread::storeFrame(ZUN_BUFFER buffer) {
  int64_t filled = 0;
  ZunBufferGetPrm(buffer, ZUN_BUFFER_FILLED, &filled);
  // A failed or negative fill size becomes 0, and a size above frameBytes is cut to it, so the
  // read cannot run past one frame in the store.
  const uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(filled, 0)), frameBytes);
  frameStore.lockForWrite();
  if (bytes < frameBytes) std::memset(frameStore.data(), 0, frameBytes);
  const ZUN_STATUS status = ZunBufferRead(buffer, 0, frameStore.data(), bytes);
  // Offered while the store is still locked, so the next frame cannot change the bytes during the
  // copy. The full frame size is passed even for a short frame, whose remainder was cleared above.
  if (status == 0) offerFrame(frameStore.data(), frameBytes, false);
  frameStore.unlock();
  if (status != 0) {
    reportStatus("ZunBufferRead", "ZunBufferRead", status);
    return;
  }
  // Raised after the data is complete, since displayLoop converts the store as soon as it sees the
  // flag. A failed read leaves it alone and nothing is redrawn for that frame.
  newFrame = true;
  frameAvailable = true;
}

// Every frame the library reports, complete or not: its state, block id and
// size come with the buffer. Incomplete frames are shown only with the "show
// incomplete frames" setting (their missing parts are stale).
void QUIThread::endOfFrame(ZUN_BUFFER buffer) {
  // During an image switch, or after a pixel capture hit, the frame is counted but not stored,
  // which keeps the captured frame from being replaced.
  if (dropsFrames() || !buffer) {
    ++frameCount;
    return;
  }
  const bool take = shouldTakeFrame();
  int64_t state = 0, blockId = 0;
  bool idKnown = true;
  if (ZunBufferGetPrm(buffer, ZUN_BUFFER_STATE, &state) == 0 &&
      (state == ZUN_BUFFER_COMPLETE || state == ZUN_BUFFER_INCOMPLETE)) {
    const bool whole = state == ZUN_BUFFER_COMPLETE;
    // Only GigE Vision frames carry block ids, and those with extended data no usable ones.
    uint64_t next = 0;
    if (g_openDeviceKind == kGigEVisionCamera && extendedLineCount <= 0) {
      ZunBufferGetPrm(buffer, ZUN_BUFFER_FRAME_ID, &blockId);
      // An incomplete frame whose leader packet never came has no id (0): it
      // takes the place of the next id, and before the first known id it
      // starts no count.
      idKnown = whole || blockId != 0;
      if (idKnown) checkBlockId(static_cast<uint64_t>(blockId));
      // If the last id was 41 and an incomplete frame comes without one, it is taken as 42, so
      // that a following 43 raises no false gap. Cameras without block ids keep next at 0.
      next = idKnown ? static_cast<uint64_t>(blockId) : firstFrame ? 0 : lastBlockId + 1;
    }
    if (!whole) reportIncompleteFrame(buffer, blockId);
    if (take && (whole || acquisitionSettings().showIncompleteFrames)) storeFrame(buffer);
    // GigE Vision block ids run 1 to 65535.
    lastBlockId = next == 65535 ? 0 : next;
  }
  countPackets(buffer);
  if (extendedLineCount > 0) {
    {
      QMutexLocker hold(&extendedDataMutex);
      // On a failed read the block is zeroed, so the lines of the previous frame are not shown for
      // this one.
      if (ZunBufferGetPrm(buffer, ZUN_BUFFER_EXTENDED_DATA, extendedData.data()) != 0) extendedData.fill(0);
    }
    // Sent after the mutex is released: a slot that runs directly may call decodeDetectedLines,
    // which takes the same mutex.
    emit signalDetectionLine();
  }
  ++frameCount;
  // A frame without a known id leaves the flag set, so the first real id is still accepted without
  // a gap report.
  if (idKnown) firstFrame = false;
}

void QUIThread::decodeDetectedLines() {
  // Table first, then data block. Code that needs both locks must keep this order, or two threads
  // could each hold one and wait for the other.
  QMutexLocker table(&detectedLineMutex);
  QMutexLocker block(&extendedDataMutex);
  ::decodeDetectedLines(extendedData.data(), extendedData.size(), extendedLineCount, detectedLines);
}

// Caller holds frameLock for writing.
void QUIThread::applyViewFlips() { flipAsTheViewShows(currentFrame); }

// Asks the views that analyse the picture to recompute. displayLoop does this for a part of the
// frames only, and run() once more at the end, so the last frame is always analysed.
void QUIThread::emitAnalysisSignals() {
  emit signal_update_histogram();
  emit signal_update_ware_from();
  emit signal_update_pixel_grid();
}

// Body of the worker thread: one of the two loops until the grab ends, then zeroed rates and a
// last update of the views.
void QUIThread::run() {
  setThreadAffinity(cpuAffinityMask);
  if (boardOpen() && pixelShiftActive())
    runSynthesisLoop();
  else
    displayLoop();
  frameRate = 0;
  lineRate = 0;
  refreshRate = 0;
  // The grab ended for an image switch before any frame was stored, so there is nothing new to
  // draw and the closing signals are left out.
  if (!frameAvailable && g_imageSwitchPending) {
    frameAvailable = true;
    return;
  }
  frameAvailable = true;
  emit signal_update_entireImage();
  emitAnalysisSignals();
  emit signal_update_status_bar();
}

void QUIThread::displayLoop() {
  const bool board = boardOpen();
  // A snap on a board: the one frame is there when the grab has finished.
  if (board && acquisitionMode == 0) BoardLibrary::WaitGrab(currentFrameGrabber->handle());
  // Starts at -1 so that the first frame counts as 0 and is analysed; after 999 the counter
  // returns to 0.
  int counter = -1;
  QElapsedTimer pacing, rates;
  pacing.start();
  rates.start();
  int displayed = 0;
  auto readRates = [&] {
    double rate = 0;
    if (!board) {
      frameRate = streamRate(stream, ZUN_STREAM_FRAME_RATE);
      lineRate = streamRate(stream, ZUN_STREAM_LINE_RATE);
    } else if (BoardLibrary::GetFrameRate(currentFrameGrabber->handle(), &rate) == 1) {
      lineRate = static_cast<float>(rate);
    }
  };
  auto refreshRates = [&] {
    // At least 1 ms, so the division below is defined: 5 frames shown in 125 ms give a refresh
    // rate of 40.
    const qint64 ms = std::max<qint64>(rates.elapsed(), 1);
    readRates();
    refreshRate = static_cast<float>(displayed * 1000.0 / ms);
    displayed = 0;
    rates.restart();
    emit signal_update_status_bar();
  };
  for (;;) {
    if (!newFrame) {
      // Newest frame shown before the loop ends: a frame still marked new is drawn first.
      if (!g_grabbing) break;
      // Waiting for frames: the acquisition rates every pass.
      readRates();
      emit signal_update_status_bar();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Cleared before the conversion: a frame that arrives from here on sets it again and gets a
    // pass of its own. Several frames arriving during the sleep below collapse into the newest,
    // since the store holds one.
    newFrame = false;
    counter = counter + 1 == 1000 ? 0 : counter + 1;
    // A quarter more than the last render time, within 40 to 1000 ms: 20 ms of rendering gives 25,
    // raised to 40, and 100 ms gives 125. Slow views thus lower the display rate while frames are
    // still stored.
    const qint64 interval =
        std::clamp<qint64>(static_cast<qint64>(lastRenderMilliseconds * 1.25), 40, 1000);
    const qint64 elapsed = pacing.elapsed();
    // Sleeps for the rest of the interval: 15 ms elapsed of 40 leaves 25. When the interval is
    // already exceeded, a short pause of 10 ms remains.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(elapsed > interval ? 10 : interval - elapsed));
    // After a gap of more than 300 ms the counter restarts, so a frame that comes alone, as with
    // slow triggering, is analysed at once.
    if (elapsed > 300 && elapsed > interval) counter = 0;
    bool captured = false;
    {
      FrameLocker lock(FrameLocker::kWrite);
      if (!isImageBufferEmpty(currentFrame)) {
        // The snapshot is the block this very conversion reads (one hold of the store).
        const bool watching = pixelCaptureSettings.running && !pixelCaptureSettings.hit;
        frameStore.convert(currentFrame->data, currentFrame->byteSize,
                           board ? dataOffset.load() : 0u, nullptr, watching);
        // Every mode looks at the frame as the view shows it, flips included.
        applyViewFlips();
        captured = watchPixelCapture();
      }
    }
    // Done after the frame lock is released, so the readers of the picture are not held up while
    // the source stops.
    if (captured) stopOnPixelCapture();
    if (board && thumbnailFactor != 0) {
      std::lock_guard guard(thumbnailMutex);
      if (thumbnailLock && !isImageBufferEmpty(thumbnailImage)) {
        QWriteLocker lock(thumbnailLock);
        frameStore.convertThumbnail(thumbnailImage->data, thumbnailImage->byteSize, 0);
      }
    }
    ++displayedCount;
    emit signal_update_entireImage();
    if (counter % kAnalysisDivider == 0) {
      emitAnalysisSignals();
      if (board) emit signal_calibrate_camera_status();
    }
    ++displayed;
    if (rates.elapsed() >= 100) refreshRates();
    // Restarted at the end of the pass, so the interval runs from the end of one drawing to the
    // start of the next.
    pacing.restart();
  }
}

void QUIThread::stopSavingAndRecording() {
  // The shared pointer is read once into a local, so the test and the call concern the same
  // recorder.
  if (ZunVideoX264* recorder = videoRecorder) recorder->stopRecord();
  imageSaver_->stopSaving();
}

bool QUIThread::dropsFrames() { return g_imageSwitchPending || pixelCaptureSettings.hit; }

// To the saver as it arrived; to the recorder the image alone, without the
// board's thumbnail in front of it (the recorder widens packed samples).
void QUIThread::offerFrame(const void* data, uint64_t size, bool compressed) {
  offerToSaver(data, size, compressed);
  offerToRecorder(data, size);
}

void QUIThread::offerToSaver(const void* data, uint64_t size, bool compressed) {
  // The frame goes in whole; the count of leading bytes tells the saver where the image begins.
  imageSaver_->pushFrame(data, size, compressed, static_cast<int>(dataOffset.load()));
}

void QUIThread::offerToRecorder(const void* data, uint64_t size) {
  const uint32_t leading = dataOffset.load();
  // Frames shorter than the leading part are skipped, because the unsigned subtraction would wrap
  // to a huge size.
  if (ZunVideoX264* recorder = videoRecorder; recorder && size >= leading)
    recorder->pushFrame(static_cast<const uint8_t*>(data) + leading, static_cast<uint32_t>(size - leading),
                        frameStore.dataKind());
}

// Called by displayLoop with the frame lock held, on the picture just converted. It returns true
// once for a grab; from then on dropsFrames() holds back new frames and the snapshot of the hit
// stays the current one.
bool QUIThread::watchPixelCapture() {
  PixelCaptureSettings& capture = pixelCaptureSettings;
  // After the stop the restored frame is not watched again.
  if (!capture.running || capture.hit || captureStopped) return false;
  if (!findPixelCaptureHit(capture, *currentFrame)) return false;
  capture.hit = true;
  return true;
}

// Runs on the worker, which cannot join itself: it only stops the source and leaves the rest to
// the queued slot. captureStopped is set first, as that slot acts on nothing else.
void QUIThread::stopOnPixelCapture() {
  captureStopped = true;
  if (boardOpen())
    currentFrameGrabber->stopGrab(true);
  else if (stream)
    ZunStreamStop(stream);
  emit signal_reset_marker();
}

// Queued from the hit: a request that arrives after the next grab started
// belongs to the ended grab and stops nothing.
void QUIThread::slot_pixel_capture_stop() {
  // startAcquisition clears the flag, which is how a late request is recognised.
  if (captureStopped) stopAll();
}

// Saves one image by starting the saver with a count of 1 and pushing a single frame: normally the
// stored camera data, with pixel shift the merged picture. Returns whether the frame was queued,
// not whether the file was written.
bool QUIThread::saveCurrentImage(const QString& path, bool stretch, int bitShift,
                                 int imageTypeIndex) {
  // The last four characters, dot included, so extensions of three letters are recognised, in
  // lower case as written below.
  const QString extension = path.right(4);
  bool large = false;
  {
    FrameLocker lock(FrameLocker::kRead);
    large = !isImageBufferEmpty(currentFrame) && currentFrame->large;
  }
  if (large && extension != ".zqi" && extension != ".raw") {
    message("Big data images currently only support raw and zqi file formats",
            "大数据图片现在仅支持raw和zqi文件格式", 1);
    return false;
  }
  const bool merged = pixelShiftActive();
  SaveOptions options;
  options.stretch = stretch;
  options.bitShift = bitShift;
  options.imageTypeIndex = imageTypeIndex;
  options.count = 1;
  options.width = static_cast<int>(width);
  options.height = static_cast<int>(height);
  options.storedBits = imageDepth;
  options.channels = imageChannels;
  options.baseName = path;
  options.extension = extension;
  if (merged) {
    // The merged image on screen is saved: decoded samples in its own
    // geometry (twice the size grey, or blue-green-red), no leading bytes.
    FrameLocker lock(FrameLocker::kRead);
    if (isImageBufferEmpty(currentFrame)) return false;
    options.width = currentFrame->width;
    options.height = currentFrame->height;
    options.storedBits = currentFrame->depth;
    options.channels = currentFrame->channels;
    imageSaver_->setSourceFormat(kDataPlain, static_cast<int>(frameStore.bitDepth()),
                                 currentFrame->channels == 1 ? kPixelMono : kPixelBgr);
  } else {
    // Set again for each save, since an earlier save of a merged picture leaves the saver on plain
    // samples.
    imageSaver_->setSourceFormat(static_cast<int>(frameStore.dataKind()),
                                 static_cast<int>(frameStore.bitDepth()),
                                 static_cast<int>(frameStore.pixelFormat()));
  }
  if (!imageSaver_->startSaving(options)) return false;
  bool queued = false;
  if (merged) {
    FrameLocker lock(FrameLocker::kRead);
    // Tested again because the frame lock was released while the saver started.
    if (!isImageBufferEmpty(currentFrame))
      queued = imageSaver_->pushFrame(currentFrame->data, currentFrame->byteSize, false, 0);
  } else {
    // The store stays locked during the push, so no arriving frame can mix into the saved one.
    frameStore.lockForWrite();
    queued = imageSaver_->pushFrame(frameStore.data(), frameStore.payloadSize(), frameStore.isCompressed(),
                                    static_cast<int>(dataOffset.load()));
    frameStore.unlock();
  }
  // A frame that could not be copied never comes: the save ends at once and
  // reports its failure, which gives the save commands back.
  if (!queued) imageSaver_->stopSaving();
  return queued;
}

// Saving and recording end first, then the stream, and last the worker, which leaves its loop once
// g_grabbing is false. Also used after a board grab, where no stream exists and the wait and join
// of the worker remain.
void QUIThread::stopCameraStream() {
  stopSavingAndRecording();
  if (stream) ZunStreamStop(stream);
  // A stopped stream reports no end of stream: the acquisition ends here.
  g_grabbing = false;
  slotEndStream();
  waitWithEvents([this] { return !g_grabbing && !isRunning(); });
  worker.join();
}

// The board, if open, is stopped first; the camera path then runs in both cases because it joins
// the worker. The result is always false.
bool QUIThread::stopAll() {
  if (boardOpen()) stopBoardAcquisition();
  stopCameraStream();
  return false;
}

// A running stream keeps buffers of the old size and format, so it is taken down completely and
// opened again in the same mode.
bool QUIThread::slot_Image_change_sizeAndType() {
  stopAll();
  return startAcquisition(acquisitionMode);
}

void QUIThread::slotEndStream() {
  // Reached both directly from stopCameraStream and queued from onEndOfStream. The later of the
  // two finds no stream, or a new grab already running, and must leave it alone.
  if (g_grabbing || !stream) return;
  // Comes before closeStream and the status signal, so the captured frame is back in the store
  // when the views are told that the grab has ended.
  restoreCapturedFrame();
  closeStream();
  emit signal_update_camera_status();
}

// The frame that met the capture condition is the one left on screen; the
// ended grab's trigger is cleared with it.
void QUIThread::restoreCapturedFrame() {
  if (pixelCaptureSettings.hit) {
    frameStore.restoreSnapshot();
    // Marks the restored frame as new, so displayLoop draws it before it ends.
    newFrame = true;
  }
  // Cleared after the restore, since dropsFrames() keeps new frames out of the store as long as it
  // is set.
  pixelCaptureSettings.hit = false;
}

void QUIThread::closeStream() {
  // Callbacks are removed before the stream is freed, as they carry a pointer to this object. All
  // five are removed, though a GigE Vision camera registered three; the results are not looked at.
  if (stream)
    for (uint32_t event : {ZUN_STREAM_TIMEOUT, ZUN_STREAM_IMAGE_DATA_ERROR, ZUN_STREAM_FRAME_LOST,
                           ZUN_STREAM_END_OF_FRAME, ZUN_STREAM_END_OF_STREAM})
      ZunStreamUnregisterCallback(stream, event);
  freeStream();
}

// Also serves starts that failed halfway, when buffers exist but no stream does. Each buffer
// leaves the stream before it is freed, and the stream goes last. The list and the pointer are
// reset, so a second call does nothing.
void QUIThread::freeStream() {
  for (ZUN_BUFFER buffer : buffers) {
    if (stream) ZunStreamRemoveBuffer(stream, buffer);
    ZunBufferFree(buffer);
  }
  buffers.clear();
  if (stream) ZunDevFreeStream(stream);
  stream = nullptr;
}
