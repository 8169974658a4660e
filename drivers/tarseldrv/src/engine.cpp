// Acquisition engine: register access, hardware preparation, the DMA ring
// with its block headers, interrupt sources, pause and resume, frame progress
// and the copy into the program's locked buffers.
#include <algorithm>
#include <cstring>
#include <optional>

#include <emmintrin.h>

#include "context.h"

namespace tarseldrv {

using namespace kernel;

uint32_t ReadRegister(DEVICE_CONTEXT& dc, int slot, uint32_t offset) {
  SpinLockGuard g(dc.registerLock);
  const MappedRange& r = dc.Slot(slot);
  uint32_t v = r ? READ_REGISTER_ULONG(r, offset) : 0xFFFFFFFF;
  ++dc.accessCount;
  KeStallExecutionProcessor(dc.delay.load());
  return v;
}

void WriteRegister(DEVICE_CONTEXT& dc, int slot, uint32_t offset, uint32_t value) {
  SpinLockGuard g(dc.registerLock);
  const MappedRange& r = dc.Slot(slot);
  if (r) WRITE_REGISTER_ULONG(r, offset, value);
  ++dc.accessCount;
  KeStallExecutionProcessor(dc.delay.load());
}

void ReadHeader(const uint8_t* block, ZUN_BLOCK_HEADER* header) {
  auto* words = reinterpret_cast<uint32_t*>(header);
  for (int i = 0; i < 32; ++i) words[i] = HeaderWord(block, i);
}

// Word 0 last: once it is 0 the board may write the block again.
void ClearHeader(uint8_t* block) {
  for (int i = 31; i >= 0; --i) SetHeaderWord(block, i, 0);
}

void InitPort(PORT_BLOCK& port, int index) {
  port.slot = index == 0 ? 1 : 0;
  port.baud = 1200;
  port.idle.Set();
}

void SetFrameSize(PORT_BLOCK& p, uint32_t s) {
  p.frameSize = s;
  p.frameUnits = static_cast<uint32_t>((uint64_t{s} + kMiB - 1) / kMiB);
  p.quotaIndex = s > 20 * kMiB ? std::max<uint32_t>(1, static_cast<uint32_t>((s - 20 * kMiB) / (4 * kMiB))) : 1;
  uint32_t m = static_cast<uint32_t>(s / (4 * kMiB));
  // A multiple of 4 MiB takes one less; 0 stays 0 instead of wrapping.
  if (s % (4 * kMiB) == 0 && m > 0) --m;
  p.quotaModulus = m;
}

// ---------------------------------------------------------------------------
// Hardware

NTSTATUS PrepareHardware(Device& device, const std::vector<BusResource>& resources) {
  auto& dc = device.Context<DEVICE_CONTEXT>();
  if (resources.empty()) return STATUS_DEVICE_CONFIGURATION_ERROR;
  int memory = 0;
  dc.portRange = false;
  for (const BusResource& r : resources) {
    if (r.kind == BusResource::Port && !dc.portRange) {
      dc.portRange = true;  // mapped but not used
    } else if (r.kind == BusResource::Memory && memory < 2) {
      MappedRange m = device.MapIoSpace(r);
      if (!m) return STATUS_INSUFFICIENT_RESOURCES;
      (memory++ == 0 ? dc.bar0 : dc.bar2) = m;
    }
  }
  if (memory < 2) return STATUS_INSUFFICIENT_RESOURCES;

  dc.lastPort = ((ReadRegister(dc, 1, REG_FIRMWARE) >> 16) & 0xFF) == 3 ? 1 : 0;
  for (uint32_t p = 0; p < 2; ++p) {
    uint32_t v = p < dc.PortsInUse() ? PortRead(dc, p, REG_STATUS) : 0;
    for (int n = 0; n < 8; ++n) dc.ports[p].previous[n] = dc.ports[p].current[n] = (v >> (4 * n)) & 0xF;
  }
  for (uint32_t p = 0; p < dc.PortsInUse(); ++p) {
    PortWrite(dc, p, REG_INTERRUPT_ENABLE, 1);
    PortWrite(dc, p, REG_CLEAR, 0);
  }
  for (int i = 0; i < 8; ++i) dc.snapshot[i] = ReadRegister(dc, 1, REG_SNAPSHOT + 8 * i);

  for (uint32_t p = 0; p < dc.PortsInUse(); ++p) {
    PORT_BLOCK& port = dc.ports[p];
    if (port.aux) continue;  // the ring lives until the device is removed
    NTSTATUS s = CommonBuffer::Create(*dc.dma, ZUN_BLOCK_SIZE, &port.aux);
    if (!NT_SUCCESS(s)) return s;
    while (port.ring.size() < kRingBuffers) {
      std::unique_ptr<CommonBuffer> b;
      if (!NT_SUCCESS(CommonBuffer::Create(*dc.dma, ZUN_BLOCK_SIZE, &b))) break;
      port.ring.push_back(std::move(b));
    }
    if (port.ring.size() < kMinRingBuffers) {
      // A failed start keeps nothing: the next one builds the whole ring anew.
      port.ring.clear();
      port.aux.reset();
      return STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  dc.linkStatus = 0;
  return STATUS_SUCCESS;
}

NTSTATUS ReleaseHardware(Device& device) {
  auto& dc = device.Context<DEVICE_CONTEXT>();
  for (uint32_t p = 0; p < 2; ++p) Unlink(dc, p);
  dc.bar0 = {};
  dc.bar2 = {};
  dc.portRange = false;
  return STATUS_SUCCESS;
}

NTSTATUS EnableInterrupt(DEVICE_CONTEXT& dc) {
  for (uint32_t p = 0; p < dc.PortsInUse(); ++p) PortWrite(dc, p, REG_INTERRUPT_ENABLE, 1);
  return STATUS_SUCCESS;
}

void FindLinkStatus(DEVICE_CONTEXT& dc) {
  uint8_t cfg[256] = {};
  uint32_t n = 0;
  if (!NT_SUCCESS(dc.device->ReadConfigSpace(0, cfg, 64, &n))) return;
  uint16_t status;
  std::memcpy(&status, cfg + 6, 2);
  if (!(status & 0x10)) return;
  uint8_t at = (cfg[0x0E] & 0x7F) == 2 ? cfg[0x14] : cfg[0x34];
  for (int guard = 0; at && guard < 48; ++guard) {
    uint8_t cap[44] = {};
    if (!NT_SUCCESS(dc.device->ReadConfigSpace(at, cap, std::min<uint32_t>(44, 256 - at), &n))) return;
    if (cap[0] == 0x10) {
      uint16_t link;
      std::memcpy(&link, cap + 0x12, 2);
      dc.linkStatus = link;
      return;
    }
    at = cap[1];
  }
}

void CalibrateDelay(DEVICE_CONTEXT& dc) {
  if (dc.delay.load() != kInitialDelay) return;
  SpinLockGuard g(dc.registerLock);
  uint32_t lower = 16, upper = 64;
  while (lower < upper) {
    uint32_t d = (lower + upper) / 2;
    uint32_t v = dc.bar2 ? READ_REGISTER_ULONG(dc.bar2, REG_PROBE) : 0xFFFFFFFF;
    KeStallExecutionProcessor(d);
    if (v == 0xFFFFFFFF)
      lower = d + 1;
    else
      upper = d;
  }
  dc.delay = lower;
}

// ---------------------------------------------------------------------------
// Ring bookkeeping

namespace {
uint32_t RingSize(const PORT_BLOCK& p) { return static_cast<uint32_t>(p.ring.size()); }
uint8_t* Block(PORT_BLOCK& p, uint32_t i) { return p.ring[i]->VirtualAddress(); }
bool HoldsData(const uint8_t* b) { return HeaderWord(b, 0) && HeaderWord(b, 1); }
uint32_t FrameOf(const uint8_t* b) { return HeaderWord(b, 3) & 0xFFFF0000; }
// The data bytes a header claims, never more than the block holds.
uint32_t BlockBytes(const uint8_t* b) { return std::min(HeaderWord(b, 1), ZUN_BLOCK_DATA_SIZE); }

// Whether the free ring space (1 MiB for each block whose header word 0 is
// 0; none for a port beyond the last) exceeds `bytes`. Counting stops once
// it does, so a mostly empty ring is not walked header by header.
bool FreeSpaceAbove(DEVICE_CONTEXT& dc, uint32_t port, uint64_t bytes) {
  if (port > dc.lastPort) return false;
  PORT_BLOCK& p = dc.ports[port];
  uint64_t free = 0;
  for (uint32_t i = 0; i < RingSize(p); ++i)
    if (HeaderWord(Block(p, i), 0) == 0 && (free += kMiB) > bytes) return true;
  return false;
}

uint64_t Microseconds(DEVICE_CONTEXT& dc, const PORT_BLOCK& p) {
  int64_t freq = 0;
  int64_t now = KeQueryPerformanceCounter(&freq);
  return static_cast<uint64_t>(now - p.transferStart) * 1'000'000 / static_cast<uint64_t>(freq);
}

void StepWriteIndex(DEVICE_CONTEXT& dc, uint32_t port) {
  SpinLockGuard g(dc.stateLock);
  PORT_BLOCK& p = dc.ports[port];
  uint32_t n = RingSize(p);
  if (!n) return;
  uint64_t now = Microseconds(dc, p);
  uint32_t candidate = p.writeIndex;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = (p.writeIndex + i) % n;
    if (c == p.readIndex && p.readIndex != p.writeIndex) break;
    if (HoldsData(Block(p, c))) {
      p.timeStamps[c] = now;
      candidate = (c + 1) % n;
    }
  }
  p.writeIndex = candidate;
}

// Pauses the port's DMA unless more than `bytes` of its ring are free. The
// test and the pause are one step under the state lock, as is the resume
// after a copy: a copy that empties the ring between the two would leave the
// DMA paused with nothing left to copy, and the grab would stop for good.
void PauseUnlessFree(DEVICE_CONTEXT& dc, uint32_t port, uint64_t bytes, uint32_t reason) {
  SpinLockGuard g(dc.stateLock);
  if (FreeSpaceAbove(dc, port, bytes)) return;
  PortWrite(dc, port, REG_DMA_CONTROL, DMA_PAUSE);
  ++dc.ports[port].overflow;
  dc.ports[port].pauseReason = reason;
}

// Ports paused for `reason` tell the program through the data event.
void FollowUp(DEVICE_CONTEXT& dc, uint32_t reason) {
  for (uint32_t q = 0; q < dc.PortsInUse(); ++q) {
    PORT_BLOCK& p = dc.ports[q];
    std::shared_ptr<win32::Event> e;
    {
      SpinLockGuard g(dc.stateLock);
      if (p.pauseReason != reason || !p.dataEvent) continue;
      p.pauseReason = 0;
      p.pausedForSpace = 1;
      e = p.dataEvent;
    }
    KeSetEvent(e);
  }
}

void HandleSource(DEVICE_CONTEXT& dc, uint32_t firing, int source) {
  switch (source) {
    case 1:
      for (uint32_t q = 0; q < dc.PortsInUse(); ++q) {
        StepWriteIndex(dc, q);
        PauseUnlessFree(dc, q, uint64_t{dc.ports[q].pauseThreshold} + kSpaceMargin, 1);
      }
      FollowUp(dc, 1);
      break;
    case 2: {
      for (uint32_t q = 0; q < dc.PortsInUse(); ++q) {
        StepWriteIndex(dc, q);
        const PORT_BLOCK& p = dc.ports[q];
        if (p.frameSize <= 4 * kMiB) PauseUnlessFree(dc, q, p.frameSize + kSpaceMargin, 1);
      }
      PORT_BLOCK& p = dc.ports[firing];
      int64_t now = KeQueryPerformanceCounter(nullptr);
      {
        SpinLockGuard g(dc.stateLock);
        if (p.counters[2].load() != 1) p.framePeriod = static_cast<uint32_t>(now - p.previousSource2);
        p.previousSource2 = static_cast<uint64_t>(now);
      }
      FollowUp(dc, 1);
      break;
    }
    case 3:
      for (uint32_t q = 0; q < dc.PortsInUse(); ++q) {
        StepWriteIndex(dc, q);
        const PORT_BLOCK& p = dc.ports[q];
        uint32_t m = p.quotaModulus;
        if (!m) continue;
        uint32_t want = p.quotaIndex == m ? 0 : p.quotaIndex;
        if (p.counters[3].load() % m == want) PauseUnlessFree(dc, q, p.frameSize + kSpaceMargin, 2);
      }
      FollowUp(dc, 2);
      break;
    case 6:
      ReceiveSerial(dc);
      break;
    default:
      break;
  }
}
}  // namespace

void SignalEvent(DEVICE_CONTEXT& dc, PORT_BLOCK& port, uint32_t index) {
  std::shared_ptr<win32::Event> e;
  {
    SpinLockGuard g(dc.stateLock);
    e = index == ZUN_EVENT_DATA ? port.dataEvent : index < 8 ? port.events[index] : nullptr;
  }
  KeSetEvent(e);
}

void Dpc(DEVICE_CONTEXT& dc) {
  for (uint32_t q = 0; q < dc.PortsInUse(); ++q) {
    PORT_BLOCK& p = dc.ports[q];
    uint32_t v;
    {
      SpinLockGuard g(dc.stateLock);
      v = PortRead(dc, q, REG_STATUS);
      for (int n = 0; n < 8; ++n) p.current[n] = (v >> (4 * n)) & 0xF;
    }
    if (v == 0xFFFFFFFF) continue;  // board gone
    for (int n = 0; n < 8; ++n) {
      if (p.current[n] == p.previous[n]) continue;
      ++p.counters[n];
      p.previous[n] = p.current[n];
      HandleSource(dc, q, n);
      SignalEvent(dc, p, static_cast<uint32_t>(n));
    }
  }
}

void ResetRing(DEVICE_CONTEXT& dc, uint32_t port) {
  SpinLockGuard g(dc.stateLock);
  PORT_BLOCK& p = dc.ports[port];
  p.readIndex = p.readOffset = p.writeIndex = 0;
  p.dropRest = p.pausedForSpace = p.droppedBytes = p.item26 = 0;
  p.missAnnounced.reset();
}

void StartTransfer(DEVICE_CONTEXT& dc, uint32_t port) {
  PORT_BLOCK& p = dc.ports[port];
  {
    SpinLockGuard g(dc.stateLock);
    p.readIndex = p.readOffset = p.writeIndex = 0;
    p.dropRest = p.pausedForSpace = p.framePeriod = 0;
    p.item20 = p.item21 = p.droppedBytes = p.item24 = p.item26 = p.item27 = 0;
    p.missAnnounced.reset();
    p.previousSource2 = 0;
    p.bytesCopied = 0;
    p.transferStart = KeQueryPerformanceCounter(&dc.frequency);
    for (auto& c : p.counters) c = 0;
    p.overflow = 0;
    for (uint32_t i = 0; i < RingSize(p); ++i) ClearHeader(Block(p, i));
  }
  PortWrite(dc, port, REG_DMA_CONTROL, DMA_RUN);
  PortWrite(dc, port, REG_ACQUISITION, 1);
}

uint64_t BytesWaiting(DEVICE_CONTEXT& dc, uint32_t port) {
  PORT_BLOCK& p = dc.ports[port];
  uint32_t n = RingSize(p);
  if (!n) return 0;
  uint32_t r, o, w;
  {
    SpinLockGuard g(dc.stateLock);
    r = p.readIndex, o = p.readOffset, w = p.writeIndex;
  }
  // The results go in under the state lock: a frame copy runs beside this.
  std::optional<uint32_t> first, item26, missFrame;
  for (uint32_t i = 0; i < n && !first; ++i) {
    uint32_t g = (r + i) % n;
    if (HeaderWord(Block(p, g), 1)) first = g;
  }
  uint32_t lastPartial = 0xFFFFFFFF;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t g = (r + i) % n;
    uint8_t* b = Block(p, g);
    uint32_t marker = HeaderWord(b, 0), count = BlockBytes(b);
    if ((count || marker) && (count == 0 || marker != ZUN_BLOCK_VALID)) lastPartial = g;
    // The write position stops the count, except where it meets the read
    // position over a block that holds data: then the ring is full, not empty.
    if (g == w && !(i == 0 && HoldsData(b))) break;
    if (!count && !marker) continue;
    item26 = (HeaderWord(b, 5) >> 3) & 0xFF;  // the last block counted gives it
    if (*item26) missFrame = FrameOf(b);
    if (g == r)
      sum += count >= o ? count - o : 0;
    else
      sum += count;
  }
  bool announce;
  {
    SpinLockGuard g(dc.stateLock);
    if (first) p.firstWithData = *first;
    p.lastPartial = lastPartial;
    if (item26) p.item26 = *item26;
    // A frame that reports misses but is no longer the last one counted (the
    // program fell a frame behind) is announced too, once; else its misses
    // would go unreported.
    announce = p.item26 != 0 || (missFrame && missFrame != p.missAnnounced);
    if (announce && missFrame) p.missAnnounced = missFrame;
  }
  if (announce) SignalEvent(dc, p, ZUN_EVENT_DATA);
  return sum;
}

uint32_t FrameProgress(DEVICE_CONTEXT& dc, uint32_t port, uint32_t frameId) {
  PORT_BLOCK& p = dc.ports[port];
  uint32_t n = RingSize(p);
  uint32_t r, o, w;
  {
    SpinLockGuard g(dc.stateLock);
    r = p.readIndex, o = p.readOffset, w = p.writeIndex;
  }
  uint64_t sum = 0;
  uint32_t complete = 0;
  for (uint32_t i = 0; n && i < n; ++i) {
    uint32_t g = (r + i) % n;
    if (i > 0 && g == w) break;
    uint8_t* b = Block(p, g);
    if (!HoldsData(b)) break;
    if (FrameOf(b) != (frameId & 0xFFFF0000)) {
      complete = 1;
      break;
    }
    uint32_t count = BlockBytes(b);
    sum += g == r ? (count >= o ? count - o : 0) : count;
    if (HeaderWord(b, 3) & ZUN_TRIG_END_OF_FRAME) {
      complete = 1;
      break;
    }
    // Data at the write position itself (i == 0) means a full ring: go on.
  }
  return static_cast<uint32_t>(sum & 0x1FFFFFFF) | complete << 31;
}

// ---------------------------------------------------------------------------
// Program buffers

void ReleaseUserBuffers(PORT_BLOCK& p) {
  p.chunkMdl.clear();  // unlocks every chunk
  p.chunkAddress.clear();
  p.chunksPerBuffer = 0;
  p.totalChunks = 0;
}

NTSTATUS LockUserBuffer(DEVICE_CONTEXT& dc, uint32_t port, const ZUN_USER_BUFFER_DESC& desc,
                        Mode mode) {
  PORT_BLOCK& p = dc.ports[port];
  if (!p.protocolChecked) return ZUN_STATUS_VERSION_NOT_CHECKED;
  std::lock_guard g(p.userLock);
  ReleaseUserBuffers(p);
  p.user = desc;
  if (p.user.Interleave == 0) p.user.Interleave = 1;
  if (desc.Buffers == 0) return STATUS_SUCCESS;
  // A frame of no bytes has nothing to lock (and would wrap the chunk count).
  if (desc.LineSize == 0 || desc.Lines == 0) {
    p.user.Buffers = 0;
    return STATUS_INVALID_PARAMETER;
  }
  auto* addresses = reinterpret_cast<uint64_t*>(static_cast<uintptr_t>(desc.Addresses));
  Mdl list(addresses, uint64_t{desc.Buffers} * 8);
  NTSTATUS s = list.ProbeAndLockPages(mode, Mdl::IoReadAccess);
  if (!NT_SUCCESS(s)) {
    p.user.Buffers = 0;
    return s;
  }
  const uint64_t size = uint64_t{desc.LineSize} * desc.Lines;
  const uint64_t z = (size - 1) / 0xFFFFF000ull + 1;
  try {
    p.chunkAddress.assign(z * desc.Buffers, nullptr);
    p.chunkMdl.resize(z * desc.Buffers);
  } catch (const std::bad_alloc&) {
    ReleaseUserBuffers(p);
    p.user.Buffers = 0;
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  p.chunksPerBuffer = static_cast<uint32_t>(z);
  for (uint32_t b = 0; b < desc.Buffers; ++b) {
    uint64_t base = std::atomic_ref<uint64_t>(addresses[b]).load(std::memory_order_relaxed);
    for (uint64_t k = 0; k < z; ++k) {
      uint64_t len = size / z + (k == z - 1 ? size % z : 0);
      auto mdl = std::make_unique<Mdl>(reinterpret_cast<void*>(static_cast<uintptr_t>(base + size / z * k)), len);
      if (!NT_SUCCESS(mdl->ProbeAndLockPages(mode, Mdl::IoWriteAccess))) {
        ReleaseUserBuffers(p);
        p.user.Buffers = 0;
        return STATUS_INSUFFICIENT_RESOURCES;
      }
      p.chunkAddress[b * z + k] = mdl->SystemAddress();
      p.chunkMdl[b * z + k] = std::move(mdl);
      ++p.totalChunks;
    }
  }
  return STATUS_SUCCESS;
}

namespace {
// Frame data goes to the program's buffer and is not read again here: large
// pieces bypass the cache, which saves the reads of the target lines that
// ordinary stores make.
void CopyToProgram(uint8_t* to, const uint8_t* from, uint64_t length) {
  constexpr uint64_t kStreamFrom = 64 * 1024;
  if (length < kStreamFrom) {
    std::memcpy(to, from, length);
    return;
  }
  const uint64_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
  std::memcpy(to, from, head);
  to += head, from += head, length -= head;
  for (; length >= 64; to += 64, from += 64, length -= 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
  }
  std::memcpy(to, from, length);
  _mm_sfence();  // the program may read the buffer once the request completes
}
}  // namespace

FrameCopier::~FrameCopier() {
  {
    std::lock_guard l(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void FrameCopier::Run() {
  std::unique_lock l(mutex_);
  for (;;) {
    wake_.wait(l, [this] { return stop_ || busy_; });
    if (stop_) return;
    std::vector<Piece> work = std::move(work_);
    l.unlock();
    for (const Piece& p : work) CopyToProgram(p.to, p.from, p.length);
    l.lock();
    busy_ = false;
    done_.notify_one();
  }
}

void FrameCopier::Copy(const std::vector<Piece>& pieces) {
  // Below this a wake-up of the second thread costs more than it saves.
  constexpr uint64_t kSplitFrom = 2 * kMiB;
  uint64_t total = 0;
  for (const Piece& p : pieces) total += p.length;
  if (total < kSplitFrom) {
    for (const Piece& p : pieces) CopyToProgram(p.to, p.from, p.length);
    return;
  }
  // The first half of the bytes here, the second on the other thread.
  std::vector<Piece> mine, theirs;
  const uint64_t half = total / 2;
  uint64_t seen = 0;
  for (const Piece& p : pieces) {
    if (seen >= half) {
      theirs.push_back(p);
    } else if (seen + p.length <= half) {
      mine.push_back(p);
    } else {
      const uint64_t cut = (half - seen) & ~uint64_t{63};
      mine.push_back({p.to, p.from, cut});
      theirs.push_back({p.to + cut, p.from + cut, p.length - cut});
    }
    seen += p.length;
  }
  {
    std::lock_guard l(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    work_ = std::move(theirs);
    busy_ = true;
  }
  wake_.notify_one();
  for (const Piece& p : mine) CopyToProgram(p.to, p.from, p.length);
  std::unique_lock l(mutex_);
  done_.wait(l, [this] { return !busy_; });
}

NTSTATUS CopyBuffer(DEVICE_CONTEXT& dc, uint32_t port, const ZUN_COPY_REQUEST& rq) {
  PORT_BLOCK& p = dc.ports[port];
  std::lock_guard userGuard(p.userLock);
  const uint32_t z = p.chunksPerBuffer;
  if (rq.Buffer >= p.user.Buffers || z == 0 || p.totalChunks < uint64_t{rq.Buffer + 1} * z)
    return STATUS_NOT_LOCKED;
  const uint64_t L = p.user.LineSize, H = p.user.Lines, N = p.user.Interleave;
  const uint64_t size = L * H, S = size / z;
  uint8_t* const* chunks = &p.chunkAddress[uint64_t{rq.Buffer} * z];
  const uint32_t n = RingSize(p);

  // A port without a ring (the idle one of a single-port board) holds no data.
  NTSTATUS status = rq.Count && !n ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
  uint64_t base = uint64_t{rq.Position} * L / N, k = rq.Position % N, rowRest = L;
  uint32_t c = rq.Count;
  uint32_t readIndex, readOffset;
  {
    SpinLockGuard g(dc.stateLock);
    readIndex = p.readIndex;
    readOffset = p.readOffset;
  }
  bool readAny = false;
  uint32_t frame = 0, lastBlock = 0;
  ZUN_BLOCK_HEADER header{};
  std::vector<FrameCopier::Piece> pieces;
  std::vector<uint8_t*> consumed;
  while (c > 0 && n) {
    uint8_t* block = Block(p, readIndex);
    // A block consumed by this copy keeps its byte count until the copy is
    // done; once the read position has come round to it, the ring is empty.
    uint32_t count = consumed.size() < n ? BlockBytes(block) : 0;
    if (readOffset >= count) {
      status = STATUS_INVALID_PARAMETER;
      break;
    }
    if (!readAny || lastBlock != readIndex) ReadHeader(block, &header);
    readAny = true;
    lastBlock = readIndex;
    frame = header.Trig & 0xFFFF0000;
    uint64_t d = base + L * (k * H / N) + (L - rowRest);
    // Never past the end of the program's buffer.
    if (d >= size) {
      status = STATUS_INVALID_PARAMETER;
      break;
    }
    uint64_t chunk = std::min<uint64_t>(d / S, z - 1);
    uint64_t offset = d - chunk * S;
    uint64_t chunkLength = chunk == z - 1 ? size - chunk * S : S;
    uint64_t len = std::min<uint64_t>(c, count - readOffset);
    len = std::min(len, chunkLength - offset);
    if (N > 1) len = std::min(len, rowRest);
    pieces.push_back({chunks[chunk] + offset, block + readOffset, len});
    c -= static_cast<uint32_t>(len);
    readOffset += static_cast<uint32_t>(len);
    p.bytesCopied += len;
    if (N == 1) {
      base += len;
    } else {
      rowRest -= len;
      if (rowRest == 0) {
        rowRest = L;
        k = (k + 1) % N;
        if (k == 0) base += L;
      }
    }
    if (readOffset >= count) {
      consumed.push_back(block);
      readIndex = (readIndex + 1) % n;
      readOffset = 0;
    }
  }
  // The blocks go back to the board once their data is in the program's
  // buffer.
  p.copier.Copy(pieces);
  for (uint8_t* block : consumed) {
    SetHeaderWord(block, 1, 0);
    SetHeaderWord(block, 0, 0);  // hands the block back to the board
  }
  {
    SpinLockGuard g(dc.stateLock);
    p.readIndex = readIndex;
    p.readOffset = readOffset;
    if (rq.Count && readAny) {
      p.item20 = header.Cl;
      p.item21 = header.St;
      p.item24 = header.Word7;
      p.item26 = (header.St >> 3) & 0xFF;
      p.item27 = header.LineField;
      p.lastTrailer = header;
      p.lastTrailerTime = p.timeStamps[lastBlock];
    }
  }
  if (p.dropRest && readAny && n) {
    // Drop what is left of the frame: only blocks that hold data of it.
    SpinLockGuard g(dc.stateLock);
    uint32_t stopAt = (p.readIndex + n - 1) % n;
    while (p.readIndex != stopAt) {
      uint8_t* b = Block(p, p.readIndex);
      if (!HoldsData(b) || FrameOf(b) != frame) break;
      uint32_t count = BlockBytes(b);
      uint32_t rest = count >= p.readOffset ? count - p.readOffset : 0;
      p.droppedBytes += rest;
      p.bytesCopied += rest;
      ClearHeader(b);
      p.readIndex = (p.readIndex + 1) % n;
      p.readOffset = 0;
    }
  } else if (!p.dropRest) {
    p.droppedBytes = 0;
  }
  bool resumed;
  {
    SpinLockGuard g(dc.stateLock);
    resumed = FreeSpaceAbove(dc, port, std::max(p.frameSize, p.pauseThreshold) + kSpaceMargin);
    if (resumed) {
      p.pausedForSpace = 0;
      PortWrite(dc, port, REG_DMA_CONTROL, DMA_RUN);
    }
  }
  if (!resumed) {
    SignalEvent(dc, p, ZUN_EVENT_DATA);
    SignalEvent(dc, p, 2);
  }
  return status;
}

}  // namespace tarseldrv
