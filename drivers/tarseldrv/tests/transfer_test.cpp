// Frames from the simulated camera through the DMA ring into the program's
// locked buffers: content, order, the free-space rule and lost frames.
#include <sys/mman.h>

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
  ASSERT_TRUE(stream_->WriteRegister(1, 0x08, 12));
  EXPECT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &none, sizeof none, nullptr, 0).ok)
      << "a copy of 0 bytes applies only the resume rule";
  EXPECT_EQ(stream_->ReadRegister(1, 0x08), 9u) << "the ring is empty: resumed";
  ZUN_COPY_REQUEST beyond{2, 0, 16};
  EXPECT_EQ(stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &beyond, sizeof beyond, nullptr, 0).error,
            ERROR_NOT_LOCKED);
}

// A board on a device of its own, whose host memory may hold fewer ring
// blocks than the driver asks for; its camera sends lines of 1024 bytes, so
// a frame of 1024 lines fills one block.
class ShortRingTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBlock = sim::cl::kBlockData + sim::cl::kBlockHeader;
  static constexpr uint32_t kLine = 1024;
  void TearDown() override {
    stream_.reset();
    driver_.reset();
    board_.reset();
  }
  void MakeBoard(uint32_t lines = 1024, double fps = 1000) {
    sim::cl::BoardConfig config;
    config.camera[0].width = kLine;
    config.camera[0].height = lines;
    config.camera[0].fps = fps;
    config.location = "PCI bus 77, device 0, function 0";  // not one of the host's boards
    board_ = std::make_unique<sim::cl::Board>(config);
    ASSERT_EQ(tarseldrv::DriverEntry(&driver_), kernel::STATUS_SUCCESS);
  }
  // Room for the auxiliary buffer and `blocks` ring blocks.
  void Limit(uint32_t blocks) { board_->Dma().LimitCommonBuffers(uint64_t{blocks + 1} * kBlock); }
  void Open(uint32_t lines = 1024) {
    stream_ = std::make_unique<Channel>(driver_->Devices().back()->InterfacePaths().at(0) + ZUN_CL_STREAM_PORT_0);
    ASSERT_TRUE(stream_->valid());
    ASSERT_EQ(stream_->Item(ZUN_ITEM_CURRENT_VERSION), ZUNTARSEL_DRIVER_VERSION);
    ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_REGISTER_DELAY, 2));
    ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_FRAME_SIZE, uint64_t{lines} * kLine));
  }
  // A started device of 40 blocks (or `blocks`); with the interrupt off
  // nothing pauses.
  void Ready(uint32_t lines = 1024, double fps = 1000, bool interrupt = false, uint32_t blocks = 40) {
    MakeBoard(lines, fps);
    Limit(blocks);
    ASSERT_EQ(driver_->AddDevice(*board_), kernel::STATUS_SUCCESS);
    Open(lines);
    ASSERT_EQ(stream_->ProgramBlocks(1), blocks);
    if (!interrupt) {
      ASSERT_TRUE(stream_->WriteRegister(1, 0x110, 0));
    }
  }
  // Locks one buffer of `lines` lines (at `address`, else its own).
  void Lock(uint64_t lineSize, uint64_t lines, uint8_t* address = nullptr) {
    if (!address) {
      buffer_.assign(lineSize * lines, 0);
      address = buffer_.data();
    }
    address_ = reinterpret_cast<uintptr_t>(address);
    ZUN_USER_BUFFER_DESC d{static_cast<uint32_t>(lineSize), static_cast<uint32_t>(lines), 1, 1,
                           reinterpret_cast<uintptr_t>(&address_)};
    ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &d, sizeof d, nullptr, 0).ok);
  }
  bool Start() { return stream_->Ioctl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0).ok; }
  Result Copy(uint32_t position, uint32_t count) {
    ZUN_COPY_REQUEST c{0, position, count};
    return stream_->Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &c, sizeof c, nullptr, 0);
  }
  // Until the driver counted `count` events of interrupt source `source`.
  bool Counted(uint32_t source, uint32_t count) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < end && stream_->Item(source) < count;)
      Sleep(1);
    return stream_->Item(source) >= count;
  }
  // Frames produced, then the camera stopped.
  void Frames(uint64_t n) {
    ASSERT_TRUE(board_->WaitFrames(0, n, 20000));
    board_->SetStalled(true);
  }

  std::unique_ptr<sim::cl::Board> board_;
  std::unique_ptr<kernel::Driver> driver_;
  std::unique_ptr<Channel> stream_;
  std::vector<uint8_t> buffer_;
  uint64_t address_ = 0;
};

TEST_F(ShortRingTest, AFailedStartKeepsNoShortRingAndACopyReadsTheRingOnce) {
  MakeBoard();
  Limit(20);
  EXPECT_EQ(driver_->AddDevice(*board_), kernel::STATUS_INSUFFICIENT_RESOURCES) << "fewer than 32 ring blocks";
  Limit(40);
  ASSERT_EQ(driver_->Devices().back()->Start(), kernel::STATUS_SUCCESS);
  Open();
  ASSERT_EQ(stream_->ProgramBlocks(1), 40u) << "the ring is built anew, not taken over from the failed start";

  // Forty frames fill the ring with the interrupt off (no pause); then a copy
  // of more than the ring holds gets each block once and fails.
  constexpr uint32_t kBlocks = 40, kWant = (kBlocks + 1) * sim::cl::kBlockData;
  Lock(kLine, kWant / kLine);
  ASSERT_TRUE(stream_->WriteRegister(1, 0x110, 0));
  ASSERT_TRUE(Start());
  Frames(kBlocks);  // a frame in every block
  Result r = Copy(0, kWant);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER);
  for (uint32_t i = 0; i < kBlocks; ++i)
    EXPECT_EQ(sim::cl::CheckFrame(buffer_.data() + uint64_t{i} * sim::cl::kBlockData, sim::cl::kBlockData), i) << i;
  EXPECT_TRUE(std::all_of(buffer_.end() - sim::cl::kBlockData, buffer_.end(), [](uint8_t v) { return v == 0; }))
      << "nothing after the ring's data";
  EXPECT_EQ(stream_->Item(ZUN_ITEM_BYTES_WAITING), 0u);
}

// The missed-transfer count (item 26) is the one of the last block counted;
// a frame behind it that reports misses still signals event 32, once.
TEST_F(ShortRingTest, BytesWaitingTakesTheMissedTransfersOfTheLastBlock) {
  Ready();
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  struct Close {
    HANDLE h;
    ~Close() { CloseHandle(h); }
  } close{e};
  ZUN_EVENT_REGISTRATION rec{ZUN_EVENT_DATA, e};
  ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_REGISTER_EVENT, &rec, sizeof rec, nullptr, 0).ok);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(board_->WaitFrames(0, 1, 20000));
  board_->InjectMissedTransfers(0, 5);  // the next frame reports 5
  // That is the frame being made now or the one after it; the next is clean.
  Frames(board_->FramesProduced(0) + 3);
  ASSERT_EQ(stream_->Item(ZUN_ITEM_BYTES_WAITING), board_->FramesProduced(0) * sim::cl::kBlockData);
  EXPECT_EQ(stream_->Item(ZUN_ITEM_MISSED_TRANSFERS), 0u) << "the last frame missed nothing";
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0) << "the frame that missed 5 is announced";
  stream_->Item(ZUN_ITEM_BYTES_WAITING);
  EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "and only once";
}

// With drop-rest set, a copy skips what is left of its frame (item 23);
// without it the dropped count is 0 again.
TEST_F(ShortRingTest, DropRestSkipsTheRestOfTheFrame) {
  Ready(3072);  // frames of three blocks
  Lock(kLine, 1024);
  ASSERT_TRUE(Start());
  Frames(2);
  ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_DROP_REST, 1));
  ASSERT_TRUE(Copy(0, sim::cl::kBlockData).ok);
  EXPECT_EQ(stream_->Item(ZUN_ITEM_DROPPED_BYTES), 2u * sim::cl::kBlockData);
  ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_DROP_REST, 0));
  ASSERT_TRUE(Copy(0, sim::cl::kBlockData).ok);
  uint32_t counter;
  std::memcpy(&counter, buffer_.data(), 4);
  EXPECT_EQ(counter, 1u) << "the copy after the drop starts the next frame";
  EXPECT_EQ(stream_->Item(ZUN_ITEM_DROPPED_BYTES), 0u);
}

// The first frame period (item 19) is left at 0; the second gives one.
TEST_F(ShortRingTest, FramePeriodStartsWithTheSecondFrame) {
  Ready(1024, 5, true);  // 200 ms between frames: the checks run between them
  ASSERT_TRUE(Start());
  ASSERT_TRUE(board_->WaitFrames(0, 1, 20000));
  ASSERT_TRUE(Counted(2, 1));
  if (stream_->Item(2) == 1) {
    EXPECT_EQ(stream_->Item(ZUN_ITEM_FRAME_PERIOD), 0u);
  }
  ASSERT_TRUE(Counted(2, 2));
  EXPECT_NE(stream_->Item(ZUN_ITEM_FRAME_PERIOD), 0u);
}

// A 10 MiB frame gives source 3 the quota modulus 2 and index 1: it checks
// the free space only when its count is odd. After two frames 20 MiB of the
// 40 are free, less than the frame and the 16 MiB margin, and nothing pauses
// (frames above 4 MiB leave source 2 out, and source 1 wants 17 MiB); after
// the third the check comes and the ring pauses.
TEST_F(ShortRingTest, SourceThreeChecksTheSpaceOnOddCountsForA10MiBFrame) {
  Ready(10240, 5, true);  // 200 ms between frames: the checks run between them
  ASSERT_TRUE(Start());
  ASSERT_TRUE(board_->WaitFrames(0, 2, 20000));
  board_->SetStalled(true);
  ASSERT_EQ(board_->FramesProduced(0), 2u);
  ASSERT_TRUE(Counted(3, 2));
  EXPECT_EQ(stream_->ReadRegister(1, 0x08), 9u) << "an even count does not look at the space";
  EXPECT_EQ(stream_->Item(ZUN_ITEM_PAUSE_COUNT), 0u);
  board_->SetStalled(false);
  ASSERT_TRUE(Counted(3, 3));
  EXPECT_EQ(stream_->ReadRegister(1, 0x08), 12u);
  EXPECT_GE(stream_->Item(ZUN_ITEM_PAUSE_COUNT), 1u);
}

// One camera frame of 12 blocks leaves 20 MiB of a 32-block ring free; the
// frame size the program sets decides which source pauses. At exactly 4 MiB
// source 2 pauses (4 + 16 MiB reach the free space) and source 3, whose quota
// modulus is 0 there, does not: one pause. Just above 4 MiB source 2 leaves
// it to source 3 (modulus 1), which pauses once. Source 1 wants 17 MiB: never.
TEST_F(ShortRingTest, SourceThreeNeverPausesForAFrameOfExactly4MiB) {
  struct Case {
    uint32_t frameSize;
    uint32_t pauses;
  };
  for (const Case& k : {Case{4 << 20, 1}, Case{(4 << 20) + 4096, 1}}) {
    SCOPED_TRACE(k.frameSize);
    Ready(12 * 1024, 4, true, 32);  // 250 ms between frames: one frame before the stall
    ASSERT_TRUE(stream_->SetItem(ZUN_ITEM_FRAME_SIZE, k.frameSize));
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    struct Close {
      HANDLE h;
      ~Close() { CloseHandle(h); }
    } close{e};
    ZUN_EVENT_REGISTRATION rec{3, e};
    ASSERT_TRUE(stream_->Ioctl(IOCTL_ZUNTARSEL_REGISTER_EVENT, &rec, sizeof rec, nullptr, 0).ok);
    ASSERT_TRUE(Start());
    Frames(1);
    ASSERT_EQ(board_->FramesProduced(0), 1u);
    // Event 3 is signalled once source 3's handler has run, after source 2's.
    ASSERT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(stream_->Item(3), 1u);
    EXPECT_EQ(stream_->ReadRegister(1, 0x08), 12u);
    EXPECT_EQ(stream_->Item(ZUN_ITEM_PAUSE_COUNT), k.pauses);
    TearDown();
  }
}

// A buffer of more than 0xFFFFF000 bytes is locked as two chunks, the last
// taking the odd byte; a copy that ends at the buffer's end reaches it.
TEST_F(ShortRingTest, ABufferAbove4GiBIsLockedInChunks) {
  constexpr uint64_t kSide = 65537, kSize = kSide * kSide;  // odd: two chunks, a remainder of 1
  void* memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  struct Unmap {
    void* p;
    ~Unmap() { munmap(p, kSize); }
  } unmap{memory};
  auto* bytes = static_cast<uint8_t*>(memory);
  Ready();
  Lock(kSide, kSide, bytes);
  ASSERT_TRUE(Start());
  Frames(2);
  // The last 16 lines: frame 0 whole, then 16 bytes of frame 1.
  constexpr uint32_t kTail = 16 * kSide;
  ASSERT_TRUE(Copy(kSide - 16, kTail).ok);
  const uint8_t* at = bytes + kSize - kTail;
  EXPECT_EQ(sim::cl::CheckFrame(at, sim::cl::kBlockData), 0);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(at[sim::cl::kBlockData + i], sim::cl::PatternByte(1, i)) << i;
}

}  // namespace
