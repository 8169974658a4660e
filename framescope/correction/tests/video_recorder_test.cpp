// The viewer's H.264 recorder: 300 frames decoded by ffprobe with their
// count, profile and pixel format; red stays red for every colour code; grey
// plays at the camera's value; a
// frame of another size is refused; restart names of a series; how
// recordings end and go on.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "ZunVideoX264.h"
#include "system_probe.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

QString Output(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The first frame as a player shows it: decoded by ffmpeg into RGB.
QByteArray FirstFrameRgb(const QByteArray& path) {
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", QFile::decodeName(path), "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"});
  decode.waitForFinished(30000);
  return decode.readAllStandardOutput();
}

class VideoX264 : public ::testing::Test {
 protected:
  QByteArray Path(const char* name) const { return QFile::encodeName(dir_.filePath(name)); }
  QTemporaryDir dir_;
  ZunVideoX264 video_;
};

TEST_F(VideoX264, ThreeHundredFramesDecode) {
  video_.everyFrame = true;
  ASSERT_TRUE(video_.startRecord(Path("run.h264"), kWidth, kHeight, 0, 12, 30));
  QSignalSpy ended(&video_, &ZunVideoX264::signalErrorCode);
  std::vector<uint8_t> frame(kWidth * kHeight * 2);
  for (int f = 0; f < 300; ++f) {
    for (size_t i = 0; i < frame.size(); i += 2)
      frame[i + 1] = static_cast<uint8_t>((i / 2 + f) % 16);
    ASSERT_TRUE(video_.pushFrame(frame.data(), static_cast<uint32_t>(frame.size())));
  }
  while (video_.recorder().framesWritten() < 300) QThread::msleep(5);
  video_.stopRecord();
  ASSERT_EQ(ended.size(), 1);
  EXPECT_EQ(ended.at(0).at(0).value<VideoErrorCode>(), VideoOk);
  const QString probe =
      Output("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_frames,profile,pix_fmt,width", "-of", "default=nw=1",
                         dir_.filePath("run.h264")});
  EXPECT_TRUE(probe.contains("nb_read_frames=300")) << probe.toStdString();
  // A monochrome stream needs no more than the High profile; the decoder
  // gives its full-range samples with grey chroma planes.
  EXPECT_TRUE(probe.contains("profile=High\n")) << probe.toStdString();
  EXPECT_TRUE(probe.contains("pix_fmt=yuvj420p")) << probe.toStdString();
  EXPECT_TRUE(probe.contains("width=160")) << probe.toStdString();
}

TEST_F(VideoX264, RedStaysRedForEveryColourCode) {
  // Sample order of each code; the frame is pure red.
  struct Case {
    int code;
    int samples;
    int red;  // position of red in a pixel
  } cases[] = {{2, 3, 0}, {3, 4, 0}, {4, 3, 2}, {5, 4, 2}};
  for (const Case& c : cases) {
    const QByteArray path = Path("colour.h264");
    video_.everyFrame = true;
    ASSERT_TRUE(video_.startRecord(path, kWidth, kHeight, c.code, 8, 25)) << c.code;
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * c.samples, 0);
    for (size_t i = static_cast<size_t>(c.red); i < frame.size();
         i += static_cast<size_t>(c.samples))
      frame[i] = 255;
    for (int f = 0; f < 3; ++f)
      ASSERT_TRUE(video_.pushFrame(frame.data(), static_cast<uint32_t>(frame.size())));
    EXPECT_FALSE(video_.pushFrame(frame.data(),
                                  static_cast<uint32_t>(frame.size() - 1)));  // not one picture
    while (video_.recorder().framesWritten() < 3) QThread::msleep(5);
    video_.stopRecord();
    const QString probe =
        Output("ffprobe", {"-v", "error", "-show_entries", "stream=profile,pix_fmt", "-of",
                           "default=nw=1", QFile::decodeName(path)});
    EXPECT_TRUE(probe.contains("profile=High 4:4:4 Predictive")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("pix_fmt=gbrp")) << probe.toStdString();
    const QByteArray rgb = FirstFrameRgb(path);
    ASSERT_GE(rgb.size(), 3 * kWidth * kHeight) << c.code;
    const int mid = 3 * (kWidth * kHeight / 2 + kWidth / 2);
    EXPECT_GT(static_cast<uint8_t>(rgb[mid]), 200) << "code " << c.code;
    EXPECT_LT(static_cast<uint8_t>(rgb[mid + 2]), 60) << "code " << c.code;
  }
  EXPECT_FALSE(video_.startRecord(Path("odd.h264"), kWidth, kHeight, 6, 8, 25));
}

// A player shows a monochrome recording at the camera's grey: the stream
// says its samples use the full range 0..255, so a decoder turning it into
// RGB keeps each value instead of stretching (v - 16) * 255 / 219. Deep
// samples are recorded from their top 8 bits.
TEST_F(VideoX264, GreyPlaysAtTheCamerasValue) {
  struct Case {
    int bits;
    uint16_t sample;
    int shown;  // the 8-bit grey a viewer of the camera shows
  } cases[] = {{8, 40, 40}, {12, 0xA50, 0xA5}, {16, 0xDC00, 0xDC}};
  for (const Case& c : cases) {
    const QByteArray path = Path("grey.h264");
    video_.everyFrame = true;
    ASSERT_TRUE(video_.startRecord(path, kWidth, kHeight, 0, c.bits, 25)) << c.bits;
    std::vector<uint8_t> frame;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      frame.push_back(static_cast<uint8_t>(c.sample & 0xff));
      if (c.bits > 8) frame.push_back(static_cast<uint8_t>(c.sample >> 8));
    }
    for (int f = 0; f < 2; ++f)
      ASSERT_TRUE(video_.pushFrame(frame.data(), static_cast<uint32_t>(frame.size())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video_.recorder().framesWritten() == 2; }, 5000));
    video_.stopRecord();
    const QString probe = Output("ffprobe", {"-v", "error", "-show_entries", "stream=color_range",
                                             "-of", "default=nw=1", QFile::decodeName(path)});
    EXPECT_EQ(probe.toStdString(), "color_range=pc") << c.bits;
    const QByteArray rgb = FirstFrameRgb(path);
    ASSERT_EQ(rgb.size(), 3 * kWidth * kHeight) << c.bits;
    for (int at : {0, 3 * (kWidth * kHeight / 2 + kWidth / 2), rgb.size() - 3})
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(static_cast<uint8_t>(rgb[at + k]), c.shown, 2) << c.bits << " bits at " << at;
  }
}

TEST_F(VideoX264, RestartNamesOfASeries) {
  ASSERT_TRUE(video_.startRecord(Path("run.h264"), kWidth, kHeight, 0, 8, 25));
  video_.stopRecord();
  EXPECT_EQ(video_.nextFileName(), Path("run_1.h264"));
  QFile(dir_.filePath("run_2.h264")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(video_.startRecord(Path("run_1.h264"), kWidth, kHeight, 0, 8, 25));
  video_.stopRecord();
  EXPECT_EQ(video_.nextFileName(), Path("run_3.h264"));  // the series keeps its first name
  video_.newSeries();
  ASSERT_TRUE(video_.startRecord(Path("other.h264"), kWidth, kHeight, 0, 8, 25));
  video_.stopRecord();
  EXPECT_EQ(video_.nextFileName(), Path("other_1.h264"));
  EXPECT_FALSE(video_.pushFrame("x", 1));  // not recording
}

// How recordings end: one that wrote no frame (every frame of another size)
// fails instead of being "saved"; the memory guard's code comes twice, at
// once and at the recording's end, and the recording goes on once; a
// recording its user stopped does not go on.
TEST_F(VideoX264, EndingsAndTheirRestarts) {
  struct LoadedMachine : grabstudio::SystemProbe {
    std::optional<grabstudio::MemoryStatus> Memory() const override {
      return grabstudio::MemoryStatus{load, uint64_t{1} << 34};
    }
    uint32_t load = 10;
  } machine;
  QSignalSpy ended(&video_, &ZunVideoX264::signalErrorCode);
  auto codes = [&] {
    QList<int> out;
    for (const auto& call : ended) out << call.at(0).value<VideoErrorCode>();
    return out;
  };
  video_.everyFrame = true;
  video_.recorder().probe = &machine;
  std::vector<uint8_t> frame(kWidth * kHeight);

  ASSERT_TRUE(video_.startRecord(Path("refused.h264"), kWidth, kHeight, 0, 8, 25));
  EXPECT_FALSE(video_.pushFrame(frame.data(), static_cast<uint32_t>(frame.size() + 1024)));  // thumbnail bytes too
  video_.stopRecord();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }, 5000));
  EXPECT_EQ(codes(), QList<int>{VideoWriteFailed});
  EXPECT_FALSE(video_.takeRestart()) << "stopped by its user";

  ended.clear();
  ASSERT_TRUE(video_.startRecord(Path("pressed.h264"), kWidth, kHeight, 0, 8, 25));
  ASSERT_TRUE(video_.pushFrame(frame.data(), static_cast<uint32_t>(frame.size())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return video_.recorder().framesWritten() == 1; }, 5000));
  machine.load = 95;
  EXPECT_FALSE(video_.pushFrame(frame.data(), static_cast<uint32_t>(frame.size())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 5000));
  EXPECT_EQ(codes(), (QList<int>{VideoOutOfMemory, VideoOutOfMemory}));
  EXPECT_TRUE(video_.takeRestart());
  EXPECT_FALSE(video_.takeRestart()) << "one restart for one pressure event";
  video_.stopRecord();
}

}  // namespace
