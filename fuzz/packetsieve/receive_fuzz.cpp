// Feeds the packet filter's receive path with frames built from the input,
// on an adapter without a socket and one registered stream with buffers.
//
// Input: records, each starting with a kind byte. Odd kinds carry a raw frame
// (u16 length + bytes). Even kinds carry a stream packet to the registered
// stream: u16 status, u16 block, u8 type, u24 packet id, u16 length field
// override of the UDP header (0 keeps the right one), u16 payload length,
// payload bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "packetsieve/driver.h"
#include "replay_stream.h"

using namespace packetsieve;
using namespace packetsieve::test;

namespace {
constexpr uint32_t kBuffers = 4;

// The driver is loaded before the stream is set up.
struct Harness {
  bool loaded = (PacketsieveDriverEntry(), true);
  ReplayStream stream{"fuzz0", 901, 1400, 16, kBuffers};
};

uint32_t Take(const uint8_t*& p, const uint8_t* end, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | (p < end ? *p++ : 0);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  ReplayStream& h = harness.stream;
  if (!h.adapter) return 0;
  std::vector<std::vector<uint8_t>> frames;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  while (p < end && frames.size() < 64) {
    const uint8_t kind = *p++;
    if (kind & 1) {
      size_t n = std::min<size_t>(Take(p, end, 2), size_t(end - p));
      frames.emplace_back(p, p + n);
      p += n;
      continue;
    }
    const uint16_t status = uint16_t(Take(p, end, 2)), block = uint16_t(Take(p, end, 2));
    const uint8_t type = uint8_t(Take(p, end, 1));
    const uint32_t id = Take(p, end, 3), udpLength = Take(p, end, 2);
    size_t n = std::min<size_t>(Take(p, end, 2), size_t(end - p));
    auto f = GvspFrame(h.ends, status, block, type, id, std::vector<uint8_t>(p, p + n));
    p += n;
    if (udpLength) Put16(&f[38], udpLength);
    frames.push_back(std::move(f));
  }
  std::vector<const uint8_t*> ptrs;
  std::vector<ndis::ULONG> lengths;
  for (auto& f : frames) {
    ptrs.push_back(f.data());
    lengths.push_back(static_cast<ndis::ULONG>(f.size()));
  }
  if (!frames.empty()) h.adapter->IndicateFrames(ptrs.data(), lengths.data(), static_cast<ndis::ULONG>(frames.size()));
  for (uint32_t i = 0; i < kBuffers; ++i) h.client.Clear(i);  // buffers free for the next input
  return 0;
}
