// Application buffers queued for scatter/gather DMA, and the flow control of
// the board by the interrupts and the trailers of the kernel buffers.
#include <cstring>

#include "context.h"

namespace busgate {

namespace {
std::atomic_ref<uint32_t> TrailerRef(const KERNEL_BUFFER& b, uint32_t word) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(b.address + kTrailerOffset + 4 * word));
}

// Unlinks the record of the request from the file's list; null when it is
// not (or no longer) there.
std::unique_ptr<QUEUED_BUFFER> Unlink(FILE_CONTEXT& fc, const Request& request) {
  SpinLockGuard g(fc.listLock);
  for (auto it = fc.buffers.begin(); it != fc.buffers.end(); ++it) {
    if ((*it)->request.get() != &request) continue;
    std::unique_ptr<QUEUED_BUFFER> record = std::move(*it);
    fc.buffers.erase(it);
    return record;
  }
  return nullptr;
}

// Ends the record's transfer (the board no longer reaches the buffer),
// frees it and completes its request.
void Finish(std::unique_ptr<QUEUED_BUFFER> record, NTSTATUS status) {
  std::shared_ptr<Request> request = std::move(record->request);
  record->transaction.reset();
  record.reset();
  request->Complete(status, 0);
}

bool ProgramDma(DmaTransaction&, Device&, void* context, DmaTransaction::Direction,
                const ScatterGatherList& list) {
  auto* record = static_cast<QUEUED_BUFFER*>(context);
  // A list longer than the record has room for would overrun it.
  if (list.size() > kMaxElements) {
    record->programStatus = STATUS_INSUFFICIENT_RESOURCES;
    Print(TRACE_ERROR, "EvtProgramDMA, SGList number is too large: %zu.\n", list.size());
    return true;
  }
  uint64_t covered = 0;
  record->count = static_cast<uint32_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    record->address[i] = list[i].address;
    record->lengths[i] = list[i].length;
    covered += list[i].length;
  }
  if (covered < record->length) {
    Print(TRACE_ERROR, "EvtProgramDMA, SGList number is not enough, buffer length: %u, sg length: %llu.\n",
          record->length, static_cast<unsigned long long>(covered));
    record->programStatus = STATUS_INSUFFICIENT_RESOURCES;
  }
  return true;
}

void CancelAddBuffer(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request& request) {
  Print(TRACE_INFO, "EvtCancelAddBuffer: %p\n", static_cast<void*>(&request));
  // Cancelling any one queued buffer stops the whole transfer.
  StopTransfer(dc, fc.index);
  if (auto record = Unlink(fc, request))
    Finish(std::move(record), STATUS_CANCELLED);
  else
    request.Complete(STATUS_CANCELLED);
}
}  // namespace

uint32_t TrailerWord(const KERNEL_BUFFER& b, uint32_t word) {
  return TrailerRef(b, word).load(std::memory_order_acquire);
}

void SetTrailerWords(const KERNEL_BUFFER& b, uint32_t words, uint32_t value) {
  for (uint32_t w = 0; w < words; ++w) TrailerRef(b, w).store(value, std::memory_order_release);
}

void StopTransfer(DEVICE_CONTEXT& dc, uint32_t fileIndex) {
  SpinLockGuard g(dc.deviceLock);
  if (dc.hardwareReleased) return;
  Print(TRACE_INFO, "File#%d stop transfer.\n", static_cast<int>(fileIndex));
  WRITE_REGISTER_ULONG(dc.bars[0], kTransferRegister, TRANSFER_STOPPED);
}

void AddBuffer(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request& request) {
  auto record = std::unique_ptr<QUEUED_BUFFER>(new (std::nothrow) QUEUED_BUFFER());
  if (!record) {
    Print(TRACE_ERROR, "ExAllocatePoolWithTag fail.\n");
    return request.Complete(STATUS_INSUFFICIENT_RESOURCES);
  }
  NTSTATUS s = DmaTransaction::Create(*dc.dmaEnabler, &record->transaction);
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "WdfDmaTransactionCreate fail, %08X.\n", static_cast<unsigned>(s));
    return request.Complete(s);
  }
  s = record->transaction->InitializeUsingRequest(request, ProgramDma, DmaTransaction::FromDevice);
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "WdfDmaTransactionInitializeUsingRequest fail, %08X.\n", static_cast<unsigned>(s));
    return request.Complete(s);
  }
  record->request = request.shared_from_this();
  record->length = static_cast<uint32_t>(record->transaction->BytesRequested());
  s = record->transaction->Execute(record.get());
  if (NT_SUCCESS(s)) s = record->programStatus;
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "WdfDmaTransactionExecute fail, %08X.\n", static_cast<unsigned>(s));
    return Finish(std::move(record), s);
  }
  // On the list before it becomes cancelable, so the cancel routine finds it.
  {
    SpinLockGuard g(fc.listLock);
    fc.buffers.push_back(std::move(record));
  }
  request.MarkCancelable([&dc, &fc](Request& r) { CancelAddBuffer(dc, fc, r); });
}

NTSTATUS RemoveBuffer(FILE_CONTEXT& fc, uint32_t position) {
  std::vector<std::unique_ptr<QUEUED_BUFFER>> done;
  {
    SpinLockGuard g(fc.listLock);
    if (position != kAllBuffers && position >= fc.buffers.size()) return STATUS_INVALID_PARAMETER;
    uint32_t at = 0;
    for (auto it = fc.buffers.begin(); it != fc.buffers.end(); ++at) {
      if (position != kAllBuffers && at != position) {
        ++it;
        continue;
      }
      // A request whose cancellation is under way is left to the cancel
      // routine, which waits for this lock and then finds its record.
      if ((*it)->request->UnmarkCancelable() == STATUS_CANCELLED) {
        ++it;
        continue;
      }
      done.push_back(std::move(*it));
      it = fc.buffers.erase(it);
    }
  }
  for (auto& record : done) Finish(std::move(record), STATUS_SUCCESS);
  return STATUS_SUCCESS;
}

void StopQueuedBuffer(FILE_CONTEXT& fc, Request& request) {
  if (request.UnmarkCancelable() == STATUS_CANCELLED) return;  // the cancel routine completes it
  if (auto record = Unlink(fc, request)) Finish(std::move(record), STATUS_SUCCESS);
}

uint32_t FreeKernelBuffers(const DEVICE_CONTEXT& dc) {
  uint32_t free = 0;
  for (uint32_t i = 0; i < dc.kernelBufferCount; ++i)
    if (TrailerWord(dc.kernelBuffers[i], 3) == 0) ++free;
  return free;
}

void InterruptDpc(DEVICE_CONTEXT& dc, uint32_t message) {
  SpinLockGuard g(dc.interruptLock);
  // Only "\control_port_0" is served, whatever file registered events.
  FILE_CONTEXT* fc = dc.files[0];
  if (!fc || message >= kEventSlots || !fc->registered[message]) return;
  uint32_t free = FreeKernelBuffers(dc);
  if (free <= fc->startThreshold) {
    fc->flowControlActive = true;
    SpinLockGuard d(dc.deviceLock);
    if (!dc.hardwareReleased && READ_REGISTER_ULONG(dc.bars[0], kTransferRegister) == TRANSFER_RUNNING) {
      WRITE_REGISTER_ULONG(dc.bars[0], kTransferRegister, TRANSFER_FLOW_CONTROL);
      // Event 1 tells of flow control, when the file registered it.
      if (fc->registered[1]) KeSetEvent(fc->events[1]);
      Print(TRACE_INFO, "Free buffer is %lld.start flow control.\n", static_cast<long long>(free));
    }
  }
  KeSetEvent(fc->events[message]);
}

void ApplyStopRule(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc) {
  SpinLockGuard g(dc.interruptLock);
  // The stop threshold is file 0's: without file 0 open there is none.
  FILE_CONTEXT* first = dc.files[0];
  if (!fc.flowControlActive || !first) return;
  uint32_t free = FreeKernelBuffers(dc);
  if (free < first->stopThreshold) return;
  fc.flowControlActive = false;
  SpinLockGuard d(dc.deviceLock);
  if (!dc.hardwareReleased && READ_REGISTER_ULONG(dc.bars[0], kTransferRegister) == TRANSFER_FLOW_CONTROL) {
    WRITE_REGISTER_ULONG(dc.bars[0], kTransferRegister, TRANSFER_RUNNING);
    Print(TRACE_INFO, "Free buffer is %lld,stop flow control.\n", static_cast<long long>(free));
  }
}

}  // namespace busgate
