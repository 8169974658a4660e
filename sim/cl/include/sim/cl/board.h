// A simulated Camera Link PCIe board: two register windows (port 0 behind
// "Bar2", port 1 behind "Bar0"), configuration space with the PCI Express
// capability, an interrupt line, DMA of generated frames into the block list
// that the host programs, and the camera's UART.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/bus.h"
#include "sim/cl/flash.h"
#include "sim/serial_peer.h"

namespace sim::cl {

struct CameraConfig {
  uint32_t width = 1024;
  uint32_t height = 1024;
  uint32_t pixelBytes = 1;
  uint32_t taps = 2;
  double fps = 100.0;
  double pixelClockMHz = 85.0;  // measured by the board in 88 MHz ticks per 256 pixel clocks
  // Bits per sample: 8 sends one byte per sample; 9 to 16 send every sample
  // as a little-endian 16-bit word below 2^bits (pixelBytes counts the words'
  // bytes: 2 for mono, 6 for three channels).
  uint32_t bits = 8;
};

struct Faults {
  bool allOnes = false;          // registers read all ones (and the command word is lost) until restart
  bool deadRegisters = false;    // registers read all ones for good; the configuration space stays intact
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
  // Firmware version word (register 0x0C); 0 gives the default of the port count.
  uint32_t firmwareVersion = 0;
  std::string flashFile;  // when set, the flash is loaded from and saved to it
  FlashFaults flashFaults;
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
  InterruptStatus,  // read: the interrupt source counters; written: a setting of the host
  Probe,          // read: the camera status word, all ones when accessed too soon
  LinkRetrain,
  CameraStatus,   // read: bit 0 camera present, bits 1, 2 frame and line valid, bits 8..23 pixel clock measurement
  TriggerCounts,  // read: frame starts in bits 16..31, frame ends in bits 0..15
  Input,          // read: a value from the board's side (edge counts, serial number,
                  // sensors); write: a setting of its own
  LinkLock,       // read: bit 0 set while the port acquires from a present camera
                  // (the cable link has locked), other bits board-side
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

// The camera's frame content: byte i of camera frame n. The first four bytes of every 1 MiB
// transfer block hold the counter n (little-endian), so the frame starts with
// it and a block left over from another frame shows; the rest is
// (i + i / 1 MiB) mod 256, so a block out of place shows too. Everything but
// the counters is the same in every frame: the camera writes it into a block
// once and afterwards only the counters.
//
// A camera of more than 8 bits sends samples instead: sample k (bytes 2k and
// 2k + 1) is (k + 2k / 1 MiB) mod 2^bits, except that the first four samples
// of every 1 MiB block hold the bytes of the counter n, one byte per sample
// (so every sample stays below 2^bits).
uint8_t PatternByte(uint32_t frame, uint64_t offset);
uint8_t PatternByte(uint32_t frame, uint64_t offset, uint32_t bits);
// The board cuts its frames from the camera's lines: each frame begins at a
// camera frame start and holds the configured lines of the configured line
// bytes, each taken from a camera line at the region's offset; bytes and
// lines beyond the camera's are 0. At the camera's own size a frame is the
// camera frame.
//
// Checks a frame of the camera's size against the pattern: answers its
// counter, or -1 when a byte is wrong.
int64_t CheckFrame(const uint8_t* data, uint64_t size);

// Writes a batch of up to 255 received serial bytes into the auxiliary buffer
// as the board does before it raises source 6: the bytes in 16-byte lines
// (line 0 at offsets 1..15, each later line 16), within a line the first byte
// received at the highest used offset; then the count into byte 0.
void WriteSerialReceive(const uint8_t* bytes, uint32_t count, uint8_t* aux);

class Board : public kernel::BusDevice {
 public:
  explicit Board(BoardConfig config, std::array<std::shared_ptr<SerialPeer>, 2> peers = {});
  ~Board() override;
  void PowerOff() override;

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
  // The frame geometry the host configured for the port: the line from the
  // region's offset (register 260) to the line length (register 40) in the
  // pixel format (register 48), lines from the unit height and units
  // (registers 44, 72, 140). A value never programmed (0) leaves the
  // camera's own.
  struct Shape {
    uint64_t lineStart = 0;  // bytes of the camera line before the board's first
    uint64_t lineBytes = 0;
    uint64_t lines = 0;
    bool operator==(const Shape&) const = default;
  };
  Shape FrameShape(int port) const;
  // Stops or starts frame production (the stalled-camera switch). A stop
  // returns once a frame being written has ended, so what the board has
  // written stays as it is from then on.
  void SetStalled(bool stalled);
  uint32_t LastBaudCode(int port) const;
  // Unplugs or plugs the camera of a port: no frames and bit 0 of the camera
  // status clear while it is away.
  void SetCameraPresent(int port, bool present);
  // The next frame of the port reports `count` missed transfers more.
  void InjectMissedTransfers(int port, uint32_t count);
  // `count` edges on input channel 0..7 of the port (its edge counter).
  void PulseInput(int port, unsigned channel, uint32_t count);
  // An external trigger that came while the port could not take it; the
  // board reports it (interrupt source 7) while register 244 is 1.
  void IgnoreTrigger(int port);
  // What the host reads at a register of the port, and the board-side value
  // of an Input register (for tests).
  uint32_t ReadBack(int port, uint32_t offset);
  void SetInput(int port, uint32_t offset, uint32_t value);
  // Register writes of the port in order (offset, value), the latest 4096.
  std::vector<std::pair<uint32_t, uint32_t>> Writes(int port) const;
  void ClearWrites(int port);
  // When the camera finished frame `counter` (one of the last 1024 frames).
  std::chrono::steady_clock::time_point FrameEnd(int port, uint32_t counter) const;
  static constexpr uint32_t kFrameEndSlots = 1024;
  // The flash behind the port-0 window (tests read the stored image; the file
  // is written at power-off, which the device host does at process exit, and
  // on SaveFlash).
  std::vector<uint8_t> FlashCopy(uint32_t address, uint32_t length);
  void SaveFlash();
  void SetFlashFaults(const FlashFaults& faults);
  std::vector<uint8_t> FlashSwitchPage() const;

 private:
  class Window;
  struct Port {
    std::unique_ptr<Window> window;
    std::vector<uint64_t> blocks;  // DMA block list in ring order
    uint32_t nextBlock = 0;
    uint32_t statusNibbles = 0;
    uint32_t missedPending = 0;
    uint32_t frameCounter = 0;
    bool cameraPresent = true;
    uint16_t frameStarts = 0, frameEnds = 0;
    std::deque<std::pair<uint32_t, uint32_t>> writes;
    std::array<std::chrono::steady_clock::time_point, kFrameEndSlots> frameEnd{};
    // Per transfer block (by bus address): the frame layout (generation of
    // `image`) and block position whose content it holds, so that it is
    // written only once.
    std::map<uint64_t, std::pair<uint64_t, uint32_t>> written;
    // The board frame of the current shape with counter 0, and where the
    // camera's counter bytes land in it (offset, byte of the counter).
    Shape shape;
    uint64_t generation = 0;
    std::vector<uint8_t> image;
    std::vector<std::pair<uint64_t, uint32_t>> counterAt;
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
  void Relayout(Port& p, const CameraConfig& cam, const Shape& shape);
  void FlushSerial(int port);
  void Fire(int port, int source);
  bool Running(int port) const;
  uint32_t CameraStatusWord(int port) const;
  void RaiseIfEnabled(int port);
  uint16_t LinkStatus() const;

  BoardConfig config_;
  kernel::DmaSpace dma_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  int producing_ = 0;  // frames being written with the lock released
  std::array<Port, 2> ports_;
  std::vector<uint32_t> regs_[2];    // as written by the host
  std::vector<uint32_t> inputs_[2];  // board-side values of Input registers
  uint32_t highLatch_[2] = {0, 0};
  std::vector<uint32_t> txQueue_[2];
  bool allOnes_, narrow_, retrainRequested_ = false;
  std::array<uint8_t, 256> config_space_{};
  std::mutex irqMutex_;
  std::function<void()> raise_;
  std::chrono::steady_clock::time_point lastAccess_{};
  std::unique_ptr<Flash> flash_;
};

}  // namespace sim::cl
