#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "cxp_env.h"
#include "cxp_internal.h"
#include "ZunLogger.h"
#include "win32/base.h"
#include "win32/system.h"

using namespace zun_cxp;
using namespace cxptest;

namespace {

// Frames delivered into the buffers of a board, checked against the
// simulated camera's pattern as each buffer-ready callback runs.
struct FrameLog {
  struct Check {
    FrameLog* log;
    ZunBoardCXPPCIe* board;
    int index;
  };
  std::mutex lock;
  std::vector<uint64_t> frames;
  std::atomic<int> bad{0};
  std::vector<Check> checks;
  // An image larger than the camera's holds the camera frame padded with
  // zeros: the camera's width and height, and the image's width (0: the
  // image is the camera's).
  uint32_t cameraWidth = 0, cameraHeight = 0, imageWidth = 0;

  uint8_t Expected(uint64_t i) const {
    if (!imageWidth) return sim::CxpPatternByte(i);
    const uint64_t y = i / imageWidth, x = i % imageWidth;
    return y < cameraHeight && x < cameraWidth ? sim::CxpPatternByte(y * cameraWidth + x) : 0;
  }

  static void OnBufferReady(void* context) {
    auto* c = static_cast<Check*>(context);
    void* address = nullptr;
    c->board->GetBufferAddress(c->index, &address);
    auto* p = static_cast<const uint8_t*>(address);
    uint64_t frame;
    std::memcpy(&frame, p, 8);
    uint64_t size = c->board->BufferSize();
    for (uint64_t i = 8; i < size; ++i)
      if (p[i] != c->log->Expected(i)) {
        ++c->log->bad;
        break;
      }
    std::lock_guard g(c->log->lock);
    c->log->frames.push_back(frame);
  }
  void Watch(ZunBoardCXPPCIe& b, int buffers) {
    for (int i = 0; i < buffers; ++i) checks.push_back({this, &b, i});
    for (int i = 0; i < buffers; ++i)
      ASSERT_EQ(b.RegisterCallback(VORN_EVENT_BUFFER_READY_CLASS | i, OnBufferReady, &checks[i]), 1);
  }
  // Every frame arrived intact, in order.
  void ExpectFrames(size_t count) {
    ASSERT_EQ(frames.size(), count);
    for (uint64_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], i);
    EXPECT_EQ(bad, 0);
  }
};

// The lines of this process's library log; earlier runs may have written to
// the same file before them. With `text`, waits (the logger writes from its
// own thread) until a line from `from` on holds it.
std::vector<std::string> ProcessLogLines(size_t from = 0, const std::string& text = {}) {
  zunlog::CreateOnFirstUse();
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i) {
    zunlog::Flush();
    lines.clear();
    std::ifstream in(win32::HostPath(win32::Utf8FromWide(zunlog::CurrentFile())));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (text.empty() || std::any_of(lines.begin() + std::min(from, lines.size()), lines.end(),
                                    [&](auto& l) { return l.find(text) != std::string::npos; }))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return lines;
}

}  // namespace

TEST(CxpBoard, OpenNamesTheBoardAfterTheCameraLinkBoards) {
  Host();
  ZunBoardCXPPCIe::SetCameraLinkBoardCount(2);
  Opened b(kGrab, Info(3));
  ASSERT_EQ(b.status, 1);
  EXPECT_EQ(b->Name(), "CXP-2-3");
  EXPECT_EQ(b->GlobalIndex(), 2u);
  Opened wrong(kGrab, Info(8));
  EXPECT_EQ(wrong.status, 4);
  // The master channel of port 3 is held by the first object.
  Opened second(kGrab, Info(3));
  EXPECT_EQ(second.status, 7);
  ZunBoardCXPPCIe::SetCameraLinkBoardCount(0);
}

// Frames of a grab in two chunks per buffer arrive complete and in order,
// and the line callback at half height fires once per frame.
TEST(CxpBoard, MultiChunkGrabWithLineCallbacksDeliversEveryFrame) {
  Host();
  Opened b(kGrab, Info(0, {1}));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 256, 2);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 4), 1);
  EXPECT_EQ(b->ChunkCount(), 2u);
  FrameLog log;
  log.Watch(*b.board, 4);
  std::atomic<int> lines{0}, stops{0};
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_LINE_CLASS | 128, Count, &lines), 1);
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_GRAB_STOP, Count, &stops), 1);
  EXPECT_EQ(b->RegisterCallback(VORN_EVENT_LINE_CLASS | 300, Count, &lines), 4);  // beyond the height
  EXPECT_EQ(b->RegisterCallback(VORN_EVENT_BUFFER_CLASS | 1, Count, &lines), 45);
  EXPECT_EQ(b->RegisterCallback(7, Count, &lines), 4);
  ASSERT_EQ(b->StartGrab(12), 1);  // synchronous: returns when the grab has ended
  EXPECT_FALSE(b->IsGrabbing());
  log.ExpectFrames(12);
  EXPECT_EQ(lines, 12);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(b->StopGrab(), 1);
  EXPECT_EQ(stops, 1);
}

TEST(CxpBoard, ContinuousGrabRunsUntilStopped) {
  Host();
  Opened b(kGrab, Info(2));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 64, 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 3), 1);
  std::atomic<int> ready{0};
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_FRAME_READY, Count, &ready), 1);
  ASSERT_EQ(b->StartGrab(0), 1);
  EXPECT_EQ(b->StartGrab(0), 40);
  EXPECT_EQ(b->WaitGrab(), 1);  // nothing to wait for in a continuous grab
  while (ready < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(b->StopGrab(), 1);
  EXPECT_FALSE(b->IsGrabbing());
  VORN_BUFFER_STATUS_EX st{};
  ASSERT_EQ(b->GetBufferStatusEx(0, &st), 1);
  EXPECT_EQ(b->GetBufferStatusEx(3, &st), 4);
}

struct CentralCheck {
  ZunBoardCXPPCIe* board;
  uint32_t frames = 0;
  int mismatches = 0;
  uint32_t results = 0;
};

void OnCentral(void* context) {
  auto* c = static_cast<CentralCheck*>(context);
  std::vector<_vorn_central_info> info(1);
  uint32_t id = 0, count = 0;
  if (c->board->GetCentralLine(&id, info.data(), &count) != 29) ++c->mismatches;
  info.resize(count);
  if (c->board->GetCentralLine(&id, info.data(), &count) != 1) ++c->mismatches;
  for (uint32_t r = 0; r < count; ++r) {
    auto want = sim::CxpCentralLineResult(info[r].frame, r);
    if (info[r].first != want.first || info[r].second != want.second || info[r].third != want.third ||
        info[r].frame != c->frames)
      ++c->mismatches;
  }
  c->results += count;
  ++c->frames;
}

// A board of firmware type 0 keeps its camera's registers among the board
// registers; its grabs deliver like the others.
TEST(CxpBoard, FirmwareTypeZeroBoardGrabs) {
  Host();
  Opened b(kMailbox, Info(0));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 256, 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 4), 1);
  FrameLog log;
  log.Watch(*b.board, 4);
  ASSERT_EQ(b->StartGrab(6), 1);
  log.ExpectFrames(6);
}

// A counted grab whose last frames are lost (the program holds both buffers
// while the camera runs on) ends when the board has begun all its frames,
// not at the time-out.
TEST(CxpBoard, CountedGrabEndsWhenItsLastFramesAreLost) {
  Host();
  Opened b(kGrab, Info(2));  // a 400 frames per second camera
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 256, 1);
  ASSERT_EQ(b->SetInfo(VRN_TIME_OUT, 20000), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  std::atomic<int> ready{0};
  ASSERT_EQ(b->RegisterCallback(
                VORN_EVENT_FRAME_READY,
                [](void* c) {
                  ++*static_cast<std::atomic<int>*>(c);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                },
                &ready),
            1);
  EXPECT_EQ(b->StartGrab(5), 1);  // 6 would be the time-out
  EXPECT_LT(ready, 5);
  EXPECT_GT(Host().Boards()[kGrab]->FramesLost(b->CameraId()), 0u);
}

struct ThumbnailCheck {
  ZunBoardCXPPCIe* board;
  int index;
  std::atomic<int>* frames;
  std::atomic<int>* bad;
};

// The thumbnail in front of the image holds every eighth pixel of every
// eighth line of the image behind it.
void OnThumbnailBuffer(void* context) {
  auto* c = static_cast<ThumbnailCheck*>(context);
  void* address = nullptr;
  VORN_BUFFER_STATUS_EX status{};
  c->board->GetBufferAddress(c->index, &address);
  c->board->GetBufferStatusEx(c->index, &status);
  const auto* thumb = static_cast<const uint8_t*>(address);
  const uint8_t* image = thumb + status.thumbnailSize;
  bool ok = status.thumbnailSize == 512;
  for (uint32_t y = 0; ok && y < 128 / 8; ++y)
    for (uint32_t x = 0; x < 256 / 8; ++x) ok &= thumb[y * 32 + x] == image[y * 8 * 256 + x * 8];
  for (uint32_t i = 8; ok && i < 256 * 128; ++i) ok &= image[i] == sim::CxpPatternByte(i);
  if (!ok) ++*c->bad;
  ++*c->frames;
}

class CxpThumbnails : public testing::TestWithParam<uint32_t> {};

TEST_P(CxpThumbnails, ThumbnailMatchesTheImageInEveryChunking) {
  Host();
  Opened b(kJpeg, Info(0));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 128, GetParam());
  ASSERT_EQ(b->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, 8), 1);
  // A buffer per frame: the board never writes into a buffer a callback reads.
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 4), 1);
  EXPECT_EQ(b->ChunkCount(), GetParam());
  std::atomic<int> frames{0}, bad{0};
  ThumbnailCheck checks[4];
  for (int i = 0; i < 4; ++i) {
    checks[i] = {b.board.get(), i, &frames, &bad};
    ASSERT_EQ(b->RegisterCallback(VORN_EVENT_BUFFER_READY_CLASS | i, OnThumbnailBuffer, &checks[i]), 1);
  }
  ASSERT_EQ(b->StartGrab(4), 1);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(bad, 0);
  b->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, 0);
}

INSTANTIATE_TEST_SUITE_P(Chunks, CxpThumbnails, testing::Values(1u, 2u));

// Compressed frames reach the buffers as the board wrote them: the JPEG
// stream behind the buffer's head, its length in the extended status.
TEST(CxpBoard, JpegFramesArriveAsTheBoardCompressedThem) {
  Host();
  Opened b(kJpeg, Info(1));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 128, 1);
  ASSERT_EQ(b->SetInfo(VRN_IMAGE_TYPE, 1), 1);  // compression needs colour
  ASSERT_EQ(b->SetInfo(VRN_JPEG_COMPRESS_ENABLE, 1), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  struct Check {
    ZunBoardCXPPCIe* board;
    int index;
    std::mutex* lock;
    std::vector<std::vector<uint8_t>>* streams;
  };
  std::mutex lock;
  std::vector<std::vector<uint8_t>> streams;
  Check checks[] = {{b.board.get(), 0, &lock, &streams}, {b.board.get(), 1, &lock, &streams}};
  auto onReady = [](void* context) {
    auto* c = static_cast<Check*>(context);
    VORN_BUFFER_STATUS_EX st{};
    void* address = nullptr;
    if (c->board->GetBufferStatusEx(c->index, &st) != 1 || c->board->GetBufferAddress(c->index, &address) != 1) return;
    const auto* p = static_cast<const uint8_t*>(address);
    std::lock_guard g(*c->lock);
    c->streams->emplace_back(p, p + st.compressedSize);
  };
  for (Check& c : checks) ASSERT_EQ(b->RegisterCallback(VORN_EVENT_BUFFER_READY_CLASS | c.index, onReady, &c), 1);
  ASSERT_EQ(b->StartGrab(3), 1);
  b->SetInfo(VRN_JPEG_COMPRESS_ENABLE, 0);
  ASSERT_EQ(streams.size(), 3u);
  const sim::CxpCameraConfig camera = Host().Boards()[kJpeg]->Config().links[1];
  for (uint64_t f = 0; f < streams.size(); ++f) {
    std::vector<uint8_t> expected = sim::CxpJpegFrame(camera, f);
    ASSERT_GT(expected.size(), 2u);
    expected.resize((expected.size() + 127) / 128 * 128, 0);  // the board fills the last unit with zeros
    EXPECT_EQ(streams[f], expected) << "frame " << f;
    EXPECT_EQ(streams[f][0], 0xFF);  // a JPEG stream: start of image
    EXPECT_EQ(streams[f][1], 0xD8);
  }
}

// A board with separated descriptors takes descriptors in through a queue
// that the previous set-up leaves filled: a second set-up of other buffers
// waits for it before its first descriptors too, and its frames arrive whole.
TEST(CxpBoard, SeparatedDescriptorsWaitForTheQueueBeforeEachBatch) {
  Host();
  Opened b(kJpeg, Info(0));
  ASSERT_EQ(b.status, 1);
  struct SetUp {
    uint32_t width, height, buffers;
  };
  for (SetUp s : {SetUp{512, 512, 2}, SetUp{1024, 1024, 2}}) {
    SCOPED_TRACE(s.width);
    Geometry(*b.board, s.width, s.height, 1);
    ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, s.buffers), 1);
    FrameLog log;
    log.cameraWidth = Host().Boards()[kJpeg]->Config().links[0].width;
    log.cameraHeight = Host().Boards()[kJpeg]->Config().links[0].height;
    log.imageWidth = s.width;
    log.Watch(*b.board, s.buffers);
    ASSERT_EQ(b->StartGrab(3), 1);
    log.ExpectFrames(3);
  }
  EXPECT_EQ(Host().Boards()[kJpeg]->DescriptorWordsLost(), 0u);
}

TEST(CxpBoard, CentralLineResultsEqualWhatTheBoardProduced) {
  Host();
  Opened b(kGrab, Info(4));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 64, 1);
  uint32_t id, count = 4;
  _vorn_central_info one[4];
  EXPECT_EQ(b->GetCentralLine(&id, one, &count), 46);
  ASSERT_EQ(b->SetNamed(VRN_CENTRAL_LINE_OUTPUT_MODE, 1), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  CentralCheck check{b.board.get()};
  ASSERT_EQ(b->RegisterCallback(VORN_EVENT_CENTRAL_LINE, OnCentral, &check), 1);
  ASSERT_EQ(b->StartGrab(6), 1);
  EXPECT_EQ(check.frames, 6u);
  EXPECT_EQ(check.results, 6u * 40);
  EXPECT_EQ(check.mismatches, 0);
  b->SetNamed(VRN_CENTRAL_LINE_OUTPUT_MODE, 0);
}

// The central-line mode through the exports: a result store that cannot be
// had refuses the mode with 41 and leaves it off; every write of 1 then makes
// a new, empty store (the frame numbers of a grab before are gone).
TEST(CxpBoard, CentralLineModeMakesANewStoreOrIsRefusedWithoutMemory) {
  Host();
  VORN_BOARD_HANDLE h = VornOpenCXP(VORN_BOARD_TYPE_OPENABLE, kGrab, Info(4));
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  for (auto [id, value] : {std::pair<unsigned, int>{VRN_IMAGE_TYPE, 0}, {VRN_IMAGE_WIDTH, 512}, {VRN_IMAGE_HEIGHT, 64},
                           {VRN_CHUNK_COUNT_MINIMUM, 1}, {VRN_FRAME_BUFFER_COUNT, 2}})
    ASSERT_EQ(VornSetInfo(h, id, value), 1) << std::hex << id;
  auto lastStatus = [] {
    VORN_LAST_ERROR e{};
    VornGetLastError(&e, 1);
    return e.status;
  };
  ZunBoardCXPPCIe::SetCentralLineFactory([]() -> std::unique_ptr<CentralLineController> { throw std::bad_alloc(); });
  EXPECT_EQ(VornSetInfo(h, VRN_CENTRAL_LINE_OUTPUT_MODE, 1), 0);
  EXPECT_EQ(lastStatus(), 41);
  ZunBoardCXPPCIe::SetCentralLineFactory(nullptr);
  int mode = -1;
  EXPECT_EQ(VornGetInfo(h, VRN_CENTRAL_LINE_OUTPUT_MODE, &mode), 1);
  EXPECT_EQ(mode, 0);
  unsigned frame = 99, count = 4;
  _vorn_central_info results[4];
  EXPECT_EQ(VornGetCentralLine(h, &frame, results, &count), 0);
  EXPECT_EQ(lastStatus(), 46) << "no store, no mode";

  ASSERT_EQ(VornSetInfo(h, VRN_CENTRAL_LINE_OUTPUT_MODE, 1), 1) << lastStatus();
  ASSERT_EQ(VornSetInfo(h, 0x1000000Eu, 0), 1);
  ASSERT_EQ(VornStartGrab(h, 3), 1) << lastStatus();
  count = 4;
  EXPECT_EQ(VornGetCentralLine(h, &frame, results, &count), 1) << lastStatus();
  EXPECT_EQ(frame, 2u) << "the last frame's results were published";
  ASSERT_EQ(VornSetInfo(h, VRN_CENTRAL_LINE_OUTPUT_MODE, 1), 1);
  count = 4;
  EXPECT_EQ(VornGetCentralLine(h, &frame, results, &count), 1) << lastStatus();
  EXPECT_EQ(frame, 0u) << "a new store";
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(VornClose(h), 1);
}

// A configuration file loaded while the board grabs central-line results:
// the frame layout and the result store are locked while grabbing, so the
// load is refused with 40 whatever mode the file holds, and the store the
// frame worker fills stays the same (its frame numbers go on from where they
// were).
TEST(CxpBoard, ConfigurationLoadDuringACentralLineGrabKeepsTheResultStore) {
  Host();
  Opened b(kGrab, Info(4));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 64, 1);
  const std::string dir = std::string(getenv("VORN_RUNTIME_DIR")) + "/central-load";
  std::filesystem::create_directories(dir);
  const std::string off = dir + "/off.trcf", on = dir + "/on.trcf";
  ASSERT_EQ(b->SaveConfigurationToFile(off.c_str()), 1);
  ASSERT_EQ(b->SetNamed(VRN_CENTRAL_LINE_OUTPUT_MODE, 1), 1);
  ASSERT_EQ(b->SaveConfigurationToFile(on.c_str()), 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  struct Loader {
    CentralCheck check;
    std::string files[2];
    std::vector<int> answers;
  } loader{{b.board.get()}, {off, on}, {}};
  ASSERT_EQ(b->RegisterCallback(
                VORN_EVENT_CENTRAL_LINE,
                [](void* context) {
                  auto* l = static_cast<Loader*>(context);
                  OnCentral(&l->check);
                  if (l->check.frames == 2)
                    for (const std::string& f : l->files)
                      l->answers.push_back(l->check.board->LoadConfigurationFromFile(f.c_str()));
                },
                &loader),
            1);
  ASSERT_EQ(b->StartGrab(6), 1);
  EXPECT_EQ(loader.answers, (std::vector<int>{40, 40}));
  EXPECT_EQ(loader.check.frames, 6u);
  EXPECT_EQ(loader.check.results, 6u * 40);
  EXPECT_EQ(loader.check.mismatches, 0);
  EXPECT_EQ(b->Named(VRN_CENTRAL_LINE_OUTPUT_MODE), 1u);
  b->SetNamed(VRN_CENTRAL_LINE_OUTPUT_MODE, 0);
}

// Four processes hold the four DDR slots of a group: the fifth set-up is
// refused and claims nothing.
TEST(CxpBoard, FifthProcessAskingForDdrIsRefused) {
  Host();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::vector<pid_t> children;
  struct Reap {
    std::vector<pid_t>& pids;
    ~Reap() {
      for (pid_t pid : pids) kill(pid, SIGKILL);
      for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    }
  } reap{children};
  for (int slot = 0; slot < 4; ++slot) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FileLock lock;
      lock.SetName("\\Configuration\\CxpDdrUsedIndex0Group1DsrId" + std::to_string(slot) + ".lock");
      char ok = lock.TryLock() ? 1 : 0;
      (void)!write(ready[1], &ok, 1);
      pause();
      _exit(0);
    }
    children.push_back(pid);
  }
  for (int i = 0; i < 4; ++i) {
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
  }
  Opened b(kGrab, Info(5));  // group 1
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 64, 1);
  EXPECT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 4);
  for (pid_t pid : children) kill(pid, SIGKILL);
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  children.clear();
  EXPECT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  close(ready[0]);
  close(ready[1]);
}

// The chunk search logs each candidate it passes over; a firmware type 0
// board with more than one chunk gets a DDR ring of one entry.
TEST(CxpBoard, ChunkSearchAndDdrRingAreLogged) {
  Host();
  Opened b(kMailbox, Info(2));  // firmware type 0
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 63, 2);
  const size_t before = ProcessLogLines().size();
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
  const std::vector<std::string> lines = ProcessLogLines(before, "set buffer chunk count, height: 63");
  const char* expected[] = {
      "ZunBoardCXPPCIe => image height is not divisible by chunk count 2. Add chunk to 3.",
      "> write ddr addr 0x0.",
      "> write ddr len 1.",
      "> write ddr len 1.",
      "ZunBoardCXPPCIe => set buffer chunk count, height: 63, chunk: 3, addr: 0x220.",
  };
  int at = static_cast<int>(before) - 1;
  for (const char* text : expected) {
    auto it = std::find_if(lines.begin() + at + 1, lines.end(), [&](auto& l) { return l.find(text) != std::string::npos; });
    ASSERT_NE(it, lines.end()) << text;
    at = static_cast<int>(it - lines.begin());
  }
  b->SetNamed(VRN_CHUNK_COUNT_MINIMUM, 1);
  b->SetInfo(VRN_IMAGE_HEIGHT, 256);
}

// A claim group wider than the slots left stops at the fourth slot; a set-up
// that fails after its claim keeps the slots until the board's next set-up
// or its close.
TEST(CxpBoard, FailedSetUpKeepsItsDdrSlotsUntilTheClose) {
  Host();
  auto slotFree = [](int slot) {
    FileLock probe;
    probe.SetName("\\Configuration\\CxpDdrUsedIndex3Group0DsrId" + std::to_string(slot) + ".lock");
    return probe.TryLock();
  };
  {
    Opened wide(kModel82, Info(0, {1, 2, 3}));  // wants 2K + 2 = 8 slots
    ASSERT_EQ(wide.status, 1);
    Geometry(*wide.board, 256, 64, 1);
    ASSERT_EQ(wide->SetInfo(VRN_TAP_ARRANGEMENT, 2), 1);
    ASSERT_EQ(wide->SetNamed(VRN_CHUNK_COUNT_MINIMUM, 2), 1);  // two chunks with tap arrangement 2: refused
    EXPECT_EQ(wide->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 4);
    for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(slotFree(slot)) << slot;
    ASSERT_EQ(wide->SetNamed(VRN_CHUNK_COUNT_MINIMUM, 1), 1);
    EXPECT_EQ(wide->SetInfo(VRN_FRAME_BUFFER_COUNT, 2), 1);
    wide->SetInfo(VRN_TAP_ARRANGEMENT, 1);
  }
  for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(slotFree(slot)) << slot;
}

// Caller buffers are handed to DMA only when the whole frame fits in them.
TEST(CxpBoard, CallerBufferSmallerThanTheFrameIsRefused) {
  Host();
  Opened b(kGrab, Info(6));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 512, 64, 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 1), 1);
  long page = sysconf(_SC_PAGESIZE);
  size_t frame = b->BufferSize();
  size_t mapped = (frame / 2 + page - 1) / page * page;
  auto* area = static_cast<uint8_t*>(mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  munmap(area + mapped, page);  // nothing mapped behind half a frame
  EXPECT_NE(b->SetBufferAddress(0, area), 1);
  std::vector<uint8_t> enough(frame);
  EXPECT_EQ(b->SetBufferAddress(0, enough.data()), 1);
  void* got = nullptr;
  ASSERT_EQ(b->GetBufferAddress(0, &got), 1);
  EXPECT_EQ(got, enough.data());
  munmap(area, mapped);
}

TEST(CxpBoard, BusAddressMustCoverTheSlot) {
  Host();
  Opened b(kGrab, Info(7));
  ASSERT_EQ(b.status, 1);
  Geometry(*b.board, 256, 64, 1);
  ASSERT_EQ(b->SetInfo(VRN_FRAME_BUFFER_COUNT, 1), 1);
  uint32_t size = static_cast<uint32_t>(b->BufferSize());
  EXPECT_EQ(b->SetBufferBusAddress(0, 0, 0, size, 0), 4);
  EXPECT_EQ(b->SetBufferBusAddress(0, 0x1000, 0, size + 1, 0), 4);
  std::vector<uint8_t> target(size);
  uintptr_t a = reinterpret_cast<uintptr_t>(target.data());
  EXPECT_EQ(b->SetBufferBusAddress(0, static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), size, 9), 1);
  CxpBusAddress bus{};
  ASSERT_EQ(b->GetBufferBusAddress(0, &bus), 1);
  EXPECT_EQ(bus.address, a);
  EXPECT_EQ(bus.fourth, 9u);
}

TEST(CxpBoard, RegisterAccessAndAsyncBatch) {
  Host();
  Opened b(kGrab, Info(1));
  ASSERT_EQ(b.status, 1);
  EXPECT_EQ(b->WriteRegisterByBarAsync(2, 0x6000, 1), 4);  // no batch started
  ASSERT_EQ(b->RegisterAsyncStart(), 1);
  ASSERT_EQ(b->WriteRegisterByBarAsync(2, 0x6000, 0xABC), 1);
  ASSERT_EQ(b->RegisterSync(), 1);
  uint32_t v = 0;
  ASSERT_EQ(b->ReadRegister(0x6000, &v), 1);
  EXPECT_EQ(v, 0xABCu);
  int port = 0;
  EXPECT_EQ(b->GetSerialPort(&port), 34);
}

// The default configuration goes to flash at close with a CRC that an
// independent implementation agrees with, and a reopen loads it back.
class CxpFlashStorage : public testing::TestWithParam<Board> {};

TEST_P(CxpFlashStorage, ImageCarriesItsCrcAndIsReloaded) {
  Host();
  const Board index = GetParam();
  std::string file;
  {
    Opened b(index, Info(1));
    ASSERT_EQ(b.status, 1);
    ASSERT_EQ(b->SetInfo(VRN_IMAGE_WIDTH, 640), 1);
    ASSERT_EQ(b->SetInfo(VRN_TIME_OUT, 4321), 1);
    ASSERT_TRUE(b->GetDefaultConfigFileName(&file));
    b->Close();
  }
  bool type0 = index == kMailbox;
  uint32_t base = type0 ? 0x1F00000 : 0x1F00000 + 0x10000;
  auto image = Host().Boards()[index]->FlashCopy(base, 0x10000);
  uint32_t length;
  std::memcpy(&length, image.data(), 4);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, 65280u);
  std::string dump = std::string(getenv("VORN_RUNTIME_DIR") ? getenv("VORN_RUNTIME_DIR") : "/tmp") + "/flash" +
                     std::to_string(index) + ".bin";
  std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  std::string script =
      "import re,struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "n,c=struct.unpack_from('<II',d,0)\n"
      "crc=0xFFFF\n"
      "for b in d[256:256+n]:\n"
      "  crc^=b\n"
      "  for _ in range(8): crc=(crc>>1)^0xA001 if crc&1 else crc>>1\n"
      "sys.exit(0 if crc==c and re.search(rb'IMAGE_WIDTH *=640', d[256:256+n]) else 1)\n";
  std::string py = dump + ".py";
  std::ofstream(py) << script;
  EXPECT_EQ(std::system(("python3 " + py + " " + dump).c_str()), 0);

  std::remove(file.c_str());  // only the flash remembers now
  Opened again(index, Info(1));
  ASSERT_EQ(again.status, 1);
  int width = 0, timeout = 0;
  again->GetInfo(VRN_IMAGE_WIDTH, &width);
  again->GetInfo(VRN_TIME_OUT, &timeout);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(timeout, 4321);
  again->SetInfo(VRN_IMAGE_WIDTH, 1024);
  again->SetInfo(VRN_TIME_OUT, 5000);
}

INSTANTIATE_TEST_SUITE_P(DirectAndMailbox, CxpFlashStorage, testing::Values(kGrab, kMailbox));

// A mailbox erase that the board answers with an error is logged with the
// frames 0 to depth - 1 of the exception (thrown and caught in ReadResponse;
// QspiErase adds the third frame, depth 2), then its code and value, then
// the save's own line, and the save stops there.
TEST(CxpFlashStorage, MailboxEraseFailureLogsItsFrames) {
  Host();
  sim::FlashFaults faults;
  faults.eraseFails = true;
  Host().Boards()[kMailbox]->SetFlashFaults(faults);
  const size_t before = ProcessLogLines().size();
  {
    Opened b(kMailbox, Info(1));
    ASSERT_EQ(b.status, 1);
    b->Close();
  }
  Host().Boards()[kMailbox]->SetFlashFaults({});
  const std::vector<std::string> lines = ProcessLogLines(before, "fail to erase sector");
  auto has = [](const std::string& text) {
    return [text](const std::string& l) { return l.find(text) != std::string::npos; };
  };
  auto fail = std::find_if(lines.rbegin(), lines.rend(), has("fail to erase sector"));
  ASSERT_NE(fail, lines.rend());
  auto save = std::find_if(fail, lines.rend(), has("Save default: "));
  ASSERT_NE(save, lines.rend());
  const size_t at = static_cast<size_t>(lines.rend() - fail) - 1, from = static_cast<size_t>(lines.rend() - save) - 1;
  ASSERT_GE(at, from + 3);
  EXPECT_NE(lines[at].find("ZunCXPBoard => fail to erase sector, 33."), std::string::npos) << lines[at];
  EXPECT_NE(lines[at - 1].find("EraseFlashSector error 1 5."), std::string::npos) << lines[at - 1];
  for (size_t k : {at - 2, at - 3})
    EXPECT_NE(lines[k].find("> CXPK20MailBoxController:CXPK20MailBoxController::ReadResponse:"), std::string::npos)
        << lines[k];
  for (size_t k = from; k < at; ++k)
    EXPECT_EQ(lines[k].find("CXPK20MailBoxController::QspiErase:"), std::string::npos) << lines[k];
}

// A batch the program holds open across flash operations of the mailbox: the
// mailbox sends its data in a batch of its own, so the writes the program
// queued before and after are both carried out at its sync, and the flash
// holds what was written.
TEST(CxpFlashStorage, ProgramBatchHeldOpenAcrossAMailboxWriteLosesNoWrite) {
  Host();
  Opened b(kMailbox, Info(1));
  ASSERT_EQ(b.status, 1);
  constexpr uint32_t kSector = 0x1FF0000;
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(b->RegisterAsyncStart(), 1);
  ASSERT_EQ(b->WriteRegisterByBarAsync(2, 0x6004, 0x5A), 1);
  ASSERT_EQ(b->EraseFlashSector(kSector), 1);
  ASSERT_EQ(b->WriteDataToFlash(kSector, data.data(), static_cast<uint32_t>(data.size())), 1);
  ASSERT_EQ(b->WriteRegisterByBarAsync(2, 0x6008, 0xA5), 1);
  ASSERT_EQ(b->RegisterSync(), 1);
  for (auto [offset, value] : {std::pair{0x6004u, 0x5Au}, {0x6008u, 0xA5u}}) {
    uint32_t v = 0;
    ASSERT_EQ(b->ReadRegister(offset, &v), 1);
    EXPECT_EQ(v, value) << std::hex << offset;
  }
  std::vector<uint8_t> read(data.size());
  ASSERT_EQ(b->ReadDataFromFlash(kSector, read.data(), static_cast<uint32_t>(read.size())), 1);
  EXPECT_EQ(read, data);
}

TEST(CxpCrc, ModbusCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(text), 9), 0x4B37);
}
