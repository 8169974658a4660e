// Per-device and per-port state of the Camera Link board driver.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "drivers/tarsel_abi.h"
#include "kernel/framework.h"

namespace tarseldrv {

using namespace drivers;
using kernel::NTSTATUS;

inline constexpr uint32_t kRingBuffers = 256;
inline constexpr uint32_t kMinRingBuffers = 32;
inline constexpr uint64_t kMiB = 1 << 20;
inline constexpr uint64_t kSpaceMargin = 16 * kMiB;
inline constexpr uint32_t kInitialDelay = 65;
inline constexpr uint32_t kSerialRing = 0x4000;

// Registers (32-bit, in the port's register slot unless noted).
enum : uint32_t {
  REG_FIRMWARE = 0x0C,        // slot 1: bits 16-23 == 3 on a dual-port board
  REG_DMA_CONTROL = 0x08,     // 9 run, 12 pause
  REG_ACQUISITION = 0x34,
  REG_AUX_HIGH = 0x90,
  REG_AUX_LOW = 0x94,
  REG_BAUD = 0x98,
  REG_TRANSMIT = 0x9C,
  REG_PROBE = 0xDC,           // slot 1
  REG_STATUS = 0x104,
  REG_CLEAR = 0x108,
  REG_SNAPSHOT = 0x10C,       // slot 1, every 8 bytes, eight of them
  REG_INTERRUPT_ENABLE = 0x110,
};
inline constexpr uint32_t DMA_RUN = 9, DMA_PAUSE = 12;

enum FileKind : uint32_t { KIND_CONTROL_MANAGER = 0, KIND_CONTROL_PORT = 1, KIND_STREAM_PORT = 2 };

struct ZUN_CL_FILE_CONTEXT {
  uint32_t port = 0;
  uint32_t kind = KIND_CONTROL_MANAGER;
};

// Copies a frame's pieces into the program's buffer on two threads: one
// core's streaming stores reach only part of the memory bandwidth. The
// second thread starts with the first large copy and ends with the port.
class FrameCopier {
 public:
  struct Piece {
    uint8_t* to;
    const uint8_t* from;
    uint64_t length;
  };
  FrameCopier() = default;
  FrameCopier(const FrameCopier&) = delete;
  FrameCopier& operator=(const FrameCopier&) = delete;
  ~FrameCopier();
  // Returns when every piece is copied. One caller at a time (the port's
  // buffer lock).
  void Copy(const std::vector<Piece>& pieces);

 private:
  void Run();
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<Piece> work_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

struct PORT_BLOCK {
  int slot = 1;  // port 0 uses slot 1 ("Bar2"), port 1 slot 0 ("Bar0")

  // Registered application events of sources 0-7 and the data event.
  std::array<std::shared_ptr<win32::Event>, 8> events;
  std::shared_ptr<win32::Event> dataEvent;

  // Interrupt sources.
  std::array<std::atomic<uint64_t>, 8> counters{};
  std::array<uint8_t, 8> previous{}, current{};
  std::atomic<uint64_t> overflow{0};
  uint32_t pauseReason = 0;
  uint32_t pausedForSpace = 0;  // item 16

  // DMA ring and the auxiliary (serial receive) buffer.
  std::vector<std::unique_ptr<kernel::CommonBuffer>> ring;
  std::unique_ptr<kernel::CommonBuffer> aux;
  std::array<uint64_t, kRingBuffers> timeStamps{};

  uint32_t readIndex = 0, readOffset = 0, writeIndex = 0;
  uint32_t firstWithData = 0, lastPartial = 0xFFFFFFFF;

  // Items.
  uint32_t frameSize = 0x100000, pauseThreshold = 0x100000, frameUnits = 1;
  uint32_t quotaModulus = 1, quotaIndex = 0, lineSize = 1;
  uint32_t dropRest = 0, droppedBytes = 0, framePeriod = 0;
  uint64_t previousSource2 = 0;
  uint32_t item20 = 0, item21 = 0, item24 = 0, item26 = 0, item27 = 0;
  // The frame (header trig word, identifier bits) whose missed transfers the
  // bytes-waiting query last announced through event 32.
  std::optional<uint32_t> missAnnounced;
  uint32_t stored8 = 0, auxOffset = 0, stored12 = 0, stored18 = 0, span = 0, spanUnits = 4;
  ZUN_BLOCK_HEADER lastTrailer{};
  uint64_t lastTrailerTime = 0;
  uint64_t bytesCopied = 0;
  int64_t transferStart = 0;
  std::array<uint32_t, 3> extra{};

  // Program buffers locked for copying.
  std::mutex userLock;  // the port's frame copy against release and the queued controls
  ZUN_USER_BUFFER_DESC user{};
  uint32_t chunksPerBuffer = 0, totalChunks = 0;
  std::vector<uint8_t*> chunkAddress;
  std::vector<std::unique_ptr<kernel::Mdl>> chunkMdl;
  FrameCopier copier;
  bool protocolChecked = false;  // item 36 read since the stream opened

  // Serial bridge.
  uint32_t sysDeviceNumber = 0;
  bool linkRequested = false, linked = false;
  std::shared_ptr<kernel::DeviceObject> peerDevice;
  std::shared_ptr<kernel::File> peerFile;
  uint32_t baud = 1200;
  kernel::SpinLock ringLock, linkLock;
  std::array<uint8_t, kSerialRing> rxRing{};
  uint32_t rxWrite = 0, rxRead = 0;
  uint64_t rxOverrun = 0;  // bytes that found the ring full
  std::array<uint8_t, kSerialRing> handOver{};
  bool inFlight = false;
  kernel::KEvent idle{kernel::KEvent::Notification, true};
  NTSTATUS lastHandOver = 0;
};

struct DEVICE_CONTEXT {
  uint32_t instance = 0;
  kernel::Device* device = nullptr;
  kernel::MappedRange bar0, bar2;  // register slots 0 and 1
  bool portRange = false;
  std::atomic<uint32_t> accessCount{0};
  uint32_t linkStatus = 0;
  kernel::SpinLock registerLock, stateLock;
  kernel::Queue *ioctlQueue = nullptr, *readQueue = nullptr, *writeQueue = nullptr;
  std::array<PORT_BLOCK, 2> ports;
  std::array<uint8_t, 256> config{};
  int64_t frequency = 10'000'000;
  uint8_t sysSerialClosed = 0;
  uint32_t lastPort = 0;
  std::atomic<uint32_t> delay{kInitialDelay};
  std::array<uint32_t, 8> snapshot{};
  kernel::Interrupt* interrupt = nullptr;
  kernel::DmaEnabler* dma = nullptr;
  std::unique_ptr<kernel::DmaTransaction> transaction;  // created at device add
  uint32_t version = ZUNTARSEL_DRIVER_VERSION;

  const kernel::MappedRange& Slot(int slot) const { return slot == 0 ? bar0 : bar2; }
  uint32_t PortsInUse() const { return lastPort + 1; }
};

// Register access: under the register lock, followed by the access delay.
uint32_t ReadRegister(DEVICE_CONTEXT& dc, int slot, uint32_t offset);
void WriteRegister(DEVICE_CONTEXT& dc, int slot, uint32_t offset, uint32_t value);
inline uint32_t PortRead(DEVICE_CONTEXT& dc, uint32_t port, uint32_t offset) {
  return ReadRegister(dc, dc.ports[port].slot, offset);
}
inline void PortWrite(DEVICE_CONTEXT& dc, uint32_t port, uint32_t offset, uint32_t value) {
  WriteRegister(dc, dc.ports[port].slot, offset, value);
}

// Header words shared with the board's DMA.
inline uint32_t HeaderWord(const uint8_t* block, int word) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(block) + ZUN_BLOCK_DATA_SIZE + 4 * word))
      .load(std::memory_order_acquire);
}
inline void SetHeaderWord(uint8_t* block, int word, uint32_t value) {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(block + ZUN_BLOCK_DATA_SIZE + 4 * word))
      .store(value, std::memory_order_release);
}
void ReadHeader(const uint8_t* block, ZUN_BLOCK_HEADER* header);
void ClearHeader(uint8_t* block);

// Acquisition engine.
void InitPort(PORT_BLOCK& port, int index);
NTSTATUS PrepareHardware(kernel::Device& device, const std::vector<kernel::BusResource>& resources);
NTSTATUS ReleaseHardware(kernel::Device& device);
NTSTATUS EnableInterrupt(DEVICE_CONTEXT& dc);
void Dpc(DEVICE_CONTEXT& dc);
void FindLinkStatus(DEVICE_CONTEXT& dc);
void StartTransfer(DEVICE_CONTEXT& dc, uint32_t port);
void ResetRing(DEVICE_CONTEXT& dc, uint32_t port);
void SetFrameSize(PORT_BLOCK& port, uint32_t size);
uint64_t BytesWaiting(DEVICE_CONTEXT& dc, uint32_t port);
uint32_t FrameProgress(DEVICE_CONTEXT& dc, uint32_t port, uint32_t frameId);
NTSTATUS CopyBuffer(DEVICE_CONTEXT& dc, uint32_t port, const ZUN_COPY_REQUEST& copy);
NTSTATUS LockUserBuffer(DEVICE_CONTEXT& dc, uint32_t port, const ZUN_USER_BUFFER_DESC& desc,
                        kernel::Mode mode);
void ReleaseUserBuffers(PORT_BLOCK& port);
void CalibrateDelay(DEVICE_CONTEXT& dc);
void SignalEvent(DEVICE_CONTEXT& dc, PORT_BLOCK& port, uint32_t index);

// Serial bridge.
NTSTATUS Link(DEVICE_CONTEXT& dc, uint32_t port);
void Unlink(DEVICE_CONTEXT& dc, uint32_t port);
NTSTATUS SetBaudRate(DEVICE_CONTEXT& dc, uint32_t port, uint32_t baud);
NTSTATUS OpenSysSerial(DEVICE_CONTEXT& dc, uint32_t port, uint32_t value);
uint32_t CloseSysSerial(DEVICE_CONTEXT& dc, uint32_t port);
void ReceiveSerial(DEVICE_CONTEXT& dc);
// Takes the batch the board left in a port's auxiliary buffer: byte 0 holds
// the count f; the bytes lie in 16-byte lines (line 0 at offsets 1..15, each
// later line 16), each line holding its first byte at its highest used
// offset. Copies the f bytes in the order received into `bytes`, then clears
// the count so that the board may write the next batch; answers f.
uint32_t TakeSerialReceive(uint8_t* aux, uint8_t (&bytes)[255]);

// The I/O control dispatcher.
void IoControl(DEVICE_CONTEXT& dc, kernel::Request& request, uint32_t code);

}  // namespace tarseldrv
