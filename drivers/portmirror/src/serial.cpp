// The serial requests: I/O controls, reads with their time-outs, bytes
// handed over by the board driver, and paced transmission to the camera.
#include <chrono>
#include <cstring>
#include <thread>

#include "context.h"
#include "drivers/tarsel_abi.h"

namespace portmirror {

namespace {
using win32::SERIAL_TIMEOUTS;
using win32::SERIAL_LINE_CONTROL;
using win32::SERIAL_HANDFLOW;
using win32::SERIAL_CHARS;
using win32::SERIAL_STATUS;
constexpr uint32_t kMax = 0xFFFFFFFF;
constexpr uint32_t kEventRxChar = 0x1, kEventRxFlag = 0x400, kEventTxEmpty = 0x4;
constexpr uint32_t kBaudRates[] = {1200,  2400,   4800,   9600,   14400,  19200, 38400,
                                   57600, 115200, 230400, 380400, 460800, 921600};

// Equal indexes mean an empty ring, so it holds at most kRingSize - 1 bytes. Adding kRingSize
// keeps the difference from going below zero after write has wrapped: in a ring of 8 with read 5
// and write 2, (2 - 5 + 8) % 8 gives 5.
uint32_t Count(const Extension& sys) { return (sys.write - sys.read + kRingSize) % kRingSize; }

// Copies up to max bytes out of the ring (ring lock held).
uint32_t Take(Extension& sys, uint8_t* out, uint32_t max) {
  uint32_t n = std::min(max, Count(sys));
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = sys.ring[sys.read];
    sys.read = (sys.read + 1) % kRingSize;
  }
  return n;
}

// Whether a read of len with A bytes available completes now.
bool ReadyNow(const SERIAL_TIMEOUTS& t, uint32_t a, uint32_t len) {
  const uint32_t ri = t.ReadIntervalTimeout, rm = t.ReadTotalTimeoutMultiplier,
                 rc = t.ReadTotalTimeoutConstant;
  // With the defaults from ResetSettings (interval 0, multiplier 0, constant 100) this is the only
  // rule that can hold, so a short read waits for its full length or the timer.
  if (a >= len) return true;
  // An interval without total time-outs is not timed between bytes: the read ends with whatever
  // has arrived, but waits for the first byte.
  if (rm == 0 && rc == 0 && ri != 0 && a > 0 && ri != kMax) return true;
  // The Windows "return at once" setting: the read completes even with nothing in the ring.
  if (rm == 0 && rc == 0 && ri == kMax) return true;
  // Both interval and multiplier at the maximum with a real constant: the first byte ends the
  // read, and the constant limits the wait for it.
  return rm == kMax && rc != 0 && rc != kMax && ri == kMax && a > 0;
}

// Returns a copy, so callers can go on to take the ring and read locks without holding
// settingsLock.
SERIAL_TIMEOUTS Timeouts(Extension& ext) {
  SpinLockGuard g(ext.settingsLock);
  return ext.timeouts;
}

// Records events; answers the wait request they complete, if any.
std::shared_ptr<Request> RecordEvents(Extension& ext, uint32_t e, uint32_t* word) {
  SpinLockGuard g(ext.waitLock);
  // Events outside the mask, or with no wait pending, stay recorded so that a later WaitOnMask can
  // find them.
  ext.events |= e;
  if (!ext.pendingWait || !(e & ext.waitMask)) return nullptr;
  *word = e & ext.waitMask;
  // Answering a wait clears all recorded events, including those outside the mask. With mask 0x1
  // and e 0x401 the word is 0x1, and 0x400 is forgotten too.
  ext.events = 0;
  // The move empties pendingWait under the lock, so the caller alone now holds the request to
  // complete and a new wait can be accepted.
  return std::move(ext.pendingWait);
}

void CompleteWait(const std::shared_ptr<Request>& w, uint32_t word) {
  // A null request means no wait was due. STATUS_CANCELLED means the cancel routine set in
  // WaitOnMask has the request and completes it; completing it here as well would do so twice.
  if (!w || w->UnmarkCancelable() == STATUS_CANCELLED) return;
  void* out = nullptr;
  if (NT_SUCCESS(w->RetrieveOutputBuffer(4, &out, nullptr))) {
    std::memcpy(out, &word, 4);
    w->Complete(STATUS_SUCCESS, 4);
  } else {
    // An output buffer under 4 bytes cannot hold the event word, so the wait ends successfully
    // with no data.
    w->Complete(STATUS_SUCCESS);
  }
}

// Copies bytes into a pending read's buffer and completes it.
void FinishRead(const std::shared_ptr<Request>& r, const uint8_t* data, uint32_t n, NTSTATUS s) {
  if (r->UnmarkCancelable() == STATUS_CANCELLED) return;
  void* out = nullptr;
  if (n && NT_SUCCESS(r->RetrieveOutputBuffer(0, &out, nullptr))) std::memcpy(out, data, n);
  r->Complete(s, n);
}

// Bytes from the board driver: a write on the system device.
void Receive(Extension& sys, std::shared_ptr<Request> r) {
  void* in = nullptr;
  size_t length = 0;
  r->RetrieveInputBuffer(0, &in, &length);
  if (length > kRingSize) {
    r->Complete(STATUS_INVALID_PARAMETER);
    return;
  }
  Extension& user = *sys.peer;
  const auto* bytes = static_cast<const uint8_t*>(in);
  std::shared_ptr<Request> read;
  std::vector<uint8_t> copy;
  SERIAL_TIMEOUTS t = Timeouts(user);
  {
    SpinLockGuard g(sys.ringLock);
    // A full ring keeps its unread input: what does not fit is dropped,
    // counted and reported as a receive overrun.
    uint32_t room = kRingSize - 1 - Count(sys);
    // One slot stays free to tell full from empty. With kRingSize - 10 bytes unread and 20
    // arriving, room is 9: 9 are stored, 11 dropped and added to overflow.
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(length, room));
    if (n < length) {
      sys.overflow += length - n;
      sys.overrunPending = true;
      Print(kFailure, "Receive ring full, %zu bytes dropped.\n", length - n);
    }
    for (uint32_t i = 0; i < n; ++i) {
      sys.ring[sys.write] = bytes[i];
      sys.write = (sys.write + 1) % kRingSize;
    }
    // Lock order is ringLock, then readLock, as in Read and ReadTimeout; taking them the other way
    // round could deadlock.
    SpinLockGuard rg(user.readLock);
    if (user.pendingRead && ReadyNow(t, Count(sys), user.readLength)) {
      read = std::move(user.pendingRead);
      copy.resize(user.readLength);
      // The buffer is first sized for the whole read, then cut to what Take delivered, which is
      // less when ReadyNow allows a partial read.
      copy.resize(Take(sys, copy.data(), user.readLength));
      user.readTimer->Stop(false);
    }
  }
  // The request is completed from the private copy after both locks are released, so no completion
  // work runs under a spin lock.
  if (read) FinishRead(read, copy.data(), static_cast<uint32_t>(copy.size()), STATUS_SUCCESS);
  uint32_t word = 0;
  // One delivery signals both ends: the user device sees received data, the system device sees its
  // transmitter empty.
  CompleteWait(RecordEvents(user, kEventRxChar | kEventRxFlag, &word), word);
  CompleteWait(RecordEvents(sys, kEventTxEmpty, &word), word);
  // The full length is reported even when bytes were dropped; the loss shows only in overflow and
  // in the next GetCommStatus.
  r->Complete(STATUS_SUCCESS, length);
}

// Paced transmission to the camera through the board's serial byte control.
NTSTATUS Transmit(Extension& user, const uint8_t* data, uint32_t length, uint32_t* sent) {
  // Held for the whole transfer, so bytes of two writes do not mix and UnlinkBoard cannot close
  // boardFile halfway through.
  std::lock_guard g(user.busy);
  // An unlinked port has no camera behind it: the write is taken and nothing is sent.
  if (!user.linked) {
    *sent = length;
    return STATUS_SUCCESS;
  }
  std::memcpy(user.staging.data(), data, length);
  uint32_t baud;
  {
    SpinLockGuard sg(user.settingsLock);
    // Read once: a rate change during the write does not alter the pacing of its remaining blocks.
    baud = user.baud;
  }
  for (uint32_t off = 0; off < length; off += kBlockSize) {
    // The last block may be short: with blocks of 256, 600 bytes go out as 256, 256 and 88.
    uint32_t block = std::min(kBlockSize, length - off);
    for (uint32_t i = 0; i < block; ++i) {
      NTSTATUS s = SendBoard(user, drivers::IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE,
                             &user.staging[off + i], 1, nullptr, 0);
      if (!NT_SUCCESS(s)) return s;
      // Counts only bytes the board accepted, starting from the caller's zero, so after a failure
      // Write can report how far it got.
      ++*sent;
    }
    // Time of the block on the line, in 100 ns units.
    uint64_t t = baud ? (uint64_t(block) + 10) * 100000000ull / baud : 10000;
    // Short blocks are waited out by stalling for one and a half times their line time, in
    // microseconds. 256 bytes at 921600 baud give t = 28862, about 2.9 ms, and a stall of 4329. At
    // 9600 t is 2770833, so there is no stall and the busy checks below do the waiting.
    if (t < 50000) KeStallExecutionProcessor(static_cast<uint32_t>(t * 3 / 20));
    bool free = false;
    // Bit 0 of the answer means still sending. Up to four checks are made, each busy one followed
    // by a sleep of t / 10 microseconds, one block time. If the line never frees, the rest of the
    // write is abandoned: of 300 bytes, 256 have been sent.
    for (int check = 0; check < 4 && !free; ++check) {
      uint32_t busy = 0;
      NTSTATUS s = SendBoard(user, drivers::IOCTL_ZUNTARSEL_SERIAL_GET_BUSY, nullptr, 0, &busy, 4);
      if (!NT_SUCCESS(s)) return s;
      free = !(busy & 1);
      if (!free) std::this_thread::sleep_for(std::chrono::microseconds(t / 10));
    }
    if (!free) {
      Print(kFailure, "Com can not be free at 5 try times and stop send com data. \n");
      return STATUS_IO_TIMEOUT;
    }
  }
  return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// I/O controls

template <class T>
NTSTATUS In(Request& r, T* value, size_t minimum = sizeof(T)) {
  void* p = nullptr;
  size_t n = 0;
  if (!NT_SUCCESS(r.RetrieveInputBuffer(minimum, &p, &n))) return STATUS_INVALID_PARAMETER;
  *value = T{};
  // Input longer than T is cut off; if a caller passes a smaller minimum, the fields not supplied
  // stay zero.
  std::memcpy(value, p, std::min(n, sizeof(T)));
  return STATUS_SUCCESS;
}

// Completes the request on both paths, so a handler must not complete it again after calling this.
template <class T>
void Out(Request& r, const T& value) {
  void* p = nullptr;
  if (!NT_SUCCESS(r.RetrieveOutputBuffer(sizeof(T), &p, nullptr))) {
    r.Complete(STATUS_BUFFER_TOO_SMALL);
    return;
  }
  std::memcpy(p, &value, sizeof(T));
  r.Complete(STATUS_SUCCESS, sizeof(T));
}

void Done(Request& r, NTSTATUS s) { r.Complete(s); }

using Handler = void (*)(Extension&, const std::shared_ptr<Request>&);

// Only rates in kBaudRates pass: 380400 is accepted, 384000 and 0 are refused. Both devices store
// the rate, but only a linked user device forwards it to the board.
void SetBaud(Extension& ext, const std::shared_ptr<Request>& r) {
  uint32_t baud = 0;
  if (!NT_SUCCESS(In(*r, &baud)) ||
      std::find(std::begin(kBaudRates), std::end(kBaudRates), baud) == std::end(kBaudRates))
    return Done(*r, STATUS_INVALID_PARAMETER);
  {
    SpinLockGuard g(ext.settingsLock);
    ext.baud = baud;
  }
  NTSTATUS s = STATUS_SUCCESS;
  if (ext.role == kUser) {
    // Taken after settingsLock is released, because the board call may wait; it keeps the link
    // from going away between the check and the call.
    std::lock_guard g(ext.busy);
    if (ext.linked) s = SendBoard(ext, drivers::IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE, &baud, 4, nullptr, 0);
  }
  Done(*r, s);
}

// The member pointer is a template argument, so each settings field gets its own plain function
// that fits the Handler type. The value is stored without a range check.
template <class T, T Extension::*Field>
void Set(Extension& ext, const std::shared_ptr<Request>& r) {
  T v;
  if (!NT_SUCCESS(In(*r, &v))) return Done(*r, STATUS_INVALID_PARAMETER);
  SpinLockGuard g(ext.settingsLock);
  ext.*Field = v;
  Done(*r, STATUS_SUCCESS);
}

template <class T, T Extension::*Field>
void Get(Extension& ext, const std::shared_ptr<Request>& r) {
  T v;
  {
    SpinLockGuard g(ext.settingsLock);
    v = ext.*Field;
  }
  Out(*r, v);
}

// Only records the line's state; the other device of the pair sees it through GetModemStatus.
template <bool Extension::*Field, bool Value>
void Flag(Extension& ext, const std::shared_ptr<Request>& r) {
  {
    SpinLockGuard g(ext.settingsLock);
    ext.*Field = Value;
  }
  Done(*r, STATUS_SUCCESS);
}

void SetTimeouts(Extension& ext, const std::shared_ptr<Request>& r) {
  SERIAL_TIMEOUTS t;
  // The interval and constant maxima together are refused; ReadyNow has no rule for a constant of
  // kMax.
  if (!NT_SUCCESS(In(*r, &t)) || (t.ReadIntervalTimeout == kMax && t.ReadTotalTimeoutConstant == kMax))
    return Done(*r, STATUS_INVALID_PARAMETER);
  SpinLockGuard g(ext.settingsLock);
  ext.timeouts = t;
  Done(*r, STATUS_SUCCESS);
}

void GetDtrRts(Extension& ext, const std::shared_ptr<Request>& r) {
  uint32_t v;
  {
    SpinLockGuard g(ext.settingsLock);
    // DTR is bit 0 and RTS bit 1, so both set gives 3.
    v = (ext.dtr ? 1 : 0) + (ext.rts ? 2 : 0);
  }
  Out(*r, v);
}

void GetModemStatus(Extension& ext, const std::shared_ptr<Request>& r) {
  Extension& peer = *ext.peer;
  uint32_t v;
  {
    SpinLockGuard g(peer.settingsLock);
    // The pair is wired like a crossed cable: the peer's RTS appears here as CTS (0x10) and its
    // DTR as DSR (0x20).
    v = (peer.rts ? 0x10u : 0u) | (peer.dtr ? 0x20u : 0u);
  }
  Out(*r, v);
}

void GetWaitMask(Extension& ext, const std::shared_ptr<Request>& r) {
  uint32_t v;
  {
    SpinLockGuard g(ext.waitLock);
    v = ext.waitMask;
  }
  Out(*r, v);
}

void SetWaitMask(Extension& ext, const std::shared_ptr<Request>& r) {
  uint32_t mask;
  if (!NT_SUCCESS(In(*r, &mask))) return Done(*r, STATUS_INVALID_PARAMETER);
  std::shared_ptr<Request> waiting;
  {
    SpinLockGuard g(ext.waitLock);
    ext.waitMask = mask;
    // A new mask ends the wait made under the old one, with an event word of 0. Recorded events
    // are kept and may satisfy the next wait.
    waiting = std::move(ext.pendingWait);
  }
  CompleteWait(waiting, 0);
  Done(*r, STATUS_SUCCESS);
}

void WaitOnMask(Extension& ext, const std::shared_ptr<Request>& r) {
  uint32_t word = 0;
  {
    SpinLockGuard g(ext.waitLock);
    // One wait at a time, and none with an empty mask, since no event could ever complete it.
    if (ext.pendingWait || ext.waitMask == 0) return Done(*r, STATUS_INVALID_PARAMETER);
    if (ext.events & ext.waitMask) {
      // Events that came before the wait answer it at once, so a byte received between two waits
      // is not missed.
      word = ext.events & ext.waitMask;
      ext.events = 0;
    } else {
      ext.pendingWait = r;
    }
  }
  if (word) return Out(*r, word);
  r->MarkCancelable([&ext](Request& c) {
    {
      SpinLockGuard g(ext.waitLock);
      // The pointer is compared because the slot may already be empty or hold a newer wait, which
      // must stay.
      if (ext.pendingWait.get() == &c) ext.pendingWait.reset();
    }
    c.Complete(STATUS_CANCELLED);
  });
}

void GetChars(Extension&, const std::shared_ptr<Request>& r) { Out(*r, SERIAL_CHARS{}); }

void GetCommStatus(Extension& ext, const std::shared_ptr<Request>& r) {
  // The ring belongs to the system device, so both ends report the same queue.
  Extension& sys = ext.role == kUser ? *ext.peer : ext;
  SERIAL_STATUS st{};
  {
    SpinLockGuard g(sys.ringLock);
    st.AmountInInQueue = Count(sys);
    if (sys.overrunPending) st.Errors |= win32::CE_RXOVER;
    // Reporting clears the flag, so an overrun shows up in one status answer only, whichever
    // device asks.
    sys.overrunPending = false;
  }
  Out(*r, st);
}

// The answer is fixed and reads nothing from the extension; the queue sizes follow kRingSize.
void GetProperties(Extension&, const std::shared_ptr<Request>& r) {
  SERIAL_COMMPROP p{};
  p.PacketLength = 64;
  p.PacketVersion = 2;
  p.ServiceMask = 1;
  p.MaxTxQueue = p.MaxRxQueue = p.CurrentTxQueue = p.CurrentRxQueue = kRingSize;
  p.MaxBaud = 0x10000000;
  p.ProvSubType = 1;
  p.ProvCapabilities = p.SettableParams = 0x7F;
  p.SettableBaud = 0x10067800;
  p.SettableData = 0x000F;
  p.SettableStopParity = 0x1F07;
  Out(*r, p);
}

// Serves controls that succeed without changing any state.
void Accept(Extension&, const std::shared_ptr<Request>& r) { Done(*r, STATUS_SUCCESS); }

void LinkState(Extension& ext, const std::shared_ptr<Request>& r) {
  uint32_t v = 0;
  if (!NT_SUCCESS(In(*r, &v)) || ext.role != kSystem) return Done(*r, STATUS_INVALID_PARAMETER);
  // The report arrives while the board driver handles its own control; the
  // link talks to that driver again, so it runs afterwards at passive level.
  Extension& user = *ext.peer;
  // Stored before the work is queued, so the work finds the new value when it runs.
  user.linkStateValue = v;
  user.linkWork->Enqueue();
  Done(*r, STATUS_SUCCESS);
}

// The name serves only the trace output; DeviceControl selects the handler by code.
struct Row {
  uint32_t code;
  const char* name;
  Handler handler;
};
const Row kControls[] = {
    {win32::IOCTL_SERIAL_SET_BAUD_RATE, "IOCTL_SERIAL_SET_BAUD_RATE", SetBaud},
    {win32::IOCTL_SERIAL_GET_BAUD_RATE, "IOCTL_SERIAL_GET_BAUD_RATE", Get<uint32_t, &Extension::baud>},
    {win32::IOCTL_SERIAL_SET_LINE_CONTROL, "IOCTL_SERIAL_SET_LINE_CONTROL", Set<SERIAL_LINE_CONTROL, &Extension::line>},
    {win32::IOCTL_SERIAL_GET_LINE_CONTROL, "IOCTL_SERIAL_GET_LINE_CONTROL", Get<SERIAL_LINE_CONTROL, &Extension::line>},
    {win32::IOCTL_SERIAL_SET_TIMEOUTS, "IOCTL_SERIAL_SET_TIMEOUTS", SetTimeouts},
    {win32::IOCTL_SERIAL_GET_TIMEOUTS, "IOCTL_SERIAL_GET_TIMEOUTS", Get<SERIAL_TIMEOUTS, &Extension::timeouts>},
    {win32::IOCTL_SERIAL_SET_DTR, "IOCTL_SERIAL_SET_DTR", Flag<&Extension::dtr, true>},
    {win32::IOCTL_SERIAL_CLR_DTR, "IOCTL_SERIAL_CLR_DTR", Flag<&Extension::dtr, false>},
    {win32::IOCTL_SERIAL_SET_RTS, "IOCTL_SERIAL_SET_RTS", Flag<&Extension::rts, true>},
    {win32::IOCTL_SERIAL_CLR_RTS, "IOCTL_SERIAL_CLR_RTS", Flag<&Extension::rts, false>},
    {IOCTL_SERIAL_GET_DTRRTS, "IOCTL_SERIAL_GET_DTRRTS", GetDtrRts},
    {IOCTL_SERIAL_GET_MODEMSTATUS, "IOCTL_SERIAL_GET_MODEMSTATUS", GetModemStatus},
    {IOCTL_SERIAL_GET_WAIT_MASK, "IOCTL_SERIAL_GET_WAIT_MASK", GetWaitMask},
    {IOCTL_SERIAL_SET_WAIT_MASK, "IOCTL_SERIAL_SET_WAIT_MASK", SetWaitMask},
    {IOCTL_SERIAL_WAIT_ON_MASK, "IOCTL_SERIAL_WAIT_ON_MASK", WaitOnMask},
    {win32::IOCTL_SERIAL_GET_CHARS, "IOCTL_SERIAL_GET_CHARS", GetChars},
    {win32::IOCTL_SERIAL_SET_CHARS, "IOCTL_SERIAL_SET_CHARS", Accept},
    {win32::IOCTL_SERIAL_GET_HANDFLOW, "IOCTL_SERIAL_GET_HANDFLOW", Get<SERIAL_HANDFLOW, &Extension::handflow>},
    {win32::IOCTL_SERIAL_SET_HANDFLOW, "IOCTL_SERIAL_SET_HANDFLOW", Set<SERIAL_HANDFLOW, &Extension::handflow>},
    {win32::IOCTL_SERIAL_GET_COMMSTATUS, "IOCTL_SERIAL_GET_COMMSTATUS", GetCommStatus},
    {IOCTL_SERIAL_GET_PROPERTIES, "IOCTL_SERIAL_GET_PROPERTIES", GetProperties},
    {win32::IOCTL_SERIAL_SET_QUEUE_SIZE, "IOCTL_SERIAL_SET_QUEUE_SIZE", Accept},
    {win32::IOCTL_SERIAL_SET_BREAK_ON, "IOCTL_SERIAL_SET_BREAK_ON", Accept},
    {win32::IOCTL_SERIAL_SET_BREAK_OFF, "IOCTL_SERIAL_SET_BREAK_OFF", Accept},
    {IOCTL_SERIAL_IMMEDIATE_CHAR, "IOCTL_SERIAL_IMMEDIATE_CHAR", Accept},
    {IOCTL_SERIAL_RESET_DEVICE, "IOCTL_SERIAL_RESET_DEVICE", Accept},
    {win32::IOCTL_SERIAL_SET_XOFF, "IOCTL_SERIAL_SET_XOFF", Accept},
    {win32::IOCTL_SERIAL_SET_XON, "IOCTL_SERIAL_SET_XON", Accept},
    {win32::IOCTL_SERIAL_PURGE, "IOCTL_SERIAL_PURGE", Accept},
    {IOCTL_SERIAL_XOFF_COUNTER, "IOCTL_SERIAL_XOFF_COUNTER", Accept},
    {drivers::IOCTL_ZUNTARSEL_SERIAL_LINK_STATE, "IOCTL_ZUNTARSEL_SERIAL_LINK_STATE", LinkState},
};
}  // namespace

uint32_t Available(Extension& sys) {
  SpinLockGuard g(sys.ringLock);
  return Count(sys);
}

// Resets settings, mask and recorded events, but neither the ring nor pending requests. The two
// locks are taken one after the other, not nested.
void ResetSettings(Extension& ext) {
  {
    SpinLockGuard g(ext.settingsLock);
    ext.baud = 1200;
    ext.rts = ext.dtr = false;
    ext.timeouts = {0, 0, 100, 0, 100};
    ext.line = {0, 0, 8};
    ext.handflow = {0, 0, 10000, 40000};
  }
  SpinLockGuard g(ext.waitLock);
  ext.waitMask = ext.events = 0;
}

void DeviceControl(Extension& ext, std::shared_ptr<Request> r) {
  for (const Row& row : kControls)
    if (row.code == r->IoControlCode()) {
      Print(kTrace, "IOCTL code: %s\n", row.name);
      return row.handler(ext, r);
    }
  // Any other code succeeds with no data.
  r->Complete(STATUS_SUCCESS);
}

void Read(Extension& user, std::shared_ptr<Request> r) {
  size_t len = 0;
  void* out = nullptr;
  r->RetrieveOutputBuffer(0, &out, &len);
  // Bytes are read only from the user device; a read on the system device, or one of zero length,
  // succeeds with no data.
  if (user.role != kUser || len == 0) return r->Complete(STATUS_SUCCESS);
  Extension& sys = *user.peer;
  SERIAL_TIMEOUTS t = Timeouts(user);
  uint32_t timeout = 0;
  {
    // Held from the ReadyNow test until pendingRead is set. Otherwise Receive could add the
    // awaited bytes in between, find no pending read, and leave this one waiting.
    SpinLockGuard g(sys.ringLock);
    if (ReadyNow(t, Count(sys), static_cast<uint32_t>(len))) {
      uint32_t n = Take(sys, static_cast<uint8_t*>(out), static_cast<uint32_t>(len));
      return r->Complete(STATUS_SUCCESS, n);
    }
    SpinLockGuard rg(user.readLock);
    // Only one read can be pending; a second one ends at once with no bytes.
    if (user.pendingRead) return r->Complete(STATUS_SUCCESS);
    if (r->IsCanceled()) return r->Complete(STATUS_CANCELLED);
    user.pendingRead = r;
    user.readLength = static_cast<uint32_t>(len);
    // A read of 10 with multiplier 2 and constant 100 gets 120, and the timer 126. A multiplier of
    // kMax is a marker, not a factor, so only the constant counts.
    timeout = t.ReadTotalTimeoutMultiplier == kMax
                  ? t.ReadTotalTimeoutConstant
                  : static_cast<uint32_t>(len) * t.ReadTotalTimeoutMultiplier +
                        t.ReadTotalTimeoutConstant;
    // A total of zero starts no timer: the read then waits for data, cancellation or
    // CompletePending.
    if (timeout) user.readTimer->Start(timeout + 6);
  }
  r->MarkCancelable([&user](Request& c) {
    {
      SpinLockGuard g(user.readLock);
      if (user.pendingRead.get() != &c) return;
      user.pendingRead.reset();
      user.readTimer->Stop(false);
    }
    c.Complete(STATUS_CANCELLED);
  });
}

void ReadTimeout(Extension& user) {
  Extension& sys = *user.peer;
  std::shared_ptr<Request> r;
  std::vector<uint8_t> copy;
  {
    SpinLockGuard g(sys.ringLock);
    SpinLockGuard rg(user.readLock);
    // Receive may have finished the read just before the timer ran; then there is nothing left to
    // do.
    if (!user.pendingRead) return;
    r = std::move(user.pendingRead);
    copy.resize(user.readLength);
    copy.resize(Take(sys, copy.data(), user.readLength));
  }
  // STATUS_TIMEOUT is a success code, so a short read still hands over its bytes: asked for 10
  // with 3 in the ring, the caller gets 3.
  FinishRead(r, copy.data(), static_cast<uint32_t>(copy.size()),
             copy.size() == user.readLength ? STATUS_SUCCESS : STATUS_TIMEOUT);
}

void Write(Extension& ext, std::shared_ptr<Request> r) {
  if (ext.role == kSystem) return Receive(ext, std::move(r));
  void* in = nullptr;
  size_t length = 0;
  r->RetrieveInputBuffer(0, &in, &length);
  // Transmit copies the data to the staging buffer without checking the length, so the limit is
  // applied here.
  if (length > kRingSize) return r->Complete(STATUS_INVALID_PARAMETER);
  if (length == 0) return r->Complete(STATUS_SUCCESS);
  uint32_t sent = 0;
  NTSTATUS s = Transmit(ext, static_cast<const uint8_t*>(in), static_cast<uint32_t>(length), &sent);
  // After a failure the byte count is what the board took before it, not the length asked for.
  r->Complete(s, NT_SUCCESS(s) ? length : sent);
}

void CompletePending(Extension& ext, NTSTATUS status) {
  std::shared_ptr<Request> read, wait;
  {
    SpinLockGuard g(ext.readLock);
    read = std::move(ext.pendingRead);
    // Checked because an extension may have no read timer.
    if (ext.readTimer) ext.readTimer->Stop(false);
  }
  {
    SpinLockGuard g(ext.waitLock);
    wait = std::move(ext.pendingWait);
  }
  // Both requests were taken out under their own locks, so they can be completed here with no lock
  // held.
  for (auto& p : {read, wait})
    if (p && p->UnmarkCancelable() != STATUS_CANCELLED) p->Complete(status);
}

}  // namespace portmirror
