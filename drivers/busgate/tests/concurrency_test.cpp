// The driver under concurrent use: the board filling the ring while the
// application consumes it (flow control switching on both sides), and
// buffer removal racing cancellation.
#include <sys/mman.h>

#include <atomic>
#include <thread>

#include "busgate_fixture.h"

namespace busgatetest {
namespace {

namespace board = sim::busgate;

// A camera thread fills the ring while this thread empties it. With 40 buffers and 300 frames the
// ring wraps seven times, and the thresholds 4 and 10 let flow control switch on and off along the
// way.
TEST_F(BusgateTest, RingProducerAndConsumerKeepFramesInOrder) {
  Port port(Path(0));
  Signal frame, flow;
  ASSERT_TRUE(port.RegisterEvent(board::MSG_RING_FRAME, frame.handle()));
  ASSERT_TRUE(port.RegisterEvent(1, flow.handle()));
  ASSERT_EQ(port.ProgramRing(), kBuffers);
  constexpr uint32_t kBytes = 256, kFrames = 300;
  ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_START_GRAB, START_GRAB{4, 10}).ok);
  ASSERT_TRUE(port.Write(0, board::REG_FRAME_BYTES, kBytes));
  ASSERT_TRUE(port.Write(0, kTransferRegister, TRANSFER_RUNNING));

  std::atomic<bool> done{false};
  std::thread camera([&] {
    while (!done.load())
      if (!board_->Frame()) std::this_thread::yield();
  });
  uint32_t next = 0, consumed = 0;
  int64_t last = -1;
  std::vector<uint8_t> data(kBytes);
  while (consumed < kFrames) {
    if (port.TrailerWord(next, board::TRAILER_FILLED) == 0) {
      // One signal may stand for several frames, or for one already taken, so the trailer is
      // checked again after each wait.
      ASSERT_TRUE(frame.Wait(5000)) << "no frame after " << consumed;
      continue;
    }
    uint32_t n = port.TrailerWord(next, board::TRAILER_FRAME);
    // Greater, not exactly one more: a frame refused during flow control still uses up its number.
    EXPECT_GT(int64_t{n}, last) << "frames stay in order";
    last = n;
    READ_KERNEL rk{next, 0, kBytes};
    ASSERT_EQ(port.Ioctl(IOCTL_ZUNPCIE_READ_KERNEL, &rk, sizeof rk, data.data(), kBytes).returned, kBytes);
    for (uint32_t b = 0; b < kBytes; ++b) ASSERT_EQ(data[b], board::PatternByte(n, b)) << n;
    // Clearing the trailer frees the buffer for the board, so it must come after the copy.
    ASSERT_TRUE(port.In(IOCTL_ZUNPCIE_GET_CAMERA_ID, next).ok);
    next = (next + 1) % kBuffers;
    ++consumed;
  }
  done = true;
  camera.join();
}

// Each request ends by one of two paths. RemoveBuffer completes it with success, or skips it when
// UnmarkCancelable reports a cancellation, and then the cancel routine finds the record and
// completes it as aborted.
TEST_F(BusgateTest, RemovingBuffersRacesTheirCancellation) {
  Port stream(Path(1), true);
  constexpr uint32_t kPage = 4096, kQueued = 4;
  auto* memory = static_cast<uint8_t*>(
      mmap(nullptr, kQueued * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(memory, MAP_FAILED);
  for (int round = 0; round < 40; ++round) {
    Signal done[kQueued];
    OVERLAPPED ov[kQueued] = {};
    for (uint32_t i = 0; i < kQueued; ++i) {
      ov[i].hEvent = done[i].handle();
      DeviceIoControl(stream.handle(), IOCTL_ZUNPCIE_ADD_BUFFER, nullptr, 0, memory + i * kPage, kPage, nullptr, &ov[i]);
    }
    std::thread remover([&] { stream.In(IOCTL_ZUNPCIE_REMOVE_BUFFER, kAllBuffers); });
    CancelIo(stream.handle());
    remover.join();
    for (uint32_t i = 0; i < kQueued; ++i) {
      DWORD n;
      // Waiting for each request keeps ov and done alive until it has ended; a request that
      // neither path completed would hang here.
      if (!GetOverlappedResult(stream.handle(), &ov[i], &n, TRUE)) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED)) << round << " " << i;
      }
    }
  }
  auto list = std::make_unique<BUFFER_SG_LIST>();
  EXPECT_EQ(stream.Ioctl(IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, list.get(), sizeof *list, list.get(), sizeof *list).returned, 0u)
      << "no record left behind";
  munmap(memory, kQueued * kPage);
}

}  // namespace
}  // namespace busgatetest
