// The kernel-framework layer's message-signalled interrupts, I/O controls
// taken in the caller's context, scatter-gather DMA transactions, the bound
// on common buffers and narrow register accesses.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "kernel/framework.h"

using namespace kernel;

namespace {

constexpr win32::GUID kMessageClass = {0xA5A5A5A6, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr uint32_t kPage = 4096;

// Keeps one callback per message number, so a test can play the board and raise a chosen message.
class MessageBus : public BusDevice {
 public:
  std::vector<BusResource> Resources() override { return {}; }
  uint32_t ReadConfig(uint32_t, void*, uint32_t) override { return 0; }
  // Connecting a line interrupt fails the running test, which proves that the device took messages
  // instead.
  void ConnectInterrupt(std::function<void()>) override { ADD_FAILURE() << "no line on this board"; }
  void ConnectMessageInterrupt(uint32_t message, std::function<void()> raise) override {
    std::lock_guard g(m);
    // at() throws for a message number of 8 or more instead of writing past the array.
    raise_.at(message) = std::move(raise);
  }
  bool Raise(uint32_t message) {
    // The callback runs with m held, and m is not recursive, so a callback must not connect or
    // raise a message on this bus.
    std::lock_guard g(m);
    if (!raise_.at(message)) return false;
    raise_[message]();
    return true;
  }
  DmaSpace& Dma() override { return dma; }
  std::string Description() const override { return "messages"; }
  std::string Location() const override { return ""; }
  std::mutex m;
  std::array<std::function<void()>, 8> raise_;
  DmaSpace dma;
};

struct MessageContext {
  uint32_t index;
};

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<Driver>("MessageTest", Driver::Config{[this](Driver& d, BusDevice& bus) {
      DeviceConfig config;
      // The hook notes where it runs and then passes the request on itself; EnqueueRequest is what
      // gets it to the queue's callback.
      config.ioInCallerContext = [this](Device& device, Request& r) {
        callerThread_ = std::this_thread::get_id();
        callerIrql_ = KeGetCurrentIrql();
        device.EnqueueRequest(r);
      };
      auto dev = d.CreateDevice(bus, config);
      dev->CreateDeviceInterface(kMessageClass);
      // Function 9 stays pending with the driver; device stop hands it back.
      dev->CreateQueue(Queue::Parallel,
                       {[this](Queue&, Request& r, size_t, size_t, uint32_t code) {
                          // The function number sits in bits 2 to 13 of a control code.
                          // CTL_CODE(0x22, 9, 0, 0) is 0x220024; shifted right by two it is
                          // 0x88009, and the mask leaves 9. The shared pointer keeps that request
                          // alive after the callback returns.
                          if ((code >> 2 & 0xFFF) == 9)
                            held_ = r.shared_from_this();
                          else
                            r.Complete(STATUS_SUCCESS, 3);
                        },
                        nullptr, nullptr,
                        [this](Queue&, Request& r, uint32_t) {
                          // Completes with 9 bytes where the normal path reports 3, so the count
                          // tells a test which callback finished a request.
                          ++stopped_;
                          r.Complete(STATUS_SUCCESS, 9);
                        }},
                       true);
      for (uint32_t i = 0; i < 3; ++i) {
        // The three interrupts share one lock and the same callbacks; only the context index tells
        // the DPC which event to set.
        Interrupt& irq = dev->CreateInterrupt({[](Interrupt& x) { return x.QueueDpc(); },
                                               [this](Interrupt& x) {
                                                 ran_[x.Context<MessageContext>().index].Set();
                                               },
                                               nullptr, nullptr, &sharedLock_});
        // The index follows creation order, which is also the order in which messages are handed
        // out, so ran_[n] belongs to message n.
        irq.CreateContext<MessageContext>().index = i;
      }
      enabler_ = &dev->CreateDmaEnabler(0x20000000, 16);
      return STATUS_SUCCESS;
    }, nullptr});
    ASSERT_TRUE(NT_SUCCESS(driver_->AddDevice(bus_)));
    device_ = driver_->Devices().back();
  }
  // Destroys the driver while the fields its callbacks use still exist. Left to member
  // destruction, ran_, held_ and sharedLock_ would go first, as they are declared after driver_.
  void TearDown() override { driver_.reset(); }

  // An out-direct I/O control request over [out, out + length).
  std::shared_ptr<Request> OutDirect(void* out, uint32_t length) {
    // The file object is built directly, without opening a handle, so the request can go straight
    // to a transaction without passing through the queue.
    auto file = std::make_shared<File>(device_, "", win32::GENERIC_READ, 0);
    return Request::Build(MajorFunction::DeviceControl, file, Mode::User,
                          win32::CTL_CODE(0x22, 2, win32::METHOD_OUT_DIRECT, 0), nullptr, 0, out,
                          length);
  }

  MessageBus bus_;
  std::unique_ptr<Driver> driver_;
  std::shared_ptr<Device> device_;
  DmaEnabler* enabler_ = nullptr;
  SpinLock sharedLock_;
  std::array<KEvent, 3> ran_;
  std::atomic<int> stopped_{0};
  std::shared_ptr<Request> held_;
  std::thread::id callerThread_;
  // Starts at a value other than PASSIVE_LEVEL, so a hook that never ran cannot pass the IRQL
  // check.
  KIRQL callerIrql_ = 0xFF;
};

TEST_F(MessageTest, EachMessageRunsTheDpcOfItsOwnInterrupt) {
  // Slot 3 exists in the bus's array of eight but is empty, so Raise returns false and does not
  // throw.
  EXPECT_FALSE(bus_.Raise(3)) << "three interrupt objects take messages 0 to 2";
  // Raised out of creation order, so a DPC that merely ran in sequence would set the wrong event.
  for (uint32_t n : {2u, 0u, 1u}) {
    ASSERT_TRUE(bus_.Raise(n));
    ASSERT_TRUE(ran_[n].Wait(2000)) << n;
    for (uint32_t other = 0; other < 3; ++other) {
      if (other == n) continue;
      EXPECT_FALSE(ran_[other].IsSet()) << "message " << n << " ran " << other;
    }
    // Without this the event would still be set in the next round and fail the check on the other
    // interrupts.
    ran_[n].Clear();
  }
  device_->Stop();
  EXPECT_FALSE(bus_.Raise(0)) << "messages disconnect at stop";
}

TEST_F(MessageTest, CallerContextRunsInTheSendersThreadBeforeTheQueue) {
  std::string path = device_->InterfacePaths().at(0);
  win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_READ, 0, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, win32::INVALID_HANDLE_VALUE);
  uint32_t word = 0;
  win32::DWORD n = 0;
  EXPECT_TRUE(win32::DeviceIoControl(h, win32::CTL_CODE(0x22, 1, 0, 0), &word, 4, &word, 4, &n, nullptr));
  // The 3 comes from the queue callback, so it shows that the request went through the hook and
  // reached the queue.
  EXPECT_EQ(n, 3u) << "handed on to the queue";
  EXPECT_EQ(callerThread_, std::this_thread::get_id());
  EXPECT_EQ(callerIrql_, PASSIVE_LEVEL);
  win32::CloseHandle(h);
}

TEST_F(MessageTest, DeviceStopHandsHeldRequestsToTheQueueStopCallback) {
  std::string path = device_->InterfacePaths().at(0);
  win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_READ, 0, nullptr,
                                       win32::OPEN_EXISTING, win32::FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(h, win32::INVALID_HANDLE_VALUE);
  win32::HANDLE e = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
  win32::OVERLAPPED held{}, done{};
  held.hEvent = e;
  uint32_t word = 0;
  // FALSE here means the request is still pending, since the driver keeps function 9.
  EXPECT_FALSE(win32::DeviceIoControl(h, win32::CTL_CODE(0x22, 9, 0, 0), &word, 4, &word, 4, nullptr, &held));
  win32::DWORD n = 0;
  done.hEvent = e;
  win32::DeviceIoControl(h, win32::CTL_CODE(0x22, 1, 0, 0), &word, 4, &word, 4, nullptr, &done);
  // Waits for the second request, so that only function 9 is outstanding at the stop. It can
  // finish first because the queue is parallel; a sequential one would hold it back behind
  // function 9.
  ASSERT_TRUE(win32::GetOverlappedResult(h, &done, &n, win32::TRUE));
  device_->Stop();
  EXPECT_EQ(stopped_.load(), 1) << "only the request the driver still held";
  ASSERT_TRUE(win32::GetOverlappedResult(h, &held, &n, win32::TRUE));
  // Nine bytes mark completion by the stop callback.
  EXPECT_EQ(n, 9u);
  win32::CloseHandle(e);
  win32::CloseHandle(h);
}

TEST_F(MessageTest, TransactionMapsTheLockedBufferPageByPage) {
  struct Case {
    uint32_t offset;     // start of the buffer within its first page
    uint32_t length;
    uint64_t maximum;    // the enabler's maximum transfer
    // One element per page touched by the first transfer. Offset 100 with 12288 bytes ends at byte
    // 12388, inside the fourth page, giving pieces of 3996, 4096, 4096 and 100. Offset 4095 with 2
    // bytes gives one byte on each of two pages.
    size_t elements;
  } cases[] = {
      {0, 3 * kPage, 0x20000000, 3},
      {100, 3 * kPage, 0x20000000, 4},
      {kPage - 1, 2, 0x20000000, 2},
      {0, 3 * kPage, 2 * kPage, 2},  // the first transfer stops at the maximum
  };
  for (const Case& c : cases) {
    DmaEnabler& enabler = device_->CreateDmaEnabler(c.maximum, 16);
    // mmap returns page-aligned memory, so c.offset is the buffer's real offset within its page.
    // Five pages are more than the longest case needs.
    void* pages = mmap(nullptr, 5 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    uint8_t* buffer = static_cast<uint8_t*>(pages) + c.offset;
    auto request = OutDirect(buffer, c.length);
    std::unique_ptr<DmaTransaction> t;
    ASSERT_EQ(DmaTransaction::Create(enabler, &t), STATUS_SUCCESS);
    ScatterGatherList seen;
    ASSERT_EQ(t->InitializeUsingRequest(*request,
                                        [&](DmaTransaction& x, Device& d, void* context,
                                            DmaTransaction::Direction dir, const ScatterGatherList& list) {
                                          EXPECT_EQ(&d, device_.get());
                                          EXPECT_EQ(context, &seen);
                                          EXPECT_EQ(dir, DmaTransaction::FromDevice);
                                          EXPECT_EQ(x.GetRequest(), request.get());
                                          // Copied because the list is examined after the callback
                                          // has returned.
                                          seen = list;
                                          return true;
                                        },
                                        DmaTransaction::FromDevice),
              STATUS_SUCCESS);
    ASSERT_EQ(t->Execute(&seen), STATUS_SUCCESS);
    // The whole request is counted, even in the last case, where the first transfer covers just
    // 8192 of 12288 bytes.
    EXPECT_EQ(t->BytesRequested(), c.length);
    ASSERT_EQ(seen.size(), c.elements) << c.offset << " " << c.length;
    // The device writes through the list; the bytes land in order in the buffer.
    uint64_t at = 0;
    for (const ScatterGatherElement& e : seen) {
      // Turns the device address back into a pointer. Its equality with buffer + at shows that the
      // elements are contiguous and refer to the caller's own pages, not to a copy.
      auto* p = static_cast<uint8_t*>(bus_.dma.Translate(e.address, e.length));
      ASSERT_EQ(p, buffer + at) << "element at " << at;
      // For offset 100 the first element gives 100 + 3996 = 4096, which just fits.
      EXPECT_LE((reinterpret_cast<uintptr_t>(p) & (kPage - 1)) + e.length, kPage) << "crosses a page";
      for (uint32_t i = 0; i < e.length; ++i) p[i] = static_cast<uint8_t>(at + i);
      at += e.length;
    }
    EXPECT_EQ(at, std::min<uint64_t>(c.length, c.maximum));
    for (uint64_t i = 0; i < at; ++i) ASSERT_EQ(buffer[i], static_cast<uint8_t>(i));
    // Released before munmap, so no list still refers to the pages when they go away.
    t->Release();
    EXPECT_EQ(bus_.dma.Translate(seen[0].address, 1), nullptr) << "released lists no longer reach memory";
    munmap(pages, 5 * kPage);
  }
}

TEST_F(MessageTest, TransactionRefusals) {
  auto program = [](DmaTransaction&, Device&, void*, DmaTransaction::Direction, const ScatterGatherList&) {
    return false;
  };
  // One transaction serves all the steps, so they also show that a refused initialisation leaves
  // it ready for another attempt.
  std::unique_ptr<DmaTransaction> t;
  ASSERT_EQ(DmaTransaction::Create(*enabler_, &t), STATUS_SUCCESS);
  EXPECT_EQ(t->Execute(nullptr), STATUS_INVALID_DEVICE_STATE) << "not initialised";
  EXPECT_EQ(t->InitializeUsingRequest(*OutDirect(nullptr, 0), program, DmaTransaction::FromDevice),
            STATUS_BUFFER_TOO_SMALL);
  void* ro = mmap(nullptr, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(ro, MAP_FAILED);
  // The direction decides the access that is probed: FromDevice needs writable pages, while
  // ToDevice only reads them, so the same page is accepted below.
  EXPECT_EQ(t->InitializeUsingRequest(*OutDirect(ro, kPage), program, DmaTransaction::FromDevice),
            STATUS_ACCESS_VIOLATION) << "the device would write read-only pages";
  EXPECT_EQ(t->InitializeUsingRequest(*OutDirect(ro, kPage), program, DmaTransaction::ToDevice),
            STATUS_SUCCESS);
  // A callback that returns false turns into a failed Execute.
  EXPECT_EQ(t->Execute(nullptr), STATUS_UNSUCCESSFUL) << "the callback did not program it";
  // The transaction goes before the page it was initialised with is unmapped.
  t.reset();
  munmap(ro, kPage);
}

TEST_F(MessageTest, CommonBuffersStopAtTheBusBound) {
  // The budget is three pages. With a holding two, another two would make four and are refused,
  // but one more fits exactly, which also shows that the refused request used up nothing. Freeing
  // a leaves one page in use, so two fit again.
  bus_.dma.LimitCommonBuffers(3 * kPage);
  std::unique_ptr<CommonBuffer> a, b, c;
  ASSERT_EQ(CommonBuffer::Create(*enabler_, 2 * kPage, &a), STATUS_SUCCESS);
  EXPECT_EQ(CommonBuffer::Create(*enabler_, 2 * kPage, &b), STATUS_INSUFFICIENT_RESOURCES);
  ASSERT_EQ(CommonBuffer::Create(*enabler_, kPage, &c), STATUS_SUCCESS);
  a.reset();
  EXPECT_EQ(CommonBuffer::Create(*enabler_, 2 * kPage, &b), STATUS_SUCCESS) << "freed memory comes back";
}

// Offers 32-bit accesses alone and does not check offsets, so the narrow accessors must do the
// bounds check and pick out the bytes. Bytes are little-endian: offset 0 holds 0x11 and offset 7
// holds 0x88.
class EightBytes : public RegisterWindow {
 public:
  uint32_t Read32(uint64_t offset) override { return words[offset / 4]; }
  void Write32(uint64_t offset, uint32_t value) override { words[offset / 4] = value; }
  uint64_t Length() const override { return 8; }
  uint32_t words[2] = {0x44332211, 0x88776655};
};

TEST(RegisterAccess, NarrowAccessesStayInsideTheRange) {
  EightBytes w;
  MappedRange range{&w, 8};
  EXPECT_EQ(READ_REGISTER_UCHAR(range, 7), 0x88);
  // A read that does not fit entirely in the range gives all ones in its own width. The ULONG at 5
  // would need bytes 5 to 8, one too many.
  EXPECT_EQ(READ_REGISTER_UCHAR(range, 8), 0xFF);
  EXPECT_EQ(READ_REGISTER_USHORT(range, 6), 0x8877);
  EXPECT_EQ(READ_REGISTER_USHORT(range, 7), 0xFFFF) << "one byte past the end";
  EXPECT_EQ(READ_REGISTER_ULONG(range, 5), 0xFFFFFFFFu);
  // A narrow write must keep the rest of its 32-bit word: replacing byte 1 turns 0x44332211 into
  // 0x4433AA11.
  WRITE_REGISTER_UCHAR(range, 1, 0xAA);
  WRITE_REGISTER_USHORT(range, 6, 0xBBCC);
  // Dropped whole, not cut to the one byte that would fit, so the top byte of the second word
  // stays 0xBB.
  WRITE_REGISTER_USHORT(range, 7, 0xDDDD);
  EXPECT_EQ(w.words[0], 0x4433AA11u);
  EXPECT_EQ(w.words[1], 0xBBCC6655u);
}

}  // namespace
