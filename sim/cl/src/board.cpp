/*
 * Simulates a frame grabber board with up to two ports: register accesses come in through the
 * windows, and one thread per port carries serial traffic and writes test-pattern frames into the
 * host's DMA blocks. Register writes change state under mutex_ and wake the port threads, which
 * act on it. A frame goes out when acquisition is on, a camera is present and not stalled, and its
 * time has come. The host must append block addresses, start DMA and clear the block headers, or
 * frames count as lost. Events advance the interrupt counters first, and then the connected
 * callback runs if an enable register is set.
 */
#include "sim/cl/board.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace sim::cl {

namespace {
using Clock = std::chrono::steady_clock;
// The one DmaControl value with which frames are delivered; with another value each due frame is
// lost.
constexpr uint32_t kDmaRun = 9;
constexpr uint32_t kAuxHigh = 0x90, kAuxLow = 0x94;
constexpr uint32_t kDmaControl = 0x08, kAcquisition = 0x34, kFirmware = 0x0C;
// Frame geometry words the host composes (line length, unit height, pixel
// format, lines mod unit height with the low units, the high units, the
// region's offset in the line).
constexpr uint32_t kLineLength = 0x28, kUnitHeight = 0x2C, kPixelFormat = 0x30, kUnits = 0x48, kUnitsHigh = 0x8C,
                   kRoiOffset = 0x104;
constexpr uint32_t kInterruptEnable = 0x110;
constexpr uint32_t kTriggerIgnoredReport = 0xF4, kTriggerCountEnable = 0xF8;
// The counters lie 8 bytes apart, so channel 3 is at 0x10C + 24 = 0x124.
constexpr uint32_t EdgeCounter(unsigned channel) { return 0x10C + 8 * channel; }
// Register writes remembered per port; beyond this the oldest entry goes.
constexpr size_t kWriteTrace = 4096;
constexpr uint32_t kValid = 0x87654321;
// Frame bytes a port sends between two events of interrupt source 3.
constexpr uint64_t kQuotaBytes = 4u << 20;
// Lies above the byte range, so one queue holds both kinds: 0x41 is a byte to send, 0x105 is rate
// code 5.
constexpr uint32_t kBaudMark = 0x100;  // a rate change among the transmitted bytes

// Acquire pairs with the host's store to the header: once the cleared word is seen, the host's
// earlier accesses to the block are done. The const_cast is there because atomic_ref needs a
// non-const object; nothing is written.
uint32_t Load(const uint8_t* p) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p)))
      .load(std::memory_order_acquire);
}
// Relaxed is enough for header fields that a later release store publishes. The address must be
// 4-byte aligned, as atomic_ref requires.
void Store(uint8_t* p, uint32_t v, std::memory_order order = std::memory_order_relaxed) {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p)).store(v, order);
}
}  // namespace

// Never destroyed, like the pattern table: a library that closes its boards
// at unload writes registers after the static destructors have run.
const std::vector<RegisterInfo>& RegisterMap() {
  // For Input and LinkLock entries the reset value is what the host reads, kept apart from what it
  // writes. For the others it is the start value of the stored register.
  static const std::vector<RegisterInfo>* map = new std::vector<RegisterInfo>{
      {0x000, "BoardId", 0x434C0001, RegisterAction::ReadOnly},
      {0x008, "DmaControl", 0, RegisterAction::DmaControl},
      {0x00C, "FirmwareVersion", 0x00010105, RegisterAction::ReadOnly},
      {0x018, "BlockListReset", 0, RegisterAction::BlockReset},
      // Read: the board's serial number; written: the high address word of
      // the next block.
      {0x01C, "BlockAddressHigh", 0xCAFE0000, RegisterAction::Input},
      {0x020, "BlockAddressLow", 0, RegisterAction::BlockAppend},
      {0x034, "AcquisitionEnable", 0, RegisterAction::Acquisition},
      {0x090, "AuxAddressHigh", 0, RegisterAction::Store},
      {0x094, "AuxAddressLow", 0, RegisterAction::Store},
      {0x098, "SerialBaudCode", 0, RegisterAction::Baud},
      {0x09C, "SerialTransmit", 0, RegisterAction::Transmit},
      {0x0DC, "CameraStatus", 0, RegisterAction::Probe},
      {0x0FC, "TriggerCounts", 0, RegisterAction::TriggerCounts},
      // Read: the interrupt source counters; written: the line offset of the
      // image region.
      {0x104, "InterruptStatus", 0, RegisterAction::InterruptStatus},
      {0x108, "InterruptClear", 0, RegisterAction::Store},
      // Edge counters of the input channels; the host writes its input
      // settings to the same offsets.
      {0x10C, "EdgeCount0", 0x10, RegisterAction::Input},
      {0x110, "InterruptEnable", 0, RegisterAction::Store},
      {0x114, "EdgeCount1", 0x11, RegisterAction::Input},
      {0x11C, "EdgeCount2", 0x12, RegisterAction::Input},
      {0x124, "EdgeCount3", 0x13, RegisterAction::Input},
      {0x12C, "EdgeCount4", 0x14, RegisterAction::Input},
      {0x134, "EdgeCount5", 0x15, RegisterAction::Input},
      {0x13C, "EdgeCount6", 0x16, RegisterAction::Input},
      {0x144, "EdgeCount7", 0x17, RegisterAction::Input},
      {0x174, "Temperature", 45, RegisterAction::Input},
      {0x18C, "LinkRetrain", 0, RegisterAction::LinkRetrain},
      {0x1CC, "LongCableStatus", 0, RegisterAction::LinkLock},
  };
  return *map;
}

namespace {
// Returns null for an offset the map does not list; Read and Write then treat it as plain storage.
const RegisterInfo* Find(uint32_t offset) {
  for (const RegisterInfo& r : RegisterMap())
    if (r.offset == offset) return &r;
  return nullptr;
}

// The pattern repeats every 256 bytes, so frames are written from one table.
// Never destroyed: the port threads run until the host powers the boards off
// at exit, after static objects built later than the host are gone.
const std::vector<uint8_t>& PatternTable() {
  static const std::vector<uint8_t>* table = [] {
    // The 256 extra bytes let a copy start at an index from 0 to 255 and still run for a whole
    // block.
    auto* t = new std::vector<uint8_t>(kBlockData + 256);
    for (size_t i = 0; i < t->size(); ++i) (*t)[i] = static_cast<uint8_t>(i);
    return t;
  }();
  return *table;
}
}  // namespace

uint8_t PatternByte(uint32_t frame, uint64_t offset) { return PatternByte(frame, offset, 8); }

// Each block starts with the frame number, low byte first: frame 0x01020304 has 0x03 at offset 1.
// After it the bytes count up, shifted by the block number, so offset kBlockData + 10 holds 11 and
// the same place in the next block holds 12.
uint8_t PatternByte(uint32_t frame, uint64_t offset, uint32_t bits) {
  const uint64_t inBlock = offset % kBlockData;
  if (bits <= 8) {
    if (inBlock < 4) return static_cast<uint8_t>(frame >> (8 * inBlock));
    return static_cast<uint8_t>(offset + offset / kBlockData);
  }
  // Above 8 bits the samples are little-endian pairs, and the number's four bytes sit in the low
  // bytes of the first four samples: offsets 0, 2, 4 and 6 shift by 0, 8, 16 and 24.
  if (inBlock < 8) return offset % 2 ? 0 : static_cast<uint8_t>(frame >> (4 * inBlock));
  // Samples count up and wrap at the bit depth, taken as at most 16. With 10 bits, offset 1024 is
  // sample 512, stored as 0x00 and then 0x02.
  const uint64_t sample = (offset / 2 + offset / kBlockData) & ((uint64_t{1} << std::min(bits, 16u)) - 1);
  return static_cast<uint8_t>(offset % 2 ? sample >> 8 : sample);
}

// Returns the frame number, or -1 if a byte differs from the pattern. The result is 64 bits wide
// so that frame 0xFFFFFFFF stays distinct from -1. It expects the layout of up to 8 bits and whole
// camera lines, since a cropped image shifts the pattern.
int64_t CheckFrame(const uint8_t* data, uint64_t size) {
  if (size < 4) return -1;
  uint32_t frame;
  std::memcpy(&frame, data, 4);
  const auto& table = PatternTable();
  for (uint64_t start = 0; start < size; start += kBlockData) {
    const uint64_t n = std::min<uint64_t>(kBlockData, size - start);
    const uint64_t block = start / kBlockData;
    // Every block must repeat the number read from the first one, so a block left over from
    // another frame is found.
    for (uint64_t i = 0; i < n && i < 4; ++i)
      if (data[start + i] != PatternByte(frame, start + i)) return -1;
    // The block size is a multiple of 256, so only the block number shifts the table: block 0
    // compares from index 4, block 1 from index 5.
    if (n > 4 && std::memcmp(data + start + 4, &table[(4 + block) & 0xFF], n - 4) != 0) return -1;
  }
  return frame;
}

// Ties one mapped register window to a port. Misaligned or out-of-range reads give all ones and
// such writes are dropped, so Read and Write can index the register arrays with offset / 4
// unchecked.
class Board::Window : public kernel::RegisterWindow {
 public:
  Window(Board& board, int port) : board_(board), port_(port) {}
  uint32_t Read32(uint64_t offset) override {
    if (offset % 4 || offset >= kWindowLength) return 0xFFFFFFFF;
    return board_.Read(port_, static_cast<uint32_t>(offset));
  }
  void Write32(uint64_t offset, uint32_t value) override {
    if (offset % 4 || offset >= kWindowLength) return;
    board_.Write(port_, static_cast<uint32_t>(offset), value);
  }
  uint64_t Length() const override { return kWindowLength; }

 private:
  Board& board_;
  int port_;
};

// Both ports get a window and a peer whatever the port count, but only the configured ports get a
// thread. The threads start last because they use the peers and the state set up before.
Board::Board(BoardConfig config, std::array<std::shared_ptr<SerialPeer>, 2> peers)
    : config_(std::move(config)), allOnes_(config_.faults.allOnes), narrow_(config_.faults.narrowLink) {
  config_.ports = std::clamp<uint32_t>(config_.ports, 1, 2);
  // A version of 0 in the configuration means a default chosen by the port count.
  if (config_.firmwareVersion == 0) config_.firmwareVersion = config_.ports == 2 ? 0x00030105 : 0x00010105;
  // Wide uploads depend on bits 16 to 23 of the version being 10; the default versions have 3 or 1
  // there and take 16-bit words.
  flash_ = std::make_unique<Flash>(config_.flashFile, (config_.firmwareVersion >> 16 & 0xFF) == 10);
  flash_->Array().faults = config_.flashFaults;
  Reset();
  {
    std::lock_guard g(mutex_);
    // Reset has just cleared the all-ones state, so the configured fault is put back here. A later
    // Reset does clear it.
    allOnes_ = config_.faults.allOnes;
    narrow_ = config_.faults.narrowLink;
  }
  for (int p = 0; p < 2; ++p) {
    ports_[p].window = std::make_unique<Window>(*this, p);
    ports_[p].peer = peers[p];
    if (ports_[p].peer)
      ports_[p].peer->SetTransmit([this, p](const uint8_t* data, size_t length) {
        // Runs on whichever thread the peer sends from, so it takes mutex_ itself. Whoever calls
        // into a peer must not hold mutex_ if the peer may answer within the call, as an echo
        // does.
        std::lock_guard g(mutex_);
        ports_[p].rxFifo.insert(ports_[p].rxFifo.end(), data, data + length);
        cv_.notify_all();
      });
  }
  for (int p = 0; p < static_cast<int>(config_.ports); ++p)
    ports_[p].thread = std::thread([this, p] { PortThread(p); });
}

Board::~Board() { PowerOff(); }

// The order matters: the threads stop first, then the peers lose the callback that holds this
// board's pointer, then the flash is saved. A second call, such as the destructor's after an
// explicit one, finds no joinable thread and just repeats the rest.
void Board::PowerOff() {
  {
    std::lock_guard g(mutex_);
    // Set under mutex_, so a thread that has just tested stop_ cannot miss the wake-up that
    // follows.
    stop_ = true;
  }
  cv_.notify_all();
  for (Port& p : ports_)
    if (p.thread.joinable()) p.thread.join();
  for (Port& p : ports_)
    if (p.peer) p.peer->SetTransmit(nullptr);
  SaveFlash();  // what an update wrote outlives the process
}

std::string Board::Description() const { return "CL PCIe Frame Grabber"; }

uint32_t Board::Parameter(const std::string& name, uint32_t defaultValue) const {
  if (name == "ProtocolVersion" && config_.faults.wrongDriverVersion) return 20230101;
  return defaultValue;
}

// PCI Express link status: the low four bits are the speed, the next six the width. 0x0011 is one
// lane at speed 1, 0x0042 four lanes at speed 2.
uint16_t Board::LinkStatus() const { return narrow_ ? 0x0011 : 0x0042; }

// Brings registers, inputs, block ring and interrupt counters back to their start values. Queued
// serial bytes, the frame counter, the produced total and the flash are kept.
void Board::Reset() {
  std::lock_guard g(mutex_);
  allOnes_ = false;
  // A narrow link widens only if the host wrote bit 0 of LinkRetrain since the last reset. This
  // comes before the configuration space is rebuilt, which stores the resulting link status.
  if (retrainRequested_) narrow_ = false;
  retrainRequested_ = false;
  for (int p = 0; p < 2; ++p) {
    regs_[p].assign(kWindowLength / 4, 0);
    inputs_[p].assign(kWindowLength / 4, 0);
    for (const RegisterInfo& r : RegisterMap()) {
      // Read serves these two kinds from inputs_, so their start values go there. The stored
      // register at the same offset starts at 0, as the high address word does.
      const bool boardSide = r.action == RegisterAction::Input || r.action == RegisterAction::LinkLock;
      (boardSide ? inputs_[p] : regs_[p])[r.offset / 4] = r.reset;
    }
    Port& port = ports_[p];
    port.written.clear();
    port.frameStarts = port.frameEnds = 0;
    port.blocks.clear();
    port.nextBlock = 0;
    port.statusNibbles = 0;
    port.missedPending = 0;
    port.bytesSinceQuota = 0;
    highLatch_[p] = 0;
  }
  // The configured version replaces the one from the register map in both windows.
  regs_[1][kFirmware / 4] = config_.firmwareVersion;
  regs_[0][kFirmware / 4] = regs_[1][kFirmware / 4];
  // Configuration space: header type 0, capabilities list with power
  // management at 0x40 and PCI Express at 0x60.
  config_space_.fill(0);
  auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(&config_space_[at], &v, 2); };
  put16(0x00, 0x1D5A);  // vendor
  put16(0x02, 0xC101);  // device
  put16(0x04, 0x0006);  // command: memory space, bus master
  put16(0x06, 0x0010);  // status: capabilities list
  config_space_[0x08] = 0x01;
  config_space_[0x0B] = 0x04;
  config_space_[0x34] = 0x40;
  config_space_[0x40] = 0x01;
  // The next-capability pointer, which leads from the capability at 0x40 to the one at 0x60; the 0
  // at 0x61 ends the list.
  config_space_[0x41] = 0x60;
  config_space_[0x60] = 0x10;
  config_space_[0x61] = 0x00;
  put16(0x62, 0x0002);
  // Link status lies 0x12 bytes into the PCI Express capability.
  put16(0x60 + 0x12, LinkStatus());
}

// The first memory window belongs to port 1 and the second to port 0. Flash registers answer only
// through port 0's window.
std::vector<kernel::BusResource> Board::Resources() {
  return {
      {kernel::BusResource::Port, 0xE000, 0x80, nullptr},
      {kernel::BusResource::Memory, 0xF7000000, kWindowLength, ports_[1].window.get()},
      {kernel::BusResource::Memory, 0xF7100000, kWindowLength, ports_[0].window.get()},
  };
}

// Returns the number of bytes copied: a read across the end is shortened, and one that starts past
// it returns 0 and leaves the buffer alone.
uint32_t Board::ReadConfig(uint32_t offset, void* buffer, uint32_t length) {
  std::lock_guard g(mutex_);
  if (offset >= config_space_.size()) return 0;
  uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(config_space_.size()) - offset);
  std::memcpy(buffer, &config_space_[offset], n);
  if (allOnes_) {
    // A board that lost its configuration: command word cleared, the rest all ones.
    std::memset(buffer, 0xFF, n);
    for (uint32_t i = 0; i < n; ++i)
      if (offset + i == 4 || offset + i == 5) static_cast<uint8_t*>(buffer)[i] = 0;
  }
  return n;
}

// Each place that raises holds irqMutex_ during the call, so once this returns the previous
// callback is no longer running. For the same reason a callback must not call this itself.
void Board::ConnectInterrupt(std::function<void()> raise) {
  std::lock_guard g(irqMutex_);
  raise_ = std::move(raise);
}

// Each read counts as an access for the gap check, on either port and even while the board answers
// all ones.
uint32_t Board::Read(int port, uint32_t offset) {
  std::lock_guard g(mutex_);
  auto now = Clock::now();
  auto gap = now - lastAccess_;
  lastAccess_ = now;
  if (allOnes_ || config_.faults.deadRegisters) return 0xFFFFFFFF;
  // On port 0 the flash is asked first and may take offsets that the register map also lists.
  if (uint32_t v; port == 0 && flash_->Read(offset, &v)) return v;
  const RegisterInfo* r = Find(offset);
  switch (r ? r->action : RegisterAction::Store) {
    case RegisterAction::InterruptStatus:
      return ports_[port].statusNibbles;
    case RegisterAction::Transmit:
      return 0;  // bytes leave at once: never busy
    case RegisterAction::Probe:
      // A status read too soon after the previous register access fails: with a gap of 100
      // microseconds configured, a read 50 after another returns all ones.
      if (gap < std::chrono::microseconds(config_.accessGapMicroseconds)) return 0xFFFFFFFF;
      return CameraStatusWord(port);
    case RegisterAction::TriggerCounts:
      return uint32_t{ports_[port].frameStarts} << 16 | ports_[port].frameEnds;
    case RegisterAction::Input:
      return inputs_[port][offset / 4];
    case RegisterAction::LinkLock:
      // Bit 0 reports lock only while the port acquires from a present camera; the other bits are
      // whatever SetInput or the reset left.
      return inputs_[port][offset / 4] | (Running(port) && ports_[port].cameraPresent ? 1u : 0u);
    default:
      return regs_[port][offset / 4];
  }
}

// The caller holds mutex_. Bits 8 to 23 hold the clock measure, which falls as the clock rises: 85
// MHz gives 22528 / 85, rounded to 265, so the word is 0x10907 for a sending camera. No camera
// gives 0, and a clock of 0 gives measure 0 instead of a division by zero.
uint32_t Board::CameraStatusWord(int port) const {
  const Port& p = ports_[port];
  if (!p.cameraPresent) return 0;
  const double mhz = config_.camera[port].pixelClockMHz;
  const uint32_t measure = mhz > 0 ? static_cast<uint32_t>(std::lround(22528.0 / mhz)) & 0xFFFF : 0;
  // Bit 0 pixel clock; a camera that sends also drives frame valid (bit 1) and line valid (bit 2).
  return measure << 8 | (config_.faults.stalledCamera ? 0x1u : 0x7u);
}

void Board::Write(int port, uint32_t offset, uint32_t value) {
  std::unique_lock l(mutex_);
  lastAccess_ = Clock::now();
  if (allOnes_) return;
  const RegisterInfo* r = Find(offset);
  Port& p = ports_[port];
  // Traced before the flash or the read-only check can end the call, so the trace also holds
  // writes that change no register.
  if (p.writes.size() == kWriteTrace) p.writes.pop_front();
  p.writes.emplace_back(offset, value);
  if (port == 0 && flash_->Write(offset, value)) return;
  switch (r ? r->action : RegisterAction::Store) {
    case RegisterAction::ReadOnly:
      return;
    case RegisterAction::BlockReset:
      p.blocks.clear();
      p.nextBlock = 0;
      // Forgets what each block holds, so the next frames are copied in full even if the host
      // lists the same bus addresses again.
      p.written.clear();
      break;
    case RegisterAction::BlockAppend:
      // The host writes the high word first, then the low word, which appends: high 1 and low
      // 0x100000 give 0x100100000. The high word stays in force for later blocks, and addresses
      // beyond 256 are dropped.
      if (p.blocks.size() < 256)
        p.blocks.push_back(uint64_t{regs_[port][0x1C / 4]} << 32 | value);
      break;
    case RegisterAction::Acquisition:
      // Only a change to 1 restarts the ring; writing 1 again while running keeps the position.
      // The old value can be compared here because the new one is stored after the switch.
      if (value == 1 && regs_[port][offset / 4] != 1) {
        p.nextBlock = 0;  // the driver cleared every header at start
        p.bytesSinceQuota = 0;
      }
      break;
    case RegisterAction::Baud:
      regs_[port][offset / 4] = value;
      // Queued among the bytes, so bytes written before the change still go out at the old rate.
      txQueue_[port].push_back(kBaudMark | (value & 0xFF));
      cv_.notify_all();
      return;
    case RegisterAction::Transmit:
      regs_[port][offset / 4] = value;
      // Bytes (and rate changes) go to the camera from the port thread, in order.
      txQueue_[port].push_back(value & 0xFF);
      cv_.notify_all();
      return;
    case RegisterAction::LinkRetrain:
      // Only noted here; the link changes at the next Reset.
      if (value & 1) retrainRequested_ = true;
      break;
    default:
      break;
  }
  regs_[port][offset / 4] = value;
  // The write may have started acquisition or given the serial buffer's address, so the port
  // threads look again.
  cv_.notify_all();
}

std::vector<uint8_t> Board::FlashCopy(uint32_t address, uint32_t length) {
  std::lock_guard g(mutex_);
  return flash_->Array().Copy(address, length);
}

void Board::SaveFlash() {
  std::lock_guard g(mutex_);
  flash_->Array().Save();
}

void Board::SetFlashFaults(const FlashFaults& faults) {
  std::lock_guard g(mutex_);
  flash_->Array().faults = faults;
}

std::vector<uint8_t> Board::FlashSwitchPage() const {
  std::lock_guard g(mutex_);
  return flash_->SwitchPage();
}

// The caller holds mutex_.
bool Board::Running(int port) const { return regs_[port][kAcquisition / 4] == 1; }

uint32_t Board::LastBaudCode(int port) const {
  std::lock_guard g(mutex_);
  return regs_[port][0x98 / 4];
}

// When it returns after stalling, no port is writing a frame into host memory. The port thread
// holds mutex_ from its check of the flag until it has raised producing_, so no frame slips in
// between.
void Board::SetStalled(bool stalled) {
  std::unique_lock l(mutex_);
  config_.faults.stalledCamera = stalled;
  cv_.notify_all();
  if (stalled) cv_.wait(l, [&] { return producing_ == 0; });
}

// Does not wait: a frame already being written is still completed.
void Board::SetCameraPresent(int port, bool present) {
  std::lock_guard g(mutex_);
  ports_[port].cameraPresent = present;
  cv_.notify_all();
}

// The count is reported in the block headers of the next delivered frame and adds to what is
// pending, up to 255.
void Board::InjectMissedTransfers(int port, uint32_t count) {
  std::lock_guard g(mutex_);
  ports_[port].missedPending = std::min<uint32_t>(255, ports_[port].missedPending + count);
}

// The counter grows by count, but the interrupt source advances once per call. RaiseIfEnabled
// takes mutex_ itself, so the lock is released first.
void Board::PulseInput(int port, unsigned channel, uint32_t count) {
  {
    std::lock_guard g(mutex_);
    inputs_[port][EdgeCounter(channel & 7) / 4] += count;
    Fire(port, 5);
  }
  RaiseIfEnabled(port);
}

void Board::IgnoreTrigger(int port) {
  {
    std::lock_guard g(mutex_);
    // Nothing is counted or raised unless the host asked for these reports.
    if (regs_[port][kTriggerIgnoredReport / 4] != 1) return;
    Fire(port, 7);
  }
  RaiseIfEnabled(port);
}

uint32_t Board::ReadBack(int port, uint32_t offset) { return Read(port, offset); }

// Sets what the host will read at input offsets, without touching what it wrote there. Offsets
// outside the window or not a multiple of 4 are ignored, and the next Reset restores the start
// values.
void Board::SetInput(int port, uint32_t offset, uint32_t value) {
  std::lock_guard g(mutex_);
  if (offset % 4 == 0 && offset < kWindowLength) inputs_[port][offset / 4] = value;
}

std::vector<std::pair<uint32_t, uint32_t>> Board::Writes(int port) const {
  std::lock_guard g(mutex_);
  return {ports_[port].writes.begin(), ports_[port].writes.end()};
}

void Board::ClearWrites(int port) {
  std::lock_guard g(mutex_);
  ports_[port].writes.clear();
}

// The times are kept in a ring, so a counter more than kFrameEndSlots frames back gives the time
// of a newer frame in the same slot.
Clock::time_point Board::FrameEnd(int port, uint32_t counter) const {
  std::lock_guard g(mutex_);
  return ports_[port].frameEnd[counter % kFrameEndSlots];
}

// Port 1's enable register covers both ports; port 0's covers only its own events.
void Board::RaiseIfEnabled(int port) {
  bool enabled;
  {
    std::lock_guard g(mutex_);
    enabled = regs_[1][kInterruptEnable / 4] == 1 || regs_[port][kInterruptEnable / 4] == 1;
  }
  if (!enabled) return;
  std::lock_guard g(irqMutex_);
  if (raise_) raise_();
}

// n is a total since the board was created, not a number of further frames, and lost frames do not
// count. Returns false on timeout.
bool Board::WaitFrames(int port, uint64_t n, uint32_t timeoutMs) {
  std::unique_lock l(mutex_);
  return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                      [&] { return ports_[port].produced.load() >= n; });
}

// Each source from 0 to 7 has a 4-bit counter in one word. It wraps from 15 to 0 without carrying
// into its neighbour: source 5 changes only bits 20 to 23. The caller holds mutex_.
void Board::Fire(int port, int source) {
  uint32_t shift = 4 * static_cast<uint32_t>(source);
  uint32_t& s = ports_[port].statusNibbles;
  s = (s & ~(0xFu << shift)) | (((s >> shift) + 1) & 0xF) << shift;
}

// Each pass sends queued bytes to the camera, hands received bytes to the host, and produces a
// frame if one is due. mutex_ is held except while a peer is called, a frame is copied, the
// interrupt callback runs after a frame, or the thread waits.
void Board::PortThread(int port) {
  Port& p = ports_[port];
  std::unique_lock l(mutex_);
  auto next = Clock::now();
  while (!stop_) {
    if (!txQueue_[port].empty()) {
      std::vector<uint32_t> items;
      items.swap(txQueue_[port]);
      auto peer = p.peer;
      // The peer may answer at once through the transmit callback, which takes mutex_; holding it
      // here would deadlock.
      l.unlock();
      std::vector<uint8_t> run;
      // Hands over the bytes gathered so far as one run, which happens before each rate change and
      // at the end.
      auto flush = [&] {
        if (peer && !run.empty()) peer->Receive(run.data(), run.size());
        run.clear();
      };
      for (uint32_t item : items) {
        if (!(item & kBaudMark)) {
          run.push_back(static_cast<uint8_t>(item));
          continue;
        }
        flush();
        static constexpr uint32_t kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400,
                                              57600, 115200, 230400, 380400, 460800, 921600};
        uint32_t code = item & 0xFF;
        // Codes past the table leave the rate as it is; code 5 selects 19200.
        if (peer && code < std::size(kRates)) peer->SetBaudRate(kRates[code]);
      }
      flush();
      l.lock();
      // Starts over, since stop_ may have been set or more bytes queued while the lock was
      // released.
      continue;
    }
    FlushSerial(port);
    auto now = Clock::now();
    const CameraConfig& cam = config_.camera[port];
    // The lower bound on the rate avoids a division by zero; the longest period is 1000 seconds.
    auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(cam.fps, 0.001)));
    bool camera = Running(port) && p.cameraPresent && !config_.faults.stalledCamera;
    if (camera && now >= next) {
      // A thread more than one period late starts a new schedule instead of sending a burst. At
      // 100 frames per second, a frame 25 ms late sets the next one 10 ms from now, while one 5 ms
      // late keeps the old grid and the next is due in 5 ms.
      if (now - next > period) next = now;
      next += period;
      ProduceFrame(port, l);
      continue;
    }
    // A camera that starts sends its first frame one period later.
    if (!camera) next = now + period;
    // Wakes after 1 ms at the latest, or earlier if a frame is due.
    auto wake = std::min(camera ? next : now + std::chrono::milliseconds(5),
                         now + std::chrono::milliseconds(1));
    // Serial bytes waiting for the host keep the loop polling the aux buffer.
    cv_.wait_until(l, wake);
  }
}

// Starts from the camera's own size and lets the host's geometry words replace it. Without a line
// length or format the whole camera line is sent, and without a unit height or line count the
// camera's height holds.
Board::Shape Board::FrameShape(int port) const {
  const CameraConfig& cam = config_.camera[port];
  const std::vector<uint32_t>& r = regs_[port];
  Shape s{.lineBytes = uint64_t{cam.width} * cam.pixelBytes, .lines = cam.height};
  const uint32_t lineWord = r[kLineLength / 4], format = r[kPixelFormat / 4];
  if (lineWord && format) {
    // The format code of the tap count tells the channels; a line-length
    // word counts four per pixel of four channels, and a third or three
    // times the pixels with three taps.
    const uint32_t code = format & 0xF, taps = cam.taps;
    uint32_t channels = 1;
    if (taps == 1) channels = code == 3 ? 3 : code == 4 ? 4 : 1;
    if (taps == 2) channels = code == 5 ? 3 : code == 6 ? 4 : 1;
    if (taps == 3) channels = code == 7 ? 3 : 1;
    const uint32_t componentBytes = (format >> 8 & 0xF) ? 2 : 1;
    // Turns a line word into bytes. With four channels of one byte, 4096 means 1024 pixels and
    // 4096 bytes. With three taps, 640 in one channel means 1920 pixels, and 1920 in three
    // channels means 640 pixels; both are 1920 bytes.
    auto bytes = [&](uint64_t word) {
      uint64_t pixels = word;
      if (channels == 4) pixels /= 4;
      if (taps == 3) pixels = channels == 1 ? pixels * 3 : pixels / 3;
      return pixels * channels * componentBytes;
    };
    // The line ends at the line length and starts at the region's offset,
    // both counted from the camera's line start.
    const uint64_t end = bytes(lineWord);
    // An offset past the line end is cut to it, so the length becomes 0 instead of wrapping below
    // zero. An end of 2048 bytes and a start of 512 leave 1536.
    s.lineStart = std::min(end, bytes(r[kRoiOffset / 4]));
    s.lineBytes = end - s.lineStart;
  }
  const uint32_t unit = r[kUnitHeight / 4], low = r[kUnits / 4];
  // The low word holds whole units in its lower half and leftover lines in its upper half. Unit
  // height 8 with 0x00040080 gives 128 * 8 + 4 = 1028 lines.
  const uint64_t lines = (uint64_t{r[kUnitsHigh / 4]} << 16 | (low & 0xFFFF)) * unit + (low >> 16);
  if (unit && lines) s.lines = lines;
  return s;
}

// Builds the frame image once per shape, so that producing a frame needs only a copy and a new
// counter. The port thread alone calls this, and it later reads the image without mutex_.
void Board::Relayout(Port& p, const CameraConfig& cam, const Shape& shape) {
  const uint64_t cameraLine = uint64_t{cam.width} * cam.pixelBytes;
  const uint64_t cameraBytes = cameraLine * cam.height;
  p.shape = shape;
  // Marks the contents of all blocks as outdated, so each is copied in full when next used.
  ++p.generation;
  // Zeros remain where the host's region reaches beyond the camera's lines or height.
  p.image.assign(shape.lineBytes * shape.lines, 0);
  const uint64_t from = std::min(shape.lineStart, cameraLine);
  const uint64_t copy = std::min(shape.lineBytes, cameraLine - from);
  const auto& table = PatternTable();
  const bool deep = cam.bits > 8;
  for (uint64_t y = 0; y < std::min<uint64_t>(shape.lines, cam.height); ++y)
    // The camera's bytes of the line, in runs that end at its 1 MiB blocks.
    for (uint64_t x = 0; x < copy;) {
      const uint64_t at = y * cameraLine + from + x;
      // The pattern shifts by one at each block boundary, so a single copy from the table is right
      // only within one block.
      const uint64_t run = std::min(copy - x, kBlockData - at % kBlockData);
      uint8_t* out = &p.image[y * shape.lineBytes + x];
      if (!deep) std::memcpy(out, &table[(at + at / kBlockData) & 0xFF], run);
      for (uint64_t i = 0; deep && i < run; ++i) out[i] = PatternByte(0, at + i, cam.bits);
      x += run;
    }
  // The counter's bytes: the first four bytes of a block, or the low bytes
  // of its first four samples.
  const uint32_t step = deep ? 2 : 1;
  // The list comes out in rising image offset, which ProduceFrame needs to walk it once across the
  // blocks. Counter bytes outside the region are left out.
  p.counterAt.clear();
  for (uint64_t at = 0; at < cameraBytes; at += kBlockData)
    for (uint32_t b = 0; b < 4 && at + step * b < cameraBytes; ++b) {
      const uint64_t y = (at + step * b) / cameraLine, x = (at + step * b) % cameraLine;
      if (y < shape.lines && x >= from && x - from < copy)
        p.counterAt.emplace_back(y * shape.lineBytes + x - from, b);
    }
}

// Enters and leaves with mutex_ held through l, but releases it for the copy and for the interrupt
// callback. A frame is delivered whole or not at all: every target block is checked before the
// first is written.
void Board::ProduceFrame(int port, std::unique_lock<std::mutex>& l) {
  Port& p = ports_[port];
  const CameraConfig& cam = config_.camera[port];
  if (const Shape shape = FrameShape(port); shape != p.shape || p.generation == 0) Relayout(p, cam, shape);
  const uint64_t frameBytes = p.image.size();
  const uint64_t lineBytes = std::max<uint64_t>(p.shape.lineBytes, 1);
  // Lost frames use up a number too, so the host sees a gap in the counter.
  const uint32_t frame = p.frameCounter++;
  // Rounds up: 2.5 MiB needs three blocks of 1 MiB.
  const size_t blocks = static_cast<size_t>((frameBytes + kBlockData - 1) / kBlockData);
  std::vector<uint8_t*> targets;
  std::vector<uint64_t> buses;
  auto access = dma_.Access();
  bool ok = regs_[port][kDmaControl / 4] == kDmaRun && !p.blocks.empty() && frameBytes > 0 &&
            blocks <= p.blocks.size();
  for (size_t i = 0; ok && i < blocks; ++i) {
    uint64_t bus = p.blocks[(p.nextBlock + i) % p.blocks.size()];
    auto* block = static_cast<uint8_t*>(dma_.Translate(bus, kBlockData + kBlockHeader));
    // A header word that is not 0 means the host still owns the block.
    if (!block || Load(block + kBlockData) != 0) ok = false;  // not consumed yet
    targets.push_back(block);
    buses.push_back(bus);
  }
  if (!ok) {
    // DMA paused or ring full: the frame is lost and reported by the next one.
    ++p.lost;
    if (p.missedPending < 255) ++p.missedPending;
    return;
  }
  // Adds the configured count to the frames lost since the last delivery; every block header of
  // this frame carries the sum.
  uint32_t missed = std::min<uint32_t>(255, config_.faults.missedTransfers + p.missedPending);
  p.missedPending = 0;
  p.nextBlock = static_cast<uint32_t>((p.nextBlock + blocks) % p.blocks.size());
  const uint32_t periodTicks = static_cast<uint32_t>(88e6 / std::max(cam.fps, 0.001));
  const uint32_t measure = CameraStatusWord(port) >> 8 & 0xFFFF;
  // Block contents that are already in place (see PatternByte) are not
  // written again: only the counter changes from frame to frame.
  std::vector<bool> fresh(blocks);
  for (size_t i = 0; i < blocks; ++i) {
    auto& at = *p.written.try_emplace(buses[i]).first;
    // A block needs a full copy unless it last held the same part of the same image. A new entry
    // cannot match by accident, because the generation is at least 1 by now.
    fresh[i] = at.second != std::pair<uint64_t, uint32_t>{p.generation, static_cast<uint32_t>(i)};
    at.second = {p.generation, static_cast<uint32_t>(i)};
  }
  // Raised before the lock is released, so SetStalled waits for this copy.
  ++producing_;
  l.unlock();
  uint64_t left = frameBytes;
  auto counter = p.counterAt.begin();
  for (size_t i = 0; i < blocks; ++i) {
    uint8_t* block = targets[i];
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, kBlockData));
    const uint64_t start = uint64_t{i} * kBlockData;
    if (fresh[i]) std::memcpy(block, p.image.data() + start, n);
    // The iterator carries on from block to block, writing only the counter bytes that fall into
    // this one.
    for (; counter != p.counterAt.end() && counter->first < start + n; ++counter)
      block[counter->first - start] = static_cast<uint8_t>(frame >> (8 * counter->second));
    left -= n;
    uint8_t* h = block + kBlockData;
    bool last = left == 0;
    // Bus writes land in order: a host that reads the count sees the data.
    Store(h + 4, n, std::memory_order_release);
    Store(h + 8, measure << 16 | (n / lineBytes & 0xFFFF));
    // Only the block that ends the frame has the 0x200 flag; with 2.5 MiB that is the third, whose
    // length is 0.5 MiB.
    Store(h + 12, (frame & 0xFFFF) << 16 | (last ? 0x200u : 0u));
    Store(h + 16, periodTicks);
    Store(h + 20, missed << 3);
    Store(h + 28, static_cast<uint32_t>(p.shape.lineBytes / std::max<uint32_t>(cam.pixelBytes, 1)));
    Store(h + 36, frame);
    // Written last, with release order: a host that sees this word also sees the data and the
    // other header fields.
    Store(h + 0, kValid, std::memory_order_release);
  }
  // Released before mutex_ is taken again, because the start of this function takes them in the
  // order mutex_, then access; waiting for mutex_ while holding access would reverse it.
  access.unlock();
  l.lock();
  --producing_;
  cv_.notify_all();
  p.frameEnd[frame % kFrameEndSlots] = Clock::now();
  if (regs_[port][kTriggerCountEnable / 4]) {
    ++p.frameStarts;
    ++p.frameEnds;
  }
  ++p.produced;
  Fire(port, 0);
  Fire(port, 1);
  Fire(port, 2);
  p.bytesSinceQuota += frameBytes;
  if (p.bytesSinceQuota >= kQuotaBytes) {
    // The remainder carries over, and a large frame still fires once: 10 MiB gives one event and
    // leaves 2 MiB.
    p.bytesSinceQuota %= kQuotaBytes;
    Fire(port, 3);
  }
  cv_.notify_all();
  bool enabled = regs_[1][kInterruptEnable / 4] == 1 || regs_[port][kInterruptEnable / 4] == 1;
  l.unlock();
  if (enabled) {
    std::lock_guard g(irqMutex_);
    if (raise_) raise_();
  }
  l.lock();
}

// Lays out up to 255 bytes in lines of 16, each line filled from its highest used byte down, with
// the count in byte 0. Three bytes land at aux[3], aux[2] and aux[1]. Of twenty, the first 15 fill
// aux[15] down to aux[1] and the rest aux[20] down to aux[16].
void WriteSerialReceive(const uint8_t* bytes, uint32_t count, uint8_t* aux) {
  for (uint32_t k = 0; k < count; ++k) {
    // Byte k lies in line j, which starts with byte `first` and holds `used`.
    const uint32_t j = k < 15 ? 0 : 1 + (k - 15) / 16;
    const uint32_t first = j == 0 ? 0 : 15 + 16 * (j - 1);
    const uint32_t used = std::min<uint32_t>(count - first, j == 0 ? 15 : 16);
    const uint32_t highest = j == 0 ? used : 16 * j + used - 1;
    aux[highest - (k - first)] = bytes[k];
  }
  // The count last: it hands the batch to the host.
  std::atomic_ref<uint8_t>(*aux).store(static_cast<uint8_t>(count), std::memory_order_release);
}

// Hands waiting camera bytes to the host, one batch at a time. The caller holds mutex_. Without a
// usable buffer address, or while the host has not cleared the count byte, the bytes stay queued
// for a later pass.
void Board::FlushSerial(int port) {
  Port& p = ports_[port];
  if (p.rxFifo.empty()) return;
  auto access = dma_.Access();
  uint64_t bus = uint64_t{regs_[port][kAuxHigh / 4]} << 32 | regs_[port][kAuxLow / 4];
  auto* aux = bus ? static_cast<uint8_t*>(dma_.Translate(bus, 16 * 17)) : nullptr;
  if (!aux) return;
  if (std::atomic_ref<uint8_t>(*aux).load(std::memory_order_acquire) != 0)
    return;  // host has not taken the last batch
  // The count is a single byte, so a longer queue goes out in several batches, with one event of
  // source 6 for each.
  uint32_t f = static_cast<uint32_t>(std::min<size_t>(p.rxFifo.size(), 255));
  WriteSerialReceive(p.rxFifo.data(), f, aux);
  p.rxFifo.erase(p.rxFifo.begin(), p.rxFifo.begin() + f);
  Fire(port, 6);
  bool enabled = regs_[1][kInterruptEnable / 4] == 1 || regs_[port][kInterruptEnable / 4] == 1;
  if (enabled) {
    std::lock_guard g(irqMutex_);
    if (raise_) raise_();
  }
}

}  // namespace sim::cl
