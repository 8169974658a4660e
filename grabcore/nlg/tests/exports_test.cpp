// The 10-GigE Vision family through the exports of libGrabcore.so, on
// simulated boards published after a CoaXPress board.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "nlg_env.h"
#include "sim/cxp_host.h"
#include "../../tests/library_log.h"

using namespace nlgtest;

namespace {
constexpr unsigned kCxpBoards = 1;

void PublishCxpBoard() {
  static sim::CxpBoardHost* host = [] {
    auto* h = new sim::CxpBoardHost;
    sim::CxpBoardConfig c;
    c.links.assign(4, {});
    h->Add(c);
    return h;
  }();
  (void)host;
}

int LastStatus() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  return e.status;
}

VORN_BOARD_HANDLE OpenLink(unsigned board, uint32_t master) {
  PublishCxpBoard();
  Host();
  VORN_OPEN_INFO info{};
  info.words[0] = board;
  info.words[1] = master;
  return VornOpenCXP(VORN_BOARD_TYPE_OPENABLE, kCxpBoards + board, info);
}
// 8-bit mono frames of width x height.
void MonoFrames(VORN_BOARD_HANDLE h, int width, int height) {
  EXPECT_EQ(VornSetInfo(h, VRN_IMAGE_TYPE, 0), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_DATA_FORMAT, 8), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_IMAGE_WIDTH, width), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_IMAGE_HEIGHT, height), 1);
}
}  // namespace

TEST(NlgExports, BoardsEnumerateAfterTheCoaXPressBoards) {
  PublishCxpBoard();
  Host();
  unsigned count = 0;
  ASSERT_EQ(VornGetBoardCount(VORN_BOARD_TYPE_ALL, &count), 1);
  EXPECT_EQ(count, kCxpBoards + 3);
  char name[128];
  unsigned size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_ALL, 0, name, &size), 1);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber CXP(PCI bus 3, device 0, function 0)");
  const std::string first = "10GigEVision Frame Grabber(PCI bus 7, device 0, function 0)";
  size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_ALL, kCxpBoards, name, &size), 1);
  EXPECT_EQ(name, first);
  size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_ALL, kCxpBoards + 1, name, &size), 1);
  EXPECT_STREQ(name, "10GigEVision Frame Grabber(PCI bus 8, device 0, function 0)");
  // A name that does not fit: "buffer too small" and the size it needs.
  size = static_cast<unsigned>(first.size());
  EXPECT_EQ(VornGetBoardName(VORN_BOARD_TYPE_ALL, kCxpBoards, name, &size), 0);
  EXPECT_EQ(size, first.size() + 1);
  EXPECT_EQ(LastStatus(), VORN_STATUS_BUFFER_TOO_SMALL);

  // VornOpen takes master 0; VornOpenCXP names the master in word 1.
  VORN_BOARD_HANDLE a = VornOpen(VORN_BOARD_TYPE_OPENABLE, kCxpBoards);
  ASSERT_NE(a, VORN_INVALID_HANDLE);
  unsigned v = 0;
  EXPECT_EQ(VornReadRegister(a, 0x100060, &v), 1);
  EXPECT_EQ(v, 0u);
  VORN_BOARD_HANDLE b = OpenLink(0, 2);
  ASSERT_NE(b, VORN_INVALID_HANDLE);
  EXPECT_EQ(VornReadRegister(b, 0x100000 * 2 + 0x100060, &v), 1);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(VornClose(a), 1);
  EXPECT_EQ(VornClose(b), 1);
  EXPECT_EQ(OpenLink(0, 4), VORN_INVALID_HANDLE);
  EXPECT_EQ(LastStatus(), VORN_STATUS_INVALID_ARGUMENT);
}

// Two chunks per buffer and two lights: every chunk carries a piece of the
// image of each light, and the re-cut descriptors put each light's image in
// its half of the buffer. Every frame arrives, in order and intact.
TEST(NlgExports, MultiChunkGrabWithLightRecutDeliversEveryFrameIntact) {
  VORN_BOARD_HANDLE h = OpenLink(0, 1);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  constexpr int W = 256, H = 128, kBuffers = 3, kFrames = 7;
  MonoFrames(h, W, H);
  EXPECT_EQ(VornSetInfo(h, VRN_MULTIPLE_LIGHT_COUNT, 2), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_CHUNK_COUNT_MINIMUM, 2), 1);
  EXPECT_EQ(VornSetInfo(h, 0x1000000E, 0), 1);  // the start waits for the grab
  EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, kBuffers), 1);
  unsigned v = 0;
  const unsigned cameraBase = 0x100000 * 1;
  EXPECT_EQ(VornReadRegister(h, cameraBase + 0x10008C, &v), 1);
  EXPECT_EQ(v, 2u);  // chunks per buffer
  EXPECT_EQ(VornReadRegister(h, cameraBase + 0x100080, &v), 1);
  EXPECT_EQ(v, unsigned(H / 2));  // lines per chunk

  struct Check {
    VORN_BOARD_HANDLE h;
    std::mutex lock;
    std::vector<uint64_t> frames;
    int damaged = 0;
  } check{h, {}, {}, 0};
  ASSERT_EQ(VornRegisterCallback(h, VORN_EVENT_FRAME_READY, [](void* context) {
    auto* current = static_cast<Check*>(context);
    int index = -1;
    VornGetInfo(current->h, 0x10000077, &index);
    void* address = nullptr;
    VornGetBufferAddress(current->h, index, &address);
    const auto* p = static_cast<const uint8_t*>(address);
    uint64_t frame = 0;
    std::memcpy(&frame, p, 8);
    int bad = 0;
    for (size_t x = 8; x < size_t{W} * H; ++x) bad += p[x] != sim::NlgPatternByte(x);
    VORN_BUFFER_STATUS st{};
    VornGetBufferStatus(current->h, index, &st);
    bad += st.full != 1 || st.lines != unsigned(H);
    std::lock_guard g(current->lock);
    current->frames.push_back(frame);
    current->damaged += bad;
  }, &check), 1);
  EXPECT_EQ(VornStartGrab(h, kFrames), 1);
  std::vector<uint64_t> expected;
  for (uint64_t f = 0; f < kFrames; ++f) expected.push_back(f);
  EXPECT_EQ(check.frames, expected);
  EXPECT_EQ(check.damaged, 0);
  EXPECT_EQ(VornClose(h), 1);
}

// A program that opened a register batch on its own thread and holds it
// across a grab and a buffer set-up: the frame job reads its registers and
// the set-up writes its descriptors apart from that batch, so every frame
// arrives and the program's queued writes are still carried out.
TEST(NlgExports, ProgramBatchHeldOpenAcrossAGrabAndASetUpLosesNoFrameAndNoWrite) {
  VORN_BOARD_HANDLE h = OpenLink(0, 0);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  constexpr int kFrames = 50;
  constexpr unsigned kScratch = 0x7F00;
  MonoFrames(h, 256, 128);
  EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 3), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_TIME_OUT, 5000), 1);
  std::atomic<int> ready{0};
  ASSERT_EQ(VornRegisterCallback(h, VORN_EVENT_FRAME_READY, [](void* c) { ++*static_cast<std::atomic<int>*>(c); },
                                 &ready),
            1);
  ASSERT_EQ(VornRegisterAsyncStart(h), 1);
  ASSERT_EQ(VornWriteRegisterByBarAsync(h, 2, kScratch, 0x5A5A), 1);
  EXPECT_EQ(VornStartGrab(h, kFrames), 1);
  EXPECT_EQ(ready, kFrames);
  ASSERT_EQ(VornWriteRegisterByBarAsync(h, 2, kScratch + 4, 0xA5A5), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2), 1);
  ASSERT_EQ(VornWriteRegisterByBarAsync(h, 2, kScratch + 8, 0x3C3C), 1);
  ASSERT_EQ(VornRegisterSync(h), 1);
  EXPECT_EQ(Sim(kGrab).LastWrite(kScratch), 0x5A5Au);
  EXPECT_EQ(Sim(kGrab).LastWrite(kScratch + 4), 0xA5A5u);
  EXPECT_EQ(Sim(kGrab).LastWrite(kScratch + 8), 0x3C3Cu);
  ready = 0;
  EXPECT_EQ(VornStartGrab(h, 4), 1);  // the two buffers laid out meanwhile take frames
  EXPECT_EQ(ready, 4);
  EXPECT_EQ(VornClose(h), 1);
}

// A counted grab that the program waits for: the wait polls the grab state
// every millisecond but writes its state line once, not per poll.
TEST(NlgExports, WaitingForACountedGrabLogsTheStateOnce) {
  VORN_BOARD_HANDLE h = OpenLink(0, 1);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  MonoFrames(h, 256, 128);
  EXPECT_EQ(VornSetInfo(h, 0x1000000E, 0), 1);  // the start waits for the grab
  EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2), 1);
  // The camera is paced by the buffers: a slow callback stretches the grab
  // over some hundred polls of the wait.
  ASSERT_EQ(VornRegisterCallback(h, VORN_EVENT_FRAME_READY,
                                 [](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }, nullptr),
            1);
  auto stateLines = [] {
    const std::string text = LibraryLog();
    int n = 0;
    for (size_t at = text.find("=> IsGrabbing"); at != std::string::npos; at = text.find("=> IsGrabbing", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(VornStartGrab(h, 8), 1);
  EXPECT_EQ(VornClose(h), 1);
  VORN_LAST_ERROR flush{};
  VornGetLastError(&flush, 1);
  // The start, the wait and the stop each look once or twice; 8 frames of
  // 25 ms give the wait about 200 polls.
  int lines = 0;
  Eventually([&] { return (lines = stateLines()) > 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // lines still on their way
  lines = stateLines();
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, 20);
}

// The grabbing-state line of an idle board: the five worker states, then the
// running register's offset (camera block + 0x44) and its value, as numbers.
TEST(NlgExports, GrabbingStateLinePrintsTheRegisterOffsetAsANumber) {
  VORN_BOARD_HANDLE h = OpenLink(0, 2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  EXPECT_EQ(VornStopGrab(h), 1);  // idle: only the state is read
  EXPECT_EQ(VornClose(h), 1);
  const std::regex allocated("allocate camera master: 2, id: (\\d+)\\.");
  std::string text;
  std::smatch id;
  ASSERT_TRUE(Eventually([&] { return std::regex_search(text = LibraryLog(), id, allocated); })) << text;
  const unsigned offset = 0x100000u * (static_cast<unsigned>(std::stoul(id[1])) + 1) + 0x44;
  const std::string expected =
      "ZunBoardNLGPCIe => IsGrabbing, false false false false false " + std::to_string(offset) + " 0, board: ";
  Eventually([&] { return (text = LibraryLog()).find(expected) != std::string::npos; });
  EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

// Camera events come from the connection thread: an unplug fires the
// disconnect event, the replug the connect event. A read of the status
// register that fails counts as an absent camera: the device error looks like
// a disconnection and its end like a reconnection.
TEST(NlgExports, UnplugAndReplugFireDisconnectThenConnectOnTheConnectionThread) {
  VORN_BOARD_HANDLE h = OpenLink(1, 0);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornSetInfo(h, 0x10000065, 0), 1);  // poll every 10 ms
  struct Events {
    std::mutex lock;
    std::vector<std::pair<unsigned, std::thread::id>> seen;
    static void Connected(void* e) { static_cast<Events*>(e)->Add(5); }
    static void Disconnected(void* e) { static_cast<Events*>(e)->Add(6); }
    void Add(unsigned type) {
      std::lock_guard g(lock);
      seen.push_back({type, std::this_thread::get_id()});
    }
  } events;
  ASSERT_EQ(VornRegisterCallback(h, VORN_EVENT_CAMERA_CONNECTED, Events::Connected, &events), 1);
  ASSERT_EQ(VornRegisterCallback(h, VORN_EVENT_CAMERA_DISCONNECTED, Events::Disconnected, &events), 1);
  auto seen = [&] {
    std::lock_guard g(events.lock);
    return events.seen.size();
  };
  auto& board = Sim(kFault);
  const uint32_t status = sim::NlgBoardSim::CameraStatusRegister(0);
  auto polls = [&](uint64_t n) {
    uint64_t from = board.ReadsOf(status);
    return Eventually([&] { return board.ReadsOf(status) >= from + n; });
  };
  ASSERT_TRUE(polls(2));  // the thread has taken its first state: present
  board.SetReadFault(status, true);
  ASSERT_TRUE(Eventually([&] { return seen() == 1; }));
  ASSERT_TRUE(polls(3));
  board.SetReadFault(status, false);
  ASSERT_TRUE(Eventually([&] { return seen() == 2; }));

  board.SetCameraPresent(0, false);
  ASSERT_TRUE(Eventually([&] { return seen() == 3; }));
  unsigned camera = 1;
  EXPECT_EQ(VornGetCameraStatus(h, &camera), 1);
  EXPECT_EQ(camera, 0u);
  board.SetCameraPresent(0, true);
  ASSERT_TRUE(Eventually([&] { return seen() == 4; }));
  ASSERT_TRUE(polls(3));
  std::lock_guard g(events.lock);
  ASSERT_EQ(events.seen.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events.seen[i].first, i % 2 ? 5u : 6u) << i;
    EXPECT_EQ(events.seen[i].second, events.seen[0].second);
  }
  EXPECT_NE(events.seen[0].second, std::this_thread::get_id());
  EXPECT_EQ(VornClose(h), 1);
}

// The default configuration travels from the flash to the local file at
// open: a local file that cannot be written (here a folder stands in its
// place) is logged in the 10-GigE board's own words, and the open succeeds.
TEST(NlgExports, DefaultConfigurationFileThatCannotBeWrittenIsLoggedAsTheBoards) {
  VORN_BOARD_HANDLE h = OpenLink(0, 3);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornClose(h), 1);  // the close stores the record in the flash
  const auto file = std::filesystem::path(std::getenv("VORN_DATA_DIR")) / "Dededaz_O" / "Grabber" / "Config" /
                    "nlgb_default(board#0_master#3).trcf";
  ASSERT_TRUE(std::filesystem::remove(file)) << file;
  std::filesystem::create_directories(file);
  h = OpenLink(0, 3);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  std::filesystem::remove(file);
  EXPECT_EQ(VornClose(h), 1);
  const std::string line = "<ZunBoardNLGPCIe:";
  std::string text;
  Eventually([&] { return (text = LibraryLog()).find("ZunNLGBoard => WriteCfgFile fail to open file") != std::string::npos; });
  const size_t at = text.find("ZunNLGBoard => WriteCfgFile fail to open file");
  ASSERT_NE(at, std::string::npos) << "the failed write is not logged as the 10-GigE board's";
  EXPECT_EQ(text.rfind(line, at), text.rfind('<', at)) << text.substr(text.rfind('\n', at) + 1, 200);
  EXPECT_NE(text.find("ZunNLGBoard => fail to load default config for write cfg file"), std::string::npos);
  EXPECT_EQ(text.find("ZunCXPBoard => WriteCfgFile"), std::string::npos);
}
