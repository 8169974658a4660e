// A simulated camera-side PCIe DMA board: memory BARs (registers behind
// BAR 0), configuration space with the MSI and PCI Express capabilities,
// eight message-signalled interrupts, and DMA of camera frames either into
// the ring of kernel buffers or, by scatter/gather, into application buffers
// whose lists the host programs. The camera delivers a frame when the test
// calls Frame(), so every step is deterministic.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/bus.h"

namespace sim::busgate {

// Registers of BAR 0, all 32 bits wide.
enum : uint32_t {
  REG_BOARD_ID = 0x00,         // read only
  REG_TRANSFER = 0x1C,         // 3 running, 2 flow control (frames held back), 0 stopped
  REG_TARGET = 0x20,           // where frames go: TARGET_RING or TARGET_BUFFERS
  REG_FRAME_BYTES = 0x24,      // bytes of each frame
  REG_RING_RESET = 0x40,       // write: empty the kernel buffer ring
  REG_RING_ADDRESS_HIGH = 0x44,
  REG_RING_ADDRESS_LOW = 0x48,  // write: append (high << 32 | low) to the ring
  REG_SG_ADDRESS_HIGH = 0x50,
  REG_SG_ADDRESS_LOW = 0x54,
  REG_SG_LENGTH = 0x58,        // write: append an element (address, length)
  REG_SG_COMMIT = 0x5C,        // write: the elements so far form one buffer
  REG_FRAMES_WRITTEN = 0x60,   // read only
  REG_FRAMES_HELD = 0x64,      // read only: frames not written (stopped, flow control, no room)
};
inline constexpr uint32_t kBoardId = 0x5A430001;
inline constexpr uint32_t TRANSFER_STOPPED = 0, TRANSFER_FLOW_CONTROL = 2, TRANSFER_RUNNING = 3;
inline constexpr uint32_t TARGET_RING = 0, TARGET_BUFFERS = 1;

// Kernel buffer layout the board writes: data from 0, the 128-byte trailer
// at kTrailerOffset; a buffer is free while trailer word 3 is 0.
inline constexpr uint32_t kTrailerOffset = 0x100000;
inline constexpr uint32_t kTrailerBytes = 0x80;
// Trailer words of a filled buffer.
inline constexpr uint32_t TRAILER_FRAME = 0, TRAILER_BYTES = 1, TRAILER_FILLED = 3;

// Messages the board raises by itself.
inline constexpr uint32_t MSG_RING_FRAME = 0;    // a frame went into a kernel buffer
inline constexpr uint32_t MSG_BUFFER_FRAME = 2;  // a frame went into an application buffer
inline constexpr uint32_t kMessages = 8;

// The frame content: byte i of frame n; the first four bytes hold n.
uint8_t PatternByte(uint32_t frame, uint64_t offset);

struct BoardConfig {
  std::vector<uint64_t> barLengths = {0x1000, 0x100};  // BAR 0 holds the registers
  uint32_t multipleMessageEnable = 3;  // MSI vectors = 2^this
  uint16_t linkStatus = 0x1044;        // PCI Express Link Status (x4, 5 GT/s)
  std::string location = "PCI bus 6, device 0, function 0";
};

class Board : public kernel::BusDevice {
 public:
  explicit Board(BoardConfig config = {});
  ~Board() override;

  // kernel::BusDevice
  std::vector<kernel::BusResource> Resources() override;
  uint32_t ReadConfig(uint32_t offset, void* buffer, uint32_t length) override;
  void ConnectInterrupt(std::function<void()>) override {}  // messages only
  void ConnectMessageInterrupt(uint32_t message, std::function<void()> raise) override;
  kernel::DmaSpace& Dma() override { return dma_; }
  std::string Description() const override { return "Simulated PCIe DMA board"; }
  std::string Location() const override { return config_.location; }

  // The camera delivers one frame; true when the board wrote it.
  bool Frame();
  // Raises message n as the board's logic would (false when not connected).
  bool RaiseMessage(uint32_t message);
  // Overwrites configuration space bytes (a board with a damaged list).
  void PokeConfig(uint32_t offset, const std::vector<uint8_t>& bytes);
  // A register as the board holds it (BAR 0).
  uint32_t Register(uint32_t offset) const;

 private:
  class Window;
  uint32_t Read(size_t bar, uint32_t offset);
  void Write(size_t bar, uint32_t offset, uint32_t value);
  bool WriteRing(uint32_t frame, uint32_t bytes);
  bool WriteBuffer(uint32_t frame, uint32_t bytes);

  BoardConfig config_;
  kernel::DmaSpace dma_;
  std::vector<std::unique_ptr<Window>> windows_;
  mutable std::mutex mutex_;
  std::vector<std::vector<uint32_t>> regs_;
  std::vector<uint64_t> ring_;
  uint32_t nextRing_ = 0, frameCounter_ = 0;
  struct Element {
    uint64_t address;
    uint32_t length;
  };
  std::vector<Element> pending_;               // elements not yet committed
  std::vector<std::vector<Element>> buffers_;  // committed buffers in order
  std::array<uint8_t, 256> config_space_{};
  std::mutex irqMutex_;
  std::array<std::function<void()>, kMessages> raise_;
};

}  // namespace sim::busgate
