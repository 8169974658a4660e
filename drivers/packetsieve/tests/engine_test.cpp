// The filter and its stream engine driven through the control device, with
// frames indicated by an adapter that has no socket and sends captured.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "gvsp_frames.h"
#include "kernel/core.h"
#include "ndis/adapter.h"
#include "packetsieve/driver.h"
#include "stream_client.h"

namespace packetsieve::test {
// While set, the driver's 62-byte resend packets cannot be allocated.
std::atomic<bool> g_failResendPackets{false};
}  // namespace packetsieve::test

// The array form without exceptions, as the driver allocates its packets.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  // The size is the only thing that picks out a resend packet: 14 bytes Ethernet, 20 IPv4, 8 UDP
  // and 20 command make 62. If the packet layout grows, this number has to follow, or the
  // allocation-failure test no longer makes anything fail.
  if (size == 62 && packetsieve::test::g_failResendPackets) return nullptr;
  try {
    // Delegating to the throwing array form keeps the pairing with the ordinary delete[]; its
    // exception becomes the null result that nothrow callers test for.
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace packetsieve::test {
namespace {

using namespace std::chrono_literals;

// These are the packet format values handed to GvspFrame, so kPayload is a kind of packet here and
// not a payload length.
constexpr uint8_t kPayload = 3, kTrailer = 2, kLeader = 1;
constexpr uint8_t kHostMac[6] = {0x02, 0, 0, 0, 0, 0x01};
constexpr uint8_t kCameraMac[6] = {0x02, 0, 0, 0, 0, 0x02};

// Fields not set below stay zero, so timersEnabled is off and tests that depend on a timeout
// switch it on themselves. The block size follows from the two arguments: (4, 4) gives 16 bytes.
// The two 60-second timeouts outlast a test, so a test that wants one to expire lowers it.
CapabilityRecord BaseCapability(uint32_t payload, uint32_t packets) {
  CapabilityRecord c{};
  c.payloadPerPacket = payload;
  c.maxPackets = packets;
  c.blockSize = payload * packets;
  c.notifyStepPackets = 1;
  c.linesPerBlock = 1;  // packets are accepted while complete lines stay below it
  c.maxRequestsPerPacket = 3;
  c.maxRequestedPerBlock = 1000;
  c.resendTimeoutMs = 60000;
  c.blockWaitTimeoutMs = 60000;
  c.timerPeriodMs = 100;  // bounds the waits for a timer
  // A negative due time is relative and counts units of 100 ns: 10,000 of them make the 1 ms.
  c.timerDueTime = -10000;  // 1 ms
  return c;
}

// Waits for a condition that the driver's threads make true.
template <class F>
bool Eventually(F&& f) {
  // The condition is polled about once a millisecond for up to 3 seconds, so it may run thousands
  // of times and has to tolerate repetition. The result is returned rather than asserted, which
  // lets the caller stop its own test with ASSERT_TRUE.
  for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;) {
    if (f()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // One last look after the deadline counts a condition that became true during the final sleep,
  // or while a loaded machine kept this thread from running.
  return f();
}

// Fixture that loads the driver, opens one socketless adapter and records what leaves the filter
// on either side: frames passed up in up, frames sent to the wire in sent. Members are public
// because the case tables reach them through an EngineTest&, which protected access from the
// derived test classes would not allow.
class EngineTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The driver has to be loaded before the adapter opens, since the filter module is expected to
    // be attached as soon as Open returns.
    ASSERT_EQ(PacketsieveDriverEntry(), 0);
    adapter = OpenAdapter(100);
    ASSERT_TRUE(adapter->HasFilterModule());
    adapter->SetUpperReceive([this](const uint8_t* p, size_t n) {
      std::lock_guard g(m);
      up.emplace_back(p, p + n);
    });
    adapter->SetWireSend([this](const uint8_t* p, size_t n) {
      std::lock_guard g(m);
      sent.emplace_back(p, p + n);
      // Returning true marks the frame as taken, so it does not go on to a wire; the recorded copy
      // is what Requests decodes.
      return true;
    });
  }
  // Teardown runs in the reverse order of setup: the client's stream, then the adapter with its
  // module, then the driver. A test may already have reset the adapter, in which case the second
  // reset does nothing.
  void TearDown() override {
    client.Close();
    adapter.reset();
    PacketsieveDriverUnload();
  }

  // The index also forms the name, so 100 becomes "sim100". An adapter comes back even when the
  // filter module was refused; callers learn of that through status or HasFilterModule, not
  // through a null pointer.
  static std::unique_ptr<ndis::Adapter> OpenAdapter(uint32_t ifIndex, ndis::NDIS_STATUS* status = nullptr) {
    ndis::AdapterConfig config;
    config.interfaceName = "sim" + std::to_string(ifIndex);
    config.ifIndex = ifIndex;
    config.capture = false;
    return ndis::Adapter::Open(config, status);
  }

  // Brings a stream to the started state in the order the driver demands: a capability is refused
  // before registration and again once the stream runs. Frames are built from ends, so a test that
  // wants frames to differ from the registration in their link addresses changes those in ends,
  // while the record keeps the constants.
  void Begin(const CapabilityRecord& cap, uint32_t buffers = 4) {
    ASSERT_EQ(client.Open(), 0u);
    RegistrationRecord r{};
    std::memcpy(r.hostMac, kHostMac, 6);
    std::memcpy(r.cameraMac, kCameraMac, 6);
    // The record holds addresses and ports in network byte order, while ends keeps them in host
    // order for GvspFrame.
    r.hostIp = htonl(ends.hostIp);
    r.cameraIp = htonl(ends.cameraIp);
    r.hostPort = htons(ends.hostPort);
    r.resendSourcePort = htons(50030);
    r.cameraControlPort = htons(3956);
    r.channel = 2;
    ASSERT_EQ(client.Register(r), 0u);
    ASSERT_EQ(client.SetCapability(cap), 0u);
    ASSERT_EQ(client.AddBuffers(buffers), 0u);
    ASSERT_EQ(client.Start(), 0u);
    // Packet takes its payload length from this copy, so it needs a preceding Begin; with the
    // initial zeroed record it would build empty payloads.
    this->cap = cap;
  }

  // Indicates a single frame on the calling thread. Many tests read UpCount or Status straight
  // afterwards without waiting, so they rely on placement and passing up being finished when this
  // returns; resend requests come from another thread and need Eventually.
  void Feed(const std::vector<uint8_t>& frame) {
    const uint8_t* p = frame.data();
    ndis::ULONG n = static_cast<ndis::ULONG>(frame.size());
    adapter->IndicateFrames(&p, &n, 1);
  }
  // Payload packet p of a block, filled with the byte p.
  void Packet(uint16_t block, uint32_t p, uint16_t status = 0) {
    Feed(GvspFrame(ends, status, block, kPayload, p, std::vector<uint8_t>(cap.payloadPerPacket, uint8_t(p))));
  }
  // Both ends are included: (1, 15, 16) sends two packets, and a from above to sends none.
  void Packets(uint16_t block, uint32_t from, uint32_t to) {
    for (uint32_t p = from; p <= to; ++p) Packet(block, p);
  }
  // EXPECT is used because ASSERT cannot return from a function with a result; a failed query
  // yields the zeroed record. Each call takes a fresh snapshot, which is what makes it usable
  // inside Eventually.
  BlockStatusRecord Status(uint32_t index) {
    BlockStatusRecord r{};
    EXPECT_EQ(client.Query(index, &r), 0u);
    return r;
  }
  // Takes m itself, and the mutex is not recursive, so a test must not hold m when it calls this.
  std::vector<Resend> Requests() {
    std::lock_guard g(m);
    std::vector<Resend> out;
    for (auto& f : sent) out.push_back(DecodeResend(f));
    return out;
  }
  size_t UpCount() {
    std::lock_guard g(m);
    return up.size();
  }

  std::unique_ptr<ndis::Adapter> adapter;
  StreamClient client;
  Endpoints ends;
  CapabilityRecord cap{};
  std::mutex m;
  // Both lists are guarded by m, because the driver's resend thread appends to sent while the test
  // thread reads it.
  std::vector<std::vector<uint8_t>> up, sent;
};

// The fixture's own adapter already holds index 100, so the twin collides with it, while 101 is
// free.
TEST_F(EngineTest, SecondAdapterWithTheSameBaseIndexIsRefused) {
  ndis::NDIS_STATUS status = 0;
  auto twin = OpenAdapter(100, &status);
  EXPECT_EQ(status, ndis::STATUS_NOT_SUPPORTED);
  EXPECT_FALSE(twin->HasFilterModule());
  auto other = OpenAdapter(101, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(other->HasFilterModule());
  // The index is free again once its module detached.
  other.reset();
  auto again = OpenAdapter(101, &status);
  EXPECT_EQ(status, 0);
}

TEST_F(EngineTest, TrafficOfNoStartedStreamPassesUpUnchanged) {
  Begin(BaseCapability(8, 4));
  Packet(1, 1);  // learns the camera's source port
  ASSERT_EQ(UpCount(), 0u);
  // Each variant differs from the learned stream in a single property: destination port, camera
  // address or source port. A filter that skipped one of these comparisons would swallow exactly
  // that frame.
  Endpoints otherPort = ends, otherCamera = ends, otherSource = ends;
  otherPort.hostPort = 50011;
  otherCamera.cameraIp = 0x7F000002;
  otherSource.cameraPort = 50021;
  std::vector<uint8_t> arp(60, 0);
  Put16(&arp[12], 0x0806);
  const std::vector<std::vector<uint8_t>> frames = {
      arp,
      GvspFrame(otherPort, 0, 1, kPayload, 2, std::vector<uint8_t>(8, 0xAA)),
      GvspFrame(otherCamera, 0, 1, kPayload, 2, std::vector<uint8_t>(8, 0xAA)),
      GvspFrame(otherSource, 0, 1, kPayload, 2, std::vector<uint8_t>(8, 0xAA)),
  };
  for (auto& f : frames) Feed(f);
  ASSERT_EQ(UpCount(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(up[i], frames[i]) << "frame " << i;
  // The foreign frames carry packet id 2, the next one expected, so placing one would have raised
  // the count from 1 to 2.
  EXPECT_EQ(Status(0).gapFreeCount, 1u) << "a foreign packet was placed";

  ASSERT_EQ(client.Stop(), 0u);
  Packet(1, 2);
  EXPECT_EQ(UpCount(), frames.size() + 1) << "a stopped stream still consumed a packet";
}

TEST_F(EngineTest, PlacementModes) {
  struct Case {
    const char* name;
    void (*set)(CapabilityRecord&);
    uint32_t blockSize;
    std::string expected;  // byte p of packet p, '.' untouched
  };
  const Case cases[] = {
      {"default", [](CapabilityRecord&) {}, 16, "1111222233334444"},
      {"split in two", [](CapabilityRecord& c) { c.splitPlacement = 1, c.splitParts = 2; }, 24,
       "11112222....33334444...."},
      {"two-ended lines", [](CapabilityRecord& c) { c.twoEndedLines = 1, c.packetsPerLine = 1, c.linesPerBlock = 4; },
       16, "1111333344442222"},
      {"two taps", [](CapabilityRecord& c) { c.taps = 2, c.lineSize = 4, c.rowsPerTap = 2; }, 16,
       "1111333322224444"},
      {"clipped at the block size", [](CapabilityRecord&) {}, 10, "1111222233"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CapabilityRecord c = BaseCapability(4, 4);
    k.set(c);
    // Set after k.set so that the table's size replaces the 16 bytes computed by BaseCapability.
    c.blockSize = k.blockSize;
    Begin(c, 1);
    Packets(1, 1, 4);
    BlockStatusRecord r = Status(0);
    EXPECT_TRUE(StreamClient::Finished(r));
    std::string got;
    // A zero byte counts as untouched; this works because packet ids, and so the fill bytes, start
    // at 1.
    for (uint32_t i = 0; i < k.blockSize; ++i) got += client.Data(0)[i] ? char('0' + client.Data(0)[i]) : '.';
    EXPECT_EQ(got, k.expected);
    client.Close();
  }
}

TEST_F(EngineTest, BlockIdsWrapPastZero) {
  Begin(BaseCapability(4, 2), 3);
  // Block ids have 16 bits and 0 is not used for a block, so 1 is the direct successor of 0xFFFF.
  for (uint16_t b : {uint16_t(0xFFFE), uint16_t(0xFFFF), uint16_t(1)}) Packets(b, 1, 2);
  const uint16_t ids[] = {0xFFFE, 0xFFFF, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    BlockStatusRecord r = Status(i);
    EXPECT_EQ(r.blockId, ids[i]);
    EXPECT_EQ(r.status, kBlockOpen);
    EXPECT_TRUE(StreamClient::Finished(r)) << i;
  }
  // A wait of 0 ms merely polls the event. Were the step from 0xFFFF to 1 taken for a gap, the
  // event would be signalled here.
  EXPECT_NE(win32::WaitForSingleObject(client.LostFrameEvent(), 0), win32::WAIT_OBJECT_0);
}

TEST_F(EngineTest, OutOfRangePacketIdsAreConsumedButNotPlaced) {
  Begin(BaseCapability(4, 4));
  // Valid ids run from 1 to maxPackets, here 4, so 0 and 5 fall just outside on either side; the
  // third frame has a valid packet id but block id 0.
  Packet(1, 0);
  Packet(1, 5);
  Feed(GvspFrame(ends, 0, 0, kPayload, 1, std::vector<uint8_t>(4, 1)));
  EXPECT_EQ(UpCount(), 0u);
  EXPECT_EQ(Status(0).blockId, 0) << "a dropped packet started a block";
}

TEST_F(EngineTest, EndingsOfBlocks) {
  struct Case {
    const char* name;
    void (*feed)(EngineTest&);
    uint32_t status;
  };
  const Case cases[] = {
      {"trailer after every packet it follows",
       [](EngineTest& t) {
         t.Packets(1, 1, 2);
         t.Feed(GvspFrame(t.ends, 0, 1, kTrailer, 3, {}));
       },
       kBlockEndedByTrailer},
      {"error status of a payload", [](EngineTest& t) { t.Packet(1, 1), t.Packet(1, 2, 0x800C); }, 0x800C},
      {"error status of a trailer",
       [](EngineTest& t) {
         t.Packet(1, 1);
         t.Feed(GvspFrame(t.ends, 0x8012, 1, kTrailer, 5, {}));
       },
       0x8012},
      {"next buffer still busy",
       [](EngineTest& t) {
         // With two buffers, blocks 1 and 2 occupy both and neither is complete. Block 3 wraps
         // round to buffer 0, finds block 1 still receiving there, and the overflow is recorded in
         // that buffer's status.
         t.Packet(1, 1);
         t.Packet(2, 1);
         t.Packet(3, 1);
       },
       kBlockOverflow},
      {"one-packet block", [](EngineTest& t) { t.Packet(1, 1, 0x0F00); }, kBlockEndedByTrailer},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Begin(BaseCapability(4, 4), 2);
    k.feed(*this);
    EXPECT_EQ(Status(0).status, k.status);
    client.Close();
  }
}

TEST_F(EngineTest, ResendRequestsAreSplitAndSentBackWhereTheStreamCameFrom) {
  CapabilityRecord c = BaseCapability(4, 16);
  // The gap from 5 to 14 holds ten packets; at most four per request gives runs of 4, 4 and 2.
  c.maxPacketsPerRequest = 4;
  // The frames come from other link addresses than the registered ones (a
  // gateway's, say): the requests go to the addresses the frames carry.
  const uint8_t camera[6] = {0x02, 0, 0, 0, 0x10, 0x20}, host[6] = {0x02, 0, 0, 0, 0x30, 0x40};
  std::memcpy(ends.cameraMac, camera, 6);
  std::memcpy(ends.hostMac, host, 6);
  Begin(c);
  Packets(1, 1, 4);
  Packets(1, 15, 16);
  ASSERT_TRUE(Eventually([&] { return Requests().size() >= 3; }));
  std::vector<Resend> r = Requests();
  // Exactly three can be demanded because the 60-second resend timeout rules out repeats while the
  // test runs.
  ASSERT_EQ(r.size(), 3u);
  const uint32_t runs[3][2] = {{5, 8}, {9, 12}, {13, 14}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].block, 1);
    EXPECT_EQ(r[i].first, runs[i][0]);
    EXPECT_EQ(r[i].last, runs[i][1]);
  }
  // Taken only now because Requests locks the same mutex.
  std::lock_guard g(m);
  const std::vector<uint8_t>& f = sent[0];
  ASSERT_EQ(f.size(), 62u);
  EXPECT_EQ(0, std::memcmp(&f[0], camera, 6)) << "destination: the frames' source";
  EXPECT_EQ(0, std::memcmp(&f[6], host, 6)) << "source: the frames' destination";
  // A sum over data that includes its own correct checksum field comes out as 0, so no expected
  // value has to be computed.
  EXPECT_EQ(Checksum(&f[14], 20), 0) << "IPv4 header checksum";
  // The UDP checksum also covers a pseudo header: the two addresses as four 16-bit words, protocol
  // 17 and the UDP length of 28, which is 8 bytes of header plus 20 of command.
  uint32_t pseudo = Get16(&f[26]) + Get16(&f[28]) + Get16(&f[30]) + Get16(&f[32]) + 17 + 28;
  EXPECT_EQ(Checksum(&f[34], 28, pseudo), 0) << "UDP checksum";
  EXPECT_EQ(Get16(&f[34]), 50030);
  EXPECT_EQ(Get16(&f[36]), 3956);
  EXPECT_EQ(Get16(&f[44]), 0x0040);
  EXPECT_EQ(Get16(&f[50]), 2) << "stream channel";
}

// The adapter goes away while the resend thread sends the requests of a
// pass: the pass keeps the module (its pool and handle) until it is done.
TEST_F(EngineTest, DetachWaitsForTheResendPassThatSendsOnTheAdapter) {
  std::atomic<bool> first{true}, sending{false}, sent1{false};
  adapter->SetWireSend([&](const uint8_t*, size_t) {
    // Only the first send is held up. Setting sending before the sleep lets the main thread start
    // the detach while this send is still in progress; a detach that did not wait would return
    // with sent1 still false.
    if (first.exchange(false)) {
      sending = true;
      std::this_thread::sleep_for(30ms);  // room for the detach to run meanwhile
      sent1 = true;
    }
    return true;
  });
  CapabilityRecord c = BaseCapability(4, 16);
  c.maxPacketsPerRequest = 4;
  Begin(c);
  Packets(1, 1, 4);
  Packets(1, 15, 16);  // one pass: requests 5-8, 9-12, 13-14
  ASSERT_TRUE(Eventually([&] { return sending.load(); }));
  adapter.reset();
  EXPECT_TRUE(sent1) << "the module was freed under a send on it";
}

TEST_F(EngineTest, ZeroResendTimeoutRepeatsUntilThePerPacketLimit) {
  CapabilityRecord c = BaseCapability(4, 4);
  c.resendTimeoutMs = 0;
  c.maxRequestsPerPacket = 2;
  // After packet 4 nothing more arrives, so the repeats and the final limit have to be driven by
  // the timer.
  c.timersEnabled = 1;
  Begin(c);
  Packet(1, 1);
  Packets(1, 3, 4);
  ASSERT_TRUE(Eventually([&] { return Status(0).status == kBlockResendLimitPerPacket; }));
  std::vector<Resend> r = Requests();
  EXPECT_EQ(r.size(), 2u);
  for (auto& q : r) EXPECT_EQ(q.first, 2u);
}

TEST_F(EngineTest, ResendPacketThatCannotBeAllocatedEndsTheBlock) {
  Begin(BaseCapability(4, 8));
  // The flag is global and would spoil later tests, so a destructor clears it even when an ASSERT
  // leaves the test early.
  struct Failing {
    Failing() { g_failResendPackets = true; }
    ~Failing() { g_failResendPackets = false; }
  } failing;
  Packet(1, 1);
  Packet(1, 3);  // packet 2 is missing: a request for it is due
  ASSERT_TRUE(Eventually([&] { return Status(0).status == kBlockResendLimitPerBlock; }));
  const BlockStatusRecord r = Status(0);
  EXPECT_EQ(r.packetsRequested, 0u) << "nothing was requested";
  EXPECT_EQ(r.requestsSent, 0u);
  EXPECT_TRUE(Requests().empty());
}

// A handle to the stream that reaches another process (inherited across a
// fork here) does not let that process hand the driver its buffers.
TEST_F(EngineTest, BuffersComeOnlyFromTheProcessThatRegisteredTheStream) {
  ASSERT_EQ(client.Open(), 0u);
  ASSERT_EQ(client.Register(RegistrationRecord{}), 0u);
  ASSERT_EQ(client.SetCapability(BaseCapability(4, 4)), 0u);
  // The stream is registered and configured but has no buffers yet, so the child's requests differ
  // from the owner's later, accepted ones in the calling process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<uint8_t> data(16), status(sizeof(BlockStatusRecord));
    win32::OVERLAPPED a{}, b{};
    win32::DWORD n = 0;
    const bool dataRefused =
        !win32::DeviceIoControl(client.Handle(), IOCTL_PACKETSIEVE_ALLOCATE_USER_BUFFER, nullptr, 0, data.data(),
                                16, &n, &a) &&
        win32::GetLastError() == win32::ERROR_ACCESS_DENIED;
    const bool statusRefused =
        !win32::DeviceIoControl(client.Handle(), IOCTL_PACKETSIEVE_ALLOCATE_STATUS_BUFFER, nullptr, 0,
                                status.data(), static_cast<win32::DWORD>(status.size()), &n, &b) &&
        win32::GetLastError() == win32::ERROR_ACCESS_DENIED;
    // _exit skips the exit handlers and the fixture's teardown, which belong to the parent. The
    // code is a bit mask: 0 when both were refused, 3 when both were taken.
    _exit((dataRefused ? 0 : 1) | (statusRefused ? 0 : 2));
  }
  int result = -1;
  ASSERT_EQ(waitpid(child, &result, 0), child);
  ASSERT_TRUE(WIFEXITED(result));
  EXPECT_EQ(WEXITSTATUS(result), 0) << "1: data buffer taken, 2: status buffer taken";
  EXPECT_EQ(client.AddBuffers(2), 0u) << "the owner's buffers";
  EXPECT_EQ(client.Start(), 0u);
}

TEST_F(EngineTest, BlockWithoutPacketsForTheWaitTimeOutEnds) {
  CapabilityRecord c = BaseCapability(4, 4);
  c.timersEnabled = 1;
  c.blockWaitTimeoutMs = 5;
  // With resends ruled out, the block cannot end at a resend limit first, which leaves the wait
  // timeout as the cause.
  c.maxRequestedPerBlock = 0;  // no resends
  Begin(c);
  Packet(1, 1);
  ASSERT_TRUE(Eventually([&] { return Status(0).status == kBlockWaitTimeout; }));
  EXPECT_TRUE(Requests().empty());
}

// In continuous mode the write position moved past a block when it started:
// once that block ends, by its timer or at a resend limit, the next range of
// packet ids goes into the very next buffer, aligned to its range, and no
// buffer is skipped.
TEST_F(EngineTest, ContinuousBlockThatEndsLeavesTheNextRangeToTheNextBuffer) {
  struct Case {
    const char* name;
    void (*set)(CapabilityRecord&);
    std::vector<uint32_t> first;  // packet ids of the first range that arrive
    uint32_t status;
  };
  const Case cases[] = {
      // Long enough that the second range, fed at once, never waits that long.
      {"no packet for the wait time-out",
       [](CapabilityRecord& c) { c.blockWaitTimeoutMs = 300, c.maxRequestedPerBlock = 0; }, {1, 2}, kBlockWaitTimeout},
      {"resend limit per packet", [](CapabilityRecord& c) { c.resendTimeoutMs = 0, c.maxRequestsPerPacket = 2; },
       {1, 3, 4}, kBlockResendLimitPerPacket},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CapabilityRecord c = BaseCapability(4, 4);
    c.continuousMode = 1;
    c.timersEnabled = 1;
    k.set(c);
    Begin(c, 3);
    for (uint32_t p : k.first) Packet(1, p);
    ASSERT_TRUE(Eventually([&] { return Status(0).status == k.status; }));
    // The second range (ids 5 to 8), its first packet late. With the link
    // down no resend runs meanwhile: a slow feed cannot take the block to
    // its resend limit before packet 5 comes.
    adapter->IndicateOperState(ndis::NET_IF_OPER_STATUS_DOWN);
    // With four packets per block, ids 5 to 8 form the second range, reported as block 2. Starting
    // with 6 checks that the data is placed by its position in the range: packet 6 belongs at byte
    // 4, not at byte 0.
    Packets(1, 6, 8);
    Packet(1, 5);
    const BlockStatusRecord next = Status(1);
    EXPECT_EQ(next.blockId, 2);
    EXPECT_EQ(next.status, kBlockOpen);
    EXPECT_EQ(next.gapFreeCount, 4u);
    EXPECT_TRUE(StreamClient::Finished(next));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.Data(1)), 16),
              std::string("\5\5\5\5\6\6\6\6\7\7\7\7\10\10\10\10"));
    // A third buffer is there to make a skip visible: its block id stays 0 as long as no block has
    // started in it.
    EXPECT_EQ(Status(2).blockId, 0) << "the buffer after it was skipped";
    EXPECT_EQ(Status(0).status, k.status);
    client.Close();
  }
}

TEST_F(EngineTest, LinkDownHoldsResendsUntilLinkUp) {
  Begin(BaseCapability(4, 8));
  adapter->IndicateOperState(ndis::NET_IF_OPER_STATUS_DOWN);
  EXPECT_EQ(adapter->StatusIndicationsPassed(), 1u);
  Packet(1, 1);
  Packet(1, 3);
  // Gives the resend thread time to send wrongly; the gap at packet 2 already exists.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(Requests().empty());
  adapter->IndicateOperState(ndis::NET_IF_OPER_STATUS_UP);
  // A further packet gives the filter a reason to look at the block again; the first request must
  // then be for packet 2, the gap left from the time the link was down.
  Packet(1, 5);
  ASSERT_TRUE(Eventually([&] { return !Requests().empty(); }));
  EXPECT_EQ(Requests()[0].first, 2u);
}

// A buffer released in the middle of the ring while the stream runs keeps its
// place there without a packet table; the block that lands in it takes no
// packets, and the resend scan of it reads nothing.
TEST_F(EngineTest, BufferReleasedWhileRunningIsNeverReadPastItsTable) {
  CapabilityRecord c = BaseCapability(16, 4);
  c.lineMode = 1;
  c.lineHeaderSize = 12;
  c.linesPerBlock = 2;
  Begin(c, 3);
  uint32_t index = 1;
  ASSERT_EQ(client.Control(IOCTL_PACKETSIEVE_DEALLOCATE_USER_BUFFER, &index, 4, nullptr, 0), 0u);
  win32::DWORD error;
  uintptr_t info;
  ASSERT_TRUE(client.DataRequestDone(1, &error, &info));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(info, c.blockSize);
  std::vector<uint8_t> header(16, 0);
  header[2] = 0xD0;
  header[4] = 0xFF;  // a line longer than the packets sent
  Feed(GvspFrame(ends, 0, 1, kPayload, 1, header));
  Packet(2, 1);  // block 2 goes to the released buffer
  Packet(1, 3);  // two blocks receiving: the resend thread scans both
  // A non-zero lastRunTime is taken as the sign that the scan has visited the released buffer;
  // checking earlier could pass without the scan having run.
  ASSERT_TRUE(Eventually([&] { return Status(1).lastRunTime != 0; }));
  EXPECT_EQ(Status(1).blockId, 2);
  EXPECT_EQ(Status(1).gapFreeCount, 0u);
  EXPECT_EQ(Status(0).status, kBlockOpen);
}

TEST_F(EngineTest, LineModeParsesLineHeaders) {
  CapabilityRecord c = BaseCapability(16, 4);
  c.lineMode = 1;
  c.lineHeaderSize = 12;
  c.linesPerBlock = 2;
  c.notifyStepLines = 1;
  Begin(c, 2);
  // Two lines of 12 + 10 bytes and 12 + 6 bytes in 16-byte packets.
  std::vector<uint8_t> block(64, 0);
  // The first line covers bytes 0 to 21 and the second 22 to 39, so each crosses a packet
  // boundary. Three packets bring 48 bytes, and parsing stops at 22 + 18 = 40.
  block[2] = 0xD0;
  block[4] = 4, block[6] = 6;  // halves 4 + 6
  block[22 + 2] = 0xD0;
  block[22 + 8] = 6;
  for (uint32_t p = 1; p <= 3; ++p)
    Feed(GvspFrame(ends, 0, 1, kPayload, p, std::vector<uint8_t>(block.begin() + (p - 1) * 16, block.begin() + p * 16)));
  BlockStatusRecord r = Status(0);
  EXPECT_EQ(r.linesParsed, 2u);
  EXPECT_EQ(r.parsePosition, 40u);
  EXPECT_EQ(r.status, kBlockOpen);
  EXPECT_EQ(r.notified, 2u);

  std::vector<uint8_t> bad(16, 0);  // no marker
  Feed(GvspFrame(ends, 0, 2, kPayload, 1, bad));
  EXPECT_EQ(Status(1).status, kBlockLineMarkerMissing);
}

TEST_F(EngineTest, QueryWritesTheWholeRecord) {
  Begin(BaseCapability(4, 4));
  Packets(1, 1, 2);
  uint8_t io[sizeof(BlockStatusRecord)];
  // The fill pattern exposes any byte of the record that the driver leaves unwritten. Input and
  // output share one buffer, so the answer overwrites the query.
  std::memset(io, 0xEE, sizeof io);
  const uint32_t in[2] = {kQueryKindBlockStatus, 0};
  std::memcpy(io, in, sizeof in);
  win32::DWORD n = 0;
  ASSERT_EQ(client.Control(IOCTL_PACKETSIEVE_QUERY_STREAM_VALUE, io, sizeof in, io, sizeof io, &n), 0u);
  EXPECT_EQ(n, sizeof(BlockStatusRecord));
  BlockStatusRecord r;
  std::memcpy(&r, io, sizeof r);
  EXPECT_EQ(r.lastDataOffset, 0u) << "offset 4 keeps the index of the input";
  EXPECT_EQ(r.gapFreeCount, 2u);
  EXPECT_EQ(r.processor, 0u) << "bytes 70 to 73 must not carry stale kernel memory";

  struct Refusal {
    uint32_t kind, index, outLength;
    win32::DWORD error;
  };
  // Each entry spoils one thing: an unknown kind, an index beyond the four buffers, or an output
  // one byte short of the 74-byte record.
  for (const Refusal& k : {Refusal{2, 0, 74, win32::ERROR_INVALID_PARAMETER},
                           Refusal{1, 200, 74, win32::ERROR_INSUFFICIENT_BUFFER},
                           Refusal{1, 0, 73, win32::ERROR_INSUFFICIENT_BUFFER}}) {
    const uint32_t q[2] = {k.kind, k.index};
    std::memcpy(io, q, sizeof q);
    EXPECT_EQ(client.Control(IOCTL_PACKETSIEVE_QUERY_STREAM_VALUE, io, 8, io, k.outLength), k.error)
        << k.kind << " " << k.index << " " << k.outLength;
  }
}

TEST_F(EngineTest, RequestsRefusedByState) {
  ASSERT_EQ(client.Open(), 0u);
  CapabilityRecord c = BaseCapability(4, 4);
  EXPECT_EQ(client.Start(), win32::ERROR_INVALID_PARAMETER) << "no stream";
  EXPECT_EQ(client.SetCapability(c), win32::ERROR_INVALID_PARAMETER) << "no stream";
  client.Close();
  Begin(c);
  EXPECT_EQ(client.Start(), win32::ERROR_INVALID_PARAMETER) << "started twice";
  EXPECT_EQ(client.SetCapability(c), win32::ERROR_INVALID_PARAMETER) << "while started";
  uint32_t eight[2] = {};
  EXPECT_EQ(client.Control(IOCTL_PACKETSIEVE_SET_STREAM_VALUE, eight, 8, nullptr, 0), win32::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(client.Clear(7), win32::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(client.Control(0x170100, nullptr, 0, nullptr, 0), 0u) << "unlisted codes succeed";
  uint8_t out[sizeof(CapabilityRecord)] = {};
  win32::DWORD n = 0;
  EXPECT_EQ(client.Control(IOCTL_PACKETSIEVE_GET_CAPABILITY, nullptr, 0, out, sizeof out - 1, &n),
            win32::ERROR_INVALID_PARAMETER) << "a short output";
  ASSERT_EQ(client.Control(IOCTL_PACKETSIEVE_GET_CAPABILITY, nullptr, 0, out, sizeof out, &n), 0u);
  EXPECT_EQ(n, 125u);
  // An odd size of 125 bytes means the record is packed, so a plain memory comparison meets no
  // padding.
  EXPECT_EQ(0, std::memcmp(out, &c, sizeof c)) << "the record as it was set";
}

TEST_F(EngineTest, ClosingWithoutDeregisteringCompletesPendingBuffers) {
  Begin(BaseCapability(4, 4), 2);
  win32::DWORD error;
  uintptr_t info;
  EXPECT_FALSE(client.DataRequestDone(0, &error, &info));
  // Closing the bare handle bypasses the client's own Close, so the driver has to finish the
  // pending requests by itself. They complete with success and the block size of 4 × 4 bytes,
  // unlike cancelled ones, which report an abort.
  win32::CloseHandle(client.Handle());
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(Eventually([&] { return client.DataRequestDone(i, &error, &info); }));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(info, 16u) << "the block size";
  }
}

TEST_F(EngineTest, EnumerateInstancesReportsTheLengthNeeded) {
  ASSERT_EQ(client.Open(), 0u);
  uint8_t small[4];
  win32::DWORD n = 0;
  EXPECT_EQ(client.Control(IOCTL_PACKETSIEVE_ENUMERATE_INSTANCES, nullptr, 0, small, sizeof small, &n),
            win32::ERROR_INSUFFICIENT_BUFFER);
  uint8_t out[256];
  ASSERT_EQ(client.Control(IOCTL_PACKETSIEVE_ENUMERATE_INSTANCES, nullptr, 0, out, sizeof out, &n), 0u);
  ASSERT_GE(n, 2u);
  uint16_t length;
  std::memcpy(&length, out, 2);
  // The answer is a 16-bit byte count followed by that many characters, so the returned length is
  // the count plus 2.
  EXPECT_EQ(n, 2u + length);
  EXPECT_NE(std::string(reinterpret_cast<char*>(out + 2), length).find("sim100"), std::string::npos);
}

}  // namespace
}  // namespace packetsieve::test

namespace packetsieve::test {
namespace {

TEST_F(EngineTest, CancellingBufferRequestsStopsTheStream) {
  Begin(BaseCapability(4, 4), 2);
  // Cancels the pending buffer requests behind the stream's back; losing them must stop the
  // stream, so the packet sent below goes up instead of being placed.
  ASSERT_TRUE(win32::CancelIo(client.Handle()));
  win32::DWORD error;
  uintptr_t info;
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(Eventually([&] { return client.DataRequestDone(i, &error, &info); }));
    EXPECT_EQ(error, win32::ERROR_OPERATION_ABORTED);
  }
  EXPECT_EQ(client.Start(), win32::ERROR_INVALID_PARAMETER) << "a cancelled stream stays stopping";
  Packet(1, 1);
  EXPECT_EQ(UpCount(), 1u) << "a stopped stream consumed a packet";
}

}  // namespace
}  // namespace packetsieve::test

namespace packetsieve::test {
namespace {

// Lists lent only for the call are offered one by one; the unconsumed go up.
TEST_F(EngineTest, LentListsAreOfferedAndPassedUpOneByOne) {
  Begin(BaseCapability(4, 2));
  Endpoints other = ends;
  other.hostPort = 50011;
  const std::vector<std::vector<uint8_t>> frames = {
      GvspFrame(ends, 0, 1, kPayload, 1, std::vector<uint8_t>(4, 1)),
      GvspFrame(other, 0, 1, kPayload, 1, std::vector<uint8_t>(4, 9)),
      GvspFrame(ends, 0, 1, kPayload, 2, std::vector<uint8_t>(4, 2)),
  };
  const uint8_t* p[3] = {frames[0].data(), frames[1].data(), frames[2].data()};
  ndis::ULONG n[3] = {ndis::ULONG(frames[0].size()), ndis::ULONG(frames[1].size()), ndis::ULONG(frames[2].size())};
  // The foreign frame sits between two packets of the stream, so the list can be neither consumed
  // nor passed up as a whole: both neighbours must be placed, finishing the two-packet block, and
  // the middle one alone goes up.
  adapter->IndicateFrames(p, n, 3, ndis::NDIS_RECEIVE_FLAGS_DISPATCH_LEVEL | ndis::NDIS_RECEIVE_FLAGS_RESOURCES);
  ASSERT_EQ(UpCount(), 1u);
  EXPECT_EQ(up[0], frames[1]);
  EXPECT_TRUE(StreamClient::Finished(Status(0)));
}

}  // namespace
// The start-up trace goes to the kernel debugger's channel, not to the
// program's output, unless the channel's setting is on.
TEST(PacketsieveTrace, DriverEntryPrintsOnTheDebugChannelOnly) {
  for (bool on : {false, true}) {
    kernel::SetDebugChannel(on);
    testing::internal::CaptureStderr();
    ASSERT_EQ(PacketsieveDriverEntry(), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    PacketsieveDriverUnload();
    // Position 0 demands that the trace is the very first output when the channel is on; npos
    // demands that it is absent when off.
    EXPECT_EQ(printed.find("Packetsieve: ===>DriverEntry... Version: 67E."),
              on ? 0 : std::string::npos) << printed;
  }
  kernel::SetDebugChannel(false);
}

}  // namespace packetsieve::test
