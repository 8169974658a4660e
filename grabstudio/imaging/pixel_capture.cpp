/*
 * Tests a frame against the pixel-capture settings and reacts to the first match. RunPixelCapture
 * picks the pixels by kind, PixelMatches judges their samples, and a hit either freezes the tool
 * or, in a recording mode, adds a text record and saves the frame as a TIFF. The test-image check
 * looks for a break in a ramp instead and freezes whatever the record mode. Results travel back
 * through the settings object, whose record list has its own lock, and through notices.
 */
#include "pixel_capture.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <opencv2/imgcodecs.hpp>

#include "image_buffer.h"
#include "imagekit/pixel_rules.h"
#include "notices.h"
#include "system_probe.h"
#include "win32/system.h"
#include "win32/system.h"

namespace grabstudio {

std::string PublicPicturesFolder() {
  wchar_t* path = nullptr;
  std::string folder;
  if (win32::SUCCEEDED(win32::SHGetKnownFolderPath(win32::FOLDERID_PublicPictures, win32::KF_FLAG_CREATE, nullptr, &path)))
    folder = win32::Utf8FromWide(path);
  // Runs after a failed lookup too, since the caller owns the buffer on either outcome; the folder
  // is then returned empty.
  win32::CoTaskMemFree(path);
  return folder;
}

namespace {

// Channel condition n tests this sample (stored order is blue, green, red).
constexpr int kConditionSample[5] = {0, 2, 1, 0, 3};

// A disabled condition passes, so with all of them disabled every pixel matches. Samples lose
// their fraction before the comparison; condition 1 reads values[2], the red one.
bool Condition(const PixelCaptureSettings& s, int n, const double values[4]) {
  return !s.channelEnabled[n] ||
         imagekit::CompareValue(s.channelOp[n], static_cast<int>(values[kConditionSample[n]]),
                                s.channelThreshold[n]);
}

// A freezing hit stores nothing itself; the caller has set the position.
void Freeze(PixelCaptureSettings& s, const PixelCaptureTargets& targets, bool hitNotice) {
  s.frozen = true;
  PostNotice(targets.imageWindow, WM_PAINT);
  if (hitNotice) PostNotice(targets.mainFrame, WM_PIXEL_CAPTURE_HIT);
}

// The hit notice flag matters only to a freezing hit; the recording branch ignores it.
void Hit(PixelCaptureSettings& s, const ImageBuffer* frame, const double values[4],
         const PixelCaptureTargets& targets, bool hitNotice) {
  if (s.recordMode == 0)
    Freeze(s, targets, hitNotice);
  else
    RecordPixelCapture(s, frame, frame->channels, values, targets);
}

void CheckTestImage(PixelCaptureSettings& s, const ImageBuffer* frame,
                    const PixelCaptureTargets& targets) {
  imagekit::TestPattern pattern;
  pattern.kind = s.patternKind;
  pattern.bits = s.patternBits;
  pattern.equalRun = s.patternStep;
  pattern.horizontalAdd = s.patternIncrement;
  // Kind 0 uses one increment in both directions; other kinds have a separate one for rows.
  pattern.verticalAdd = s.patternKind == 0 ? s.patternIncrement : s.patternRowIncrement;
  pattern.startWrapsAtModulus = true;
  // The view shares the frame's memory, so it must not outlive the frame. Any depth other than 8
  // bits is read as 16-bit samples.
  const cv::Mat view(frame->height, frame->width,
                     CV_MAKETYPE(frame->bits == 8 ? CV_8U : CV_16U, frame->channels), frame->data,
                     static_cast<size_t>(frame->stride));
  if (const auto broken = imagekit::FindPatternBreak(view, pattern)) {
    s.row = broken->y;
    s.column = broken->x;
    Freeze(s, targets, true);
  }
}

// One matching pixel is enough for a row, and a row without any resets the run. With
// consecutiveRows 2 and matches in rows 4 and 5, row 4 stores the position and row 5 triggers the
// hit, passing on the values found in row 5.
void CheckConsecutiveRows(PixelCaptureSettings& s, const ImageBuffer* frame,
                          const PixelCaptureTargets& targets) {
  int run = 0;
  double values[4] = {0, 0, 0, 0};
  for (int y = 0; y < frame->height; ++y) {
    bool matched = false;
    for (int x = 0; x < frame->width && !matched; ++x) {
      GetPixelValue(frame, values, y, x);
      if (!PixelMatches(s, values)) continue;
      matched = true;
      if (run == 0) {
        s.row = y;
        s.column = x;
      }
      ++run;
    }
    if (!matched) run = 0;
    if (run == s.consecutiveRows) return Hit(s, frame, values, targets, true);
  }
}

}  // namespace

bool PixelMatches(const PixelCaptureSettings& s, const double values[4]) {
  switch (s.channelMode) {
    case 1:
      return imagekit::CompareValue(s.monoOp, static_cast<int>(values[0]), s.monoThreshold);
    case 3:
      return Condition(s, 1, values) && Condition(s, 2, values) && Condition(s, 3, values);
    case 4:
      return Condition(s, 1, values) && Condition(s, 2, values) && Condition(s, 3, values) &&
             Condition(s, 4, values);
    default:
      return false;
  }
}

// Handles at most one hit per frame, as each scan stops at its first match. The armed flag is not
// tested here, so the caller decides whether to run the check.
void RunPixelCapture(PixelCaptureSettings& s, const ImageBuffer* frame,
                     const PixelCaptureTargets& targets) {
  if (IsImageBufferEmpty(frame)) return;
  double values[4];
  switch (s.kind) {
    case 0:
      GetPixelValue(frame, values, s.row, s.column);
      if (PixelMatches(s, values)) Hit(s, frame, values, targets, false);
      return;
    case 1:
      for (int x = 0; x < frame->width; ++x) {
        GetPixelValue(frame, values, s.row, x);
        if (!PixelMatches(s, values)) continue;
        // Only a freezing hit moves the position; recording leaves the configured column alone.
        if (s.recordMode == 0) s.column = x;
        return Hit(s, frame, values, targets, true);
      }
      return;
    case 2:
      for (int y = 0; y < frame->height; ++y) {
        GetPixelValue(frame, values, y, s.column);
        if (!PixelMatches(s, values)) continue;
        if (s.recordMode == 0) s.row = y;
        return Hit(s, frame, values, targets, true);
      }
      return;
    case 3:
      return CheckConsecutiveRows(s, frame, targets);
    case 4:
      return CheckTestImage(s, frame, targets);
    default:
      return;
  }
}

void RecordPixelCapture(PixelCaptureSettings& s, const ImageBuffer* frame, int channels,
                        const double values[4], const PixelCaptureTargets& targets) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char time[64];
  std::snprintf(time, sizeof time, "%02d-%02d %02d.%02d.%02d.%d", local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, millis);
  const int v[4] = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                    static_cast<int>(values[2]), static_cast<int>(values[3])};
  char text[64] = "";
  if (channels == 1)
    std::snprintf(text, sizeof text, "%d", v[0]);
  else if (channels == 3)
    std::snprintf(text, sizeof text, "%d,%d,%d", v[0], v[1], v[2]);
  else if (channels == 4)
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", v[0], v[1], v[2], v[3]);
  {
    // Held for the append alone, so the disk query and image write below do not block a reader of
    // the list.
    std::lock_guard guard(s.recordsLock);
    s.records.push_back({time, text});
  }
  const std::string path = win32::HostPath(s.savePath + "\\" + time + ".tif");
  const SystemProbe& probe = targets.probe ? *targets.probe : SystemProbe::Default();
  const auto free = probe.FreeDiskBytes(path);
  constexpr uint64_t kFourGiB = 4ull << 30;
  const uint64_t need = 2 * (frame ? frame->byteSize : 0);
  // Freezes when free space is unknown, or is both under 4 GiB and no more than twice the frame. A
  // 10 MiB frame is refused at 20 MiB free and saved at 21 MiB; its text record stays either way.
  if (!free || (*free < kFourGiB && *free <= need)) {
    Freeze(s, targets, true);
  } else if (!IsImageBufferEmpty(frame)) {
    try {
      cv::imwrite(path, frame->header->image);
    } catch (const cv::Exception&) {
    }
  }
  PostNotice(targets.mainFrame, WM_PIXEL_CAPTURE_LIST);
}

}  // namespace grabstudio
