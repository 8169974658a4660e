#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "GrabcoreParams.h"
#include "cxp_internal.h"
#include "ZunBoardNLGPCIe.h"
#include "nlg_env.h"

using namespace zun_nlg;
using namespace nlgtest;

namespace {
VORN_OPEN_INFO Master(uint32_t m) {
  VORN_OPEN_INFO info{};
  info.words[1] = m;
  return info;
}

// An open board on one link with a small 8-bit image.
struct OpenBoard {
  explicit OpenBoard(uint32_t master, Board b = kGrab) {
    EXPECT_EQ(board.Open(2, b, Master(master)), VORN_STATUS_SUCCESS);
    board.SetInfo(VRN_IMAGE_TYPE, 0);
    board.SetInfo(VRN_DATA_FORMAT, 8);
    board.SetInfo(VRN_IMAGE_WIDTH, 256);
    board.SetInfo(VRN_IMAGE_HEIGHT, 128);
  }
  bool published = (Host(), true);  // before the board's device layer enumerates
  ZunBoardNLGPCIe board;
  uint32_t B() const { return 0x100000 * (board.Master() + 1); }
};

void Count(void* c) { ++*static_cast<std::atomic<int>*>(c); }
void Ignore(void*) {}
}  // namespace

TEST(NlgBoard, OpenBindsTheLinkAndReadsTheBoardIdentity) {
  struct Row {
    Board board;
    uint32_t master;
    uint32_t fpgaVersion;  // the board's 0x1234, converted unless the firmware word is invalid
  } rows[] = {{kGrab, 2, 0x120304}, {kInvalidFirmware, 0, 0x1234}};
  for (const Row& r : rows) {
    Host();
    ZunBoardNLGPCIe board;
    board.SetFamilyOffset(3);
    ASSERT_EQ(board.Open(2, r.board, Master(r.master)), VORN_STATUS_SUCCESS);
    EXPECT_EQ(board.Name(), "KWB-" + std::to_string(3 + r.board) + "-" + std::to_string(r.master));
    EXPECT_EQ(board.BoardIndex(), static_cast<int>(3 + r.board));
    EXPECT_EQ(board.CameraId(), static_cast<int32_t>(r.master));
    EXPECT_EQ(Sim(r.board).LastWrite(0x100000 * r.master + 0x100060), r.master);
    EXPECT_EQ(Sim(r.board).LastWrite(0x100000 * r.master + 0x1000B0), 0x45u);
    int v = 0;
    EXPECT_EQ(board.GetInfo(VRN_FPGA_VERSION, &v), 1);
    EXPECT_EQ(static_cast<uint32_t>(v), r.fpgaVersion);
    EXPECT_EQ(board.GetInfo(VRN_FPGA_SERIAL_NUMBER, &v), 1);
    EXPECT_EQ(static_cast<uint32_t>(v), sim::NlgBoardConfig{}.serial[0]);
    EXPECT_EQ(board.GetInfo(0x20000019, &v), 1);
    EXPECT_EQ(static_cast<uint32_t>(v), sim::NlgBoardConfig{}.serial[1]);
    EXPECT_EQ(board.GetInfo(0x20000003, &v), 1);
    EXPECT_EQ(v, 0);  // link state 0x1082
    EXPECT_EQ(board.Close(), 1);
    EXPECT_EQ(Sim(r.board).LastWrite(0x100000 * r.master + 0x1000B0), 0u);
    EXPECT_EQ(board.Close(), 1);
    EXPECT_EQ(board.BoardType(), -1);
  }
}

// An open that fails after its channel was opened releases the channel: the
// next holder can open it.
TEST(NlgBoard, FailedOpenReleasesWhatItCreated) {
  Host();
  Sim(kFault).SetReadFault(0x88, true);
  {
    ZunBoardNLGPCIe board;
    EXPECT_EQ(board.Open(2, kFault, Master(1)), VORN_STATUS_FAILURE);
    ZunNLGBoard other;
    EXPECT_EQ(other.Open(kFault, 1), VORN_STATUS_SUCCESS);
    other.Close();
    Sim(kFault).SetReadFault(0x88, false);
    EXPECT_EQ(board.Open(2, kFault, Master(1)), VORN_STATUS_SUCCESS);  // the same object opens again
  }
  ZunBoardNLGPCIe board;
  EXPECT_EQ(board.Open(2, kFault, Master(4)), VORN_STATUS_INVALID_ARGUMENT);
}

// The machine-wide set-up lock is created at open: where it cannot be (its
// folder is a file), the open fails with 41 and the same object opens once
// it can.
TEST(NlgBoard, ASetUpLockThatCannotBeCreatedFailsTheOpen) {
  Host();
  const std::string runtime = std::getenv("VORN_RUNTIME_DIR");
  const std::string blocked = runtime + "/not-a-folder";
  std::ofstream(blocked) << "x";
  ZunBoardNLGPCIe board;
  setenv("VORN_RUNTIME_DIR", blocked.c_str(), 1);
  EXPECT_EQ(board.Open(2, kGrab, Master(2)), VORN_STATUS_THREAD_FAILED);
  setenv("VORN_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(board.Open(2, kGrab, Master(2)), VORN_STATUS_SUCCESS);
}

TEST(NlgBoard, ParameterRules) {
  OpenBoard o(0);
  auto& b = o.board;
  struct Step {
    unsigned id;
    int value;
    int status;
  } steps[] = {
      {VRN_IMAGE_WIDTH, 100, 4},  // not a multiple of 8
      {VRN_IMAGE_WIDTH, 1000, 1},
      {VRN_IMAGE_WIDTH, 1024, 1},
      {VRN_MULTIPLE_LIGHT_COUNT, 0, 4},
      {VRN_MULTIPLE_LIGHT_COUNT, 2, 1},
      {VRN_IMAGE_WIDTH, 1000, 4},  // with two lights a multiple of 64
      {VRN_IMAGE_HEIGHT, 127, 4},  // a multiple of the light count
      {VRN_CXP_DATA_PACKED_TRANSFER, 1, 4},
      {VRN_MULTIPLE_LIGHT_COUNT, 1, 1},
      {VRN_CXP_DATA_PACKED_TRANSFER, 1, 1},
      {VRN_MULTIPLE_LIGHT_COUNT, 2, 4},
      {VRN_CXP_DATA_PACKED_TRANSFER, 0, 1},
      {VRN_SCAN_TYPE, 2, 4},
      {VRN_BAYER_PATTERN, 5, 4},
      {VRN_BAYER_PATTERN, 4, 1},
      {VRN_DATA_FORMAT, 9, 4},
      {VRN_IMAGE_TYPE, 6, 4},
      {0x1000000C, 3, 4},
      {0x1000000D, 2, 4},
      {0x1000000E, 1, 1},
      {VRN_BUFFER_BITS_PER_PIXEL, 8, 39},
      {VRN_FRAME_SIZE, 1, 39},
      {VRN_CXP_TEMPERATURE, 1, 39},
      {0x10000008, 1, 45},
      {VRN_TAP_NUMBER, 1, 45},
  };
  for (const Step& s : steps) EXPECT_EQ(b.SetInfo(s.id, s.value), s.status) << std::hex << s.id << " " << s.value;
  int v = 0;
  EXPECT_EQ(b.GetInfo(VRN_IMAGE_WIDTH, &v), 1);
  EXPECT_EQ(v, 1024);  // refused values leave the setting unchanged
  EXPECT_EQ(b.GetInfo(VRN_FRAME_SIZE, &v), 1);
  EXPECT_EQ(v, 1024 * 128);
  EXPECT_EQ(b.GetInfo(0x10000077, &v), VORN_STATUS_WRONG_THREAD);  // outside a frame delivery
  EXPECT_EQ(b.GetInfo(0x10000011, &v), VORN_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(b.GetInfo(VRN_IMAGE_WIDTH, nullptr), VORN_STATUS_INVALID_ARGUMENT);
}

TEST(NlgBoard, TemperatureAndFrameRateFromTheirRegisters) {
  OpenBoard o(1);
  auto& b = o.board;
  struct Temperature {
    uint32_t raw;
    int celsius;
  } temperatures[] = {{1024, 428}, {0, -265}};
  for (auto t : temperatures) {
    b.WriteRegister(0x8C, t.raw);
    int v = 0;
    EXPECT_EQ(b.GetInfo(VRN_CXP_TEMPERATURE, &v), 1);
    EXPECT_EQ(v, t.celsius);
  }
  struct Rate {
    int scanType;
    uint32_t offset, clocks;
    double rate;
  } rates[] = {{1, 0x78, 156250, 1000.0}, {0, 0x74, 0, 0.0}, {0, 0x74, 0xFFFFFFFF, 0.0}, {0, 0x74, 15625, 10000.0}};
  for (auto r : rates) {
    b.SetInfo(VRN_SCAN_TYPE, r.scanType);
    b.WriteRegister(o.B() + r.offset, r.clocks);
    double rate = -1;
    EXPECT_EQ(b.GetFrameRate(&rate), 1);
    EXPECT_DOUBLE_EQ(rate, r.rate);
  }
  EXPECT_EQ(b.GetFrameRate(nullptr), 4);
}

// The chunk count is the first from Chunk_Count_Minimum on that fits the
// board's DDR, the 32 chunks of all buffers and the image height.
TEST(NlgBuffers, ChunkCountRules) {
  struct Row {
    uint32_t width, height, buffers, minimum;
    int status;
    uint32_t chunks;
  } rows[] = {
      {8192, 1024, 4, 0, 1, 1},  // 8 MiB fits one chunk
      {256, 128, 2, 3, 1, 4},    // 128 lines do not split into three chunks
      {256, 128, 32, 1, 1, 1},
      {256, 128, 32, 2, 4, 0},   // 64 chunks in all
  };
  for (const Row& r : rows) {
    OpenBoard o(0);
    auto& b = o.board;
    ASSERT_EQ(b.PrmManager().FindParameter(VRN_CHUNK_COUNT_MINIMUM)->SetValue(r.minimum, true), 1);
    b.SetInfo(VRN_IMAGE_WIDTH, static_cast<int>(r.width));
    b.SetInfo(VRN_IMAGE_HEIGHT, static_cast<int>(r.height));
    EXPECT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, static_cast<int>(r.buffers)), r.status) << r.width << " " << r.buffers;
    EXPECT_EQ(b.ChunkCount(), r.chunks);
    if (r.status != 1) continue;
    const uint32_t Cb = 0x100080;  // chunk layout of camera 0
    EXPECT_EQ(Sim(kGrab).LastWrite(Cb), r.height / r.chunks);
    EXPECT_EQ(Sim(kGrab).LastWrite(Cb + 8), r.buffers);
    EXPECT_EQ(Sim(kGrab).LastWrite(Cb + 12), r.chunks);
    EXPECT_EQ(b.Device().PendingRequests(), r.buffers * r.chunks);
  }
}

// An address list holds up to half a million segments (some 6 MB). The
// set-up of 32 small buffers builds and hands over one buffer's lists at a
// time: the process grows by far less than 32 lists would take.
TEST(NlgBuffers, SetUpOfManyBuffersHoldsOneBuffersAddressLists) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's shadow memory is counted in the peak";
#endif
  OpenBoard o(0);
  auto& b = o.board;
  ASSERT_EQ(b.PrmManager().FindParameter(VRN_CHUNK_COUNT_MINIMUM)->SetValue(1, true), 1);
  auto peakKiB = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<long>(u.ru_maxrss);
  };
  const long before = peakKiB();
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 32), 1);  // 32 KiB each, one chunk
  const long grown = peakKiB() - before;
  const long list = static_cast<long>(sizeof(ZUN_BUFFER_PHYSICAL_ADDRESS_LIST) / 1024);
  EXPECT_LT(grown, 8 * list) << "KiB";
}

TEST(NlgBuffers, ReleaseHandsEveryChunkOfTheBufferBack) {
  OpenBoard o(0);
  auto& b = o.board;
  b.PrmManager().FindParameter(VRN_CHUNK_COUNT_MINIMUM)->SetValue(2, true);
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 4), 1);
  ASSERT_EQ(b.ChunkCount(), 2u);
  EXPECT_EQ(b.ReleaseBuffer(3), 1);
  EXPECT_EQ(Sim(kGrab).LastWrite(o.B() + 0xF0), 0xC0u);
  EXPECT_EQ(b.ReleaseBuffer(4), 4);
  VORN_BUFFER_STATUS_EX st{};
  ASSERT_EQ(b.GetBufferStatusEx(1, &st), 1);  // never filled
  EXPECT_EQ(st.status.empty, 1u);
  EXPECT_EQ(st.status.full, 0u);
  // The same height keeps the set-up; another one makes the next start redo it.
  EXPECT_EQ(b.SetInfo(VRN_IMAGE_HEIGHT, 128), 1);
  EXPECT_EQ(b.bufferSetupValid, 1u);
  EXPECT_EQ(b.SetInfo(VRN_IMAGE_HEIGHT, 64), 1);
  EXPECT_EQ(b.bufferSetupValid, 0u);
}

// Two program threads that change the buffer count at once: each change
// compares and replaces the slots under the buffer mutex, and the last one
// leaves a valid set-up of its count.
TEST(NlgBuffers, BufferCountChangesFromTwoThreads) {
  OpenBoard o(1);
  auto& b = o.board;
  ASSERT_EQ(b.PrmManager().FindParameter(VRN_CHUNK_COUNT_MINIMUM)->SetValue(1, true), 1);
  std::atomic<int> failures{0};
  auto change = [&](int count) {
    for (int i = 0; i < 6; ++i)
      if (b.SetInfo(VRN_FRAME_BUFFER_COUNT, count + i % 2) != 1) ++failures;
  };
  std::thread a(change, 2), c(change, 4);
  a.join();
  c.join();
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 3), 1);
  int count = 0;
  EXPECT_EQ(b.GetInfo(VRN_FRAME_BUFFER_COUNT, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(b.bufferSetupValid, 1u);
  EXPECT_EQ(b.Device().PendingRequests(), 3u);
}

// Line classes 100 and 300 on 2,000-line chunks trigger at lines 100 and 1,000
// (300 lies within 500 lines of 100; 1,000 is the middle of the chunk).
TEST(NlgGrab, LineTriggerPointsOfTheLineClasses) {
  OpenBoard o(1);
  auto& b = o.board;
  b.SetInfo(VRN_IMAGE_WIDTH, 4096);
  b.SetInfo(VRN_IMAGE_HEIGHT, 2000);
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  for (unsigned n : {100u, 300u}) EXPECT_EQ(b.RegisterCallback(kClassLine | n, Ignore, nullptr), 1);
  EXPECT_EQ(b.RegisterCallback(kClassLine | 0, Ignore, nullptr), 4);
  EXPECT_EQ(b.RegisterCallback(kClassLine | 2001, Ignore, nullptr), 4);
  b.SetInfo(0x1000000E, 1);
  ASSERT_EQ(b.StartGrab(0), 1);
  EXPECT_EQ(b.StopGrab(), 1);
  EXPECT_EQ(Sim(kGrab).LastWrite(o.B() + 0x1000), 2u);
  EXPECT_EQ(Sim(kGrab).LastWrite(o.B() + 0x1004), 100u);  // 4,096-byte lines: one unit per line
  EXPECT_EQ(Sim(kGrab).LastWrite(o.B() + 0x1008), 1000u);
  EXPECT_EQ(b.InterruptsPerChunk(), 3u);
  EXPECT_EQ(b.UnRegisterCallback(kClassLine | 7), 1);  // any line class removes them all
  ASSERT_EQ(b.StartGrab(0), 1);
  b.StopGrab();
  EXPECT_EQ(Sim(kGrab).LastWrite(o.B() + 0x1000), 1u);
}

// Events of one frame: the line callback below the lines reported comes
// first, the rest with the frame, then the buffer's own callback (which
// sees its buffer index), then frame ready.
TEST(NlgGrab, CountedGrabDeliversLinesBufferAndFrameInOrder) {
  OpenBoard o(0);
  auto& b = o.board;
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 3), 1);
  struct Log {
    ZunBoardNLGPCIe* board;
    std::mutex lock;
    std::vector<std::string> events;
    void Add(std::string e) {
      std::lock_guard g(lock);
      events.push_back(std::move(e));
    }
  } log{&b, {}, {}};
  static Log* current;
  current = &log;
  b.RegisterCallback(kClassLine | 16, [](void*) { current->Add("line16"); }, nullptr);
  b.RegisterCallback(kClassLine | 100, [](void*) { current->Add("line100"); }, nullptr);
  for (uint32_t k = 0; k < 3; ++k)
    b.RegisterCallback(kClassBufferReady | k, [](void*) {
      int index = -1;
      current->board->GetInfo(0x10000077, &index);
      current->Add("buffer" + std::to_string(index));
    }, nullptr);
  b.RegisterCallback(kEvFrameReady, [](void*) { current->Add("frame"); }, nullptr);
  std::atomic<int> starts{0}, stops{0};
  b.RegisterCallback(kEvGrabStart, Count, &starts);
  b.RegisterCallback(kEvGrabStop, Count, &stops);
  ASSERT_EQ(b.StartGrab(4), 1);  // returns once the fourth frame is delivered
  std::vector<std::string> expected;
  for (int f = 0; f < 4; ++f)
    for (std::string e : {std::string("line16"), std::string("line100"), "buffer" + std::to_string(f % 3), std::string("frame")})
      expected.push_back(e);
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(b.StopGrab(), 1);
  EXPECT_EQ(stops, 1);  // once per grab
  EXPECT_FALSE(b.IsGrabbing());
  int v = 0;
  EXPECT_EQ(b.GetInfo(0x10000063, &v), 1);
  EXPECT_EQ(v, 0);
}

// Without a camera no frame comes: a counted grab ends with the time-out.
TEST(NlgGrab, CountedGrabWithoutFramesEndsWithTheTimeOut) {
  OpenBoard o(3);  // no camera on this link
  auto& b = o.board;
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  ASSERT_EQ(b.SetInfo(VRN_TIME_OUT, 50), 1);
  std::atomic<int> timeouts{0}, stops{0};
  b.RegisterCallback(kEvTimeOut, Count, &timeouts);
  b.RegisterCallback(kEvGrabStop, Count, &stops);
  EXPECT_EQ(b.StartGrab(3), VORN_STATUS_TIMEOUT);
  EXPECT_EQ(timeouts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(b.StartGrab(-1), 4);
}

// The default configuration goes to the link's flash record at close and
// comes back at open; a flash without a valid record leaves the local file.
TEST(NlgBoard, DefaultConfigurationTravelsThroughTheFlash) {
  const uint32_t record = 0x1F00000 + 2 * 0x10000;
  std::string path;
  {
    OpenBoard o(2);
    ASSERT_EQ(o.board.SetInfo(VRN_IMAGE_WIDTH, 512), 1);
    ASSERT_TRUE(o.board.DefaultConfigPath(&path));
  }
  auto head = Sim(kGrab).FlashCopy(record, 8);
  uint32_t length = 0, crc = 0;
  std::memcpy(&length, head.data(), 4);
  std::memcpy(&crc, head.data() + 4, 4);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, 0x10000u);
  auto text = Sim(kGrab).FlashCopy(record + 256, length);
  EXPECT_EQ(crc, zun_cxp::Crc16Modbus(text.data(), text.size()));
  std::filesystem::remove(path);
  {
    ZunBoardNLGPCIe b;
    ASSERT_EQ(b.Open(2, kGrab, Master(2)), 1);
    int v = 0;
    b.GetInfo(VRN_IMAGE_WIDTH, &v);
    EXPECT_EQ(v, 512);  // from the flash
    b.SetInfo(VRN_IMAGE_WIDTH, 640);  // saved to file and flash at close
  }
  struct Bad {
    const char* what;
    std::vector<uint8_t> header;
  } bad[] = {{"length 0", {0, 0, 0, 0}}, {"length 0x10000", {0, 0, 1, 0}}, {"wrong crc", {8, 0, 0, 0, 1, 2, 0, 0}}};
  for (const Bad& x : bad) {
    Sim(kGrab).WriteFlash(record, std::vector<uint8_t>(256, 0xFF));
    Sim(kGrab).WriteFlash(record, x.header);
    ZunBoardNLGPCIe b;
    ASSERT_EQ(b.Open(2, kGrab, Master(2)), 1);
    int v = 0;
    b.GetInfo(VRN_IMAGE_WIDTH, &v);
    EXPECT_EQ(v, 640) << x.what;  // the local file's value
  }
}

// A restart stops the board and the workers and starts them again without
// ending the grab: no grab-stop event, frames keep coming.
TEST(NlgGrab, ClearGrabRestartsWithoutStopping) {
  OpenBoard o(1);
  auto& b = o.board;
  ASSERT_EQ(b.SetInfo(VRN_FRAME_BUFFER_COUNT, 3), 1);
  b.SetInfo(0x1000000E, 1);
  std::atomic<int> frames{0}, stops{0};
  b.RegisterCallback(kEvFrameReady, Count, &frames);
  b.RegisterCallback(kEvGrabStop, Count, &stops);
  ASSERT_EQ(b.StartGrab(0), 1);
  ASSERT_TRUE(Eventually([&] { return frames >= 3; }));
  // Taken before the restart: the three buffers are full (never released),
  // so the board waits, and frames of the restarted grab may arrive before
  // ClearGrab returns.
  const int before = frames;
  EXPECT_EQ(b.ClearGrab(), 1);
  EXPECT_TRUE(b.IsGrabbing());
  EXPECT_TRUE(Eventually([&] { return frames >= before + 3; }));
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(b.StopGrab(), 1);
  EXPECT_EQ(stops, 1);
}
