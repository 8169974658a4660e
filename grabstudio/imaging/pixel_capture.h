// The pixel-capture tool's settings and the checks that the processing thread
// runs on every frame while the tool is armed: a pixel, a row, a column, a run
// of consecutive matching rows, or a test-image ramp.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace grabstudio {

class NoticeTarget;
class SystemProbe;
struct ImageBuffer;

// The public pictures folder ("C:\\Users\\Public\\Pictures"), created when
// missing: where captured frames go unless the user chose another folder.
std::string PublicPicturesFolder();

struct _pixelcapturerecord_ {
  std::string time;
  std::string values;
};

struct PixelCaptureSettings {
  int kind = 0;  // 0 point, 1 row, 2 column, 3 frame, 4 test image
  // Read by the frame ring and the processing thread, written by the tool and
  // the main frame.
  std::atomic<bool> frozen{false};
  std::atomic<bool> armed{false};
  int channelMode = 3;
  int monoOp = 0;
  int channelOp[5] = {0, 0, 0, 0, 0};  // conditions 1 to 4
  bool monoEnabled = true;
  bool channelEnabled[5] = {true, true, true, true, true};
  std::atomic<int> column{0};
  std::atomic<int> row{0};
  int channelThreshold[5] = {128, 128, 128, 128, 128};
  int monoThreshold = 128;
  int consecutiveRows = 2;
  int recordMode = 0;
  std::mutex recordsLock;
  std::vector<_pixelcapturerecord_> records;
  std::string savePath = PublicPicturesFolder();
  int patternKind = 0;
  int patternStep = 1;
  int patternIncrement = 1;
  int patternRowIncrement = 1;
  int patternBits = 8;
};

// Where a check's notices go: WM_PAINT to the main image window, the hit and
// list notices to the main frame.
struct PixelCaptureTargets {
  NoticeTarget* imageWindow = nullptr;
  NoticeTarget* mainFrame = nullptr;
  const SystemProbe* probe = nullptr;  // the machine's when null
};

bool PixelMatches(const PixelCaptureSettings& settings, const double values[4]);
// Runs the armed check on the raw frame image (the caller holds the image lock).
void RunPixelCapture(PixelCaptureSettings& settings, const ImageBuffer* frame, const PixelCaptureTargets& targets);
void RecordPixelCapture(PixelCaptureSettings& settings, const ImageBuffer* frame, int channels,
                        const double values[4], const PixelCaptureTargets& targets);

}  // namespace grabstudio
