// The one-frame hand-over between the board's callback thread and the
// workbench's consumers: every write replaces the frame, every read gets the
// latest. JPEG-compressed frames are stored compressed and decoded on reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace grabstudio {

class NoticeTarget;
struct PixelCaptureSettings;

class CircleBuffer {
 public:
  explicit CircleBuffer(uint32_t size = 0);
  CircleBuffer(const CircleBuffer&) = delete;
  CircleBuffer& operator=(const CircleBuffer&) = delete;
  ~CircleBuffer();

  bool Resize(uint32_t size);
  void Write(uint32_t size, const void* data, bool isJpeg);
  bool Read(void* destination, uint64_t destinationSize, uint64_t* outSize);
  void Clear();

  // The application's capture flags (`frozen`, `armed`); none in a saver's slot.
  void SetCaptureSettings(const PixelCaptureSettings* settings) { capture_ = settings; }
  // Receives the decoder's messages as `WM_OUTPUT_TEXT`.
  void SetNotifyWindow(NoticeTarget* target) { notifyWindow_ = target; }

  uint32_t capacity() const;
  uint32_t frameSize() const;
  uint32_t writtenSize() const;
  bool frameIsJpeg() const;
  // Calls `visit` with the stored bytes (compressed as they are) under the lock.
  void VisitStored(const std::function<void(const uint8_t* bytes, uint32_t size)>& visit) const;
  // The record copy for the pixel-capture tool (empty unless armed).
  std::shared_ptr<uint8_t[]> record() const;
  // Copies the record copy back over the frame, so a frozen frame stays the
  // current one after the grab; nothing without a record copy.
  void RestoreRecord();

 private:
  void DecodeJpeg(uint8_t* destination, uint64_t destinationSize);

  mutable std::mutex lock_;
  std::shared_ptr<uint8_t[]> frame_;
  std::shared_ptr<uint8_t[]> record_;
  uint32_t capacity_ = 0;
  uint32_t frameSize_ = 0;
  uint32_t writtenSize_ = 0;
  bool hasData_ = false;
  bool frameIsJpeg_ = false;
  const PixelCaptureSettings* capture_ = nullptr;
  NoticeTarget* notifyWindow_ = nullptr;
};

}  // namespace grabstudio
