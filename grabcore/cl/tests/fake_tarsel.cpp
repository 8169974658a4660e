/*
 * Simulates a frame grabber board inside the process: a thread per port plays the camera and fills
 * a ring of transfer blocks with a computable pattern, while the I/O controls of a Channel drain
 * that ring into the caller's buffers. A port's registers, items, events and ring positions sit in
 * its Port behind one mutex, and a block's Valid mark hands the block from camera to reader and
 * back, so both sides copy bytes with the mutex released. A stream is opened, asks for the driver
 * version, locks its user buffers, starts the transfer and then copies. CheckFrame recomputes the
 * pattern on the receiving end.
 */
#include "fake_tarsel.h"

#include <chrono>
#include <cstring>

#include "win32/setupapi.h"
#include "win32/time.h"

using namespace drivers;
using namespace win32;

namespace fake {

constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kNotLocked = static_cast<NTSTATUS>(0xC000002A);

// Bytes j % 251, so that any stretch of a frame is one copy from here.
const std::vector<uint8_t>& Pattern() {
  // A function-local static is initialized once even when several port threads arrive together,
  // and is only read afterwards.
  static const std::vector<uint8_t> pattern = [] {
    // The 251 spare bytes let a copy of a full block start at any phase from 0 to 250 and still
    // end inside the vector.
    std::vector<uint8_t> p(ZUN_BLOCK_DATA_SIZE + 251);
    for (size_t j = 0; j < p.size(); ++j) p[j] = static_cast<uint8_t>(j % 251);
    return p;
  }();
  return pattern;
}

// While header.Valid is zero the data belongs to the camera thread; once it is set, to the reader.
// The header itself is read and changed only with the port's mutex held.
struct Block {
  std::vector<uint8_t> data = std::vector<uint8_t>(ZUN_BLOCK_DATA_SIZE);
  ZUN_BLOCK_HEADER header{};
  // The start value equals no real frame offset, so a prefilled camera writes the block on its
  // first use.
  uint64_t filledOffset = ~0ull;  // frame offset the block holds (prefilled camera)
};

struct FakeTarselBoard::Port {
  // Notifying `changed` cuts short the camera's wait for a free block; its wait for the next frame
  // ends early only for quit.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint32_t, uint32_t> regs;
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  std::map<uint32_t, uint64_t> items;
  std::map<uint32_t, HANDLE> events;
  std::vector<Block> blocks;
  // The reader's place in the ring and the block the camera fills next. Both indexes advance
  // modulo blocks.size().
  uint32_t readBlock = 0, readOffset = 0, writeBlock = 0;
  ZUN_BLOCK_HEADER lastHeader{};
  uint64_t lastStamp = 0;
  // Set by a query of ZUN_ITEM_CURRENT_VERSION, cleared when a stream channel opens, and required
  // before user buffers can be locked.
  bool versionChecked = false;
  ZUN_USER_BUFFER_DESC desc{};
  // Addresses kept as integers; the memory stays the caller's and must outlive the copies made
  // into it.
  std::vector<uint64_t> userBuffers;
  CameraSetup camera;
  bool stalled = false;
  bool missedPending = false;
  bool running = false;
  bool quit = false;
  uint32_t frameId = 0;
  uint32_t sourceCount[8] = {};
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point frameEnds[kFrameEndSlots];
  std::thread thread;

  // Call with the mutex held, since it reads `events`. A type without a registered event is
  // dropped silently.
  void Signal(uint32_t type) {
    auto it = events.find(type);
    if (it != events.end()) SetEvent(it->second);
  }
  // Counts unread bytes from the read position up to the first block that is not valid. Only the
  // first block can be partly read, so readOffset is taken off there alone: blocks of 1000 and 500
  // bytes with readOffset 300 give 1200. The bound on i ends the walk when the whole ring is
  // valid.
  uint64_t Waiting() const {
    uint64_t total = 0;
    for (uint32_t i = 0, b = readBlock; i < blocks.size(); ++i, b = (b + 1) % blocks.size()) {
      const auto& h = blocks[b].header;
      if (!h.Valid) break;
      total += h.Bytes - (b == readBlock ? readOffset : 0);
    }
    return total;
  }
  void Produce();
};

// Camera thread body. It holds the mutex except while waiting or writing block data, and looks at
// `stalled` only between frames, so a stall lets the frame in progress finish.
void FakeTarselBoard::Port::Produce() {
  std::unique_lock l(mutex);
  auto next = std::chrono::steady_clock::now();
  while (!quit) {
    changed.wait_until(l, next, [&] { return quit; });
    if (quit) break;
    if (!running || stalled) {
      // An idle port polls each millisecond, because the wait above does not wake for a start.
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      continue;
    }
    const uint64_t frame = uint64_t(camera.width) * camera.height * camera.bytesPerPixel;
    // The counter starts at 1 and is not reset by a new transfer, so ids keep rising across
    // restarts; a frame cut off by a stop has used up its id too.
    const uint32_t id = ++frameId;
    uint64_t written = 0;
    while (written < frame && !quit && running) {
      Block& b = blocks[writeBlock];
      // A full ring delays the camera instead of losing frames. The short wait returns to the loop
      // condition, so a stop or quit is noticed even if nobody drains the ring.
      if (b.header.Valid) {  // the library has not emptied it yet
        changed.wait_for(l, std::chrono::milliseconds(1));
        continue;
      }
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(ZUN_BLOCK_DATA_SIZE, frame - written));
      // The block is not valid yet, so the reader leaves it alone while the
      // camera fills it without the lock.
      l.unlock();
      // The phase makes byte i of the frame (id + i) % 251 across block borders: id 5 at offset
      // 500 starts at pattern byte 3. A prefilled camera leaves the id out of the phase so a block
      // can be reused unchanged, and CheckFrame therefore does not fit its frames. Reuse becomes
      // permanent only if the ring length is a multiple of the blocks per frame; otherwise a block
      // meets different offsets and is rewritten.
      if (!camera.prefilled) {
        std::memcpy(b.data.data(), Pattern().data() + (id + written) % 251, n);
      } else if (b.filledOffset != written) {
        std::memcpy(b.data.data(), Pattern().data() + written % 251, n);
        b.filledOffset = written;
      }
      // Written after the pattern, and also for a reused block, because the counter changes with
      // each frame. The minimum covers a frame shorter than four bytes.
      if (written == 0) std::memcpy(b.data.data(), &id, std::min<uint32_t>(4, n));
      l.lock();
      written += n;
      // The header is published under the mutex after the data is complete, so a reader that sees
      // Valid finds the whole block.
      b.header = {};
      b.header.Valid = ZUN_BLOCK_VALID;
      b.header.Bytes = n;
      // The upper half carries the low 16 bits of the id, so id 3 gives 0x00030000 and id 65536
      // gives 0 again. The block that completes the frame adds the last-block flag.
      b.header.Trig = (id << 16) | (written == frame ? ZUN_TRIG_LAST_BLOCK : 0);
      b.header.Cl = camera.periodUs * 88;
      // The pending mark is cleared only at the frame's end, so each block of the frame published
      // after the injection carries this bit.
      b.header.St = missedPending ? (1u << 3) : 0;
      writeBlock = (writeBlock + 1) % blocks.size();
    }
    // A stopped frame gets no end time, no count and no event.
    if (!running) continue;
    frameEnds[id % kFrameEndSlots] = std::chrono::steady_clock::now();
    // Count and register change before the event is set, so a waiter it wakes reads the new value.
    ++sourceCount[1];
    regs[0x104] = sourceCount[1] << 4;
    Signal(1);
    // Injections made before the same frame end merge into one report.
    if (missedPending) {
      missedPending = false;
      items[ZUN_ITEM_MISSED_TRANSFERS] = 1;
      Signal(ZUN_EVENT_DATA);
    }
    // The period runs from the end of this frame, so the spacing of frames is the period plus the
    // fill time. With a period of 0 the deadline has already passed and the next frame follows at
    // once.
    next = std::chrono::steady_clock::now() + std::chrono::microseconds(camera.periodUs);
  }
}

// Each thread starts last, when its port is completely set up, and idles until `running` is set.
// It keeps a raw Port pointer, which stays valid as `ports` grows because the vector holds
// unique_ptrs.
FakeTarselBoard::FakeTarselBoard(bool two, uint32_t blocks) : twoPorts(two), blockCount(blocks) {
  for (int p = 0; p < (two ? 2 : 1); ++p) {
    auto port = std::make_unique<Port>();
    port->blocks.resize(blocks);
    port->regs[0] = 0x12345678;
    port->regs[12] = 0x00010203;
    port->regs[28] = 0xCAFE0000u + p;
    port->regs[220] = (88u << 8) | 1;  // camera present, pixel clock 256 MHz / 88 ticks
    port->items[ZUN_ITEM_LINK_STATUS] = 0x1082 | 0x80;
    port->items[ZUN_ITEM_REGISTER_DELAY] = 65;
    port->thread = std::thread([raw = port.get()] { raw->Produce(); });
    ports.push_back(std::move(port));
  }
}

// Quit is set under the mutex so that the thread cannot miss it between testing the condition and
// going to sleep. The join must come before the Port is destroyed, as the thread uses its members
// to the end.
FakeTarselBoard::~FakeTarselBoard() {
  for (auto& p : ports) {
    {
      std::lock_guard l(p->mutex);
      p->quit = true;
    }
    p->changed.notify_all();
    p->thread.join();
  }
}

// Ids 1024 apart share a slot: frame 1025 replaces the time of frame 1. For a frame that has not
// ended, the answer is an older frame's time or the clock's epoch.
std::chrono::steady_clock::time_point FakeTarselBoard::FrameEnd(int port, uint32_t id) {
  std::lock_guard l(PortAt(port).mutex);
  return PortAt(port).frameEnds[id % kFrameEndSlots];
}

// Takes no lock; callers lock the port's mutex themselves. A port number the board lacks throws
// std::out_of_range.
FakeTarselBoard::Port& FakeTarselBoard::PortAt(int port) { return *ports.at(port); }
// The frame size is computed at the start of a frame, so a new width or height counts from the
// next one.
void FakeTarselBoard::SetCamera(int port, CameraSetup setup) {
  std::lock_guard l(PortAt(port).mutex);
  PortAt(port).camera = setup;
}
void FakeTarselBoard::Stall(int port, bool stalled) {
  std::lock_guard l(PortAt(port).mutex);
  PortAt(port).stalled = stalled;
}
void FakeTarselBoard::InjectMissedTransfer(int port) {
  std::lock_guard l(PortAt(port).mutex);
  PortAt(port).missedPending = true;
}
uint32_t FakeTarselBoard::Register(int port, uint32_t offset) {
  std::lock_guard l(PortAt(port).mutex);
  // Indexing the map creates a missing entry, so a register that was never set reads 0.
  return PortAt(port).regs[offset];
}
// Changes the stored value only: it is not logged in `writes` and does not start or stop the
// camera, unlike a write through the I/O control.
void FakeTarselBoard::SetRegister(int port, uint32_t offset, uint32_t value) {
  std::lock_guard l(PortAt(port).mutex);
  PortAt(port).regs[offset] = value;
}
std::vector<std::pair<uint32_t, uint32_t>> FakeTarselBoard::Writes(int port) {
  std::lock_guard l(PortAt(port).mutex);
  return PortAt(port).writes;
}
void FakeTarselBoard::ClearWrites(int port) {
  std::lock_guard l(PortAt(port).mutex);
  PortAt(port).writes.clear();
}

namespace {

// One open channel of a port.
class Channel : public FileObject {
 public:
  // Opening a stream makes the version query necessary again before buffers can be locked. The
  // body goes through board_ because the parameter has been moved from; the shared pointer keeps
  // the board alive while the channel is open.
  Channel(std::shared_ptr<FakeTarselBoard> board, int port, bool stream)
      : board_(std::move(board)), port_(port), stream_(stream) {
    if (stream) {
      std::lock_guard l(board_->PortAt(port).mutex);
      board_->PortAt(port).versionChecked = false;
    }
  }
  // Requests finish before the call returns, and the OVERLAPPED is ignored. The port's mutex is
  // held throughout except during the data copy, and `returned` stays 0 unless a case sets it.
  NTSTATUS IoControl(DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength, DWORD* returned,
                     OVERLAPPED*) override {
    auto& p = board_->PortAt(port_);
    std::unique_lock l(p.mutex);
    *returned = 0;
    switch (code) {
      case IOCTL_ZUNTARSEL_FIRMWARE_TYPE:
        if (outLength < 4) return kInvalidParameter;
        *static_cast<uint32_t*>(out) = board_->twoPorts ? 1 : 0;
        *returned = 4;
        return STATUS_SUCCESS;
      case IOCTL_ZUNTARSEL_READ_REGISTER:
      case IOCTL_ZUNTARSEL_WRITE_REGISTER: {
        if (inLength < 12) return kInvalidParameter;
        ZUN_REGISTER_ACCESS r;
        std::memcpy(&r, in, 12);
        if (r.Space != 2 || r.Slot > 1) return kInvalidParameter;
        // Slot 1 selects port 0; slot 0 selects port 1 on a two-port board and port 0 on a
        // single-port one.
        auto& target = board_->PortAt(r.Slot == 1 ? 0 : (board_->twoPorts ? 1 : 0));
        std::map<uint32_t, uint32_t>& regs = &target == &p ? p.regs : target.regs;
        if (code == IOCTL_ZUNTARSEL_READ_REGISTER) {
          if (outLength < 12) return kInvalidParameter;
          r.Value = regs[r.Offset];
          std::memcpy(out, &r, 12);
          *returned = 12;
        } else {
          // Registers 28 and 32 take DMA block addresses on the way in; 28
          // reads back the serial number.
          if (r.Offset != 28 && r.Offset != 32) regs[r.Offset] = r.Value;
          // The log also keeps writes to 28 and 32, whose values are not stored, so tests can
          // still inspect them.
          p.writes.push_back({r.Offset, r.Value});
          // Register 0x34 is also the run switch: 1 runs the camera, another value halts it. The
          // ring keeps its contents, unlike with IOCTL_ZUNTARSEL_START_TRANSFER.
          if (r.Offset == 0x34) p.running = r.Value == 1;
          p.changed.notify_all();
        }
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM: {
        ZUN_DEVICE_ITEM item;
        std::memcpy(&item, in, 12);
        // Answers are gathered in 64 bits and split into Value and High below. An item that was
        // never set reads 0.
        uint64_t v = 0;
        switch (item.Item) {
          case ZUN_ITEM_BYTES_WAITING: v = p.Waiting(); break;
          case ZUN_ITEM_CURRENT_VERSION: v = ZUNTARSEL_DRIVER_VERSION; p.versionChecked = true; break;
          case ZUN_ITEM_TRAILER_WORD4: v = p.lastHeader.Cl; break;
          case ZUN_ITEM_LINE_FIELD: v = p.lastHeader.LineField; break;
          case ZUN_ITEM_READ_FRAME_ID: v = p.blocks[p.readBlock].header.Trig & 0xFFFF0000u; break;
          default: v = p.items.count(item.Item) ? p.items[item.Item] : 0; break;
        }
        item.Value = static_cast<uint32_t>(v);
        item.High = static_cast<uint32_t>(v >> 32);
        std::memcpy(out, &item, 12);
        *returned = 12;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_TRANSFER_CONTROL: {
        ZUN_DEVICE_ITEM item;
        std::memcpy(&item, in, 12);
        // This item sets the event numbered in Value and stores nothing; other items are kept as
        // 64-bit values for later queries.
        if (item.Item == ZUN_ITEM_SIGNAL_EVENT) {
          p.Signal(item.Value);
          return STATUS_SUCCESS;
        }
        p.items[item.Item] = uint64_t(item.High) << 32 | item.Value;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_REGISTER_EVENT:
      case IOCTL_ZUNTARSEL_UNREGISTER_EVENT: {
        ZUN_EVENT_REGISTRATION r;
        std::memcpy(&r, in, std::min<DWORD>(inLength, sizeof(r)));
        // Registering an index again replaces its handle, and unregistering goes by index alone.
        // The handle stays the caller's; it is not closed here.
        if (code == IOCTL_ZUNTARSEL_REGISTER_EVENT) p.events[r.Index] = r.Event;
        else p.events.erase(r.Index);
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_GET_BLOCK_LIST: {
        if (outLength < sizeof(ZUN_BUFFER_TABLE)) return kInvalidParameter;
        ZUN_BUFFER_TABLE t{};
        t.Count = static_cast<uint32_t>(p.blocks.size());
        // Invented addresses, one block size apart from 4 GiB upward. They only fill the table and
        // are never dereferenced here; data moves through COPY_BUFFER.
        for (uint32_t i = 0; i < t.Count; ++i) t.Address[i] = 0x100000000ull + i * uint64_t(ZUN_BLOCK_SIZE);
        std::memcpy(out, &t, sizeof(t));
        *returned = sizeof(t);
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_START_TRANSFER:
        // Unread blocks of an earlier run are dropped and both ring positions return to 0
        // together, which keeps reader and camera in step. Time stamps count from here.
        p.readBlock = p.readOffset = p.writeBlock = 0;
        for (auto& b : p.blocks) b.header = {};
        p.items[ZUN_ITEM_MISSED_TRANSFERS] = 0;
        p.start = std::chrono::steady_clock::now();
        p.regs[8] = 9;
        p.regs[0x34] = 1;
        p.running = true;
        p.changed.notify_all();
        return STATUS_SUCCESS;
      // Blocks already filled stay valid, so they can still be copied after the stop.
      case IOCTL_ZUNTARSEL_STOP_TRANSFER:
        p.regs[0x34] = 0;
        p.running = false;
        p.changed.notify_all();
        return STATUS_SUCCESS;
      case IOCTL_ZUNTARSEL_PCI_CONFIGURATION:
        if (outLength >= 256) {
          std::memset(out, 0, 256);
          static_cast<uint8_t*>(out)[4] = 0x06;
          *returned = 256;
        }
        return STATUS_SUCCESS;
      case IOCTL_ZUNTARSEL_GET_FRAME_INFO: {
        ZUN_FRAME_INFO info{};
        info.ReadIndex = p.readBlock;
        info.ReadOffset = p.readOffset;
        info.LastPartial = 0xFFFFFFFF;
        // Header and time stamp describe the latest piece copied, which may come from a block
        // before ReadIndex.
        info.LastHeader = p.lastHeader;
        info.TimeStamp = p.lastStamp;
        std::memcpy(out, &info, sizeof(info));
        *returned = sizeof(info);
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_DUMP_CONTEXT: {
        if (outLength < ZUN_DUMP_CONTEXT_SIZE) return kInvalidParameter;
        std::memset(out, 0, outLength);
        auto* h = static_cast<ZUN_BLOCK_HEADER*>(out);
        // Headers go out by ring index, not from the read position, and at most 256 of them.
        for (size_t i = 0; i < p.blocks.size() && i < 256; ++i) h[i] = p.blocks[i].header;
        *returned = outLength;
        return STATUS_SUCCESS;
      }
      // Adds up the unread bytes of one frame from the read position. Bit 31 reports that the
      // frame's end was found, either by the end-of-frame flag or by a block of another frame; the
      // low 29 bits hold the sum. Blocks of 1000 and 500 bytes with readOffset 200 and the flag on
      // the second give 1300 with bit 31, 0x80000514. FrameId must have its low 16 bits clear to
      // match.
      case IOCTL_ZUNTARSEL_QUERY_STATE: {
        ZUN_FRAME_QUERY q;
        std::memcpy(&q, in, 8);
        uint64_t sum = 0;
        bool end = false;
        for (uint32_t i = 0, b = p.readBlock; i < p.blocks.size(); ++i, b = (b + 1) % p.blocks.size()) {
          const auto& h = p.blocks[b].header;
          if (!h.Valid || !h.Bytes) break;
          if ((h.Trig & 0xFFFF0000u) != q.FrameId) {
            end = true;
            break;
          }
          sum += h.Bytes - (b == p.readBlock ? p.readOffset : 0);
          if (h.Trig & ZUN_TRIG_END_OF_FRAME) {
            end = true;
            break;
          }
        }
        q.Result = static_cast<uint32_t>(sum & 0x1FFFFFFF) | (end ? 0x80000000u : 0);
        std::memcpy(out, &q, 8);
        *returned = 8;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL:
      case IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL:
        if (out && outLength >= 4) *returned = 4;
        return STATUS_SUCCESS;
      case IOCTL_ZUNTARSEL_CHECK_DEVICE:
        // Replaces the 65 set at construction, so a later item query shows that the check ran.
        p.items[ZUN_ITEM_REGISTER_DELAY] = 24;
        return STATUS_SUCCESS;
      case IOCTL_ZUNTARSEL_LOCK_USER_BUFFER: {
        if (!p.versionChecked) return ZUN_STATUS_VERSION_NOT_CHECKED;
        std::memcpy(&p.desc, in, sizeof(p.desc));
        // Addresses points to an array of desc.Buffers 64-bit addresses. The array is copied and
        // may go away after the call; the buffers it names may not.
        const auto* a = reinterpret_cast<const uint64_t*>(p.desc.Addresses);
        p.userBuffers.assign(a, a + p.desc.Buffers);
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNTARSEL_COPY_BUFFER: {
        ZUN_COPY_REQUEST r;
        std::memcpy(&r, in, 12);
        if (r.Buffer >= p.userBuffers.size()) return kNotLocked;
        Block& b = p.blocks[p.readBlock];
        if (!b.header.Valid || p.readOffset > b.header.Bytes) return kInvalidParameter;
        const uint64_t bufferSize = uint64_t(p.desc.LineSize) * p.desc.Lines;
        // Position counts lines and Count counts bytes: with a LineSize of 256, position 64 starts
        // at byte 16384. The copy ends at Count, at the buffer's end or at the first block not yet
        // valid, so success can mean fewer bytes than asked for.
        uint64_t at = uint64_t(r.Position) * p.desc.LineSize;
        uint64_t left = r.Count;
        auto* dst = reinterpret_cast<uint8_t*>(p.userBuffers[r.Buffer]);
        // Whole blocks of one frame may be drawn in one request.
        while (left > 0 && at < bufferSize) {
          Block& blk = p.blocks[p.readBlock];
          if (!blk.header.Valid) break;
          const uint64_t n = std::min<uint64_t>({left, blk.header.Bytes - p.readOffset, bufferSize - at});
          // A valid block is the reader's until it is emptied: copy without
          // the lock so that the camera goes on filling other blocks.
          const uint32_t from = p.readOffset;
          l.unlock();
          std::memcpy(dst + at, blk.data.data() + from, n);
          l.lock();
          at += n;
          left -= n;
          p.readOffset += static_cast<uint32_t>(n);
          p.lastHeader = blk.header;
          p.lastStamp = static_cast<uint64_t>(
              std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - p.start).count());
          // Clearing the header gives a fully read block back to the camera; a partly read one
          // stays valid and the next request resumes at readOffset.
          if (p.readOffset == blk.header.Bytes) {
            blk.header = {};
            p.readOffset = 0;
            p.readBlock = (p.readBlock + 1) % p.blocks.size();
          }
        }
        p.changed.notify_all();
        return STATUS_SUCCESS;
      }
      default:
        return kInvalidParameter;
    }
  }

 private:
  std::shared_ptr<FakeTarselBoard> board_;
  int port_;
  bool stream_;
};

// Opens channels on one board. The shared pointer keeps the board alive as long as the interface
// is registered.
class Target : public DeviceInterfaceTarget {
 public:
  explicit Target(std::shared_ptr<FakeTarselBoard> board) : board_(std::move(board)) {}
  OpenResult OpenInterface(std::string_view ref, const OpenRequest&) override {
    struct Name {
      const char* text;
      int port;
      bool stream;
    } names[] = {{"", 0, false},
                 {ZUN_CL_CONTROL_MANAGER, 0, false},
                 {ZUN_CL_CONTROL_PORT_0, 0, false},
                 {ZUN_CL_CONTROL_PORT_1, 1, false},
                 {ZUN_CL_STREAM_PORT_0, 0, true},
                 {ZUN_CL_STREAM_PORT_1, 1, true}};
    for (const Name& n : names) {
      if (ref != n.text) continue;
      // A port name the board does not have fails with the same error as an unknown name. The
      // empty reference opens control of port 0.
      if (n.port >= static_cast<int>(board_->ports.size())) break;
      return {std::make_shared<Channel>(board_, n.port, n.stream), ERROR_SUCCESS};
    }
    return {nullptr, ERROR_INVALID_PARAMETER};
  }

 private:
  std::shared_ptr<FakeTarselBoard> board_;
};

}  // namespace

void InstallBoards(const std::vector<std::shared_ptr<FakeTarselBoard>>& boards) {
  int n = 0;
  for (const auto& b : boards) {
    DeviceNodeInfo info;
    info.description = "Simulated CL board";
    info.location = "PCI bus " + std::to_string(n + 1);
    // The increment sits in the last use of n, so the first board is on "PCI bus 1" with instance
    // number 0.
    info.instanceId = "SIM\\CL\\" + std::to_string(n++);
    info.restart = [] { return false; };
    DeviceNodeId node = RegisterDeviceNode(info);
    RegisterDeviceInterface(node, GUID_DEVINTERFACE_ZUNTARSEL, std::make_shared<Target>(b));
  }
}

// The first four bytes are the counter and are exempt from the pattern; with id 3, byte 4 must be
// 7. The wider return type keeps -1 apart from every 32-bit counter.
int64_t CheckFrame(const uint8_t* data, size_t size) {
  if (size < 4) return -1;
  uint32_t id;
  std::memcpy(&id, data, 4);
  for (size_t i = 4; i < size; ++i)
    if (data[i] != static_cast<uint8_t>((id + i) % 251)) return -1;
  return id;
}

}  // namespace fake
