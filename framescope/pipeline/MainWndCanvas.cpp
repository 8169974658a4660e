/*
 * Runs a wait, prepare, scale and draw loop on its own thread and leaves a finished picture for
 * the view to paint. Settings enter through setDisplayParam into viewParam; prepareFrame copies
 * them into param, which the rest of the cycle works from. The picture moves from currentFrame to
 * prepared, then to scaled at the view's size, then to display. The shared frame is used under
 * FrameLocker, viewParam under paramMutex, and display with its snapshot under canvasMutex, so
 * painting waits only for the last stage.
 */
#include "MainWndCanvas.h"

#include <QElapsedTimer>
#include <chrono>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "ViewRaster.h"
#include "ViewerGlobals.h"

namespace {

constexpr int kBackground = 64;

// Where the effective image lies in the view.
ViewPlacement placementOf(const ViewDisplayParam& p) {
  int width = 0, height = 0;
  effectiveImageSize(p, &width, &height);
  return placementOf(p, width, height);
}

// Adaptive display drops the low bits beyond 8: 12 significant bits give a shift of 4. Otherwise
// the chosen first bit counts, with -1 taken as 0. The double remainder brings even a negative
// difference into 0 to 31, a valid shift count for an int.
int effectiveShift(const ViewDisplayParam& p) {
  const int shift = p.adaptive ? p.significantBits - 8 : (p.bitShift < 0 ? 0 : p.bitShift);
  return ((shift % 32) + 32) % 32;
}

bool singleChannel(int format) { return format >= 1 && format <= 4; }

}  // namespace

void effectiveImageSize(const ViewDisplayParam& p, int* width, int* height) {
  const bool plane = p.bayerCode != 0 && singleChannel(p.displayFormat);
  *width = p.displayFormat == 7 || p.displayFormat == 8 || plane ? p.imageWidth / 2 : p.imageWidth;
  *height =
      p.displayFormat == 5 || p.displayFormat == 6 || plane ? p.imageHeight / 2 : p.imageHeight;
}

FramePixel framePixelOf(int displayFormat, bool bayerPlane, int x, int y) {
  if (displayFormat == 5 || displayFormat == 6) return {x, 2 * y + displayFormat - 5};
  if (displayFormat == 7 || displayFormat == 8) return {2 * x + displayFormat - 7, y};
  if (bayerPlane && singleChannel(displayFormat)) {
    static constexpr int kRow[4] = {1, 0, 0, 1}, kColumn[4] = {0, 1, 0, 1};
    // Format 2 at (3, 5) has column 1 and row 0 in its cell, so it reads frame pixel (7, 10).
    return {2 * x + kColumn[displayFormat - 1], 2 * y + kRow[displayFormat - 1]};
  }
  return {x, y};
}

int bayerCodeFor(int bayerCode, bool flipX, bool flipY) {
  static constexpr int kCodes[4][4] = {
      {48, 49, 47, 46}, {46, 47, 49, 48}, {49, 48, 46, 47}, {47, 46, 48, 49}};
  if (bayerCode < 1 || bayerCode > 4) return 0;
  // Bit 0 of the column index is the horizontal flip, bit 1 the vertical one: phase 1 flipped only
  // left to right takes entry 1, code 49.
  return kCodes[bayerCode - 1][(flipX ? 1 : 0) + (flipY ? 2 : 0)];
}

MainWndCanvas::MainWndCanvas(QObject* parent) : QObject(parent) {}

void MainWndCanvas::start() {
  if (thread_.isRunning()) return;
  // Raised before the thread starts: after an earlier stop, run would otherwise leave its loop at
  // once.
  running = true;
  thread_.start([this] { run(); });
}

MainWndCanvas::~MainWndCanvas() {
  stop();
  releaseImageBuffer(prepared);
  releaseImageBuffer(scaled);
  releaseImageBuffer(display);
}

void MainWndCanvas::setDisplayParam(const ViewDisplayParam& p) {
  std::lock_guard lock(paramMutex);
  viewParam = p;
}

// Without force, an unset frameAvailable stays unset and the cycle redraws from the image prepared
// before. pending is set under the mutex the waiting thread checks it with, so the wake is not
// lost; several wakes before a cycle merge into one.
void MainWndCanvas::wake(bool force) {
  if (force || frameAvailable) frameAvailable = true;
  std::lock_guard lock(wakeMutex);
  pending = true;
  wakeCondition.notify_all();
}

// Queued slots keep running while the thread finishes its cycle.
void MainWndCanvas::stop() {
  running = false;
  // Each poll wakes the thread again, so that it sees the lowered flag even when it was waiting on
  // the condition.
  waitWithEvents([this] {
    if (!isRunning()) return true;
    wake(true);
    return false;
  });
  thread_.join();
}

void MainWndCanvas::run() {
  while (running) {
    if (cpuAffinityValid.exchange(false)) setThreadAffinity(cpuAffinityMask);
    {
      std::unique_lock lock(wakeMutex);
      wakeCondition.wait(lock, [this] { return pending || !running; });
      // Cleared before the work, so a wake arriving during the cycle starts another one.
      pending = false;
    }
    if (!running) break;
    QElapsedTimer timer;
    timer.start();
    if (frameAvailable) prepareFrame();
    {
      FrameLocker lock(FrameLocker::kWrite);
      if (!isImageBufferEmpty(prepared) &&
          createImageBuffer(scaled, param.viewWidth, param.viewHeight, prepared->depth,
                            prepared->channels, false)) {
        // The grey is moved up to look like 64 through the bit window: with shift 4 it is stored
        // as 1024. From shift 10 on, the mask leaves 0.
        const int background =
            prepared->depth == 8 ? kBackground : (kBackground << effectiveShift(param)) & 0xFFFF;
        fillImageBuffer(scaled, cv::Scalar::all(background));
        scaleVisible();
        collectGridValues();
      }
    }
    {
      std::lock_guard lock(canvasMutex);
      buildDisplay();
      snapshot = {param.imageWidth, param.imageHeight, param.scale, param.offsetX, param.offsetY};
    }
    const int elapsed = static_cast<int>(timer.elapsed());
    lastRenderMilliseconds = elapsed;
    ++cycles;
    // Resting as long as the cycle took keeps the thread busy for about half the time at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(elapsed));
    emit signal_repaint();
  }
}

void MainWndCanvas::prepareFrame() {
  ViewDisplayParam next;
  {
    std::lock_guard lock(paramMutex);
    next = viewParam;
    viewParam.imageChanged = false;
  }
  FrameLocker lock(FrameLocker::kRead);
  const ImageBuffer* frame = currentFrame;
  // Prepared again only for a new frame or another way of showing it.
  const bool same = !next.imageChanged && !isImageBufferEmpty(prepared) &&
                    next.displayFormat == param.displayFormat &&
                    next.bayerCode == param.bayerCode &&
                    next.significantBits == param.significantBits;
  if (isImageBufferEmpty(frame) || same) {
    const int format = param.displayFormat;
    param = next;
    param.displayFormat = format;  // as normalised for the prepared image
    return;
  }
  const bool bayer = frame->channels == 1 && next.bayerCode != 0;
  // A one-channel frame without a Bayer phase has no channel to pick, and three channels have no
  // fourth; both fall back to format 0.
  if ((frame->channels == 1 && !bayer && singleChannel(next.displayFormat)) ||
      (frame->channels == 3 && next.displayFormat == 4)) {
    const int asked = next.displayFormat;
    next.displayFormat = 0;
    {
      // The view's record is corrected too, unless the view changed it meanwhile.
      std::lock_guard lock(paramMutex);
      if (viewParam.displayFormat == asked) viewParam.displayFormat = 0;
    }
    emit signal_display_format_corrected(asked, 0);
  }
  param = next;
  const int format = param.displayFormat;
  int width = frame->width, height = frame->height, channels = frame->channels;
  if (format == 5 || format == 6) {
    height /= 2;
  } else if (format == 7 || format == 8) {
    width /= 2;
  } else if (bayer) {
    if (singleChannel(format)) {
      width /= 2;
      height /= 2;
    } else {
      channels = 3;
    }
  }
  if (!createImageBuffer(prepared, width, height, frame->depth, channels, false)) return;
  const int sampleBytes = frame->depth / 8;
  if (format == 5 || format == 6) {
    for (int r = 0; r < height; ++r)
      std::memcpy(prepared->data + static_cast<size_t>(r) * prepared->step,
                  frame->data + static_cast<size_t>(framePixelOf(format, false, 0, r).y) * frame->step,
                  frame->step);
  } else if (format >= 7 || (bayer && singleChannel(format))) {
    // Columns or a Bayer plane: pixel by pixel (a plane's pixels are one
    // sample). The mapping is the same step for every pixel: taken once.
    const int pixel = sampleBytes * channels;
    // For format 8 the two probes give (1, 0) and (3, 1), thus steps of 2 and 1. `next` is a pixel
    // here and hides the settings record above.
    const FramePixel origin = framePixelOf(format, bayer, 0, 0), next = framePixelOf(format, bayer, 1, 1);
    const int stepX = next.x - origin.x, stepY = next.y - origin.y;
    for (int r = 0; r < height; ++r) {
      const uint8_t* source = frame->data + static_cast<size_t>(origin.y + stepY * r) * frame->step;
      uint8_t* target = prepared->data + static_cast<size_t>(r) * prepared->step;
      for (int c = 0; c < width; ++c)
        std::memcpy(target + c * pixel, source + static_cast<size_t>(origin.x + stepX * c) * pixel, pixel);
    }
  } else if (bayer) {
    const int code = bayerCodeFor(param.bayerCode, frameFlippedX, frameFlippedY);
    // demosaicVisible takes the write lock itself, so the read lock has to go first. `frame` may
    // be stale from here on and is not used again; calibration touches only prepared.
    lock.unlock();
    demosaicVisible(code);
    // A missing or malformed calibration file is tried again next frame.
    if (prepared->depth == 8 && calibration.ensureLoaded()) calibration.apply(prepared);
    lock.relock();
  } else {
    // The filter writes every sample where it runs; at a depth it does not
    // take it leaves the copy in place.
    copyImageBuffer(frame, prepared);
    // The source is the shared frame, so this runs while the read lock is held; the return keeps
    // the filter below from running a second time.
    if (denoiseThreshold != 0)
      denoiseImageBuffer(frame, prepared, denoiseThreshold, param.significantBits);
    return;
  }
  if (denoiseThreshold != 0)
    denoiseImageBuffer(prepared, prepared, denoiseThreshold, param.significantBits);
}

// Only the visible part, widened by 10 pixels and kept on the Bayer phase,
// is demosaiced; the regions of interest are set on the shared frame.
void MainWndCanvas::demosaicVisible(int code) {
  FrameLocker lock(FrameLocker::kWrite);
  ImageBuffer* frame = currentFrame;
  // The frame may have been replaced between the two locks, and one of another size would not fit
  // prepared.
  if (isImageBufferEmpty(frame) || frame->width != prepared->width ||
      frame->height != prepared->height)
    return;
  const VisibleRegion v = visibleRegion(placementOf(param));
  int left = v.valid ? v.c0 - 10 : 0, top = v.valid ? v.r0 - 10 : 0;
  int right = v.valid ? v.c1 + 10 : frame->width, bottom = v.valid ? v.r1 + 10 : frame->height;
  // An even start keeps the 2 x 2 cells aligned with the conversion code: a first visible column
  // of 37 becomes 27, then 26. The far ends need only clipping.
  left = std::max(0, left & ~1);
  top = std::max(0, top & ~1);
  right = std::min(right, frame->width);
  bottom = std::min(bottom, frame->height);
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  const int method = bayerInterMethod;
  const int bits = param.significantBits;
  const cv::Rect rect(left, top, w, h);
  // Method 0 converts directly within the regions, as do parts under 10 pixels a side with any
  // method. Below 3 pixels a side the samples are only spread to three grey channels.
  if (method == 0 || w < 10 || h < 10) {
    setImageBufferROI(frame, rect);
    setImageBufferROI(prepared, rect);
    convertImageBufferColor(frame, prepared, w < 3 || h < 3 ? kColorGray2Bgr : code, bits, method);
    // Both regions must be cleared before the write lock ends, or later users of the shared frame
    // would see only this part.
    setImageBufferROI(frame, {});
    setImageBufferROI(prepared, {});
    return;
  }
  // A large part is converted whole; a smaller one through images of its own size.
  ImageBuffer* from = nullptr;
  ImageBuffer* to = nullptr;
  // With a byteSize of 2073600 (1920 x 1080 at 8 bits) the limit is 518400: a part of 800 x 600
  // goes through copies, one of 1000 x 600 converts the whole frame. A failed allocation also
  // leads to the whole conversion.
  const bool part = static_cast<double>(w) * h <= frame->byteSize / 4.0 &&
                    createImageBuffer(from, w, h, frame->depth, frame->channels, true) &&
                    createImageBuffer(to, w, h, prepared->depth, prepared->channels, true);
  if (part) {
    setImageBufferROI(frame, rect);
    copyImageBuffer(frame, from);
    convertImageBufferColor(from, to, code, bits, method);
    setImageBufferROI(prepared, rect);
    copyImageBuffer(to, prepared);
    setImageBufferROI(frame, {});
    setImageBufferROI(prepared, {});
  } else {
    convertImageBufferColor(frame, prepared, code, bits, method);
  }
  releaseImageBuffer(from);
  releaseImageBuffer(to);
}

void MainWndCanvas::scaleVisible() {
  renderVisibleRegion(prepared, scaled, placementOf(param), resizeInterMethod);
}

void MainWndCanvas::buildDisplay() {
  const int format = param.displayFormat;
  const bool bayer = !isImageBufferEmpty(prepared) && param.bayerCode != 0;
  int channels = 3;
  if (isImageBufferEmpty(prepared) || isImageBufferEmpty(scaled) || prepared->channels == 1 ||
      singleChannel(format) || (bayer && format >= 5))
    channels = 1;
  // With unchanged size and channels the last picture survives when the check below returns early;
  // a new one starts as plain background.
  if (isImageBufferEmpty(display) || display->width != param.viewWidth ||
      display->height != param.viewHeight || display->channels != channels) {
    if (!createImageBuffer(display, param.viewWidth, param.viewHeight, 8, channels, false)) return;
    fillImageBuffer(display, cv::Scalar::all(kBackground));
  }
  if (isImageBufferEmpty(prepared) || isImageBufferEmpty(scaled) ||
      scaled->width != display->width || scaled->height != display->height)
    return;
  convertToDisplay(scaled, display, effectiveShift(param), singleChannel(format) ? format : 0);
  drawGrid();
}

// Under frameLock: the samples the grid prints, so that drawing needs no frame lock.
void MainWndCanvas::collectGridValues() {
  // Values come from the prepared image when it holds a plane, rows or columns.
  const bool fromPrepared =
      param.displayFormat >= 5 || (param.bayerCode != 0 && singleChannel(param.displayFormat));
  ::collectGridValues(fromPrepared ? prepared : currentFrame, placementOf(param),
                      param.valueFormat, gridValues, &gridChannels);
}

// Uses the samples collectGridValues copied under the frame lock and the same param, so it must
// run after it; only canvasMutex is held here.
void MainWndCanvas::drawGrid() {
  drawPixelGrid(display, placementOf(param), param.valueFormat, gridChannels, gridValues);
}
