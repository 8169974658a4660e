// Drives one stream of the packet filter through its control device while
// stream packets arrive: buffers released, cleared and queried, the stream
// stopped and started again, between packets of any header.
//
// Input: a 10-byte set-up, then operations of a kind byte and its arguments.
// Set-up: flags (bit 0 line mode, 1 continuous mode, 2 block timers, 3 ask
// for all remaining packets, 4 one request per run, 5 two-ended lines,
// 6 split in two, 7 resend time-out 0), packets per block (1..32), payload
// per packet (1..64), buffers (1..6), resend window (0..7), requests per
// packet, packets per request (0..7), lines per block (1..8), line header
// size, packets requested per block.
// Operations (kind mod 8): 0 a stream packet (u16 status, u16 block, u8 type,
// u24 packet id, u8 payload length, payload); 1 and 2 release data or status
// buffer u8; 3 clear buffer u8; 4 stop; 5 start; 6 query buffer u8; 7 wait
// (at most 20 ms) for the resend thread to have looked at open buffer u8.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "packetsieve/driver.h"
#include "replay_stream.h"

using namespace packetsieve;
using namespace packetsieve::test;

namespace {

struct Harness {
  bool loaded = (PacketsieveDriverEntry(), true);
  std::unique_ptr<ndis::Adapter> adapter = [] {
    ndis::AdapterConfig config;
    config.interfaceName = "fuzzs0";
    config.ifIndex = 902;
    config.capture = false;
    return ndis::Adapter::Open(config, nullptr);
  }();
};

struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  uint32_t Take(size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | (p < end ? *p++ : 0);
    return v;
  }
};

CapabilityRecord Capability(Reader& in, uint32_t* buffers) {
  const uint32_t flags = in.Take(1);
  CapabilityRecord c{};
  c.maxPackets = in.Take(1) % 32 + 1;
  c.payloadPerPacket = in.Take(1) % 64 + 1;
  *buffers = in.Take(1) % 6 + 1;
  c.resendWindow = in.Take(1) % 8;
  c.maxRequestsPerPacket = in.Take(1);
  c.maxPacketsPerRequest = in.Take(1) % 8;
  c.linesPerBlock = in.Take(1) % 8 + 1;
  c.lineHeaderSize = in.Take(1);
  c.maxRequestedPerBlock = in.Take(1);
  c.blockSize = c.payloadPerPacket * c.maxPackets;
  c.notifyStepPackets = c.notifyStepLines = 1;
  c.lineMode = flags & 1;
  c.continuousMode = flags >> 1 & 1;
  c.timersEnabled = flags >> 2 & 1;
  c.requestAllRemaining = flags >> 3 & 1;
  c.singleRequest = flags >> 4 & 1;
  c.twoEndedLines = flags >> 5 & 1;
  c.packetsPerLine = 1;
  c.splitPlacement = flags >> 6 & 1;
  c.splitParts = 2;
  c.resendTimeoutMs = flags & 0x80 ? 0 : 60000;
  c.blockWaitTimeoutMs = 60000;
  c.timerPeriodMs = 5;
  c.timerDueTime = -10000;  // 1 ms
  return c;
}

// Until the resend thread has stamped an open block of buffer `index`.
void WaitForScan(StreamClient& client, uint32_t index) {
  BlockStatusRecord r{};
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
       std::chrono::steady_clock::now() < end; std::this_thread::yield()) {
    if (client.Query(index, &r) || r.blockId == 0 || r.status != kBlockOpen || r.lastRunTime) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  if (!harness.adapter) return 0;
  Reader in{data, data + size};
  uint32_t buffers = 0;
  const CapabilityRecord cap = Capability(in, &buffers);
  Endpoints ends;
  StreamClient client;
  RegistrationRecord r{};
  r.hostIp = htonl(ends.hostIp);
  r.cameraIp = htonl(ends.cameraIp);
  r.hostPort = htons(ends.hostPort);
  r.cameraControlPort = htons(3956);
  if (client.Open() || client.Register(r) || client.SetCapability(cap) || client.AddBuffers(buffers) ||
      client.Start())
    return 0;
  for (int ops = 0; in.p < in.end && ops < 64; ++ops) {
    const uint32_t kind = in.Take(1) % 8;
    if (kind == 0) {
      const uint16_t status = uint16_t(in.Take(2)), block = uint16_t(in.Take(2));
      const uint8_t type = uint8_t(in.Take(1));
      const uint32_t id = in.Take(3);
      const size_t n = std::min<size_t>(in.Take(1), size_t(in.end - in.p));
      auto f = GvspFrame(ends, status, block, type, id, std::vector<uint8_t>(in.p, in.p + n));
      in.p += n;
      const uint8_t* frame = f.data();
      const ndis::ULONG length = static_cast<ndis::ULONG>(f.size());
      harness.adapter->IndicateFrames(&frame, &length, 1);
    } else if (kind == 1 || kind == 2) {
      uint32_t index = in.Take(1);
      client.Control(kind == 1 ? IOCTL_PACKETSIEVE_DEALLOCATE_USER_BUFFER : IOCTL_PACKETSIEVE_DEALLOCATE_STATUS_BUFFER,
                     &index, 4, nullptr, 0);
    } else if (kind == 3) {
      client.Clear(in.Take(1));
    } else if (kind == 4) {
      client.Stop();
    } else if (kind == 5) {
      client.Start();
    } else if (kind == 6) {
      BlockStatusRecord rec;
      client.Query(in.Take(1), &rec);
    } else {
      WaitForScan(client, in.Take(1));
    }
  }
  client.Close();  // deregisters: the pending buffers complete
  return 0;
}
