/*
 * Queues incoming frames and writes them to files on a separate thread, so that the producer need
 * not wait for the disk. pushFrame copies a frame to the back of the queue; work takes frames from
 * the front, and saveFrame either writes their bytes as they are or converts, rearranges, filters
 * and encodes them. remainingCount_ ends the run and also limits the queue. Alternatively
 * lendQueue opens the queue without starting the thread, and the borrower calls takeFrame until
 * returnQueue. The queue, the wake-up and the pending settings have separate locks.
 */
#include "ZunImageSaverThread.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imagekit/bayer.h"
#include "ImageProcessing.h"
#include "kernels/AnisotropicDenoise.h"
#include "imagekit/tiff.h"
#include "imagekit/zqi.h"
#include "system_probe.h"

namespace {

// The endings must be given in lower case, as only the name is converted.
bool endsWith(const QString& name, std::initializer_list<const char*> endings) {
  const QString lower = name.toLower();
  return std::any_of(endings.begin(), endings.end(),
                     [&](const char* e) { return lower.endsWith(QLatin1String(e)); });
}

// File names reach the file functions in the file system's own encoding.
std::string fileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

// A null header writes the data alone.
bool writeBytes(const std::string& path, const imagekit::ZqiHeader* header, const uint8_t* data,
                uint64_t length) {
  imagekit::RawImageFile file;
  if (!file.open(path, "wb", header == nullptr)) return false;
  const bool ok = (!header || file.writeHeader(*header)) && file.writeData(data, length);
  // close() comes first in the condition so that it also runs after a failed write, and its own
  // failure counts too.
  return file.close() && ok;
}

// Shares the buffer's memory, so the view must not outlive it or a new allocation of it.
cv::Mat viewOf(ImageBuffer& image) {
  return cv::Mat(image.height, image.width,
                 CV_MAKETYPE(image.depth == 16 ? CV_16U : CV_8U, image.channels),
                 image.data, static_cast<size_t>(image.step));
}

}  // namespace

// Source rows are packed, while target rows are step bytes apart, hence the copy row by row. A 640
// x 480 image of one 16-bit channel needs 1280 * 480 = 614400 bytes after the leading ones; a
// shorter frame is refused before anything is written, and surplus bytes are ignored. A negative
// leadingBytes must be refused first, since the cast to size_t would make it huge.
bool convertPlainFrame(const QueuedFrame& frame, int leadingBytes, ImageBuffer& out) {
  if (frame.dataKind != 0 || leadingBytes < 0 || out.isEmpty()) return false;
  const size_t rowBytes = static_cast<size_t>(out.width) * out.channels * (out.depth / 8);
  const size_t need = rowBytes * static_cast<size_t>(out.height);
  if (frame.bytes.size() < static_cast<size_t>(leadingBytes) + need) return false;
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.data + static_cast<size_t>(out.step) * y,
                frame.bytes.data() + leadingBytes + rowBytes * static_cast<size_t>(y), rowBytes);
  return true;
}

// "shot", 7 and "tif" give "shot-0007.tif"; numbers above 9999 simply take more digits.
QString sequenceFileName(const QString& baseName, int number, const QString& extension) {
  return baseName + QString::asprintf("-%04d.", number) + extension;
}

// The thread works on this object's members, so it has to end before they are destroyed.
ZunImageSaverThread::~ZunImageSaverThread() {
  stopSaving();
  dropQueue();
}

bool ZunImageSaverThread::startSaving(const SaveOptions& options) {
  QMutexLocker owner(&ownerMutex_);
  if (lent_) return false;
  // Waits for an earlier run to end and empties the queue, so the fields below change while no
  // thread reads them.
  stopSaving();
  adoptPendingSettings();
  options_ = options;
  frameWidth_ = options.width;
  remainingCount_ = options.count;
  saved_ = failed_ = dropped_ = 0;
  // Must be set before the thread starts, because work() leaves its loop as soon as it sees false.
  running_ = true;
  start(QThread::InheritPriority);
  return true;
}

// A file being written is finished first; frames still queued are discarded. The flag is cleared
// before the wake-up so that the woken thread sees it.
void ZunImageSaverThread::stopSaving() {
  running_ = false;
  {
    QMutexLocker hold(&wakeMutex_);
    wakeCondition_.wakeOne();
  }
  wait();
  dropQueue();
}

// The running thread reads settings without a lock, so new ones are parked and the thread adopts
// them itself before its next file. Of several calls in between, the last one counts.
void ZunImageSaverThread::setSettings(const SaverSettings& next) {
  {
    QMutexLocker hold(&settingsMutex_);
    pendingSettings_ = next;
  }
  if (!isRunning()) adoptPendingSettings();
}

void ZunImageSaverThread::adoptPendingSettings() {
  QMutexLocker hold(&settingsMutex_);
  // The exchange empties the slot, so each parked set is adopted once.
  if (pendingSettings_) settings = *std::exchange(pendingSettings_, std::nullopt);
}

// pushFrame copies these values into each frame it appends, so frames already queued keep the
// format they arrived with.
void ZunImageSaverThread::setSourceFormat(int dataKind, int sourceBitDepth, int pixelType) {
  dataKind_ = dataKind;
  sourceBitDepth_ = sourceBitDepth;
  pixelType_ = pixelType;
}

void ZunImageSaverThread::dropQueue() {
  std::lock_guard hold(queueLock_);
  queue_.clear();
}

size_t ZunImageSaverThread::queuedCount() const {
  std::lock_guard hold(queueLock_);
  return queue_.size();
}

// Accepts no more frames than files are still due: with 5 remaining and 5 queued there is no room.
// The count is read once so that both comparisons use the same number.
bool ZunImageSaverThread::hasRoom() const {
  const int remaining = remainingCount_;
  return remaining >= 1 && running_ && queuedCount() < static_cast<size_t>(remaining);
}

// Returns true only if the frame got a place of its own. False covers a frame refused for lack of
// room, which is not counted, as well as one that was lost or replaced the newest, where dropped_
// goes up.
bool ZunImageSaverThread::pushFrame(const void* data, uint64_t byteCount, bool encoded,
                                    int leadingBytes) {
  leadingBytes_ = leadingBytes;
  if (!hasRoom()) return false;
  // Under memory pressure, or without the memory, the frame takes the place
  // of the newest queued one (in its storage: nothing is allocated), so that
  // frames are lost rather than memory exhausted; the lost frame is counted.
  const auto load =
      grabstudio::MemoryLoadWith(probe ? *probe : grabstudio::SystemProbe::Default(), byteCount);
  auto frame = std::unique_ptr<QueuedFrame>(new (std::nothrow) QueuedFrame);
  // An unknown load counts as no pressure. With an empty queue the copy is tried even under
  // pressure, as there is no queued frame to replace.
  bool copied = frame != nullptr && !(load && *load >= kMemoryLoadLimit && queuedCount() > 0);
  if (copied) {
    // The nothrow allocation above covers the frame object only; its byte storage can still throw.
    try {
      frame->bytes.assign(static_cast<const uint8_t*>(data),
                          static_cast<const uint8_t*>(data) + byteCount);
    } catch (const std::bad_alloc&) {
      copied = false;
    }
  }
  if (!copied) {
    bool overwritten = false;
    {
      // Held during the copy so that the consumer can't take the frame while it is being
      // overwritten.
      std::lock_guard hold(queueLock_);
      // A compressed frame may be longer than the storage it would take: it
      // is lost then, rather than written cut short in the queued one's place.
      if (!queue_.empty() && byteCount <= queue_.back()->bytes.size()) {
        QueuedFrame& newest = *queue_.back();
        std::memcpy(newest.bytes.data(), data, byteCount);
        newest.bytes.resize(byteCount);  // shrinks in place: nothing is allocated
        newest.encoded = encoded;
        overwritten = true;
      }
    }
    if (overwritten) {
      QMutexLocker hold(&wakeMutex_);
      wakeCondition_.wakeOne();
    }
    emit signalFrameDropped(++dropped_);
    return false;
  }
  frame->encoded = encoded;
  frame->width = frameWidth_;
  frame->dataKind = dataKind_;
  frame->sourceBitDepth = sourceBitDepth_;
  frame->pixelType = pixelType_;
  {
    std::lock_guard hold(queueLock_);
    queue_.push_back(std::move(frame));
  }
  // Taken only after queueLock_ is released: work() holds wakeMutex_ while queuedCount() takes
  // queueLock_, and the opposite nesting here could deadlock.
  QMutexLocker hold(&wakeMutex_);
  wakeCondition_.wakeOne();
  return true;
}

// Shares ownerMutex_ with startSaving, so the thread and a borrower can't both get the queue.
// Setting running_ lets pushFrame accept frames although no thread is started.
bool ZunImageSaverThread::lendQueue(int count) {
  QMutexLocker owner(&ownerMutex_);
  if (isRunning() || lent_) return false;
  remainingCount_ = count;
  dropped_ = 0;
  running_ = true;
  lent_ = true;
  return true;
}

// Returns null when nothing is queued. Unlike work(), it counts the frame as done on taking it, so
// the queue and the remaining count shrink together: 3 of 3 becomes 2 of 2, still without room.
std::unique_ptr<QueuedFrame> ZunImageSaverThread::takeFrame() {
  std::lock_guard hold(queueLock_);
  if (queue_.empty()) return nullptr;
  std::unique_ptr<QueuedFrame> frame = std::move(queue_.front());
  queue_.pop_front();
  --remainingCount_;
  return frame;
}

void ZunImageSaverThread::returnQueue() {
  dropQueue();
  running_ = false;
  // Cleared last, as startSaving is refused until then; otherwise a new run could set running_ and
  // have it cleared here.
  lent_ = false;
}

// Emits 0 at the start and one closing value: -1 if files were still due, otherwise 1 or
// kFinishedWithFailures.
void ZunImageSaverThread::work() {
  const int initial = remainingCount_;
  emit signalSaveImage(0);
  while (remainingCount_ >= 1 && running_) {
    {
      QMutexLocker hold(&wakeMutex_);
      // The queue is checked under wakeMutex_, which pushFrame needs for its wake-up, so none is
      // lost between check and wait. The wait ends after 10 ms at the latest, and the loop tests
      // its conditions again.
      if (queuedCount() == 0) wakeCondition_.wait(&wakeMutex_, 10);
    }
    while (running_ && remainingCount_ >= 1) {
      std::unique_ptr<QueuedFrame> frame;
      {
        // Held only while the frame is taken out, so pushFrame isn't blocked while the file is
        // written.
        std::lock_guard hold(queueLock_);
        if (queue_.empty()) break;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      // With first number 10 and a count of 3 the files get 10, 11 and 12. A failed file uses up
      // its number as well, since the count goes down either way.
      const QString name = options_.sequence
                               ? sequenceFileName(options_.baseName,
                                                  options_.firstNumber + initial - remainingCount_,
                                                  options_.extension)
                               : options_.baseName;
      // Options changed while the run goes on reach the files still to come.
      adoptPendingSettings();
      if (saveFrame(*frame, name)) {
        ++saved_;
      } else {
        ++failed_;
      }
      --remainingCount_;
    }
  }
  // The working picture is kept from file to file and given back only here.
  workImage_.release();
  if (remainingCount_ >= 1) {
    emit signalSaveImage(-1);
  } else {
    emit signalSaveImage(failed_ > 0 ? kFinishedWithFailures : 1);
  }
}

bool ZunImageSaverThread::saveFrame(const QueuedFrame& frame, const QString& name) {
  const std::string path = fileSystemName(name);
  const int leading = leadingBytes_;
  const uint8_t* bytes = frame.bytes.data();
  const uint64_t size = frame.bytes.size();
  if (frame.encoded && endsWith(name, {".jpg", ".jpeg"})) {
    // Limited to the frame's size, so the subtraction below can't wrap around.
    const uint64_t skip = std::min<uint64_t>(static_cast<uint64_t>(std::max(leading, 0)), size);
    return writeBytes(path, nullptr, bytes + skip, size - skip);
  }
  if (endsWith(name, {".raw"})) return writeBytes(path, nullptr, bytes, size);
  if (endsWith(name, {".zqi"})) {
    imagekit::ZqiHeader header = imagekit::MakeZqiHeader(options_.width, options_.height,
                                                         options_.storedBits, options_.channels);
    header.sourceBitDepth = static_cast<uint32_t>(frame.sourceBitDepth);
    header.dataKind = static_cast<uint32_t>(frame.dataKind);
    header.dataSize = static_cast<uint32_t>(size);  // readers take the size from the file
    header.colourOrderFlag = frame.pixelType == 2 || frame.pixelType == 3 ? 1 : 0;
    return writeBytes(path, &header, bytes, size);
  }
  if (options_.width <= 0 || options_.height <= 0 ||
      (options_.storedBits != 8 && options_.storedBits != 16) ||
      (options_.channels != 1 && options_.channels != 3 && options_.channels != 4))
    return false;
  ImageBuffer& work = workImage_;
  // The buffer is reused while its format fits and cleared only when newly made; after that it
  // holds the previous frame until convert fills it.
  if (work.isEmpty() || work.width != options_.width || work.height != options_.height ||
      work.depth != options_.storedBits || work.channels != options_.channels) {
    if (!work.tryCreate(options_.width, options_.height, options_.storedBits, options_.channels)) {
      work.release();
      return false;
    }
    std::memset(work.data, 0, work.byteSize);
  }
  if (!convert || !convert(frame, leading, work)) return false;
  cv::Mat samples = viewOf(work);
  if (work.depth == 16) {
    // A negative bitShift without stretch leaves the samples at 16 bits. With stretch it counts as
    // 0, while a shift of 4 takes the 12-bit maximum 4095 to 65520.
    const int shift = std::max(options_.bitShift, 0);
    if (options_.stretch) {
      // Upper bits are lost: the dialogs shift by 16 - source depth.
      cv::Mat wide(samples.size(), samples.type());
      for (int y = 0; y < samples.rows; ++y) {
        const auto* from = samples.ptr<uint16_t>(y);
        auto* to = wide.ptr<uint16_t>(y);
        for (int i = 0; i < samples.cols * samples.channels(); ++i)
          to[i] = static_cast<uint16_t>(from[i] << shift);
      }
      samples = wide;
    } else if (options_.bitShift >= 0) {
      // Keeps bits shift .. shift + 7: higher bits are cut off, not clamped.
      cv::Mat narrow(samples.size(), CV_MAKETYPE(CV_8U, samples.channels()));
      // With shift 4, 0x1234 becomes 0x123 and is stored as 0x23.
      for (int y = 0; y < samples.rows; ++y) {
        const auto* from = samples.ptr<uint16_t>(y);
        auto* to = narrow.ptr<uint8_t>(y);
        for (int i = 0; i < samples.cols * samples.channels(); ++i)
          to[i] = static_cast<uint8_t>(from[i] >> shift);
      }
      samples = narrow;
    }
  }
  // A stretched image fills 16 bits: neither the demosaicing nor the filter
  // may clip it to the source depth.
  const int bits = samples.depth() == CV_8U ? 8 : options_.stretch ? 16 : frame.sourceBitDepth;
  ImageBuffer out;
  return outputImage(samples, bits, out) && writeImageFile(name, out, bits);
}

// The channel count and the image type index together choose the result; combinations not handled
// here return false, and no file is written.
bool ZunImageSaverThread::outputImage(const cv::Mat& samples, int significantBits,
                                      ImageBuffer& out) const {
  const int index = options_.imageTypeIndex;
  const int depth = samples.depth() == CV_16U ? 16 : 8;
  // `out` with the size and channels of the image the index makes, and its view.
  cv::Mat target;
  const auto make = [&](int width, int height, int channels) {
    if (!out.tryCreate(width, height, depth, channels)) return false;
    // Shares out's memory. OpenCV keeps a target that already has the right size and type, so make
    // must be given exactly those, or the result would land in a new allocation instead of out.
    target = out.header->image;
    return true;
  };
  const auto copy = [&] {
    if (!make(samples.cols, samples.rows, samples.channels())) return false;
    samples.copyTo(target);
    return true;
  };
  switch (samples.channels()) {
    case 1:
      if (index == 0) return copy();
      if (index < 1 || index > 4) return false;
      if (settings.debugMode) {
        // One pixel of every 2 x 2 block: index 1 even row and column, 2 even
        // row odd column, 3 odd row even column, 4 odd row and column.
        const int dy = (index - 1) / 2, dx = (index - 1) % 2;
        // Halving drops the last row or column of an odd size, so 2 * y + dy and 2 * x + dx stay
        // inside the samples.
        if (!make(samples.cols / 2, samples.rows / 2, 1)) return false;
        for (int y = 0; y < target.rows; ++y)
          for (int x = 0; x < target.cols; ++x) {
            if (depth == 16) {
              target.at<uint16_t>(y, x) = samples.at<uint16_t>(2 * y + dy, 2 * x + dx);
            } else {
              target.at<uint8_t>(y, x) = samples.at<uint8_t>(2 * y + dy, 2 * x + dx);
            }
          }
        return true;
      }
      if (!make(samples.cols, samples.rows, 3)) return false;
      demosaicBayer(samples, target, imagekit::BayerCodeForPattern(index), significantBits,
                    settings.bayerInterMethod);
      return true;
    case 3:
      return copy();
    case 4:
      if (index == 0) {
        // Index 0 leaves out the fourth channel, index 1 writes it alone in grey, and index 2
        // keeps all four.
        if (!make(samples.cols, samples.rows, 3)) return false;
        cv::cvtColor(samples, target, cv::COLOR_BGRA2BGR);
        return true;
      }
      if (index == 1) {
        if (!make(samples.cols, samples.rows, 1)) return false;
        cv::extractChannel(samples, target, 3);
        return true;
      }
      return index == 2 && copy();
    default:
      return false;
  }
}

bool ZunImageSaverThread::writeImageFile(const QString& name, ImageBuffer& record,
                                         int significantBits) const {
  const std::string path = fileSystemName(name);
  // Shares the record's pixels, so the filter below, which works in place, also changes what
  // saveImageBuffer writes from the record.
  cv::Mat image = record.header->image;
  // The filter takes one- and three-channel images; others are written as they are.
  if (settings.denoiseThreshold != 0 && (image.channels() == 1 || image.channels() == 3)) {
    if (image.depth() == CV_8U)
      anisotropicDenoise8(image, image, settings.denoiseThreshold, 8);
    else
      anisotropicDenoise16(image, image, settings.denoiseThreshold, significantBits);
  }
  // TIFF files go through their own writer, which takes the compression and resolution settings.
  if (endsWith(name, {".tif", ".tiff"}))
    return imagekit::WriteTiff(path, image, settings.tifCompression, settings.tifDpiX,
                               settings.tifDpiY);
  try {
    if (endsWith(name, {".jpg", ".jpeg"}))
      return saveImageBuffer(path, &record, {cv::IMWRITE_JPEG_QUALITY, settings.jpegQuality});
    return saveImageBuffer(path, &record);
  } catch (const cv::Exception&) {
    return false;  // no encoder for the name or the sample depth
  }
}
