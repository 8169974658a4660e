/*
 * Runs a driver written against WDF-style objects inside an ordinary process. A request enters at
 * Device::Dispatch, passes to a Queue and from there to a driver callback; completing it makes a
 * sequential queue hand out the next one. Hardware signals enter at Interrupt::Raise, and work
 * deferred from there runs on a DPC thread. Driver memory gets bus addresses from DmaSpace, used
 * both by long-lived common buffers and by per-request transactions. Device::Start must succeed
 * before an interface can be opened, and Device::Stop takes things down with interrupts first and
 * hardware last.
 */
#include "kernel/framework.h"
#include "kernel/wdm.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace kernel {

namespace {
// Compares by subtraction because offset + bytes could wrap around for a huge offset. With length
// 0x1000, a 4-byte access at 0xFFE leaves 2 bytes and is refused, while one at 0xFFC just fits. An
// empty range has no window and refuses everything.
bool Inside(const MappedRange& range, uint64_t offset, uint64_t bytes) {
  return range.window && offset <= range.length && range.length - offset >= bytes;
}
}  // namespace

// A read outside the range yields all ones, the value a PCI read returns when no device answers,
// so a driver that tests for a missing device takes the same path here. The 16-bit and 8-bit reads
// follow the same rule.
uint32_t READ_REGISTER_ULONG(const MappedRange& range, uint64_t offset) {
  return Inside(range, offset, 4) ? range.window->Read32(offset) : 0xFFFFFFFF;
}
// A write that does not fit completely inside the range is dropped without a report.
void WRITE_REGISTER_ULONG(const MappedRange& range, uint64_t offset, uint32_t value) {
  if (Inside(range, offset, 4)) range.window->Write32(offset, value);
}
uint16_t READ_REGISTER_USHORT(const MappedRange& range, uint64_t offset) {
  return Inside(range, offset, 2) ? range.window->Read16(offset) : 0xFFFF;
}
void WRITE_REGISTER_USHORT(const MappedRange& range, uint64_t offset, uint16_t value) {
  if (Inside(range, offset, 2)) range.window->Write16(offset, value);
}
uint8_t READ_REGISTER_UCHAR(const MappedRange& range, uint64_t offset) {
  return Inside(range, offset, 1) ? range.window->Read8(offset) : 0xFF;
}
void WRITE_REGISTER_UCHAR(const MappedRange& range, uint64_t offset, uint8_t value) {
  if (Inside(range, offset, 1)) range.window->Write8(offset, value);
}
// Lets the caller tell a failed read from a register that really holds 0xFFFFFFFF, which
// READ_REGISTER_ULONG cannot. The value is preset to all ones, so it is defined even when the
// range check fails; the pointer must not be null.
bool TryReadRegister(const MappedRange& range, uint64_t offset, uint32_t* value) {
  *value = 0xFFFFFFFF;
  return Inside(range, offset, 4) && range.window->TryRead32(offset, value);
}

// ---------------------------------------------------------------------------
// DMA space (bus.h)

uint64_t DmaSpace::Map(void* memory, uint64_t length) {
  // Hands out addresses by moving next_ forward, so an address given back through Unmap is not
  // reused by a later mapping and a stale one does not reach newer memory.
  std::lock_guard g(mutex_);
  uint64_t address = next_;
  ranges_[address] = {static_cast<uint8_t*>(memory), length};
  // Rounds the length up to 64 KiB, and the next line adds another 64 KiB as a gap. A length of
  // 0x1001 moves next_ by 0x10000 + 0x10000, so a run past the end lands in no mapping.
  next_ += (length + 0xFFFF) & ~uint64_t{0xFFFF};  // keep mappings apart
  next_ += 0x10000;
  return address;
}

void DmaSpace::Unmap(uint64_t busAddress) {
  // Waits until nobody else holds access_ before the range goes away, since callers free the
  // memory right after this returns. access_ is taken before mutex_; Translate takes just mutex_,
  // so it can be called with access_ held.
  std::unique_lock wait(access_);
  std::lock_guard g(mutex_);
  ranges_.erase(busAddress);
}

// Zero means no limit. A limit below the current use leaves existing buffers alone and makes
// further reservations fail until enough has been released.
void DmaSpace::LimitCommonBuffers(uint64_t bytes) {
  std::lock_guard g(mutex_);
  commonLimit_ = bytes;
}

bool DmaSpace::ReserveCommon(uint64_t bytes) {
  std::lock_guard g(mutex_);
  // The first comparison guards the subtraction, which would wrap if the limit had been lowered
  // below the current use. With a limit of 0x10000 and 0xC000 used, 0x4000 is left, so a request
  // for 0x5000 fails.
  if (commonLimit_ && (commonUsed_ > commonLimit_ || commonLimit_ - commonUsed_ < bytes)) return false;
  commonUsed_ += bytes;
  return true;
}

void DmaSpace::ReleaseCommon(uint64_t bytes) {
  std::lock_guard g(mutex_);
  // Clamped so that the unsigned counter stops at zero instead of wrapping.
  commonUsed_ -= std::min(commonUsed_, bytes);
}

void* DmaSpace::Translate(uint64_t address, uint64_t length) const {
  std::lock_guard g(mutex_);
  // upper_bound finds the first mapping that starts after the address, so the one before it is the
  // sole candidate to contain it. If there is none before, the address lies below every mapping.
  auto it = ranges_.upper_bound(address);
  if (it == ranges_.begin()) return nullptr;
  --it;
  uint64_t offset = address - it->first;
  // The whole span must lie in one mapping. For a mapping at 0x10000 of length 0x2000, address
  // 0x11F00 has offset 0x1F00 and 0x100 bytes left, so a length of 0x200 gives null.
  if (offset > it->second.length || it->second.length - offset < length) return nullptr;
  return it->second.memory + offset;
}

// ---------------------------------------------------------------------------
// Queue

Queue::Queue(Device& device, Dispatch dispatch, Callbacks callbacks)
    : device_(device), dispatch_(dispatch), callbacks_(std::move(callbacks)) {}

// A parallel queue delivers at once. Otherwise busy_ marks that a request is out with the driver,
// and later arrivals wait in order until DeliverNext takes them.
void Queue::Add(std::shared_ptr<Request> request) {
  if (dispatch_ == Parallel) {
    Deliver(std::move(request));
    return;
  }
  {
    std::lock_guard g(mutex_);
    if (busy_) {
      waiting_.push_back(request);
      request->MarkCancelable([this](Request& r) {
        {
          std::lock_guard g2(mutex_);
          std::erase_if(waiting_, [&](const std::shared_ptr<Request>& w) { return w.get() == &r; });
        }
        r.Complete(STATUS_CANCELLED);
      });
      return;
    }
    busy_ = true;
  }
  // Called after mutex_ is released, because the driver callback may complete the request at once,
  // and that leads back into DeliverNext, which takes mutex_ again.
  Deliver(std::move(request));
}

void Queue::Deliver(std::shared_ptr<Request> request) {
  // Set before the cancellation check below, so that even a request completed there moves the
  // queue on. Without it busy_ would stay set and the waiting requests would be stuck.
  if (dispatch_ == Sequential) request->queueDone_ = [this] { DeliverNext(); };
  Request& r = *request;
  if (r.IsCanceled()) {
    r.Complete(STATUS_CANCELLED);
    return;
  }
  // Delivered requests are remembered just for StopRequests, and only if the driver has a stop
  // callback. The list holds weak pointers, so it does not extend a request's life, and finished
  // entries are pruned on each delivery.
  if (callbacks_.stop) {
    std::lock_guard g(mutex_);
    std::erase_if(delivered_, [](const std::weak_ptr<Request>& w) {
      auto p = w.lock();
      return !p || p->Completed();
    });
    delivered_.push_back(request);
  }
  switch (r.Major()) {
    case MajorFunction::DeviceControl:
    case MajorFunction::InternalDeviceControl:
      // From here the driver owns the request and must complete it, now or later. A type without a
      // callback drops out of the switch and is failed below.
      if (callbacks_.ioControl) return callbacks_.ioControl(*this, r, r.OutputLength(), r.InputLength(), r.IoControlCode());
      break;
    case MajorFunction::Read:
      if (callbacks_.read) return callbacks_.read(*this, r, r.OutputLength());
      break;
    case MajorFunction::Write:
      if (callbacks_.write) return callbacks_.write(*this, r, r.InputLength());
      break;
    default:
      break;
  }
  r.Complete(STATUS_INVALID_DEVICE_REQUEST);
}

// Stop action: the request is held by the driver and may be left pending.
inline constexpr uint32_t WdfRequestStopActionSuspend = 1;

// Tells the driver about requests it still holds when the device stops. Strong references are
// collected under the lock and the callbacks run after it is released, so a callback can complete
// its request and re-enter the queue.
void Queue::StopRequests() {
  if (!callbacks_.stop) return;
  std::vector<std::shared_ptr<Request>> held;
  {
    std::lock_guard g(mutex_);
    for (auto& w : delivered_)
      if (auto p = w.lock(); p && !p->Completed()) held.push_back(std::move(p));
    delivered_.clear();
  }
  for (auto& r : held) callbacks_.stop(*this, *r, WdfRequestStopActionSuspend);
}

// Runs from Request::Complete through queueDone_. busy_ is cleared under the same lock that finds
// the list empty, so a request arriving in Add either joins the list before this check or sees the
// queue idle.
void Queue::DeliverNext() {
  while (true) {
    std::shared_ptr<Request> next;
    {
      std::lock_guard g(mutex_);
      if (waiting_.empty()) {
        busy_ = false;
        return;
      }
      next = waiting_.front();
      waiting_.pop_front();
    }
    // A request whose cancellation already started is finished by it.
    if (next->UnmarkCancelable() == STATUS_CANCELLED) continue;
    Deliver(std::move(next));
    return;
  }
}

// ---------------------------------------------------------------------------
// Interrupt

Interrupt::Interrupt(Device& device, Callbacks callbacks, uint32_t message)
    : device_(device),
      callbacks_(std::move(callbacks)),
      message_(message),
      lock_(callbacks_.spinLock ? callbacks_.spinLock : &ownLock_) {}

Interrupt::~Interrupt() { Disconnect(); }

// Returns true if this call queued the DPC and false if one was already waiting. Several calls
// before the thread wakes therefore result in a single run of the callback.
bool Interrupt::QueueDpc() {
  std::lock_guard g(dpcMutex_);
  bool was = dpcQueued_;
  dpcQueued_ = true;
  dpcCv_.notify_one();
  return !was;
}

void Interrupt::AcquireLock() { lock_->Acquire(); }

void Interrupt::ReleaseLock() { lock_->Release(); }

// Raises the IRQL first and then takes the interrupt lock, the one AcquireLock uses, so driver
// code holding that lock does not overlap with the ISR. The lock may be one supplied by the driver
// and shared between interrupts.
void Interrupt::Raise() {
  IrqlScope irql(DEVICE_LEVEL);
  SpinLockGuard g(*lock_);
  if (callbacks_.isr) callbacks_.isr(*this);
}

// The DPC thread is running and the enable callback has returned before the message is connected,
// so the first interrupt finds everything ready. Clearing the flags allows a new connection after
// Disconnect.
void Interrupt::Connect() {
  {
    std::lock_guard g(dpcMutex_);
    stop_ = false;
    dpcQueued_ = false;
  }
  if (!dpcThread_.joinable()) dpcThread_ = std::thread([this] { DpcThread(); });
  if (callbacks_.enable) callbacks_.enable(*this);
  device_.Bus().ConnectMessageInterrupt(message_, [this] { Raise(); });
}

// Undoes Connect, cutting the message source first so that no new one is routed here while the
// rest shuts down. A joinable thread marks the connected state, which makes a second call
// harmless. It must not be called from the dpc callback, since the thread would then join itself.
void Interrupt::Disconnect() {
  if (!dpcThread_.joinable()) return;
  device_.Bus().ConnectMessageInterrupt(message_, nullptr);
  if (callbacks_.disable) callbacks_.disable(*this);
  {
    std::lock_guard g(dpcMutex_);
    stop_ = true;
  }
  dpcCv_.notify_one();
  dpcThread_.join();
}

void Interrupt::DpcThread() {
  std::unique_lock l(dpcMutex_);
  while (true) {
    dpcCv_.wait(l, [&] { return stop_ || dpcQueued_; });
    // Stop is tested before a queued DPC, so one still waiting at shutdown is dropped.
    if (stop_) return;
    // Cleared before the callback runs, so a QueueDpc made during the callback causes another run.
    // The lock is released meanwhile, which keeps an ISR from blocking in QueueDpc.
    dpcQueued_ = false;
    l.unlock();
    {
      IrqlScope irql(DISPATCH_LEVEL);
      if (callbacks_.dpc) callbacks_.dpc(*this);
    }
    l.lock();
  }
}

// ---------------------------------------------------------------------------
// DMA

// Bus addresses of the DMA space are 64 KiB aligned, which meets every
// alignment requirement a driver states; the requirement is not kept.
DmaEnabler::DmaEnabler(Device& device, uint64_t maximumLength, uint32_t /*alignment*/)
    : device_(device), maximumLength_(maximumLength) {}

// The length is charged against the common buffer limit before memory is allocated, and the charge
// is returned if mmap fails. The out pointer is written only on success.
NTSTATUS CommonBuffer::Create(DmaEnabler& enabler, size_t length,
                              std::unique_ptr<CommonBuffer>* out) {
  if (length == 0 || length > enabler.MaximumLength()) return STATUS_INSUFFICIENT_RESOURCES;
  DmaSpace& space = enabler.GetDevice().Bus().Dma();
  if (!space.ReserveCommon(length)) return STATUS_INSUFFICIENT_RESOURCES;
  // Anonymous pages come zero-filled and are only backed when touched.
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    space.ReleaseCommon(length);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  std::unique_ptr<CommonBuffer> b(new CommonBuffer);
  b->space_ = &space;
  b->memory_ = static_cast<uint8_t*>(p);
  b->length_ = length;
  b->bus_ = b->space_->Map(p, length);
  *out = std::move(b);
  return STATUS_SUCCESS;
}

CommonBuffer::~CommonBuffer() {
  if (!memory_) return;
  // The bus mapping goes first, so that no bus address still translates to memory that munmap has
  // released.
  space_->Unmap(bus_);
  munmap(memory_, length_);
  space_->ReleaseCommon(length_);
}

// ---------------------------------------------------------------------------
// DMA transactions

NTSTATUS DmaTransaction::Create(DmaEnabler& enabler, std::unique_ptr<DmaTransaction>* out) {
  out->reset(new DmaTransaction(enabler));
  return STATUS_SUCCESS;
}

NTSTATUS DmaTransaction::InitializeUsingRequest(Request& request, ProgramDma program,
                                                Direction direction) {
  void* buffer = nullptr;
  size_t length = 0;
  // The request type picks the buffer, while the direction picks the access to probe: a transfer
  // from the device writes into memory, so its pages must be writable. The minimum of 1 makes an
  // empty buffer fail.
  NTSTATUS s = request.Major() == MajorFunction::Write
                   ? request.RetrieveInputBuffer(1, &buffer, &length)
                   : request.RetrieveOutputBuffer(1, &buffer, &length);
  if (!NT_SUCCESS(s)) return s;
  auto mdl = std::make_unique<Mdl>(buffer, length);
  s = mdl->ProbeAndLockPages(request.RequestorMode(),
                             direction == FromDevice ? Mdl::IoWriteAccess : Mdl::IoReadAccess);
  if (!NT_SUCCESS(s)) return s;
  // Earlier state is dropped only after the new buffer has passed its checks, so a failed call
  // leaves the transaction as it was. The reference taken next keeps the request, and with it any
  // system buffer, alive until Release.
  Release();
  request_ = request.shared_from_this();
  program_ = std::move(program);
  direction_ = direction;
  mdl_ = std::move(mdl);
  length_ = length;
  return STATUS_SUCCESS;
}

NTSTATUS DmaTransaction::Execute(void* context) {
  // A list that is not empty means an earlier Execute still has its mappings; Release must come
  // first.
  if (!mdl_ || !program_ || !list_.empty()) return STATUS_INVALID_DEVICE_STATE;
  const uintptr_t kPage = enabler_.PageSize();
  DmaSpace& space = enabler_.GetDevice().Bus().Dma();
  uint8_t* at = mdl_->SystemAddress();
  uint64_t left = std::min<uint64_t>(length_, enabler_.MaximumLength());
  while (left) {
    // Cuts the buffer at page boundaries. With 4096-byte pages, a buffer starting 0xE00 into a
    // page and 0x1400 long becomes pieces of 0x200, 0x1000 and 0x200 bytes. Each piece is mapped
    // on its own, so their bus addresses are not contiguous.
    uint32_t n = static_cast<uint32_t>(
        std::min<uint64_t>(left, kPage - reinterpret_cast<uintptr_t>(at) % kPage));
    list_.push_back({space.Map(at, n), n});
    at += n;
    left -= n;
  }
  return program_(*this, enabler_.GetDevice(), context, direction_, list_) ? STATUS_SUCCESS
                                                                          : STATUS_UNSUCCESSFUL;
}

// Bus mappings are removed before the memory description and the request are let go, because the
// request may own the memory behind them.
void DmaTransaction::Release() {
  if (!list_.empty()) {
    DmaSpace& space = enabler_.GetDevice().Bus().Dma();
    for (const ScatterGatherElement& e : list_) space.Unmap(e.address);
    list_.clear();
  }
  mdl_.reset();
  request_.reset();
}

// ---------------------------------------------------------------------------
// Locked user pages

namespace {
// True when [start, end) lies in mappings with the wanted permission
// (the process's own map, as the platform's probe checks the pages).
bool RangeMapped(uintptr_t start, uintptr_t end, bool write) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[512];
  // Everything from start up to covered is known to be mapped with the right permission. The
  // kernel lists mappings in ascending order, so one pass is enough and a gap leaves covered stuck
  // below end.
  uintptr_t covered = start;
  while (covered < end && std::fgets(line, sizeof line, maps)) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
    if (hi <= covered || lo > covered) continue;
    if (perms[0] != 'r' || (write && perms[1] != 'w')) break;
    // For a range 0x1800 to 0x3800 over mappings 0x1000-0x3000 and 0x3000-0x4000, covered moves to
    // 0x3000 and then to 0x4000, which passes end.
    covered = hi;
  }
  std::fclose(maps);
  return covered >= end;
}
}  // namespace

// Write access is demanded only for IoWriteAccess, where the device stores into the buffer. An
// address range that wraps around is refused before the map is read. The mode is not used, so
// kernel and user requests get the same check.
NTSTATUS Mdl::ProbeAndLockPages(Mode, Access access) {
  uintptr_t start = reinterpret_cast<uintptr_t>(address_);
  if (!address_ || length_ == 0 || start + length_ < start) return STATUS_ACCESS_VIOLATION;
  if (!RangeMapped(start, start + length_, access == IoWriteAccess)) return STATUS_ACCESS_VIOLATION;
  locked_ = true;
  return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Device

namespace {
// Turns an open of a registered interface into OpenFile on the device. The weak reference keeps
// the registration from holding the device alive; a device that is gone or not started is reported
// as not found.
class InterfaceTarget : public win32::DeviceInterfaceTarget {
 public:
  InterfaceTarget(std::weak_ptr<Device> device, std::string reference)
      : device_(std::move(device)), reference_(std::move(reference)) {}
  win32::OpenResult OpenInterface(std::string_view name, const win32::OpenRequest& request) override {
    auto d = device_.lock();
    if (!d || !d->Started()) return {nullptr, win32::ERROR_FILE_NOT_FOUND};
    std::shared_ptr<File> file;
    NTSTATUS s = OpenFile(d, reference_ + std::string(name), Mode::User, request.access,
                          request.share, &file);
    if (!NT_SUCCESS(s)) return {nullptr, win32::NtStatusToWin32Error(s)};
    return {MakeUserFile(std::move(file)), win32::ERROR_SUCCESS};
  }

 private:
  std::weak_ptr<Device> device_;
  std::string reference_;
};
}  // namespace

Device::Device(Driver& driver, BusDevice& bus, DeviceConfig config)
    : driver_(driver), bus_(bus), config_(std::move(config)) {}

Device::~Device() {
  Stop();
  if (node_) win32::RemoveDeviceNode(node_);
}

// Needs a device owned by a shared_ptr and with node_ set, so it can be used once
// Driver::CreateDevice has returned, not from the constructor.
NTSTATUS Device::CreateDeviceInterface(const win32::GUID& guid, const std::string& referenceString) {
  auto self = std::static_pointer_cast<Device>(shared_from_this());
  interfacePaths_.push_back(win32::RegisterDeviceInterface(
      node_, guid, std::make_shared<InterfaceTarget>(self, referenceString)));
  RecordDeviceInterface(interfacePaths_.back(), guid, self, referenceString);
  return STATUS_SUCCESS;
}

// Queues are held by unique_ptr, so the returned reference stays valid as more are added. A queue
// named for a request type takes precedence over the default queue, and a later call replaces an
// earlier choice.
Queue& Device::CreateQueue(Queue::Dispatch dispatch, Queue::Callbacks callbacks, bool isDefault,
                           std::vector<MajorFunction> forTypes) {
  queues_.push_back(std::make_unique<Queue>(*this, dispatch, std::move(callbacks)));
  Queue* q = queues_.back().get();
  if (isDefault) defaultQueue_ = q;
  for (MajorFunction m : forTypes) typeQueue_[static_cast<size_t>(m)] = q;
  return *q;
}

Interrupt& Device::CreateInterrupt(Interrupt::Callbacks callbacks) {
  // Message numbers follow creation order from 0, so the driver's order must match the device's
  // message layout. Start connects the interrupts that exist when it reaches them, including those
  // created in prepareHardware.
  uint32_t message = static_cast<uint32_t>(interrupts_.size());
  interrupts_.push_back(std::make_unique<Interrupt>(*this, std::move(callbacks), message));
  return *interrupts_.back();
}

DmaEnabler& Device::CreateDmaEnabler(uint64_t maximumLength, uint32_t alignment) {
  // The device keeps one enabler; a second call destroys the first and leaves references to it
  // dangling.
  dma_ = std::make_unique<DmaEnabler>(*this, maximumLength, alignment);
  return *dma_;
}

MappedRange Device::MapIoSpace(const BusResource& resource) {
  if (resource.kind != BusResource::Memory || !resource.window) return {};
  // The smaller length wins, so the register functions stay within both the resource and its
  // window. An unsuitable resource gives an empty range, on which reads return all ones.
  return {resource.window, std::min(resource.length, resource.window->Length())};
}

// A short read counts as failure, though the count still reports what arrived. It works at
// PASSIVE_LEVEL only, so not from an ISR or DPC callback.
NTSTATUS Device::ReadConfigSpace(uint32_t offset, void* buffer, uint32_t length, uint32_t* read) {
  if (read) *read = 0;
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) return STATUS_INVALID_DEVICE_STATE;
  uint32_t n = bus_.ReadConfig(offset, buffer, length);
  if (read) *read = n;
  return n == length ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

// Hardware is prepared and powered before interrupts are connected, since an ISR may touch
// registers at once. started_ is set last, which keeps interface opens out until then. The
// callbacks run with pnpMutex_ held.
NTSTATUS Device::Start() {
  std::lock_guard g(pnpMutex_);
  if (started_) return STATUS_SUCCESS;
  if (config_.prepareHardware) {
    NTSTATUS s = config_.prepareHardware(*this, bus_.Resources());
    if (!NT_SUCCESS(s)) return s;
  }
  if (config_.d0Entry) config_.d0Entry(*this);
  for (auto& i : interrupts_) i->Connect();
  started_ = true;
  return STATUS_SUCCESS;
}

// Interrupts are disconnected first, so no ISR or DPC runs while the queues are stopped and the
// hardware is released.
void Device::Stop() {
  std::lock_guard g(pnpMutex_);
  if (!started_) return;
  for (auto& i : interrupts_) i->Disconnect();
  for (auto& q : queues_) q->StopRequests();
  if (config_.d0Exit) config_.d0Exit(*this);
  if (config_.releaseHardware) config_.releaseHardware(*this);
  started_ = false;
}

// Returns true if open files prevented the restart and nothing was done, and false once the stop,
// reset and start have run.
bool Device::Restart() {
  if (OpenFiles() > 0) return true;
  Stop();
  bus_.Reset();
  Start();
  return false;
}

// File requests skip the queues. A fileCreate callback must complete its request, because OpenFile
// waits for it without a timeout; cleanup and close are completed here after their callbacks.
void Device::Dispatch(std::shared_ptr<Request> request) {
  Request& r = *request;
  File* file = r.FileObject();
  switch (r.Major()) {
    case MajorFunction::Create:
      if (config_.fileCreate && file)
        config_.fileCreate(*this, r, *file);
      else
        r.Complete(STATUS_SUCCESS);
      return;
    case MajorFunction::Cleanup:
      if (config_.fileCleanup && file) config_.fileCleanup(*file);
      r.Complete(STATUS_SUCCESS);
      return;
    case MajorFunction::Close:
      if (config_.fileClose && file) config_.fileClose(*file);
      r.Complete(STATUS_SUCCESS);
      return;
    case MajorFunction::DeviceControl:
      // Runs in the sender's thread before queueing. The callback must either complete the request
      // or pass it to EnqueueRequest.
      if (config_.ioInCallerContext) return config_.ioInCallerContext(*this, r);
      break;
    default:
      break;
  }
  EnqueueRequest(r);
}

void Device::EnqueueRequest(Request& r) {
  std::shared_ptr<Request> request = r.shared_from_this();
  Queue* q = typeQueue_[static_cast<size_t>(r.Major())];
  if (!q) q = defaultQueue_;
  if (!q) return r.Complete(STATUS_INVALID_DEVICE_REQUEST);
  q->Add(std::move(request));
}

uint32_t FindCapability(Device& device, uint8_t id) {
  uint8_t at = 0;
  uint32_t n = 0;
  // Offset 0x34 in PCI configuration space holds the offset of the first capability, and each
  // capability starts with its id and the offset of the next.
  if (!NT_SUCCESS(device.ReadConfigSpace(0x34, &at, 1, &n))) return 0;
  // Capabilities lie above the 64-byte standard header, and the remaining 192 bytes hold at most
  // 48 four-byte entries, so the step limit ends a list that loops. An offset below 0x40,
  // including 0, ends the search.
  for (int steps = 0; steps < 48 && at >= 0x40; ++steps) {
    at &= 0xFC;
    uint8_t header[2] = {};
    if (!NT_SUCCESS(device.ReadConfigSpace(at, header, 2, &n))) return 0;
    if (header[0] == id) return at;
    at = header[1];
  }
  return 0;
}

uint32_t ReadPcieLinkStatus(Device& device) {
  uint32_t cap = FindCapability(device, kCapabilityPciExpress);
  uint16_t status = 0;
  uint32_t n = 0;
  // The link status register lies 0x12 into the PCI Express capability. Without that capability
  // the result is 0.
  if (cap) device.ReadConfigSpace(cap + 0x12, &status, 2, &n);
  return status;
}

// ---------------------------------------------------------------------------
// Driver

Driver::Driver(std::string name, Config config) : name_(std::move(name)), config_(std::move(config)) {}

Driver::~Driver() {
  // Devices are stopped and dropped before unload, since their stop callbacks belong to the
  // driver.
  RemoveDevices();
  if (config_.unload) config_.unload(*this);
}

std::shared_ptr<Device> Driver::CreateDevice(BusDevice& bus, DeviceConfig config) {
  auto device = std::make_shared<Device>(*this, bus, std::move(config));
  // The node's restart callback holds a weak pointer; a strong one would keep the device alive for
  // as long as the node exists, while the device's destructor is what removes the node.
  std::weak_ptr<Device> weak = device;
  device->node_ = win32::RegisterDeviceNode(
      {bus.Description(), bus.Location(), name_ + "\\" + std::to_string(devices_.size()),
       [weak] {
         auto d = weak.lock();
         return d ? d->Restart() : false;
       }});
  devices_.push_back(device);
  return device;
}

NTSTATUS Driver::AddDevice(BusDevice& bus) {
  // The size before the callback shows what deviceAdd created. On failure those devices are
  // dropped again, and success without a new device is treated as an error.
  size_t before = devices_.size();
  NTSTATUS s = config_.deviceAdd ? config_.deviceAdd(*this, bus) : STATUS_NOT_SUPPORTED;
  if (!NT_SUCCESS(s)) {
    devices_.resize(before);
    return s;
  }
  if (devices_.size() == before) return STATUS_UNSUCCESSFUL;
  return devices_.back()->Start();
}

void Driver::RemoveDevice(const std::shared_ptr<Device>& device) {
  // Stopped explicitly because open files may hold further references, so erasing the entry does
  // not necessarily run the destructor.
  device->Stop();
  std::erase(devices_, device);
}

void Driver::RemoveDevices() {
  for (auto& d : devices_) d->Stop();
  devices_.clear();
}

}  // namespace kernel
