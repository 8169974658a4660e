// Grab control of a CoaXPress board on the simulated boards: what the board
// is told about the scan type and the rate it reports back, the buffer
// re-layout at grab start, the frame job beside a program's register batch,
// the workers' priorities, the valid heights of trigger mode 3 and a failed
// open.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "GrabcoreParams.h"
#include "cxp_env.h"
#include "win32/base.h"

using namespace zun_cxp;
using namespace cxptest;

namespace {

void WaitFor(const std::atomic<int>& n, int atLeast) {
  while (n < atLeast) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The rate a running board reports: frames per second in area-scan mode
// (scan type 1), lines per second in line-scan mode (scan type 0), whatever
// clock the board counts the line period in.
struct RateCase {
  Board board;
  uint32_t port;
  int scanType;
  double expected;  // from the camera: frames per second, or that times its lines
};

class CxpFrameRate : public testing::TestWithParam<RateCase> {};

TEST_P(CxpFrameRate, FollowsTheScanType) {
  Host();
  const RateCase c = GetParam();
  const sim::CxpCameraConfig camera = Host().Boards()[c.board]->Config().links[c.port];
  Opened b(c.board, Info(c.port));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, camera.width, camera.height, 1);
  ASSERT_EQ(b->SetInfo(VRN_SCAN_TYPE, c.scanType), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  std::atomic<int> ready{0};
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_FRAME_READY, Count, &ready), 1);
  ASSERT_EQ(b->StartGrab(0), 1);
  WaitFor(ready, 3);
  double rate = 0;
  EXPECT_EQ(b->GetFrameRate(&rate), 1);
  EXPECT_EQ(b->StopGrab(), 1);
  EXPECT_NEAR(rate, c.expected, c.expected * 0.005);
  EXPECT_EQ(b->GetFrameRate(nullptr), 4);
  b->SetInfo(VRN_SCAN_TYPE, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CxpFrameRate,
    testing::Values(RateCase{kGrab, 1, 1, 400.0}, RateCase{kGrab, 1, 0, 400.0 * 256},          // 79 MHz clock
                    RateCase{kModel82, 0, 1, 100.0}, RateCase{kModel82, 0, 0, 100.0 * 1024},   // 85 MHz
                    RateCase{kSfp, 0, 1, 100.0}, RateCase{kSfp, 0, 0, 100.0 * 1024}),          // 160 MHz
    [](const testing::TestParamInfo<RateCase>& i) {
      return "Board" + std::to_string(i.param.board) + (i.param.scanType ? "AreaScan" : "LineScan");
    });

// A thumbnail change invalidates the buffers; the grab start lays them out
// again through the buffer-count handler, which checks the factor and
// tells the board its code.
struct RelayoutCase {
  int factor;
  int start;      // what StartGrab answers
  uint32_t code;  // the thumbnail code register afterwards
};

class CxpRelayout : public testing::TestWithParam<RelayoutCase> {};

TEST_P(CxpRelayout, StartChecksTheFactorAndWritesItsCode) {
  Host();
  const RelayoutCase c = GetParam();
  Opened b(kJpeg, Info(0));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 128, 1);
  ASSERT_EQ(b->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, 8), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  const uint32_t codeRegister = 0x100000 * b->CameraId() + 0x100034;
  uint32_t code = 0;
  ASSERT_EQ(b->ReadRegister(codeRegister, &code), 1);
  EXPECT_EQ(code, 2u);  // factor 8
  ASSERT_EQ(b->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, c.factor), 1);
  std::atomic<int> ready{0};
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_FRAME_READY, Count, &ready), 1);
  EXPECT_EQ(b->StartGrab(2), c.start);
  ASSERT_EQ(b->ReadRegister(codeRegister, &code), 1);
  EXPECT_EQ(code, c.code);
  if (c.start == 1) {
    EXPECT_EQ(ready, 2);
    VORN_BUFFER_STATUS_EX st{};
    ASSERT_EQ(b->GetBufferStatusEx(0, &st), 1);
    EXPECT_EQ(st.thumbnailSize, 128u);  // 256 x 128 / 16 / 16, a multiple of 64
  }
  b->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, CxpRelayout,
                         testing::Values(RelayoutCase{16, 1, 3}, RelayoutCase{2, 4, 2}),
                         [](const testing::TestParamInfo<RelayoutCase>& i) {
                           return "Factor" + std::to_string(i.param.factor);
                         });

// A program that opened a register batch and never ran it (on this thread,
// which is not the frame worker's) does not hold up the frame job: every
// frame of a counted grab arrives, and the program's batch is still its own.
TEST(CxpGrab, FramesArriveWhileTheProgramHoldsARegisterBatchOpen) {
  Host();
  Opened b(kGrab, Info(0));  // its camera waits for free buffers: no frame is lost
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 256, 1);
  ASSERT_EQ(b->SetInfo(VRN_TIME_OUT, 3000), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  std::atomic<int> ready{0};
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_FRAME_READY, Count, &ready), 1);
  ASSERT_EQ(b->RegisterAsyncStart(), 1);
  ASSERT_EQ(b->WriteRegisterByBarAsync(2, 0x6004, 0x55), 1);
  EXPECT_EQ(b->StartGrab(8), 1);
  EXPECT_EQ(ready, 8);
  ASSERT_EQ(b->RegisterSync(), 1);
  uint32_t v = 0;
  ASSERT_EQ(b->ReadRegister(0x6004, &v), 1);
  EXPECT_EQ(v, 0x55u);
}

// Nice values of this process's threads, by thread id.
std::vector<int> NiceValues() {
  std::vector<int> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(task.path().filename().string())));
    if (errno == 0) out.push_back(nice);
  }
  return out;
}

int TimeCriticalThreads() {
  int n = 0;
  for (int nice : NiceValues()) n += nice == -20;
  return n;
}

// The frame interrupt worker, the message worker (which runs the callbacks)
// and the release writer run at time-critical priority while grabbing.
TEST(CxpGrab, FrameWorkersRunTimeCritical) {
  Host();
  // Probed on this thread and undone: a probe thread, though joined, may
  // still be listed at -20 while it exits.
  const id_t self = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, self);
  const bool allowed = errno == 0 && setpriority(PRIO_PROCESS, self, -20) == 0;
  setpriority(PRIO_PROCESS, self, nice);
  if (!allowed) GTEST_SKIP() << "this process may not raise a thread's priority";
  Opened b(kGrab, Info(2));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 64, 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 3), 1);
  const int before = TimeCriticalThreads();
  struct Seen {
    std::atomic<int> frames{0};
    std::atomic<int> callbackNice{0}, critical{0};
  } seen;
  ASSERT_EQ(b->RegisterCallback(
                VORN_EVENT_FRAME_READY,
                [](void* context) {
                  auto* s = static_cast<Seen*>(context);
                  if (s->frames == 2) {
                    s->callbackNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                    s->critical = TimeCriticalThreads();
                  }
                  ++s->frames;
                },
                &seen),
            1);
  ASSERT_EQ(b->StartGrab(4), 1);
  EXPECT_EQ(seen.callbackNice, -20);
  // The frame and message workers have run by the third frame; the release
  // writer sets its priority when it first runs, which a loaded machine may
  // put off past the grab.
  EXPECT_GE(seen.critical, before + 2);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (TimeCriticalThreads() < before + 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(TimeCriticalThreads(), before + 3);
}

// Trigger mode 3 on a board with the valid-height queue: each buffer's line
// count is the lines its frame carried, also for a frame that ends in its
// first chunk (whose next queue entry starts the next frame).
TEST(CxpGrab, TriggerModeThreeBuffersCarryTheirValidHeight) {
  Host();
  const std::vector<uint32_t> valid = Host().Boards()[kGrab]->Config().links[0].validLines;
  ASSERT_EQ(valid.size(), 3u);
  Opened b(kGrab, Info(0));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 256, 2);
  ASSERT_EQ(b->SetInfo(VRN_BOARD_TRIGGER_MODE, 3), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 4), 1);
  ASSERT_EQ(b->ChunkCount(), 2u);
  struct Check {
    ZunBoardCXPPCIe* board;
    int index;
    std::mutex* lock;
    std::vector<std::pair<uint64_t, uint32_t>>* seen;  // frame number, line count
  };
  std::mutex lock;
  std::vector<std::pair<uint64_t, uint32_t>> seen;
  std::vector<Check> checks;
  for (int i = 0; i < 4; ++i) checks.push_back({b.board.get(), i, &lock, &seen});
  for (Check& c : checks)
    ASSERT_EQ(b->RegisterCallback(
                  VORN_EVENT_BUFFER_READY_CLASS | c.index,
                  [](void* context) {
                    auto* c = static_cast<Check*>(context);
                    void* address = nullptr;
                    VORN_BUFFER_STATUS st{};
                    c->board->GetBufferAddress(c->index, &address);
                    c->board->GetBufferStatus(c->index, &st);
                    uint64_t frame = 0;
                    std::memcpy(&frame, address, sizeof frame);
                    std::lock_guard g(*c->lock);
                    c->seen->emplace_back(frame, st.lines);
                  },
                  &c),
              1);
  EXPECT_EQ(b->StartGrab(9), 1);
  b->SetInfo(VRN_BOARD_TRIGGER_MODE, 0);
  ASSERT_EQ(seen.size(), 9u);
  for (const auto& [frame, lines] : seen)
    EXPECT_EQ(lines, std::min<uint32_t>(valid[frame % valid.size()], 256)) << "frame " << frame;
}

// An open that fails leaves none of its handles behind: the set-up event it
// made first is gone when the call returns.
TEST(CxpOpen, FailedOpenClosesItsSetUpEvent) {
  Host();
  win32::HANDLE probe = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, nullptr);
  ASSERT_NE(probe, nullptr);
  win32::CloseHandle(probe);
  Opened wrong(kGrab, Info(8));  // there is no port 8
  EXPECT_EQ(wrong.status, 4);
  // Handles are numbered in steps of 4: the open's event came next.
  auto* next = reinterpret_cast<win32::HANDLE>(reinterpret_cast<uintptr_t>(probe) + 4);
  EXPECT_EQ(win32::ReferenceHandle(next), nullptr);
}

// The machine-wide set-up lock is created at open: where it cannot be (its
// folder is a file), the open fails with 41 and the same object opens once
// it can.
TEST(CxpOpen, ASetUpLockThatCannotBeCreatedFailsTheOpen) {
  Host();
  const std::string runtime = std::getenv("VORN_RUNTIME_DIR");
  const std::string blocked = runtime + "/not-a-folder";
  std::ofstream(blocked) << "x";
  Opened b(kGrab, Info(2));
  b.board->Close();
  setenv("VORN_RUNTIME_DIR", blocked.c_str(), 1);
  EXPECT_EQ(b.board->Open(0, kGrab, Info(2)), 41);
  setenv("VORN_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(b.board->Open(0, kGrab, Info(2)), 1);
}

}  // namespace

// A frame whose transfer stops inside a chunk (the board's position resting
// there) is abandoned: its buffer is delivered, with the line count the
// transfer had reached rather than the image height, and the frames after it
// are whole again. The chunks are too small for a line trigger, so a whole
// frame never rests inside a chunk.
TEST(CxpGrabControl, AFrameStalledInsideAChunkIsDeliveredWithTheLinesItReached) {
  Host();
  Opened b(kModel82, Info(1));
  ASSERT_EQ(b.status, 1);
  // Chunks of 32 lines, 4096 bytes: one descriptor each. The stalled frame
  // rests before its first descriptor is written: it reached no line.
  Geometry(*b.board, 128, 64, 2);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 3), 1);
  ASSERT_EQ(b->SetInfo(0x1000000E, 1), 1);
  struct Seen {
    zun_cxp::ZunBoardCXPPCIe* board;
    std::mutex lock;
    std::vector<uint32_t> lines;
  } seen{b.board.get(), {}, {}};
  // The n-th frame of the grab fills buffer n; its callback reads that
  // buffer's status before the buffer is released, however late it runs.
  ASSERT_EQ(b->RegisterCallback(
                VORN_EVENT_FRAME_READY,
                [](void* c) {
                  auto* s = static_cast<Seen*>(c);
                  std::lock_guard g(s->lock);
                  VORN_BUFFER_STATUS status{};
                  if (s->board->GetBufferStatus(static_cast<int>(s->lines.size()), &status) != 1)
                    status.lines = 0xFFFFFFFF;
                  s->lines.push_back(status.lines);
                },
                &seen),
            1);
  // A counted grab of as many frames as buffers: no frame refills a buffer
  // whose callback has not run yet.
  ASSERT_EQ(b->StartGrab(3), 1);
  auto count = [&] {
    std::lock_guard g(seen.lock);
    return seen.lines.size();
  };
  for (int i = 0; i < 10000 && count() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(b->StopGrab(), 1);
  std::lock_guard g(seen.lock);
  ASSERT_GE(seen.lines.size(), 3u);
  EXPECT_EQ(seen.lines[0], 64u);
  EXPECT_EQ(seen.lines[1], 0u) << "the stalled frame";
  EXPECT_EQ(seen.lines[2], 64u);
}
