// The acquisition thread's board path: format and sizes from the board's
// parameters, the board library's event callbacks on its event thread.
#include <GrabcoreParams.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "QUIThread.h"

#include "PixelCapture.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

constexpr unsigned kGrabMode = 0x1000000e;
constexpr unsigned kFrameTransferMode = 0x1000000c;
// 128 MiB: the budget computeBufferCount divides by the frame's bytes. It does not bound
// frameStore, which is allocated from the frame size.
constexpr uint32_t kFrameStoreSize = 134217728;

// Board events and their callbacks.
enum BoardEvent : unsigned {
  kEventFrame = 1,
  kEventGrabStop = 2,
  kEventFrameLost = 3,
  kEventTimeout = 4,
  kEventIgnored = 7,
  kEventIncompleteCxp = 12,
  kEventIncompleteKwb = 13,
  // Registered in place of kEventFrame when centralLineMode is set; the two are alternatives for
  // one acquisition.
  kEventCentralLine = 4096,
};

// A central-line point record of the board library (`_vorn_central_info`).
constexpr uint32_t kCentralRecordBytes = 32;
// The frame of a central-line camera that does not tell its 3-D size.
constexpr int64_t kCentralLineWidth = 4608, kCentralLineHeight = 2200;

QString text(const char* english, const char* chinese) {
  return LanguageType != 0 ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

// Dereferences currentFrameGrabber unchecked, so a board must be open; slotEndBoardGrab tests
// boardOpen() first for that reason.
VORN_BOARD_HANDLE handle() { return currentFrameGrabber->handle(); }

// Null when the board lacks the parameter. Callers test it: a missing required one ends the
// set-up, a missing optional one leaves its feature off.
const ZunBoardParam* param(unsigned id) {
  return currentFrameGrabber->findParamById(static_cast<int>(id));
}

}  // namespace

bool QUIThread::boardOpen() const { return currentFrameGrabber && currentFrameGrabber->isOpen(); }

// Best effort: without an open camera, or when the camera lacks the command, nothing happens and
// the caller is not told. The allocated feature has to be freed again.
void QUIThread::runCameraCommand(const char* command) {
  if (!g_deviceOpen) return;
  ZUN_FEATURE feature = nullptr;
  if (ZunDevAllocFeature(g_deviceHandle, command, &feature) != 0) return;
  ZunFeatureExecuteCommand(feature);
  ZunDevFreeFeature(feature);
}

// Turns the board's parameters into depth, channels and pixel code, then hands the same result to
// the signals, the frame store and the image saver. It must run before computeBufferCount, which
// reads imageDepth and imageChannels, and the width and height that detectCentralLineMode may
// replace.
bool QUIThread::setupBoardFormat() {
  const ZunBoardParam *dataFormat = param(VRN_DATA_FORMAT), *imageType = param(VRN_IMAGE_TYPE),
                      *bayer = param(VRN_BAYER_PATTERN);
  if (!dataFormat || !imageType || !bayer) return false;
  // The parameter counts in steps of two bits: 0 gives 8, 1 gives 10, 2 gives 12, 4 gives 16.
  const uint32_t bits = static_cast<uint32_t>(dataFormat->value * 2 + 8);
  const int kind = currentFrameGrabber->kind();
  if (kind == 1 || kind == 2) sourceIsRgbOrder = true;
  uint32_t code =
      imageType->value >= 0 && imageType->value <= 6 ? static_cast<uint32_t>(imageType->value) : 0;
  uint32_t dataKind = code == kPixelYuyv ? kDataFormatPacked : kDataPlain;
  imageChannels = code <= kPixelBayer ? 1 : (code == kPixelRgba || code == kPixelBgra) ? 4 : 3;
  // Indexed by the board's pattern value, so the range test below must come first. Any other
  // value, and the pixel-shift mode, take 0x80801, the member's default.
  static constexpr uint32_t kBayerFormats[] = {0x1080815, 0x1080813, 0x1080814, 0x1080812};
  bufferFormat = bayer->value >= 0 && bayer->value <= 3 && !pixelShiftActive()
                     ? kBayerFormats[bayer->value]
                     : 0x80801;
  // Samples of more than 8 bits occupy two bytes once unpacked, so 10 and 12 bits count as depth
  // 16.
  imageDepth = bits == 8 ? 8 : 16;
  const ZunBoardParam* packed = param(VRN_CXP_DATA_PACKED_TRANSFER);
  if (packed && packed->value == 1 && imageDepth != 8) dataKind = kDataPackedMsb;
  const ZunBoardParam* extended = param(VRN_RGBD_EXTENDED_MODE);
  // The extended mode adds a fourth channel to three-channel colour. Code and channel count change
  // together, or the sizes derived from them would disagree with the pixels.
  if (extended && extended->value == 1 && (code == kPixelBgr || code == kPixelRgb)) {
    code = code == kPixelBgr ? kPixelBgra : kPixelRgba;
    imageChannels = 4;
  }
  // The records are drawn as 8-bit points into an image of the camera's 3-D size.
  centralLineMode = detectCentralLineMode();
  uint32_t bitDepth = bits;
  // Overrides what was chosen above, so it has to stay after the packed and extended cases. The 8
  // bits describe the drawn image; the stored records keep their own size, which
  // setupBoardGeometry accounts for.
  if (centralLineMode) {
    bitDepth = 8;
    imageDepth = 8;
    bufferFormat = 0x80801;
    code = kPixelMono;
    imageChannels = 1;
    dataKind = kDataCentralLine;
  }
  emit signal_set_bayer_pattern(static_cast<int>(bufferFormat));
  emit signal_set_dataformat_imagechannel(static_cast<int>(bitDepth), imageChannels);
  frameStore.setFormat(dataKind, bitDepth, code);
  imageSaver_->setSourceFormat(static_cast<int>(dataKind), static_cast<int>(bitDepth),
                               static_cast<int>(code));
  return true;
}

// A 3-D line-profile camera behind the board says "Center..." in its output
// mode; the frame then has its 3-D width and height.
bool QUIThread::detectCentralLineMode() {
  // Besides answering, a true result replaces width and height, which setupBoardGeometry had taken
  // from the board.
  if (!g_deviceOpen) return false;
  char mode[128] = {};
  uint32_t length = sizeof mode;
  if (ZunDevToString(g_deviceHandle, "Scan3dOutputMode", mode, &length) != 0) return false;
  // strstr needs a terminated string, also when the text fills the whole array.
  mode[sizeof mode - 1] = 0;
  if (!std::strstr(mode, "Center")) return false;
  int64_t w = 0, h = 0;
  // If either read fails both defaults are used, so a reported width is not paired with a default
  // height.
  if (ZunDevGetInt64(g_deviceHandle, "Scan3dWidth", &w) != 0 ||
      ZunDevGetInt64(g_deviceHandle, "Scan3dHeight", &h) != 0) {
    w = kCentralLineWidth;
    h = kCentralLineHeight;
  }
  width = w;
  height = h;
  return true;
}

// Takes the larger of a memory-based and a rate-based count. The result is provisional:
// setupBoardGeometry may replace it with the user's count and then bounds it to 1 to 32.
void QUIThread::computeBufferCount() {
  // A 4096 x 3000 mono 8-bit frame has 12,288,000 bytes; 134217728 / 12288000 is 10, plus one
  // makes 11 buffers. Frames of 128 MiB or more get 2. The max with 1 avoids a division by zero.
  const uint32_t bytes = static_cast<uint32_t>(imageDepth / 8 * imageChannels * width * height);
  const int sizeCount = bytes < kFrameStoreSize
                            ? static_cast<int>(kFrameStoreSize / std::max<uint32_t>(bytes, 1) + 1)
                            : 2;
  // Stays 0 without a camera or a readable rate, so the memory-based count wins. At 1000 frames
  // per second it is 1000 * 50 / 1000 + 1 = 51, which the later bound cuts to 32.
  int rateCount = 0;
  if (g_deviceOpen) {
    ZUN_FEATURE feature = nullptr;
    double rate = 0;
    if (ZunDevAllocFeature(g_deviceHandle, "AcquisitionFrameRate", &feature) == 0) {
      if (ZunFeatureGetDouble(feature, &rate) != 0) rate = 0;
      ZunDevFreeFeature(feature);
    }
    // The buffers of 50 ms, plus one; a rate that is no number or beyond any
    // count is bounded before it becomes one (the count is bounded later).
    if (rate != 0 && !std::isnan(rate))
      rateCount = static_cast<int>(std::clamp(rate * 50 / 1000 + 1, double{INT_MIN}, double{INT_MAX}));
  }
  bufferCount = std::max(sizeCount, rateCount);
  // The parameter with id 0 serves as a lower limit when the board has one.
  if (const ZunBoardParam* minimum = currentFrameGrabber->findParamById(0))
    bufferCount = std::max(bufferCount, minimum->value);
}

// The frame-ignored and incomplete-frame events (their results do not
// matter), then time-out, the frame event (end of frame, or the central-line
// results), frame lost and grab stop, which must all register.
bool QUIThread::registerBoardEvents(unsigned frameEvent, VORN_CALLBACK frameCallback) {
  const int kind = currentFrameGrabber->kind();
  // `this` travels as the context that each static callback casts back, so the object must outlive
  // the registrations; slotEndBoardGrab removes them.
  BoardLibrary::RegisterCallback(handle(), kEventIgnored, &QUIThread::onFrameIgnored, this);
  if (kind == 2 && frameEvent != kEventCentralLine)
    BoardLibrary::RegisterCallback(handle(), kEventIncompleteCxp,
                                   &QUIThread::onBoardIncompleteFrame, this);
  if (kind == 3)
    BoardLibrary::RegisterCallback(handle(), kEventIncompleteKwb,
                                   &QUIThread::onBoardIncompleteFrame, this);
  const std::pair<unsigned, VORN_CALLBACK> events[] = {
      {kEventTimeout, &QUIThread::onBoardTimeout},
      {frameEvent, frameCallback},
      {kEventFrameLost, &QUIThread::onBoardFrameLost},
      {kEventGrabStop, &QUIThread::onGrabStop}};
  for (const auto& [event, callback] : events) {
    if (BoardLibrary::RegisterCallback(handle(), event, callback, this) != 1) {
      message("Resister callback function failure", "注册回调函数失败", 2);
      return false;
    }
  }
  return true;
}

// Geometry, format, buffer count and frame size from the board's parameters.
bool QUIThread::setupBoardGeometry(bool thumbnail) {
  const ZunBoardParam *w = param(VRN_IMAGE_WIDTH), *h = param(VRN_IMAGE_HEIGHT);
  if (!w) return false;
  width = w->value;
  // A missing parameter fails without a message, a size of zero or less with one. The same test on
  // the height protects boardFrame, which divides by it.
  if (width <= 0) {
    emit signal_command_status(text("Image Width = %1", "图片宽度 = %1").arg(width), 2);
    return false;
  }
  if (!h) return false;
  height = h->value;
  if (height <= 0) {
    emit signal_command_status(text("Image Height = %1", "图片高度 = %1").arg(height), 2);
    return false;
  }
  if (thumbnail) {
    if (const ZunBoardParam* factor = param(VRN_THUMBNAIL_SIZE_FACTOR)) thumbnailFactor = factor->rawValue();
    // Queued to the window, which prepares the thumbnail once the set-up has ended.
    emit signal_create_thumbnailImage(thumbnailFactor);
  }
  // Has to precede the buffer count and the frame size: both depend on the format and on
  // centralLineMode.
  if (!setupBoardFormat()) return false;
  computeBufferCount();
  const AcquisitionSettings settings = acquisitionSettings();
  // The user's count replaces the computed one entirely, the board's minimum included; the bound
  // after it applies to either.
  if (!settings.autoBoardBufferCount) bufferCount = settings.boardBufferCount;
  bufferCount = std::clamp(bufferCount, 1, 32);
  int size = 0;
  // A failed query counts as 0, and the max below keeps a negative int from turning into a huge
  // unsigned size.
  if (BoardLibrary::GetInfo(handle(), VRN_FRAME_SIZE_LOW, &size) != 1) size = 0;
  frameBytes = static_cast<uint64_t>(std::max(size, 0));
  // Room for one 32-byte record per image position: 4608 x 2200 gives 324,403,200 bytes, whatever
  // frame size the board reported.
  if (centralLineMode)
    frameBytes = static_cast<uint64_t>(height) * static_cast<uint64_t>(width) * kCentralRecordBytes;
  return true;
}

// The camera behind the board waits while the grab starts (1 frame, or 0 continuous).
bool QUIThread::startBoardGrab(int frames) {
  runCameraCommand("AcquisitionStop");
  int compressed = 0;
  // Read before the grab starts, because the frame callbacks use the flag from the first event on.
  // A failed query counts as uncompressed.
  jpegCompressed = BoardLibrary::GetInfo(handle(), VRN_JPEG_COMPRESS_ENABLE, &compressed) == 1 &&
                   compressed == 1;
  if (!currentFrameGrabber->startGrab(frames)) {
    // The callers set the flag before calling here, so a failed start has to take it back.
    g_grabbing = false;
    message("Start grab failule", "开始采集失败", 2);
    return false;
  }
  runCameraCommand("AcquisitionStart");
  return true;
}

// Prepares in a fixed order: sizes, frame store, board settings, callbacks, the published frame,
// and the grab last. Events may arrive as soon as the grab starts, so the store and the sizes they
// use must be ready by then.
bool QUIThread::openBoardAcquisition(uint8_t mode) {
  resetCounters();
  if (pixelShiftActive()) return openSynthesisAcquisition();
  if (!setupBoardGeometry(true)) return false;
  // The thumbnail lies in front of the image in every board buffer.
  const uint64_t storeBytes =
      frameBytes + (thumbnailFactor != 0 && !centralLineMode
                        ? frameBytes / (thumbnailFactor * thumbnailFactor)
                        : 0);
  // With a thumbnail factor of 4 a frame of 12,288,000 bytes needs 12,288,000 / 16 = 768,000 more,
  // 13,056,000 in all. boardFrame later bounds its copies by this requested size.
  if (!frameStore.allocate(storeBytes)) {
    message("Apply memory failure", "申请内存失败", 2);
    return false;
  }
  if (BoardLibrary::SetInfo(handle(), VRN_FRAME_BUFFER_COUNT, bufferCount) != 1) {
    message("Set frame count failure", "设置帧个数失败", 2);
    return false;
  }
  if (BoardLibrary::SetInfo(handle(), kGrabMode, 1) != 1) {
    message("Set grab mode failule", "设置采集模式失败", 2);
    return false;
  }
  if (BoardLibrary::SetInfo(handle(), kFrameTransferMode, 2) != 1) {
    message("Set frame transfer mode failule", "设置帧传输模式失败", 2);
    return false;
  }
  // The result is ignored, so a board that refuses this setting still starts.
  BoardLibrary::SetInfo(handle(), VRN_CENTRAL_LINE_OUTPUT_MODE, centralLineMode ? 1 : 0);
  if (!(centralLineMode ? registerBoardEvents(kEventCentralLine, &QUIThread::onCentralLineFrame)
                        : registerBoardEvents(kEventFrame, &QUIThread::onBoardFrame)))
    return false;
  {
    FrameLocker lock(FrameLocker::kWrite);
    if (!publishFrame()) return false;
  }
  emit signal_update_entireImage_size(static_cast<int>(width), static_cast<int>(height));
  // Set before the grab starts: a failed start or slotEndBoardGrab clears it, and setting it
  // afterwards could overwrite that.
  g_grabbing = true;
  emit signal_update_status_bar();
  return startBoardGrab(mode == 0 ? 1 : 0);
}

void QUIThread::onBoardFrame(void* context) { static_cast<QUIThread*>(context)->boardFrame(); }

// Handles one end-of-frame event of the board. Whether the frame is taken, dropped or unreadable,
// the two lines at the end still run, which keeps bufferIndex in step with the board's buffers.
void QUIThread::boardFrame() {
  if (!dropsFrames()) {
    bool take = shouldTakeFrame(), clear = false;
    uint64_t size = frameBytes;
    VORN_BUFFER_STATUS_EX status{};
    const bool known = BoardLibrary::GetBufferStatusEx(handle(), bufferIndex, &status) == 1;
    const int kind = currentFrameGrabber->kind();
    if (kind == 1) cc1Count = status.integrationSignal1Count;
    // With 12,288,000 bytes in 3000 lines, a line has 4096; if 1200 lines arrived, 4,915,200 bytes
    // are copied and the store is told to clear the rest. Without showIncompleteFrames the frame
    // is not taken.
    if (known && (kind == 2 || kind == 3) && status.status.lines != static_cast<uint32_t>(height)) {
      // Incomplete: shortened to the lines that arrived, the rest cleared.
      take = take && acquisitionSettings().showIncompleteFrames;
      size = frameBytes / height * status.status.lines;
      clear = true;
    }
    // The JPEG stream has its own length, so it replaces the size computed from lines.
    if (jpegCompressed) size = status.compressedSize;
    // The thumbnail precedes the image in the buffer, so the copy must grow by its size and the
    // reader must know where the image begins.
    dataOffset = static_cast<uint32_t>(status.thumbnailSize);
    size += dataOffset;
    // The status's sizes are the board's word: no copy reads past the buffer
    // (thumbnail and frame), the size the frame store was asked for.
    size = std::min<uint64_t>(size, frameStore.requestedSize());
    void* address = nullptr;
    // The address is used only for a buffer the board reports as full and not empty; the query for
    // it comes last, after those tests.
    if (take && known && status.status.full == 1 && status.status.empty != 1 &&
        BoardLibrary::GetBufferAddress(handle(), bufferIndex, &address) == 1 && address) {
      offerToSaver(address, size, jpegCompressed);
      // newFrame is raised only after the store accepted the frame, so the display loop is not
      // woken for a refused one. Saver and recorder are offered the board's buffer either way.
      if (frameStore.store(address, static_cast<uint32_t>(size), jpegCompressed, clear)) {
        newFrame = true;
        frameAvailable = true;
      }
      offerToRecorder(address, size);
    }
    if (known) frameRate = static_cast<float>(status.frameRate);
  }
  ++frameCount;
  // Follows the board's ring: with 11 buffers, index 10 is followed by 0. The max guards the
  // modulo against a zero count.
  bufferIndex = (bufferIndex + 1) % std::max(bufferCount, 1);
}

void QUIThread::onCentralLineFrame(void* context) {
  static_cast<QUIThread*>(context)->centralLineFrame();
}

// The results of one frame, read inside the callback (those left unread are
// dropped after it); also while the geometry changes.
void QUIThread::centralLineFrame() {
  const bool take = shouldTakeFrame();
  VORN_BUFFER_STATUS_EX status{};
  const bool known = BoardLibrary::GetBufferStatusEx(handle(), bufferIndex, &status) == 1;
  if (take) {
    unsigned id = 0;
    // On input the number of records asked for: no more than the image has points, nor than the
    // store can hold, since the library writes straight into it. The call returns the number
    // delivered in the same variable.
    unsigned count = static_cast<unsigned>(std::min<uint64_t>(
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height),
        frameStore.requestedSize() / kCentralRecordBytes));
    // Held until the saver has been given the data, so no reader that takes the store's lock sees
    // a half-written set of records.
    frameStore.lockForWrite();
    if (BoardLibrary::GetCentralLine(handle(), &id, frameStore.data(), &count) != 1) {
      // A short read still returns what the board held; any other failure
      // leaves the count as asked (or the count needed) and draws nothing.
      VORN_LAST_ERROR error{};
      BoardLibrary::GetLastError(&error, 0);
      if (error.status != VORN_STATUS_PARTIAL_READ) count = 0;
    }
    // Only the records delivered count as valid: 1000 of them make 32,000 bytes, and a count of 0
    // leaves nothing to draw.
    frameStore.setValidSize(count * kCentralRecordBytes, static_cast<uint32_t>(width));
    imageSaver_->pushFrame(frameStore.data(), count * kCentralRecordBytes, jpegCompressed,
                           static_cast<int>(dataOffset.load()));
    frameStore.unlock();
    newFrame = true;
    frameAvailable = true;
  }
  ++frameCount;
  bufferIndex = (bufferIndex + 1) % std::max(bufferCount, 1);
  if (known) frameRate = static_cast<float>(status.frameRate);
}

// Does no clean-up itself: clearing g_grabbing and unregistering the callbacks is the work of
// slotEndBoardGrab.
void QUIThread::onGrabStop(void* context) {
  auto* self = static_cast<QUIThread*>(context);
  self->message("Grab stop", "采集停止", 0);
  emit self->signal_end_board_grab();
}

void QUIThread::onBoardFrameLost(void* context) {
  auto* self = static_cast<QUIThread*>(context);
  ++self->lostFrameCount;
  self->message("Frame lost", "帧丢失", 1);
}

void QUIThread::onBoardTimeout(void* context) {
  static_cast<QUIThread*>(context)->message("Grab timeout", "采集超时", 1);
}

void QUIThread::onFrameIgnored(void* context) {
  static_cast<QUIThread*>(context)->message("Frame ignored", "帧忽略", 1);
}

void QUIThread::onBoardIncompleteFrame(void* context) {
  static_cast<QUIThread*>(context)->message("Incomplete frame / line", "不完整帧/行", 1);
}

// Ends a board grab. Clearing g_grabbing lets the display loop run out and satisfies half of the
// condition stopBoardAcquisition waits for.
void QUIThread::slotEndBoardGrab() {
  restoreCapturedFrame();
  if (g_deviceOpen) {
    // Size events are switched off around the stop command and on again right after it.
    g_sizeEventsEnabled = false;
    runCameraCommand("AcquisitionStop");
    g_sizeEventsEnabled = true;
  }
  g_grabbing = false;
  // A board closed first took its callbacks with it.
  if (boardOpen()) {
    // Both frame events are listed, though one acquisition registers just one of them, so the mode
    // need not be known here.
    for (unsigned event : {kEventTimeout, kEventFrame, kEventCentralLine, kEventFrameLost,
                           kEventIgnored, kEventGrabStop})
      BoardLibrary::UnRegisterCallback(handle(), event);
    const int kind = currentFrameGrabber->kind();
    if (kind == 2) BoardLibrary::UnRegisterCallback(handle(), kEventIncompleteCxp);
    if (kind == 3) BoardLibrary::UnRegisterCallback(handle(), kEventIncompleteKwb);
  }
  emit signal_update_camera_status();
  // Comes after the unregistering, because synthesisFrame writes into these stores.
  subFrames.clear();
}

// Four consecutive frames of a pixel-shift camera, each shifted by one
// sub-pixel, merged into one image on every fourth frame.
bool QUIThread::openSynthesisAcquisition() {
  // No thumbnail step: the four sub-frames hold the plain frame size, with no space in front.
  if (!setupBoardGeometry(false)) return false;
  subFrames.clear();
  for (int i = 0; i < 4; ++i) {
    subFrames.push_back(std::make_unique<FrameBuffer>(static_cast<uint32_t>(frameBytes)));
    // A constructor cannot return a failure, so the missing data pointer tells it. One failure
    // releases all the stores: the merge needs four.
    if (!subFrames.back()->data()) {
      subFrames.clear();
      message("Apply memory failule", "申请内存失败", 2);
      return false;
    }
  }
  if (BoardLibrary::SetInfo(handle(), VRN_FRAME_BUFFER_COUNT, bufferCount) != 1) {
    message("Set frame count failule", "设置帧个数失败", 2);
    return false;
  }
  BoardLibrary::SetInfo(handle(), kGrabMode, 1);
  BoardLibrary::SetInfo(handle(), kFrameTransferMode, 2);
  if (!registerBoardEvents(kEventFrame, &QUIThread::onSynthesisFrame)) return false;
  {
    FrameLocker lock(FrameLocker::kWrite);
    const bool colour = pixelShiftColour;
    // Grey doubles both sides, so 2048 x 1500 becomes 4096 x 3000. Colour keeps the size and
    // triples the channels; synthesizePixelShift accepts one channel for grey and three for
    // colour, and otherwise draws nothing.
    if (!createImageBuffer(currentFrame, static_cast<int>(colour ? width : 2 * width),
                           static_cast<int>(colour ? height : 2 * height), imageDepth,
                           colour ? imageChannels * 3 : imageChannels, true)) {
      message("Apply memory failule", "申请内存失败", 2);
      return false;
    }
  }
  emit signal_update_entireImage_size(static_cast<int>(width), static_cast<int>(height));
  // synthesisFrame picks the sub-frame by frameCount % 4, so the count must stand at a multiple of
  // four before the first frame arrives.
  resetCounters();
  g_grabbing = true;
  emit signal_update_status_bar();
  // Continuous in either mode, since a single frame could not complete a merge of four.
  return startBoardGrab(0);
}

void QUIThread::onSynthesisFrame(void* context) {
  static_cast<QUIThread*>(context)->synthesisFrame();
}

void QUIThread::synthesisFrame() {
  const bool stored = !dropsFrames() && subFrames.size() == 4;
  if (stored) {
    // The position in the sequence decides the store: frame 5 goes to sub-frame 1. Frames are not
    // thinned out with shouldTakeFrame here, as a skipped one would break a group of four.
    FrameBuffer& target = *subFrames[frameCount % 4];
    VORN_BUFFER_STATUS_EX status{};
    void* address = nullptr;
    if (BoardLibrary::GetBufferStatusEx(handle(), bufferIndex, &status) == 1 &&
        status.status.full == 1 && status.status.empty != 1 &&
        BoardLibrary::GetBufferAddress(handle(), bufferIndex, &address) == 1 && address) {
      offerToSaver(address, frameBytes, jpegCompressed);
      target.store(address, static_cast<uint32_t>(frameBytes), jpegCompressed, false);
      offerToRecorder(address, frameBytes);
    }
    frameRate = static_cast<float>(status.frameRate);
  }
  // Advances also for a frame that was not stored, so later frames still land in the sub-frame of
  // their shift.
  ++frameCount;
  bufferIndex = (bufferIndex + 1) % std::max(bufferCount, 1);
  // The count already includes this frame: a multiple of four means sub-frame 3 was the last one
  // due.
  if (stored && frameCount % 4 == 0) {
    // Only this callback writes the sub-frames: they are read without their
    // locks. Packed samples are widened first, as the display converts them.
    std::array<const uint8_t*, 4> blocks{};
    std::array<std::vector<uint8_t>, 4> unpacked;
    const uint64_t plainBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * (imageDepth > 8 ? 2 : 1);
    const bool packed = frameStore.dataKind() != kDataPlain;
    // The smallest size among the four blocks, which synthesizePixelShift compares with what it is
    // about to read.
    uint64_t held = UINT64_MAX;
    for (size_t k = 0; k < 4; ++k) {
      FrameBuffer& sub = *subFrames[k];
      if (packed) unpacked[k].resize(plainBytes);
      if (packed && unpackSamples(frameStore.dataKind(), frameStore.bitDepth(), frameStore.pixelFormat(), sub.data(),
                        sub.requestedSize(), unpacked[k].data(), plainBytes)) {
        blocks[k] = unpacked[k].data();
        held = std::min(held, plainBytes);
      } else {
        // Plain samples are used in place; so is a block that could not be unpacked.
        blocks[k] = sub.data();
        held = std::min<uint64_t>(held, sub.allocatedSize());
      }
    }
    {
      // Taken for the merge alone, since currentFrame is shared with the views; the unpacking
      // above needs no frameLock.
      FrameLocker lock(FrameLocker::kWrite);
      synthesizePixelShift(blocks, held, static_cast<int>(width), static_cast<int>(height), pixelShiftColour,
                           currentFrame);
    }
    newFrame = true;
    frameAvailable = true;
  }
}

void QUIThread::synthesizePixelShift(const std::array<const uint8_t*, 4>& sub, uint64_t subBytes, int w,
                                     int h, bool colour, ImageBuffer* out) {
  if (isImageBufferEmpty(out) || w < 0 || h < 0) return;
  // The sample size comes from the output, so its depth must match that of the sub-frames.
  const int bytes = out->depth / 8;
  // Bounds every read below: 2048 x 1500 samples of two bytes need 6,144,000 bytes in each
  // sub-frame.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * bytes > subBytes) return;
  // Sub-frame rows follow each other without padding, whereas `put` uses the output's step, which
  // may be wider than a row.
  auto in = [&](int k, int r, int c) -> const uint8_t* {
    return sub[k] + (static_cast<size_t>(r) * w + c) * bytes;
  };
  auto put = [&](int r, int c, int channel, const uint8_t* from) {
    uint8_t* to = out->data + static_cast<size_t>(r) * out->step +
                  (static_cast<size_t>(c) * out->channels + channel) * bytes;
    if (from)
      std::memcpy(to, from, bytes);
    else
      std::memset(to, 0, bytes);
  };
  // Each input position fills a 2 x 2 block, with sub-frames 3 and 2 above 1 and 0. The sample at
  // row 1, column 2 of sub-frame 2 lands at row 2, column 5.
  if (!colour) {
    if (out->width < 2 * w || out->height < 2 * h || out->channels != 1) return;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        put(2 * r, 2 * c, 0, in(3, r, c));
        put(2 * r, 2 * c + 1, 0, in(2, r, c));
        put(2 * r + 1, 2 * c, 0, in(1, r, c));
        put(2 * r + 1, 2 * c + 1, 0, in(0, r, c));
      }
    return;
  }
  if (out->width < w || out->height < h || out->channels != 3) return;
  constexpr int kBlue = 0, kGreen = 1, kRed = 2;
  // Works on 2 x 2 cells of a red-green/green-blue mosaic. Relative to sub-frame 3, sub-frame 1
  // lies one row down, 2 one column right, and 0 both, so each position finds its three colours as
  // real samples. Output (4,6) takes red from sub-frame 3 at (4,6), green from 1 at (3,6) and blue
  // from 0 at (3,5). The bounds keep r + 1 and c + 1 inside the image.
  for (int r = 0; r + 1 < h; r += 2)
    for (int c = 0; c + 1 < w; c += 2) {
      // On the first row or column some of these samples would lie outside the sub-frame; a null
      // source makes `put` write 0 there.
      const bool top = r == 0, left = c == 0;
      put(r, c, kRed, in(3, r, c));
      put(r, c, kGreen, top || left ? nullptr : in(1, r - 1, c));
      put(r, c, kBlue, top || left ? nullptr : in(0, r - 1, c - 1));
      put(r, c + 1, kRed, in(2, r, c));
      put(r, c + 1, kGreen, in(3, r, c + 1));
      put(r, c + 1, kBlue, top ? nullptr : in(1, r - 1, c + 1));
      put(r + 1, c, kRed, in(1, r, c));
      put(r + 1, c, kGreen, in(3, r + 1, c));
      put(r + 1, c, kBlue, left ? nullptr : in(2, r + 1, c - 1));
      put(r + 1, c + 1, kRed, in(0, r, c));
      put(r + 1, c + 1, kGreen, in(1, r, c + 1));
      put(r + 1, c + 1, kBlue, in(3, r + 1, c + 1));
    }
}

// No pacing, conversion or mirroring: every merged frame goes out with the
// analysis signals.
void QUIThread::runSynthesisLoop() {
  if (acquisitionMode == 0) BoardLibrary::WaitGrab(handle());
  QElapsedTimer rates;
  rates.start();
  int displayed = 0;
  auto refreshRates = [&] {
    double rate = 0;
    if (BoardLibrary::GetFrameRate(handle(), &rate) == 1) lineRate = static_cast<float>(rate);
  };
  for (;;) {
    if (!newFrame) {
      // Tested only when no frame is waiting, so a merge finished just before the end is still
      // shown.
      if (!g_grabbing) break;
      refreshRates();
      emit signal_update_status_bar();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Cleared before the signals go out, so a merge that ends meanwhile raises it again. It is a
    // flag, not a queue: several merges during one pass are announced once.
    newFrame = false;
    ++displayedCount;
    emit signal_update_entireImage();
    emitAnalysisSignals();
    emit signal_calibrate_camera_status();
    ++displayed;
    if (rates.elapsed() >= 100) {
      refreshRates();
      // Announced frames per second over the time since the last restart: 3 in 120 ms give 25.
      refreshRate = static_cast<float>(displayed * 1000.0 / rates.elapsed());
      emit signal_update_status_bar();
      displayed = 0;
      rates.restart();
    }
  }
}

void QUIThread::stopBoardAcquisition() {
  stopSavingAndRecording();
  currentFrameGrabber->stopGrab(true);
  // slotEndBoardGrab has to run for g_grabbing to fall, so the wait lets events through. Joining
  // the worker first could block the very slot its loop depends on to end.
  waitWithEvents([this] { return !g_grabbing && !isRunning(); });
  worker.join();
}
