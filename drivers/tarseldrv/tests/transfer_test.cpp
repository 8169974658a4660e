// Frames from the simulated camera through the DMA ring into the program's
// locked buffers: content, order, the free-space rule and lost frames.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "tarsel_test_util.h"
#include "tarseldrv/tarseldrv.h"

using namespace tarseltest;

namespace {

constexpr uint32_t kWidth = 2560, kHeight = 4096;  // 10 MiB frames
constexpr uint32_t kFrame = kWidth * kHeight;

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { BoardPaths(); }  // starts the host
  void TearDown() override {
    stream_.reset();
    if (board_) sim::host::DeviceHost::Instance().RemoveBoard(board_);
  }
  void AddBoard(double fps) {
    sim::host::BoardSpec desc{"cl", {{"ports", "1"}, {"width", std::to_string(kWidth)},
                                     {"height", std::to_string(kHeight)}, {"fps", std::to_string(fps)}}};
    board_ = static_cast<sim::cl::Board*>(sim::host::DeviceHost::Instance().AddBoard(desc));
    ASSERT_NE(board_, nullptr);
    stream_ = std::make_unique<Channel>(BoardPaths().back() + ZUN_CL_STREAM_PORT_0);
    ASSERT_TRUE(stream_->valid());
    Channel& s = *stream_;
    ASSERT_EQ(s.Item(ZUN_ITEM_CURRENT_VERSION), ZUNTARSEL_DRIVER_VERSION);
    ASSERT_TRUE(s.SetItem(ZUN_ITEM_REGISTER_DELAY, 2));
    ASSERT_TRUE(s.SetItem(ZUN_ITEM_FRAME_SIZE, kFrame));
    ASSERT_TRUE(s.SetItem(ZUN_ITEM_LINE_SIZE, kWidth));
    ASSERT_EQ(s.ProgramBlocks(1), 256u);
  }
  void Lock(uint32_t interleave) {
    for (auto& b : buffers_) b.assign(kFrame, 0);
    for (int i = 0; i < 2; ++i) addresses_[i] = reinterpret_cast<uintptr_t>(buffers_[i].data());
    ZUN_USER_BUFFER_DESC d{kWidth, kHeight, interleave, 2, reinterpret_cast<uintptr_t>(addresses_)};
    ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).ok);
  }
  bool Start() { return stream_->Ioctl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0).ok; }
  // Waits until the frame at the read position is complete in the ring.
  bool WaitFrame(uint32_t timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      ZUN_FRAME_QUERY q{static_cast<uint32_t>(stream_->Item(ZUN_ITEM_READ_FRAME_ID)), 0};
      stream_->Ioctl(IOCTL_ZUNTARSEL_QUERY_STATE, &q, 8, &q, 8);
      if ((q.Result >> 31) && (q.Result & 0x1FFFFFFF) == kFrame) return true;
      Sleep(1);
    }
    return false;
  }
  Result Copy(uint32_t buffer, uint32_t count = kFrame) {
    ZUN_COPY_REQUEST c{buffer, 0, count};
    return stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &c, sizeof c, nullptr, 0);
  }
  // The frame counter of a copied frame, and whether its content is the
  // pattern of that frame with rows spread over `interleave` sections.
  static uint32_t Counter(const std::vector<uint8_t>& b) {
    uint32_t n;
    std::memcpy(&n, b.data(), 4);
    return n;
  }
  static bool Matches(const std::vector<uint8_t>& b, uint32_t interleave) {
    uint32_t n = Counter(b);
    std::vector<uint8_t> row(kWidth);
    for (uint32_t r = 0; r < kHeight; ++r) {
      for (uint32_t x = 0; x < kWidth; ++x) row[x] = sim::cl::PatternByte(n, uint64_t{r} * kWidth + x);
      uint64_t dest = uint64_t{r % interleave} * (kHeight / interleave) * kWidth + uint64_t{r / interleave} * kWidth;
      if (std::memcmp(b.data() + dest, row.data(), kWidth) != 0) return false;
    }
    return true;
  }

  sim::cl::Board* board_ = nullptr;
  std::unique_ptr<Channel> stream_;
  std::vector<uint8_t> buffers_[2];
  uint64_t addresses_[2] = {};
};

class LightCountTest : public TransferTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LightCountTest, FramesArriveByteExactAndInOrder) {
  const uint32_t lights = GetParam();
  // The ring holds about 25 frames: at 10 fps the checks below keep up even on
  // a loaded machine, so the ring never fills.
  constexpr double kFps = 10;
  AddBoard(kFps);
  Lock(lights);
  ASSERT_TRUE(Start());
  uint32_t previous = 0;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(WaitFrame()) << i;
    auto& b = buffers_[i % 2];
    Result r = Copy(i % 2);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.returned, 12u);
    EXPECT_EQ(stream_->ReadRegister(1, 0x08), 9u) << "free space left: resume";
    EXPECT_TRUE(Matches(b, lights)) << "frame " << Counter(b);
    if (i > 0) {
      EXPECT_EQ(Counter(b), previous + 1) << "no frame lost while the program keeps up";
    }
    previous = Counter(b);
  }
  ZUN_FRAME_INFO fi{};
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_GET_FRAME_INFO, nullptr, 0, &fi, sizeof fi).ok);
  EXPECT_EQ(fi.LastHeader.Valid, ZUN_BLOCK_VALID);
  EXPECT_EQ(fi.LastHeader.Trig & ZUN_TRIG_LAST_BLOCK, ZUN_TRIG_LAST_BLOCK);
  EXPECT_EQ(fi.LastHeader.Trig >> 16, previous & 0xFFFF);
  EXPECT_EQ(stream_->Item(ZUN_ITEM_TRAILER_WORD4), static_cast<uint32_t>(88000000 / kFps)) << "frame period in 88 MHz ticks";
  EXPECT_EQ(stream_->Item(ZUN_ITEM_MISSED_TRANSFERS), 0u);
  EXPECT_GE(stream_->Item(2), 4u) << "source 2 counted each frame";
  EXPECT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0).ok);
  EXPECT_EQ(stream_->ReadRegister(1, 0x34), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lights, LightCountTest, ::testing::Values(1u, 2u));

TEST_F(TransferTest, SlowProgramPausesTheRingAndCountsLostFrames) {
  AddBoard(200);
  Lock(1);
  ASSERT_TRUE(Start());
  // The ring holds about 25 frames; the camera keeps going while nobody copies.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (board_->FramesLost(0) < 3 && std::chrono::steady_clock::now() < end) Sleep(5);
  ASSERT_GE(board_->FramesLost(0), 3u);
  EXPECT_EQ(stream_->ReadRegister(1, 0x08), 12u) << "the ring filled: paused";
  EXPECT_GE(stream_->Item(ZUN_ITEM_PAUSE_COUNT), 1u);

  // Drain the ring: copying frees room and resumes; the frames the camera
  // produced meanwhile show as a gap in the counters, reported as missed
  // transfers in the header of the first frame after it.
  uint32_t last = 0, gaps = 0, missed = 0;
  for (int copied = 0; copied < 40 && WaitFrame(500); ++copied) {
    ASSERT_TRUE(Copy(copied % 2).ok);
    uint32_t n = Counter(buffers_[copied % 2]);
    if (copied > 0 && n != last + 1) {
      EXPECT_GT(n, last) << "order kept across the pause";
      ++gaps;
      missed = std::max<uint32_t>(missed, static_cast<uint32_t>(stream_->Item(ZUN_ITEM_MISSED_TRANSFERS)));
    }
    last = n;
  }
  EXPECT_EQ(stream_->ReadRegister(1, 0x08), 9u) << "resumed";
  EXPECT_GE(gaps, 1u);
  EXPECT_GE(missed, 1u);
  EXPECT_TRUE(Matches(buffers_[0], 1));
}

// With the interrupt off the driver never moves its write position, as when
// the camera wrapped the ring round to the read position before the driver
// looked: a block with data there means a full ring, not an empty one.
TEST_F(TransferTest, BytesWaitingCountsARingFilledUpToTheReadPosition) {
  AddBoard(400);
  Lock(1);
  ASSERT_TRUE(stream_->WriteRegister(1, 0x110, 0));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(board_->WaitFrames(0, 25, 20000));  // 25 frames of 10 blocks: the ring is full
  board_->SetStalled(true);
  EXPECT_EQ(stream_->Item(ZUN_ITEM_BYTES_WAITING), 25u * kFrame);
  ZUN_FRAME_QUERY q{static_cast<uint32_t>(stream_->Item(ZUN_ITEM_READ_FRAME_ID)), 0};
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_QUERY_STATE, &q, 8, &q, 8).ok);
  EXPECT_EQ(q.Result, kFrame | 0x80000000u) << "the first frame is complete";
  ASSERT_TRUE(Copy(0).ok);
  EXPECT_TRUE(Matches(buffers_[0], 1));
  EXPECT_EQ(Counter(buffers_[0]), 0u);
}

TEST_F(TransferTest, CopyStopsAtTheDataThereIsAndAtTheBuffer) {
  AddBoard(1);  // a frame a second: the stall comes long before the second
  Lock(1);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitFrame());
  board_->SetStalled(true);
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0).ok);
  ASSERT_EQ(board_->FramesProduced(0), 1u) << "exactly one frame in the ring";
  // A copy that starts at the last line can only fill that line.
  ZUN_COPY_REQUEST c{0, kHeight - 1, kFrame};
  Result r = stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &c, sizeof c, nullptr, 0);
  EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER);
  const uint8_t* line = buffers_[0].data() + uint64_t{kHeight - 1} * kWidth;
  uint32_t n;
  std::memcpy(&n, line, 4);
  for (uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(line[x], sim::cl::PatternByte(n, x)) << x;
  EXPECT_TRUE(std::all_of(buffers_[0].begin(), buffers_[0].end() - kWidth, [](uint8_t v) { return v == 0; }))
      << "nothing written before the starting line";
  // Ask for more than the ring holds: what is there is copied, then it fails.
  ZUN_COPY_REQUEST rest{1, 0, kFrame};
  Result r2 = stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &rest, sizeof rest, nullptr, 0);
  EXPECT_FALSE(r2.ok);
  EXPECT_EQ(r2.error, ERROR_INVALID_PARAMETER);
  ZUN_COPY_REQUEST none{0, 0, 0};
  EXPECT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &none, sizeof none, nullptr, 0).ok)
      << "a copy of 0 bytes applies only the resume rule";
  ZUN_COPY_REQUEST beyond{2, 0, 16};
  EXPECT_EQ(stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &beyond, sizeof beyond, nullptr, 0).error,
            ERROR_NOT_LOCKED);
}

// A board whose host memory holds fewer ring blocks than the driver asks
// for, on a device of its own: 1 MiB frames, one a block.
class ShortRingTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBlock = sim::cl::kBlockData + sim::cl::kBlockHeader;
  void SetUp() override {
    sim::cl::BoardConfig config;
    config.camera[0].fps = 1000;
    board_ = std::make_unique<sim::cl::Board>(config);
    ASSERT_EQ(tarseldrv::DriverEntry(&driver_), kernel::STATUS_SUCCESS);
  }
  void TearDown() override {
    stream_.reset();
    driver_.reset();
    board_.reset();
  }
  // Room for the auxiliary buffer and `blocks` ring blocks.
  void Limit(uint32_t blocks) { board_->Dma().LimitCommonBuffers(uint64_t{blocks + 1} * kBlock); }
  void Open() {
    stream_ = std::make_unique<Channel>(driver_->Devices().back()->InterfacePaths().at(0) + ZUN_CL_STREAM_PORT_0);
    ASSERT_TRUE(stream_->valid());
    ASSERT_EQ(stream_->Item(ZUN_ITEM_CURRENT_VERSION), ZUNTARSEL_DRIVER_VERSION);
    ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_REGISTER_DELAY, 2));
    ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_FRAME_SIZE, sim::cl::kBlockData));
  }

  std::unique_ptr<sim::cl::Board> board_;
  std::unique_ptr<kernel::Driver> driver_;
  std::unique_ptr<Channel> stream_;
};

TEST_F(ShortRingTest, AFailedStartKeepsNoShortRingAndACopyReadsTheRingOnce) {
  Limit(20);
  EXPECT_EQ(driver_->AddDevice(*board_), kernel::STATUS_INSUFFICIENT_RESOURCES) << "fewer than 32 ring blocks";
  Limit(40);
  ASSERT_EQ(driver_->Devices().back()->Start(), kernel::STATUS_SUCCESS);
  Open();
  ASSERT_EQ(stream_->ProgramBlocks(1), 40u) << "the ring is built anew, not taken over from the failed start";

  // Forty frames fill the ring with the interrupt off (no pause); then a copy
  // of more than the ring holds gets each block once and fails.
  constexpr uint32_t kBlocks = 40, kWant = (kBlocks + 1) * sim::cl::kBlockData;
  std::vector<uint8_t> buffer(kWant, 0);
  uint64_t address = reinterpret_cast<uintptr_t>(buffer.data());
  ZUN_USER_BUFFER_DESC d{1024, kWant / 1024, 1, 1, reinterpret_cast<uintptr_t>(&address)};
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).ok);
  ASSERT_TRUE(stream_->WriteRegister(1, 0x110, 0));
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0).ok);
  ASSERT_TRUE(board_->WaitFrames(0, kBlocks, 20000)) << "a frame in every block";
  board_->SetStalled(true);
  ZUN_COPY_REQUEST c{0, 0, kWant};
  Result r = stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &c, sizeof c, nullptr, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER);
  for (uint32_t i = 0; i < kBlocks; ++i)
    EXPECT_EQ(sim::cl::CheckFrame(buffer.data() + uint64_t{i} * sim::cl::kBlockData, sim::cl::kBlockData), i) << i;
  EXPECT_TRUE(std::all_of(buffer.end() - sim::cl::kBlockData, buffer.end(), [](uint8_t v) { return v == 0; }))
      << "nothing after the ring's data";
  EXPECT_EQ(stream_->Item(ZUN_ITEM_BYTES_WAITING), 0u);
}

}  // namespace
