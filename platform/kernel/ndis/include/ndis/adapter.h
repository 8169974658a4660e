// The adapter below the filter: a Linux network interface opened with a
// packet socket (frames received on it are indicated to the attached filter
// module; the module's sends go out on it), or, without a socket, a source of
// frames that a benchmark or test indicates itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ndis/ndis.h"

namespace ndis {

struct AdapterConfig {
  std::string interfaceName;  // Linux interface ("lo", a veth end)
  NDIS_MEDIUM medium = NdisMedium802_3;
  ULONG ifIndex = 0;          // base miniport interface index; 0: the interface's own
  bool capture = true;        // open a packet socket on the interface
};

class Adapter {
 public:
  // Opens the interface and attaches and restarts every registered filter
  // driver. attachStatus gets the filter's answer (the adapter works without
  // a module when the filter refuses it).
  static std::unique_ptr<Adapter> Open(const AdapterConfig& config, NDIS_STATUS* attachStatus);
  ~Adapter();  // stops capture, pauses and detaches the module

  bool HasFilterModule() const;
  ULONG IfIndex() const;
  // Whether the packet socket could be opened (false without the privilege).
  bool Capturing() const;

  // Receive path: frames as they come from the wire, indicated in one chain.
  void IndicateFrames(const uint8_t* const* frames, const ULONG* lengths, ULONG count,
                      ULONG receiveFlags = NDIS_RECEIVE_FLAGS_DISPATCH_LEVEL);
  // Frames the filter indicated up to the protocols.
  void SetUpperReceive(std::function<void(const uint8_t*, size_t)> handler);
  // Sees each frame the filter sends down; unless it answers true (taken),
  // the frame then goes out on the interface.
  void SetWireSend(std::function<bool(const uint8_t*, size_t)> handler);
  // Status and power events from the miniport.
  void IndicateOperState(NET_IF_OPER_STATUS state);
  NDIS_STATUS SetPower(NDIS_DEVICE_POWER_STATE state);
  void DevicePnPEvent(ULONG code);
  // Frames the packet socket dropped for want of room since the last call.
  ULONG ReceiveDrops();
  // Status indications that the filter passed up.
  ULONG StatusIndicationsPassed() const;

  struct Impl;

 private:
  explicit Adapter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ndis
