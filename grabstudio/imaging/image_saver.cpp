/*
 * Queues copies of grabbed frames and writes them to files on a worker thread. Start freezes the
 * options in run_ and launches Worker, Push adds frames to the queue, and Worker hands each one it
 * takes to SaveFrame, which converts and writes it. lock_ covers the queue and the wake flag,
 * while the counters and running_ are atomics read from both sides. work_ and scratch_ are used by
 * the worker alone and need no lock. A run ends when its count is reached, on Stop or on the first
 * failed write, and Worker then posts the end notice.
 */
#include "image_saver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "circle_buffer.h"
#include "image_buffer.h"
#include "image_document.h"
#include "imagekit/bayer.h"
#include "imagekit/tiff.h"
#include "notices.h"
#include "raw_image_file.h"
#include "system_probe.h"

namespace grabstudio {

namespace {

void DeleteImage(ImageBuffer* image) {
  ReleaseImageBuffer(image);
  delete image;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool WriteTiffImage(const std::string& fileName, const ImageBuffer* image, int compression, double resolutionX,
                    double resolutionY) {
  if (IsImageBufferEmpty(image)) return false;
  // The view wraps the record's own pixels without copying, so the record's stride must be passed
  // along.
  const cv::Mat view(image->height, image->width, CV_MAKETYPE(image->bits == 16 ? CV_16U : CV_8U, image->channels),
                     image->data, static_cast<size_t>(image->stride));
  return imagekit::WriteTiff(fileName, view, compression != 0, resolutionX, resolutionY);
}

ImageSaver::ImageSaver() : work_(new ImageBuffer, DeleteImage), scratch_(new ImageBuffer, DeleteImage) {}

ImageSaver::~ImageSaver() {
  // The worker uses this object's members, and destroying a std::thread that is still joinable
  // terminates the program. Stop makes the loops end, Wait joins.
  Stop();
  Wait();
}

void ImageSaver::Start(int count, int firstIndex, int bits, int channels, const std::string& fileName,
                       const std::string& extension, int width, int height) {
  Stop();
  // Two workers never share one saver, its counters and its end notice.
  Wait();
  // Copies just the options part of this object, so changes made to the saver later do not reach
  // the running worker.
  run_ = static_cast<const SaveOptions&>(*this);
  remaining_ = count;
  firstIndex_ = firstIndex;
  bits_ = bits;
  channels_ = channels;
  fileName_ = fileName;
  extension_ = Lower(extension);
  width_ = width;
  height_ = height;
  saved_ = failed_ = dropped_ = 0;
  // Must be set before the thread starts, because Worker tests it at once and would otherwise end
  // the run immediately.
  running_ = true;
  try {
    worker_ = std::thread(&ImageSaver::Worker, this);
  } catch (const std::system_error&) {
    // No worker exists to end this run, so its state is undone here and no end notice is posted.
    remaining_ = 0;
    firstIndex_ = 0;
    running_ = false;
  }
}

void ImageSaver::Push(const void* data, uint32_t bytes, bool compressed) {
  const int remaining = remaining_;
  if (remaining <= 0 || !running_) return;
  const auto load = MemoryLoadWith(probe ? *probe : SystemProbe::Default(), bytes);
  auto wake = [this] {
    woken_ = true;
    wakeEvent_.notify_one();
  };
  // Without memory for a new buffer the frame takes the place of the newest
  // queued one (when it fits there); the frame lost either way is counted and
  // reported at the end of the run. Called under `lock_`.
  auto replaceNewest = [&] {
    ++dropped_;
    if (!queue_.empty() && bytes <= queue_.back()->capacity()) queue_.back()->Write(bytes, data, compressed);
    wake();
  };
  {
    std::lock_guard guard(lock_);
    // No more frames are queued than are left to save. A surplus frame is ignored and not counted
    // as dropped.
    if (queue_.size() >= static_cast<size_t>(remaining)) return;
    // With an empty queue the frame goes on even above the limit, so a run under memory pressure
    // can still advance.
    if (load && *load >= kMemoryLoadLimit && !queue_.empty()) return replaceNewest();
  }
  // Allocating and copying happen outside lock_, so the worker can take frames meanwhile. The
  // queue may have changed by the time the lock is taken again, which is why replaceNewest tests
  // for an empty queue itself.
  auto slot = std::make_unique<CircleBuffer>();
  const bool made = slot->Resize(bytes);
  if (made) slot->Write(bytes, data, compressed);
  std::lock_guard guard(lock_);
  if (!made) return replaceNewest();
  queue_.push_back(std::move(slot));
  wake();
}

void ImageSaver::Stop() {
  // Cleared before the wake-up, so the woken worker finds its loop conditions false. Stop does not
  // wait: a file being written is still finished.
  remaining_ = 0;
  running_ = false;
  {
    std::lock_guard guard(lock_);
    // Set under the lock, so the change cannot fall between the worker's test of the flag and its
    // going to sleep.
    woken_ = true;
  }
  wakeEvent_.notify_one();
  DropQueue();
}

void ImageSaver::Wait() {
  if (worker_.joinable()) worker_.join();
}

size_t ImageSaver::queuedCount() {
  std::lock_guard guard(lock_);
  return queue_.size();
}

void ImageSaver::DropQueue() {
  std::lock_guard guard(lock_);
  queue_.clear();
}

void ImageSaver::Worker() {
  const int initial = remaining_;
  while (remaining_ > 0 && running_) {
    {
      std::unique_lock guard(lock_);
      // The timeout makes the worker look at the loop conditions and the queue again every 100 ms,
      // even without a wake-up.
      wakeEvent_.wait_for(guard, std::chrono::milliseconds(100), [this] { return woken_; });
      woken_ = false;
    }
    while (remaining_ > 0 && running_) {
      std::unique_ptr<CircleBuffer> slot;
      {
        std::lock_guard guard(lock_);
        if (queue_.empty()) break;
        // The frame leaves the queue before it is written, so Push is not held up by file access.
        slot = std::move(queue_.front());
        queue_.pop_front();
      }
      std::string name = fileName_;
      if (!run_.singleFile) {
        char number[32];
        // The number counts saved frames from firstIndex_: with a count of 10, a first index of 1
        // and 7 remaining, it is 1 + 3, giving "-0004.".
        std::snprintf(number, sizeof number, "-%04d.", firstIndex_ + (initial - remaining_));
        name = fileName_ + number + extension_;
      }
      if (SaveFrame(*slot, name, extension_)) {
        // Stop may have set this to 0 during the write, making it -1 now; the loops test for more
        // than 0 and end all the same.
        --remaining_;
        ++saved_;
      } else {
        // A file that could not be written ends the run: the next ones would
        // fail the same way, and the user is told which one it was.
        ++failed_;
        PostOutputText(notifyWindow, "Image save failed: " + name + " could not be written.");
        running_ = false;
      }
    }
  }
  // SaveFrame allocates work_ only when it is empty, so it must be emptied here or the next run
  // would keep this run's shape.
  ReleaseImageBuffer(work_.get());
  ReleaseImageBuffer(scratch_.get());
  // A failed write leaves frames queued, and a Push already past its checks can add one after Stop
  // has cleared the queue.
  DropQueue();
  const int dropped = dropped_;
  if (dropped > 0)
    PostOutputText(notifyWindow, "Image saving dropped " + std::to_string(dropped) +
                                     " frames: not enough memory to queue them.");
  running_ = false;
  PostNotice(notifyWindow, WM_IMAGE_SAVED, failed_ > 0 ? 1 : 0, dropped);
}

bool ImageSaver::SaveFrame(CircleBuffer& slot, const std::string& name, const std::string& extension) {
  if (slot.frameIsJpeg() && (extension == "jpeg" || extension == "jpg" || extension == "raw")) {
    bool written = false;
    // The stored JPEG bytes go to the file unchanged. written stays false unless the open, the
    // write and the close all succeed.
    slot.VisitStored([&](const uint8_t* bytes, uint32_t size) {
      RawFileStream stream;
      written = stream.open(name, "wb", true) && WriteRawData(stream, bytes, size) && CloseRawFile(stream);
    });
    return written;
  }
  ImageBuffer* work = work_.get();
  if (IsImageBufferEmpty(work) && !TryAllocImageBuffer(work, bits_, channels_, width_, height_)) return false;
  if (!slot.Read(work->data, work->byteSize, nullptr)) return false;

  ImageBuffer* image = work;
  if (work->channels == 4 && run_.imageType != 2) {
    ImageBuffer* reduced = scratch_.get();
    // Image type 0 keeps the three colour channels and drops the fourth; the other types handled
    // here keep a single channel.
    const int channels = run_.imageType == 0 ? 3 : 1;
    if (!TryAllocImageBuffer(reduced, work->bits, channels, work->width, work->height)) return false;
    if (run_.imageType == 0) {
      ConvertImageBuffer(work, reduced, cv::COLOR_BGRA2BGR);
    } else {
      work->header->coi = 4;
      CopyImageBuffer(work, reduced);
      // work is reused for the next frame, so the channel selection must not stay set.
      work->header->coi = 0;
    }
    image = reduced;
  }
  // These formats leave before the 8-bit and Bayer steps, so neither option affects them.
  if (extension == "zqi" || extension == "raw") return WriteRawImageFile(name, extension, image);

  // Declared at function level, like colour below, because image may point to it until the file is
  // written.
  ScopedImage eightBit;
  if (run_.to8Bit && image->bits == 16) {
    if (!TryAllocImageBuffer(eightBit.get(), 8, image->channels, image->width, image->height)) return false;
    const uint64_t samples = image->byteSize / 2;
    // The mask keeps the shift within 0 to 31, where shifting a 32-bit int is defined. With a
    // shift of 4, sample 0x0ABC becomes 0xAB; with 0 its low byte 0xBC is kept.
    const int shift = run_.lsbShift & 31;
    const uint8_t* from = image->data;
    uint8_t* to = eightBit->data;
    for (uint64_t i = 0; i < samples; ++i) {
      uint16_t sample;
      std::memcpy(&sample, from + 2 * i, 2);
      to[i] = static_cast<uint8_t>(sample >> shift);
    }
    image = eightBit.get();
  }
  ScopedImage colour;
  const int code = imagekit::BayerCodeForPattern(run_.imageType);
  if (run_.bayerEnabled && code != 0 && image->channels == 1) {
    if (!TryAllocImageBuffer(colour.get(), image->bits, 3, image->width, image->height)) return false;
    ConvertImageBuffer(image, colour.get(), code);
    image = colour.get();
  }
  if (extension == "tif" || extension == "tiff")
    return WriteTiffImage(name, image, run_.tiffCompression, run_.resolutionX, run_.resolutionY);
  // An exception leaving the worker thread would terminate the program, so it is turned into a
  // failed save.
  try {
    return cv::imwrite(name, image->header->image);
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace grabstudio
