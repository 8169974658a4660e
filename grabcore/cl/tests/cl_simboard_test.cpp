// The Camera Link family through libGrabcore.so alone, on the simulated
// boards of cl_boards.sim (a single-port and a two-port board, 256 x 64
// cameras at 500 frames/s) behind Tarseldrv in the device host: the road a
// program takes. The test reaches into the simulated boards only to inject
// faults and to read back what the host wrote.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>

#include "../../tests/library_log.h"
#include "cl_sim_env.h"
#include "win32/comm.h"

using namespace cltest;

namespace {

class ClSim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseBoards("cl_boards.sim"); }
};

TEST_F(ClSim, EnumeratesThreePortsWithTheirNames) {
  unsigned count = 0;
  ASSERT_TRUE(VornGetBoardCount(kCameraLink, &count));
  ASSERT_EQ(count, 3u);
  const char* names[] = {"CL PCIe Frame Grabber_0", "CL PCIe Frame Grabber_1_Port0",
                         "CL PCIe Frame Grabber_1_Port1"};
  for (unsigned i = 0; i < count; ++i) {
    char name[128];
    unsigned size = sizeof(name);
    ASSERT_TRUE(VornGetBoardName(kCameraLink, i, name, &size));
    EXPECT_STREQ(name, names[i]);
  }
  // A buffer without room for the terminator is refused with the size needed.
  char name[128];
  unsigned small = static_cast<unsigned>(std::strlen(names[2]));
  EXPECT_FALSE(VornGetBoardName(kCameraLink, 2, name, &small));
  EXPECT_EQ(small, std::strlen(names[2]) + 1);
}

TEST_F(ClSim, OpensEveryPortOnceAndRefusesAnotherProcess) {
  VORN_BOARD_HANDLE handles[3];
  for (unsigned i = 0; i < 3; ++i) {
    handles[i] = VornOpen(kCameraLink, i);
    ASSERT_NE(handles[i], VORN_INVALID_HANDLE) << i;
    // Event reporting, trigger counting and the input channels start off.
    const SimPort p = PortOf(i);
    for (uint32_t reg : {244u, 248u, 264u, 268u}) EXPECT_EQ(LastWrite(p, reg), 0) << i << " register " << reg;
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv("VORN_CL_CHILD", "1", 1);
    execl("/proc/self/exe", "child", "--gtest_filter=ClSim.OpenFromAnotherProcess", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (auto h : handles) EXPECT_TRUE(VornClose(h));
}

// Run by the case above in a process of its own.
TEST_F(ClSim, OpenFromAnotherProcess) {
  if (!getenv("VORN_CL_CHILD")) GTEST_SKIP() << "runs as the other process of the case above";
  EXPECT_EQ(VornOpen(kCameraLink, 1), VORN_INVALID_HANDLE);
  EXPECT_EQ(LastStatus(), 37);
}

TEST_F(ClSim, CountedGrabDeliversIntactFramesInOrder) {
  VORN_BOARD_HANDLE h = OpenSmall(0);
  Recorder r;
  EXPECT_TRUE(CountedGrab(h, r, 10));  // the waiting grab mode: returns after the grab
  ExpectIntactGrab(r, 10);
  double rate = 0;
  EXPECT_TRUE(VornGetFrameRate(h, &rate));
  EXPECT_NEAR(rate, 500.0, 0.1);  // from the frame period the camera reports
  int grabbing = 1;
  EXPECT_TRUE(VornGetInfo(h, 0x10000063u, &grabbing));
  EXPECT_EQ(grabbing, 0);
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClSim, StalledCameraTimesOut) {
  VORN_BOARD_HANDLE h = OpenSmall(0);
  PortOf(0).board->SetStalled(true);
  Recorder r;
  VornRegisterCallback(h, VORN_EVENT_TIME_OUT, Recorder::On<VORN_EVENT_TIME_OUT>, &r);
  VornRegisterCallback(h, VORN_EVENT_GRAB_STOP, Recorder::On<VORN_EVENT_GRAB_STOP>, &r);
  ASSERT_TRUE(VornSetInfo(h, VRN_TIME_OUT, 100));
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));  // return at once
  VornGetLastError(nullptr, 1);
  ASSERT_TRUE(VornStartGrab(h, 0));
  EXPECT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_GRAB_STOP) == 1; }));
  EXPECT_EQ(r.Count(VORN_EVENT_TIME_OUT), 1u);
  EXPECT_EQ(LastStatus(), 6);
  // The grab ends once its monitors have stopped, after event 2.
  int grabbing = 1;
  EXPECT_TRUE(WaitFor([&] { return VornGetInfo(h, 0x10000063u, &grabbing) && grabbing == 0; }));
  EXPECT_TRUE(VornClose(h));
}

// The time-out monitor stops the grab from its time-out while the frame-end
// monitor reaches the count: a time-out callback that takes longer than the
// last frames holds the time-out monitor there. Neither monitor may wait for
// the other; the grab ends and the call returns.
TEST_F(ClSim, TimeOutAtTheEndOfACountedGrabDoesNotBlockTheStop) {
  VORN_BOARD_HANDLE h = OpenSmall(2);  // 100 frames a second
  ASSERT_TRUE(VornSetInfo(h, VRN_TIME_OUT, 5));
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_TIME_OUT, [](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }, nullptr));
  std::atomic<bool> returned{false};
  std::thread grab([&] {
    VornStartGrab(h, 3);
    returned = true;
  });
  if (!WaitFor([&] { return returned.load(); }, 10000)) {
    std::fprintf(stderr, "the counted grab did not end\n");
    std::fflush(stderr);
    _exit(1);
  }
  grab.join();
  int grabbing = 1;
  VornGetInfo(h, 0x10000063u, &grabbing);
  EXPECT_EQ(grabbing, 0);
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClSim, MissedTransferRaisesFrameLost) {
  VORN_BOARD_HANDLE h = OpenSmall(2);
  Recorder r;
  r.board = h;
  r.frameBytes = kSmallFrame;
  ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_FRAME_LOST, Recorder::On<VORN_EVENT_FRAME_LOST>, &r));
  ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_FRAME_READY, Recorder::OnFrame, &r));
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));
  const SimPort p = PortOf(2);
  const uint64_t lostAtStart = p.board->FramesLost(p.port);
  ASSERT_TRUE(VornStartGrab(h, 0));
  // Once the grab runs steadily, one frame reports a missed transfer.
  ASSERT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_FRAME_READY) >= 3; }));
  // A host that falls behind (a loaded machine) makes the board drop frames,
  // which it reports as missed transfers too; a report before the injection
  // is wrong only where the board dropped none. The board's count is read
  // after the reports, so it covers every frame they could stand for.
  const size_t reported = r.Count(VORN_EVENT_FRAME_LOST);
  const uint64_t dropped = p.board->FramesLost(p.port) - lostAtStart;
  if (dropped == 0) {
    EXPECT_EQ(reported, 0u);
  }
  p.board->InjectMissedTransfers(p.port, 1);
  // The miss rides on the next frame the board writes, which a host that
  // fell behind may take seconds to make room for.
  const uint64_t produced = p.board->FramesProduced(p.port);
  EXPECT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_FRAME_LOST) > reported; }, 15000))
      << p.board->FramesProduced(p.port) - produced << " frames written after the injection, "
      << p.board->FramesLost(p.port) - lostAtStart << " dropped in all";
  EXPECT_TRUE(VornStopGrab(h));
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClSim, ParametersWriteTheirRegisters) {
  VORN_BOARD_HANDLE h = VornOpen(kCameraLink, 2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  const SimPort p = PortOf(2);
  struct Case {
    unsigned id;
    int value;
    uint32_t reg;
    int64_t word;
  } cases[] = {
      {VRN_LVAL_FILTER, 1, 16, 1},
      {VRN_SHAFT_ENCODER1_PULSE_DROP, 9, 84, 9},
      {VRN_INTEGRATION_TRIGGER_FREQUENCY, 8000, 76, 11000},  // 88 MHz ticks
      {VRN_CC1_SOURCE, 3, 136, 0x2222},
      {VRN_GENERAL_OUTPUT2_SOURCE, 1, 128, 6 + 16 + 256 + 512},
      {0x20000011u, 1, 264, 0x100},
      {VRN_CL_LONG_CABLE_WORKING_MODE, 1, 440, 1},
      {VRN_WATCHDOG_TIMEOUT, 2, 328, 176000},
      {VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, 0, 300, 0},
  };
  for (const Case& c : cases) {
    p.board->ClearWrites(p.port);
    ASSERT_TRUE(VornSetInfo(h, c.id, c.value)) << std::hex << c.id;
    EXPECT_EQ(LastWrite(p, c.reg), c.word) << std::hex << c.id;
  }
  EXPECT_TRUE(VornClose(h));
}

// A new kernel DMA block size lays the buffers out again: a 2 MiB line-scan
// frame fits one 16 MiB block (size 4) whole, while 1 MiB blocks (size 0)
// take 256 of its 4096-byte lines each; the unit height reaches register 44.
TEST_F(ClSim, KernelBlockSizeLaysTheBuffersOutAgain) {
  VORN_BOARD_HANDLE h = VornOpen(kCameraLink, 2);
  ASSERT_NE(h, VORN_INVALID_HANDLE);
  const SimPort p = PortOf(2);
  for (auto [id, value] : {std::pair{VRN_IMAGE_TYPE, 0}, {VRN_DATA_FORMAT, 8}, {VRN_SCAN_TYPE, 0},
                           {VRN_IMAGE_WIDTH, 4096}, {VRN_IMAGE_HEIGHT, 512}})
    ASSERT_TRUE(VornSetInfo(h, id, value)) << std::hex << id;
  const struct {
    int size;
    int64_t unitHeight;
  } cases[] = {{0, 256}, {4, 512}};
  for (const auto& c : cases) {
    p.board->ClearWrites(p.port);
    ASSERT_TRUE(VornSetInfo(h, VRN_PCIE_KERNAL_BLOCK_SIZE, c.size)) << LastStatus();
    EXPECT_EQ(LastWrite(p, 44), c.unitHeight) << c.size;
    EXPECT_NE(LastWrite(p, 48), -1) << "pixel format written again";
    EXPECT_NE(LastWrite(p, 72), -1) << "height routine run again";
  }
  EXPECT_FALSE(VornSetInfo(h, VRN_PCIE_KERNAL_BLOCK_SIZE, 33));
  EXPECT_EQ(LastStatus(), 39);
  int v = -1;
  EXPECT_TRUE(VornGetInfo(h, VRN_PCIE_KERNAL_BLOCK_SIZE, &v));
  EXPECT_EQ(v, 4);
  EXPECT_TRUE(VornClose(h));
}

// Status values come from the board's own registers and transfer headers.
TEST_F(ClSim, StatusAnswersFromTheBoard) {
  VORN_BOARD_HANDLE h = OpenSmall(1);
  const SimPort p = PortOf(1);
  unsigned camera = 0;
  EXPECT_TRUE(VornGetCameraStatus(h, &camera));
  EXPECT_EQ(camera, 7u);  // only the low byte (clock, frame and line valid): the pixel clock measure is cut off
  struct Read {
    unsigned id;
    int expected;
  } reads[] = {
      {0x10000055u, 85},                                 // pixel clock (MHz) of the camera, idle
      {VRN_FPGA_SERIAL_NUMBER, static_cast<int>(0xCAFE0000u)},
      {VRN_CXP_TEMPERATURE, 45},
      {0x20000008u + 2, 0x12},                           // edge counter of input 2
  };
  for (const Read& r : reads) {
    int v = -1;
    EXPECT_TRUE(VornGetInfo(h, r.id, &v)) << std::hex << r.id;
    EXPECT_EQ(v, r.expected) << std::hex << r.id;
  }
  p.board->PulseInput(p.port, 2, 5);
  int edges = 0;
  EXPECT_TRUE(VornGetInfo(h, 0x20000008u + 2, &edges));
  EXPECT_EQ(edges, 0x12 + 5);
  // While grabbing the pixel clock comes from the transfer headers.
  Recorder r;
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));
  r.board = h;
  r.frameBytes = kSmallFrame;
  VornRegisterCallback(h, VORN_EVENT_FRAME_READY, Recorder::OnFrame, &r);
  ASSERT_TRUE(VornStartGrab(h, 0));
  ASSERT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_FRAME_READY) >= 2; }));
  int clock = 0;
  EXPECT_TRUE(VornGetInfo(h, 0x10000055u, &clock));
  EXPECT_EQ(clock, 85);
  EXPECT_TRUE(VornStopGrab(h));
  p.board->SetCameraPresent(p.port, false);
  EXPECT_TRUE(VornGetCameraStatus(h, &camera));
  EXPECT_EQ(camera, 0u);
  p.board->SetCameraPresent(p.port, true);
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClSim, InputEdgesTriggersAndCameraPlugFireTheirEvents) {
  VORN_BOARD_HANDLE h = OpenSmall(0);
  const SimPort p = PortOf(0);
  Recorder r;
  constexpr unsigned kRising1 = VORN_EVENT_INPUT_RISING_CLASS | 2;
  ASSERT_TRUE(VornRegisterCallback(h, kRising1, Recorder::On<kRising1>, &r));
  EXPECT_EQ(LastWrite(p, 264), 2);  // channel 1 enabled
  EXPECT_EQ(LastWrite(p, 268), 2);  // rising edges
  p.board->PulseInput(p.port, 1, 3);
  EXPECT_TRUE(WaitFor([&] { return r.Count(kRising1) == 3; }));

  // While grabbing: frame-start and frame-end counts, and an ignored trigger.
  ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_TRIGGER_IGNORED, Recorder::On<VORN_EVENT_TRIGGER_IGNORED>, &r));
  EXPECT_EQ(LastWrite(p, 244), 1);  // the board reports ignored triggers
  ASSERT_TRUE(VornRegisterCallback(h, 0x1000000u, Recorder::On<0x1000000u>, &r));
  ASSERT_TRUE(VornRegisterCallback(h, 0x2000000u, Recorder::On<0x2000000u>, &r));
  EXPECT_EQ(LastWrite(p, 248), 1);  // the board counts frame starts and ends
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));
  ASSERT_TRUE(VornStartGrab(h, 0));
  p.board->IgnoreTrigger(p.port);
  EXPECT_TRUE(WaitFor([&] {
    return r.Count(VORN_EVENT_TRIGGER_IGNORED) == 1 && r.Count(0x2000000u) >= 1 && r.Count(0x1000000u) >= 1;
  }));
  EXPECT_TRUE(VornStopGrab(h));

  VornRegisterCallback(h, VORN_EVENT_CAMERA_CONNECTED, Recorder::On<VORN_EVENT_CAMERA_CONNECTED>, &r);
  VornRegisterCallback(h, VORN_EVENT_CAMERA_DISCONNECTED, Recorder::On<VORN_EVENT_CAMERA_DISCONNECTED>, &r);
  p.board->SetCameraPresent(p.port, false);
  EXPECT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_CAMERA_DISCONNECTED) == 1; }, 3000));
  p.board->SetCameraPresent(p.port, true);
  EXPECT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_CAMERA_CONNECTED) == 1; }, 3000));
  EXPECT_TRUE(VornClose(h));
}

TEST_F(ClSim, SerialPortIsTheBoardsComPortEvenWhenHeld) {
  VORN_BOARD_HANDLE board = VornOpen(kCameraLink, 2);
  ASSERT_NE(board, VORN_INVALID_HANDLE);
  int port = 0;
  ASSERT_TRUE(VornGetSerialPort(board, &port));
  EXPECT_EQ(port, 12);  // the third Camera Link port
  // Another holder of the port: the port still exists, so the answer stays.
  win32::HANDLE held = win32::CreateFileA("\\\\.\\COM12", win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                          win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, win32::INVALID_HANDLE_VALUE);
  win32::HANDLE second = win32::CreateFileA("\\\\.\\COM12", win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                            win32::OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, win32::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_ACCESS_DENIED);
  port = 0;
  EXPECT_TRUE(VornGetSerialPort(board, &port));
  EXPECT_EQ(port, 12);
  win32::CloseHandle(held);
  EXPECT_TRUE(VornClose(board));
}

TEST_F(ClSim, PrepareGrabWaitsForTheCableLinkAndKeepsItsModes) {
  VORN_BOARD_HANDLE h = OpenSmall(1);
  ASSERT_TRUE(VornSetInfo(h, VRN_BOARD_TRIGGER_MODE, 1));
  EXPECT_TRUE(VornPrepareGrab(h));
  int mode = -1, trigger = -1, grabbing = -1;
  EXPECT_TRUE(VornGetInfo(h, 0x1000000Eu, &mode));
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(VornGetInfo(h, VRN_BOARD_TRIGGER_MODE, &trigger));
  EXPECT_EQ(trigger, 0);
  EXPECT_TRUE(VornGetInfo(h, 0x10000063u, &grabbing));
  EXPECT_EQ(grabbing, 0);
  EXPECT_TRUE(VornClose(h));
}

// A stop during a counted grab records "aborted" for this board even when
// the process-wide last error holds another board's time-out.
TEST_F(ClSim, EarlyStopIsJudgedByTheBoardsOwnOutcome) {
  VORN_BOARD_HANDLE stalled = OpenSmall(0), healthy = OpenSmall(1);
  PortOf(0).board->SetStalled(true);
  Recorder r;
  VornRegisterCallback(stalled, VORN_EVENT_GRAB_STOP, Recorder::On<VORN_EVENT_GRAB_STOP>, &r);
  ASSERT_TRUE(VornSetInfo(stalled, VRN_TIME_OUT, 100));
  ASSERT_TRUE(VornSetInfo(stalled, 0x1000000Eu, 1));
  ASSERT_TRUE(VornStartGrab(stalled, 0));
  ASSERT_TRUE(WaitFor([&] { return r.Count(VORN_EVENT_GRAB_STOP) == 1; }));
  ASSERT_EQ(LastStatus(), 6);

  ASSERT_TRUE(VornSetInfo(healthy, 0x1000000Eu, 1));
  ASSERT_TRUE(VornStartGrab(healthy, 1000));
  EXPECT_TRUE(VornStopGrab(healthy));
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  EXPECT_EQ(e.status, 42);
  EXPECT_EQ(e.index, 1);
  // The healthy board's next waiting grab succeeds whatever the last error says.
  ASSERT_TRUE(VornSetInfo(healthy, 0x1000000Eu, 0));
  Recorder frames;
  EXPECT_TRUE(CountedGrab(healthy, frames, 3));
  ExpectIntactGrab(frames, 3);
  EXPECT_TRUE(VornClose(stalled));
  EXPECT_TRUE(VornClose(healthy));
}

TEST_F(ClSim, ProgramMemoryReceivesTheFramesAndARefusedCallChangesNothing) {
  VORN_BOARD_HANDLE h = OpenSmall(0);
  std::vector<std::vector<uint8_t>> memory(4, std::vector<uint8_t>(kSmallFrame, 0xEE));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(VornSetBufferAddress(h, i, memory[i].data())) << i;
  for (int i = 0; i < 4; ++i) {
    void* address = nullptr;
    ASSERT_TRUE(VornGetBufferAddress(h, i, &address));
    EXPECT_EQ(address, memory[i].data()) << i;
  }
  Recorder r;
  EXPECT_TRUE(CountedGrab(h, r, 6));  // checks each frame at the buffer address
  ExpectIntactGrab(r, 6);
  for (int i = 0; i < 4; ++i) EXPECT_GE(sim::cl::CheckFrame(memory[i].data(), kSmallFrame), 0) << i;

  std::vector<uint8_t> other(kSmallFrame);
  EXPECT_FALSE(VornSetBufferAddress(h, 4, other.data()));
  EXPECT_EQ(LastStatus(), 4);
  EXPECT_FALSE(VornSetBufferAddress(h, 0, nullptr));
  EXPECT_EQ(LastStatus(), 4);
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));
  ASSERT_TRUE(VornStartGrab(h, 0));
  EXPECT_FALSE(VornSetBufferAddress(h, 1, other.data()));
  EXPECT_EQ(LastStatus(), 40);
  EXPECT_TRUE(VornStopGrab(h));
  for (int i = 0; i < 4; ++i) {
    void* address = nullptr;
    ASSERT_TRUE(VornGetBufferAddress(h, i, &address));
    EXPECT_EQ(address, memory[i].data()) << i;
  }
  EXPECT_TRUE(VornClose(h));
}

// The camera sends 64 lines into buffers of 128 in the frame-active mode:
// every frame ends early and is marked in its extended status.
TEST_F(ClSim, IncompleteFrameIsMarkedAtItsOwnOffset) {
  VORN_BOARD_HANDLE h = OpenSmall(2);  // the slower port: the library is ahead of the camera
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, 128));
  ASSERT_TRUE(VornSetInfo(h, VRN_TRIGGER_FRAME_ACTIVE_MODE, 1));
  ASSERT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 4));
  struct Seen {
    VORN_BOARD_HANDLE board;
    std::mutex mutex;
    std::vector<std::array<uint8_t, sizeof(VORN_BUFFER_STATUS_EX)>> status;
  } seen{h, {}, {}};
  ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_FRAME_READY, [](void* context) {
    auto* s = static_cast<Seen*>(context);
    int index = -1;
    VORN_BUFFER_STATUS_EX ex{};
    if (!VornGetInfo(s->board, 0x10000077u, &index) || !VornGetBufferStatusEx(s->board, index, &ex)) return;
    std::array<uint8_t, sizeof ex> bytes;
    std::memcpy(bytes.data(), &ex, sizeof ex);
    std::lock_guard l(s->mutex);
    s->status.push_back(bytes);
  }, &seen));
  ASSERT_TRUE(VornStartGrab(h, 4));
  EXPECT_TRUE(VornClose(h));
  ASSERT_EQ(seen.status.size(), 4u);
  size_t marked = 0;
  for (const auto& bytes : seen.status) {
    uint32_t reserved = 1, incomplete = 0;
    std::memcpy(&reserved, &bytes[20], 4);
    std::memcpy(&incomplete, &bytes[72], 4);
    EXPECT_EQ(reserved, 0u);
    marked += incomplete == 1;
  }
  EXPECT_GT(marked, 0u);
}

// A waiting grab keeps no lock that other boards need: while board 0's grab
// holds its first frame callback, board 1 grabs to the end and board 2
// opens and closes.
TEST_F(ClSim, WaitingGrabsOfTwoBoardsRunSideBySide) {
  VORN_BOARD_HANDLE a = OpenSmall(0), b = OpenSmall(1);
  struct Gate {
    std::atomic<bool> entered{false}, released{false}, sawRelease{false};
  } gate;
  ASSERT_TRUE(VornRegisterCallback(a, VORN_EVENT_FRAME_READY, [](void* context) {
    auto* g = static_cast<Gate*>(context);
    g->entered = true;
    WaitFor([g] { return g->released.load(); }, 5000);
    if (g->released) g->sawRelease = true;
  }, &gate));
  std::thread first([&] { EXPECT_TRUE(VornStartGrab(a, 2)); });
  ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
  Recorder r;
  EXPECT_TRUE(CountedGrab(b, r, 3));
  ExpectIntactGrab(r, 3);
  VORN_BOARD_HANDLE c = VornOpen(kCameraLink, 2);
  EXPECT_NE(c, VORN_INVALID_HANDLE);
  EXPECT_TRUE(VornClose(c));
  gate.released = true;
  first.join();
  EXPECT_TRUE(gate.sawRelease);  // the second grab ended while the first one waited
  EXPECT_TRUE(VornClose(a));
  EXPECT_TRUE(VornClose(b));
}

// Wraps the stream channels of the driver: fails the transfer start while
// armed (the one driver answer that the simulated board never gives), and
// counts the requests under way on one channel at a time, each held for
// `holdMicroseconds` so that requests a caller let overlap do overlap.
class FailingStart : public win32::FileNamespace {
 public:
  std::atomic<bool> armed{false};
  std::atomic<int> holdMicroseconds{0};
  std::atomic<int> mostAtOnce{0};
  std::atomic<int> lockUserBuffers{0};
  bool Claims(std::string_view path) const override {
    return !forwarding_ && path.find(drivers::ZUN_CL_STREAM_PORT_0) != std::string_view::npos;
  }
  win32::OpenResult Open(const win32::OpenRequest& r) override {
    forwarding_ = true;
    win32::HANDLE inner = win32::CreateFileA(r.path.c_str(), r.access, r.share, nullptr, r.creation, r.flags, nullptr);
    forwarding_ = false;
    if (inner == win32::INVALID_HANDLE_VALUE) return {nullptr, win32::GetLastError()};
    return {std::make_shared<File>(*this, inner), 0};
  }

 private:
  class File : public win32::FileObject {
   public:
    File(FailingStart& owner, win32::HANDLE inner)
        : owner_(owner), inner_(inner), file_(win32::ReferenceHandleAs<win32::FileObject>(inner)) {}
    win32::NTSTATUS IoControl(win32::DWORD code, const void* in, win32::DWORD inLength, void* out, win32::DWORD outLength,
                       win32::DWORD* returned, win32::OVERLAPPED* overlapped) override {
      if (owner_.armed && code == drivers::IOCTL_ZUNTARSEL_START_TRANSFER) return static_cast<win32::NTSTATUS>(0xC0000001);
      if (code == drivers::IOCTL_ZUNTARSEL_LOCK_USER_BUFFER) ++owner_.lockUserBuffers;
      const int now = ++underWay_;
      for (int most = owner_.mostAtOnce; now > most && !owner_.mostAtOnce.compare_exchange_weak(most, now);) {
      }
      if (int hold = owner_.holdMicroseconds) std::this_thread::sleep_for(std::chrono::microseconds(hold));
      const win32::NTSTATUS status = file_->IoControl(code, in, inLength, out, outLength, returned, overlapped);
      --underWay_;
      return status;
    }
    void OnLastHandleClosed() override { win32::CloseHandle(inner_); }

   private:
    FailingStart& owner_;
    win32::HANDLE inner_;
    std::shared_ptr<win32::FileObject> file_;
    std::atomic<int> underWay_{0};
  };
  static thread_local bool forwarding_;
};
thread_local bool FailingStart::forwarding_ = false;

// A stop on one thread while a frame callback still runs on the message
// monitor: the board counts as grabbing, and refuses a new buffer layout,
// until every monitor has stopped.
TEST_F(ClSim, BuffersStayLaidOutUntilTheMonitorsHaveStopped) {
  VORN_BOARD_HANDLE h = OpenSmall(0);
  struct Gate {
    std::atomic<bool> entered{false}, release{false};
  } gate;
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY,
      [](void* c) {
        auto* g = static_cast<Gate*>(c);
        if (!g->entered.exchange(true)) WaitFor([&] { return g->release.load(); }, 10000);
      },
      &gate));
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));  // return at once
  ASSERT_TRUE(VornStartGrab(h, 0));
  ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    VornStopGrab(h);
    stopped = true;
  });
  // The transfer has stopped (the acquisition register is 0 again).
  ASSERT_TRUE(WaitFor([&] { return PortOf(0).board->ReadBack(0, 0x34) == 0; }));
  int grabbing = 0;
  EXPECT_TRUE(VornGetInfo(h, 0x10000063u, &grabbing));
  EXPECT_EQ(grabbing, 1);
  EXPECT_FALSE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2));
  EXPECT_EQ(LastStatus(), 40);
  gate.release = true;
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(VornGetInfo(h, 0x10000063u, &grabbing));
  EXPECT_EQ(grabbing, 0);
  EXPECT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2));
  EXPECT_TRUE(VornClose(h));
}

// The grab times out while a frame callback, slow to return, stops the grab
// itself: the time-out monitor's stop and the callback's stop must not wait
// for each other.
TEST_F(ClSim, TimeOutWhileASlowFrameCallbackStopsTheGrab) {
  VORN_BOARD_HANDLE h = OpenSmall(0);
  struct State {
    VORN_BOARD_HANDLE h;
    std::atomic<bool> first{true}, inFrame{false}, timedOut{false}, stopReturned{false};
  } state{h};
  ASSERT_TRUE(VornSetInfo(h, VRN_TIME_OUT, 400));
  ASSERT_TRUE(VornSetInfo(h, 0x1000000Eu, 1));  // return at once
  // The library stops the grab once this callback returns. A time-out that
  // comes before the first frame (a slow start) waits here until the frame
  // callback runs, so the two stops meet however late the first frame is.
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_TIME_OUT,
      [](void* c) {
        auto* s = static_cast<State*>(c);
        WaitFor([&] { return s->inFrame.load(); }, 60000);
        s->timedOut = true;
      },
      &state));
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY,
      [](void* c) {
        auto* s = static_cast<State*>(c);
        if (!s->first.exchange(false)) return;
        // No frame after this one: the time-out comes while this callback runs.
        PortOf(0).board->SetStalled(true);
        s->inFrame = true;
        WaitFor([&] { return s->timedOut.load(); }, 60000);
        VornStopGrab(s->h);
        s->stopReturned = true;
      },
      &state));
  ASSERT_TRUE(VornStartGrab(h, 0));
  if (!WaitFor([&] { return state.stopReturned.load(); }, 120000)) {
    std::fprintf(stderr, "the stop in the frame callback did not return\n");
    std::fflush(stderr);
    _exit(1);
  }
  EXPECT_TRUE(state.timedOut);
  int grabbing = 1;
  EXPECT_TRUE(WaitFor([&] { return VornGetInfo(h, 0x10000063u, &grabbing) && grabbing == 0; }));
  PortOf(0).board->SetStalled(false);
  EXPECT_TRUE(VornClose(h));
}

// The board cuts its frames from the camera's lines at the geometry the
// library programs: at the camera's size a buffer holds one camera frame; a
// narrower or shorter image is the camera frame cropped, a wider or taller
// one is padded with zeros, and every frame starts at a camera frame start.
TEST_F(ClSim, FramesFollowTheProgrammedGeometry) {
  constexpr uint32_t kCameraWidth = 256, kCameraHeight = 64;  // cl_boards.sim
  const struct {
    int width, height;
  } cases[] = {{256, 64}, {128, 64}, {512, 64}, {256, 32}, {256, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    VORN_BOARD_HANDLE h = OpenSmall(0);
    ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, c.width));
    ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, c.height));
    ASSERT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 4));
    ASSERT_TRUE(VornStartGrab(h, 3));
    for (int b = 0; b < 3; ++b) {
      void* address = nullptr;
      ASSERT_TRUE(VornGetBufferAddress(h, b, &address));
      const auto* data = static_cast<const uint8_t*>(address);
      uint32_t counter;
      std::memcpy(&counter, data, 4);
      size_t wrong = 0;
      for (uint32_t y = 0; y < uint32_t(c.height); ++y)
        for (uint32_t x = 0; x < uint32_t(c.width); ++x) {
          const uint8_t want =
              y < kCameraHeight && x < kCameraWidth ? sim::cl::PatternByte(counter, y * kCameraWidth + x) : 0;
          wrong += data[size_t{y} * c.width + x] != want;
        }
      EXPECT_EQ(wrong, 0u) << "buffer " << b;
    }
    EXPECT_TRUE(VornClose(h));
  }
}

TEST_F(ClSim, FailedTransferStartIsTheGrabsAnswer) {
  // Asked before the device host's own names.
  auto wrapper = std::make_shared<FailingStart>();
  win32::RegisterFileNamespace(wrapper);
  VORN_BOARD_HANDLE h = OpenSmall(0);
  wrapper->armed = true;
  // Waiting grab mode: the failure must not become the wait's success.
  EXPECT_FALSE(VornStartGrab(h, 5));
  EXPECT_EQ(LastStatus(), 7);
  int grabbing = 1;
  VornGetInfo(h, 0x10000063u, &grabbing);
  EXPECT_EQ(grabbing, 0);
  wrapper->armed = false;
  Recorder r;
  EXPECT_TRUE(CountedGrab(h, r, 3));
  ExpectIntactGrab(r, 3);
  EXPECT_TRUE(VornClose(h));
  win32::UnregisterFileNamespace(wrapper);
}

// Lines below the logger's threshold (info) are not written: the count of
// the first extra control channel that each frame end reads is a debug line.
TEST_F(ClSim, ExtraChannelCountOfAFrameIsNotWritten) {
  const std::string data = std::string(getenv("VORN_DATA_DIR")) + "/log-" + std::to_string(getpid());
  setenv("VORN_DATA_DIR", data.c_str(), 1);
  VORN_BOARD_HANDLE h = OpenSmall(0);
  Recorder r;
  ASSERT_TRUE(VornRegisterCallback(h, 0x400001u, Recorder::On<0x400001u>, &r));  // channel 0, rising edges
  EXPECT_TRUE(CountedGrab(h, r, 3));
  ExpectIntactGrab(r, 3);
  EXPECT_TRUE(VornClose(h));
  // A failing call writes an error line, which flushes the lines before it.
  std::string log;
  for (int i = 0; i < 100 && log.find("Set buffer#") == std::string::npos; ++i) {
    VornSetInfo(h, VRN_IMAGE_WIDTH, 256);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = LibraryLog();
  }
  ASSERT_NE(log.find("Set buffer#"), std::string::npos);  // the frame ends' own lines
  EXPECT_EQ(log.find("get ExtraCC1Count"), std::string::npos);
}

// The board's requests go to the driver one at a time, the user-buffer lock
// of the grab start included: the frame copies of the message thread, the
// status queries of the monitors and the program's own calls never overlap
// on the channel, however long each request takes.
TEST_F(ClSim, RequestsOfOneBoardNeverOverlap) {
  auto wrapper = std::make_shared<FailingStart>();
  win32::RegisterFileNamespace(wrapper);
  wrapper->holdMicroseconds = 300;
  VORN_BOARD_HANDLE h = OpenSmall(0);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    unsigned value = 0;
    while (!done) VornReadRegister(h, 0, &value);
  });
  Recorder r;
  EXPECT_TRUE(CountedGrab(h, r, 10));
  done = true;
  reader.join();
  ExpectIntactGrab(r, 10);
  EXPECT_TRUE(VornClose(h));
  win32::UnregisterFileNamespace(wrapper);
  EXPECT_GE(wrapper->lockUserBuffers.load(), 1);
  EXPECT_EQ(wrapper->mostAtOnce.load(), 1);
}

}  // namespace
