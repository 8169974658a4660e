// Frames of cameras deeper than 8 bits (sim/host/deep_formats.sim), grabbed
// through the exports at the camera's data format: every sample is a
// little-endian 16-bit word (bit-packed, most significant bit first, with
// packed transfer) below 2^bits and equals the camera's pattern, and the
// frame numbers the cameras put into their frames follow each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "family_boards.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 1024;
constexpr size_t kFrames = 3;

// The cameras' patterns, sample k of a frame. Camera Link: the first four
// samples of every 1 MiB of the frame carry the frame counter, one byte
// each; the others are (k + block) mod 2^bits. CoaXPress and 10-GigE: the
// first eight samples carry the frame number, one byte each; the others are
// (7k + 13 (k >> 12) + 1) mod 2^bits.
enum class Pattern { CameraLink, Board };

struct DeepCase {
  const char* name;
  const char* boardNamePrefix;
  int portOffset;  // board index past the family's first
  int imageType, dataFormat, channels;
  Pattern pattern;
  bool packed = false;  // packed transfer: samples bit-packed, most significant bit first
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

const DeepCase kCases[] = {
    {"CameraLinkMono12", "CL PCIe Frame Grabber", 0, 0, 12, 1, Pattern::CameraLink},
    {"CameraLinkColour10", "CL PCIe Frame Grabber", 1, 1, 10, 3, Pattern::CameraLink},
    {"CoaXPressMono16", "CoaXPress Frame Grabber", 0, 0, 16, 1, Pattern::Board},
    {"CoaXPressMono12", "CoaXPress Frame Grabber", 1, 0, 12, 1, Pattern::Board},
    {"CoaXPressMono12Packed", "CoaXPress Frame Grabber", 1, 0, 12, 1, Pattern::Board, true},
    {"TenGigEVisionMono12", "10GigEVision Frame Grabber", 0, 0, 12, 1, Pattern::Board},
    {"TenGigEVisionMono12Packed", "10GigEVision Frame Grabber", 0, 0, 12, 1, Pattern::Board, true},
};

// The frame number a frame carries, from the low bytes of its first samples.
uint64_t FrameNumber(const std::vector<uint16_t>& s, Pattern p) {
  const int bytes = p == Pattern::CameraLink ? 4 : 8;
  uint64_t n = 0;
  for (int b = 0; b < bytes; ++b) n |= uint64_t{s[b]} << (8 * b);
  return n;
}

uint32_t Expected(uint64_t k, uint64_t number, Pattern p, int bits) {
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  if (p == Pattern::CameraLink) {
    const uint64_t block = 2 * k / (1u << 20), inBlock = k % (1u << 19);
    if (inBlock < 4) return static_cast<uint32_t>(number >> (8 * inBlock) & 0xFF);
    return static_cast<uint32_t>((k + block) & mask);
  }
  if (k < 8) return static_cast<uint32_t>(number >> (8 * k) & 0xFF);
  return static_cast<uint32_t>((7 * k + 13 * (k >> 12) + 1) & mask);
}

struct Grabbed {
  VORN_BOARD_HANDLE board = nullptr;
  size_t bytes = 0;
  unsigned packedBits = 0;  // 0: 16-bit words
  std::mutex mutex;
  std::vector<std::vector<uint16_t>> frames;
  static void OnFrame(void* context) {
    auto* g = static_cast<Grabbed*>(context);
    int index = -1;
    void* address = nullptr;
    std::vector<uint16_t> samples;
    if (VornGetInfo(g->board, 0x10000077u, &index) && VornGetBufferAddress(g->board, index, &address) && address) {
      const auto* b = static_cast<const uint8_t*>(address);
      if (const unsigned bits = g->packedBits) {
        // Bit-packed without gaps, most significant bit first.
        samples.resize(g->bytes * 8 / bits);
        for (size_t i = 0; i < samples.size(); ++i) {
          uint32_t v = 0;
          for (unsigned j = 0; j < bits; ++j) {
            const size_t bit = i * bits + j;
            v = v << 1 | (b[bit / 8] >> (7 - bit % 8) & 1u);
          }
          samples[i] = static_cast<uint16_t>(v);
        }
      } else {
        // Samples low byte first, as the buffers hold 16-bit samples.
        samples.resize(g->bytes / 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
      }
    }
    std::lock_guard l(g->mutex);
    if (g->frames.size() < kFrames) g->frames.push_back(std::move(samples));
  }
};

class DeepSamples : public ::testing::TestWithParam<DeepCase> {
 protected:
  static void SetUpTestSuite() {
    setenv("VORN_SIM_FILE", VORN_DEEP_SIM_FILE, 1);  // before the first board access
    // Board locks and the boards' stored default configurations of this
    // process alone: a case running beside it must not hand it its settings.
    for (const char* folder : {"VORN_RUNTIME_DIR", "VORN_DATA_DIR"}) {
      const char* base = getenv(folder);
      setenv(folder, (std::string(base ? base : "/tmp") + "/deep-" + std::to_string(getpid())).c_str(), 1);
    }
  }
};

TEST_P(DeepSamples, SamplesStayWithinTheDepthAndFollowTheCamerasPattern) {
  const DeepCase& c = GetParam();
  const int first = familyboards::IndexOf(c.boardNamePrefix);
  ASSERT_GE(first, 0);
  VORN_BOARD_HANDLE h = VornOpen(VORN_BOARD_TYPE_OPENABLE, static_cast<unsigned>(first + c.portOffset));
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  const std::pair<unsigned, int> settings[] = {{VRN_IMAGE_TYPE, c.imageType},   {VRN_DATA_FORMAT, c.dataFormat},
                                               {VRN_IMAGE_WIDTH, kWidth},       {VRN_IMAGE_HEIGHT, kHeight},
                                               {VRN_FRAME_BUFFER_COUNT, 4}};
  for (auto [id, value] : settings) ASSERT_TRUE(VornSetInfo(h, id, value)) << std::hex << id;
  if (c.pattern == Pattern::Board) {
    ASSERT_TRUE(VornSetInfo(h, VRN_CXP_DATA_PACKED_TRANSFER, c.packed ? 1 : 0));
  }
  Grabbed grabbed;
  grabbed.board = h;
  const size_t samples = size_t{kWidth} * kHeight * c.channels;
  grabbed.bytes = c.packed ? samples * c.dataFormat / 8 : samples * 2;
  grabbed.packedBits = c.packed ? static_cast<unsigned>(c.dataFormat) : 0;
  ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_FRAME_READY, Grabbed::OnFrame, &grabbed));
  ASSERT_TRUE(VornStartGrab(h, 0));
  const bool all = familyboards::WaitUntil(
      [&] {
        std::lock_guard l(grabbed.mutex);
        return grabbed.frames.size() >= kFrames;
      },
      20000);
  EXPECT_TRUE(VornClose(h));
  ASSERT_TRUE(all);
  std::lock_guard l(grabbed.mutex);
  uint64_t previous = 0;
  for (size_t f = 0; f < grabbed.frames.size(); ++f) {
    const std::vector<uint16_t>& s = grabbed.frames[f];
    ASSERT_EQ(s.size(), samples) << "frame " << f;
    const uint64_t number = FrameNumber(s, c.pattern);
    if (f) {
      EXPECT_EQ(number, previous + 1) << "frame " << f;
    }
    previous = number;
    size_t wrong = 0, first_wrong = 0;
    uint32_t highest = 0;
    for (size_t k = 0; k < s.size(); ++k) {
      highest = std::max<uint32_t>(highest, s[k]);
      if (s[k] != Expected(k, number, c.pattern, c.dataFormat) && wrong++ == 0) first_wrong = k;
    }
    EXPECT_LT(highest, 1u << c.dataFormat) << "frame " << f;
    EXPECT_EQ(wrong, 0u) << "frame " << f << ", first at sample " << first_wrong << ": " << s[first_wrong]
                         << " for " << Expected(first_wrong, number, c.pattern, c.dataFormat);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeepSamples, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

}  // namespace
