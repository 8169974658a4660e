// Driver and device creation, the file objects of the channels and the I/O
// control dispatcher.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "context.h"
#include "tarseldrv/tarseldrv.h"

namespace tarseldrv {

using namespace kernel;

// Creates the driver's devices and turns the controls sent to them into calls on the acquisition
// engine and the serial bridge. Opening a channel by name stores its port and kind in the file's
// context, and IoControl later takes the port from there. A control first reaches
// IoInCallerContext, which runs a frame copy at once and puts everything else in a sequential
// queue; both ways end in IoControl, which finds the code in kIoctls, fetches the buffers and
// calls the handler. The handlers share one DEVICE_CONTEXT: a port's userLock keeps most controls
// apart from its frame copy, and stateLock guards the fields that the DPC also changes.
void IoInCallerContext(Device& device, Request& request);

namespace {
// Counts device adds across all boards. The value before the increment becomes the instance, so
// the first board gets 0; being atomic, it gives two simultaneous adds different numbers.
std::atomic<uint32_t> g_deviceCount{0};

struct Channel {
  std::string_view name;
  uint32_t port, kind;
};
// Names are compared whole and with case. The empty name stands for the device opened without a
// channel; it acts as the control manager, whose controls go to port 0.
constexpr Channel kChannels[] = {
    {"", 0, KIND_CONTROL_MANAGER},
    {"\\cl_control_manager", 0, KIND_CONTROL_MANAGER},
    {"\\cl_control_port_0", 0, KIND_CONTROL_PORT},
    {"\\cl_stream_port_0", 0, KIND_STREAM_PORT},
    {"\\cl_control_port_1", 1, KIND_CONTROL_PORT},
    {"\\cl_stream_port_1", 1, KIND_STREAM_PORT},
};

// Chooses the channel from the file's reference string and completes the request exactly once on
// every path. Only a known name gets its file context filled in, and for a control port the result
// of Link becomes the result of the open.
void FileCreate(Device& device, Request& request, File& file) {
  auto& dc = device.Context<DEVICE_CONTEXT>();
  const Channel* channel = nullptr;
  for (const Channel& c : kChannels)
    if (c.name == file.ReferenceString()) channel = &c;
  uint32_t n = 0;
  // The configuration space is read before the name is judged, so even an open that is then
  // rejected refreshes dc.config.
  device.ReadConfigSpace(0, dc.config.data(), 256, &n);
  if (!channel) return request.Complete(STATUS_INVALID_PARAMETER);
  auto& fc = file.Context<ZUN_CL_FILE_CONTEXT>();
  fc.port = channel->port;
  fc.kind = channel->kind;
  NTSTATUS s = STATUS_SUCCESS;
  if (fc.kind == KIND_CONTROL_PORT) {
    // SerialControl1 merely records the wish for a link; the link itself is made here, at the next
    // open of the control port.
    if (dc.ports[fc.port].linkRequested) s = Link(dc, fc.port);
  } else if (fc.kind == KIND_STREAM_PORT) {
    // Each new open of the stream starts unchecked, until the program queries item 36.
    dc.ports[fc.port].protocolChecked = false;
    // The link status belongs to the board, not the port, so a nonzero value found earlier spares
    // the search for either stream.
    if (dc.linkStatus == 0) FindLinkStatus(dc);
  }
  request.Complete(s);
}

void FileClose(DEVICE_CONTEXT& dc, File& file) {
  auto& fc = file.Context<ZUN_CL_FILE_CONTEXT>();
  if (fc.kind == KIND_CONTROL_MANAGER) return;
  // Sleeping blocks the thread, which is not allowed at raised IRQL; the pause is therefore
  // skipped there.
  if (KeGetCurrentIrql() == PASSIVE_LEVEL) win32::Sleep(5);
  if (fc.kind == KIND_STREAM_PORT) {
    PORT_BLOCK& p = dc.ports[fc.port];
    p.protocolChecked = false;
    // Waits for a copy still running on this port, since releasing the buffers would unmap the
    // memory it writes to.
    std::lock_guard g(p.userLock);
    ReleaseUserBuffers(p);
  }
}

// Builds one device: callbacks first, then the context, the ports, the queues, the interrupt and
// the DMA objects. The callbacks capture a plain Device pointer, because a shared_ptr held by the
// device's own callbacks would keep the device alive for good.
NTSTATUS DeviceAdd(Driver& driver, BusDevice& bus) {
  DeviceConfig config;
  config.ioType = Request::Buffering::Direct;
  config.prepareHardware = PrepareHardware;
  config.releaseHardware = ReleaseHardware;
  config.d0Entry = [](Device& d) { return EnableInterrupt(d.Context<DEVICE_CONTEXT>()); };
  config.d0Exit = [](Device&) { return STATUS_SUCCESS; };
  config.fileCreate = FileCreate;
  config.ioInCallerContext = IoInCallerContext;
  std::shared_ptr<Device> device = driver.CreateDevice(bus, config);
  Device* self = device.get();
  // The close callback needs the context, known only after creation.
  device->SetFileClose([self](File& f) { FileClose(self->Context<DEVICE_CONTEXT>(), f); });
  auto& dc = device->CreateContext<DEVICE_CONTEXT>();
  dc.device = device.get();
  dc.instance = g_deviceCount++;
  // A ProtocolVersion parameter on the bus device replaces the built-in version; the program sees
  // the result as item 36.
  dc.version = bus.Parameter("ProtocolVersion", ZUNTARSEL_DRIVER_VERSION);
  NTSTATUS s = device->CreateDeviceInterface(GUID_DEVINTERFACE_ZUNTARSEL);
  if (!NT_SUCCESS(s)) return s;
  // The ports must be initialized before the queues exist, as a handler may use them with its
  // first request.
  for (int i = 0; i < 2; ++i) InitPort(dc.ports[i], i);

  Device* raw = device.get();
  // The queue hands out one control at a time, so queued handlers do not overlap one another. Only
  // the frame copy, which bypasses the queue, runs beside them.
  dc.ioctlQueue = &device->CreateQueue(
      Queue::Sequential,
      {[raw](Queue&, Request& r, size_t, size_t, uint32_t code) {
         IoControl(raw->Context<DEVICE_CONTEXT>(), r, code);
       },
       nullptr, nullptr, nullptr},
      true, {MajorFunction::DeviceControl});
  // Plain reads and writes succeed at once with zero bytes; data moves through the controls
  // instead.
  auto done = [](Queue&, Request& r, size_t) { r.Complete(STATUS_SUCCESS, 0); };
  dc.readQueue = &device->CreateQueue(Queue::Sequential, {nullptr, done, nullptr, nullptr}, false,
                                      {MajorFunction::Read});
  dc.writeQueue = &device->CreateQueue(Queue::Sequential, {nullptr, nullptr, done, nullptr}, false,
                                       {MajorFunction::Write});
  // The service routine only queues the DPC and claims the interrupt; the real work happens in
  // Dpc. EnableInterrupt also serves as the d0Entry callback above, so a change to it affects both
  // paths.
  dc.interrupt = &device->CreateInterrupt(
      {[](Interrupt& i) { return i.QueueDpc(), true; },
       [raw](Interrupt&) { Dpc(raw->Context<DEVICE_CONTEXT>()); },
       [raw](Interrupt&) { return EnableInterrupt(raw->Context<DEVICE_CONTEXT>()); },
       [](Interrupt&) { return STATUS_SUCCESS; }});
  dc.dma = &device->CreateDmaEnabler(0x10008000, 16);
  return DmaTransaction::Create(*dc.dma, &dc.transaction);
}

// ---------------------------------------------------------------------------
// I/O controls

struct Buffers {
  // A pointer stays null and its length 0 unless the control's kIoctls row asks for that buffer,
  // so a handler may touch only the sides its row declares.
  void* in = nullptr;
  void* out = nullptr;
  size_t inLength = 0, outLength = 0;
};

using Handler = NTSTATUS (*)(DEVICE_CONTEXT&, uint32_t port, Request&, Buffers&, ULONG_PTR* info);

// Copies the value out instead of casting the pointer, because a field may lie unaligned, such as
// the 8-byte handle at offset 4 in RegisterEvent. The caller must know that sizeof(T) bytes are
// there; the minimum lengths in kIoctls provide for that.
template <class T>
T Get(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Put(void* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// Validates a register request and finds its window. With a window of 0x1000 bytes, offset 0xFFC
// passes (0xFFC + 4 = 0x1000) and 0x1000 fails. The sum is made in 64 bits, as 0xFFFFFFFC + 4
// would wrap to 0 in 32 and pass.
NTSTATUS RegisterAccess(DEVICE_CONTEXT& dc, const ZUN_REGISTER_ACCESS& ra, const MappedRange** range) {
  if (ra.Slot > 1 || ra.Space > 2) return STATUS_INVALID_PARAMETER;
  // Spaces 0 and 1 are accepted as well formed but have no window here, so they get a different
  // status from a space above 2.
  if (ra.Space != 2) return STATUS_INSUFFICIENT_RESOURCES;
  *range = &dc.Slot(ra.Slot);
  if (!**range) return STATUS_INSUFFICIENT_RESOURCES;
  // The whole 32-bit register must lie inside the window.
  if (ra.Offset % 4 || uint64_t{ra.Offset} + 4 > (*range)->length) return STATUS_INVALID_PARAMETER;
  return STATUS_SUCCESS;
}

NTSTATUS ReadRegisterIoctl(DEVICE_CONTEXT& dc, uint32_t, Request&, Buffers& b, ULONG_PTR* info) {
  *info = b.outLength;
  auto ra = Get<ZUN_REGISTER_ACCESS>(b.in);
  const MappedRange* range;
  NTSTATUS s = RegisterAccess(dc, ra, &range);
  if (!NT_SUCCESS(s)) return s;
  ra.Value = ReadRegister(dc, ra.Slot, ra.Offset);
  Put(b.out, ra);
  return STATUS_SUCCESS;
}

NTSTATUS WriteRegisterIoctl(DEVICE_CONTEXT& dc, uint32_t, Request&, Buffers& b, ULONG_PTR*) {
  auto ra = Get<ZUN_REGISTER_ACCESS>(b.in);
  const MappedRange* range;
  NTSTATUS s = RegisterAccess(dc, ra, &range);
  if (!NT_SUCCESS(s)) return s;
  WriteRegister(dc, ra.Slot, ra.Offset, ra.Value);
  return STATUS_SUCCESS;
}

// Answers one item as a 64-bit value split in two: 0x100000005 gives Value 5 and High 1. The event
// counters are atomic and need no lock, while most other items are read under the state lock.
NTSTATUS QueryItem(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  *info = b.outLength;
  auto item = Get<ZUN_DEVICE_ITEM>(b.in);
  PORT_BLOCK& p = dc.ports[port];
  uint64_t v;
  uint32_t n = item.Item;
  if (n <= 7) {
    v = p.counters[n].load();
  } else if (n >= ZUN_ITEM_SNAPSHOT_0 && n < ZUN_ITEM_SNAPSHOT_0 + 8) {
    v = dc.snapshot[n - ZUN_ITEM_SNAPSHOT_0];
  } else {
    SpinLockGuard g(dc.stateLock);
    switch (n) {
      case 8: v = p.stored8; break;
      case 9: v = p.auxOffset; break;
      // Both items read the same overflow count, but SetItem accepts only 11.
      case 10: case 11: v = p.overflow.load(); break;
      case 12: v = p.stored12; break;
      case 13: v = p.frameSize; break;
      case 14: v = 0; break;  // computed below, outside the lock
      case 15: v = p.dropRest; break;
      case 16: v = p.pausedForSpace; break;
      case 17: v = dc.linkStatus; break;
      case 18: v = p.stored18; break;
      case 19: v = p.framePeriod; break;
      case 20: v = p.item20; break;
      case 21: v = p.item21; break;
      case 23: v = p.droppedBytes; break;
      case 24: v = p.item24; break;
      case 25: v = p.lineSize; break;
      case 26: v = p.item26; break;
      case 27: v = p.item27; break;
      // Keeps the upper half of header word 3 in the buffer at the read position: 0x12345678 gives
      // 0x12340000. The empty test comes first because readIndex has nothing to index without a
      // ring.
      case 28: v = p.ring.empty() ? 0 : HeaderWord(p.ring[p.readIndex]->VirtualAddress(), 3) & 0xFFFF0000; break;
      case 34: v = p.pauseThreshold; break;
      case 35: v = dc.delay.load(); break;
      // This query has a side effect: it marks the protocol as checked, a mark that opening or
      // closing the stream removes again.
      case 36: v = dc.version; p.protocolChecked = true; break;
      default: return STATUS_INVALID_PARAMETER;
    }
  }
  if (n == ZUN_ITEM_BYTES_WAITING) v = BytesWaiting(dc, port);
  item.Value = static_cast<uint32_t>(v);
  item.High = static_cast<uint32_t>(v >> 32);
  Put(b.out, item);
  return STATUS_SUCCESS;
}

// Stores one item. High counts only for the counters 0-7 and for item 11; the other items take the
// low 32 bits and ignore it.
NTSTATUS SetItem(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  auto item = Get<ZUN_DEVICE_ITEM>(b.in);
  PORT_BLOCK& p = dc.ports[port];
  uint64_t v64 = uint64_t{item.High} << 32 | item.Value;
  uint32_t v = item.Value, n = item.Item;
  if (n <= 7) {
    p.counters[n] = v64;
    return STATUS_SUCCESS;
  }
  // Handled before the state lock is taken, so SignalEvent is called without it. An index above 7
  // is accepted and does nothing.
  if (n == ZUN_ITEM_SIGNAL_EVENT) {
    if (v <= 7) SignalEvent(dc, p, v);
    return STATUS_SUCCESS;
  }
  SpinLockGuard g(dc.stateLock);
  switch (n) {
    case 8: p.stored8 = v; break;
    case 9: p.auxOffset = v; break;
    case 11: p.overflow = v64; break;
    case 12: p.stored12 = v; break;
    case 13: SetFrameSize(p, v); break;
    case 15: p.dropRest = v; break;
    case 16: p.pausedForSpace = v; break;
    case 18: p.stored18 = v; break;
    case 22:
      p.span = v;
      // Rounds the span up to whole MiB, with 4 as the least: 5,000,000 bytes give 5 units, and 1
      // byte gives 4. The 64-bit sum keeps a span near 4 GiB from wrapping to a small number.
      p.spanUnits = std::max<uint32_t>(4, static_cast<uint32_t>((uint64_t{v} + kMiB - 1) / kMiB));
      break;
    case 23: p.droppedBytes = v; break;
    // Zero is stored as 1, so this item cannot make the line size zero.
    case 25: p.lineSize = v ? v : 1; break;
    case 26: p.item26 = v; break;
    case 34: p.pauseThreshold = v; break;
    // The delay follows every register access on the board, so setting it through one port slows
    // or speeds the other as well.
    case 35: dc.delay = v; break;
    default: return STATUS_INVALID_PARAMETER;
  }
  return STATUS_SUCCESS;
}

// Replaces the event in one of the slots 0-7 or in the data slot. If the handle cannot be
// resolved, the slot is emptied, so an event registered there before is lost too.
NTSTATUS RegisterEvent(DEVICE_CONTEXT& dc, uint32_t port, Request& r, Buffers& b, ULONG_PTR*) {
  // The record is a 4-byte index followed directly by the handle: 8 to 11 bytes mean a 32-bit
  // handle, 12 or more a 64-bit one. Sign extension turns 0xFFFFFFFC into 0xFFFFFFFFFFFFFFFC.
  uint32_t index = Get<uint32_t>(b.in);
  // This build reads the handle as 8 bytes; an 8-byte record carries a
  // 32-bit handle, sign-extended as the platform does.
  win32::HANDLE h = b.inLength >= 12
                        ? Get<win32::HANDLE>(static_cast<uint8_t*>(b.in) + 4)
                        : reinterpret_cast<win32::HANDLE>(static_cast<intptr_t>(
                              Get<int32_t>(static_cast<uint8_t*>(b.in) + 4)));
  PORT_BLOCK& p = dc.ports[port];
  std::shared_ptr<win32::Event>* slot = index < 8 ? &p.events[index]
                                        : index == ZUN_EVENT_DATA ? &p.dataEvent : nullptr;
  // An index without a slot counts as success, though nothing is registered.
  if (!slot) return STATUS_SUCCESS;
  std::shared_ptr<win32::Event> e;
  // The handle is resolved before the spin lock is taken, since object lookup needs PASSIVE_LEVEL
  // and a spin lock raises the IRQL. Passing the requestor's mode has the handle checked with the
  // sender's rights.
  NTSTATUS s = ObReferenceEventByHandle(h, win32::SYNCHRONIZE, r.RequestorMode(), &e);
  SpinLockGuard g(dc.stateLock);
  *slot = NT_SUCCESS(s) ? e : nullptr;
  return s;
}

// Drops the driver's reference to the event. An empty slot or an unknown index is not an error, so
// a program may unregister twice.
NTSTATUS UnregisterEvent(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  uint32_t index = Get<uint32_t>(b.in);
  PORT_BLOCK& p = dc.ports[port];
  SpinLockGuard g(dc.stateLock);
  if (index < 8) p.events[index].reset();
  if (index == ZUN_EVENT_DATA) p.dataEvent.reset();
  return STATUS_SUCCESS;
}

// Reports the bus addresses of the DMA buffers, not ones a program could dereference. Entries from
// Count on stay 0, as does AuxAddress when there is no auxiliary buffer.
NTSTATUS BufferTable(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  PORT_BLOCK& p = dc.ports[port];
  ZUN_BUFFER_TABLE t{};
  t.AuxAddress = p.aux ? p.aux->LogicalAddress() : 0;
  t.Count = static_cast<uint32_t>(p.ring.size());
  t.BufferSize = ZUN_BLOCK_SIZE;
  for (size_t i = 0; i < p.ring.size(); ++i) t.Address[i] = p.ring[i]->LogicalAddress();
  Put(b.out, t);
  *info = b.outLength;
  return STATUS_SUCCESS;
}

NTSTATUS Start(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers&, ULONG_PTR*) {
  StartTransfer(dc, port);
  return STATUS_SUCCESS;
}

// Writes only the acquisition register; the ring and the read position stay as they are.
NTSTATUS Stop(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers&, ULONG_PTR*) {
  PortWrite(dc, port, REG_ACQUISITION, 0);
  return STATUS_SUCCESS;
}

// Item 9 plus the length, in 64 bits, must stay inside the buffer.
NTSTATUS AuxRange(DEVICE_CONTEXT& dc, uint32_t port, size_t length, uint8_t** at) {
  PORT_BLOCK& p = dc.ports[port];
  if (!p.aux) return STATUS_INSUFFICIENT_RESOURCES;
  // Item 9 is stored without a range check, so the offset has to be tested here at every access.
  if (uint64_t{p.auxOffset} + length > ZUN_BLOCK_SIZE) return STATUS_INVALID_PARAMETER;
  *at = p.aux->VirtualAddress() + p.auxOffset;
  return STATUS_SUCCESS;
}

// The length of the output buffer decides how much is read. Item 9 is not advanced, so a second
// read returns the same range unless the program moves it.
NTSTATUS ReadAux(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  uint8_t* at;
  NTSTATUS s = AuxRange(dc, port, b.outLength, &at);
  if (!NT_SUCCESS(s)) return s;
  std::memcpy(b.out, at, b.outLength);
  *info = b.outLength;
  return STATUS_SUCCESS;
}

NTSTATUS WriteAux(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  uint8_t* at;
  NTSTATUS s = AuxRange(dc, port, b.inLength, &at);
  if (!NT_SUCCESS(s)) return s;
  std::memcpy(at, b.in, b.inLength);
  return STATUS_SUCCESS;
}

NTSTATUS Reserved36(DEVICE_CONTEXT&, uint32_t, Request&, Buffers& b, ULONG_PTR* info) {
  *info = b.outLength;
  return STATUS_OBJECT_TYPE_MISMATCH;
}

NTSTATUS SerialControl1(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  dc.ports[port].sysDeviceNumber = Get<uint32_t>(b.in);
  dc.ports[port].linkRequested = true;
  return STATUS_SUCCESS;
}

NTSTATUS SerialControl2(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers&, ULONG_PTR*) {
  Unlink(dc, port);
  return STATUS_SUCCESS;
}

// Each byte is a register write of its own with its own access delay, so a long input holds the
// queue and the port's userLock until the last byte is written.
NTSTATUS SerialWrite(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  for (size_t i = 0; i < b.inLength; ++i)
    PortWrite(dc, port, REG_TRANSMIT, static_cast<uint8_t*>(b.in)[i]);
  return STATUS_SUCCESS;
}

NTSTATUS SerialBaud(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  return SetBaudRate(dc, port, Get<uint32_t>(b.in));
}

// Returns the raw 32 bits of the same register that SerialWrite sends bytes to; the caller has to
// interpret them.
NTSTATUS SerialBusy(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  Put(b.out, PortRead(dc, port, REG_TRANSMIT));
  *info = b.outLength;
  return STATUS_SUCCESS;
}

// If the read fails, the caller gets that status, and the bytes copied are whatever dc.config then
// holds.
NTSTATUS PciConfiguration(DEVICE_CONTEXT& dc, uint32_t, Request&, Buffers& b, ULONG_PTR* info) {
  uint32_t n = 0;
  NTSTATUS s = dc.device->ReadConfigSpace(0, dc.config.data(), 256, &n);
  std::memcpy(b.out, dc.config.data(), 256);
  *info = b.outLength;
  return s;
}

NTSTATUS FrameInfo(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  PORT_BLOCK& p = dc.ports[port];
  ZUN_FRAME_INFO fi{};
  {
    // One hold of the lock covers all the fields, so the read position, the trailer and its time
    // belong to the same moment. The output buffer is written after the lock is released.
    SpinLockGuard g(dc.stateLock);
    fi.ReadIndex = p.readIndex;
    fi.ReadOffset = p.readOffset;
    fi.FirstWithData = p.firstWithData;
    fi.PausedForSpace = p.pausedForSpace;
    fi.LastPartial = p.lastPartial;
    fi.LastHeader = p.lastTrailer;
    fi.TimeStamp = p.lastTrailerTime;
  }
  Put(b.out, fi);
  *info = b.outLength;
  return STATUS_SUCCESS;
}

// Writes the header of ring buffer i at offset 128 * i, so buffer 3 starts at 384. A full ring of
// 256 buffers needs 32768 bytes, which ZUN_DUMP_CONTEXT_SIZE must cover, as the loop itself does
// not check the length.
NTSTATUS DumpContext(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  PORT_BLOCK& p = dc.ports[port];
  auto* out = static_cast<uint8_t*>(b.out);
  for (size_t i = 0; i < p.ring.size(); ++i)
    ReadHeader(p.ring[i]->VirtualAddress(), reinterpret_cast<ZUN_BLOCK_HEADER*>(out + 128 * i));
  *info = b.outLength;
  return STATUS_SUCCESS;
}

// Not listed in kBesideCopies, so it holds userLock and the ring is not reset under a running
// copy.
NTSTATUS ResetRingIoctl(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers&, ULONG_PTR*) {
  ResetRing(dc, port);
  return STATUS_SUCCESS;
}

NTSTATUS QueryState(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  auto q = Get<ZUN_FRAME_QUERY>(b.in);
  q.Result = FrameProgress(dc, port, q.FrameId);
  Put(b.out, q);
  *info = b.outLength;
  return STATUS_SUCCESS;
}

NTSTATUS OpenSerial(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  return OpenSysSerial(dc, port, Get<uint32_t>(b.in));
}

// What CloseSysSerial answers goes into the output buffer; the control itself succeeds either way.
NTSTATUS CloseSerial(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  Put(b.out, CloseSysSerial(dc, port));
  *info = b.outLength;
  return STATUS_SUCCESS;
}

// Answers the highest port index, not a count: 0 means one port in use, 1 means two.
NTSTATUS FirmwareType(DEVICE_CONTEXT& dc, uint32_t, Request&, Buffers& b, ULONG_PTR* info) {
  Put(b.out, dc.lastPort);
  *info = b.outLength;
  return STATUS_SUCCESS;
}

NTSTATUS Succeed(DEVICE_CONTEXT&, uint32_t, Request&, Buffers&, ULONG_PTR*) { return STATUS_SUCCESS; }

// The 12 bytes fill the three 32-bit words of extra and match the minimum in kIoctls; all three
// sizes must change together.
NTSTATUS PortExtra(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR*) {
  std::memcpy(dc.ports[port].extra.data(), b.in, 12);
  return STATUS_SUCCESS;
}

NTSTATUS LockUser(DEVICE_CONTEXT& dc, uint32_t port, Request& r, Buffers& b, ULONG_PTR*) {
  return LockUserBuffer(dc, port, Get<ZUN_USER_BUFFER_DESC>(b.in), r.RequestorMode());
}

NTSTATUS CheckDevice(DEVICE_CONTEXT& dc, uint32_t, Request&, Buffers&, ULONG_PTR*) {
  CalibrateDelay(dc);
  return STATUS_SUCCESS;
}

// The reported length is that of the request record, not the number of frame bytes copied. Those
// go into the buffers locked by LockUser, so the table asks for no output buffer.
NTSTATUS Copy(DEVICE_CONTEXT& dc, uint32_t port, Request&, Buffers& b, ULONG_PTR* info) {
  *info = b.inLength;
  return CopyBuffer(dc, port, Get<ZUN_COPY_REQUEST>(b.in));
}

// IoControl enforces both minimum lengths before the call, and the handlers rely on it without
// checking again. A minimum must therefore be no smaller than what the handler reads or writes.
struct IoctlEntry {
  uint32_t code;
  uint32_t minIn, minOut;  // 0: the buffer is not used
  Handler handler;
};
// A minimum of 1 marks a control of variable length that must not be empty. Codes must be unique:
// the lookup does not stop at a match, so a later duplicate would win.
constexpr IoctlEntry kIoctls[] = {
    {IOCTL_ZUNTARSEL_READ_REGISTER, 12, 12, ReadRegisterIoctl},
    {IOCTL_ZUNTARSEL_WRITE_REGISTER, 12, 0, WriteRegisterIoctl},
    {IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, 12, 12, QueryItem},
    {IOCTL_ZUNTARSEL_TRANSFER_CONTROL, 12, 0, SetItem},
    {IOCTL_ZUNTARSEL_REGISTER_EVENT, 8, 0, RegisterEvent},
    {IOCTL_ZUNTARSEL_UNREGISTER_EVENT, 8, 0, UnregisterEvent},
    {IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, 0, sizeof(ZUN_BUFFER_TABLE), BufferTable},
    {IOCTL_ZUNTARSEL_START_TRANSFER, 0, 0, Start},
    {IOCTL_ZUNTARSEL_STOP_TRANSFER, 0, 0, Stop},
    {IOCTL_ZUNTARSEL_READ_AUX_BUFFER, 0, 1, ReadAux},
    {IOCTL_ZUNTARSEL_WRITE_AUX_BUFFER, 1, 0, WriteAux},
    {IOCTL_ZUNTARSEL_RESERVED_36, 0, 1, Reserved36},
    {IOCTL_ZUNTARSEL_SERIAL_CONTROL_1, 4, 0, SerialControl1},
    {IOCTL_ZUNTARSEL_SERIAL_CONTROL_2, 0, 0, SerialControl2},
    {IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE, 1, 0, SerialWrite},
    {IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE, 4, 0, SerialBaud},
    {IOCTL_ZUNTARSEL_SERIAL_GET_BUSY, 0, 4, SerialBusy},
    {IOCTL_ZUNTARSEL_PCI_CONFIGURATION, 0, 256, PciConfiguration},
    {IOCTL_ZUNTARSEL_GET_FRAME_INFO, 0, sizeof(ZUN_FRAME_INFO), FrameInfo},
    {IOCTL_ZUNTARSEL_DUMP_CONTEXT, 0, ZUN_DUMP_CONTEXT_SIZE, DumpContext},
    {IOCTL_ZUNTARSEL_RESET_RING, 0, 0, ResetRingIoctl},
    {IOCTL_ZUNTARSEL_QUERY_STATE, 8, 8, QueryState},
    {IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL, 4, 0, OpenSerial},
    {IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL, 0, 4, CloseSerial},
    {IOCTL_ZUNTARSEL_FIRMWARE_TYPE, 0, 4, FirmwareType},
    {IOCTL_ZUNTARSEL_INVALIDATE_RELATIONS, 0, 0, Succeed},
    {IOCTL_ZUNTARSEL_SET_PORT_EXTRA, 12, 0, PortExtra},
    {IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, sizeof(ZUN_USER_BUFFER_DESC), 0, LockUser},
    {IOCTL_ZUNTARSEL_CHECK_DEVICE, 0, 0, CheckDevice},
    {IOCTL_ZUNTARSEL_COPY_BUFFER, sizeof(ZUN_COPY_REQUEST), 0, Copy},
};
// Controls that run beside a frame copy: they read state that the DPC
// changes beside them too, under the state or register lock, or take the
// port's user-buffer lock themselves. Every other control waits for the
// port's copy to end.
constexpr uint32_t kBesideCopies[] = {
    IOCTL_ZUNTARSEL_READ_REGISTER,  IOCTL_ZUNTARSEL_WRITE_REGISTER, IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM,
    IOCTL_ZUNTARSEL_GET_FRAME_INFO, IOCTL_ZUNTARSEL_QUERY_STATE,    IOCTL_ZUNTARSEL_DUMP_CONTEXT,
    IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, IOCTL_ZUNTARSEL_COPY_BUFFER,
};

// Decides whether IoControl leaves userLock alone. The lock and copy controls must stay in the
// list: they take that lock themselves, and std::mutex is not recursive, so taking it here first
// would deadlock.
bool BesideCopies(uint32_t code) {
  return std::find(std::begin(kBesideCopies), std::end(kBesideCopies), code) != std::end(kBesideCopies);
}
}  // namespace

// The frame copy takes as long as a frame's memcpy: in the sequential queue
// every status query of the program's threads would wait for it. It runs in
// the sender's thread instead, one copy at a time per port (user-buffer lock).
void IoInCallerContext(Device& device, Request& request) {
  // Because this path skips the queue, a copy can overlap a queued control, even one for the same
  // port; userLock is what keeps them apart.
  if (request.IoControlCode() == IOCTL_ZUNTARSEL_COPY_BUFFER)
    return IoControl(device.Context<DEVICE_CONTEXT>(), request, IOCTL_ZUNTARSEL_COPY_BUFFER);
  device.EnqueueRequest(request);
}

// Runs one control from lookup to completion, in the queue's or the sender's thread, and completes
// the request once on each path. The length reported stays 0 unless the handler sets it.
void IoControl(DEVICE_CONTEXT& dc, Request& request, uint32_t code) {
  const IoctlEntry* entry = nullptr;
  for (const IoctlEntry& e : kIoctls)
    if (e.code == code) entry = &e;
  if (!entry) return request.Complete(STATUS_INVALID_DEVICE_REQUEST);
  Buffers b;
  NTSTATUS s = STATUS_SUCCESS;
  // The output buffer is fetched only if the input was good, and any failure ends the request
  // before the handler runs.
  if (entry->minIn) s = request.RetrieveInputBuffer(entry->minIn, &b.in, &b.inLength);
  if (NT_SUCCESS(s) && entry->minOut) s = request.RetrieveOutputBuffer(entry->minOut, &b.out, &b.outLength);
  if (!NT_SUCCESS(s)) return request.Complete(s);
  auto* fc = request.FileObject() ? &request.FileObject()->Context<ZUN_CL_FILE_CONTEXT>() : nullptr;
  // The port comes from the channel the file was opened on, not from the request's data; a request
  // without a file object goes to port 0.
  uint32_t port = fc ? fc->port : 0;
  ULONG_PTR info = 0;
  if (BesideCopies(code)) {
    s = entry->handler(dc, port, request, b, &info);
  } else {
    // The lock is per port, but the queue is shared: a control waiting here for port 0's copy also
    // holds up every control queued behind it, status queries and port 1 included.
    std::lock_guard g(dc.ports[port].userLock);
    s = entry->handler(dc, port, request, b, &info);
  }
  request.Complete(s, info);
}

// Only registers DeviceAdd, which does the setup for each board; the unload callback has nothing
// to do.
NTSTATUS DriverEntry(std::unique_ptr<Driver>* driver) {
  *driver = std::make_unique<Driver>("Tarseldrv", Driver::Config{DeviceAdd, [](Driver&) {}});
  return STATUS_SUCCESS;
}

}  // namespace tarseldrv
