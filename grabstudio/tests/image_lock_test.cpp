// The document's images change only under its image lock: a reader thread
// reads them under the lock, as the analysis workers do, while each loader
// replaces them again and again. Under ThreadSanitizer a loader that moves or
// fills the images outside the lock is reported as a data race.
#include <atomic>
#include <chrono>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "test_document.h"

namespace grabstudio {
namespace {

// Reads the three images under the document's lock until told to stop.
class LockedReader {
 public:
  explicit LockedReader(ImageDocument& doc) : doc_(doc), thread_([this] { Run(); }) {}
  ~LockedReader() {
    stop_ = true;
    thread_.join();
  }
  // Images read so far; the test waits for the first before loading.
  int passes() const { return passes_; }
  // Sum of the pixels read, so that the reads are not optimised away.
  uint64_t sum() const { return sum_; }

 private:
  void Run() {
    while (!stop_) {
      std::lock_guard images(doc_.imageLock);
      for (const ImageBuffer* image : {doc_.rawImage, doc_.colourImage, doc_.convertedImage}) {
        if (IsImageBufferEmpty(image)) continue;
        uint64_t sum = 0;
        for (uint64_t i = 0; i < image->byteSize; i += 61) sum += image->data[i];
        sum_ += sum + image->width + image->height;
        ++passes_;
      }
    }
  }
  ImageDocument& doc_;
  std::atomic<bool> stop_{false};
  std::atomic<int> passes_{0};
  std::atomic<uint64_t> sum_{0};
  std::thread thread_;
};

// Lets the reader read the images as they are before the next load, with no
// lock taken by this thread in between.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

TEST(ImageLock, LoadersReplaceTheImagesUnderTheLock) {
  const auto dir = test::ScratchDir();
  // Two shapes per file kind, so that every load moves the image.
  struct Kind {
    const char* extension;
    int type;
  };
  const Kind kinds[] = {{"png", CV_8UC3}, {"tif", CV_16UC1}, {"zqi", CV_8UC1}, {"raw", CV_8UC1}};
  const cv::Size sizes[] = {{64, 48}, {200, 120}};
  for (const Kind& kind : kinds)
    for (int s = 0; s < 2; ++s) {
      const cv::Mat picture(sizes[s], kind.type, cv::Scalar::all(40 + s));
      const auto path = dir / (std::to_string(s) + "." + kind.extension);
      if (std::string(kind.extension) == "png" || std::string(kind.extension) == "tif") {
        ASSERT_TRUE(cv::imwrite(path.string(), picture));
      } else {
        ImageBuffer image;
        AllocImageBuffer(&image, 8, 1, picture.cols, picture.rows);
        picture.copyTo(image.header->image);
        ASSERT_TRUE(WriteRawImageFile(path.string(), kind.extension, &image));
        ReleaseImageBuffer(&image);
      }
    }

  test::TestDocument doc;
  doc.answer = {0, 0, 1, 8, 0, 0};
  AllocImageBuffer(doc.rawImage, 8, 1, 16, 16);
  LockedReader reader(doc);
  while (reader.passes() == 0) std::this_thread::yield();
  for (int round = 0; round < 6; ++round) {
    for (const Kind& kind : kinds)
      for (int s = 0; s < 2; ++s) {
        doc.answer.width = sizes[s].width, doc.answer.height = sizes[s].height;
        const auto path = dir / (std::to_string(s) + "." + kind.extension);
        Pause();
        ASSERT_TRUE(doc.LoadImageFile(kind.extension, path.string())) << path;
      }
    // The images made for a grab: a Bayer colour image besides the raw one.
    doc.general.bayerEnabled = true, doc.general.bayerPattern = 1;
    Pause();
    doc.format.width = 96 + 32 * (round % 2), doc.format.height = 40, doc.format.channels = 1, doc.format.bufferBits = 8;
    ASSERT_TRUE(doc.SetupImageBuffers());
  }
  EXPECT_GT(reader.sum(), 0u);
}

}  // namespace
}  // namespace grabstudio
