// A simulated Camera Link PCIe board: two register windows (port 0 behind
// "Bar2", port 1 behind "Bar0"), configuration space with the PCI Express
// capability, an interrupt line, DMA of generated frames into the block list
// that the host programs, and the camera's UART.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/bus.h"
#include "sim/serial_peer.h"

namespace sim::cl {

struct CameraConfig {
  uint32_t width = 1024;
  uint32_t height = 1024;
  uint32_t pixelBytes = 1;
  uint32_t taps = 2;
  double fps = 100.0;
};

struct Faults {
  bool allOnes = false;          // registers read all ones (and the command word is lost) until restart
  bool narrowLink = false;       // link trained at x1 until retrained (register 0x18C) and restarted
  uint32_t missedTransfers = 0;  // missed-transfer count the camera reports in every frame
  bool stalledCamera = false;    // no frames at all
  bool wrongDriverVersion = false;  // the driver installed for the board answers another version
};

struct BoardConfig {
  uint32_t ports = 1;  // 1 or 2
  std::array<CameraConfig, 2> camera;
  Faults faults;
  // Smallest spacing between register accesses the board tolerates; a closer
  // read of the probe register 0xDC answers all ones.
  uint32_t accessGapMicroseconds = 0;
  std::string location = "PCI bus 3, device 0, function 0";
};

// Register behaviours; the register map itself is one table in board.cpp.
enum class RegisterAction : uint8_t {
  Store,          // plain storage
  ReadOnly,
  DmaControl,     // 9 run, 12 pause
  Acquisition,    // 1 enable, 0 disable
  BlockReset,     // write: empty the DMA block list
  BlockAppend,    // write: append (high word latch << 32 | value)
  Baud,           // serial baud-rate code
  Transmit,       // write: one byte to the camera; read: transmitter busy
  InterruptStatus,
  Probe,
  LinkRetrain,
};

struct RegisterInfo {
  uint32_t offset;
  const char* name;
  uint32_t reset;
  RegisterAction action;
};
// The camera-facing and driver-facing registers with behaviour; every other
// offset of a window is plain storage.
const std::vector<RegisterInfo>& RegisterMap();

inline constexpr uint32_t kWindowLength = 0x1000;
inline constexpr uint32_t kBlockData = 0x100000;
inline constexpr uint32_t kBlockHeader = 0x80;

// The frame content: byte i of frame n. The first four bytes of every frame
// hold its counter n (little-endian), the rest is (i + n) mod 256.
uint8_t PatternByte(uint32_t frame, uint64_t offset);

class Board : public kernel::BusDevice {
 public:
  explicit Board(BoardConfig config, std::array<std::shared_ptr<SerialPeer>, 2> peers = {});
  ~Board() override;

  // kernel::BusDevice
  std::vector<kernel::BusResource> Resources() override;
  uint32_t ReadConfig(uint32_t offset, void* buffer, uint32_t length) override;
  void ConnectInterrupt(std::function<void()> raise) override;
  kernel::DmaSpace& Dma() override { return dma_; }
  void Reset() override;
  std::string Description() const override;
  std::string Location() const override { return config_.location; }
  uint32_t Parameter(const std::string& name, uint32_t defaultValue) const override;

  const BoardConfig& Config() const { return config_; }
  // Frames the camera of the port produced, and how many it could not write.
  uint64_t FramesProduced(int port) const { return ports_[port].produced.load(); }
  uint64_t FramesLost(int port) const { return ports_[port].lost.load(); }
  // Waits until the camera of the port produced at least n frames since the
  // transfer enable (for tests); false after timeoutMs.
  bool WaitFrames(int port, uint64_t n, uint32_t timeoutMs);
  // Stops or starts frame production (the stalled-camera switch).
  void SetStalled(bool stalled);
  uint32_t LastBaudCode(int port) const;

 private:
  class Window;
  struct Port {
    std::unique_ptr<Window> window;
    std::vector<uint64_t> blocks;  // DMA block list in ring order
    uint32_t nextBlock = 0;
    uint32_t statusNibbles = 0;
    uint32_t missedPending = 0;
    uint32_t frameCounter = 0;
    uint64_t bytesSinceQuota = 0;
    std::atomic<uint64_t> produced{0}, lost{0};
    std::vector<uint8_t> rxFifo;
    std::shared_ptr<SerialPeer> peer;
    std::thread thread;
  };
  uint32_t Read(int port, uint32_t offset);
  void Write(int port, uint32_t offset, uint32_t value);
  void PortThread(int port);
  void ProduceFrame(int port, std::unique_lock<std::mutex>& lock);
  void FlushSerial(int port);
  void Fire(int port, int source);
  bool Running(int port) const;
  uint16_t LinkStatus() const;

  BoardConfig config_;
  kernel::DmaSpace dma_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::array<Port, 2> ports_;
  std::vector<uint32_t> regs_[2];
  uint32_t highLatch_[2] = {0, 0};
  std::vector<uint32_t> txQueue_[2];
  bool allOnes_, narrow_, retrainRequested_ = false;
  std::array<uint8_t, 256> config_space_{};
  std::mutex irqMutex_;
  std::function<void()> raise_;
  std::chrono::steady_clock::time_point lastAccess_{};
};

}  // namespace sim::cl
