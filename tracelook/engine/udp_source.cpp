#include "udp_source.h"

#include <string>
#include <vector>

namespace tracelook {

UdpLogSource::UdpLogSource(ILineBuffer& buffer, HighResolutionTimer& timer, uint16_t port)
    : PassiveLogSource(buffer, timer, L"UDP 127.0.0.1:" + std::to_wstring(port)) {
  if (!socket_.Bind("127.0.0.1", port)) {
    AddInternalMessage("Unable to receive log datagrams on port " + std::to_string(port));
    SignalPending();
    return;
  }
  receiver_ = std::thread([this] { Receive(); });
}

UdpLogSource::~UdpLogSource() {
  stop_ = true;
  if (receiver_.joinable()) receiver_.join();
}

void UdpLogSource::Abort() {
  stop_ = true;
  PassiveLogSource::Abort();
}

void UdpLogSource::Receive() {
  std::vector<char> datagram(64 * 1024);
  while (!stop_) {
    long n = socket_.ReceiveFrom(datagram.data(), datagram.size(), 100);
    if (n <= 0) continue;
    // Each datagram is one record; the engine's splitting ends it at its
    // line feed or, without one, at the datagram's end.
    AddMessage(0, "Grabcore", std::string(datagram.data(), static_cast<std::size_t>(n)));
    SignalPending();
  }
}

}  // namespace tracelook
