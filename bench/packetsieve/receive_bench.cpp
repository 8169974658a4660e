// Receive path of the packet filter on one core: stream packets replayed
// into an adapter without a socket, placed into the client's buffers, each
// buffer cleared by the client before it is reused. Reports packets/s and the
// ratio to the 10 Gbit/s line rate of packets of that size.
#include <benchmark/benchmark.h>

#include "packetsieve/driver.h"
#include "replay_stream.h"

namespace {

using namespace packetsieve;
using namespace packetsieve::test;

constexpr uint32_t kPacketsPerBlock = 64;
constexpr uint32_t kBuffers = 8;

void ReceivePath(benchmark::State& state) {
  const uint32_t ipPacket = static_cast<uint32_t>(state.range(0));  // IPv4 packet size
  const uint32_t payload = ipPacket - 36;
  PacketsieveDriverEntry();
  {
    ReplayStream stream("bench0", 900, payload, kPacketsPerBlock, kBuffers);
    auto& [adapter, client, ends] = stream;

    // The replayed packets of one block; only the block id changes.
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> data(payload);
    for (uint32_t p = 1; p <= kPacketsPerBlock; ++p) {
      for (uint32_t i = 0; i < payload; ++i) data[i] = uint8_t(p + i);
      frames.push_back(GvspFrame(ends, 0, 1, 3, p, data));
    }
    std::vector<const uint8_t*> ptrs;
    std::vector<ndis::ULONG> lengths;
    for (auto& f : frames) {
      ptrs.push_back(f.data());
      lengths.push_back(static_cast<ndis::ULONG>(f.size()));
    }
    uint16_t block = 1;
    uint32_t index = 0;
    for (auto _ : state) {
      client.Clear(index);  // the client consumed the block this buffer held
      for (auto& f : frames) Put16(&f[44], block);
      adapter->IndicateFrames(ptrs.data(), lengths.data(), kPacketsPerBlock);
      index = (index + 1) % kBuffers;
      block = block == 0xFFFF ? 1 : uint16_t(block + 1);
    }
    BlockStatusRecord last{};
    client.Query((index + kBuffers - 1) % kBuffers, &last);
    if (!StreamClient::Finished(last) && state.iterations() > 0) state.SkipWithError("blocks did not complete");
    const double lineRate = 10e9 / ((ipPacket + 38) * 8.0);  // Ethernet framing, preamble and gap
    state.SetItemsProcessed(int64_t(state.iterations()) * kPacketsPerBlock);
    state.counters["packets_per_s"] =
        benchmark::Counter(double(state.iterations()) * kPacketsPerBlock, benchmark::Counter::kIsRate);
    state.counters["line_rate_pps"] = lineRate;
    state.counters["of_line_rate"] = benchmark::Counter(
        double(state.iterations()) * kPacketsPerBlock / lineRate, benchmark::Counter::kIsRate);
    client.Close();
  }
  PacketsieveDriverUnload();
}
BENCHMARK(ReceivePath)->Arg(1500)->Arg(9000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
