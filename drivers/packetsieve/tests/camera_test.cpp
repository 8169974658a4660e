// The filter against a real GigE Vision peer: the fake camera of the camera
// library streams stream packets over a veth pair, the filter
// captures them through the packet-socket adapter and places them into the
// client's buffers. A responder in the test, acting as the camera, answers
// the filter's resend requests by replaying the frames the camera recorded.
// Camera and host sit at the two ends of a veth pair in namespaces the test
// creates.
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "gvsp_frames.h"
#include "ndis/adapter.h"
#include "packetsieve/driver.h"
#include "stream_client.h"

// Last: its TRUE and FALSE macros would clash with the layer's constants.
#include <arv.h>

namespace packetsieve::test {
namespace {

constexpr uint32_t kWidth = 64, kHeight = 32, kPayload = 256;
constexpr uint32_t kFrameBytes = kWidth * kHeight;
constexpr uint32_t kPackets = kFrameBytes / kPayload;
constexpr uint32_t kFrames = 1000;
constexpr uint32_t kBuffers = kMaxKernelBuffers;  // room for a consumer slowed by a loaded machine
constexpr uint8_t kReplayMac[6] = {0x02, 0, 0, 0, 0, 0x99};

// Frames as the camera filled them, by block id.
struct Recorder {
  std::mutex m;
  std::map<uint16_t, std::vector<uint8_t>> frames;

  static void Fill(ArvBuffer* buffer, void* self, guint32, guint32, ArvPixelFormat) {
    size_t size = 0;
    auto* data = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, &size)));
    // The received size is set only after filling; the frame is Mono8.
    size = size_t(arv_buffer_get_image_width(buffer)) * size_t(arv_buffer_get_image_height(buffer));
    const auto id = static_cast<uint16_t>(arv_buffer_get_frame_id(buffer));
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t((i * 131 + id * 29 + (i >> 7)) & 0xFF);
    auto* r = static_cast<Recorder*>(self);
    std::lock_guard g(r->m);
    r->frames[id].assign(data, data + size);
  }
  bool Get(uint16_t id, std::vector<uint8_t>* out) {
    std::lock_guard g(m);
    auto it = frames.find(id);
    if (it == frames.end()) return false;
    *out = it->second;
    return true;
  }
};

constexpr uint32_t kHostIp = 0x0A630001, kCameraIp = 0x0A630002;  // 10.99.0.1 and .2

int Bound(uint32_t ip, uint16_t* port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  *port = ntohs(a.sin_port);
  return fd;
}

// The MAC address of an interface of the calling thread's namespace.
void MacOf(const char* name, uint8_t* mac) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq r{};
  std::strncpy(r.ifr_name, name, IFNAMSIZ - 1);
  ::ioctl(fd, SIOCGIFHWADDR, &r);
  std::memcpy(mac, r.ifr_hwaddr.sa_data, 6);
  ::close(fd);
}

int PacketSocket(const char* name) {
  int fd = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
  if (fd < 0) return fd;
  sockaddr_ll at{};
  at.sll_family = AF_PACKET;
  at.sll_protocol = htons(ETH_P_ALL);
  at.sll_ifindex = static_cast<int>(if_nametoindex(name));
  ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  int size = 32 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
  return fd;
}

class FakeCameraTest : public ::testing::Test {
 protected:
  // The test's own namespace holds the host end of a veth pair; the camera
  // (and the responder acting as it) live behind the other end, in a second
  // namespace entered by a thread that creates them.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "packet sockets and network namespaces need root";
    if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace: " << std::strerror(errno);
    if (std::system("ip link set lo up && ip link add psh type veth peer name psc") != 0)
      GTEST_SKIP() << "no veth pair";
    std::promise<pid_t> entered;
    std::promise<void> moved, ready;
    std::thread side([&] {
      if (::unshare(CLONE_NEWNET) != 0) {
        entered.set_value(-1);
        return;
      }
      entered.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
      moved.get_future().wait();
      if (std::system("ip link set lo up && ip addr add 10.99.0.2/24 dev psc && ip link set psc up") == 0) {
        MacOf("psc", cameraMac);
        cameraIfIndex = static_cast<int>(if_nametoindex("psc"));
        control = Bound(kCameraIp, &controlPort);
        injector = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
        camera = arv_gv_fake_camera_new("psc", "PSIEVE1");
      }
      ready.set_value();
    });
    const pid_t tid = entered.get_future().get();
    const bool placed =
        tid > 0 && std::system(("ip link set psc netns " + std::to_string(tid) +
                                " && ip addr add 10.99.0.1/24 dev psh && ip link set psh up").c_str()) == 0;
    moved.set_value();
    ready.get_future().wait();
    side.join();
    if (!placed || !camera) GTEST_SKIP() << "cannot set up the camera's namespace";
    MacOf("psh", hostMac);

    observer = PacketSocket("psh");
    ASSERT_GE(observer, 0);
    ASSERT_EQ(PacketsieveDriverEntry(), 0);
    driverLoaded = true;
    ndis::AdapterConfig config;
    config.interfaceName = "psh";
    adapter = ndis::Adapter::Open(config, nullptr);
    ASSERT_TRUE(adapter->Capturing() && adapter->HasFilterModule());
    adapter->SetWireSend([this](const uint8_t* p, size_t n) {
      std::lock_guard g(m);
      requestFrames.emplace_back(p, p + n);
      return false;  // and out on the wire
    });
    stack = Bound(kHostIp, &hostPort);
    int size = 16 << 20;
    ::setsockopt(stack, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    threads.emplace_back([this] { Observe(); });
    threads.emplace_back([this] { Respond(); });
    threads.emplace_back([this] { Drain(); });

    ASSERT_TRUE(arv_gv_fake_camera_is_running(camera));
    arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(camera), Recorder::Fill, &recorder);
    GError* error = nullptr;
    controller = arv_camera_new("10.99.0.2", &error);
    ASSERT_TRUE(controller) << (error ? error->message : "");
  }

  void TearDown() override {
    client.Close();
    if (controller) g_object_unref(controller);
    if (camera) g_object_unref(camera);
    stop = true;
    for (auto& t : threads) t.join();
    adapter.reset();
    for (int fd : {observer, stack, control, injector})
      if (fd >= 0) ::close(fd);
    if (driverLoaded) PacketsieveDriverUnload();
  }

  void Write(uint32_t address, uint32_t value) {
    GError* error = nullptr;
    ASSERT_TRUE(arv_device_write_register(arv_camera_get_device(controller), address, value, &error))
        << std::hex << address;
  }

  void StartStream(const CapabilityRecord& cap) {
    ASSERT_EQ(client.Open(), 0u);
    RegistrationRecord r{};
    std::memcpy(r.hostMac, hostMac, 6);
    std::memcpy(r.cameraMac, cameraMac, 6);
    r.hostIp = htonl(kHostIp);
    r.cameraIp = htonl(kCameraIp);
    r.hostPort = htons(hostPort);
    r.resendSourcePort = htons(hostPort);
    r.cameraControlPort = htons(controlPort);
    ASSERT_EQ(client.Register(r), 0u);
    ASSERT_EQ(client.SetCapability(cap), 0u);
    ASSERT_EQ(client.AddBuffers(kBuffers), 0u);
    ASSERT_EQ(client.Start(), 0u);
  }

  void StartCamera(double lostRatio) {
    g_object_set(camera, "gvsp-lost-ratio", lostRatio, nullptr);
    Write(0x100, kWidth);
    Write(0x104, kHeight);
    Write(0xD04, kPayload + 36);  // stream packet size with IP, UDP and stream headers
    Write(0x138, 1000);           // frame period in microseconds
    Write(0xD18, kHostIp);
    Write(0xD00, hostPort);
    Write(0x124, 1);
  }
  void StopCamera() { Write(0x124, 0); }

  static CapabilityRecord Capability() {
    CapabilityRecord c{};
    c.blockSize = kFrameBytes;
    c.payloadPerPacket = kPayload;
    c.maxPackets = kPackets;
    c.notifyStepPackets = kPackets;
    c.linesPerBlock = 1;
    c.resendWindow = 0;
    c.maxRequestsPerPacket = 3;
    c.maxRequestedPerBlock = 1000;
    c.timerPeriodMs = 100;  // bounds the waits for a timer: generous under load
    c.timerDueTime = -20000;  // 2 ms
    c.resendTimeoutMs = 20;
    c.blockWaitTimeoutMs = 3000;
    c.timersEnabled = 1;
    return c;
  }

  // Consumes kFrames blocks in ring order, clearing each buffer after it.
  void Consume(std::vector<BlockStatusRecord>* blocks, std::vector<std::vector<uint8_t>>* data) {
    for (uint32_t k = 0; k < kFrames; ++k) {
      const uint32_t index = k % kBuffers;
      BlockStatusRecord r;
      ASSERT_TRUE(client.WaitBlock(index, 5000, &r)) << "block " << k << " never finished";
      blocks->push_back(r);
      data->emplace_back(client.Data(index), client.Data(index) + kFrameBytes);
      ASSERT_EQ(client.Clear(index), 0u);
    }
  }

  // Waits until the observer has taken every packet queued for it: the
  // oracle of lost packets must not lag behind the filter on a loaded machine.
  void WaitObserverCaughtUp() {
    const uint64_t start = observerIdle.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (observerIdle.load() < start + 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(observerIdle.load(), start + 2) << "the observer never caught up";
  }

  // True when the observer's socket dropped packets (the oracle is then
  // incomplete: a block it calls lossy may have reached the filter whole).
  bool ObserverDropped() {
    tpacket_stats st{};
    socklen_t l = sizeof st;
    if (::getsockopt(observer, SOL_PACKET, PACKET_STATISTICS, &st, &l) == 0) observerDrops += st.tp_drops;
    return observerDrops != 0;
  }

  // Packets the camera itself delivered (replays carry another source MAC).
  void Observe() {
    std::vector<uint8_t> f(65536);
    while (!stop) {
      pollfd p{observer, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) {
        ++observerIdle;
        continue;
      }
      sockaddr_ll from{};
      socklen_t fl = sizeof from;
      ssize_t n = ::recvfrom(observer, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
      if (n < 50 || from.sll_pkttype == PACKET_OUTGOING) continue;
      if (Get16(&f[12]) != 0x0800 || f[23] != 17 || Get16(&f[36]) != hostPort) continue;
      if (std::memcmp(&f[6], kReplayMac, 6) == 0) continue;
      std::lock_guard g(m);
      cameraPort = Get16(&f[34]);
      if ((f[46] & 0x0F) == 3) delivered.insert({Get16(&f[44]), (uint32_t(f[47]) << 16) | Get16(&f[48])});
    }
  }

  // The camera side of the resend protocol.
  void Respond() {
    uint8_t cmd[64];
    while (!stop) {
      pollfd p{control, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(control, cmd, sizeof cmd, 0);
      if (n < 20 || cmd[0] != 0x42 || Get16(cmd + 2) != 0x0040) continue;
      const uint16_t block = Get16(cmd + 10);
      const uint32_t first = Get32(cmd + 12) & 0xFFFFFF, last = Get32(cmd + 16) & 0xFFFFFF;
      if (!answer) continue;
      std::vector<uint8_t> frame;
      if (!recorder.Get(block, &frame)) continue;
      for (uint32_t pid = first; pid <= last && pid <= kPackets; ++pid) Replay(block, pid, frame);
    }
  }

  void Replay(uint16_t block, uint32_t pid, const std::vector<uint8_t>& frame) {
    Endpoints e;
    e.hostIp = kHostIp;
    e.cameraIp = kCameraIp;
    e.hostPort = hostPort;
    {
      std::lock_guard g(m);
      e.cameraPort = cameraPort;
    }
    const size_t off = size_t(pid - 1) * kPayload;
    std::vector<uint8_t> payload(frame.begin() + off, frame.begin() + std::min(frame.size(), off + kPayload));
    std::vector<uint8_t> f = GvspFrame(e, 0, block, 3, pid, payload);
    std::memcpy(&f[0], hostMac, 6);
    std::memcpy(&f[6], kReplayMac, 6);
    Put16(&f[40], 0);  // no UDP checksum
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = cameraIfIndex;
    to.sll_halen = 6;
    ::sendto(injector, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  // The protocol stack's socket for the stream port: only read to stay empty.
  void Drain() {
    uint8_t b[2048];
    while (!stop) {
      pollfd p{stack, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) (void)::recv(stack, b, sizeof b, 0);
    }
  }

  bool Lossy(uint16_t block) {
    std::lock_guard g(m);
    for (uint32_t p = 1; p <= kPackets; ++p)
      if (!delivered.count({block, p})) return true;
    return false;
  }

  ArvGvFakeCamera* camera = nullptr;
  ArvCamera* controller = nullptr;
  Recorder recorder;
  std::unique_ptr<ndis::Adapter> adapter;
  StreamClient client;
  int observer = -1, stack = -1, control = -1, injector = -1;
  uint16_t hostPort = 0, controlPort = 0, cameraPort = 0;
  uint8_t hostMac[6] = {}, cameraMac[6] = {};
  int cameraIfIndex = 0;
  bool driverLoaded = false;
  std::atomic<bool> stop{false}, answer{true};
  std::atomic<uint64_t> observerIdle{0};
  unsigned observerDrops = 0;
  std::mutex m;
  std::set<std::pair<uint16_t, uint32_t>> delivered;
  std::vector<std::vector<uint8_t>> requestFrames;
  std::vector<std::thread> threads;
};

TEST_F(FakeCameraTest, LossyStreamCompletesThroughResendsByteExact) {
  StartStream(Capability());
  StartCamera(0.01);
  std::vector<BlockStatusRecord> blocks;
  std::vector<std::vector<uint8_t>> data;
  Consume(&blocks, &data);
  StopCamera();
  ASSERT_EQ(blocks.size(), kFrames);
  WaitObserverCaughtUp();

  uint32_t lossy = 0;
  for (uint32_t k = 0; k < kFrames; ++k) {
    const BlockStatusRecord& r = blocks[k];
    SCOPED_TRACE("block " + std::to_string(r.blockId));
    EXPECT_EQ(r.status, kBlockOpen);
    EXPECT_EQ(r.gapFreeCount, kPackets);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(recorder.Get(r.blockId, &expected));
    EXPECT_TRUE(data[k] == expected) << "payload differs from the camera's frame";

    lossy += Lossy(r.blockId);
  }
  EXPECT_GT(lossy, 0u) << "the camera lost nothing: the resend path went untested";

  // Decode the filter's requests with tshark and match them against the
  // packets the camera dropped.
  std::vector<std::vector<uint8_t>> frames;
  {
    std::lock_guard g(m);
    frames = requestFrames;
  }
  ASSERT_FALSE(frames.empty());
  // Frames the adapter's socket dropped under load are missing for the filter
  // as well; then requests may name packets the camera did deliver.
  const bool adapterDropped = adapter->ReceiveDrops() != 0;
  const std::string pcap = std::string(getenv("VORN_RUNTIME_DIR") ? getenv("VORN_RUNTIME_DIR") : "/tmp") +
                           "/resend-" + std::to_string(getpid()) + ".pcap";
  {
    std::string dir = pcap.substr(0, pcap.rfind('/'));
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::ofstream out(pcap, std::ios::binary);
    const uint32_t header[6] = {0xA1B2C3D4, 0x00040002, 0, 0, 65535, 1};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (auto& f : frames) {
      const uint32_t rec[4] = {0, 0, uint32_t(f.size()), uint32_t(f.size())};
      out.write(reinterpret_cast<const char*>(rec), sizeof rec);
      out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
  }
  const std::string cmd = "tshark -r '" + pcap + "' -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE -d udp.port==" +
                          std::to_string(controlPort) +
                          ",gvcp -T fields -E separator=, -e gvcp.cmd.resend.blockid -e gvcp.cmd.resend.firstpacketid "
                          "-e gvcp.cmd.resend.lastpacketid -e ip.checksum.status -e udp.checksum.status 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  char line[256];
  size_t decoded = 0;
  std::set<std::pair<uint16_t, uint32_t>> requested;
  while (fgets(line, sizeof line, p)) {
    unsigned block = 0, first = 0, last = 0, ipStatus = 0, udpStatus = 0;
    ASSERT_EQ(std::sscanf(line, "%i,%i,%i,%u,%u", &block, &first, &last, &ipStatus, &udpStatus), 5) << line;
    EXPECT_EQ(ipStatus, 1u) << "IPv4 checksum not good: " << line;
    EXPECT_EQ(udpStatus, 1u) << "UDP checksum not good: " << line;
    for (unsigned id = first; id <= last && id <= kPackets; ++id) {
      std::lock_guard g(m);
      if (!adapterDropped) {
        EXPECT_FALSE(delivered.count({uint16_t(block), id})) << "requested a delivered packet " << block << ":" << id;
      }
      requested.insert({uint16_t(block), id});
    }
    ++decoded;
  }
  pclose(p);
  if (!getenv("KEEP_PCAP")) std::remove(pcap.c_str());
  EXPECT_EQ(decoded, frames.size()) << "tshark did not decode every request";
  for (const BlockStatusRecord& r : blocks)
    for (uint32_t id = 1; id <= kPackets; ++id) {
      std::lock_guard g(m);
      if (!delivered.count({r.blockId, id})) {
        EXPECT_TRUE(requested.count({r.blockId, id})) << "dropped " << r.blockId << ":" << id << " never requested";
      }
    }
}

TEST_F(FakeCameraTest, WithoutAnswersLossyBlocksEndAtTheResendLimit) {
  answer = false;
  CapabilityRecord c = Capability();
  c.maxRequestsPerPacket = 2;
  c.resendTimeoutMs = 5;
  StartStream(c);
  StartCamera(0.01);
  std::vector<BlockStatusRecord> blocks;
  std::vector<std::vector<uint8_t>> data;
  Consume(&blocks, &data);
  StopCamera();
  ASSERT_EQ(blocks.size(), kFrames);
  WaitObserverCaughtUp();
  // Packets a socket dropped under load are lost for one side only: a block
  // whole on the wire may miss packets at the filter (adapter drops), or one
  // the observer calls lossy may have reached the filter whole.
  const bool adapterDropped = adapter->ReceiveDrops() != 0;
  const bool observerDropped = ObserverDropped();
  uint32_t lossy = 0;
  for (uint32_t k = 0; k < kFrames; ++k) {
    const BlockStatusRecord& r = blocks[k];
    SCOPED_TRACE("block " + std::to_string(r.blockId));
    const bool whole = r.status == kBlockOpen && r.gapFreeCount == kPackets;
    if (Lossy(r.blockId) && !(observerDropped && whole)) {
      ++lossy;
      EXPECT_EQ(r.status, kBlockResendLimitPerPacket);
      EXPECT_LT(r.gapFreeCount, kPackets);
    } else if (adapterDropped && r.status == kBlockResendLimitPerPacket) {
      EXPECT_LT(r.gapFreeCount, kPackets);
    } else {
      EXPECT_EQ(r.status, kBlockOpen);
      EXPECT_EQ(r.gapFreeCount, kPackets);
      std::vector<uint8_t> expected;
      ASSERT_TRUE(recorder.Get(r.blockId, &expected));
      EXPECT_TRUE(data[k] == expected);
    }
  }
  EXPECT_GT(lossy, 0u);
}

}  // namespace
}  // namespace packetsieve::test
