// The CoaXPress family through libGrabcore.so alone: the Camera Link boards
// of the Camera Link tests' simulation file come from the device host, the
// CoaXPress boards of this process from a stand-in board driver of its own.
#include <algorithm>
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
#include "param_case.h"
#include "sim/cxp_host.h"
#include "../../tests/library_log.h"

namespace {

constexpr unsigned kCxpBoards = 6;
enum CxpBoard : unsigned { kPlain = 0, kSfp = 1, kFirmware0 = 4, kNoCameraIds = 5 };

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
    sim::CxpBoardConfig old = a;  // firmware without trigger edge mode and packed transfer
    old.revision = 0x40;
    old.location = "PCI bus 10, device 0, function 0";
    h->Add(old);
    sim::CxpBoardConfig first = a;  // firmware type 0 with version word 0x04030201
    first.model = 0x04;
    first.revision2 = 0x03;
    first.firmwareType = 0;
    first.smallDdr = true;
    first.revision = 0x01;
    first.location = "PCI bus 12, device 0, function 0";
    h->Add(first);
    sim::CxpBoardConfig noIds = a;  // its driver has no camera id to hand out
    noIds.noCameraIds = true;
    noIds.location = "PCI bus 14, device 0, function 0";
    h->Add(noIds);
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

// The openable index of the board at a bus location.
unsigned IndexAt(const std::string& location) {
  unsigned count = 0;
  VornGetBoardCount(VORN_BOARD_TYPE_OPENABLE, &count);
  for (unsigned i = 0; i < count; ++i) {
    char name[256];
    unsigned size = sizeof name;
    if (VornGetBoardName(VORN_BOARD_TYPE_OPENABLE, i, name, &size) == 1 &&
        std::string(name).find("(" + location + ")") != std::string::npos)
      return i;
  }
  ADD_FAILURE() << "no board at " << location;
  return count;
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

// A camera on the UART of the opened link that records what reaches it.
class UartCamera : public sim::SerialPeer {
 public:
  void Receive(const uint8_t* data, size_t length) override {
    std::lock_guard g(lock_);
    received_.append(reinterpret_cast<const char*>(data), length);
  }
  void SetTransmit(Transmit t) override { transmit_ = std::move(t); }
  void Send(const std::string& text) { transmit_(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
  std::string Received() {
    std::lock_guard g(lock_);
    return received_;
  }

 private:
  std::mutex lock_;
  std::string received_;
  Transmit transmit_;
};

int LastStatus() {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  return e.status;
}

// A write queued on any bar is sent as a write: bar 0xFFFF (or 0x1FFFF, cut
// to 16 bits) is no read marker, so the device refuses it and the sync
// reports the failure; a write on bar 2 reaches its register.
TEST(CxpExports, AsyncWriteOnBarFFFFIsSentAsAWrite) {
  VORN_BOARD_HANDLE h = OpenCxp(0, 3);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  for (unsigned bar : {0xFFFFu, 0x1FFFFu}) {
    ASSERT_EQ(VornRegisterAsyncStart(h), 1);
    ASSERT_EQ(VornWriteRegisterByBarAsync(h, bar, 0x6004, 0x77), 1);
    EXPECT_NE(VornRegisterSync(h), 1) << std::hex << bar;
  }
  ASSERT_EQ(VornRegisterAsyncStart(h), 1);
  ASSERT_EQ(VornWriteRegisterByBarAsync(h, 2, 0x6004, 0x66), 1);
  ASSERT_EQ(VornRegisterSync(h), 1);
  unsigned v = 0;
  ASSERT_EQ(VornReadRegister(h, 0x6004, &v), 1);
  EXPECT_EQ(v, 0x66u);
  EXPECT_EQ(VornClose(h), 1);
}

// A program batch held open across a buffer set-up: the set-up writes its
// descriptors apart from that batch, so the writes queued before and after
// it are both carried out at the program's sync.
TEST(CxpExports, ProgramBatchHeldOpenAcrossASetUpLosesNoWrite) {
  VORN_BOARD_HANDLE h = OpenCxp(0, 3);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornRegisterAsyncStart(h), 1);
  ASSERT_EQ(VornWriteRegisterByBarAsync(h, 2, 0x6004, 0x5A), 1);
  EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2), 1) << LastStatus();
  ASSERT_EQ(VornWriteRegisterByBarAsync(h, 2, 0x6008, 0xA5), 1);
  ASSERT_EQ(VornRegisterSync(h), 1);
  for (auto [offset, value] : {std::pair{0x6004u, 0x5Au}, {0x6008u, 0xA5u}}) {
    unsigned v = 0;
    ASSERT_EQ(VornReadRegister(h, offset, &v), 1);
    EXPECT_EQ(v, value) << std::hex << offset;
  }
  EXPECT_EQ(VornClose(h), 1);
}

// The open road programs the links of the open block: the link mask has the
// bit of the master and of every extension link (VornOpen opens master 0
// with extensions 1, 2 and 3; word 2 = 5 opens one extension, on the port
// of word 3). Firmware type 0 writes its link registers at 0x7C and 0x5C
// and asks for the link state at 0x64 + 4; the other types write into the
// camera's block (camera id 0 here, the first open of the board).
TEST(CxpExports, OpenWritesTheLinkRegistersOfItsFirmwareType) {
  using Write = sim::CxpBoardSim::RegisterWrite;
  VORN_OPEN_INFO one{};
  one.words[1] = 1;
  one.words[2] = 5;
  one.words[3] = 3;
  one.words[11] = 7;
  const struct {
    const char* what;
    unsigned board;
    const VORN_OPEN_INFO* info;  // null: VornOpen
    std::vector<Write> expected, absent;
  } cases[] = {
      {"VornOpen", kPlain, nullptr, {{0x10007C, 0}, {0x10005C, 0xF}, {0x100060, 0}, {0x100098, 1}}, {{0x5C, 0}}},
      {"one extension", kPlain, &one, {{0x10007C, 7}, {0x10005C, 0xA}, {0x100060, 1}, {0x100098, 1}}, {}},
      {"firmware type 0", kFirmware0, &one, {{0x7C, 7}, {0x5C, 1}, {0x68, 1}}, {{0x10005C, 0xA}, {0x100098, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::CxpBoardSim& board = *Boards().Boards()[c.board];
    board.RecordWrites(true);
    const unsigned index = IndexAt(board.Config().location);
    VORN_BOARD_HANDLE h = c.info ? VornOpenCXP(VORN_BOARD_TYPE_OPENABLE, index, *c.info)
                                 : VornOpen(VORN_BOARD_TYPE_OPENABLE, index);
    ASSERT_NE(h, VORN_INVALID_HANDLE) << LastStatus();
    const std::vector<Write> writes = board.RecordedWrites();
    board.RecordWrites(false);
    EXPECT_EQ(VornClose(h), 1);
    auto at = writes.begin();
    for (const Write& w : c.expected) {
      at = std::find(at, writes.end(), w);
      EXPECT_NE(at, writes.end()) << std::hex << w.offset << " := " << w.value;
    }
    for (const Write& w : c.absent)
      EXPECT_EQ(std::find(writes.begin(), writes.end(), w), writes.end()) << std::hex << w.offset;
  }
}

// The log so far: an unknown handle's wait is logged and marks the end of
// the calls before it.
std::string LogSoFar() {
  return LibraryLogThrough("Wait CXP Uart, status:0x", [](const std::string&) {
    EXPECT_EQ(VornWaitCXPUart(reinterpret_cast<VORN_BOARD_HANDLE>(uintptr_t{0xBAD0}), 0), 0);
  });
}

// A driver that has no camera id left answers all ones: the open fails with
// 41 and says why, and gives its channel back, so the next open fails the
// same way and not on a channel still held.
TEST(CxpExports, OpenWithoutAFreeCameraIdFailsWith41) {
  const unsigned index = IndexAt(Boards().Boards()[kNoCameraIds]->Config().location);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(VornOpen(VORN_BOARD_TYPE_OPENABLE, index), VORN_INVALID_HANDLE);
    EXPECT_EQ(LastStatus(), 41);
  }
  const std::string log = LogSoFar();
  const std::string failed = "ZunBoardCXPPCIe => fail to allocate cam id.";
  const size_t first = log.find(failed);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find(failed, first + 1), std::string::npos);
  EXPECT_EQ(log.find("allocate camera master: 0"), std::string::npos);
}

// A board whose version word reads all ones at open has lost its
// configuration: the open restarts the device, logs the restart and opens
// again, and then reads the real version word. While another channel of the
// board is open the restart waits for a reboot and the board is not reset.
TEST(CxpExports, OpenRestartsABoardThatLostItsConfiguration) {
  sim::CxpBoardSim& board = *Boards().Boards()[kPlain];
  const unsigned index = IndexAt(board.Config().location);
  const uint32_t resets = board.Resets();
  board.LoseConfiguration();
  VORN_BOARD_HANDLE h = OpenCxp(kPlain, 1);
  ASSERT_NE(h, VORN_INVALID_HANDLE) << LastStatus();
  EXPECT_EQ(board.Resets(), resets + 1);
  int version = 0;
  ASSERT_EQ(VornGetInfo(h, 0x10000045, &version), 1);
  EXPECT_EQ(static_cast<uint32_t>(version), board.Config().VersionWord());
  std::string log = LogSoFar();
  const std::string restarted = "Internal: ReConfigure board index:" + std::to_string(index - CameraLinkBoards()) +
                                " need reboot:false.";
  size_t at = log.find(restarted);
  ASSERT_NE(at, std::string::npos) << restarted;
  EXPECT_NE(log.find("reconfigure dev: " + std::to_string(index - CameraLinkBoards()) + " successful.", at),
            std::string::npos);

  board.LoseConfiguration();
  VORN_BOARD_HANDLE second = OpenCxp(kPlain, 3);
  EXPECT_EQ(board.Resets(), resets + 1);
  log = LogSoFar();
  EXPECT_NE(log.find("need reboot:true.", at), std::string::npos);
  board.Reset();
  if (second != VORN_INVALID_HANDLE) {
    EXPECT_EQ(VornClose(second), 1);
  }
  EXPECT_EQ(VornClose(h), 1);
}

// The FPGA version register 0x88 (0x00020513 on the simulated boards) is read
// with its nibbles spread, 0x050103; a board whose version word reads
// 0x04030201 keeps it as read. The DDR size of the set-up's log: 240 units,
// 112 when byte 1 of the version word is 2 (0x02 here), doubled on an SFP
// board of firmware type 2 and again for its separated descriptors, halved
// unless the firmware type is 0.
TEST(CxpExports, FpgaVersionAndDdrSizeFollowTheVersionWord) {
  const struct {
    unsigned board;
    int fpga;
    const char* ddrLine;
  } cases[] = {{kPlain, 0x050103, "SetBufferPhyAddr, DDR size : 120,"},
               {kFirmware0, 0x00020513, "SetBufferPhyAddr, DDR size : 112,"},
               {kSfp, 0x050103, "SetBufferPhyAddr, DDR size : 480,"}};
  std::vector<VORN_BOARD_HANDLE> opened;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    VORN_BOARD_HANDLE h = VornOpenCXP(VORN_BOARD_TYPE_OPENABLE, IndexAt(Boards().Boards()[c.board]->Config().location),
                                      VORN_OPEN_INFO{});
    ASSERT_NE(h, VORN_INVALID_HANDLE) << LastStatus();
    opened.push_back(h);
    int fpga = 0;
    ASSERT_EQ(VornGetInfo(h, VRN_FPGA_VERSION, &fpga), 1);
    EXPECT_EQ(fpga, c.fpga);
    EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2), 1) << LastStatus();
  }
  const std::string log = LibraryLogThrough("Wait CXP Uart, status:0x", [&](const std::string&) {
    EXPECT_EQ(VornWaitCXPUart(reinterpret_cast<VORN_BOARD_HANDLE>(reinterpret_cast<uintptr_t>(opened[0]) + 1000), 0), 0);
  });
  for (const auto& c : cases) EXPECT_NE(log.find(c.ddrLine), std::string::npos) << c.ddrLine;
  for (VORN_BOARD_HANDLE h : opened) EXPECT_EQ(VornClose(h), 1);
}

// The board family carries no UART bytes: a write and a read are refused
// with 4 whatever they are given and touch neither the camera nor the
// caller's buffer; the wait reports the UART data event (none pending: 6).
TEST(CxpExports, UartReadAndWriteAreRefused) {
  auto camera = std::make_shared<UartCamera>();
  Boards().Boards()[0]->AttachUartPeer(2, camera);
  VORN_BOARD_HANDLE h = OpenCxp(0, 2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  EXPECT_EQ(VornWaitCXPUart(h, 0), 0);
  EXPECT_EQ(LastStatus(), 6);
  EXPECT_EQ(VornWriteCXPUart(h, "gain 3\r", 7), 0);
  EXPECT_EQ(LastStatus(), 4);
  EXPECT_EQ(VornWriteCXPUart(h, nullptr, 0), 0);
  EXPECT_EQ(LastStatus(), 4);
  camera->Send("OK gain 3\r");
  char reply[16];
  std::memset(reply, 'x', sizeof reply);
  unsigned length = sizeof reply;
  EXPECT_EQ(VornReadCXPUart(h, reply, &length), 0);
  EXPECT_EQ(LastStatus(), 4);
  EXPECT_EQ(length, sizeof reply);
  EXPECT_EQ(std::string(reply, sizeof reply), std::string(sizeof reply, 'x'));
  EXPECT_EQ(VornReadCXPUart(h, nullptr, nullptr), 0);
  EXPECT_EQ(LastStatus(), 4);
  // On a board the UART exports write no line (they only keep the status);
  // an unknown handle is logged, and marks the end of the calls before it.
  const std::string log = LibraryLogThrough("Wait CXP Uart, status:0x", [&](const std::string&) {
    EXPECT_EQ(VornWaitCXPUart(reinterpret_cast<VORN_BOARD_HANDLE>(reinterpret_cast<uintptr_t>(h) + 1000), 0), 0);
  });
  EXPECT_EQ(VornClose(h), 1);
  EXPECT_EQ(camera->Received(), "");
  EXPECT_NE(log.find("Wait CXP Uart, status:0x"), std::string::npos);
  EXPECT_EQ(log.find("Read CXP uart"), std::string::npos);
  EXPECT_EQ(log.find("Write CXP uart"), std::string::npos);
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
// The message worker (type 2) and the release writer (type 8) are the
// library's event monitors: they are set up at open, started with the grab,
// stopped at its end, and ended at the close, each step with its log line.
TEST(CxpExports, MessageWorkerAndReleaseWriterLogTheirRuns) {
  VORN_BOARD_HANDLE h = OpenCxp(kPlain, 2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2), 1) << LastStatus();
  ASSERT_EQ(VornStartGrab(h, 0), 1) << LastStatus();
  ASSERT_EQ(VornStopGrab(h), 1);
  // A worker whose run outlived the stop would leave the board grabbing (40).
  EXPECT_EQ(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 3), 1) << LastStatus();
  ASSERT_EQ(VornClose(h), 1);
  // The last close ends the logger; its closing line comes last.
  const std::string log = LibraryLogThrough("Close this log.", [](const std::string&) {});
  for (int type : {2, 8}) {
    SCOPED_TRACE(type);
    const std::string t = std::to_string(type);
    size_t at = 0;
    for (const std::string& text : {", type: " + t + ", id: ", "Start thread: " + t + " id: ",
                                    "Stop thread: " + t + " id: ", "terminate thread " + t + " "}) {
      at = log.find(text, at);
      ASSERT_NE(at, std::string::npos) << text;
    }
  }
}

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
  // board stays open until every line (the writer's among them) is in the log.
  std::string text;
  auto allLogged = [&] {
    return std::all_of(std::begin(expected), std::end(expected),
                       [&](const std::string& line) { return text.find(line) != std::string::npos; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (text = LibraryLog(); !allLogged() && std::chrono::steady_clock::now() < deadline; text = LibraryLog())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

// The status a call answers: 1, or the last error's status after a refusal.
int StatusOf(int result) {
  if (result == 1) return 1;
  VORN_LAST_ERROR error{};
  VornGetLastError(&error, 1);
  return error.status;
}

// Parameter rows through VornSetInfo and VornGetInfo: the status, the board
// register the set programs (bar 2, on master port 1) and the value read back.
using cxptest::kNoRegister;
using cxptest::ParamCase;

class CxpExportedParams : public testing::TestWithParam<ParamCase> {};

TEST_P(CxpExportedParams, SetProgramsAndReadsBack) {
  const ParamCase& c = GetParam();
  VORN_BOARD_HANDLE board = OpenCxp(c.board, 1);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  for (auto [id, v] : c.before) ASSERT_EQ(VornSetInfo(board, id, v), 1) << std::hex << id;
  EXPECT_EQ(StatusOf(VornSetInfo(board, c.id, c.value)), c.status);
  if (c.reg != kNoRegister) {
    unsigned v = 0;
    ASSERT_EQ(VornReadRegisterByBar(board, 2, 0x10000 + c.reg, &v), 1);
    EXPECT_EQ(v, c.regValue) << std::hex << v;
  }
  int got = -7;
  EXPECT_EQ(VornGetInfo(board, c.id, &got), 1);
  EXPECT_EQ(got, c.readBack);
  EXPECT_EQ(VornClose(board), 1);
}

const ParamCase kParamCases[] = {
    // Float slots answer the integer that was set, rounded: also the largest
    // int and odd values where a single-precision half step rounds up.
    {"PixelClockLargestInt", 0, {}, VRN_PIXEL_CLOCK, 0x7FFFFFFF, 1, kNoRegister, 0, 0x7FFFFFFF},
    {"PixelClockOddAboveTwoPow23", 0, {}, VRN_PIXEL_CLOCK, 8388609, 1, kNoRegister, 0, 8388609},
    {"OutputDelayOddAboveTwoPow23", 0, {}, VRN_GENERAL_OUTPUT1_DELAY, 8388611, 1, kNoRegister, 0, 8388611},
    // Input word: trigger mode 1 and polarity 1 in bits 31 and 30, the
    // minimum width / 8 below them.
    {"InputMinWidth", 0, {{VRN_GENERAL_INPUT1_TRIGGER_MODE, 1}, {VRN_GENERAL_INPUT1_POLARITY, 1}},
     VRN_GENERAL_INPUT1_MIN_WIDTH, 8000, 1, 0x10120, 0xC00003E8, 8000},
    {"NegativeInputMinWidthKeepsTheModeBits", 0,
     {{VRN_GENERAL_INPUT2_TRIGGER_MODE, 0}, {VRN_GENERAL_INPUT2_POLARITY, 1}}, VRN_GENERAL_INPUT2_MIN_WIDTH, -800, 1,
     0x10124, 0x40000000, -800},
    {"InputMinWidthAboveTheLimit", 0, {{VRN_GENERAL_INPUT1_MIN_WIDTH, 2000}}, VRN_GENERAL_INPUT1_MIN_WIDTH, 1000000001,
     4, kNoRegister, 0, 2000},
    // Features the firmware lacks: 24, and the stored value stays 0.
    {"TriggerEdgeModeWithoutTheFeature", 3, {}, VRN_CXP_TRIG_EDGE_MODE, 1, 24, kNoRegister, 0, 0},
    {"TriggerEdgeModeWithTheFeature", 0, {{VRN_CXP_TRIG_EDGE_MODE, 0}}, VRN_CXP_TRIG_EDGE_MODE, 1, 1, 0x1001C, 1, 1},
    {"PackedTransferWithoutTheFeature", 3, {}, VRN_CXP_DATA_PACKED_TRANSFER, 1, 24, kNoRegister, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, CxpExportedParams, testing::ValuesIn(kParamCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The PoCXP readings of the selected channel convert the low 16 bits of
// their register as a signed number, and each read writes its log line.
TEST(CxpExports, PowerReadingsConvertAndLogTheRawValue) {
  VORN_BOARD_HANDLE board = OpenCxp(0, 1);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornSetInfo(board, VRN_CXP_PoCXP_CHANNEL, 2), 1);
  const std::string name = "CXP-" + std::to_string(CameraLinkBoards()) + "-1";
  const struct {
    unsigned id;
    uint32_t reg, raw;
    int value;
    std::string line;
  } readings[] = {
      {VRN_CXP_SENSE_CURRENT, 0x20000 + 0x10518, 0x1FFFE, -50,
       "ZunBoardCXPPCIe => get sense current: 2, state: 0x1fffe, board: " + name + "."},
      {VRN_CXP_BUS_VOLTAGE, 0x20000 + 0x1051C, 0xFFF9, -8,  // -35 / 4 toward zero
       "ZunBoardCXPPCIe => get sense voltage: 2, state: 0xfff9, board: " + name + "."},
      {VRN_CXP_PoCXP_LOCKED_VOLTAGE, 0x20000 + 0x10524, 0x8000, -32768,
       "ZunBoardCXPPCIe => get locked voltage: 2, state: 0x8000, board: " + name + "."},
  };
  for (const auto& r : readings) {
    ASSERT_EQ(VornWriteRegisterByBar(board, 2, r.reg, r.raw), 1);
    int v = 0;
    EXPECT_EQ(VornGetInfo(board, r.id, &v), 1);
    EXPECT_EQ(v, r.value) << std::hex << r.id;
  }
  EXPECT_EQ(VornClose(board), 1);
  const std::string text = LibraryLog();
  for (const auto& r : readings) EXPECT_NE(text.find(r.line), std::string::npos) << r.line;

  // An SFP model has no power over the cable.
  VORN_BOARD_HANDLE sfp = OpenCxp(1, 1);
  ASSERT_NE(sfp, VORN_INVALID_HANDLE);
  for (unsigned id : {VRN_CXP_SENSE_CURRENT, VRN_CXP_BUS_VOLTAGE, VRN_CXP_PoCXP_LOCKED_VOLTAGE, VRN_CXP_POWER_STATUS,
                      VRN_CXP_POWER_SWITCH}) {
    int v = 0;
    EXPECT_EQ(StatusOf(VornGetInfo(sfp, id, &v)), 24) << std::hex << id;
  }
  EXPECT_EQ(StatusOf(VornSetInfo(sfp, VRN_CXP_PoCXP_CHANNEL, 1)), 24);
  EXPECT_EQ(VornClose(sfp), 1);
}

// A configuration saved with packed transfer on loads with it off on a board
// whose firmware has no packed transfer, also when the load fails on a named
// parameter that firmware lacks (the board-sync debounce).
TEST(CxpExports, LoadedPackedTransferFollowsTheFirmware) {
  const std::string path = std::string(std::getenv("VORN_RUNTIME_DIR")) + "/packed.trcf";
  VORN_BOARD_HANDLE with = OpenCxp(0, 1);
  ASSERT_NE(with, VORN_INVALID_HANDLE);
  ASSERT_EQ(VornSetInfo(with, VRN_CXP_DATA_PACKED_TRANSFER, 1), 1);
  ASSERT_EQ(VornSaveConfigurationToFile(with, path.c_str()), 1);
  ASSERT_EQ(VornSetInfo(with, VRN_CXP_DATA_PACKED_TRANSFER, 0), 1);
  EXPECT_EQ(VornClose(with), 1);
  const struct {
    unsigned cxpBoard;
    int status, packed;
  } loads[] = {{0, 1, 1}, {3, 45, 0}};
  for (const auto& l : loads) {
    VORN_BOARD_HANDLE board = OpenCxp(l.cxpBoard, 1);
    ASSERT_NE(board, VORN_INVALID_HANDLE);
    EXPECT_EQ(StatusOf(VornLoadConfigurationFromFile(board, path.c_str())), l.status) << l.cxpBoard;
    int v = -1;
    EXPECT_EQ(VornGetInfo(board, VRN_CXP_DATA_PACKED_TRANSFER, &v), 1);
    EXPECT_EQ(v, l.packed) << l.cxpBoard;
    EXPECT_EQ(VornSetInfo(board, VRN_CXP_DATA_PACKED_TRANSFER, 0), 1);
    EXPECT_EQ(VornClose(board), 1);
  }
  std::remove(path.c_str());
}

// Setting the buffer count it already has, with the sizes unchanged and a
// valid set-up, keeps the buffers and their contents; a new size lays them
// out again.
TEST(CxpExports, UnchangedBufferCountKeepsTheBuffers) {
  VORN_BOARD_HANDLE board = OpenCxp(0, 1);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  const std::pair<unsigned, int> settings[] = {
      {VRN_IMAGE_TYPE, 0}, {VRN_IMAGE_WIDTH, 256}, {VRN_IMAGE_HEIGHT, 128}, {VRN_FRAME_BUFFER_COUNT, 2}};
  for (auto [id, value] : settings) ASSERT_EQ(VornSetInfo(board, id, value), 1) << std::hex << id;
  void* address = nullptr;
  ASSERT_EQ(VornGetBufferAddress(board, 1, &address), 1);
  static_cast<unsigned char*>(address)[100] = 0xA5;
  ASSERT_EQ(VornSetInfo(board, VRN_FRAME_BUFFER_COUNT, 2), 1);
  void* again = nullptr;
  ASSERT_EQ(VornGetBufferAddress(board, 1, &again), 1);
  EXPECT_EQ(again, address);
  EXPECT_EQ(static_cast<unsigned char*>(again)[100], 0xA5);
  ASSERT_EQ(VornSetInfo(board, VRN_IMAGE_HEIGHT, 64), 1);
  ASSERT_EQ(VornSetInfo(board, VRN_FRAME_BUFFER_COUNT, 2), 1);
  ASSERT_EQ(VornGetBufferAddress(board, 1, &again), 1);
  EXPECT_EQ(static_cast<unsigned char*>(again)[100], 0);  // a new, cleared buffer
  EXPECT_EQ(VornClose(board), 1);
}

}  // namespace
