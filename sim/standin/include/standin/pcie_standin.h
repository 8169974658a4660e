// Stand-in for the kernel drivers of the CoaXPress and 10-GigE Vision boards,
// which are not part of the system: a driver on the kernel-framework layer
// that publishes one device interface per board under its class GUID and
// answers, on the channel files "\control_port_N" and "\stream_port_N" below
// it, the I/O controls that the board families' device layers issue:
// register access (single and batched), DMA buffers that stay pending until
// removed, their bus address lists, named kernel events, the PCIe link state
// and camera ids.
//
// The board behind a device is a PcieBusBoard: the bus side of a simulated
// board of sim/ (a PcieBoardBackend).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "drivers/pcie_abi.h"
#include "kernel/framework.h"

namespace standin {

// What a simulated board gives its bus side.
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
  // The board raises device event `index` (0..7) of link `port` (0..7).
  virtual void SetEventSink(std::function<void(uint32_t port, uint32_t index)> sink) = 0;
  virtual uint32_t PortCount() const { return 8; }
  // Camera ids the driver hands out; with none every request answers all
  // ones (a driver out of ids).
  virtual uint32_t CameraIds() const { return PortCount(); }
  // PCI Express Link Status.
  virtual uint16_t PcieLinkState() const { return 0x1082; }
  // The bus addresses its DMA engine writes through.
  virtual kernel::DmaSpace& Dma() = 0;
  // The device restarts (between its stop and its start).
  virtual void Reset() {}
  // Stops the board's cameras and DMA for good.
  virtual void PowerOff() {}
};

// The board's three register spaces are BARs 0 to 2. BAR 3 is the event
// block of its bus interface: each event the board raises is latched as bit
// (8 * link + event) of two read-to-clear words (links 0-3 at offset 0,
// links 4-7 at offset 4) and raises the interrupt line. Configuration space
// carries the PCI Express capability with the link state. Driver
// parameters: "Channels" (links the board serves), "CameraIds" (ids it
// hands out), "SegmentSize" (bytes of
// the runs of bus-contiguous memory in the address lists) and
// "RemovalDelayMs" (removed buffers' requests complete this much later, as a
// driver that finishes its removal asynchronously does).
class PcieBusBoard : public kernel::BusDevice {
 public:
  static constexpr uint32_t kEventBar = 3;
  static constexpr uint64_t kBarLength = uint64_t{1} << 32;

  PcieBusBoard(std::shared_ptr<PcieBoardBackend> backend, std::string description, std::string location);
  ~PcieBusBoard() override;

  std::vector<kernel::BusResource> Resources() override;
  uint32_t ReadConfig(uint32_t offset, void* buffer, uint32_t length) override;
  void ConnectInterrupt(std::function<void()> raise) override;
  kernel::DmaSpace& Dma() override { return backend_->Dma(); }
  void Reset() override { backend_->Reset(); }
  void PowerOff() override { backend_->PowerOff(); }
  uint32_t Parameter(const std::string& name, uint32_t defaultValue) const override;
  std::string Description() const override { return description_; }
  std::string Location() const override { return location_; }

  void SetParameter(const std::string& name, uint32_t value);
  PcieBoardBackend& Backend() const { return *backend_; }

 private:
  class Window;
  class EventBlock;
  void Latch(uint32_t port, uint32_t index);

  std::shared_ptr<PcieBoardBackend> backend_;
  std::string description_, location_;
  std::vector<std::unique_ptr<kernel::RegisterWindow>> windows_;  // BARs 0-3
  std::vector<uint8_t> config_;
  mutable std::mutex mutex_;  // parameters
  std::map<std::string, uint32_t> parameters_;
  std::mutex irqMutex_;
  std::function<void()> raise_;
  std::mutex latchMutex_;
  uint64_t latched_ = 0;
};

// The driver for one device interface class.
kernel::NTSTATUS DriverEntry(std::string name, const std::string& classGuid, std::unique_ptr<kernel::Driver>* driver);
// Buffer requests that the driver's devices have not completed yet.
size_t OutstandingRequests(const kernel::Driver& driver);

// A driver instance with boards of its own, for programs that publish
// simulated boards themselves (tests, benchmarks).
class PcieStandinDriver {
 public:
  // classGuid: the device interface class; tag: a short name of the driver
  // instance ("cxp", "nlg").
  PcieStandinDriver(std::string classGuid, std::string tag);
  ~PcieStandinDriver();
  PcieStandinDriver(const PcieStandinDriver&) = delete;
  PcieStandinDriver& operator=(const PcieStandinDriver&) = delete;

  // Publishes a board; returns its interface path ("" when the device could
  // not be added).
  std::string AddBoard(std::shared_ptr<PcieBoardBackend> board, std::string description,
                       std::optional<std::string> location);
  // Segment size of the bus address lists (the stand-in's "pages").
  void SetSegmentSize(uint32_t bytes) { SetParameter("SegmentSize", bytes); }
  // Removed buffers have their pending requests completed this much later
  // (0: at once).
  void SetRemovalDelay(std::chrono::milliseconds delay) {
    SetParameter("RemovalDelayMs", static_cast<uint32_t>(delay.count()));
  }
  size_t OutstandingRequests() const { return driver_ ? standin::OutstandingRequests(*driver_) : 0; }

 private:
  void SetParameter(const std::string& name, uint32_t value);
  std::map<std::string, uint32_t> parameters_;  // for every board, also later ones
  std::vector<std::unique_ptr<PcieBusBoard>> boards_;  // outlive the driver's devices
  std::unique_ptr<kernel::Driver> driver_;
};

}  // namespace standin
