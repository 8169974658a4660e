// The I/O controls: one table of codes with their buffer sizes and handlers.
#include <cstring>

#include "context.h"

namespace busgate {

namespace {

// Answers the control requests that applications send to an open file. EvtIoInCallerContext sees
// each request first: it handles event registration itself and queues the others. From the queue,
// EvtIoDeviceControl finds the code in kIoControls, fetches the buffers that the row asks for,
// calls the handler and completes the request with its status and byte count. Handlers share the
// device and file contexts and take the lock that belongs to the data: deviceLock for registers,
// interruptLock for events and thresholds, listLock for queued buffers.
struct Buffers {
  void* in = nullptr;
  void* out = nullptr;
  size_t inLength = 0, outLength = 0;
};

using Handler = NTSTATUS (*)(DEVICE_CONTEXT&, FILE_CONTEXT&, Request&, Buffers&, ULONG_PTR* info);

// Copies the value out byte by byte, so the request buffer needs no particular alignment. The
// caller must have made sure that at least sizeof(T) bytes are there.
template <class T>
T Get(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The BAR of a register request, or null when there is none of that number.
const MappedRange* Bar(DEVICE_CONTEXT& dc, uint16_t bar) {
  return bar < dc.barCount ? &dc.bars[bar] : nullptr;
}

// Any width other than WIDTH_8 and WIDTH_16 counts as four bytes, so callers must reject unknown
// widths themselves.
constexpr uint32_t WidthBytes(uint16_t width) { return width == WIDTH_8 ? 1 : width == WIDTH_16 ? 2 : 4; }

NTSTATUS ReadRegister(DEVICE_CONTEXT& dc, FILE_CONTEXT&, Request& r, Buffers& b, ULONG_PTR* info) {
  auto ra = Get<REGISTER_ACCESS>(b.in);
  if (ra.Width > WIDTH_32) return STATUS_INVALID_PARAMETER;
  const uint32_t bytes = WidthBytes(ra.Width);
  // The size needed depends on the width in the input, so the output buffer is fetched here and
  // the table row asks for none.
  NTSTATUS s = r.RetrieveOutputBuffer(bytes, &b.out, &b.outLength);
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "WdfRequestRetrieveOutputBuffer fail, %08X.\n", static_cast<unsigned>(s));
    return s;
  }
  // Held from the released check through the register read, so ReleaseHardware cannot clear the
  // bars in between.
  SpinLockGuard g(dc.deviceLock);
  if (dc.hardwareReleased) return STATUS_INVALID_DEVICE_STATE;
  const MappedRange* bar = Bar(dc, ra.Bar);
  // The whole access must lie inside the BAR.
  if (!bar || uint64_t{ra.Offset} + bytes > bar->length) {
    Print(TRACE_ERROR, "ReadRegister, exceed max bar: %u, offset: %08X.\n", ra.Bar, ra.Offset);
    return STATUS_INVALID_PARAMETER;
  }
  uint32_t value = ra.Width == WIDTH_8    ? READ_REGISTER_UCHAR(*bar, ra.Offset)
                   : ra.Width == WIDTH_16 ? READ_REGISTER_USHORT(*bar, ra.Offset)
                                          : READ_REGISTER_ULONG(*bar, ra.Offset);
  // The whole output goes back: the value, zeros after it.
  std::memset(b.out, 0, b.outLength);
  // Only the low bytes of the value are copied: a 16-bit read into an 8-byte output returns two
  // bytes of value, six zeros and a count of 8.
  std::memcpy(b.out, &value, bytes);
  *info = b.outLength;
  return STATUS_SUCCESS;
}

NTSTATUS WriteRegister(DEVICE_CONTEXT& dc, FILE_CONTEXT&, Request&, Buffers& b, ULONG_PTR*) {
  auto ra = Get<REGISTER_ACCESS>(b.in);
  SpinLockGuard g(dc.deviceLock);
  if (dc.hardwareReleased) return STATUS_INVALID_DEVICE_STATE;
  const MappedRange* bar = Bar(dc, ra.Bar);
  if (!bar) {
    Print(TRACE_ERROR, "WriteRegister, exceed max bar: %u.\n", ra.Bar);
    return STATUS_INVALID_PARAMETER;
  }
  // Four bytes must fit whatever the width: in a BAR of 0x1000 bytes, offset 0xFFC is accepted and
  // 0xFFD refused even for an 8-bit write. The 64-bit sum keeps an offset near 0xFFFFFFFF from
  // wrapping round to a small number.
  if (uint64_t{ra.Offset} + 4 > bar->length) {
    Print(TRACE_ERROR, "WriteRegister, offset: %08X exceed max length: %08llX.\n", ra.Offset,
          static_cast<unsigned long long>(bar->length));
    return STATUS_INVALID_PARAMETER;
  }
  switch (ra.Width) {
    case WIDTH_8: WRITE_REGISTER_UCHAR(*bar, ra.Offset, static_cast<uint8_t>(ra.Value)); break;
    case WIDTH_16: WRITE_REGISTER_USHORT(*bar, ra.Offset, static_cast<uint16_t>(ra.Value)); break;
    case WIDTH_32: WRITE_REGISTER_ULONG(*bar, ra.Offset, ra.Value); break;
    // An unknown width is refused here, before anything has been written.
    default: return STATUS_INVALID_PARAMETER;
  }
  return STATUS_SUCCESS;
}

NTSTATUS AddBufferIoctl(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request& r, Buffers&, ULONG_PTR*) {
  AddBuffer(dc, fc, r);
  return STATUS_PENDING;  // completed by AddBuffer or later
}

// The input is the buffer's position in this file's queue, not an identifier, so it refers to the
// list as it stands at the time of the call.
NTSTATUS RemoveBufferIoctl(DEVICE_CONTEXT&, FILE_CONTEXT& fc, Request&, Buffers& b, ULONG_PTR*) {
  return RemoveBuffer(fc, Get<uint32_t>(b.in));
}

NTSTATUS GetBufferSgList(DEVICE_CONTEXT&, FILE_CONTEXT& fc, Request&, Buffers& b, ULONG_PTR* info) {
  const uint32_t position = Get<uint32_t>(b.in);
  auto* out = static_cast<uint8_t*>(b.out);
  // Keeps the entry from being removed from the list while it is copied.
  SpinLockGuard g(fc.listLock);
  if (position >= fc.buffers.size()) return STATUS_SUCCESS;  // output unchanged, nothing returned
  auto it = fc.buffers.begin();
  std::advance(it, position);
  const QUEUED_BUFFER& q = **it;
  std::memcpy(out + offsetof(BUFFER_SG_LIST, Count), &q.count, 4);
  // The full arrays are copied, whatever Count says; only the first Count entries describe the
  // buffer.
  std::memcpy(out + offsetof(BUFFER_SG_LIST, Length), q.lengths.data(), sizeof q.lengths);
  std::memcpy(out + offsetof(BUFFER_SG_LIST, Address), q.address.data(), sizeof q.address);
  *info = sizeof(BUFFER_SG_LIST);
  return STATUS_SUCCESS;
}

NTSTATUS TriggerUserEvent(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request&, Buffers& b, ULONG_PTR*) {
  const uint32_t slot = Get<uint32_t>(b.in);
  SpinLockGuard g(dc.interruptLock);
  // A slot that is out of range or has no event is ignored, and the caller still gets success. The
  // lock keeps registration and FileCleanup from replacing the event while it is being signalled.
  if (slot < kEventSlots && fc.registered[slot]) KeSetEvent(fc.events[slot]);
  return STATUS_SUCCESS;
}

NTSTATUS GetKernelBuffers(DEVICE_CONTEXT& dc, FILE_CONTEXT&, Request&, Buffers& b, ULONG_PTR* info) {
  // Zeroed first, so address entries from Count onwards go back as 0. The addresses are the bus
  // addresses used for DMA, not pointers the application can follow.
  KERNEL_BUFFERS k{};
  k.Count = dc.kernelBufferCount;
  for (uint32_t i = 0; i < dc.kernelBufferCount; ++i) k.Address[i] = dc.kernelBuffers[i].bus;
  std::memcpy(b.out, &k, sizeof k);
  *info = sizeof k;
  return STATUS_SUCCESS;
}

// Returns the link status that FileCreate stored, without touching the hardware. It is reached
// through the code named IOCTL_ZUNPCIE_STOP_TRANSFER and stops no transfer.
NTSTATUS LinkStatus(DEVICE_CONTEXT& dc, FILE_CONTEXT&, Request&, Buffers& b, ULONG_PTR* info) {
  uint32_t link;
  {
    SpinLockGuard g(dc.lock);
    link = dc.linkStatus;
  }
  std::memcpy(b.out, &link, 4);
  *info = 4;
  return STATUS_SUCCESS;
}

NTSTATUS NoEffect(DEVICE_CONTEXT&, FILE_CONTEXT&, Request&, Buffers&, ULONG_PTR*) { return STATUS_SUCCESS; }
NTSTATUS Refuse(DEVICE_CONTEXT&, FILE_CONTEXT&, Request&, Buffers&, ULONG_PTR*) { return STATUS_INVALID_PARAMETER; }

NTSTATUS ReadKernel(DEVICE_CONTEXT& dc, FILE_CONTEXT&, Request&, Buffers& b, ULONG_PTR* info) {
  auto rk = Get<READ_KERNEL>(b.in);
  if (rk.Index >= dc.kernelBufferCount || !dc.kernelBuffers[rk.Index].address) {
    Print(TRACE_ERROR, "Read kernel fail, kernel logic addr is NULL.\n");
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // Must come before the subtraction below, which would wrap for a larger offset. An offset equal
  // to the buffer size passes and returns zero bytes.
  if (rk.Offset > kKernelBufferBytes) return STATUS_INVALID_PARAMETER;
  // The smallest of the request, the rest of the kernel buffer and the output wins: Length 100
  // with 40 bytes left and a 64-byte output copies 40.
  size_t n = std::min<size_t>({rk.Length, kKernelBufferBytes - rk.Offset, b.outLength});
  std::memcpy(b.out, dc.kernelBuffers[rk.Index].address + rk.Offset, n);
  *info = n;
  return STATUS_SUCCESS;
}

// Collects the trailer in a local array one word at a time, because the board may be writing it.
// Each word is read separately, so the result is not a snapshot of one moment.
NTSTATUS GetKernelState(DEVICE_CONTEXT& dc, FILE_CONTEXT&, Request&, Buffers& b, ULONG_PTR* info) {
  const uint32_t index = Get<uint32_t>(b.in);
  if (index >= dc.kernelBufferCount) return STATUS_INVALID_PARAMETER;
  uint32_t words[kTrailerBytes / 4];
  for (uint32_t w = 0; w < kTrailerBytes / 4; ++w) words[w] = TrailerWord(dc.kernelBuffers[index], w);
  std::memcpy(b.out, words, sizeof words);
  *info = sizeof words;
  return STATUS_SUCCESS;
}

NTSTATUS ClearKernalState(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request&, Buffers& b, ULONG_PTR*) {
  const uint32_t index = Get<uint32_t>(b.in);
  if (index >= dc.kernelBufferCount) return STATUS_INVALID_PARAMETER;
  // The whole trailer is zeroed before the stop rule runs, so that the rule is applied to the
  // state after this buffer was cleared.
  SetTrailerWords(dc.kernelBuffers[index], kTrailerBytes / 4, 0);
  ApplyStopRule(dc, fc);
  return STATUS_SUCCESS;
}

NTSTATUS StartGrab(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request&, Buffers& b, ULONG_PTR*) {
  auto sg = Get<START_GRAB>(b.in);
  {
    // Thresholds and flag change under one hold of the lock, so the interrupt side never sees new
    // thresholds with the old flow-control state.
    SpinLockGuard g(dc.interruptLock);
    fc.startThreshold = sg.StartThreshold;
    fc.stopThreshold = sg.StopThreshold;
    fc.flowControlActive = false;
  }
  // Clears the first four trailer words of every kernel buffer, whereas ClearKernalState clears
  // the whole trailer of one. The buffers belong to the device, so this reaches beyond the calling
  // file.
  for (uint32_t i = 0; i < dc.kernelBufferCount; ++i) SetTrailerWords(dc.kernelBuffers[i], 4, 0);
  return STATUS_SUCCESS;
}

// One row per control code. A minimum of 0 leaves the matching pointer in Buffers null, so a
// handler may use b.in or b.out only if its row asks for it or it fetches the buffer itself.
struct IoControl {
  uint32_t code;
  size_t inMinimum;   // 0: no input taken
  size_t outMinimum;  // 0: no output taken here
  Handler handler;
  const char* name;
};
// The handler decides what a code does, and some codes have names that say something else; the
// name column is used only in the failure message. Codes must be unique, since the lookup keeps
// the last match.
constexpr IoControl kIoControls[] = {
    {IOCTL_ZUNPCIE_READ_REGISTER, 12, 0, ReadRegister, "ReadRegister"},
    {IOCTL_ZUNPCIE_WRITE_REGISTER, 12, 0, WriteRegister, "WriteRegister"},
    {IOCTL_ZUNPCIE_ADD_BUFFER, 0, 0, AddBufferIoctl, "AddBuffer"},
    {IOCTL_ZUNPCIE_REMOVE_BUFFER, 4, 0, RemoveBufferIoctl, "RemoveBuffer"},
    {IOCTL_ZUNPCIE_GET_BUFFER_SG_LIST, sizeof(BUFFER_SG_LIST), sizeof(BUFFER_SG_LIST), GetBufferSgList, "GetBufferSgList"},
    {IOCTL_ZUNPCIE_TRIGGER_USER_EVENT, 4, 0, TriggerUserEvent, "TriggerUserEvent"},
    {IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS, 0, sizeof(KERNEL_BUFFERS), GetKernelBuffers, "GetKernelBuffers"},
    {IOCTL_ZUNPCIE_STOP_TRANSFER, 0, 4, LinkStatus, "GetLinkStatus"},
    {0x220024, 0, 0, NoEffect, "Reserved"},
    {0x220028, 0, 0, NoEffect, "Reserved"},
    {0x22002C, 0, 0, Refuse, "Reserved"},
    {0x220030, 0, 0, Refuse, "Reserved"},
    {IOCTL_ZUNPCIE_READ_KERNEL, sizeof(READ_KERNEL), 1, ReadKernel, "ReadKernel"},
    {IOCTL_ZUNPCIE_SET_CAMERA_ID, 4, kTrailerBytes, GetKernelState, "GetKernelState"},
    {IOCTL_ZUNPCIE_GET_CAMERA_ID, 4, 0, ClearKernalState, "ClearKernalState"},
    {IOCTL_ZUNPCIE_START_GRAB, sizeof(START_GRAB), 0, StartGrab, "StartGrab"},
};

}  // namespace

// The two length arguments are ignored; the sizes are checked when the buffers are retrieved
// against the row's minimums.
void EvtIoDeviceControl(DEVICE_CONTEXT& dc, Request& r, size_t, size_t, uint32_t code) {
  const IoControl* c = nullptr;
  for (const IoControl& x : kIoControls)
    if (x.code == code) c = &x;
  if (!c) {
    Print(TRACE_ERROR, "EvtIoDeviceControl invalid io control code: %08X.\n", code);
    return r.Complete(STATUS_INVALID_PARAMETER);
  }
  Buffers b;
  if (c->inMinimum) {
    NTSTATUS s = r.RetrieveInputBuffer(c->inMinimum, &b.in, &b.inLength);
    if (!NT_SUCCESS(s)) {
      Print(TRACE_ERROR, "WdfRequestRetrieveInputBuffer fail, %08X.\n", static_cast<unsigned>(s));
      return r.Complete(s);
    }
  }
  if (c->outMinimum) {
    NTSTATUS s = r.RetrieveOutputBuffer(c->outMinimum, &b.out, &b.outLength);
    if (!NT_SUCCESS(s)) {
      Print(TRACE_ERROR, "WdfRequestRetrieveOutputBuffer fail, %08X.\n", static_cast<unsigned>(s));
      return r.Complete(s);
    }
  }
  ULONG_PTR info = 0;
  NTSTATUS s = c->handler(dc, r.FileObject()->Context<FILE_CONTEXT>(), r, b, &info);
  // A pending request now belongs to the buffer queue and may already have been completed, so it
  // must not be touched here.
  if (s == STATUS_PENDING) return;
  if (!NT_SUCCESS(s)) Print(TRACE_ERROR, "%s fail, %08X.\n", c->name, static_cast<unsigned>(s));
  // The byte count is reported only on success; a failed request returns 0 bytes whatever the
  // handler stored.
  r.Complete(s, NT_SUCCESS(s) ? info : 0);
}

// Event registration runs in the caller's context, where its handle means
// something; every other code goes to the queue.
void EvtIoInCallerContext(Device& device, Request& r) {
  // The code named IOCTL_ZUNPCIE_UNREGISTER_EVENT is the one that registers an event.
  if (r.IoControlCode() != IOCTL_ZUNPCIE_UNREGISTER_EVENT) return device.EnqueueRequest(r);
  auto& dc = device.Context<DEVICE_CONTEXT>();
  void* in = nullptr;
  size_t length = 0;
  NTSTATUS s = r.RetrieveInputBuffer(sizeof(EVENT_REGISTRATION), &in, &length);
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "WdfRequestRetrieveInputBuffer fail, %08X.\n", static_cast<unsigned>(s));
    return r.Complete(s);
  }
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) return r.Complete(STATUS_INVALID_DEVICE_STATE);
  auto reg = Get<EVENT_REGISTRATION>(in);
  // Checked before the handle is referenced, and needed because the slot indexes both arrays
  // below.
  if (reg.Slot >= kEventSlots) return r.Complete(STATUS_INVALID_PARAMETER);
  std::shared_ptr<win32::Event> event;
  // Turns the caller's handle into a reference of the driver's own, so the event can be signalled
  // later from another context, where the handle value would mean nothing.
  s = ObReferenceEventByHandle(reinterpret_cast<win32::HANDLE>(uintptr_t{reg.Event}), win32::SYNCHRONIZE,
                               Mode::User, &event);
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "ObReferenceObjectByHandle fail, %08X.\n", static_cast<unsigned>(s));
    return r.Complete(s);
  }
  auto& fc = r.FileObject()->Context<FILE_CONTEXT>();
  {
    SpinLockGuard g(dc.interruptLock);
    // Registering a slot again replaces its event. The event and its flag change together under
    // the lock, as TriggerUserEvent relies on the flag before using the event.
    fc.events[reg.Slot] = std::move(event);
    fc.registered[reg.Slot] = true;
  }
  r.Complete(STATUS_SUCCESS);
}

}  // namespace busgate
