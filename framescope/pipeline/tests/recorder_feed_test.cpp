// Packed frames as the acquisition hands them to the H.264 recorder: each
// layout is packed here from its bit layout (three-byte pairs, bit strings
// most or least significant bit first), recorded, decoded by ffmpeg and
// compared with the top eight bits of every sample.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FrameBuffer.h"
#include "ZunVideoX264.h"

namespace {

constexpr int kFeedWidth = 160, kFeedHeight = 120, kFeedFrames = 4;

// Sample i of frame f: a smooth picture in the top eight bits, a busy
// pattern below them, so a misread layout cannot come out close.
std::vector<uint16_t> feedSamples(int bits, int channels, int f) {
  std::vector<uint16_t> s(static_cast<size_t>(kFeedWidth) * kFeedHeight * channels);
  const int low = bits - 8;
  for (int y = 0; y < kFeedHeight; ++y)
    for (int x = 0; x < kFeedWidth; ++x)
      for (int c = 0; c < channels; ++c) {
        const double wave = std::sin((x + 7 * f + 20 * c) * 6.2832 / 80) * std::cos(y * 6.2832 / 60);
        const unsigned top = static_cast<unsigned>(std::lround(128 + 90 * wave));
        const unsigned busy = static_cast<unsigned>(x * 37 + y * 11 + c * 5) & ((1u << low) - 1);
        s[(static_cast<size_t>(y) * kFeedWidth + x) * channels + c] =
            static_cast<uint16_t>(top << low | busy);
      }
  return s;
}

// Samples of n bits one after another as one bit string.
std::vector<uint8_t> packBitString(const std::vector<uint16_t>& samples, int bits, bool msbFirst) {
  std::vector<uint8_t> out((samples.size() * bits + 7) / 8, 0);
  size_t at = 0;  // bit position in the string
  for (uint16_t v : samples)
    for (int b = 0; b < bits; ++b, ++at) {
      // MSB first: the sample's top bit goes first, into a byte's top bit.
      const int bit = msbFirst ? (v >> (bits - 1 - b)) & 1 : (v >> b) & 1;
      if (bit) out[at / 8] |= static_cast<uint8_t>(msbFirst ? 0x80 >> (at % 8) : 1 << (at % 8));
    }
  return out;
}

// Two samples in three bytes: the top bits of each in bytes 0 and 2, the low
// bits of the first in the low nibble of byte 1, of the second in its high nibble.
std::vector<uint8_t> packPairs(const std::vector<uint16_t>& samples, int bits) {
  std::vector<uint8_t> out;
  const int low = bits - 8;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    const unsigned s0 = samples[i], s1 = samples[i + 1], mask = (1u << low) - 1;
    out.push_back(static_cast<uint8_t>(s0 >> low));
    out.push_back(static_cast<uint8_t>((s0 & mask) | (s1 & mask) << 4));
    out.push_back(static_cast<uint8_t>(s1 >> low));
  }
  return out;
}

// The frames of the file as the decoder gives them, without a conversion of
// range or colour: monochrome streams (of the full range) as their luma
// plane, colour streams as their green, blue and red planes; each frame as
// `channels` samples per pixel in blue, green, red order.
std::vector<uint8_t> decodeFeed(const QString& path, int channels) {
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          channels == 3 ? "gbrp" : "yuvj420p", "-"});
  if (!decode.waitForFinished(60000)) return {};
  const QByteArray raw = decode.readAllStandardOutput();
  const size_t plane = static_cast<size_t>(kFeedWidth) * kFeedHeight;
  const size_t decodedFrame = channels == 3 ? 3 * plane : plane * 3 / 2;
  std::vector<uint8_t> frames;
  for (size_t at = 0; at + decodedFrame <= static_cast<size_t>(raw.size()); at += decodedFrame) {
    const auto* p = reinterpret_cast<const uint8_t*>(raw.constData()) + at;
    for (size_t i = 0; i < plane; ++i) {
      if (channels == 1) {
        frames.push_back(p[i]);
      } else {
        frames.push_back(p[plane + i]);      // blue
        frames.push_back(p[i]);              // green
        frames.push_back(p[2 * plane + i]);  // red
      }
    }
  }
  return frames;
}

TEST(RecorderFeed, PackedFramesAreRecordedAsTheirSamples) {
  enum Packing { kPairs, kMsbString, kLsbString };
  const struct Case {
    const char* source;
    uint32_t kind;
    int bits;
    int pixelFormat;
    Packing packing;
  } cases[] = {
      {"Mono10Packed of a GigE Vision camera", kDataFormatPacked, 10, kPixelMono, kPairs},
      {"BayerRG12Packed of a GigE Vision camera", kDataFormatPacked, 12, kPixelBayer, kPairs},
      {"Mono10Packed of a USB3 Vision camera", kDataPackedLsb, 10, kPixelMono, kLsbString},
      {"Mono12Packed of a USB3 Vision camera", kDataPackedLsb, 12, kPixelMono, kLsbString},
      {"a board's packed transfer, 14 bits", kDataPackedMsb, 14, kPixelMono, kMsbString},
      {"a board's packed transfer, BGR 10 bits", kDataPackedMsb, 10, kPixelBgr, kMsbString},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const int channels = c.pixelFormat == kPixelBgr ? 3 : 1;
    const QString path = dir.filePath("packed.h264");
    ZunVideoX264 video;
    video.everyFrame = true;
    ASSERT_TRUE(video.startRecord(QFile::encodeName(path), kFeedWidth, kFeedHeight, c.pixelFormat,
                                  c.bits, 30));
    for (int f = 0; f < kFeedFrames; ++f) {
      const std::vector<uint16_t> samples = feedSamples(c.bits, channels, f);
      const std::vector<uint8_t> packed = c.packing == kPairs ? packPairs(samples, c.bits)
                                          : packBitString(samples, c.bits, c.packing == kMsbString);
      EXPECT_TRUE(video.pushFrame(packed.data(), static_cast<uint32_t>(packed.size()), c.kind))
          << "frame " << f;
    }
    for (int wait = 0; wait < 2000 && video.recorder().framesWritten() < kFeedFrames; ++wait)
      QThread::msleep(5);
    video.stopRecord();

    const std::vector<uint8_t> decoded = decodeFeed(path, channels);
    const size_t frameBytes = static_cast<size_t>(kFeedWidth) * kFeedHeight * channels;
    ASSERT_EQ(static_cast<size_t>(decoded.size()), frameBytes * kFeedFrames);
    double total = 0;
    int worst = 0;
    for (int f = 0; f < kFeedFrames; ++f) {
      const std::vector<uint16_t> samples = feedSamples(c.bits, channels, f);
      for (size_t i = 0; i < frameBytes; ++i) {
        const int expected = samples[i] >> (c.bits - 8);
        const int d = std::abs(decoded[f * frameBytes + i] - expected);
        total += d;
        worst = std::max(worst, d);
      }
    }
    // The encoder is lossy: close on average, never far off.
    EXPECT_LT(total / (frameBytes * kFeedFrames), 1.5);
    EXPECT_LT(worst, 16);
  }
}

}  // namespace
