// The hardware side of a device: what a simulated PCIe board gives the kernel
// layer (translated resources, configuration space, an interrupt line and a
// DMA address space). Drivers see it only through the framework.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace kernel {

// A register window behind a BAR. Accesses outside it read all ones and
// write nothing (the driver checks bounds before it gets here).
class RegisterWindow {
 public:
  virtual ~RegisterWindow() = default;
  virtual uint32_t Read32(uint64_t offset) = 0;
  virtual void Write32(uint64_t offset, uint32_t value) = 0;
  virtual uint64_t Length() const = 0;
};

struct BusResource {
  enum Kind { Memory, Port };
  Kind kind = Memory;
  uint64_t start = 0;  // bus address of the range
  uint64_t length = 0;
  RegisterWindow* window = nullptr;
};

// Bus addresses of host memory that devices reach by DMA.
class DmaSpace {
 public:
  uint64_t Map(void* memory, uint64_t length);
  void Unmap(uint64_t busAddress);
  // Host memory of [address, address + length), or null unless the whole
  // range lies inside one mapping.
  void* Translate(uint64_t address, uint64_t length) const;
  // Held by a device while it writes through translated addresses: Unmap
  // waits for it, so host memory is never freed under a running transfer.
  std::shared_lock<std::shared_mutex> Access() const { return std::shared_lock(access_); }

 private:
  mutable std::shared_mutex access_;
  struct Range {
    uint8_t* memory;
    uint64_t length;
  };
  mutable std::mutex mutex_;
  std::map<uint64_t, Range> ranges_;
  uint64_t next_ = 0x100000000ull;
};

class BusDevice {
 public:
  virtual ~BusDevice() = default;
  virtual std::vector<BusResource> Resources() = 0;
  // Reads configuration space; returns the bytes read.
  virtual uint32_t ReadConfig(uint32_t offset, void* buffer, uint32_t length) = 0;
  // The board raises its line by calling `raise`; null disconnects.
  virtual void ConnectInterrupt(std::function<void()> raise) = 0;
  virtual DmaSpace& Dma() = 0;
  // Called between stop and start of a device restart.
  virtual void Reset() {}
  // The device's driver parameters (its registry "Parameters" values).
  virtual uint32_t Parameter(const std::string& name, uint32_t defaultValue) const {
    return defaultValue;
  }
  virtual std::string Description() const = 0;
  virtual std::string Location() const = 0;
};

}  // namespace kernel
