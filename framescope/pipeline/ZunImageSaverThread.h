// Writes frames to image files in the background so that acquisition never
// waits for the disk: the current frame once, or the next N frames as a
// numbered sequence. Its queue can be lent to the bad-pixel detection.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <opencv2/core/mat.hpp>
#include <vector>

#include "HandOverThread.h"
#include "ImageBuffer.h"

namespace grabstudio {
class SystemProbe;
}

// The save choices of the image save and image sequence dialogs.
struct SaveOptions {
  bool sequence = false;
  bool stretch = false;
  int bitShift = -1;
  int imageTypeIndex = 0;
  int count = 1;
  int firstNumber = 0;
  int width = 0, height = 0, storedBits = 8, channels = 1;
  QString baseName;
  QString extension;
};

// The viewer's settings that saving reads.
struct SaverSettings {
  bool tifCompression = false;
  double tifDpiX = 96, tifDpiY = 96;
  int jpegQuality = 95;
  int denoiseThreshold = 0;  // "DenoiseThreshold": 0 off
  int bayerInterMethod = 0;  // "BayerInterMethod": demosaicing of Bayer images
  bool debugMode = false;  // Bayer indexes pick one pixel of every 2 x 2 block
};

// One queued copy of a frame as it arrived, with its format.
struct QueuedFrame {
  std::vector<uint8_t> bytes;
  bool encoded = false;
  int32_t width = 0;
  int32_t dataKind = 0, sourceBitDepth = 8, pixelType = 0;
};

// Plain samples (data kind 0) after `leadingBytes`, into `out` of the saver's
// geometry; false for other kinds or too few bytes.
bool convertPlainFrame(const QueuedFrame& frame, int leadingBytes, ImageBuffer& out);

// Sequence file name: base + "-%04d." + extension.
QString sequenceFileName(const QString& baseName, int number, const QString& extension);

// Its owner reads what a run wrote once the run has ended; the end is handed
// over where the thread sanitizer sees it.
class ZunImageSaverThread : public HandOverThread {
  Q_OBJECT
 public:
  ZunImageSaverThread() = default;
  ~ZunImageSaverThread() override;

  bool startSaving(const SaveOptions& options);
  // True when the frame was queued.
  bool pushFrame(const void* data, uint64_t byteCount, bool encoded, int leadingBytes);
  void stopSaving();
  void setSourceFormat(int dataKind, int sourceBitDepth, int pixelType);

  // Lending to the bad-pixel detection: the queue fills without the thread.
  // False while a save runs or the queue is lent already.
  bool lendQueue(int count);
  std::unique_ptr<QueuedFrame> takeFrame();
  void returnQueue();

  int remainingCount() const { return remainingCount_; }
  int leadingBytes() const { return leadingBytes_; }
  bool isAccepting() const { return running_; }
  size_t queuedCount() const;
  // Saving, and its queue holds fewer frames than remain to be written.
  bool hasRoom() const;
  // Outcome of the last run (final once its end status was emitted).
  int savedCount() const { return saved_; }
  int failedCount() const { return failed_; }
  int droppedCount() const { return dropped_; }

  // Writes one frame to `name` by its ending; false when nothing or not all was written.
  bool saveFrame(const QueuedFrame& frame, const QString& name);

  // Read by the saving thread; change it through setSettings while saving may run.
  SaverSettings settings;
  // Takes `next` at once while no save runs, else before the run's next file.
  void setSettings(const SaverSettings& next);
  const grabstudio::SystemProbe* probe = nullptr;  // the machine's when null
  // The pipeline's frame conversion; plain samples when not set.
  std::function<bool(const QueuedFrame&, int leadingBytes, ImageBuffer&)> convert =
      convertPlainFrame;

  static constexpr int kMemoryLoadLimit = 90;
  // End statuses besides 0 (started): 1 all written, -1 stopped early, 2
  // ended with files that could not be written (failedCount()).
  static constexpr int kFinishedWithFailures = 2;

 signals:
  void signalSaveImage(int nSaveStatus);
  // A frame could not be queued (memory); the total of the run.
  void signalFrameDropped(int total);

 protected:
  void work() override;

 private:
  void dropQueue();
  void adoptPendingSettings();
  // Makes `out` the image of the chosen image type; false when there is none.
  // `significantBits` as for writeImageFile.
  bool outputImage(const cv::Mat& samples, int significantBits, ImageBuffer& out) const;
  // `significantBits`: the bits the image's samples may use (the denoise limit).
  bool writeImageFile(const QString& name, ImageBuffer& image, int significantBits) const;

  // A save's start and a lend of the queue check and take it under this
  // lock: the GUI thread starts saves, the bad-pixel thread borrows.
  QMutex ownerMutex_;
  // A lock the thread sanitizer sees (Qt's locks hand over through futexes it cannot).
  mutable std::mutex queueLock_;
  std::deque<std::unique_ptr<QueuedFrame>> queue_;
  QMutex wakeMutex_;
  QWaitCondition wakeCondition_;

  QMutex settingsMutex_;
  std::optional<SaverSettings> pendingSettings_;
  SaveOptions options_;  // the saver's thread's; written only while it does not run
  // What the frame callbacks take from the options, read on their threads.
  std::atomic<int> frameWidth_{0};
  std::atomic<int> remainingCount_{20};
  std::atomic<bool> running_{false};
  std::atomic<bool> lent_{false};
  std::atomic<int> leadingBytes_{0};
  std::atomic<int> dataKind_{0}, sourceBitDepth_{8}, pixelType_{0};
  std::atomic<int> saved_{0}, failed_{0}, dropped_{0};
  ImageBuffer workImage_;
};
