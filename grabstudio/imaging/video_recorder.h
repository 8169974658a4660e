// Records live frames as an H.264 elementary stream (Annex B) on an encoder
// thread of its own; the recording is split into numbered files when a file
// would reach its size limit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct x264_t;

namespace grabstudio {

class NoticeTarget;
class SystemProbe;

// Rate control of a recording: B = trunc(trunc(width x 4000 x rate / 30) / 1000),
// width x 4000 taken as a 32-bit integer.
int VideoBitrateKbps(double frameRate, int width);

// How the frames of one pixel format code reach the encoder: its colour space,
// the samples per pixel, and whether red and blue change places first (the
// encoder has no four-sample form with red first). Samples 0 means the code
// cannot be recorded.
struct VideoLayout {
  int colourSpace = 0;
  int samplesPerPixel = 0;
  bool swapRedBlue = false;
};
// The workbench's format codes: 0 mono, 1 BGR, 3 RGB, 2 and 4 BGRA.
VideoLayout WorkbenchVideoLayout(int format);

class VideoRecorder {
 public:
  VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;
  ~VideoRecorder();

  bool Open(const std::string& fileName, int width, int height, int format, int sourceBits,
            double frameRate);
  bool PushFrame(const void* data, uint32_t bytes);
  // PushFrame in two steps, for a caller that converts the frame only once
  // it is taken: Admit decides (running, size, memory, pacing; a taken frame
  // counts for the pacing), Queue copies the frame Admit took.
  bool Admit(uint32_t bytes);
  bool Queue(const void* data, uint32_t bytes);
  // Ends a recording, also from another thread: the encoder thread first,
  // then the file.
  void Close();
  std::string NextFileName();
  // Waits until the encoder thread of the recording has ended.
  void Wait();

  std::atomic<bool> paused{false};
  bool keepEveryFrame = false;
  NoticeTarget* notifyWindow = nullptr;
  const SystemProbe* probe = nullptr;  // the machine's when null
  // The pacing clock; tests give their own.
  std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
  // Largest file size; a frame that would reach it ends the file with code 2.
  uint64_t fileSizeLimit = uint64_t{1} << 31;
  // The pixel format codes of the program that records.
  VideoLayout (*layout)(int format) = WorkbenchVideoLayout;
  // The next recording starts a new series of file names.
  void StartNewSeries() { splitIndex_ = 0; }
  // Bytes of one frame of the open recording.
  size_t FrameBytes() const;

  enum StopCode { kNone = 0, kOutOfMemory = 1, kFileTooLarge = 2, kWriteFailed = 3 };
  // wParam of the notice that the memory guard posts while the recording
  // still ends; the notice of its end carries 0.
  static constexpr uintptr_t kNoticeBeforeEnd = 1;
  int stopCode() const { return stopCode_; }
  bool running() const { return running_; }
  // Frames per second of the open (or last) recording.
  double frameRate() const { return frameRate_; }
  // Frames written to the current (or last) file.
  uint32_t framesWritten() const { return framesWritten_; }
  const std::string& fileName() const { return currentName_; }

  static constexpr int kMemoryLoadLimit = 90;
  static constexpr uint64_t kMinimumFreeDisk = uint64_t{1} << 31;

 private:
  struct EncoderState;
  void EncoderThread();
  bool EncodeFrame(const uint8_t* frame, size_t bytes);
  void StopThread();
  void CloseFiles();
  size_t OpenFrameBytes() const;  // FrameBytes under lock_

  std::atomic<bool> running_{false};
  std::atomic<int> stopCode_{0};
  std::atomic<uint32_t> framesWritten_{0};
  double frameRate_ = 0;
  int width_ = 0, height_ = 0, sourceBits_ = 8;
  VideoLayout layout_;
  std::vector<uint8_t> swapped_;  // a frame with red and blue exchanged
  std::string baseName_;
  std::string currentName_;
  int splitIndex_ = 0;
  uint64_t bytesWritten_ = 0;
  uint32_t framesAccepted_ = 0;
  bool memoryNoticePosted_ = false;
  std::chrono::steady_clock::time_point start_;

  std::unique_ptr<EncoderState> encoder_;
  std::FILE* file_ = nullptr;

  // Guards queue_ and woken_, and the geometry and pacing that Open sets
  // while the frame callback reads them.
  mutable std::mutex lock_;
  std::condition_variable wakeEvent_;
  bool woken_ = false;
  std::deque<std::vector<uint8_t>> queue_;
  std::thread thread_;
};

}  // namespace grabstudio
