// The kernel-framework layer: request buffers by transfer method, the
// sequential queue with pending and cancelled requests, share access, named
// devices, event references, page probing, interrupts, timers, work items.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <thread>

#include "kernel/framework.h"

using namespace kernel;
using win32::BOOL;
using win32::TRUE;
using win32::FALSE;
using win32::DWORD;
using win32::HANDLE;

namespace {

constexpr win32::GUID kTestClass = {0xA5A5A5A5, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
// The transfer method takes the low two bits and the function number starts at bit 2, so Code(1,
// 2) is 0x220006.
constexpr uint32_t Code(uint32_t fn, uint32_t method) { return win32::CTL_CODE(0x22, fn, method, 0); }

// A bus with no resources and a single interrupt callback, which the test fires by hand.
class NullBus : public BusDevice {
 public:
  std::vector<BusResource> Resources() override { return {}; }
  uint32_t ReadConfig(uint32_t, void*, uint32_t) override { return 0; }
  void ConnectInterrupt(std::function<void()> raise) override {
    std::lock_guard g(m);
    // The parameter hides the member of the same name, so this-> is needed to store it.
    this->raise = std::move(raise);
  }
  // Does nothing when no interrupt is connected. The callback runs with m held, so it must not
  // connect an interrupt itself.
  void Raise() {
    std::lock_guard g(m);
    if (raise) raise();
  }
  DmaSpace& Dma() override { return dma; }
  std::string Description() const override { return "test"; }
  std::string Location() const override { return ""; }
  std::mutex m;
  std::function<void()> raise;
  DmaSpace dma;
};

// A device whose I/O controls report how their buffers arrived, and whose
// function 9 pends until the test completes it.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<Driver>("KernelTest", Driver::Config{[this](Driver& d, BusDevice& bus) {
      auto dev = d.CreateDevice(bus, {});
      dev->CreateDeviceInterface(kTestClass);
      // Sequential delivery matters to the pending test, which relies on the second request
      // staying in the queue until the first completes.
      dev->CreateQueue(Queue::Sequential, {[this](Queue&, Request& r, size_t out, size_t in, uint32_t code) {
                                             Handle(r, out, in, code);
                                           }, nullptr, nullptr, nullptr},
                       true);
      dev->CreateInterrupt({[](Interrupt& i) { return i.QueueDpc(); },
                            [this](Interrupt&) {
                              // Stored before the event is set, so a test that has waited on
                              // dpcRan_ reads the finished value.
                              dpcIrql_ = KeGetCurrentIrql();
                              dpcRan_.Set();
                            },
                            nullptr, nullptr});
      return STATUS_SUCCESS;
    }, nullptr});
    ASSERT_TRUE(NT_SUCCESS(driver_->AddDevice(bus_)));
    path_ = driver_->Devices().back()->InterfacePaths().at(0);
  }
  // The driver's callbacks use pending_, m_ and dpcRan_, which are declared after driver_ and
  // would otherwise be destroyed before it.
  void TearDown() override { driver_.reset(); }

  // Leaves aside the lengths the queue passes and works with those the Retrieve calls return.
  // Function 9 is parked in pending_; any other function has its input echoed into its output.
  void Handle(Request& r, size_t, size_t, uint32_t code) {
    if ((code >> 2 & 0xFFF) == 9) {
      // Delivery takes m_, so a thread that completes one request while another is queued must not
      // hold it.
      std::lock_guard g(m_);
      pending_.push_back(r.shared_from_this());
      // From here the request can be completed by cancellation, so a test must unmark it before
      // completing it itself. The cancel callback takes no lock, so it cannot block on m_.
      r.MarkCancelable([](Request& c) { c.Complete(STATUS_CANCELLED); });
      return;
    }
    void *in = nullptr, *out = nullptr;
    size_t inLen = 0, outLen = 0;
    // Both buffers need at least 4 bytes. If both calls fail, the input status is the one
    // reported.
    NTSTATUS si = r.RetrieveInputBuffer(4, &in, &inLen);
    NTSTATUS so = r.RetrieveOutputBuffer(4, &out, &outLen);
    lastUserOut_ = r.UserOutputBuffer();
    // Recorded before the early returns; the test compares it with its own buffer to see whether
    // the driver got the caller's memory or a copy.
    lastOut_ = out;
    if (!NT_SUCCESS(si)) return r.Complete(si);
    if (!NT_SUCCESS(so)) return r.Complete(so);
    // Buffered input and output share one buffer: read before writing.
    std::vector<uint8_t> input(static_cast<uint8_t*>(in), static_cast<uint8_t*>(in) + inLen);
    // Fills the whole output first, so bytes beyond a shorter input hold a known value.
    std::memset(out, 0x5A, outLen);
    std::memcpy(out, input.data(), std::min(inLen, outLen));
    r.Complete(STATUS_SUCCESS, 2);  // only two bytes reported
  }
  // A failed open comes back as INVALID_HANDLE_VALUE for the test to check; the default share mode
  // admits further readers.
  HANDLE Open(DWORD flags = 0, DWORD share = win32::FILE_SHARE_READ) {
    return win32::CreateFileA(path_.c_str(), win32::GENERIC_READ, share, nullptr, win32::OPEN_EXISTING, flags, nullptr);
  }

  NullBus bus_;
  std::unique_ptr<Driver> driver_;
  std::string path_;
  std::mutex m_;
  std::vector<std::shared_ptr<Request>> pending_;
  void *lastUserOut_ = nullptr, *lastOut_ = nullptr;
  KIRQL dpcIrql_ = 0;
  KEvent dpcRan_;
};

TEST_F(KernelTest, BuffersFollowTheTransferMethod) {
  HANDLE h = Open();
  ASSERT_NE(h, win32::INVALID_HANDLE_VALUE);
  // The failing rows cover an input of 3 bytes, one short of the minimum, an output of no bytes,
  // and METHOD_NEITHER, for which the Retrieve calls give no buffers.
  struct Case {
    uint32_t method;
    DWORD inLen, outLen;
    bool ok;
    DWORD error;
    bool callerMemory;  // the driver wrote the caller's buffer directly
  } cases[] = {
      {win32::METHOD_BUFFERED, 8, 8, true, 0, false},
      {win32::METHOD_OUT_DIRECT, 8, 8, true, 0, true},
      {win32::METHOD_IN_DIRECT, 8, 8, true, 0, true},
      {win32::METHOD_BUFFERED, 3, 8, false, win32::ERROR_INSUFFICIENT_BUFFER, false},
      {win32::METHOD_BUFFERED, 8, 0, false, win32::ERROR_INSUFFICIENT_BUFFER, false},
      {win32::METHOD_NEITHER, 8, 8, false, win32::ERROR_INVALID_FUNCTION, false},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each case starts with a zeroed output and nothing is left
    // over from the case before.
    uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    DWORD n = 0;
    BOOL ok = win32::DeviceIoControl(h, Code(1, c.method), c.inLen ? in : nullptr, c.inLen,
                                     c.outLen ? out : nullptr, c.outLen, &n, nullptr);
    EXPECT_EQ(ok != 0, c.ok) << c.method;
    if (!c.ok) {
      EXPECT_EQ(win32::GetLastError(), c.error) << c.method;
      continue;
    }
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(lastOut_ == out, c.callerMemory) << c.method;
    // Buffered output goes back only as far as the reported count.
    EXPECT_EQ(out[1], 2);
    // The driver writes the third input byte, 3, in every successful case. With a direct method it
    // lands in the caller's memory at once; with a buffered one only the two reported bytes are
    // copied back, so the 0 remains.
    EXPECT_EQ(out[2], c.callerMemory ? 3 : 0) << c.method;
  }
  win32::CloseHandle(h);
}

TEST_F(KernelTest, PendingRequestsCompleteLaterOrCancel) {
  HANDLE h = Open(win32::FILE_FLAG_OVERLAPPED);
  // Each request has its own event, so waiting for one cannot be satisfied by the other.
  HANDLE e1 = win32::CreateEventA(nullptr, TRUE, FALSE, nullptr), e2 = win32::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  win32::OVERLAPPED o1{}, o2{};
  o1.hEvent = e1;
  o2.hEvent = e2;
  uint32_t word = 0;
  EXPECT_FALSE(win32::DeviceIoControl(h, Code(9, 0), nullptr, 0, &word, 4, nullptr, &o1));
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_IO_PENDING);
  // The sequential queue holds the second until the first completes.
  EXPECT_FALSE(win32::DeviceIoControl(h, Code(9, 0), nullptr, 0, &word, 4, nullptr, &o2));
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_IO_PENDING);
  DWORD n;
  // With no waiting, an unfinished request is reported as incomplete, not as failed.
  EXPECT_FALSE(win32::GetOverlappedResult(h, &o1, &n, FALSE));
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_IO_INCOMPLETE);
  std::shared_ptr<Request> first;
  {
    std::lock_guard g(m_);
    // Two requests were sent but just one has reached the driver, so the queue is holding the
    // other.
    ASSERT_EQ(pending_.size(), 1u);
    first = pending_[0];
  }
  // Has to succeed before completing: it takes the request back from cancellation, so that the
  // cancel callback cannot complete it a second time.
  ASSERT_TRUE(NT_SUCCESS(first->UnmarkCancelable()));
  // Called after the lock is released, because delivering the next request runs Handle, which
  // locks m_.
  first->Complete(STATUS_SUCCESS, 4);  // delivers the next one from here
  EXPECT_TRUE(win32::GetOverlappedResult(h, &o1, &n, TRUE));
  EXPECT_EQ(n, 4u);
  {
    std::lock_guard g(m_);
    // Handled requests are never removed from pending_, so the count is 2 although the first is
    // finished.
    EXPECT_EQ(pending_.size(), 2u) << "delivered once the first completed";
  }
  // The second request is still cancelable, so this runs its cancel callback, whose
  // STATUS_CANCELLED shows up as ERROR_OPERATION_ABORTED.
  EXPECT_TRUE(win32::CancelIo(h));
  EXPECT_FALSE(win32::GetOverlappedResult(h, &o2, &n, TRUE));
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_OPERATION_ABORTED);
  win32::CloseHandle(e1);
  win32::CloseHandle(e2);
  win32::CloseHandle(h);
}

TEST_F(KernelTest, SynchronousCallerWaitsForAPendedRequest) {
  HANDLE h = Open();
  // A second thread is needed because the synchronous call below does not return until the request
  // completes.
  std::thread completer([&] {
    for (;;) {
      // The guard ends with each pass, which gives Handle a chance to take m_ and add the request.
      std::lock_guard g(m_);
      if (!pending_.empty()) {
        // Completing with m_ held works here because no other request is queued; delivering one
        // would enter Handle and lock m_ again.
        pending_[0]->Complete(STATUS_SUCCESS, 0);
        return;
      }
    }
  });
  uint32_t word;
  EXPECT_TRUE(win32::DeviceIoControl(h, Code(9, 0), nullptr, 0, &word, 4, nullptr, nullptr));
  completer.join();
  win32::CloseHandle(h);
}

TEST_F(KernelTest, ShareAccessAndRestart) {
  // A share mode of 0 makes this open exclusive, so the second open fails even though it asks for
  // the same access.
  HANDLE a = Open(0, 0);
  ASSERT_NE(a, win32::INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(0, 0), win32::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_SHARING_VIOLATION);
  auto& device = *driver_->Devices().back();
  // Restart returns true when it could not restart at once, and false when it did, as it does
  // below once all the handles are closed.
  EXPECT_TRUE(device.Restart()) << "files open: restart waits for a reboot";
  win32::CloseHandle(a);
  HANDLE b = Open(0, win32::FILE_SHARE_READ);
  HANDLE c = Open(0, win32::FILE_SHARE_READ);
  EXPECT_NE(c, win32::INVALID_HANDLE_VALUE) << "shared readers coexist";
  win32::CloseHandle(b);
  win32::CloseHandle(c);
  EXPECT_FALSE(device.Restart());
  EXPECT_TRUE(device.Started());
}

TEST_F(KernelTest, InterruptRunsItsDpcAtDispatchLevel) {
  bus_.Raise();
  // The DPC may run after Raise has returned, so the test waits before reading dpcIrql_.
  ASSERT_TRUE(dpcRan_.Wait(2000));
  EXPECT_EQ(dpcIrql_, DISPATCH_LEVEL);
}

TEST(KernelObjects, NamedDevicesAndEventReferences) {
  std::shared_ptr<File> file;
  std::shared_ptr<DeviceObject> dev;
  EXPECT_EQ(IoGetDeviceObjectPointer("\\Device\\Nothing", FILE_ALL_ACCESS, &file, &dev), STATUS_OBJECT_NAME_NOT_FOUND);
  std::shared_ptr<win32::Event> e;
  // No object was created under this handle value, so the lookup must fail without touching e.
  EXPECT_EQ(ObReferenceEventByHandle(reinterpret_cast<win32::HANDLE>(uintptr_t{0x4242}), 0, Mode::User, &e),
            STATUS_INVALID_HANDLE);
  win32::HANDLE h = win32::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(ObReferenceEventByHandle(h, win32::SYNCHRONIZE, Mode::User, &e), STATUS_SUCCESS);
  KeSetEvent(e);
  // The event was set through the reference and is seen through the handle, so both name one
  // object. A timeout of 0 polls without blocking.
  EXPECT_EQ(win32::WaitForSingleObject(h, 0), win32::WAIT_OBJECT_0);
  win32::CloseHandle(h);
}

TEST(KernelObjects, ProbeChecksMappingAndAccess) {
  const size_t page = 4096;
  void* ro = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(ro, MAP_FAILED);
  std::vector<uint8_t> rw(3 * page);
  // The refused rows are a write to read-only pages, a null address, an address with nothing
  // mapped there, an empty range, and a range that wraps: with 64-bit pointers its start ends in
  // 0xF7, and adding 64 carries past the top to 0x37.
  struct Case {
    void* address;
    size_t length;
    Mdl::Access access;
    NTSTATUS status;
  } cases[] = {
      {rw.data(), rw.size(), Mdl::IoWriteAccess, STATUS_SUCCESS},
      {ro, page, Mdl::IoReadAccess, STATUS_SUCCESS},
      {ro, page, Mdl::IoWriteAccess, STATUS_ACCESS_VIOLATION},
      {nullptr, 16, Mdl::IoReadAccess, STATUS_ACCESS_VIOLATION},
      {reinterpret_cast<void*>(uintptr_t{0x1000}), 16, Mdl::IoReadAccess, STATUS_ACCESS_VIOLATION},
      {rw.data(), 0, Mdl::IoReadAccess, STATUS_ACCESS_VIOLATION},
      {reinterpret_cast<void*>(~uintptr_t{0} - 8), 64, Mdl::IoReadAccess, STATUS_ACCESS_VIOLATION},
  };
  for (const Case& c : cases) {
    Mdl mdl(c.address, c.length);
    EXPECT_EQ(mdl.ProbeAndLockPages(Mode::User, c.access), c.status) << c.address << " " << c.length;
    // A refused probe must leave the list unlocked, which is why the address is read only when it
    // is locked.
    EXPECT_EQ(mdl.Locked(), c.status == STATUS_SUCCESS);
    if (mdl.Locked()) {
      EXPECT_EQ(mdl.SystemAddress(), c.address) << "the caller's own memory";
    }
  }
  munmap(ro, 2 * page);
}

TEST(KernelObjects, DmaSpaceTranslatesOnlyWholeMappedRanges) {
  DmaSpace space;
  std::vector<uint8_t> a(100), b(100);
  uint64_t ba = space.Map(a.data(), a.size()), bb = space.Map(b.data(), b.size());
  // From offset 10 of 100 bytes, 90 reach exactly to the end. One more gives null and not a
  // shortened range.
  EXPECT_EQ(space.Translate(ba + 10, 90), a.data() + 10);
  EXPECT_EQ(space.Translate(ba + 10, 91), nullptr);
  EXPECT_EQ(space.Translate(bb, 100), b.data());
  // One byte before the start is refused, so an address must lie inside a mapping and not merely
  // near it.
  EXPECT_EQ(space.Translate(ba - 1, 1), nullptr);
  // A mapping is removed by the address Map returned, and that address stops translating at once.
  space.Unmap(ba);
  EXPECT_EQ(space.Translate(ba, 1), nullptr);
}

TEST(KernelObjects, TimersAndWorkItemsRun) {
  // Declared before the timer and the work item, so these are destroyed first and their callbacks
  // never outlive what they capture.
  KEvent fired, worked;
  KIRQL timerIrql = 0;
  Timer timer([&] {
    // Written before the event is set, so the value is ready once the wait returns.
    timerIrql = KeGetCurrentIrql();
    fired.Set();
  });
  timer.Start(1);
  ASSERT_TRUE(fired.Wait(2000));
  timer.Stop();
  EXPECT_EQ(timerIrql, DISPATCH_LEVEL);
  WorkItem item([&] { worked.Set(); });
  item.Enqueue();
  // Flush returns once the queued item has run, so the event can be checked without waiting.
  item.Flush();
  EXPECT_TRUE(worked.IsSet());
}

// Debug prints go to the kernel debugger's channel: nothing reaches the
// program's own output unless the channel is on (the tests run without its
// setting).
TEST(KernelDebugChannel, PrintsReachStandardErrorOnlyWhenTheChannelIsOn) {
  for (int step = 0; step < 3; ++step) {
    // Step 0 leaves the channel at its default, step 1 turns it on and step 2 turns it off again,
    // which also leaves it off for later tests.
    if (step > 0) SetDebugChannel(step == 1);
    testing::internal::CaptureStderr();
    DbgPrint("Driver: value %d.\n", 7);
    // Reading the captured text also ends the capture, so each step compares only its own output.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), step == 1 ? "Driver: value 7.\n" : "") << step;
  }
}

}  // namespace
