// An adapter without a socket and one started line-mode stream of the test
// endpoints on it: stream packets handed to the adapter go straight into the
// filter's receive path. The driver must be loaded.
#pragma once

#include <arpa/inet.h>

#include <memory>

#include "gvsp_frames.h"
#include "ndis/adapter.h"
#include "stream_client.h"

namespace packetsieve::test {

struct ReplayStream {
  std::unique_ptr<ndis::Adapter> adapter;
  StreamClient client;
  Endpoints ends;

  // Blocks of `packets` packets of `payload` bytes, one line each, that never
  // time out; `buffers` block buffers.
  ReplayStream(const char* interfaceName, uint32_t ifIndex, uint32_t payload, uint32_t packets, uint32_t buffers) {
    ndis::AdapterConfig config;
    config.interfaceName = interfaceName;
    config.ifIndex = ifIndex;
    config.capture = false;
    adapter = ndis::Adapter::Open(config, nullptr);
    client.Open();
    RegistrationRecord r{};
    r.hostIp = htonl(ends.hostIp);
    r.cameraIp = htonl(ends.cameraIp);
    r.hostPort = htons(ends.hostPort);
    client.Register(r);
    CapabilityRecord c{};
    c.payloadPerPacket = payload;
    c.maxPackets = packets;
    c.blockSize = payload * packets;
    c.notifyStepPackets = packets;
    c.linesPerBlock = 1;
    c.resendTimeoutMs = c.blockWaitTimeoutMs = 60000;
    client.SetCapability(c);
    client.AddBuffers(buffers);
    client.Start();
  }
};

}  // namespace packetsieve::test
