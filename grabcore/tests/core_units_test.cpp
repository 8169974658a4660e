// Building blocks of the core: status mapping, named locks, buffer
// bookkeeping and the event worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "BufferManager.h"
#include "NamedProcessMutex.h"
#include "ZunBoard.h"
#include "ZunCallback.h"
#include "ZunEventMonitor.h"

namespace {

// Runs the core's helpers directly, with no board opened. The buffer cases share a fixture that
// allocates four small buffers, then call the manager and edit its records by hand. The event
// worker cases hand the monitor a work function, an optional time-out function and a wait
// function; what the wait returns decides the next step, 0 leading to the work and 258 to the
// time-out. Work carries the counts from the worker thread back to the test, and is declared
// before the monitor so that it outlives it.
TEST(ToBoardStatus, Table) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 4}, {2, 29}, {3, 7}, {4, 3},
                                       {5, 8}, {6, 37}, {7, 6}, {8, 7}, {-1, 7}};
  for (auto [result, status] : cases) EXPECT_EQ(ToBoardStatus(result), status) << result;
}

TEST(NamedProcessMutex, ExcludesOtherObjectsUntilUnlocked) {
  // Both names reduce to the same kernel name, because only the part after the last slash or
  // backslash counts; the two objects therefore compete for one lock.
  NamedProcessMutex a(L"C:\\some\\dir\\GrabcoreUnitLock.lck"), b(L"GrabcoreUnitLock.lck");
  EXPECT_EQ(NamedProcessMutex::KernelName(L"x/y\\z.lck"), L"z.lck");
  EXPECT_EQ(NamedProcessMutex::KernelName(L"plain"), L"plain");
  EXPECT_EQ(a.TryLock(), 0);
  EXPECT_EQ(a.TryLock(), -1);  // not taken twice
  EXPECT_EQ(b.TryLock(), -1);  // same kernel name
  a.Unlock();
  EXPECT_EQ(b.TryLock(), 0);
  // b still holds the first name here, so a can lock again only because its new name is a
  // different lock.
  a.SetName(L"GrabcoreUnitLock2.lck");
  EXPECT_EQ(a.TryLock(), 0);
}

TEST(DelayMicroseconds, WaitsAtLeastTheTime) {
  EXPECT_LT(DelayMicroseconds(0), 1000);
  EXPECT_GE(DelayMicroseconds(200), 200);
}

class Buffers : public ::testing::Test {
 protected:
  void SetUp() override {
    // 64 x 16 x 1 gives 1024 bytes a buffer, the figure the pending byte count below rests on.
    ASSERT_EQ(m.SetLayout(64, 16, 1, false, 1 << 20, false, false), 1);
    ASSERT_EQ(m.Allocate(4), 1);
  }
  BufferManager m;
};

TEST_F(Buffers, StatusCopiesCheckIndexAndPointer) {
  VORN_BUFFER_STATUS s;
  VORN_BUFFER_STATUS_EX ex;
  // Valid indexes are 0 to 3, so these are the nearest values outside at either end.
  for (int index : {-1, 4}) {
    EXPECT_EQ(m.GetStatus(index, &s), 4);
    EXPECT_EQ(m.GetStatusEx(index, &ex), 4);
    void* a;
    EXPECT_EQ(m.GetAddress(index, &a), 4);
  }
  EXPECT_EQ(m.GetStatus(0, nullptr), 4);
  EXPECT_EQ(m.SetAddress(0, nullptr), 4);
}

TEST_F(Buffers, ResetAllBeginsTheTransferIntoBufferZero) {
  VORN_BUFFER_STATUS s;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(m.GetStatus(i, &s), 1);
    // A sum of zero shows all four fields clear at once: before ResetAll a buffer is not even
    // marked empty.
    EXPECT_EQ(s.full + s.empty + s.transfer + s.lines, 0u);
  }
  EXPECT_EQ(m.PendingBytes(), 4u * 1024);
  ASSERT_EQ(m.ResetAll(), 1);
  m.GetStatus(0, &s);
  EXPECT_EQ(s.transfer, 1u);
  EXPECT_EQ(s.empty, 0u);
  m.GetStatus(1, &s);
  EXPECT_EQ(s.empty, 1u);
  // Marking the buffers full by hand takes the pending bytes from 4096 to 0, since full buffers
  // are not counted.
  for (int i = 0; i < 4; ++i) m.Record(i)->status.status.full = 1;
  EXPECT_EQ(m.PendingBytes(), 0u);
  // A transfer into a full buffer marks it overwritten.
  m.Record(2)->received = 100;
  m.Record(2)->BeginTransfer();
  EXPECT_EQ(m.Record(2)->status.status.overwritten, 1u);
  EXPECT_EQ(m.Record(2)->received, 0u);
  BufferManager empty;
  EXPECT_EQ(empty.ResetAll(), 41);
}

// A reset that keeps the current buffer (the Camera Link reset after a
// fault) marks only that buffer as being filled.
TEST_F(Buffers, ResetAllKeepingTheCurrentBufferMarksOnlyIt) {
  ASSERT_EQ(m.ResetAll(2), 1);
  EXPECT_EQ(m.CurrentBuffer(), 2u);
  for (int i = 0; i < 4; ++i) {
    VORN_BUFFER_STATUS s;
    ASSERT_EQ(m.GetStatus(i, &s), 1);
    EXPECT_EQ(s.transfer, i == 2 ? 1u : 0u) << i;
    EXPECT_EQ(s.empty, i == 2 ? 0u : 1u) << i;
  }
  ASSERT_EQ(m.ResetAll(7), 1);  // no such buffer: the first
  EXPECT_EQ(m.CurrentBuffer(), 0u);
}

TEST_F(Buffers, CompressedSizeAndZeroFill) {
  ASSERT_EQ(m.SetLayout(1000, 1, 1, false, 1 << 20, false, false), 1);
  ASSERT_EQ(m.Allocate(1), 1);
  auto* r = m.Record(0);
  auto* bytes = static_cast<uint8_t*>(r->Address());
  std::memset(bytes, 0xAB, 1000);
  r->received = 600;
  VORN_BUFFER_STATUS_EX ex;
  ASSERT_EQ(m.GetStatusEx(0, &ex), 1);
  EXPECT_EQ(ex.compressedSize, 600u);
  // With 2 parts the 1000 bytes split into halves of 500 and the 600 received into 300 each. Bytes
  // 0-299 and 500-799 stay, while 300-499 and 800-999 become zero.
  r->ZeroFillRemainder(2);
  for (int i = 0; i < 1000; ++i) {
    bool zero = (i >= 300 && i < 500) || i >= 800;
    ASSERT_EQ(bytes[i], zero ? 0 : 0xAB) << i;
  }
  EXPECT_EQ(r->status.status.full, 1u);
}

TEST_F(Buffers, UserMemoryUntilReallocation) {
  uint8_t mine[1024];
  void* a = nullptr;
  ASSERT_EQ(m.SetAddress(1, mine), 1);
  m.GetAddress(1, &a);
  EXPECT_EQ(a, mine);
  // Allocating again drops the caller's address, even though the buffer count is unchanged.
  m.Allocate(4);
  m.GetAddress(1, &a);
  EXPECT_NE(a, mine);
  EXPECT_EQ(m.SetLayout(0, 1, 1, false, 1, false, false), 4);
}

// A block of 1048576 bytes holds 512 lines of 2048 bytes. At 1000 bytes a line it holds 1048 whole
// lines, already 131 x 8. Without units the full height comes back.
TEST(UnitHeight, Layouts) {
  struct Case {
    uint32_t width, height, bpp;
    bool unit;
    uint64_t block;
    bool align;
    uint32_t expected;
  } cases[] = {
      {2048, 1000, 1, true, 1 << 20, false, 512},
      {2048, 1000, 1, false, 1 << 20, false, 1000},
      {64, 16, 1, true, 1 << 20, false, 16},       // fits one block
      {1000, 3000, 1, true, 1 << 20, true, 1048},  // a full block of lines, a multiple of 8
  };
  for (const auto& c : cases)
    EXPECT_EQ(BufferManager::ComputeUnitHeight(c.width, c.height, c.bpp, c.unit, c.block, c.align), c.expected)
        << c.width << "x" << c.height;
}

// Event worker -----------------------------------------------------------

struct Work {
  // Atomic because the worker thread writes the counts while the test thread reads them; the plain
  // fields are set before Start.
  std::atomic<int> works{0}, timeouts{0};
  int stopAfter = 1;
  ZunEventMonitor* monitor = nullptr;
  std::atomic<int> stopResult{0};
};

int DoWork(void* c) {
  auto* w = static_cast<Work*>(c);
  // Returning 1 asks for another round and 0 ends the run: with stopAfter at 3 the calls return 1,
  // 1, 0.
  return ++w->works < w->stopAfter ? 1 : 0;
}
void DoTimeout(void* c) { ++static_cast<Work*>(c)->timeouts; }

void WaitIdle(ZunEventMonitor& m) {
  while (m.IsRunning()) std::this_thread::yield();
}

TEST(EventMonitor, RunsEndByWorkTimeOutAndTrigger) {
  Work w;
  w.stopAfter = 3;
  ZunEventMonitor m(1);
  ASSERT_EQ(m.Init(DoWork, DoTimeout, &w), 1);
  m.Start(-1, 0, [](int) { return 0; }, nullptr);
  WaitIdle(m);
  EXPECT_EQ(w.works, 3);
  // The time-out ends this run after one call. works staying at 3 shows that the 0 from the drain
  // call does not run the work.
  m.Start(5, 0, [](int a) { return a == 0 ? 0 : 258; }, nullptr);  // the drain call gets 0
  WaitIdle(m);
  EXPECT_EQ(w.timeouts, 1);
  EXPECT_EQ(w.works, 3);

  // A wait that blocks until woken; StopThread wakes it through Trigger.
  std::atomic<bool> woken{false};
  m.Start(-1, 0, [&](int a) {
    if (a == 0) return 258;  // the drain call
    while (!woken) std::this_thread::yield();
    return 1;
  }, [&] {
    woken = true;
    return 0;
  });
  EXPECT_EQ(m.StopThread(), 1);
  EXPECT_FALSE(m.IsRunning());
  EXPECT_EQ(m.Stop(), 1);
  EXPECT_EQ(m.Stop(), 1);
}

TEST(EventMonitor, FailingWakeClearsBusy) {
  Work w;
  ZunEventMonitor m(2);
  m.Init(DoWork, nullptr, &w);
  std::atomic<bool> release{false};
  m.Start(-1, 0, [&](int a) {
    while (a != 0 && !release) std::this_thread::yield();
    return a == 0 ? 0 : 1;
  }, [] { return 5; });
  // The wake function reports failure with 5 and the wait is still blocked on release, so the
  // worker cannot have finished by itself: Trigger must have cleared the busy state.
  m.Trigger();
  EXPECT_FALSE(m.IsRunning());
  release = true;
}

TEST(EventMonitor, StopFromItsOwnWorkFunctionDoesNotDeadlock) {
  Work w;
  ZunEventMonitor m(3);
  w.monitor = &m;
  m.Init([](void* c) {
    auto* w = static_cast<Work*>(c);
    // This runs on the worker thread, where waiting for the worker to end would wait for itself.
    // Stop returns 7 instead, and the later call from the test thread gets 1.
    w->stopResult = w->monitor->Stop();
    return 0;
  }, nullptr, &w);
  m.Start(-1, 0, [](int) { return 0; }, nullptr);
  WaitIdle(m);
  EXPECT_EQ(w.stopResult, 7);
  EXPECT_EQ(m.Stop(), 1);
  ZunEventMonitor never(4);  // destroyed without Init
}

}  // namespace
