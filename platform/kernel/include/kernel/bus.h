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
  // A read the board may leave unanswered (a board that dropped off the
  // bus): false then. By default every read is answered.
  virtual bool TryRead32(uint64_t offset, uint32_t* value) {
    *value = Read32(offset);
    return true;
  }
  virtual void Write32(uint64_t offset, uint32_t value) = 0;
  virtual uint64_t Length() const = 0;
  // Narrow accesses; a window without its own reads the aligned 32-bit word
  // (little-endian) and writes it back with the lane replaced.
  virtual uint8_t Read8(uint64_t offset) { return static_cast<uint8_t>(Lane(offset, 1)); }
  virtual uint16_t Read16(uint64_t offset) { return static_cast<uint16_t>(Lane(offset, 2)); }
  virtual void Write8(uint64_t offset, uint8_t value) { WriteLane(offset, 1, value); }
  virtual void Write16(uint64_t offset, uint16_t value) { WriteLane(offset, 2, value); }

 private:
  uint32_t Lane(uint64_t offset, unsigned bytes) {
    uint32_t shift = static_cast<uint32_t>(offset & 3) * 8;
    return Read32(offset & ~uint64_t{3}) >> shift & ((1u << bytes * 8) - 1);
  }
  void WriteLane(uint64_t offset, unsigned bytes, uint32_t value) {
    uint32_t shift = static_cast<uint32_t>(offset & 3) * 8;
    uint32_t mask = ((1u << bytes * 8) - 1) << shift;
    uint64_t word = offset & ~uint64_t{3};
    Write32(word, (Read32(word) & ~mask) | (value << shift & mask));
  }
};

struct BusResource {
  enum Kind { Memory, Port, Interrupt };  // an interrupt resource: one line or message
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
  // Bounds the host memory that common buffers may take in total (the
  // platform's contiguous memory runs out); 0, the default, is no bound.
  void LimitCommonBuffers(uint64_t bytes);
  // Takes or gives back common-buffer memory; false when the bound is reached.
  bool ReserveCommon(uint64_t bytes);
  void ReleaseCommon(uint64_t bytes);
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
  uint64_t commonLimit_ = 0, commonUsed_ = 0;
};

class BusDevice {
 public:
  virtual ~BusDevice() = default;
  virtual std::vector<BusResource> Resources() = 0;
  // Reads configuration space; returns the bytes read.
  virtual uint32_t ReadConfig(uint32_t offset, void* buffer, uint32_t length) = 0;
  // The board raises its line by calling `raise`; null disconnects.
  virtual void ConnectInterrupt(std::function<void()> raise) = 0;
  // Message-signalled interrupts: the board raises message n by calling the
  // function connected for n. A board with only a line has message 0 on it.
  virtual void ConnectMessageInterrupt(uint32_t message, std::function<void()> raise) {
    if (message == 0) ConnectInterrupt(std::move(raise));
  }
  virtual DmaSpace& Dma() = 0;
  // Called between stop and start of a device restart.
  virtual void Reset() {}
  // Stops the board's own activity (camera, DMA) for good. The device host
  // calls it at process exit, before the memory the board writes into goes.
  virtual void PowerOff() {}
  // The device's driver parameters (its registry "Parameters" values).
  virtual uint32_t Parameter(const std::string& name, uint32_t defaultValue) const {
    return defaultValue;
  }
  virtual std::string Description() const = 0;
  virtual std::string Location() const = 0;
};

}  // namespace kernel
