// The stream engine: stream managers, kernel buffer records, recognition and
// placement of stream packets into the application's buffers, blocks and
// their timers, and packet-resend requests.
#include <algorithm>
#include <cstring>
#include <thread>

#include "packetsieve.h"

namespace packetsieve {

namespace {

// Assembles a camera's stream packets into blocks inside buffers that the application lends
// through pending requests. A packet is matched to a stream by address and port and then, under
// the manager lock, copied to the place its packet id gives. Counts of gap-free packets or parsed
// lines decide when the application is notified and when a block is over. Missing packets wake the
// stream's thread, which builds resend requests under the lock and sends them after it, while
// buffer timers end stalled blocks. Stopping waits for packets and sends in progress, which must
// be over before the stream is freed.
constexpr ULONG kUnknownLast = 0xFFFFFF;
// Used as the last id of a request, it asks for everything from the first id on.
constexpr ULONG kAllRemaining = 0xFFFFFF;
constexpr size_t kHeaders = 50;  // Ethernet 14, IPv4 20, UDP 8, stream header 8
// Stored as the time of the last packet while none has come, so that BlockTimer does not start a
// time-out for it.
constexpr LONGLONG kNever = 0x7FFFFFFFFFFFFFFFLL;

enum RequestType { kFirstRequest = 1, kRepeatRequest = 2, kAllRequest = 3 };

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

// Rounds up, for turning bytes into packets: 3001 bytes at 1500 per packet give 4500 / 1500 = 3. A
// zero divisor gives 0 instead of a fault.
ULONG CeilDiv(ULONG a, ULONG b) { return b ? (a + b - 1) / b : 0; }
// The records are packed: their fields are compared by value, never bound to
// a (misaligned) reference as std::min and std::max would.
constexpr ULONG Least(ULONG a, ULONG b) { return a < b ? a : b; }
constexpr ULONG Most(ULONG a, ULONG b) { return a < b ? b : a; }
LONGLONG Now() { return KeQueryPerformanceCounter(nullptr); }
// Divides first, which keeps the product small but drops the fraction of a tick per millisecond.
// At 10,000,000 ticks per second, 20 ms are 10,000 * 20 = 200,000 ticks.
LONGLONG MsToTicks(const StreamManager* s, ULONG ms) { return s->frequency / 1000 * LONGLONG(ms); }
// At least 1, because a wait of 0 in NdisWaitEvent has no time limit.
UINT ThreePeriods(const StreamManager* s) { return std::max<UINT>(1, 3 * s->cap.timerPeriodMs); }

// Adds big-endian 16-bit words without folding, so a sum can be continued over separate ranges
// through `sum`. An odd last byte counts as the high half of a word.
uint32_t OnesSum(const uint8_t* p, size_t n, uint32_t sum = 0) {
  for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t(p[i] << 8 | p[i + 1]);
  if (n & 1) sum += uint32_t(p[n - 1] << 8);
  return sum;
}
// Adds the carries back in and inverts: 0x2345A becomes 0x345A + 2 = 0x345C, and the result is
// 0xCBA3.
uint16_t Fold(uint32_t sum) {
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// Bytes of a net buffer from `offset` on, in descriptor-sized pieces.
template <class F>
void ForEachPiece(NET_BUFFER* nb, ULONG offset, ULONG length, F&& f) {
  // Counted from the start of the current descriptor. With descriptors of 30 and 1000 bytes and a
  // skip of 50, the first is passed over and the data starts at byte 20 of the second. A chain
  // that is too short simply ends early, so a caller that needs all bytes must count them.
  ULONG skip = nb->CurrentMdlOffset + offset;
  for (MDL* m = nb->CurrentMdl; m && length; m = m->Next) {
    if (skip >= m->ByteCount) {
      skip -= m->ByteCount;
      continue;
    }
    ULONG n = std::min(length, m->ByteCount - skip);
    f(static_cast<const uint8_t*>(m->MappedSystemVa) + skip, n);
    length -= n;
    skip = 0;
  }
}

// ---------------------------------------------------------------------------
// Block records.

bool Full(const StreamManager* s, const KernelBuffer& kb) {
  return s->cap.lineMode == 1 ? kb.completeLines >= s->cap.linesPerBlock
                              : kb.rec.gapFreeCount >= s->cap.maxPackets;
}
bool CompleteByCounts(const StreamManager* s, const KernelBuffer& kb) {
  return s->cap.lineMode == 1 ? kb.completeLines >= s->cap.linesPerBlock
                              : kb.rec.gapFreeCount >= kb.rec.expectedPackets;
}

// Mirrors the record into the status buffer of the same index, if there is one. The status lock
// keeps FinishBufferRequest from withdrawing the address during the copy.
void WriteStatusRecord(StreamManager* s, const KernelBuffer& kb) {
  SpinLockGuard g(s->statusLock);
  if (kb.index < s->statusCount && s->status[kb.index].address && !s->statusCompleted[kb.index])
    std::memcpy(s->status[kb.index].address, &kb.rec, sizeof(BlockStatusRecord));
}

// Publishes progress or an end. The record is written before the event is set, so a woken reader
// finds the new state. The processor number is taken at the first notification of a block and then
// kept.
void Notify(StreamManager* s, KernelBuffer& kb) {
  if (!kb.processorSet) {
    kb.processorSet = true;
    kb.rec.processor = KeGetCurrentProcessorNumber();
  }
  kb.rec.notified = kb.completeLines;
  // Place measures the next notification step from this mark.
  kb.notifiedMark = s->cap.lineMode == 1 ? kb.completeLines : kb.rec.gapFreeCount;
  WriteStatusRecord(s, kb);
  KeSetEvent(&s->blockDataEvent);
}

// The buffer stays busy after its block has ended. It takes a new block only after ClearBuffer has
// freed it, so the application can read the result undisturbed.
void EndBlock(StreamManager* s, KernelBuffer& kb, uint32_t status) {
  kb.rec.status = status;
  Notify(s, kb);
}

void ResetRecord(StreamManager* s, KernelBuffer& kb) {
  kb.rec = {};
  // In line mode the number of packets is unknown until headers are parsed, so it starts at 1 and
  // ParseLines raises it.
  kb.rec.expectedPackets = s->cap.lineMode == 1 ? 1 : s->cap.maxPackets;
  kb.rec.lastPacketTime = static_cast<uint64_t>(kNever);
  kb.lastPacketId = kUnknownLast;
  kb.firstId = 0x1FFFFFFF;
  kb.completeLines = kb.notifiedMark = kb.oneShotFill = 0;
  kb.processorSet = kb.allRemainingRequested = false;
  std::fill(kb.table.begin(), kb.table.end(), PacketEntry{});
}

void ArmTimer(StreamManager* s, KernelBuffer& kb, bool first) {
  if (!s->cap.timersEnabled || !kb.timer) return;
  kb.timerArmed.exchange(1);
  // Reset before the timer is set. The other way round, a callback that finished quickly could
  // signal idle and have it wiped out, and a later wait would run to its time limit.
  NdisResetEvent(&kb.timerIdle);
  // Outside continuous mode the timer fires once, and BlockTimer sets it again for as long as the
  // block is open.
  LONG period = first && s->cap.continuousMode == 1 ? LONG(s->cap.timerPeriodMs) : 0;
  NdisSetTimerObject(kb.timer, s->cap.timerDueTime, period, &kb);
}

// The caller has made sure that buffers exist and that the one at writeIndex is free. Its record
// was reset when it became free, so just the id is filled in.
KernelBuffer* StartBlock(StreamManager* s, USHORT id) {
  KernelBuffer& kb = s->buffers[s->writeIndex];
  kb.state.exchange(1);
  kb.rec.blockId = id;
  ArmTimer(s, kb, true);
  s->writeIndex = (s->writeIndex + 1) % s->bufferCount;
  WriteStatusRecord(s, kb);
  KeSetEvent(&s->newBlockEvent);
  s->lastBlockId = id;
  return &kb;
}

// Block ids run from 1 to 0xFFFF; 0 is left out when they wrap.
USHORT NextId(USHORT id) { return id == 0xFFFF ? 1 : USHORT(id + 1); }

KernelBuffer* FindHolding(StreamManager* s, USHORT block) {
  const ULONG n = s->bufferCount;
  if (!n) return nullptr;
  // Starts at the newest block, to which packets in order belong, and goes round the ring from
  // there. With 4 buffers and writeIndex 2 the order is 1, 2, 3, 0. Ended blocks are found too, so
  // their late packets do not start a new block.
  const ULONG start = (s->writeIndex + n - 1) % n;
  for (ULONG i = 0; i < n; ++i) {
    KernelBuffer& kb = s->buffers[(start + i) % n];
    if (kb.state == 1 && kb.rec.blockId == block) return &kb;
  }
  return nullptr;
}

// The next buffer is still busy: its block ends with -7 (one that completed
// or ended but was not consumed keeps its outcome) and the packet is dropped.
void Overflow(StreamManager* s, KernelBuffer& kb) {
  // The application is notified even when the outcome stays as it was, since the stream cannot go
  // on until this buffer is cleared.
  if (kb.rec.status == kBlockOpen && !CompleteByCounts(s, kb)) kb.rec.status = kBlockOverflow;
  Notify(s, kb);
}

// A payload of block b that no buffer holds.
KernelBuffer* BlockStart(StreamManager* s, USHORT b, ULONG packetId) {
  if (!s->bufferCount) return nullptr;
  // The first block may have any id: pretending that its predecessor was the last one gives a gap
  // of 1.
  if (!s->lastValid) {
    s->lastBlockId = USHORT(b - 1);
    s->lastValid = true;
  }
  // The 16-bit difference survives the wrap, and one is taken off because id 0 does not exist.
  // From 0xFFFE to 2 the difference is 4 and the gap 3, for the ids 0xFFFF, 1 and 2.
  int gap = int16_t(USHORT(b - s->lastBlockId));
  if (b < s->lastBlockId) gap -= 1;  // id 0 is skipped
  if (gap <= 0) {
    PS_PRINT(4, "Receive deprecated packet or Receive same block. packet: %d, block: %d, last: %d.\n",
             int(packetId), int(b), int(s->lastBlockId));
    return nullptr;
  }
  const ULONG n = s->bufferCount;
  KernelBuffer& first = s->buffers[s->writeIndex];
  // lastBlockId is not advanced, so a later packet of the same block can still start it once the
  // buffer has been cleared.
  if (first.state == 1) {
    Overflow(s, first);
    return nullptr;
  }
  // Every skipped block needs a buffer too. With a gap of 3, the two buffers after the first must
  // also be free. If one is busy, the skipped blocks are given up, reported as lost, and just the
  // arriving block is started.
  bool laterBusy = ULONG(gap) > n;  // more blocks skipped than buffers exist
  for (ULONG i = 1; !laterBusy && i < ULONG(gap); ++i)
    laterBusy = s->buffers[(s->writeIndex + i) % n].state == 1;
  if (laterBusy) {
    if (gap != 1) KeSetEvent(&s->lostFrameEvent);
    return StartBlock(s, b);
  }
  KernelBuffer* kb = nullptr;
  USHORT id = s->lastBlockId;
  // Skipped blocks get buffers of their own, so that their packets can be requested. After block
  // 7, a packet of block 10 starts 8, 9 and 10 and goes to 10.
  for (int i = 0; i < gap; ++i) {
    id = NextId(id);
    kb = StartBlock(s, id);
  }
  return kb;
}

// Called under the manager lock, so the scan that a pending wake is waiting
// for, taking the lock later, sees what this packet changed.
void WakeResend(StreamManager* s) {
  if (!s->wakePending.exchange(true)) NdisSetEvent(&s->wake);
}

// Stops counting at 2, as the caller merely asks whether more than one buffer is busy.
ULONG ReceivingCount(const StreamManager* s) {
  ULONG n = 0;
  for (ULONG i = 0; i < s->bufferCount && n < 2; ++i) n += s->buffers[i].state == 1;
  return n;
}

// Packets beyond the gap-free count and the resend window have come, or the
// block's last packet id lies within that reach: its missing packets are due.
bool GapBeyondWindow(const StreamManager* s, const KernelBuffer& kb) {
  // With 10 gap-free packets and a window of 5 the reach is 15. A packet 16 makes the gap due, and
  // so does a trailer with id 16, while packet 15 may still be plain reordering.
  const ULONG reach = kb.rec.gapFreeCount + s->cap.resendWindow;
  return kb.rec.highestPacketId > reach || (kb.lastPacketId != kUnknownLast && kb.lastPacketId <= reach + 1);
}

void ParseLines(StreamManager* s, KernelBuffer& kb) {
  const CapabilityRecord& c = s->cap;
  const ULONG P = c.payloadPerPacket, H = c.lineHeaderSize;
  const ULONG limit = Least(c.blockSize, kb.payloadLength);
  // A header may be read only when the gap-free packets cover it. With 1000 bytes per packet, a
  // 12-byte header at position 2990 ends at 3002 and needs 4 packets.
  while (kb.rec.gapFreeCount >= CeilDiv(kb.rec.parsePosition + H, P) &&
         kb.rec.linesParsed < c.linesPerBlock && kb.rec.status == kBlockOpen) {
    // The fields read below end at byte 12 of the header, so a shorter header size cannot be
    // parsed, and a header past the buffer must not be.
    if (kb.rec.parsePosition + H > limit || H < 12) {
      PS_PRINT(2, "Compress size is too much, %d.\n", int(kb.rec.parsePosition));
      EndBlock(s, kb, kBlockLineTooLarge);
      return;
    }
    const uint8_t* h = kb.payload + kb.rec.parsePosition;
    if (h[2] != 0xD0) {
      EndBlock(s, kb, kBlockLineMarkerMissing);
      return;
    }
    uint32_t w1, w2;
    std::memcpy(&w1, h + 4, 4);
    std::memcpy(&w2, h + 8, 4);
    // The line's length is its header plus four 16-bit sizes. With H = 12, w1 = 0x00640032 and w2
    // = 0 it is 12 + 50 + 100 = 162 bytes.
    const ULONG length = H + (w1 & 0xFFFF) + (w1 >> 16) + (w2 & 0xFFFF) + (w2 >> 16);
    kb.rec.parsePosition += length;
    kb.rec.linesParsed += 1;
    kb.rec.nextLineThreshold = CeilDiv(kb.rec.parsePosition + H, P);
    kb.rec.linePacketThreshold = CeilDiv(kb.rec.parsePosition, P);
    kb.rec.expectedPackets = Most(kb.rec.nextLineThreshold, kb.rec.linePacketThreshold);
  }
  // A line is parsed as soon as its header is in, but counts as complete only when the packets
  // holding its data have come too. Until then completeLines keeps its earlier value.
  if (kb.rec.gapFreeCount >= CeilDiv(kb.rec.parsePosition, P)) kb.completeLines = kb.rec.linesParsed;
}

// Destination of the packet's first byte (taps are handled by the copy).
ULONG PlacementOffset(const StreamManager* s, ULONG p) {
  const CapabilityRecord& c = s->cap;
  const ULONG P = c.payloadPerPacket;
  // The ids fill one part of the block after the other. With 10000 bytes, 2 parts, 8 packets and
  // 1000 bytes per packet, packet 6 is the second of part 1 and goes to 5000 + 1000 = 6000. The
  // test also rules out a division by zero when there are fewer packets than parts.
  if (c.splitPlacement && c.splitParts && c.maxPackets / c.splitParts) {
    const ULONG per = c.maxPackets / c.splitParts;
    return (c.blockSize / c.splitParts) * ((p - 1) / per) + P * ((p - 1) % per);
  }
  if (c.twoEndedLines == 1 && c.packetsPerLine) {
    const ULONG L = c.packetsPerLine, H = c.linesPerBlock;
    const ULONG l = (p - 1) / L, k = (p - 1) % L, h = (l + 1) / 2;
    return (l & 1) ? (L * (H - h) + k) * P : (L * h + k) * P;
  }
  return (p - 1) * P;
}

void CopyPayload(StreamManager* s, KernelBuffer& kb, ULONG p, NET_BUFFER* nb, ULONG length) {
  const CapabilityRecord& c = s->cap;
  const ULONG limit = Least(c.blockSize, kb.payloadLength);
  ULONG done = 0;
  const bool taps = c.taps >= 2 && c.lineSize;
  const ULONG base = taps ? 0 : PlacementOffset(s, p);
  ForEachPiece(nb, kHeaders, length, [&](const uint8_t* src, ULONG n) {
    while (n) {
      ULONG dst, piece;
      if (taps) {
        // `q` is the byte's position in the stream and `r` its row. Rows are dealt out to the taps
        // in turn: with 2 taps of 100 rows, row 5 belongs to tap 1 and lands in row 100 + 2 = 102.
        const ULONG q = (p - 1) * c.payloadPerPacket + done;
        const ULONG W = c.lineSize, r = q / W;
        dst = (c.rowsPerTap * (r % c.taps) + r / c.taps) * W + q % W;
        // A piece ends with its row, because the next row belongs elsewhere in the block.
        piece = std::min(n, W - q % W);
      } else {
        dst = base + done;
        piece = n;
      }
      // Bytes beyond the block or the mapped buffer are dropped, yet still counted in `done`, so
      // later bytes keep their places.
      if (dst < limit) {
        const ULONG k = std::min(piece, limit - dst);
        std::memcpy(kb.payload + dst, src, k);
        kb.rec.lastDataOffset = dst + k;
      }
      src += piece;
      n -= piece;
      done += piece;
    }
  });
}

void Place(StreamManager* s, KernelBuffer& kb, ULONG p, NET_BUFFER* nb, ULONG length, LONGLONG now) {
  const CapabilityRecord& c = s->cap;
  if (p >= kb.table.size()) return;  // a released buffer has no table
  // The first copy of a packet stands. A duplicate, such as a late original after its resend,
  // changes neither data nor counts.
  if (kb.table[p].received) {
    PS_PRINT(4, "Recv a full packet id: %d.\n", int(p));
    return;
  }
  kb.rec.lastPacketTime = static_cast<uint64_t>(now);
  if (c.payloadPerPacket) CopyPayload(s, kb, p, nb, length);
  kb.table[p].received = 1;
  kb.rec.highestPacketId = Most(kb.rec.highestPacketId, p);
  // gapFreeCount is the highest id up to which nothing is missing. With 1, 2 and 4 received it is
  // 2, and the arrival of 3 takes it to 4 in one go.
  while (kb.rec.gapFreeCount < c.maxPackets && kb.rec.gapFreeCount + 1 < kb.table.size() &&
         kb.table[kb.rec.gapFreeCount + 1].received)
    ++kb.rec.gapFreeCount;
  if (c.lineMode == 1) ParseLines(s, kb);
  // A block whose trailer came early ends once the packets before it are in.
  if (c.lineMode != 1 && kb.rec.status == kBlockOpen && kb.lastPacketId != kUnknownLast &&
      kb.rec.gapFreeCount + 1 >= kb.lastPacketId && !CompleteByCounts(s, kb))
    kb.rec.status = kBlockEndedByTrailer;

  const ULONG count = c.lineMode == 1 ? kb.completeLines : kb.rec.gapFreeCount;
  const ULONG step = c.lineMode == 1 ? c.notifyStepLines : c.notifyStepPackets;
  const ULONG top = c.lineMode == 1 ? c.linesPerBlock : c.maxPackets;
  // A step of 0 switches the notifications in between off. With a step of 100 and the last one at
  // 200, the next comes at 300. A full or ended block is reported regardless of the step.
  if ((step && count >= kb.notifiedMark + step) || count >= top || kb.rec.status != kBlockOpen)
    Notify(s, kb);

  // A second busy buffer is reason enough to wake the thread: an older block may lack its tail,
  // which no gap among its own packets would show.
  if (kb.rec.status == kBlockOpen && (GapBeyondWindow(s, kb) || (c.continuousMode != 1 && ReceivingCount(s) >= 2)))
    WakeResend(s);
}

void HandleTrailer(StreamManager* s, uint16_t status, USHORT block, ULONG p) {
  KernelBuffer* kb = FindHolding(s, block);
  if (!kb || kb->rec.status != kBlockOpen || Full(s, *kb) || kb->clearing) return;
  // A trailer that reports an error ends the block with that code. Otherwise, trailer id 11 after
  // packets 1 to 10 means that nothing is missing, and a block shorter than expected ends here.
  if (status != 0 && status != 0x0100) {
    EndBlock(s, *kb, status);
  } else if (kb->rec.gapFreeCount + 1 >= p && !CompleteByCounts(s, *kb)) {
    EndBlock(s, *kb, kBlockEndedByTrailer);
  } else {
    // Packets are still missing. Place ends the block when they are in, and the raised highest id
    // lets ResendScan see the gap in front of the trailer.
    kb->lastPacketId = p;
    kb->rec.highestPacketId = p;
    WakeResend(s);
  }
}

// The list carries an entire block, so the buffer is started, filled and ended in one call. A busy
// buffer is reported through Overflow and the data dropped.
void OnePacketBlock(StreamManager* s, USHORT block, NET_BUFFER_LIST* list, ULONG firstLength, LONGLONG now) {
  if (!s->bufferCount) return;
  KernelBuffer& busy = s->buffers[s->writeIndex];
  if (busy.state == 1) {
    Overflow(s, busy);
    return;
  }
  KernelBuffer* kb = StartBlock(s, block);
  const ULONG limit = Least(s->cap.blockSize, kb->payloadLength);
  bool first = true;
  for (NET_BUFFER* nb = list->FirstNetBuffer; nb; nb = nb->Next) {
    // Just the first net buffer carries headers; the following ones are payload from their first
    // byte.
    ULONG offset = first ? kHeaders : 0;
    ULONG length = first ? firstLength : nb->DataLength;
    first = false;
    ForEachPiece(nb, offset, length, [&](const uint8_t* src, ULONG n) {
      ULONG k = kb->oneShotFill < limit ? std::min(n, limit - kb->oneShotFill) : 0;
      if (k) std::memcpy(kb->payload + kb->oneShotFill, src, k);
      kb->oneShotFill += k;
    });
  }
  kb->rec.lastDataOffset = kb->oneShotFill;
  kb->rec.lastPacketTime = static_cast<uint64_t>(now);
  EndBlock(s, *kb, kBlockEndedByTrailer);
}

// Continuous mode: ids run on across buffers, each covering maxPackets ids.
void ContinuousPayload(StreamManager* s, uint16_t status, ULONG pid, NET_BUFFER* nb, ULONG length,
                       LONGLONG now) {
  const ULONG max = s->cap.maxPackets, n = s->bufferCount;
  if (!max || !n) return;
  for (ULONG i = 0; i < n; ++i) {
    KernelBuffer& kb = s->buffers[i];
    // Ids are 24 bits wide and wrap. With firstId 0xFFFFF0, packet id 5 gives 0x15, the 22nd
    // packet of the buffer.
    ULONG rel = (pid - kb.firstId) & 0xFFFFFF;
    if (kb.state == 1 && kb.firstId != 0x1FFFFFFF && rel < max) {
      if (kb.rec.status == kBlockOpen && !kb.clearing) Place(s, kb, rel + 1, nb, length, now);
      return;
    }
  }
  // A new head, or the range right after the newest buffer.
  const KernelBuffer& newest = s->buffers[(s->writeIndex + n - 1) % n];
  ULONG first;
  if (status == 0x4000 || !s->lastValid || newest.firstId == 0x1FFFFFFF) {
    first = pid;
  } else {
    ULONG next = (newest.firstId + max) & 0xFFFFFF;
    // An id beyond the range after the newest buffer is dropped. With a newest range starting at
    // 1000 and 100 ids per buffer, 1100 to 1199 are accepted.
    if (((pid - next) & 0xFFFFFF) >= max) return;
    // The range starts where the last one ended, not at the packet that came first. Packet 1130
    // becomes entry 31, and the 30 before it count as missing and can be requested.
    first = next;
  }
  KernelBuffer& target = s->buffers[s->writeIndex];
  if (target.state == 1) {
    Overflow(s, target);
    return;
  }
  s->lastValid = true;
  // The block id is counted on here, not taken from the packet.
  KernelBuffer* kb = StartBlock(s, NextId(s->lastBlockId));
  kb->firstId = first;
  Place(s, *kb, ((pid - first) & 0xFFFFFF) + 1, nb, length, now);
}

// ---------------------------------------------------------------------------
// Resend requests.

void BuildResend(const StreamManager* s, const KernelBuffer& kb, ULONG a, ULONG b, uint8_t* f) {
  const RegistrationRecord& r = s->reg;
  // Both checksum fields must be zero while their sums are formed.
  std::memset(f, 0, 62);
  // The addresses of the camera's first packet, with source and destination exchanged.
  std::memcpy(f, s->cameraMac, 6);
  std::memcpy(f + 6, s->hostMac, 6);
  Put16(f + 12, 0x0800);
  f[14] = 0x45;
  // The IP length of 48 is the 20-byte header plus the UDP length of 28 set below; with the 14
  // bytes of Ethernet that makes the 62 of the packet.
  Put16(f + 16, 48);
  Put16(f + 18, a & 0xFFFF);
  f[22] = 128;
  f[23] = 17;
  std::memcpy(f + 26, &r.hostIp, 4);
  std::memcpy(f + 30, &r.cameraIp, 4);
  // Comes after the addresses, since the sum covers the complete header.
  Put16(f + 24, Fold(OnesSum(f + 14, 20)));
  std::memcpy(f + 34, &r.resendSourcePort, 2);
  std::memcpy(f + 36, &r.cameraControlPort, 2);
  Put16(f + 38, 28);
  f[42] = 0x42;
  Put16(f + 44, 0x0040);
  Put16(f + 46, 12);
  Put16(f + 48, a & 0xFFFF);
  Put16(f + 50, r.channel);
  ULONG first = a, last = b;
  if (s->cap.continuousMode == 1) {
    Put16(f + 52, 1);
    // Table ids start at 1 in each buffer and are turned back into stream ids: entry 5 with
    // firstId 1000 is packet 1004.
    first = (a + kb.firstId - 1) % 0xFFFFFF;
    last = (b + kb.firstId - 1) % 0xFFFFFF;
  } else {
    Put16(f + 52, kb.rec.blockId);
  }
  Put32(f + 54, first & 0xFFFFFF);
  Put32(f + 58, last & 0xFFFFFF);
  // UDP checksum over the pseudo-header and the 28 bytes.
  uint32_t sum = OnesSum(f + 26, 8);
  sum += 17 + 28;
  uint16_t c = Fold(OnesSum(f + 34, 28, sum));
  // A UDP checksum of 0 means that none was computed, so a computed 0 is sent as 0xFFFF.
  Put16(f + 40, c ? c : 0xFFFF);
}

// The block of a request that cannot be sent ends: with -5 when its first
// packet has been requested as often as a packet may be, else with -3.
bool EndRequestedBlock(StreamManager* s, KernelBuffer& kb, ULONG a, ULONG b, RequestType type) {
  if (kb.table[a].requested >= s->cap.maxRequestsPerPacket) {
    PS_PRINT(2, "LLL blk:%d ptk:%d too many, start: %d end: %d type:%d.\n", int(kb.rec.blockId), int(a),
             int(a), int(b), int(type));
    EndBlock(s, kb, kBlockResendLimitPerPacket);
  } else {
    PS_PRINT(2, "LLL blk:%d ptk:%d too much type:%d.\n", int(kb.rec.blockId), int(a), int(type));
    EndBlock(s, kb, kBlockResendLimitPerBlock);
  }
  // False tells RequestRun to give up the remainder of the run.
  return false;
}

// The 62-byte packet of a resend request in a list of the module's pool;
// null when any part of it cannot be allocated.
NET_BUFFER_LIST* AllocateResendList(StreamManager* s, FilterModule* module) {
  // Each step is tried only if the one before succeeded, so the failure path frees exactly what
  // exists.
  auto* bytes = new (std::nothrow) uint8_t[62];
  MDL* mdl = bytes ? NdisAllocateMdl(module->filterHandle, bytes, 62) : nullptr;
  NET_BUFFER_LIST* nbl =
      mdl ? NdisAllocateNetBufferAndNetBufferList(module->pool, sizeof(SendContext), 0, mdl, 0, 62) : nullptr;
  if (!nbl) {
    PS_PRINT(2, "Fail to allocate resend packet memory, size: %d.\n", 62);
    if (mdl) NdisFreeMdl(mdl);
    delete[] bytes;
    return nullptr;
  }
  nbl->SourceHandle = module->filterHandle;
  static_cast<SendContext*>(NET_BUFFER_LIST_CONTEXT_DATA_START(nbl))->stream = s;
  return nbl;
}

// Ends the block when a limit, or a packet that cannot be allocated, stops a
// request; returns false then.
bool SendRequest(StreamManager* s, KernelBuffer& kb, ULONG a, ULONG b, RequestType type) {
  const CapabilityRecord& c = s->cap;
  // Requests that are pointless rather than refused answer true, so that the caller goes on and
  // the block stays open. The same holds for ids outside the table and a single packet that has
  // arrived.
  if (!s->started || kb.rec.status != kBlockOpen || !c.maxRequestedPerBlock || !kb.rec.blockId) return true;
  if (b != kAllRemaining && (b > c.maxPackets || b >= kb.table.size())) return true;
  if (a == 0 || a >= kb.table.size()) return true;
  if (a == b && kb.table[a].received) return true;
  PacketEntry& first = kb.table[a];
  if (first.requested < c.maxRequestsPerPacket && kb.rec.packetsRequested < c.maxRequestedPerBlock) {
    FilterModule* module = s->sendModule;
    if (!module) return true;  // no adapter left to send on
    NET_BUFFER_LIST* nbl = AllocateResendList(s, module);
    if (!nbl) return EndRequestedBlock(s, kb, a, b, type);
    BuildResend(s, kb, a, b, static_cast<uint8_t*>(nbl->FirstNetBuffer->MdlChain->MappedSystemVa));
    const LONGLONG now = Now();
    // The end of an open request is unknown, so just its first packet is marked, and it counts as
    // one packet against the block's limit.
    const ULONG end = b == kAllRemaining ? a : b;
    for (ULONG p = a; p <= end && p < kb.table.size(); ++p) {
      // Held at 255, because the counter is one byte and a wrap to 0 would make the packet look
      // unrequested.
      kb.table[p].requested = uint8_t(std::min(255, kb.table[p].requested + 1));
      kb.table[p].lastRequest = now;
    }
    kb.rec.packetsRequested += b == kAllRemaining ? 1 : b - a + 1;
    kb.rec.requestsSent += 1;
    s->outbox.push_back(nbl);
    return true;
  }
  return EndRequestedBlock(s, kb, a, b, type);
}

void RequestRun(StreamManager* s, KernelBuffer& kb, ULONG a, ULONG b, RequestType type) {
  const ULONG step = s->cap.maxPacketsPerRequest;
  if (s->cap.singleRequest == 1 || step == 0) {
    SendRequest(s, kb, a, b, type);
    return;
  }
  // Cuts the run into requests of the permitted size: 10 to 25 with a step of 8 becomes 10 to 17
  // and 18 to 25.
  for (ULONG x = a; x <= b; x += step)
    if (!SendRequest(s, kb, x, std::min(b, x + step - 1), type)) return;
}

// Block id b is older than the current id, with wrap-around.
bool Behind(USHORT b, USHORT current) {
  // The ends of the id range are treated as neighbours: 0xFFFE is behind 3, and 3 is not behind
  // 0xFFFE. Elsewhere the plain order decides.
  if (b == 0 || b == current) return false;
  if (b > 0xF000 && current < 100) return true;
  if (b < 100 && current > 0xF000) return false;
  return b < current;
}

// Runs of ids in [from, to] for which `want` holds.
template <class F, class G>
void ForEachRun(ULONG from, ULONG to, F&& want, G&& run) {
  // Neighbouring wanted ids are joined. If 3, 4 and 7 are wanted in 3 to 8, the runs are (3, 4)
  // and (7, 7). With `to` below `from` there are none.
  ULONG p = from;
  while (p <= to) {
    if (!want(p)) {
      ++p;
      continue;
    }
    ULONG q = p;
    while (q + 1 <= to && want(q + 1)) ++q;
    run(p, q);
    p = q + 1;
  }
}

void ResendScan(StreamManager* s, KernelBuffer& kb) {
  if (g_stopResend) return;
  const CapabilityRecord& c = s->cap;
  const LONGLONG now = Now();
  kb.rec.lastRunTime = static_cast<uint64_t>(now);
  // A buffer released while the stream runs keeps its place in the ring
  // without a packet table: nothing of it can be requested.
  if (kb.table.empty()) return;
  const LONGLONG timeout = MsToTicks(s, c.resendTimeoutMs);
  const ULONG last = static_cast<ULONG>(kb.table.size()) - 1;  // highest id the table holds
  // A later block has begun, yet this one shows neither a gap nor a trailer, so its tail is
  // missing. With packets 1 to 40 of 50 in, 41 to 50 are requested, and again only after the
  // time-out.
  if (Behind(kb.rec.blockId, s->lastBlockId) && kb.rec.gapFreeCount == kb.rec.highestPacketId &&
      kb.lastPacketId == kUnknownLast &&
      (!kb.allRemainingRequested || now - LONGLONG(kb.rec.lastPacketTime) >= timeout)) {
    if (c.lineMode != 1) {
      if (kb.rec.gapFreeCount < Least(c.maxPackets, last))
        RequestRun(s, kb, kb.rec.gapFreeCount + 1, Least(c.maxPackets, last), kAllRequest);
    } else if (c.requestAllRemaining == 1) {
      // The number of packets is not known in line mode, so the request is left open at its end.
      SendRequest(s, kb, kb.rec.gapFreeCount + 1, kAllRemaining, kAllRequest);
    }
    kb.allRemainingRequested = true;
    // Doubles as the time of this request: both the next repetition and the block's wait time-out
    // count from here.
    kb.rec.lastPacketTime = static_cast<uint64_t>(now);
    return;
  }
  // Missing runs behind the window, requested once each.
  ULONG end = kb.rec.highestPacketId > c.resendWindow ? kb.rec.highestPacketId - c.resendWindow : 0;
  // The trailer's own id is not a payload packet, so the search stops in front of it.
  if (kb.lastPacketId != kUnknownLast) end = std::min(end, kb.lastPacketId - 1);
  end = std::min({end, c.maxPackets, last});
  // scanPosition keeps first requests from being repeated. With a window of 5, a highest id of 20
  // covers ids up to 15, and at 22 only 16 and 17 are looked at.
  if (end > kb.rec.scanPosition) {
    ForEachRun(
        kb.rec.scanPosition + 1, end, [&](ULONG p) { return !kb.table[p].received; },
        [&](ULONG a, ULONG b) {
          // An earlier run of the same pass may have ended the block by reaching a limit.
          if (kb.rec.status == kBlockOpen) RequestRun(s, kb, a, b, kFirstRequest);
        });
    kb.rec.scanPosition = end;
  }
  // Requested, still missing and older than the time-out: again.
  ULONG hi = c.lineMode == 1 ? c.maxPackets : (kb.rec.highestPacketId ? kb.rec.highestPacketId - 1 : 0);
  // The highest id has arrived or is the trailer's, so outside line mode the range stops below it;
  // the table's size bounds it in both modes.
  hi = std::min(hi, last);
  ForEachRun(
      kb.rec.gapFreeCount + 1, hi,
      [&](ULONG p) {
        const PacketEntry& e = kb.table[p];
        return e.requested && !e.received && now - e.lastRequest >= timeout;
      },
      [&](ULONG a, ULONG b) {
        if (kb.rec.status == kBlockOpen) RequestRun(s, kb, a, b, kRepeatRequest);
      });
}

// The module the stream's packets came from, held until ReleaseModule; null
// when it has none.
FilterModule* HoldModule(StreamManager* s) {
  SpinLockGuard g(g_streamListLock);
  FilterModule* module = s->module;
  // Counted under the lock that FilterDetach holds while it clears the pointer. Either the pointer
  // is already null here, or detach sees the count and waits.
  if (module) ++module->resendUsers;
  return module;
}

void ReleaseModule(FilterModule* module) {
  if (module) --module->resendUsers;
}

void ResendThread(PVOID context) {
  auto* s = static_cast<StreamManager*>(context);
  std::vector<NET_BUFFER_LIST*> out;
  for (;;) {
    NdisWaitEvent(&s->wake, 0);
    // Must come before wakePending is cleared. In the other order a packet could signal between
    // the two steps, lose its signal to the reset and leave the flag set, and later packets would
    // not wake the thread.
    NdisResetEvent(&s->wake);
    s->wakePending = false;  // wakes from here on signal the next scan
    if (s->threadStop) break;
    FilterModule* module = HoldModule(s);
    {
      SpinLockGuard g(s->managerLock);
      s->sendModule = module;
      for (ULONG i = 0; i < s->bufferCount; ++i) {
        KernelBuffer& kb = s->buffers[i];
        if (kb.state == 1 && kb.rec.status == kBlockOpen && !kb.clearing) ResendScan(s, kb);
      }
      s->sendModule = nullptr;
      out.swap(s->outbox);
    }
    // Sent without the lock, on the module the lists were built for.
    for (NET_BUFFER_LIST* list : out) {
      // Raised before the send, because the completion that lowers it can run inside the call.
      ++s->sendsOutstanding;
      FilterSendNetBufferLists(module, list, 0, 0);
    }
    out.clear();
    ReleaseModule(module);
  }
}

// Watches one busy buffer: it wakes the resend thread when packets are due, ends a block that has
// stalled, and re-arms itself while the block is open.
void BlockTimer(PVOID, PVOID context, PVOID, PVOID) {
  auto* kb = static_cast<KernelBuffer*>(context);
  StreamManager* s = kb->mgr;
  const CapabilityRecord& c = s->cap;
  bool open;
  {
    SpinLockGuard g(s->managerLock);
    open = s->started && kb->rec.status == kBlockOpen && !Full(s, *kb) && kb->state == 1;
    if (open) {
      const LONGLONG now = Now();
      kb->rec.lastRunTime = static_cast<uint64_t>(now);
      if (GapBeyondWindow(s, *kb) ||
          (Behind(kb->rec.blockId, s->lastBlockId) && kb->rec.gapFreeCount == kb->rec.highestPacketId &&
           kb->lastPacketId == kUnknownLast &&
           (!kb->allRemainingRequested ||
            now - LONGLONG(kb->rec.lastPacketTime) >= MsToTicks(s, c.resendTimeoutMs))))
        WakeResend(s);
      const LONGLONG lastPacket = LONGLONG(kb->rec.lastPacketTime);
      // Packets and requests for a missing tail both renew this time, so the limit measures
      // silence, not the age of the block.
      if (lastPacket != kNever && now - lastPacket >= MsToTicks(s, c.blockWaitTimeoutMs)) {
        PS_PRINT(2, "LLL OnDPC Blk: %d wait too long, curr: %lld, last: %lld, fre: %lld, last: %d-%d.\n",
                 int(kb->rec.blockId), static_cast<long long>(now), static_cast<long long>(lastPacket),
                 static_cast<long long>(s->frequency), int(kb->rec.gapFreeCount), int(kb->lastPacketId));
        EndBlock(s, *kb, kBlockWaitTimeout);
        open = false;
      }
    }
    if (open) {
      NdisSetTimerObject(kb->timer, c.timerDueTime, 0, kb);
    } else {
      // StopStream and ClearBuffer wait for this event without holding the manager lock, which
      // this callback needs to get here.
      kb->timerArmed.exchange(0);
      NdisSetEvent(&kb->timerIdle);
    }
  }
}

// Completes a pending buffer request: data (kind 0) or status (kind 1).
void FinishBufferRequest(StreamManager* s, ULONG kind, ULONG index, NTSTATUS status) {
  IRP* irp;
  {
    SpinLockGuard g(s->managerLock);
    IRP*& slot = kind == 0 ? s->buffers[index].dataRequest : s->status[index].request;
    irp = slot;
    // An empty slot marks the request as finished; DeregisterStream waits for that when a
    // cancellation owns it.
    slot = nullptr;
    bool* completed = kind == 0 ? s->dataCompleted : s->statusCompleted;
    ULONG& count = kind == 0 ? s->bufferCount : s->statusCount;
    // Marked rather than removed, as other buffers keep their indices. The count shrinks only at
    // the end: of 4 buffers, releasing 1 leaves 4, then releasing 3 leaves 3, and releasing 2
    // leaves 1.
    completed[index] = true;
    if (kind == 0) {
      // The mapping must be out of use before the request completes, since its pages are unlocked
      // then. With the table emptied as well, later packets for this buffer are ignored.
      s->buffers[index].payload = nullptr;
      s->buffers[index].payloadLength = 0;
      s->buffers[index].state = 0;
      s->buffers[index].table.clear();
      s->buffers[index].table.shrink_to_fit();
    } else {
      SpinLockGuard sg(s->statusLock);
      s->status[index].address = nullptr;
    }
    while (count && completed[count - 1]) --count;
    if (s->writeIndex >= std::max<ULONG>(s->bufferCount, 1)) s->writeIndex = 0;
  }
  if (!irp) return;
  irp->IoStatus.Status = status;
  irp->IoStatus.Information =
      status == STATUS_SUCCESS ? (kind == 0 ? s->cap.blockSize : sizeof(BlockStatusRecord)) : 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

void CancelBufferRequest(DEVICE_OBJECT*, IRP* irp) {
  // The routine is entered with the cancel lock held, which must be given up before the waits in
  // StopStream.
  IoReleaseCancelSpinLock(irp->CancelIrql);
  auto* s = static_cast<StreamManager*>(irp->DriverContext[0]);
  auto index = static_cast<ULONG>(reinterpret_cast<uintptr_t>(irp->DriverContext[1]));
  auto kind = static_cast<ULONG>(reinterpret_cast<uintptr_t>(irp->DriverContext[2]));
  // Losing one buffer stops the whole stream. `stopping` stays 1, so StartStream refuses until a
  // plain stop request resets it.
  StopStream(s, 1);
  FinishBufferRequest(s, kind, index, STATUS_CANCELLED);
}

// Takes a pending request back from its cancel routine; false when a
// cancellation already owns it.
bool ClaimRequest(IRP* irp) { return irp && IoSetCancelRoutine(irp, nullptr) != nullptr; }

NTSTATUS PendBufferRequest(StreamManager* s, IRP* irp, ULONG kind, ULONG index) {
  // Filled in before the cancel routine is set, which reads them and may run at once.
  irp->DriverContext[0] = s;
  irp->DriverContext[1] = reinterpret_cast<PVOID>(uintptr_t(index));
  irp->DriverContext[2] = reinterpret_cast<PVOID>(uintptr_t(kind));
  IoMarkIrpPending(irp);
  IoSetCancelRoutine(irp, CancelBufferRequest);
  // A cancellation that came before the routine was set has not called it. Whoever takes the
  // routine back finishes the request, so it is completed once.
  if (irp->Cancel && ClaimRequest(irp)) {
    FinishBufferRequest(s, kind, index, STATUS_CANCELLED);
    return STATUS_CANCELLED;
  }
  return STATUS_PENDING;
}

NTSTATUS FailRequest(IRP* irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

}  // namespace

// ---------------------------------------------------------------------------
// Receive path.

bool OfferNetBufferList(FilterModule* module, NET_BUFFER_LIST* list, LONGLONG receivedAt) {
  NET_BUFFER* nb = list->FirstNetBuffer;
  if (!nb || nb->DataLength < kHeaders) return false;
  // The headers may be split over descriptors (header-data split).
  uint8_t h[kHeaders];
  ULONG got = 0;
  ForEachPiece(nb, 0, kHeaders, [&](const uint8_t* p, ULONG n) {
    std::memcpy(h + got, p, n);
    got += n;
  });
  // Requires IPv4 with a 20-byte header and UDP, because the offsets below are fixed. Anything
  // else is left to the stack.
  if (got < kHeaders || Be16(h + 12) != 0x0800 || h[14] != 0x45 || h[23] != 17) return false;

  StreamManager* s = nullptr;
  {
    SpinLockGuard g(g_streamListLock);
    for (StreamManager* x = g_streams; x; x = x->next) {
      if (!x->started || x->stopping) continue;
      if (std::memcmp(&x->reg.hostIp, h + 30, 4) || std::memcmp(&x->reg.hostPort, h + 36, 2)) continue;
      // Only the registered camera feeds the stream, from one source port.
      if (std::memcmp(&x->reg.cameraIp, h + 26, 4)) continue;
      if (x->learned && std::memcmp(&x->cameraSourcePort, h + 34, 2)) continue;
      s = x;
      // Raised while the list is locked. DeregisterStream unlinks the stream under the same lock
      // and then waits for this count, so the stream outlives the packet.
      ++s->inProcessing;
      break;
    }
  }
  if (!s) return false;

  const uint16_t status = Be16(h + 42);
  const USHORT block = Be16(h + 44);
  const UCHAR type = h[46] & 0x0F;
  const ULONG pid = Be24(h + 47);
  // The UDP length bounds the payload (short frames carry Ethernet padding).
  const ULONG udpLength = Be16(h + 38);
  // The UDP length includes its own 8-byte header and the 8-byte stream header: 1516 means 1500
  // bytes of payload.
  const ULONG length = udpLength >= 16 ? std::min(nb->DataLength - ULONG(kHeaders), udpLength - 16) : 0;
  {
    SpinLockGuard g(s->managerLock);
    // The first matching packet after a start fixes the camera's port, the addresses for requests
    // and the adapter they leave by.
    if (!s->learned) {
      s->learned = true;
      std::memcpy(&s->cameraSourcePort, h + 34, 2);
      std::memcpy(s->hostMac, h, 6);
      std::memcpy(s->cameraMac, h + 6, 6);
      // Lock order: the list lock may be taken inside the manager lock, and must not be held when
      // the manager lock is taken.
      NdisAcquireSpinLock(&g_streamListLock);
      s->module = module;
      NdisReleaseSpinLock(&g_streamListLock);
    }
    const CapabilityRecord& c = s->cap;
    if (type == 2) {
      if (c.continuousMode != 1 && status != 0x0F00 && block != 0) HandleTrailer(s, status, block, pid);
    } else if (type == 3) {
      if (status == 0x0F00) {
        OnePacketBlock(s, block, list, length, receivedAt);
      } else if (c.continuousMode == 1) {
        ContinuousPayload(s, status, pid, nb, length, receivedAt);
      } else if (block == 0 || pid == 0 || pid > c.maxPackets) {
        PS_PRINT(0, "blkid:%d pktid:%d.", int(block), int(pid));
      } else {
        KernelBuffer* kb = FindHolding(s, block);
        bool usable = true;
        if (kb) {
          // A packet for a block that has ended or is being cleared is dropped here and does not
          // count as a new block.
          usable = kb->rec.status == kBlockOpen && kb->completeLines < c.linesPerBlock && !kb->clearing;
        } else {
          kb = BlockStart(s, block, pid);
          usable = kb != nullptr;
        }
        if (usable && pid < kb->table.size()) {
          // The first two codes carry payload. The listed error codes end the block and become its
          // status, and other codes leave it untouched.
          switch (status) {
            case 0x0000:
            case 0x0100:
              Place(s, *kb, pid, nb, length, receivedAt);
              break;
            case 0x800C:
            case 0x800D:
            case 0x8011:
            case 0x8012:
            case 0x8FFF:
              EndBlock(s, *kb, status);
              break;
            default:
              break;
          }
        }
      }
    }
  }
  // The last use of the stream, which may be freed as soon as the count drops. The list counts as
  // consumed even if its packet was dropped.
  --s->inProcessing;
  return true;
}

void FreeResendList(NET_BUFFER_LIST* list) {
  MDL* mdl = list->FirstNetBuffer ? list->FirstNetBuffer->MdlChain : nullptr;
  if (mdl) {
    delete[] static_cast<uint8_t*>(mdl->MappedSystemVa);
    NdisFreeMdl(mdl);
  }
  NdisFreeNetBufferList(list);
}

void CompleteResendList(NET_BUFFER_LIST* list) {
  // Read before the list is freed, as the pointer lies inside it. The count is lowered last,
  // because StopStream waits for it before the stream can go.
  StreamManager* s = static_cast<SendContext*>(NET_BUFFER_LIST_CONTEXT_DATA_START(list))->stream;
  FreeResendList(list);
  if (s) --s->sendsOutstanding;
}

// ---------------------------------------------------------------------------
// Requests of the control device.

StreamManager* FindStream(FILE_OBJECT* file) {
  SpinLockGuard g(g_streamListLock);
  for (StreamManager* s = g_streams; s; s = s->next)
    if (s->file == file) return s;
  return nullptr;
}

bool FromOwner(const StreamManager* s) { return PsGetCurrentProcessId() == s->owner; }

NTSTATUS RegisterStream(FILE_OBJECT* file, const void* in, ULONG inLength) {
  // A file object carries one stream; a second registration on the same handle is refused.
  if (!in || inLength < sizeof(RegistrationRecord) || FindStream(file)) return STATUS_INVALID_PARAMETER;
  auto* s = new (std::nothrow) StreamManager;
  if (!s) {
    PS_PRINT(2, "Register stream fail for Insufficient resource.\n");
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  std::memcpy(&s->reg, in, sizeof(RegistrationRecord));
  const uint32_t handles[3] = {s->reg.newBlockEvent, s->reg.blockDataEvent, s->reg.lostFrameEvent};
  KEVENT_REF* refs[3] = {&s->newBlockEvent, &s->blockDataEvent, &s->lostFrameEvent};
  for (int i = 0; i < 3; ++i)
    if (ObReferenceEventByHandle(reinterpret_cast<HANDLE>(uintptr_t(handles[i])), refs[i]) != STATUS_SUCCESS) {
      PS_PRINT(2, "Register Event %d Fail. \n", i + 1);
      delete s;
      return STATUS_INVALID_HANDLE;
    }
  NdisAllocateSpinLock(&s->managerLock);
  NdisAllocateSpinLock(&s->statusLock);
  NdisInitializeEvent(&s->wake);
  KeQueryPerformanceCounter(&s->frequency);
  for (ULONG i = 0; i < kMaxKernelBuffers; ++i) {
    s->buffers[i].mgr = s;
    s->buffers[i].index = i;
    NdisInitializeEvent(&s->buffers[i].timerIdle);
    // No timer runs yet, so a wait for idle must succeed at once.
    NdisSetEvent(&s->buffers[i].timerIdle);
  }
  if (PsCreateSystemThread(&s->thread, ResendThread, s) != STATUS_SUCCESS) {
    PS_PRINT(2, "Register ReSend Thread Fail. \n");
    NdisFreeEvent(&s->wake);
    for (auto& kb : s->buffers) NdisFreeEvent(&kb.timerIdle);
    delete s;
    return STATUS_INVALID_HANDLE;
  }
  s->file = file;
  s->owner = PsGetCurrentProcessId();
  // Listed last, so packets and requests find only a stream whose events, locks and thread are
  // ready.
  SpinLockGuard g(g_streamListLock);
  s->next = g_streams;
  g_streams = s;
  return STATUS_SUCCESS;
}

NTSTATUS DeregisterStream(FILE_OBJECT* file) {
  StreamManager* s = nullptr;
  {
    // Unlinked first, so that no further packet or request finds the stream while it is taken
    // down.
    SpinLockGuard g(g_streamListLock);
    for (StreamManager** p = &g_streams; *p; p = &(*p)->next)
      if ((*p)->file == file) {
        s = *p;
        *p = s->next;
        break;
      }
  }
  if (!s) {
    PS_PRINT(2, "No stream manager is found.\n");
    return STATUS_INVALID_PARAMETER;
  }
  StopStream(s, 1);
  // Pending buffers complete with success; a request whose cancellation is
  // under way is finished by its cancel routine, which is waited for.
  for (ULONG kind = 0; kind < 2; ++kind)
    for (ULONG i = 0; i < kMaxKernelBuffers; ++i) {
      IRP* irp;
      {
        SpinLockGuard g(s->managerLock);
        irp = kind == 0 ? s->buffers[i].dataRequest : s->status[i].request;
      }
      if (!irp) continue;
      if (ClaimRequest(irp)) {
        FinishBufferRequest(s, kind, i, STATUS_SUCCESS);
      } else {
        for (;;) {
          {
            SpinLockGuard g(s->managerLock);
            if ((kind == 0 ? s->buffers[i].dataRequest : s->status[i].request) == nullptr) break;
          }
          std::this_thread::yield();
        }
      }
    }
  s->threadStop.exchange(1);
  NdisSetEvent(&s->wake);
  // The thread uses the buffers and the wake event, so it must be gone before they are freed. The
  // flag is set before the wake because the thread tests it on waking.
  PsWaitForSystemThread(s->thread);
  ObDereferenceEvent(&s->newBlockEvent);
  ObDereferenceEvent(&s->blockDataEvent);
  ObDereferenceEvent(&s->lostFrameEvent);
  for (auto& kb : s->buffers) {
    NdisFreeTimerObject(kb.timer);
    NdisFreeEvent(&kb.timerIdle);
  }
  NdisFreeEvent(&s->wake);
  delete s;
  return STATUS_SUCCESS;
}

NTSTATUS SetCapability(StreamManager* s, const void* in, ULONG inLength) {
  if (!in || inLength < sizeof(CapabilityRecord)) return STATUS_INVALID_PARAMETER;
  SpinLockGuard g(s->managerLock);
  // Offsets, limits and table sizes derive from the capability, so it cannot change while packets
  // are being placed.
  if (s->started) return STATUS_INVALID_PARAMETER;
  std::memcpy(&s->cap, in, sizeof(CapabilityRecord));
  // Packet tables follow the new maximum, so no id can index past them.
  for (ULONG i = 0; i < s->bufferCount; ++i)
    if (s->buffers[i].dataRequest) s->buffers[i].table.assign(s->cap.maxPackets + 1, PacketEntry{});
  return STATUS_SUCCESS;
}

NTSTATUS StartStream(StreamManager* s) {
  {
    SpinLockGuard g(s->managerLock);
    if (s->started || s->stopping) return STATUS_INVALID_PARAMETER;
    s->writeIndex = 0;
    s->lastBlockId = 0;
    s->lastValid = false;
    s->learned = false;
    s->cameraSourcePort = 0;
    std::memset(s->cameraMac, 0, 6);
    std::memset(s->hostMac, 0, 6);
    s->clearingIndex = -1;
    s->stopping = 0;
    for (NET_BUFFER_LIST* list : s->outbox) FreeResendList(list);
    s->outbox.clear();
    s->started.exchange(1);
  }
  {
    SpinLockGuard g(g_streamListLock);
    s->module = nullptr;
  }
  // Comes after `started` is set, since ClearBuffer does nothing on a stopped stream. Each buffer
  // thus begins the run empty and free.
  for (ULONG i = 0; i < s->bufferCount; ++i) ClearBuffer(s, i, false);
  g_stopResend.exchange(0);
  return STATUS_SUCCESS;
}

void StopStream(StreamManager* s, LONG stopping) {
  s->stopping.exchange(stopping);
  if (s->started.exchange(0)) {
    for (ULONG i = 0; i < s->bufferCount; ++i) {
      KernelBuffer& kb = s->buffers[i];
      if (!kb.timer) continue;
      // A timer cancelled in time will not call back, so idle is signalled in its place. Otherwise
      // the callback may be running and is waited for, up to three periods.
      if (NdisCancelTimerObject(kb.timer)) {
        kb.timerArmed.exchange(0);
        NdisSetEvent(&kb.timerIdle);
      } else if (kb.timerArmed && kb.rec.highestPacketId) {
        NdisWaitEvent(&kb.timerIdle, ThreePeriods(s));
      }
      SpinLockGuard g(s->managerLock);
      kb.rec.highestPacketId = 0;
    }
  }
  for (;;) {
    bool clearing = false;
    for (ULONG i = 0; i < s->bufferCount; ++i) clearing |= s->buffers[i].clearing != 0;
    // Waited for even if the stream was stopped before. Packets in progress still use the buffers,
    // and sends under way hold a pointer to the stream.
    if (!s->inProcessing && !s->sendsOutstanding && !clearing) break;
    std::this_thread::yield();
  }
}

NTSTATUS ClearBuffer(StreamManager* s, ULONG index, bool wait) {
  if (index >= s->bufferCount || index >= kMaxKernelBuffers) return STATUS_INVALID_PARAMETER;
  KernelBuffer& kb = s->buffers[index];
  if (!s->started) return STATUS_SUCCESS;
  // Set before anything else, so that packets and resend scans pass the buffer by during the wait
  // below, which runs without the lock.
  kb.clearing.exchange(1);
  {
    SpinLockGuard g(s->managerLock);
    s->clearingIndex = LONG(index);
    // Makes a timer callback that comes now find the block no longer open and leave the timer
    // unset.
    kb.rec.status = kBlockClearing;
  }
  if (kb.timer) {
    if (NdisCancelTimerObject(kb.timer)) {
      kb.timerArmed.exchange(0);
      NdisSetEvent(&kb.timerIdle);
    } else if (wait && kb.timerArmed && !NdisWaitEvent(&kb.timerIdle, ThreePeriods(s))) {
      // The callback did not finish in time. The buffer stays busy with the clearing status and
      // takes no new block until another clear succeeds.
      kb.clearing.exchange(0);
      return STATUS_INVALID_PARAMETER;
    }
  }
  {
    SpinLockGuard g(s->managerLock);
    ResetRecord(s, kb);
    kb.state.exchange(0);
    WriteStatusRecord(s, kb);
    s->clearingIndex = -1;
  }
  kb.clearing.exchange(0);
  return STATUS_SUCCESS;
}

NTSTATUS AllocateUserBuffer(StreamManager* s, IRP* irp) {
  if (!irp->MdlAddress) return FailRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
  ULONG index;
  {
    SpinLockGuard g(s->managerLock);
    if (s->started) return FailRequest(irp, STATUS_INVALID_PARAMETER);
    if (s->bufferCount >= kMaxKernelBuffers) {
      PS_PRINT(2, "KernelBUfferCount:%d is more than MAX_ALLOW_VAL_VOUNT:%d.\n", int(s->bufferCount),
               int(kMaxKernelBuffers));
      return FailRequest(irp, STATUS_INVALID_PARAMETER);
    }
    index = s->bufferCount;
    KernelBuffer& kb = s->buffers[index];
    try {
      // One entry more than the maximum, because packet ids start at 1 and index the table
      // directly.
      kb.table.assign(s->cap.maxPackets + 1, PacketEntry{});
    } catch (...) {
      return FailRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
    }
    kb.payload = static_cast<uint8_t*>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, 0));
    kb.payloadLength = MmGetMdlByteCount(irp->MdlAddress);
    // The timer stays with the slot when a buffer is released and is used again by the next one.
    if (!kb.timer) {
      NDIS_TIMER_CHARACTERISTICS tc;
      tc.TimerFunction = BlockTimer;
      tc.FunctionContext = &kb;
      if (NdisAllocateTimerObject(nullptr, &tc, &kb.timer) != NDIS_STATUS_SUCCESS)
        return FailRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
    }
    KeQueryPerformanceCounter(&s->frequency);
    ResetRecord(s, kb);
    kb.state = 0;
    kb.dataRequest = irp;
    s->dataCompleted[index] = false;
    // Raised last, so a failure above leaves the slot outside the ring.
    s->bufferCount = index + 1;
  }
  // Called without the manager lock, which FinishBufferRequest takes if the request has already
  // been cancelled.
  return PendBufferRequest(s, irp, 0, index);
}

NTSTATUS AllocateStatusBuffer(StreamManager* s, IRP* irp) {
  if (!irp->MdlAddress || MmGetMdlByteCount(irp->MdlAddress) < sizeof(BlockStatusRecord))
    return FailRequest(irp, irp->MdlAddress ? STATUS_INVALID_PARAMETER : STATUS_INSUFFICIENT_RESOURCES);
  ULONG index;
  {
    SpinLockGuard g(s->managerLock);
    if (s->started) return FailRequest(irp, STATUS_INVALID_PARAMETER);
    if (s->statusCount >= kMaxKernelBuffers) {
      PS_PRINT(2, "KernelBUfferCount:%d is more than MAX_ALLOW_VAL_VOUNT:%d.\n", int(s->statusCount),
               int(kMaxKernelBuffers));
      return FailRequest(irp, STATUS_INVALID_PARAMETER);
    }
    index = s->statusCount;
    {
      SpinLockGuard sg(s->statusLock);
      s->status[index].address = static_cast<uint8_t*>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, 0));
      s->status[index].request = irp;
      s->statusCompleted[index] = false;
      s->statusCount = index + 1;
    }
    // The record starts out as the buffer's current state, fully written.
    if (index < s->bufferCount) {
      // WriteStatusRecord takes the status lock itself, so the block above has to release it
      // first.
      WriteStatusRecord(s, s->buffers[index]);
    } else {
      SpinLockGuard sg(s->statusLock);
      std::memset(s->status[index].address, 0, sizeof(BlockStatusRecord));
    }
  }
  return PendBufferRequest(s, irp, 1, index);
}

namespace {
NTSTATUS Dealocate(StreamManager* s, ULONG kind, ULONG index) {
  IRP* irp = nullptr;
  {
    SpinLockGuard g(s->managerLock);
    if (index >= kMaxKernelBuffers) return STATUS_INVALID_PARAMETER;
    irp = kind == 0 ? s->buffers[index].dataRequest : s->status[index].request;
  }
  // Fails for an empty slot as well as for a request whose cancellation is under way, so a request
  // cannot be completed twice.
  if (!ClaimRequest(irp)) return STATUS_INVALID_PARAMETER;
  FinishBufferRequest(s, kind, index, STATUS_SUCCESS);
  return STATUS_SUCCESS;
}
}  // namespace

NTSTATUS DealocateUserBuffer(StreamManager* s, ULONG index) { return Dealocate(s, 0, index); }
NTSTATUS DealocateStatusBuffer(StreamManager* s, ULONG index) { return Dealocate(s, 1, index); }

void FillStatusRecord(StreamManager* s, ULONG index, BlockStatusRecord* out) {
  // The lock gives a record from a single moment, not one half updated by a packet. An index
  // without a buffer yields an empty record.
  SpinLockGuard g(s->managerLock);
  *out = index < s->bufferCount ? s->buffers[index].rec : BlockStatusRecord{};
}

}  // namespace packetsieve
