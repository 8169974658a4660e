/*
 * Plays a PCI board that writes patterned frames into host memory by DMA and announces them with
 * message interrupts. Host accesses pass through one Window per BAR into word arrays, where
 * certain BAR 0 offsets act as commands that build the ring or the scatter-gather lists. Frame
 * then takes the next frame number, fills a ring slot or a committed buffer and raises the
 * matching message. Registers and lists are guarded by mutex_, interrupt callbacks by irqMutex_.
 * The host has to queue addresses and set the transfer running before Frame can deliver anything.
 */
#include "sim/busgate/board.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace sim::busgate {

namespace {
uint32_t* Word(uint8_t* p) { return reinterpret_cast<uint32_t*>(p); }
uint32_t LoadWord(uint8_t* p) {
  // Acquire pairs with a release store on the other side: whoever sees a flag also sees what was
  // written before it. atomic_ref needs p aligned for a 32-bit word.
  return std::atomic_ref<uint32_t>(*Word(p)).load(std::memory_order_acquire);
}
void StoreWord(uint8_t* p, uint32_t v) {
  std::atomic_ref<uint32_t>(*Word(p)).store(v, std::memory_order_release);
}
void FillPattern(uint8_t* to, uint32_t frame, uint64_t from, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) to[i] = PatternByte(frame, from + i);
}

constexpr uint32_t kMsiCap = 0x50, kPcieCap = 0x70;
}  // namespace

uint8_t PatternByte(uint32_t frame, uint64_t offset) {
  // The first four bytes hold the frame number, lowest byte first, so a reader can tell which
  // frame it got: frame 0x0102 starts 02 01 00 00. Later bytes wrap at 256: offset 100 of frame 3
  // gives 703, stored as 191.
  if (offset < 4) return static_cast<uint8_t>(frame >> (8 * offset));
  return static_cast<uint8_t>(offset * 7 + frame);
}

class Board::Window : public kernel::RegisterWindow {
 public:
  Window(Board& board, size_t bar, uint64_t length) : board_(board), bar_(bar), length_(length) {}
  uint32_t Read32(uint64_t offset) override {
    // Misaligned or out-of-range reads give all ones, like a PCI read that no device answers; such
    // writes are dropped.
    if (offset % 4 || offset >= length_) return 0xFFFFFFFF;
    return board_.Read(bar_, static_cast<uint32_t>(offset));
  }
  void Write32(uint64_t offset, uint32_t value) override {
    if (offset % 4 || offset >= length_) return;
    board_.Write(bar_, static_cast<uint32_t>(offset), value);
  }
  uint64_t Length() const override { return length_; }

 private:
  Board& board_;
  size_t bar_;
  uint64_t length_;
};

Board::Board(BoardConfig config) : config_(std::move(config)) {
  // windows_ and regs_ grow together, so an index means the same BAR in both. Each Window refers
  // back to this Board, which must therefore stay at its address.
  for (size_t b = 0; b < config_.barLengths.size(); ++b) {
    windows_.push_back(std::make_unique<Window>(*this, b, config_.barLengths[b]));
    regs_.emplace_back(static_cast<size_t>(config_.barLengths[b] / 4), 0);
  }
  if (!regs_.empty() && regs_[0].size() > REG_FRAME_BYTES / 4) {
    regs_[0][REG_BOARD_ID / 4] = kBoardId;
    regs_[0][REG_FRAME_BYTES / 4] = 0x10000;
  }
  // Configuration space: capabilities list with MSI at 0x50 and PCI
  // Express at 0x70.
  auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(&config_space_[at], &v, 2); };
  put16(0x00, 0x1D5A);
  put16(0x02, 0xD401);
  put16(0x04, 0x0006);
  // Status bit 4 announces the capabilities list; the pointer at 0x34 counts only when it is set.
  put16(0x06, 0x0010);
  config_space_[0x34] = kMsiCap;
  config_space_[kMsiCap] = 0x05;
  config_space_[kMsiCap + 1] = kPcieCap;
  // Message control: 64-bit, eight requested, the enabled count as set.
  put16(kMsiCap + 2, static_cast<uint16_t>(0x0081 | 3 << 1 | (config_.multipleMessageEnable & 7) << 4));
  config_space_[kPcieCap] = 0x10;
  // A next pointer of zero ends the list.
  config_space_[kPcieCap + 1] = 0x00;
  put16(kPcieCap + 2, 0x0002);
  put16(kPcieCap + 0x12, config_.linkStatus);
}

Board::~Board() = default;

std::vector<kernel::BusResource> Board::Resources() {
  std::vector<kernel::BusResource> r;
  uint64_t base = 0xF6000000;
  for (auto& w : windows_) {
    r.push_back({kernel::BusResource::Memory, base, w->Length(), w.get()});
    // Steps of at least 4 KiB keep small windows on separate pages: lengths 0x100 and 0x10000 get
    // the bases 0xF6000000 and 0xF6001000.
    base += std::max<uint64_t>(w->Length(), 0x1000);
  }
  // The field is a power of two: 2 enables four vectors, and the loop cuts the count at kMessages.
  uint32_t vectors = 1u << (config_.multipleMessageEnable & 7);
  for (uint32_t m = 0; m < std::min(vectors, kMessages); ++m)
    r.push_back({kernel::BusResource::Interrupt, m, 0, nullptr});
  return r;
}

uint32_t Board::ReadConfig(uint32_t offset, void* buffer, uint32_t length) {
  std::lock_guard g(mutex_);
  if (offset >= config_space_.size()) return 0;
  // The check above keeps this subtraction from wrapping. A read across the end is shortened, and
  // the caller learns the length from the result.
  uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(config_space_.size()) - offset);
  std::memcpy(buffer, &config_space_[offset], n);
  return n;
}

void Board::PokeConfig(uint32_t offset, const std::vector<uint8_t>& bytes) {
  std::lock_guard g(mutex_);
  for (size_t i = 0; i < bytes.size() && offset + i < config_space_.size(); ++i)
    config_space_[offset + i] = bytes[i];
}

void Board::ConnectMessageInterrupt(uint32_t message, std::function<void()> raise) {
  std::lock_guard g(irqMutex_);
  if (message < kMessages) raise_[message] = std::move(raise);
}

bool Board::RaiseMessage(uint32_t message) {
  std::lock_guard g(irqMutex_);
  if (message >= kMessages || !raise_[message]) return false;
  // The callback runs with irqMutex_ held, so it must not connect or raise a message itself.
  raise_[message]();
  return true;
}

uint32_t Board::Register(uint32_t offset) const {
  std::lock_guard g(mutex_);
  return regs_.empty() || offset / 4 >= regs_[0].size() ? 0xFFFFFFFF : regs_[0][offset / 4];
}

uint32_t Board::Read(size_t bar, uint32_t offset) {
  std::lock_guard g(mutex_);
  return regs_[bar][offset / 4];
}

void Board::Write(size_t bar, uint32_t offset, uint32_t value) {
  std::lock_guard g(mutex_);
  std::vector<uint32_t>& r = regs_[bar];
  if (bar != 0) {
    r[offset / 4] = value;
    return;
  }
  switch (offset) {
    case REG_BOARD_ID:
    case REG_FRAMES_WRITTEN:
    case REG_FRAMES_HELD:
      return;
    case REG_RING_RESET:
      ring_.clear();
      nextRing_ = 0;
      return;
    case REG_RING_ADDRESS_LOW:
      // The low half completes an address, so the high half must be written first: high 1, then
      // low 0x2000 appends 0x100002000.
      ring_.push_back(uint64_t{r[REG_RING_ADDRESS_HIGH / 4]} << 32 | value);
      return;
    case REG_SG_LENGTH:
      // The length completes an element, so both address halves must already be in their
      // registers.
      pending_.push_back({uint64_t{r[REG_SG_ADDRESS_HIGH / 4]} << 32 | r[REG_SG_ADDRESS_LOW / 4], value});
      return;
    case REG_SG_COMMIT:
      if (!pending_.empty()) buffers_.push_back(std::move(pending_));
      pending_.clear();
      return;
    default:
      r[offset / 4] = value;
  }
}

bool Board::Frame() {
  bool written = false;
  uint32_t message = 0;
  {
    std::lock_guard g(mutex_);
    if (regs_.empty() || regs_[0].size() <= REG_FRAMES_HELD / 4) return false;
    std::vector<uint32_t>& r = regs_[0];
    // Numbers advance for held frames too, so the host sees a gap where frames were lost.
    uint32_t frame = frameCounter_++;
    uint32_t bytes = r[REG_FRAME_BYTES / 4];
    if (r[REG_TRANSFER / 4] == TRANSFER_RUNNING) {
      if (r[REG_TARGET / 4] == TARGET_BUFFERS) {
        written = WriteBuffer(frame, bytes);
        message = MSG_BUFFER_FRAME;
      } else {
        written = WriteRing(frame, bytes);
        message = MSG_RING_FRAME;
      }
    }
    ++r[(written ? REG_FRAMES_WRITTEN : REG_FRAMES_HELD) / 4];
  }
  // Raised after mutex_ is released, so that the handler can access the registers without a
  // deadlock.
  if (written) RaiseMessage(message);
  return written;
}

// Into the next kernel buffer of the ring, unless the host has not freed it.
bool Board::WriteRing(uint32_t frame, uint32_t bytes) {
  if (ring_.empty()) return false;
  // Keeps the pattern from running into the trailer behind it.
  bytes = std::min(bytes, kTrailerOffset);
  auto access = dma_.Access();
  auto* buffer = static_cast<uint8_t*>(dma_.Translate(ring_[nextRing_], kTrailerOffset + kTrailerBytes));
  if (!buffer) return false;
  uint8_t* trailer = buffer + kTrailerOffset;
  // A non-zero word means the host still owns the slot. nextRing_ stays put, so the next frame
  // tries the same slot again.
  if (LoadWord(trailer + 4 * TRAILER_FILLED) != 0) return false;
  FillPattern(buffer, frame, 0, bytes);
  StoreWord(trailer + 4 * TRAILER_FRAME, frame);
  StoreWord(trailer + 4 * TRAILER_BYTES, bytes);
  // Stored last: a host that sees 1 here also sees the pattern, frame number and size.
  StoreWord(trailer + 4 * TRAILER_FILLED, 1);
  nextRing_ = static_cast<uint32_t>((nextRing_ + 1) % ring_.size());
  return true;
}

// Into the first committed application buffer, element by element; the
// frame is cut at the end of the buffer. An element the host memory no
// longer backs (its transfer ended) ends the write there.
bool Board::WriteBuffer(uint32_t frame, uint32_t bytes) {
  if (buffers_.empty()) return false;
  // The buffer leaves the queue before it is written, so it is used up even if the write stops
  // early.
  std::vector<Element> list = std::move(buffers_.front());
  buffers_.erase(buffers_.begin());
  auto access = dma_.Access();
  uint64_t at = 0;
  for (const Element& e : list) {
    if (at >= bytes) break;
    // The last element may be filled in part: 10000 bytes over 4096-byte elements go in as 4096,
    // 4096 and 1808.
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(e.length, bytes - at));
    auto* p = static_cast<uint8_t*>(dma_.Translate(e.address, n));
    if (!p) return false;
    FillPattern(p, frame, at, n);
    at += n;
  }
  return true;
}

}  // namespace sim::busgate
