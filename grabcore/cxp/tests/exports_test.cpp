// The CoaXPress family through libGrabcore.so alone: the Camera Link boards
// of the Camera Link tests' simulation file come from the device host, the
// CoaXPress boards of this process from a stand-in board driver of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "sim/cxp_host.h"
#include "../../tests/library_log.h"

namespace {

constexpr unsigned kCxpBoards = 3;

sim::CxpBoardHost& Boards() {
  static sim::CxpBoardHost* host = [] {
    // The library's log of this process alone, whatever ran before.
    const std::string data = std::string(std::getenv("VORN_DATA_DIR")) + "/p" + std::to_string(getpid());
    setenv("VORN_DATA_DIR", data.c_str(), 1);
    auto* h = new sim::CxpBoardHost;
    sim::CxpBoardConfig a;
    a.links.assign(4, sim::CxpCameraConfig{true, 256, 128, 1, 0.0});  // paced by the buffers
    h->Add(a);
    sim::CxpBoardConfig b = a;
    b.model = 0xC1;
    b.firmwareType = 2;
    b.location = "PCI bus 6, device 0, function 0";
    h->Add(b);
    sim::CxpBoardConfig slow = a;  // a frame now, the next one seconds later
    slow.links.assign(4, sim::CxpCameraConfig{true, 256, 128, 1, 0.2});
    slow.location = "PCI bus 8, device 0, function 0";
    h->Add(slow);
    return h;
  }();
  return *host;
}

unsigned CameraLinkBoards() {
  Boards();
  unsigned count = 0;
  EXPECT_EQ(VornGetBoardCount(VORN_BOARD_TYPE_OPENABLE, &count), 1);
  return count - kCxpBoards;
}

VORN_BOARD_HANDLE OpenCxp(unsigned cxpIndex, unsigned master) {
  VORN_OPEN_INFO info{};
  info.words[1] = master;
  return VornOpenCXP(VORN_BOARD_TYPE_OPENABLE, CameraLinkBoards() + cxpIndex, info);
}

TEST(CxpExports, BoardsEnumerateAfterTheCameraLinkBoards) {
  const unsigned cl = CameraLinkBoards();
  EXPECT_GT(cl, 0u);  // the simulation file has Camera Link boards
  char name[128];
  unsigned size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_OPENABLE, cl, name, &size), 1);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber CXP(PCI bus 3, device 0, function 0)");
  size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_OPENABLE, cl + 1, name, &size), 1);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber SFP(PCI bus 6, device 0, function 0)");
  size = sizeof name;
  ASSERT_EQ(VornGetBoardName(VORN_BOARD_TYPE_OPENABLE, cl - 1, name, &size), 1);
  EXPECT_EQ(std::string(name).rfind("CL PCIe Frame Grabber", 0), 0u) << name;
}

struct Delivery {
  VORN_BOARD_HANDLE board;
  int index;
  std::mutex* lock;
  std::vector<uint64_t>* frames;
  std::atomic<int>* bad;
};

// Checks the buffer against the simulated camera's frame: the frame number
// in the first eight bytes, the pattern after it.
void OnBufferReady(void* context) {
  auto* d = static_cast<Delivery*>(context);
  void* address = nullptr;
  if (VornGetBufferAddress(d->board, d->index, &address) != 1) {
    ++*d->bad;
    return;
  }
  const auto* p = static_cast<const uint8_t*>(address);
  uint64_t frame = 0;
  std::memcpy(&frame, p, 8);
  for (uint64_t i = 8; i < 256 * 128; ++i)
    if (p[i] != sim::CxpPatternByte(i)) {
      ++*d->bad;
      break;
    }
  std::lock_guard g(*d->lock);
  d->frames->push_back(frame);
}

TEST(CxpExports, CountedGrabDeliversEveryFrameByteExact) {
  VORN_BOARD_HANDLE board = OpenCxp(0, 1);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornSetInfo(board, VRN_IMAGE_TYPE, 0), 1);
  ASSERT_EQ(VornSetInfo(board, VRN_IMAGE_WIDTH, 256), 1);
  ASSERT_EQ(VornSetInfo(board, VRN_IMAGE_HEIGHT, 128), 1);
  ASSERT_EQ(VornSetInfo(board, 0x1000000E, 0), 1);  // synchronous start
  ASSERT_EQ(VornSetInfo(board, VRN_FRAME_BUFFER_COUNT, 3), 1);
  std::mutex lock;
  std::vector<uint64_t> frames;
  std::atomic<int> bad{0};
  std::vector<Delivery> d;
  for (int i = 0; i < 3; ++i) d.push_back({board, i, &lock, &frames, &bad});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(VornRegisterCallback(board, VORN_EVENT_BUFFER_READY_CLASS | i, OnBufferReady, &d[i]), 1);
  ASSERT_EQ(VornStartGrab(board, 7), 1);
  ASSERT_EQ(frames.size(), 7u);
  for (uint64_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], i);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(VornClose(board), 1);
}

void CountEvent(void* context) { ++*static_cast<std::atomic<int>*>(context); }

// An asynchronous grab on the slow camera's board that ends in a time-out
// after its first frame; null when the board did not get that far.
VORN_BOARD_HANDLE StartGrabThatTimesOut(std::atomic<int>* timeouts) {
  VORN_BOARD_HANDLE board = OpenCxp(2, 0);
  bool ok = board != VORN_INVALID_HANDLE;
  const std::pair<unsigned, int> settings[] = {{VRN_IMAGE_TYPE, 0},         {VRN_IMAGE_WIDTH, 256},
                                               {VRN_IMAGE_HEIGHT, 128},      {VRN_FRAME_BUFFER_COUNT, 2},
                                               {VRN_TIME_OUT, 50},           {0x1000000E, 1}};  // asynchronous start
  for (auto [id, value] : settings) ok = ok && VornSetInfo(board, id, value) == 1;
  ok = ok && VornRegisterCallback(board, VORN_EVENT_TIME_OUT, CountEvent, timeouts) == 1;
  VORN_LAST_ERROR reset{};
  VornGetLastError(&reset, 1);
  return ok && VornStartGrab(board, 3) == 1 ? board : VORN_INVALID_HANDLE;
}

// A time-out of an asynchronous grab, long after its start returned, still
// leaves the board's type, index and status 6 in the last error.
TEST(CxpExports, GrabTimeOutIsTheLastError) {
  std::atomic<int> timeouts{0};
  VORN_BOARD_HANDLE board = StartGrabThatTimesOut(&timeouts);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  // The record is written right after the time-out callbacks have run.
  VORN_LAST_ERROR error{};
  for (int i = 0; i < 3000 && (timeouts == 0 || error.status != 6); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    VornGetLastError(&error, 0);
  }
  ASSERT_GT(timeouts, 0);
  EXPECT_EQ(error.type, VORN_BOARD_TYPE_OPENABLE);
  EXPECT_EQ(error.index, static_cast<int32_t>(CameraLinkBoards() + 2));
  EXPECT_EQ(error.status, 6);
  EXPECT_EQ(VornStopGrab(board), 1);
  EXPECT_EQ(VornClose(board), 1);
}


// Log lines carry the class they belong to, whichever source file of the
// class wrote them, so that filters by class find them all.
TEST(CxpExports, LogLinesCarryTheirClassTags) {
  std::atomic<int> timeouts{0};
  VORN_BOARD_HANDLE board = StartGrabThatTimesOut(&timeouts);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  for (int i = 0; i < 3000 && timeouts == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(VornStopGrab(board), 1);
  EXPECT_EQ(VornClose(board), 1);
  VORN_LAST_ERROR flush{};
  VornGetLastError(&flush, 1);
  struct Line {
    const char* text;
    const char* tag;
  } lines[] = {
      {"ZunCXPBoard => Open success", "ZunCXPBoard"},      // device layer
      {"Open CXPBoard", "ZunBoardCXPPCIe"},                // board object
      {"SetBufferPhyAddr", "ZunBoardCXPPCIe"},             // its buffer set-up
      {"OnTimeout get interrupt cnt", "ZunBoardCXPPCIe"},  // its frame processing
  };
  std::string text;
  for (int i = 0; i < 2000 && text.find(lines[3].text) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    text = LibraryLog();
  }
  for (const Line& l : lines) {
    const size_t at = text.find(l.text);
    ASSERT_NE(at, std::string::npos) << l.text;
    const size_t open = text.rfind('<', at);
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(text.substr(open + 1, text.find(':', open) - open - 1), l.tag) << l.text;
  }
}

// A program's status reads and the releases of its buffers are logged with
// what they read and the chunk mask they hand back, and so is the release
// writer's register write.
TEST(CxpExports, BufferStatusReadsAndReleasesAreLogged) {
  VORN_BOARD_HANDLE board = OpenCxp(0, 3);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  const std::pair<unsigned, int> settings[] = {{VRN_IMAGE_TYPE, 0},    {VRN_IMAGE_WIDTH, 256}, {VRN_IMAGE_HEIGHT, 128},
                                               {0x1000000E, 0},        {0x1000000D, 0},  // the program releases
                                               {VRN_FRAME_BUFFER_COUNT, 2}};
  for (auto [id, value] : settings) ASSERT_EQ(VornSetInfo(board, id, value), 1) << id;
  // Each buffer's callback reads its status, then releases it.
  struct Reader {
    VORN_BOARD_HANDLE board;
    int index;
    std::atomic<int>* frames;
  };
  std::atomic<int> frames{0};
  Reader readers[] = {{board, 0, &frames}, {board, 1, &frames}};
  for (Reader& r : readers)
    ASSERT_EQ(VornRegisterCallback(
                  board, VORN_EVENT_BUFFER_READY_CLASS | r.index,
                  [](void* context) {
                    auto* r = static_cast<Reader*>(context);
                    VORN_BUFFER_STATUS st{};
                    VORN_BUFFER_STATUS_EX ex{};
                    VornGetBufferStatus(r->board, r->index, &st);
                    VornGetBufferStatusEx(r->board, r->index, &ex);
                    VornReleaseBuffer(r->board, r->index);
                    ++*r->frames;
                  },
                  &r),
              1);
  ASSERT_EQ(VornRegisterCallback(board, VORN_EVENT_INPUT_RISING_CLASS | 1, [](void*) {}, nullptr), 1);
  ASSERT_EQ(VornStartGrab(board, 2), 1);
  EXPECT_EQ(frames, 2);
  const std::string name = "CXP-" + std::to_string(CameraLinkBoards()) + "-3";
  const std::string expected[] = {
      "InitIO evt:0x800001 count:",                           // at open
      "write ddr addr 0x0.",                                  // the first DDR ring entry
      "Start IO, evt: 0x400001, count: ",                     // the input callback
      "Process type: 0x1, msg: 1, time: ",                    // the second frame's message
      "Buffer#1 Full#1 Empty#0 Transfer#0 Lines#128 Timestamp#",
      "BufferEx#1 Full#1 Empty#0 Transfer#0 Lines#128 Timestamp#",
      "Release buf: 1, board: " + name + ", buf_stat_write:0x2.",  // one chunk: bit 1
      "Release buffer execute, board: " + name + ", buf_stat_read: ",
  };
  // The release writer runs on its own thread and a close ends it, so the
  // board stays open until the writer's line has reached the log.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (text.find(expected[7]) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    text = LibraryLog();
    if (text.find(expected[7]) == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(VornClose(board), 1);
  for (const std::string& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Settings survive a save and a load of the board configuration file, which
// an independent reader accepts; the named parameters answer first.
TEST(CxpExports, ParametersRoundTripThroughTheConfigurationFile) {
  VORN_BOARD_HANDLE board = OpenCxp(0, 2);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  struct Value {
    unsigned id;
    int saved, changed;
  } values[] = {
      {VRN_IMAGE_WIDTH, 512, 640},          {VRN_TIME_OUT, 4321, 1000},
      {VRN_STROBE_PARAM1, 300, 200},        {VRN_GENERAL_OUTPUT1_SOURCE, 2, 3},
      {VRN_BOARD_TRIGGER_SOURCE, 5, 1},     {VRN_INTEGRATION_TRIGGER_FREQUENCY, 20000, 30000},
      {VRN_CXP_SHAFT_ENCODER_TICK_MAX, 77, 78},
  };
  for (auto& v : values) ASSERT_EQ(VornSetInfo(board, v.id, v.saved), 1) << std::hex << v.id;
  ASSERT_EQ(VornSetInfo(board, VRN_CHUNK_COUNT_MINIMUM, 2), 1);
  const std::string path = std::string(std::getenv("VORN_RUNTIME_DIR")) + "/round.trcf";
  ASSERT_EQ(VornSaveConfigurationToFile(board, path.c_str()), 1);
  for (auto& v : values) ASSERT_EQ(VornSetInfo(board, v.id, v.changed), 1) << std::hex << v.id;
  ASSERT_EQ(VornSetInfo(board, VRN_CHUNK_COUNT_MINIMUM, 3), 1);
  ASSERT_EQ(VornLoadConfigurationFromFile(board, path.c_str()), 1);
  for (auto& v : values) {
    int got = 0;
    EXPECT_EQ(VornGetInfo(board, v.id, &got), 1);
    EXPECT_EQ(got, v.saved) << std::hex << v.id;
  }
  int chunks = 0;
  EXPECT_EQ(VornGetInfo(board, VRN_CHUNK_COUNT_MINIMUM, &chunks), 1);
  EXPECT_EQ(chunks, 2);
  EXPECT_EQ(VornGetInfo(board, VRN_PCIE_KERNAL_BLOCK_SIZE, &chunks), 0);  // a Camera Link parameter
  VORN_LAST_ERROR error{};
  VornGetLastError(&error, 1);
  EXPECT_EQ(error.status, 24);
  EXPECT_EQ(error.index, static_cast<int32_t>(CameraLinkBoards()));  // the global index counts them first

  const std::string reader =
      (std::filesystem::path(std::getenv("VORN_SOURCE_DIR")) / "grabcore/tests/trcf_reader.py").string();
  const std::string out = path + ".txt";
  ASSERT_EQ(std::system(("python3 " + reader + " " + path + " > " + out).c_str()), 0);
  std::FILE* f = std::fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string text(1 << 16, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  EXPECT_NE(text.find("IMAGE_WIDTH|512|"), std::string::npos);
  EXPECT_NE(text.find("Chunk_Count_Minimum|2|"), std::string::npos);
  EXPECT_EQ(VornClose(board), 1);
}

}  // namespace
