// Stand-in for the kernel drivers of the CoaXPress and 10-GigE Vision boards,
// which are not part of the system. It publishes one device interface per
// board under the driver's class GUID and answers, on the channel files
// "\control_port_N" and "\stream_port_N" below it, the I/O controls that the
// board families' device layers issue: register access (single and batched),
// DMA buffers that stay pending until removed, their bus address lists, named
// kernel events, the PCIe link state and camera ids. The board behind it is a
// PcieBoardBackend (a simulated board of sim/).
#pragma once

#include "drivers/pcie_abi.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class PcieBoardBackend {
 public:
  virtual ~PcieBoardBackend() = default;
  virtual uint32_t ReadRegister(uint16_t bar, uint32_t offset) = 0;
  // A read the board does not answer fails the request (a board that has
  // fallen off the bus); by default every read is answered.
  virtual bool TryReadRegister(uint16_t bar, uint32_t offset, uint32_t* value) {
    *value = ReadRegister(bar, offset);
    return true;
  }
  virtual void WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) = 0;
  // The board raises device event `index` (0..7) of link `port`.
  virtual void SetEventSink(std::function<void(uint32_t port, uint32_t index)> sink) = 0;
  virtual uint32_t PortCount() const { return 8; }
  virtual uint32_t PcieLinkState() const { return 0x1082; }
};


class PcieStandinDriver {
 public:
  // classGuid: the device interface class; tag: a short name used in the
  // interface paths ("cxp", "nlg").
  PcieStandinDriver(std::string classGuid, std::string tag);
  ~PcieStandinDriver();
  PcieStandinDriver(const PcieStandinDriver&) = delete;
  PcieStandinDriver& operator=(const PcieStandinDriver&) = delete;

  // Publishes a board; returns its interface path.
  std::string AddBoard(std::shared_ptr<PcieBoardBackend> board, std::string description,
                       std::optional<std::string> location);
  // Segment size of the bus address lists (the stand-in's "pages").
  void SetSegmentSize(uint32_t bytes);
  // Removed buffers have their pending requests completed this much later,
  // from another thread, as a driver that finishes its removal asynchronously
  // does (0: at once).
  void SetRemovalDelay(std::chrono::milliseconds delay);
  // Buffer requests that the driver has not completed yet.
  size_t OutstandingRequests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace standin
