// Kernel primitives of the filter layer: debug output, time, spin locks,
// events, system threads, timer objects, memory descriptor lists and net
// buffer list pools, and the control device with its request packets.
#include "ndis/ndis.h"

#include <sched.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/core.h"
#include "win32/file.h"

namespace ndis {

void DbgPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  kernel::DbgPrintV(format, args);
  va_end(args);
}

LONGLONG KeQueryPerformanceCounter(LONGLONG* frequency) {
  if (frequency) *frequency = 1000000000;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ULONG KeGetCurrentProcessorNumber() {
  int cpu = sched_getcpu();
  return cpu < 0 ? 0 : static_cast<ULONG>(cpu);
}

// ---------------------------------------------------------------------------

void NdisAllocateSpinLock(NDIS_SPIN_LOCK* lock) { lock->flag.clear(); }
void NdisFreeSpinLock(NDIS_SPIN_LOCK*) {}
void NdisAcquireSpinLock(NDIS_SPIN_LOCK* lock) {
  while (lock->flag.test_and_set(std::memory_order_acquire))
    while (lock->flag.test(std::memory_order_relaxed)) std::this_thread::yield();
}
void NdisReleaseSpinLock(NDIS_SPIN_LOCK* lock) { lock->flag.clear(std::memory_order_release); }

struct NDIS_EVENT::Impl {
  std::mutex m;
  std::condition_variable cv;
  bool signalled = false;
};

void NdisInitializeEvent(NDIS_EVENT* event) {
  if (!event->impl) event->impl = new NDIS_EVENT::Impl;
  event->impl->signalled = false;
}
void NdisFreeEvent(NDIS_EVENT* event) {
  delete event->impl;
  event->impl = nullptr;
}
void NdisSetEvent(NDIS_EVENT* event) {
  std::lock_guard g(event->impl->m);
  event->impl->signalled = true;
  event->impl->cv.notify_all();
}
void NdisResetEvent(NDIS_EVENT* event) {
  std::lock_guard g(event->impl->m);
  event->impl->signalled = false;
}
BOOLEAN NdisWaitEvent(NDIS_EVENT* event, UINT milliseconds) {
  std::unique_lock l(event->impl->m);
  auto ready = [&] { return event->impl->signalled; };
  if (milliseconds == 0) {
    event->impl->cv.wait(l, ready);
    return 1;
  }
  return event->impl->cv.wait_for(l, std::chrono::milliseconds(milliseconds), ready) ? 1 : 0;
}

NTSTATUS ObReferenceEventByHandle(HANDLE handle, KEVENT_REF* out) {
  auto event = win32::ReferenceHandleAs<win32::Event>(handle);
  if (!event) return STATUS_INVALID_HANDLE;
  out->event = std::move(event);
  return STATUS_SUCCESS;
}
void ObDereferenceEvent(KEVENT_REF* ref) { ref->event.reset(); }
void KeSetEvent(KEVENT_REF* ref) {
  if (ref->event) ref->event->Set();
}

// ---------------------------------------------------------------------------

struct SYSTEM_THREAD {
  std::thread thread;
};

NTSTATUS PsCreateSystemThread(SYSTEM_THREAD** out, KSTART_ROUTINE routine, PVOID context) {
  try {
    auto* t = new SYSTEM_THREAD;
    t->thread = std::thread(routine, context);
    *out = t;
    return STATUS_SUCCESS;
  } catch (...) {
    return STATUS_INSUFFICIENT_RESOURCES;
  }
}

void PsWaitForSystemThread(SYSTEM_THREAD* thread) {
  if (!thread) return;
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}

HANDLE PsGetCurrentProcessId() { return reinterpret_cast<HANDLE>(uintptr_t{win32::GetCurrentProcessId()}); }

// ---------------------------------------------------------------------------
// Timer objects: one queue, one thread that runs expired functions in turn.

struct NDIS_TIMER {
  NDIS_TIMER_CHARACTERISTICS chars;
  PVOID context = nullptr;
  LONG periodMs = 0;
  bool queued = false;
  std::multimap<std::chrono::steady_clock::time_point, NDIS_TIMER*>::iterator slot;
};

namespace {

class TimerQueue {
 public:
  static TimerQueue& Get() {
    static TimerQueue* q = new TimerQueue;  // lives to process exit with its thread
    return *q;
  }

  bool Set(NDIS_TIMER* t, LONGLONG due, LONG period, PVOID context) {
    std::lock_guard g(m_);
    bool was = Unqueue(t);
    t->periodMs = period;
    if (context) t->context = context;
    auto now = std::chrono::steady_clock::now();
    auto when = due < 0 ? now + std::chrono::nanoseconds(-due * 100)
                        : now + std::chrono::nanoseconds(due * 100);  // absolute times: treated as relative
    Queue(t, when);
    cv_.notify_all();
    return was;
  }

  bool Cancel(NDIS_TIMER* t) {
    std::lock_guard g(m_);
    t->periodMs = 0;
    return Unqueue(t);
  }

  void Free(NDIS_TIMER* t) {
    std::unique_lock l(m_);
    t->periodMs = 0;
    Unqueue(t);
    if (std::this_thread::get_id() != thread_.get_id())
      idle_.wait(l, [&] { return running_ != t; });
    delete t;
  }

 private:
  TimerQueue() : thread_([this] { Run(); }) { thread_.detach(); }

  bool Unqueue(NDIS_TIMER* t) {
    if (!t->queued) return false;
    queue_.erase(t->slot);
    t->queued = false;
    return true;
  }
  void Queue(NDIS_TIMER* t, std::chrono::steady_clock::time_point when) {
    t->slot = queue_.emplace(when, t);
    t->queued = true;
  }

  void Run() {
    std::unique_lock l(m_);
    for (;;) {
      if (queue_.empty()) {
        cv_.wait(l);
        continue;
      }
      auto first = queue_.begin();
      if (first->first > std::chrono::steady_clock::now()) {
        // A copy: the wait reads the time again after waking, and the entry
        // may have been cancelled meanwhile.
        const auto when = first->first;
        cv_.wait_until(l, when);
        continue;
      }
      NDIS_TIMER* t = first->second;
      queue_.erase(first);
      t->queued = false;
      if (t->periodMs > 0) Queue(t, std::chrono::steady_clock::now() + std::chrono::milliseconds(t->periodMs));
      running_ = t;
      auto fn = t->chars.TimerFunction;
      PVOID ctx = t->context;
      l.unlock();
      fn(nullptr, ctx, nullptr, nullptr);
      l.lock();
      running_ = nullptr;
      idle_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_, idle_;
  std::multimap<std::chrono::steady_clock::time_point, NDIS_TIMER*> queue_;
  NDIS_TIMER* running_ = nullptr;
  std::thread thread_;
};

}  // namespace

NDIS_STATUS NdisAllocateTimerObject(NDIS_HANDLE, const NDIS_TIMER_CHARACTERISTICS* chars,
                                    NDIS_TIMER** timer) {
  if (!chars || !chars->TimerFunction) return NDIS_STATUS_INVALID_PARAMETER;
  auto* t = new NDIS_TIMER;
  t->chars = *chars;
  t->context = chars->FunctionContext;
  *timer = t;
  return NDIS_STATUS_SUCCESS;
}
BOOLEAN NdisSetTimerObject(NDIS_TIMER* timer, LONGLONG dueTime, LONG periodMs, PVOID context) {
  return TimerQueue::Get().Set(timer, dueTime, periodMs, context);
}
BOOLEAN NdisCancelTimerObject(NDIS_TIMER* timer) { return TimerQueue::Get().Cancel(timer); }
void NdisFreeTimerObject(NDIS_TIMER* timer) {
  if (timer) TimerQueue::Get().Free(timer);
}

// ---------------------------------------------------------------------------
// Descriptors and net buffer lists.

MDL* NdisAllocateMdl(NDIS_HANDLE, PVOID va, ULONG length) {
  auto* m = new (std::nothrow) MDL;
  if (!m) return nullptr;
  m->MappedSystemVa = va;
  m->ByteCount = length;
  return m;
}
void NdisFreeMdl(MDL* mdl) { delete mdl; }

namespace {
struct Pool {
  NET_BUFFER_LIST_POOL_PARAMETERS params;
};
struct OwnedList {
  NET_BUFFER_LIST list;
  NET_BUFFER buffer;
};
}  // namespace

NDIS_HANDLE NdisAllocateNetBufferListPool(NDIS_HANDLE, const NET_BUFFER_LIST_POOL_PARAMETERS* p) {
  if (!p || p->ContextSize > sizeof(NET_BUFFER_LIST::Context)) return nullptr;
  return new (std::nothrow) Pool{*p};
}
void NdisFreeNetBufferListPool(NDIS_HANDLE pool) { delete static_cast<Pool*>(pool); }

NET_BUFFER_LIST* NdisAllocateNetBufferAndNetBufferList(NDIS_HANDLE pool, USHORT contextSize, USHORT,
                                                       MDL* mdlChain, ULONG dataOffset,
                                                       ULONG dataLength) {
  if (!pool || contextSize > sizeof(NET_BUFFER_LIST::Context)) return nullptr;
  auto* o = new (std::nothrow) OwnedList;
  if (!o) return nullptr;
  o->buffer.MdlChain = o->buffer.CurrentMdl = mdlChain;
  o->buffer.CurrentMdlOffset = dataOffset;
  o->buffer.DataLength = dataLength;
  o->list.FirstNetBuffer = &o->buffer;
  o->list.Pool = pool;
  return &o->list;
}
void NdisFreeNetBufferList(NET_BUFFER_LIST* list) {
  if (list) delete reinterpret_cast<OwnedList*>(list);  // list is the first member
}

// ---------------------------------------------------------------------------
// Control devices and request packets.

struct IRP::Completion {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::atomic<int> refs{2};  // the issuing call and the completion
  win32::OVERLAPPED* overlapped = nullptr;
  void* out = nullptr;
  ULONG outLength = 0;
  bool copyOut = false;  // buffered output is copied back at completion
  std::vector<uint8_t> system;
  MDL mdl;
  std::shared_ptr<win32::Object> keepAlive;  // the file, while the request is out
  std::function<void(IRP*)> finished;        // the file forgets the request
};

namespace {
void ReleaseIrp(IRP* irp) {
  if (irp->completion->refs.fetch_sub(1) == 1) {
    delete irp->completion;
    delete irp;
  }
}
}  // namespace

namespace {

std::mutex& CancelLock() {
  static std::mutex m;
  return m;
}

struct ControlDevice;

class ControlFile : public win32::FileObject {
 public:
  explicit ControlFile(std::shared_ptr<ControlDevice> device) : device_(std::move(device)) {}
  NTSTATUS Simple(UCHAR major);
  NTSTATUS IoControl(DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength,
                     DWORD* returned, win32::OVERLAPPED* overlapped) override;
  void CancelPending() override;
  void OnLastHandleClosed() override;

  FILE_OBJECT file;

 private:
  std::shared_ptr<ControlDevice> device_;
  std::mutex m_;
  std::vector<IRP*> pending_;
};

struct ControlDevice : win32::FileNamespace, std::enable_shared_from_this<ControlDevice> {
  NDIS_DEVICE_OBJECT_ATTRIBUTES attrs;
  DEVICE_OBJECT object;
  std::vector<uint8_t> extension;
  std::string openName;  // "\\.\Name"

  bool Claims(std::string_view path) const override {
    if (path.size() != openName.size()) return false;
    for (size_t i = 0; i < path.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(path[i])) !=
          std::tolower(static_cast<unsigned char>(openName[i])))
        return false;
    return true;
  }
  win32::OpenResult Open(const win32::OpenRequest&) override {
    auto file = std::make_shared<ControlFile>(shared_from_this());
    NTSTATUS s = file->Simple(IRP_MJ_CREATE);
    if (s < 0) return {nullptr, win32::NtStatusToWin32Error(s)};
    return {file, win32::ERROR_SUCCESS};
  }
  NTSTATUS Dispatch(IRP* irp) {
    DRIVER_DISPATCH d = attrs.MajorFunctions[irp->Stack.MajorFunction];
    if (!d) {
      irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return STATUS_INVALID_DEVICE_REQUEST;
    }
    return d(&object, irp);
  }
};

}  // namespace

NTSTATUS ControlFile::Simple(UCHAR major) {
  auto* irp = new IRP;
  auto* c = new IRP::Completion;
  irp->completion = c;
  irp->Stack.MajorFunction = major;
  irp->Stack.FileObject = &file;
  device_->Dispatch(irp);
  std::unique_lock l(c->m);
  c->cv.wait(l, [&] { return c->done; });
  NTSTATUS s = irp->IoStatus.Status;
  l.unlock();
  ReleaseIrp(irp);
  return s;
}

NTSTATUS ControlFile::IoControl(DWORD code, const void* in, DWORD inLength, void* out,
                                DWORD outLength, DWORD* returned, win32::OVERLAPPED* overlapped) {
  auto* irp = new IRP;
  auto* c = new IRP::Completion;
  irp->completion = c;
  irp->Stack.MajorFunction = IRP_MJ_DEVICE_CONTROL;
  irp->Stack.FileObject = &file;
  irp->Stack.DeviceIoControl = {outLength, inLength, code};
  const ULONG method = IoControlMethod(code);
  c->overlapped = overlapped;
  c->out = out;
  c->outLength = outLength;
  if (method == win32::METHOD_IN_DIRECT || method == win32::METHOD_OUT_DIRECT) {
    c->system.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inLength);
    if (out && outLength) {
      c->mdl.MappedSystemVa = out;
      c->mdl.ByteCount = outLength;
      irp->MdlAddress = &c->mdl;
    }
  } else {
    // As on the platform, the system buffer beyond the input is not cleared:
    // a driver that leaves output bytes unwritten shows the poison.
    c->system.assign(std::max(inLength, outLength), 0xCD);
    if (inLength) std::memcpy(c->system.data(), in, inLength);
    c->copyOut = true;
  }
  irp->AssociatedIrp.SystemBuffer = c->system.empty() ? nullptr : c->system.data();
  {
    std::lock_guard g(m_);
    pending_.push_back(irp);
  }
  c->keepAlive = shared_from_this();
  c->finished = [this](IRP* done) {
    std::lock_guard g(m_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), done), pending_.end());
  };
  if (overlapped) FileObject::MarkPending(overlapped);
  device_->Dispatch(irp);
  std::unique_lock l(c->m);
  if (!c->done && overlapped) {
    // The completion reports through the OVERLAPPED later.
    l.unlock();
    if (returned) *returned = 0;
    ReleaseIrp(irp);
    return STATUS_PENDING;
  }
  c->cv.wait(l, [&] { return c->done; });
  NTSTATUS s = irp->IoStatus.Status;
  if (returned) *returned = static_cast<DWORD>(irp->IoStatus.Information);
  l.unlock();
  ReleaseIrp(irp);
  return s;
}

void ControlFile::CancelPending() {
  for (;;) {
    IRP* irp = nullptr;
    {
      std::lock_guard g(m_);
      for (IRP* p : pending_)
        if (!p->Cancel) {
          irp = p;
          break;
        }
      if (!irp) return;
      irp->Cancel = 1;
    }
    UCHAR irql;
    IoAcquireCancelSpinLock(&irql);
    DRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (routine) {
      irp->CancelIrql = irql;
      routine(&device_->object, irp);  // releases the cancel lock
    } else {
      IoReleaseCancelSpinLock(irql);
    }
  }
}

void ControlFile::OnLastHandleClosed() {
  Simple(IRP_MJ_CLEANUP);
  Simple(IRP_MJ_CLOSE);
}

void IoMarkIrpPending(IRP*) {}

DRIVER_CANCEL IoSetCancelRoutine(IRP* irp, DRIVER_CANCEL routine) {
  return irp->CancelRoutine.exchange(routine);
}

void IoAcquireCancelSpinLock(UCHAR* irql) {
  CancelLock().lock();
  if (irql) *irql = 0;
}
void IoReleaseCancelSpinLock(UCHAR) { CancelLock().unlock(); }

void IoCompleteRequest(IRP* irp, int) {
  IRP::Completion* c = irp->completion;
  if (c->copyOut && c->out && irp->IoStatus.Status >= 0) {
    size_t n = std::min<size_t>(irp->IoStatus.Information, c->outLength);
    std::memcpy(c->out, c->system.data(), n);
  }
  if (c->finished) c->finished(irp);
  std::shared_ptr<win32::Object> keep;
  {
    std::lock_guard l(c->m);
    if (c->overlapped)
      win32::FileObject::Complete(c->overlapped, irp->IoStatus.Status, irp->IoStatus.Information);
    c->done = true;
    c->cv.notify_all();
    keep = std::move(c->keepAlive);
  }
  ReleaseIrp(irp);
}

// ---------------------------------------------------------------------------

namespace {
std::mutex& DeviceLock() {
  static std::mutex m;
  return m;
}
}  // namespace

NDIS_STATUS NdisRegisterDeviceEx(NDIS_HANDLE, const NDIS_DEVICE_OBJECT_ATTRIBUTES* attrs,
                                 DEVICE_OBJECT** device, NDIS_HANDLE* deviceHandle) {
  const std::string prefix = "\\DosDevices\\";
  if (!attrs || attrs->SymbolicName.rfind(prefix, 0) != 0) return NDIS_STATUS_INVALID_PARAMETER;
  auto d = std::make_shared<ControlDevice>();
  d->attrs = *attrs;
  d->extension.assign(attrs->ExtensionSize + 16, 0);
  d->object.DeviceExtension = d->extension.data() + 16;
  d->openName = "\\\\.\\" + attrs->SymbolicName.substr(prefix.size());
  {
    std::lock_guard g(DeviceLock());
    win32::RegisterFileNamespace(d);
  }
  *device = &d->object;
  *deviceHandle = new std::shared_ptr<ControlDevice>(d);
  return NDIS_STATUS_SUCCESS;
}

void NdisDeregisterDeviceEx(NDIS_HANDLE deviceHandle) {
  auto* h = static_cast<std::shared_ptr<ControlDevice>*>(deviceHandle);
  if (!h) return;
  win32::UnregisterFileNamespace(*h);
  delete h;  // open files keep the device alive
}

// The reserved extension lies just before the driver's extension.
PVOID NdisGetDeviceReservedExtension(DEVICE_OBJECT* device) {
  return static_cast<uint8_t*>(device->DeviceExtension) - 16;
}

}  // namespace ndis
