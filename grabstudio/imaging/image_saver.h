// Writes grabbed frames to image files on a worker thread of its own, so the
// board's frame callback only copies each frame into a queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace grabstudio {

class CircleBuffer;
class NoticeTarget;
class SystemProbe;
struct ImageBuffer;

// Writes an image as TIFF (8 or 16 bits, 1, 3 or 4 channels); compression 0
// stores it uncompressed, any other value with LZW.
bool WriteTiffImage(const std::string& fileName, const ImageBuffer* image, int compression, double resolutionX,
                    double resolutionY);

// How a run writes its frames. The saver's own copy is what the next Start
// hands to its run; a run keeps the copy it started with.
struct SaveOptions {
  bool to8Bit = false;
  uint16_t lsbShift = 0;
  int imageType = 0;
  int tiffCompression = 0;
  bool bayerEnabled = false;
  bool singleFile = false;
  double resolutionX = 96;
  double resolutionY = 96;
};

class ImageSaver : public SaveOptions {
 public:
  ImageSaver();
  ImageSaver(const ImageSaver&) = delete;
  ImageSaver& operator=(const ImageSaver&) = delete;
  ~ImageSaver();

  void Start(int count, int firstIndex, int bits, int channels, const std::string& fileName,
             const std::string& extension, int width, int height);
  void Push(const void* data, uint32_t bytes, bool compressed);
  void Stop();
  // Blocks until the worker of the current run has ended (tests, shutdown).
  void Wait();

  NoticeTarget* notifyWindow = nullptr;
  const SystemProbe* probe = nullptr;  // the machine's when null

  bool running() const { return running_; }
  int remaining() const { return remaining_; }
  // Outcome of the last run, final once its end notice was posted.
  int savedCount() const { return saved_; }
  int failedCount() const { return failed_; }
  int droppedCount() const { return dropped_; }
  size_t queuedCount();

  // The memory load (percent) from which no further frame is queued.
  static constexpr int kMemoryLoadLimit = 95;

 private:
  void Worker();
  bool SaveFrame(CircleBuffer& slot, const std::string& name, const std::string& extension);
  void DropQueue();

  std::atomic<int> remaining_{0};
  SaveOptions run_;  // the options of the current run
  int firstIndex_ = 0;
  int width_ = 0, height_ = 0, bits_ = 0, channels_ = 0;
  std::string fileName_;
  std::string extension_;
  std::atomic<bool> running_{false};
  std::atomic<int> saved_{0}, failed_{0}, dropped_{0};

  std::mutex lock_;  // guards queue_ and woken_
  std::condition_variable wakeEvent_;
  bool woken_ = false;
  std::deque<std::unique_ptr<CircleBuffer>> queue_;
  std::thread worker_;
  std::unique_ptr<ImageBuffer, void (*)(ImageBuffer*)> work_;
  std::unique_ptr<ImageBuffer, void (*)(ImageBuffer*)> scratch_;
};

}  // namespace grabstudio
