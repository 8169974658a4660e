#include "MainWndCanvas.h"

#include <QElapsedTimer>
#include <chrono>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "ViewerGlobals.h"

namespace {

constexpr int kBackground = 64;

// Visible part of the effective image in image columns/rows and view pixels.
struct Visible {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool valid = false;
};

Visible visibleRect(const ViewDisplayParam& p) {
  int w = 0, h = 0;
  effectiveImageSize(p, &w, &h);
  const double s = p.scale;
  Visible v;
  auto axis = [s](double offset, int size, int view, int* a0, int* a1, int* v0, int* v1) {
    *a0 = offset < 0 ? static_cast<int>(std::ceil(-offset / s)) : 0;
    *v0 = static_cast<int>(*a0 * s + offset);
    *a1 = size * s + offset > view ? static_cast<int>((view - offset) / s) : size;
    *v1 = static_cast<int>((*a1 - *a0) * s) + *v0;
  };
  axis(p.offsetX, w, p.viewWidth, &v.c0, &v.c1, &v.x0, &v.x1);
  axis(p.offsetY, h, p.viewHeight, &v.r0, &v.r1, &v.y0, &v.y1);
  v.valid = v.c0 >= 0 && v.r0 >= 0 && v.c0 < v.c1 && v.r0 < v.r1 && v.c1 <= w && v.r1 <= h &&
            v.x0 >= 0 && v.y0 >= 0 && v.x0 < v.x1 && v.y0 < v.y1 && v.x1 <= p.viewWidth &&
            v.y1 <= p.viewHeight;
  return v;
}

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

int bayerCodeFor(int bayerCode, bool flipX, bool flipY) {
  static constexpr int kCodes[4][4] = {
      {48, 49, 47, 46}, {46, 47, 49, 48}, {49, 48, 46, 47}, {47, 46, 48, 49}};
  if (bayerCode < 1 || bayerCode > 4) return 0;
  return kCodes[bayerCode - 1][(flipX ? 1 : 0) + (flipY ? 2 : 0)];
}

MainWndCanvas::MainWndCanvas(QObject* parent) : QObject(parent) {}

void MainWndCanvas::start() {
  if (thread_.isRunning()) return;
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

void MainWndCanvas::wake(bool force) {
  if (force || frameAvailable) frameAvailable = true;
  std::lock_guard lock(wakeMutex);
  pending = true;
  wakeCondition.notify_all();
}

// Queued slots keep running while the thread finishes its cycle.
void MainWndCanvas::stop() {
  running = false;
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
  if ((frame->channels == 1 && !bayer && singleChannel(next.displayFormat)) ||
      (frame->channels == 3 && next.displayFormat == 4))
    next.displayFormat = 0;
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
                  frame->data + static_cast<size_t>(2 * r + (format - 5)) * frame->step,
                  frame->step);
  } else if (format == 7 || format == 8) {
    const int pixel = sampleBytes * channels;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        std::memcpy(
            prepared->data + static_cast<size_t>(r) * prepared->step + c * pixel,
            frame->data + static_cast<size_t>(r) * frame->step + (2 * c + (format - 7)) * pixel,
            pixel);
  } else if (bayer && singleChannel(format)) {
    static constexpr int kRow[4] = {1, 0, 0, 1}, kColumn[4] = {0, 1, 0, 1};
    const int a = kRow[format - 1], b = kColumn[format - 1];
    for (int i = 0; i < height; ++i)
      for (int j = 0; j < width; ++j)
        std::memcpy(
            prepared->data + static_cast<size_t>(i) * prepared->step + j * sampleBytes,
            frame->data + static_cast<size_t>(2 * i + a) * frame->step + (2 * j + b) * sampleBytes,
            sampleBytes);
  } else if (bayer) {
    const int code = bayerCodeFor(param.bayerCode, frameFlippedX, frameFlippedY);
    lock.unlock();
    demosaicVisible(code);
    // A missing or malformed calibration file is tried again next frame.
    if (prepared->depth == 8 && calibration.ensureLoaded()) calibration.apply(prepared);
    lock.relock();
  } else {
    if (denoiseThreshold == 0)
      copyImageBuffer(frame, prepared);
    else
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
  if (isImageBufferEmpty(frame) || frame->width != prepared->width ||
      frame->height != prepared->height)
    return;
  const Visible v = visibleRect(param);
  int left = v.valid ? v.c0 - 10 : 0, top = v.valid ? v.r0 - 10 : 0;
  int right = v.valid ? v.c1 + 10 : frame->width, bottom = v.valid ? v.r1 + 10 : frame->height;
  left = std::max(0, left & ~1);
  top = std::max(0, top & ~1);
  right = std::min(right, frame->width);
  bottom = std::min(bottom, frame->height);
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  const cv::Rect rect(left, top, w, h);
  setImageBufferROI(frame, rect);
  setImageBufferROI(prepared, rect);
  const int method = w < 10 || h < 10 ? 0 : bayerInterMethod;
  convertImageBufferColor(frame, prepared, w < 3 || h < 3 ? kColorGray2Bgr : code,
                          param.significantBits, method);
  setImageBufferROI(frame, {});
  setImageBufferROI(prepared, {});
}

void MainWndCanvas::scaleVisible() {
  const Visible v = visibleRect(param);
  if (!v.valid || prepared->width < v.c1 || prepared->height < v.r1) return;
  const int interpolation = param.scale > 1 ? cv::INTER_AREA : resizeInterMethod;
  auto blit = [&](cv::Rect from, cv::Rect to) {
    from &= cv::Rect(0, 0, prepared->width, prepared->height);
    to &= cv::Rect(0, 0, scaled->width, scaled->height);
    if (from.area() <= 0 || to.area() <= 0) return;
    setImageBufferROI(prepared, from);
    setImageBufferROI(scaled, to);
    resizeImageBuffer(prepared, scaled, interpolation);
  };
  const int cw = v.c1 - v.c0, rh = v.r1 - v.r0, xw = v.x1 - v.x0, yh = v.y1 - v.y0;
  const int vw = param.viewWidth, vh = param.viewHeight;
  blit({v.c0, v.r0, cw, rh}, {v.x0, v.y0, xw, yh});
  // Partly visible pixels around the whole ones.
  if (v.r0 > 0) blit({v.c0, v.r0 - 1, cw, 1}, {v.x0, 0, xw, v.y0});
  blit({v.c0, v.r1, cw, 1}, {v.x0, v.y1, xw, vh - v.y1});
  if (v.c0 > 0) blit({v.c0 - 1, v.r0, 1, rh}, {0, v.y0, v.x0, yh});
  blit({v.c1, v.r0, 1, rh}, {v.x1, v.y0, vw - v.x1, yh});
  if (v.r0 > 0 && v.c0 > 0) blit({v.c0 - 1, v.r0 - 1, 1, 1}, {0, 0, v.x0, v.y0});
  if (v.r0 > 0) blit({v.c1, v.r0 - 1, 1, 1}, {v.x1, 0, vw - v.x1, v.y0});
  if (v.c0 > 0) blit({v.c0 - 1, v.r1, 1, 1}, {0, v.y1, v.x0, vh - v.y1});
  blit({v.c1, v.r1, 1, 1}, {v.x1, v.y1, vw - v.x1, vh - v.y1});
  setImageBufferROI(prepared, {});
  setImageBufferROI(scaled, {});
}

void MainWndCanvas::buildDisplay() {
  const int format = param.displayFormat;
  const bool bayer = !isImageBufferEmpty(prepared) && param.bayerCode != 0;
  int channels = 3;
  if (isImageBufferEmpty(prepared) || isImageBufferEmpty(scaled) || prepared->channels == 1 ||
      singleChannel(format) || (bayer && format >= 5))
    channels = 1;
  if (isImageBufferEmpty(display) || display->width != param.viewWidth ||
      display->height != param.viewHeight || display->channels != channels) {
    if (!createImageBuffer(display, param.viewWidth, param.viewHeight, 8, channels, false)) return;
    fillImageBuffer(display, cv::Scalar::all(kBackground));
  }
  if (isImageBufferEmpty(prepared) || isImageBufferEmpty(scaled) ||
      scaled->width != display->width || scaled->height != display->height)
    return;
  const int in = scaled->channels, out = display->channels;
  const bool pick = singleChannel(format) && in > 1;
  if (scaled->depth == 8) {
    if (in == 1) {
      copyImageBuffer(scaled, display);
    } else if (pick) {
      setImageBufferCOI(scaled, format);
      copyImageBuffer(scaled, display);
      setImageBufferCOI(scaled, 0);
    } else {
      convertImageBufferColor(scaled, display, in == 3 ? kColorBgr2Rgb : kColorBgra2Rgb, 8, 0);
    }
  } else {
    // The bit window: bits shift .. shift + 7 of each sample, higher bits cut.
    const int shift = effectiveShift(param);
    const size_t pixels = static_cast<size_t>(display->width) * display->height;
    const auto* from = reinterpret_cast<const uint16_t*>(scaled->data);
    for (size_t i = 0; i < pixels; ++i) {
      const uint16_t* px = from + i * in;
      uint8_t* to = display->data + i * out;
      if (out == 1) {
        to[0] = static_cast<uint8_t>(px[pick ? format - 1 : 0] >> shift);
      } else {
        to[0] = static_cast<uint8_t>(px[2] >> shift);
        to[1] = static_cast<uint8_t>(px[1] >> shift);
        to[2] = static_cast<uint8_t>(px[0] >> shift);
      }
    }
  }
  drawGrid();
}

namespace {

bool gridScale(const ViewDisplayParam& p) {
  const double s = p.scale;
  return (s == 32 || s == 64 || s == 96 || s == 128) && p.valueFormat != 2;
}

// The visible rectangle with the partly visible pixel on each side.
Visible gridRect(const ViewDisplayParam& p) {
  Visible v = visibleRect(p);
  int w = 0, h = 0;
  effectiveImageSize(p, &w, &h);
  const int s = static_cast<int>(p.scale);
  if (v.c0 >= 1) {
    --v.c0;
    v.x0 -= s;
  }
  if (v.r0 >= 1) {
    --v.r0;
    v.y0 -= s;
  }
  if (v.c1 < w) {
    ++v.c1;
    v.x1 += s;
  }
  if (v.r1 < h) {
    ++v.r1;
    v.y1 += s;
  }
  return v;
}

}  // namespace

// Under frameLock: the samples the grid prints, so that drawing needs no frame lock.
void MainWndCanvas::collectGridValues() {
  gridValues.clear();
  gridChannels = 0;
  if (!gridScale(param)) return;
  const Visible v = gridRect(param);
  // Values come from the prepared image when it holds a plane, rows or columns.
  const bool fromPrepared =
      param.displayFormat >= 5 || (param.bayerCode != 0 && singleChannel(param.displayFormat));
  const ImageBuffer* source = fromPrepared ? prepared : currentFrame;
  if (!v.valid || isImageBufferEmpty(source) || v.r1 > source->height || v.c1 > source->width)
    return;
  gridChannels = source->channels;
  for (int r = v.r0; r < v.r1; ++r)
    for (int c = v.c0; c < v.c1; ++c) gridValues.push_back(getImageBufferPixel(source, r, c));
}

void MainWndCanvas::drawGrid() {
  const double s = param.scale;
  if (!gridScale(param)) return;
  const Visible v = gridRect(param);
  if (!v.valid) return;
  cv::Mat canvas = display->header->image;
  const bool colour = display->channels == 3;
  const cv::Scalar green = colour ? cv::Scalar(0, 255, 0) : cv::Scalar(0);
  for (int x = v.x0; x <= v.x1; x += static_cast<int>(s))
    cv::line(canvas, {x, v.y0}, {x, v.y1}, green, 1, cv::LINE_8);
  for (int y = v.y0; y <= v.y1; y += static_cast<int>(s))
    cv::line(canvas, {v.x0, y}, {v.x1, y}, green, 1, cv::LINE_8);
  const double f = s / 128;
  const double fontScale = s == 128 ? 0.8 : s == 96 ? 0.56 : s == 64 ? 0.4 : 0.3;
  const int font = cv::FONT_HERSHEY_SIMPLEX | cv::FONT_ITALIC;
  const char* number = param.valueFormat == 0 ? "%d" : "%x";
  if (gridValues.size() != static_cast<size_t>(v.r1 - v.r0) * (v.c1 - v.c0)) return;
  auto next = gridValues.begin();
  for (int r = v.r0; r < v.r1; ++r) {
    for (int c = v.c0; c < v.c1; ++c) {
      const int left = v.x0 + static_cast<int>((c - v.c0) * s),
                top = v.y0 + static_cast<int>((r - v.r0) * s);
      const int centreY = top + static_cast<int>(s / 2);
      const cv::Point centre(std::clamp(left + static_cast<int>(s / 2), 0, canvas.cols - 1),
                             std::clamp(centreY, 0, canvas.rows - 1));
      double luma = 0;
      if (colour) {
        const cv::Vec3b rgb = canvas.at<cv::Vec3b>(centre);
        luma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
      } else {
        luma = canvas.at<uint8_t>(centre);
      }
      const cv::Scalar ink = luma <= 127 ? cv::Scalar::all(255) : cv::Scalar::all(0);
      auto put = [&](const QString& text, int x, int y) {
        cv::putText(canvas, text.toStdString(), {x, y}, font, fontScale, ink, 1, cv::LINE_8);
      };
      put(QString::asprintf("(%d, %d)", c, r), left + static_cast<int>(10 * f),
          top + static_cast<int>(25 * f));
      const auto samples = *next++;
      const int x = left + static_cast<int>(15 * f);
      auto value = [&](const char* label, int channel) {
        return QString::fromLatin1(label) +
               QString::asprintf(number, static_cast<int>(samples[channel]));
      };
      if (gridChannels == 1) {
        put(QString::asprintf(number, static_cast<int>(samples[0])), x, centreY);
      } else if (gridChannels == 3) {
        put(value("R:  ", 2), x, centreY);
        put(value("G:  ", 1), x, centreY + static_cast<int>(20 * f));
        put(value("B:  ", 0), x, centreY + static_cast<int>(40 * f));
      } else {
        put(value("R:  ", 2), x, centreY - static_cast<int>(5 * f));
        put(value("G:  ", 1), x, centreY + static_cast<int>(15 * f));
        put(value("B:  ", 0), x, centreY + static_cast<int>(35 * f));
        put(value("C:  ", 3), x, centreY + static_cast<int>(55 * f));
      }
    }
  }
}
