// The image saver thread: a 12-bit frame in all six formats read back by
// other readers (tiffinfo, the vision library, the raw-file kit), sequence
// names, the bit-depth choices, image types, lending, the memory guard and
// failures that end a run as failed.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "ZunImageSaverThread.h"
#include "imagekit/tiff.h"
#include "kernels/AnisotropicDenoise.h"
#include "imagekit/zqi.h"
#include "system_probe.h"

namespace {

// Runs the saver thread on synthetic frames and compares the files it writes with the samples that
// went in. Most tests go through SaveOnce, which fills the options, starts a run, pushes one
// frame, waits for the thread and returns the last status signalled; the sequence, stop and
// lending tests drive the saver directly. A spy has to be attached before the start, because the
// first status is sent when a run begins. Files are read only after the run has ended, except
// where a test changes settings midway.
constexpr int kWidth = 64, kHeight = 48;

// A 12-bit ramp in 16-bit little-endian samples.
std::vector<uint8_t> Ramp(int channels = 1) {
  // The factor 37 shares no divisor with 4096, so values repeat only after 4096 samples. The 3072
  // samples of a one-channel frame are therefore all different, and a shifted row or column shows
  // up. Sample 110 is 4070 and sample 111 wraps to 11.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kWidth * kHeight * channels; ++i) {
    const uint16_t v = static_cast<uint16_t>((i * 37) % 4096);
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

// The index counts samples, not pixels or bytes: row 1, column 3 of a one-channel frame is sample
// 67, stored as AF 09, which gives 0x09AF = 2479.
uint16_t Sample(const std::vector<uint8_t>& bytes, int i) {
  return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

class ImageSaverThread : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(name); }
  // Saves one frame and gives the end status.
  int SaveOnce(const QString& name, const std::vector<uint8_t>& bytes, int bitShift,
               bool stretch = false, int channels = 1, int imageType = 0) {
    SaveOptions o;
    o.count = 1;
    o.width = kWidth;
    o.height = kHeight;
    o.storedBits = 16;
    o.channels = channels;
    o.bitShift = bitShift;
    o.stretch = stretch;
    o.imageTypeIndex = imageType;
    o.baseName = name;
    // A single save uses the base name as the complete file name, and the extension here keeps its
    // dot (".png"). A sequence instead builds its names from a bare stem and an extension without
    // a dot.
    o.extension = name.right(4);
    // The samples occupy 16 bits but only 12 are significant; the ZQI header later reports this 12
    // as its source depth.
    saver_.setSourceFormat(0, 12, channels == 1 ? 0 : 4);
    QSignalSpy status(&saver_, &ZunImageSaverThread::signalSaveImage);
    EXPECT_TRUE(saver_.startSaving(o));
    saver_.pushFrame(bytes.data(), bytes.size(), false, 0);
    // With a count of 1 the run ends by itself after this frame. The status may be read only after
    // this wait, since the saver thread is still sending signals until then.
    saver_.wait();
    // 99 means that no status came at all; 0 marks a start, 1 a finished run and -1 a stopped one.
    return status.isEmpty() ? 99 : status.last().at(0).toInt();
  }
  // Members are destroyed in reverse order, so the saver is gone before the directory it writes
  // into is deleted.
  QTemporaryDir dir_;
  ZunImageSaverThread saver_;
};

TEST_F(ImageSaverThread, TwelveBitFrameInAllSixFormats) {
  const std::vector<uint8_t> frame = Ramp();
  // A shift of 4 reduces the 12 bits to the 8 that BMP and JPEG get here; -1 leaves the 16-bit
  // samples as they are.
  struct Case {
    const char* name;
    int bitShift;
  } cases[] = {{"f.bmp", 4},  {"f.jpg", 4},  {"f.png", -1},
               {"f.tif", -1}, {"f.raw", -1}, {"f.zqi", -1}};
  for (const Case& c : cases) EXPECT_EQ(SaveOnce(Path(c.name), frame, c.bitShift), 1) << c.name;

  const cv::Mat png = cv::imread(Path("f.png").toStdString(), cv::IMREAD_UNCHANGED);
  // The type is asserted before any pixel access, because at<uint16_t> on an 8-bit image would
  // read the wrong bytes. IMREAD_UNCHANGED is needed too, as the default mode converts to 8-bit
  // colour.
  ASSERT_EQ(png.type(), CV_16UC1);
  EXPECT_EQ(png.at<uint16_t>(1, 3), Sample(frame, kWidth + 3));
  const cv::Mat bmp = cv::imread(Path("f.bmp").toStdString(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(bmp.rows, kHeight);
  // Sample 133 is 4921 - 4096 = 825, and 825 >> 4 gives 51.
  EXPECT_EQ(bmp.at<uint8_t>(2, 5), static_cast<uint8_t>(Sample(frame, 2 * kWidth + 5) >> 4));
  const cv::Mat jpg = cv::imread(Path("f.jpg").toStdString(), cv::IMREAD_UNCHANGED);
  // JPEG is lossy, so the size is compared and not the samples.
  EXPECT_EQ(jpg.cols, kWidth);
  const cv::Mat tif = cv::imread(Path("f.tif").toStdString(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(tif.type(), CV_16UC1);
  // The last pixel lies in the last of the 12 strips (48 rows, 4 per strip), so a missing or
  // misplaced final strip would show here.
  EXPECT_EQ(tif.at<uint16_t>(kHeight - 1, kWidth - 1), Sample(frame, kWidth * kHeight - 1));

  QProcess info;
  info.start("tiffinfo", {Path("f.tif")});
  ASSERT_TRUE(info.waitForFinished(10000));
  const QString tags = info.readAllStandardOutput();
  for (const char* tag :
       {"Image Width: 64 Image Length: 48", "Bits/Sample: 16", "Samples/Pixel: 1", "Rows/Strip: 4",
        "Photometric Interpretation: min-is-black", "Compression Scheme: None"})
    EXPECT_TRUE(tags.contains(tag)) << tag << "\n" << tags.toStdString();

  std::ifstream raw(Path("f.raw").toStdString(), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Stream-buffer iterators also keep whitespace bytes, which formatted reading would
  // skip.
  const std::vector<uint8_t> rawBytes((std::istreambuf_iterator<char>(raw)),
                                      std::istreambuf_iterator<char>());
  EXPECT_EQ(rawBytes, frame);

  imagekit::RawImageFile zqi;
  ASSERT_TRUE(zqi.open(Path("f.zqi").toStdString(), "rb", false));
  uint8_t head[imagekit::kZqiHeaderSize];
  ASSERT_TRUE(zqi.readHeader(head));
  const imagekit::ZqiHeader h = imagekit::DecodeZqiHeader(head);
  imagekit::ZqiGeometry g;
  // The check fills in the geometry as well as returning an error code, so it has to come before
  // g.width is read.
  EXPECT_EQ(imagekit::CheckZqiHeader(h, static_cast<uint64_t>(zqi.fileSize()), imagekit::ZqiData::kExact, &g),
            imagekit::ZqiError::kNone);
  // The channel count sits in the upper 16 bits and the stored bits per sample in the lower: 1 and
  // 16 give 65552.
  EXPECT_EQ(h.channelsAndBits, (1u << 16) + 16);
  EXPECT_EQ(h.sourceBitDepth, 12u);
  EXPECT_EQ(h.colourOrderFlag, 0u);
  EXPECT_EQ(g.width, kWidth);
  std::vector<uint8_t> data(frame.size());
  ASSERT_TRUE(zqi.readData(data.data(), data.size(), 0));
  EXPECT_EQ(data, frame);
}

TEST_F(ImageSaverThread, BitDepthChoices) {
  std::vector<uint8_t> frame(kWidth * kHeight * 2, 0);
  frame[0] = 100;   // 100
  frame[2] = 0x34;  // 0x1234: bits 4-11 are 0x23
  frame[3] = 0x12;
  ASSERT_EQ(SaveOnce(Path("narrow.png"), frame, 4), 1);
  const cv::Mat narrow = cv::imread(Path("narrow.png").toStdString(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(narrow.type(), CV_8UC1);
  // 100 >> 4 is 6; the next pixel keeps only the low byte of 0x123.
  EXPECT_EQ(narrow.at<uint8_t>(0, 0), 6);
  EXPECT_EQ(narrow.at<uint8_t>(0, 1), 0x23);
  ASSERT_EQ(SaveOnce(Path("wide.png"), frame, 4, true), 1);
  const cv::Mat wide = cv::imread(Path("wide.png").toStdString(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(wide.type(), CV_16UC1);
  // Stretching moves samples up instead of down: 100 * 16 = 1600, while 0x1234 becomes 0x12340 and
  // loses its leading digit in 16 bits.
  EXPECT_EQ(wide.at<uint16_t>(0, 0), 1600);
  EXPECT_EQ(wide.at<uint16_t>(0, 1), 0x2340);  // upper bits lost
}

// "DenoiseThreshold" filters what is written, within the bits the written
// samples use: a stretched image keeps its 16 bits.
TEST_F(ImageSaverThread, DenoiseThresholdFiltersTheWrittenImage) {
  std::vector<uint8_t> frame(kWidth * kHeight * 2, 0);
  auto put = [&frame](int i, uint16_t v) {
    frame[2 * i] = static_cast<uint8_t>(v);
    frame[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  };
  for (int i = 0; i < kWidth * kHeight; ++i) put(i, 4095);  // flat at the 12-bit top
  // Only rows 0 to 23 are disturbed, with values from 3000 to 3899 against the 4095 around them,
  // so the filter has edges to work on there and none in the lower half.
  for (int i = 0; i < kWidth * kHeight / 2; i += 7) put(i, static_cast<uint16_t>(3000 + i % 900));
  // This matrix is a view of the frame's memory, not a copy, so the vector must not be resized
  // while it is in use.
  const cv::Mat source(kHeight, kWidth, CV_16UC1, frame.data());
  constexpr int kThreshold = 1000000;  // strong enough to move samples at every depth
  struct Case {
    const char* name;
    int bitShift;
    bool stretch;
  } cases[] = {{"plain.png", -1, false}, {"narrow.png", 4, false}, {"wide.png", 4, true}};
  saver_.settings.denoiseThreshold = kThreshold;
  for (const Case& c : cases) {
    ASSERT_EQ(SaveOnce(Path(c.name), frame, c.bitShift, c.stretch), 1) << c.name;
    const cv::Mat written = cv::imread(Path(c.name).toStdString(), cv::IMREAD_UNCHANGED);
    // What the saver writes without the filter, then filtered at its depth.
    cv::Mat plain;
    int bits = 12;
    if (c.stretch) {
      // 4095 * 16 = 65520 still fits in 16 bits, so the conversion saturates nothing and equals a
      // shift by 4.
      source.convertTo(plain, CV_16U, 16);
      bits = 16;
    } else if (c.bitShift >= 0) {
      plain.create(source.size(), CV_8UC1);
      for (int i = 0; i < kWidth * kHeight; ++i)
        plain.data[i] = static_cast<uint8_t>(source.ptr<uint16_t>()[i] >> 4);
      bits = 8;
    } else {
      plain = source.clone();
    }
    // Assigning a cv::Mat shares its pixels. Without the clone the in-place filter would alter
    // plain too, and the last check of the loop would compare the filtered image with itself.
    cv::Mat expected = plain.clone();
    if (bits == 8)
      anisotropicDenoise8(expected, expected, kThreshold, 8);
    else
      anisotropicDenoise16(expected, expected, kThreshold, bits);
    ASSERT_EQ(written.type(), expected.type()) << c.name;
    // A largest difference of 0 means that every sample matches.
    EXPECT_EQ(cv::norm(written, expected, cv::NORM_INF), 0) << c.name;
    EXPECT_GT(cv::norm(written, plain, cv::NORM_INF), 0) << c.name << ": the filter changed nothing";
  }
  // The flat bottom half is untouched: a stretched 65520 is not cut to the source depth.
  const cv::Mat wide = cv::imread(Path("wide.png").toStdString(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(wide.at<uint16_t>(kHeight - 2, kWidth / 2), 65520);
  saver_.settings.denoiseThreshold = 0;
}

TEST_F(ImageSaverThread, FourChannelImageTypes) {
  const std::vector<uint8_t> frame = Ramp(4);
  struct Case {
    int type;
    // Type 0 writes three channels, type 1 only the fourth, type 2 all four, and type 3 ends as a
    // failed run without a file.
    int channels;  // of the file; 0 none written
  } cases[] = {{0, 3}, {1, 1}, {2, 4}, {3, 0}};
  for (const Case& c : cases) {
    const QString name = Path("four.png").replace("four", QString("four%1").arg(c.type));
    const int status = SaveOnce(name, frame, -1, false, 4, c.type);
    const cv::Mat image = cv::imread(name.toStdString(), cv::IMREAD_UNCHANGED);
    if (c.channels == 0) {
      EXPECT_EQ(status, ZunImageSaverThread::kFinishedWithFailures);
      EXPECT_TRUE(image.empty());
      continue;
    }
    EXPECT_EQ(status, 1);
    ASSERT_EQ(image.channels(), c.channels) << c.type;
    if (c.type == 1) {
      // Channels are interleaved, so pixel 2, channel 3 is sample 11, with the value 407.
      EXPECT_EQ(image.at<uint16_t>(0, 2), Sample(frame, 2 * 4 + 3));  // the fourth channel
    }
  }
}

TEST_F(ImageSaverThread, SequenceNames) {
  EXPECT_EQ(sequenceFileName("C:\\img\\Image", 7, "bmp"), "C:\\img\\Image-0007.bmp");
  // Four digits is a minimum width: larger numbers are written out in full, not cut.
  EXPECT_EQ(sequenceFileName("C:\\img\\Image", 12345, "bmp"), "C:\\img\\Image-12345.bmp");

  SaveOptions o;
  o.sequence = true;
  o.count = 3;
  o.firstNumber = 7;
  o.width = kWidth;
  o.height = kHeight;
  o.storedBits = 16;
  o.bitShift = 4;
  o.baseName = Path("Image");
  o.extension = "bmp";
  QSignalSpy status(&saver_, &ZunImageSaverThread::signalSaveImage);
  ASSERT_TRUE(saver_.startSaving(o));
  const std::vector<uint8_t> frame = Ramp();
  for (int i = 0; i < 3; ++i) {
    saver_.pushFrame(frame.data(), frame.size(), false, 0);
    QThread::msleep(20);
  }
  ASSERT_TRUE(saver_.wait(10000));
  // entryList sorts by name by default, so the zero-padded numbers come back in the order they
  // were saved.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
            (QStringList{"Image-0007.bmp", "Image-0008.bmp", "Image-0009.bmp"}));
  // A run sends one status at its start and one at its end, not one for each file.
  ASSERT_EQ(status.size(), 2);
  EXPECT_EQ(status.at(0).at(0).toInt(), 0);
  EXPECT_EQ(status.at(1).at(0).toInt(), 1);

  // A count of 0: started and finished, nothing written.
  status.clear();
  o.count = 0;
  o.baseName = Path("None");
  ASSERT_TRUE(saver_.startSaving(o));
  saver_.wait();
  ASSERT_EQ(status.size(), 2);
  EXPECT_EQ(status.at(1).at(0).toInt(), 1);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 3);
}

// Options changed while a counted save runs reach the files it has still to
// write: the JPEG quality set after the first file is the later files'.
TEST_F(ImageSaverThread, SettingsChangedDuringASequenceReachItsLaterFiles) {
  cv::Mat image(kHeight, kWidth, CV_8UC1);
  // Noise makes the encoded bytes depend clearly on the quality. The expected files are encoded
  // from this same image, so the actual random values don't matter.
  cv::randu(image, 0, 256);
  SaveOptions o;
  o.sequence = true;
  o.count = 3;
  o.width = kWidth;
  o.height = kHeight;
  o.storedBits = 8;
  o.baseName = Path("Quality");
  o.extension = "jpg";
  saver_.setSourceFormat(0, 8, 0);
  SaverSettings settings;
  settings.jpegQuality = 95;
  saver_.setSettings(settings);
  ASSERT_TRUE(saver_.startSaving(o));
  const auto push = [&] { ASSERT_TRUE(saver_.pushFrame(image.data, image.total(), false, 0)); };
  push();
  // Waits up to 5 seconds for the first file. Changing the quality sooner could let that file be
  // written at 20 instead of 95.
  for (int i = 0; i < 1000 && saver_.savedCount() < 1; ++i) QThread::msleep(5);
  ASSERT_EQ(saver_.savedCount(), 1);
  settings.jpegQuality = 20;
  saver_.setSettings(settings);
  push();
  push();
  ASSERT_TRUE(saver_.wait(10000));
  ASSERT_EQ(saver_.savedCount(), 3);
  // Encoding the same pixels through OpenCV gives the reference, and the comparison is byte for
  // byte, so any other quality would fail it.
  const auto encoded = [&](int quality) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality}));
    return bytes;
  };
  const auto written = [&](const char* name) {
    std::ifstream in(Path(name).toStdString(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(written("Quality-0000.jpg"), encoded(95));
  EXPECT_EQ(written("Quality-0001.jpg"), encoded(20));
  EXPECT_EQ(written("Quality-0002.jpg"), encoded(20));
}

TEST_F(ImageSaverThread, FailedWritesAndStopsAreNotSuccess) {
  const std::vector<uint8_t> frame = Ramp();
  for (const char* name : {"missing/f.tif", "missing/f.png", "missing/f.raw", "missing/f.zqi"}) {
    EXPECT_EQ(SaveOnce(Path(name), frame, -1), ZunImageSaverThread::kFinishedWithFailures) << name;
    // The same saver runs four times here and the count is 1 after each, so every run starts
    // counting failures afresh.
    EXPECT_EQ(saver_.failedCount(), 1);
  }
  // Too few bytes for the geometry.
  const std::vector<uint8_t> shortFrame(100);
  EXPECT_EQ(SaveOnce(Path("short.png"), shortFrame, -1),
            ZunImageSaverThread::kFinishedWithFailures);

  SaveOptions o;
  o.sequence = true;
  o.count = 5;
  o.baseName = Path("Stopped");
  QSignalSpy status(&saver_, &ZunImageSaverThread::signalSaveImage);
  ASSERT_TRUE(saver_.startSaving(o));
  // No frame was pushed, so this run of five can only end by being stopped. The final status is
  // checked without a wait, so it has to be sent before stopSaving returns.
  saver_.stopSaving();
  ASSERT_EQ(status.size(), 2);
  EXPECT_EQ(status.at(1).at(0).toInt(), -1);
}

// Memory load 89 % and frames of 1 % of the memory each.
class TightMemory : public grabstudio::SystemProbe {
 public:
  std::optional<grabstudio::MemoryStatus> Memory() const override {
    // The total comes to 614,400 bytes, against 6,144 for one frame.
    return grabstudio::MemoryStatus{89, uint64_t{kWidth} * kHeight * 2 * 100};
  }
};

TEST_F(ImageSaverThread, LentQueueAndMemoryGuard) {
  TightMemory tight;
  saver_.probe = &tight;
  saver_.lendQueue(3);
  // While the queue is lent out, the saver refuses to start a run of its own.
  EXPECT_FALSE(saver_.startSaving(SaveOptions{}));
  QSignalSpy dropped(&saver_, &ZunImageSaverThread::signalFrameDropped);
  std::vector<uint8_t> first = Ramp(), second = Ramp();
  second[0] = 0xAB;
  saver_.pushFrame(first.data(), first.size(), false, 0);    // an empty queue still takes it
  saver_.pushFrame(second.data(), second.size(), false, 0);  // overwrites the queued one
  EXPECT_EQ(saver_.queuedCount(), 1u);
  EXPECT_EQ(saver_.droppedCount(), 1);
  EXPECT_EQ(dropped.size(), 1);
  std::unique_ptr<QueuedFrame> taken = saver_.takeFrame();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->bytes, second);
  // Only frames taken count against the three lent: one was taken, so two remain, and the
  // overwritten one is not deducted.
  EXPECT_EQ(saver_.remainingCount(), 2);
  // An empty queue gives a null pointer at once.
  EXPECT_FALSE(saver_.takeFrame());

  // Compressed frames (each over 1 % of the memory) differ in length: a
  // shorter one takes the queued one's place whole, a longer one is lost
  // rather than queued cut short.
  const std::vector<uint8_t> compressed(7000, 0x11), shorter(6500, 0x22), longer(9000, 0x33);
  saver_.pushFrame(compressed.data(), compressed.size(), true, 0);
  saver_.pushFrame(shorter.data(), shorter.size(), true, 0);
  saver_.pushFrame(longer.data(), longer.size(), true, 0);
  // One drop from before, the 7000-byte frame replaced by the 6500-byte one, and the 9000-byte
  // frame refused make three.
  EXPECT_EQ(saver_.droppedCount(), 3);
  taken = saver_.takeFrame();
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->encoded);
  EXPECT_EQ(taken->bytes, shorter);
  saver_.returnQueue();
  EXPECT_FALSE(saver_.isAccepting());
  // The saver belongs to the fixture and outlives the local probe, so the pointer is cleared
  // before that object goes away.
  saver_.probe = nullptr;
}

TEST(TiffStrips, RowsPerStrip) {
  // The expected rows match 64 divided by the bits of a whole pixel, rounded down and limited to
  // the image height: 64 / 24 gives 2, and 64 / 8 = 8 is cut to 5 for a five-row image.
  struct Case {
    int bits, channels, height, rows;
  } cases[] = {{8, 3, 100, 2}, {16, 1, 100, 4}, {8, 1, 5, 5}, {16, 4, 100, 1}, {8, 1, 100, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(imagekit::TiffRowsPerStrip(c.bits, c.channels, c.height), c.rows);
}

}  // namespace
