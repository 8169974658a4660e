// The stand-in board driver: device add, channel files and the I/O control
// dispatcher on the kernel-framework layer.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <set>
#include <string_view>
#include <thread>

#include "standin/pcie_standin.h"

namespace standin {
namespace {
using namespace kernel;

constexpr uint32_t kMaxSegments = 491521;
// Room for an 8-byte header (index, count), then kMaxSegments 4-byte lengths and as many 8-byte
// addresses: 8 + 12 * 491521 = 5898260 = 0x5A0014.
constexpr size_t kAddressListSize = 0x5A0014;
constexpr uint32_t kNoCamera = 0xFFFFFFFF;
constexpr uint32_t kPorts = 8, kEvents = 8;

// A buffer handed over by IOCTL_ZUNPCIE_ADD_BUFFER: its request stays
// pending, and the board reaches it through the transaction's list, until
// the buffer is removed.
struct Region {
  std::shared_ptr<Request> request;
  std::unique_ptr<DmaTransaction> transaction;
  ScatterGatherList list;
};

// State of one open channel file. FileCreate fills in port and control; the position of a region
// in the vector is the index that AddressList takes.
struct ChannelContext {
  uint32_t port = 0;
  bool control = false;
  uint32_t camera = kNoCamera;
  std::mutex lock;  // regions
  std::vector<Region> regions;
};

struct DeviceContext {
  std::array<MappedRange, PcieBusBoard::kEventBar> bars;
  MappedRange eventBlock;
  uint32_t channels = kPorts;
  uint32_t cameraIds = kPorts;
  uint32_t linkState = 0;
  DmaEnabler* dma = nullptr;

  std::mutex lock;  // open channels, camera ids, buffer mapping
  std::set<std::pair<uint32_t, bool>> open;  // (port, control)
  // Maps a handed-out camera id to the channel that got it. The pointers are compared by address
  // in FileCleanup, which must drop them before the channel's context goes away.
  std::map<uint32_t, ChannelContext*> cameraOwner;

  SpinLock eventLock;
  // Indexed by port and event, not by file, so the control and stream files of one port share
  // these slots.
  std::array<std::array<std::shared_ptr<win32::Event>, kEvents>, kPorts> events;
  std::atomic<uint64_t> raised{0};  // events latched by the ISR for the DPC

  // Shared with late completions, which may outlive the device.
  std::shared_ptr<std::atomic<size_t>> outstanding = std::make_shared<std::atomic<size_t>>(0);
};

// Copies bytes instead of casting the pointer, since fields in the request buffers need not be
// aligned for their type.
template <class T>
T Load(const void* p, size_t at = 0) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
  return v;
}
template <class T>
void Store(void* p, size_t at, T v) {
  std::memcpy(static_cast<uint8_t*>(p) + at, &v, sizeof v);
}

// ---------------------------------------------------------------------------
// Plug and play and interrupts

NTSTATUS PrepareHardware(Device& device, const std::vector<BusResource>& resources) {
  auto& dc = device.Context<DeviceContext>();
  uint32_t bar = 0;
  for (const BusResource& r : resources) {
    // Only memory resources advance the BAR count, so an interrupt entry anywhere in the list does
    // not shift the numbering.
    if (r.kind != BusResource::Memory) continue;
    if (bar < dc.bars.size()) dc.bars[bar] = device.MapIoSpace(r);
    else if (bar == PcieBusBoard::kEventBar) dc.eventBlock = device.MapIoSpace(r);
    ++bar;
  }
  // Without the event block the ISR has nothing to read, so the start fails. A missing register
  // BAR is tolerated here and makes the requests that name it fail later.
  if (!dc.eventBlock) return STATUS_DEVICE_CONFIGURATION_ERROR;
  dc.linkState = ReadPcieLinkStatus(device);
  // Channels is capped at 8 and CameraIds at the resulting channel count: parameters of 12 and 10
  // give 8 and 8. Both are read once, at this point.
  dc.channels = std::min(device.Bus().Parameter("Channels", kPorts), kPorts);
  dc.cameraIds = std::min(device.Bus().Parameter("CameraIds", dc.channels), dc.channels);
  return STATUS_SUCCESS;
}

NTSTATUS ReleaseHardware(Device& device) {
  auto& dc = device.Context<DeviceContext>();
  dc.bars = {};
  dc.eventBlock = {};
  return STATUS_SUCCESS;
}

bool Isr(Interrupt& interrupt) {
  auto& dc = interrupt.GetDevice().Context<DeviceContext>();
  // Reading clears the words at the board, so from here on these bits exist nowhere but in this
  // variable until they are merged into raised.
  uint64_t bits = READ_REGISTER_ULONG(dc.eventBlock, 0) | uint64_t{READ_REGISTER_ULONG(dc.eventBlock, 4)} << 32;
  // No latched event means the interrupt is not this board's, or an earlier run already took its
  // bits.
  if (!bits) return false;
  // Merged rather than assigned: a second interrupt may come before the DPC has collected the bits
  // of the first.
  dc.raised |= bits;
  interrupt.QueueDpc();
  return true;
}

void Dpc(Interrupt& interrupt) {
  auto& dc = interrupt.GetDevice().Context<DeviceContext>();
  // The exchange takes all bits at once, and each round clears the lowest one set. With 0x80001,
  // bit 0 signals events[0][0] and bit 19 signals events[2][3].
  for (uint64_t bits = dc.raised.exchange(0); bits; bits &= bits - 1) {
    unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
    std::shared_ptr<win32::Event> event;
    {
      // The lock covers just the copy of the reference. The copy keeps the event alive while it is
      // signalled, even if a new registration replaces the slot meanwhile.
      SpinLockGuard g(dc.eventLock);
      event = dc.events[bit / kEvents][bit % kEvents];
    }
    KeSetEvent(event);
  }
}

// ---------------------------------------------------------------------------
// Buffers

// Completes the requests of removed buffers; the board no longer reaches
// them once their transactions are released, which happens here at once.
void CompleteRemoved(DeviceContext& dc, std::vector<Region> removed, uint32_t delayMs) {
  for (Region& r : removed) r.transaction.reset();
  // Captures the shared counter and the regions but not dc, because a delayed completion may run
  // after the device context is gone.
  auto complete = [outstanding = dc.outstanding, removed = std::move(removed)] {
    for (const Region& r : removed) {
      --*outstanding;  // before the completion wakes the requester
      r.request->Complete(STATUS_SUCCESS, r.request->OutputLength());
    }
  };
  // Without a delay the requests complete on the calling thread, before RemoveAll returns.
  if (delayMs == 0) return complete();
  std::thread([complete = std::move(complete), delayMs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    complete();
  }).detach();
}

void RemoveAll(Device& device, ChannelContext& fc) {
  std::vector<Region> removed;
  {
    // Swapping the list out under the lock makes removal happen once: when cancellation, cleanup
    // and the removal control meet, the first takes all regions and the others find none.
    // Completion then runs outside the lock.
    std::lock_guard g(fc.lock);
    removed.swap(fc.regions);
  }
  if (removed.empty()) return;
  CompleteRemoved(device.Context<DeviceContext>(), std::move(removed), device.Bus().Parameter("RemovalDelayMs", 0));
}

// Turns the request into a region of the channel. STATUS_PENDING tells the queue handler to leave
// the request alone, and CompleteRemoved finishes it later; on an error status no region is stored
// and the handler completes the request itself.
NTSTATUS AddBuffer(Device& device, ChannelContext& fc, Request& request) {
  auto& dc = device.Context<DeviceContext>();
  Region region;
  region.request = request.shared_from_this();
  NTSTATUS s = DmaTransaction::Create(*dc.dma, &region.transaction);
  if (!NT_SUCCESS(s)) return s;
  // Programs no hardware: it copies the scatter-gather list into the region's list, which Execute
  // passes in as the context.
  auto program = [](DmaTransaction&, Device&, void* context, DmaTransaction::Direction,
                    const ScatterGatherList& list) {
    *static_cast<ScatterGatherList*>(context) = list;
    return true;
  };
  {
    // The enabler's page size is the device's: set and used in one step.
    std::lock_guard g(dc.lock);
    // SegmentSize is looked up for each buffer, so a changed parameter applies from the next
    // buffer on. The default is 4 MiB.
    dc.dma->SetPageSize(device.Bus().Parameter("SegmentSize", 4u << 20));
    s = region.transaction->InitializeUsingRequest(request, program, DmaTransaction::FromDevice);
    if (NT_SUCCESS(s)) s = region.transaction->Execute(&region.list);
  }
  if (!NT_SUCCESS(s)) return s;
  // Counted before the region becomes visible in the list, since a removal on another thread could
  // count it down straight away.
  ++*dc.outstanding;
  {
    std::lock_guard g(fc.lock);
    fc.regions.push_back(std::move(region));
  }
  // A cancelled request (the handle closes, or CancelIo) removes the
  // channel's buffers, as the removal control does.
  request.MarkCancelable([&device, file = request.FilePtr()](Request&) {
    RemoveAll(device, file->Context<ChannelContext>());
  });
  return STATUS_PENDING;
}

// Fills the caller's fixed layout with the segments of one buffer. The reported size is the full
// layout even when few entries are written; the count at offset 4 says how many are valid.
NTSTATUS AddressList(ChannelContext& fc, Request& request, ULONG_PTR* info) {
  void *in = nullptr, *out = nullptr;
  size_t inLength = 0, outLength = 0;
  if (!NT_SUCCESS(request.RetrieveInputBuffer(kAddressListSize, &in, &inLength)) ||
      !NT_SUCCESS(request.RetrieveOutputBuffer(kAddressListSize, &out, &outLength)))
    return STATUS_BUFFER_TOO_SMALL;
  // Read before anything is written, as input and output may be the same memory.
  const uint32_t index = Load<uint32_t>(in, 0);
  // Held until the copy is done, so that a removal cannot take the region and its list away
  // midway.
  std::lock_guard g(fc.lock);
  if (index >= fc.regions.size()) return STATUS_INVALID_PARAMETER;
  const ScatterGatherList& list = fc.regions[index].list;
  if (out != in) std::memcpy(out, in, 8);
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(list.size(), kMaxSegments));
  for (uint32_t i = 0; i < n; ++i) {
    // Entry 0 has its length at offset 8 and its address at 8 + 4 * 491521 = 1966092. That is not
    // a multiple of 8, hence the bytewise Store.
    Store<uint32_t>(out, 8 + 4 * i, list[i].length);
    Store<uint64_t>(out, 8 + 4 * size_t{kMaxSegments} + 8 * i, list[i].address);
  }
  Store<uint32_t>(out, 4, n);
  *info = kAddressListSize;
  return STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------
// I/O controls

NTSTATUS Registers(DeviceContext& dc, Request& request, uint32_t code, ULONG_PTR* info) {
  void *in = nullptr, *out = nullptr;
  size_t inLength = 0, outLength = 0;
  // Gives null for a BAR number out of range or not mapped. The event block is kept outside bars,
  // so these controls cannot reach it and clear latched events.
  auto bar = [&](uint16_t n) -> const MappedRange* { return n < dc.bars.size() && dc.bars[n] ? &dc.bars[n] : nullptr; };
  switch (code) {
    case IOCTL_ZUNPCIE_READ_REGISTER: {
      // A record is 12 bytes: BAR at 2, offset at 4, value at 8. A read must supply all 12
      // although its value field is ignored.
      if (!NT_SUCCESS(request.RetrieveInputBuffer(12, &in, &inLength)) ||
          !NT_SUCCESS(request.RetrieveOutputBuffer(4, &out, &outLength)))
        return STATUS_BUFFER_TOO_SMALL;
      const MappedRange* range = bar(Load<uint16_t>(in, 2));
      if (!range) return STATUS_INVALID_PARAMETER;
      uint32_t value = 0;
      if (!TryReadRegister(*range, Load<uint32_t>(in, 4), &value)) return STATUS_DEVICE_NOT_READY;
      Store(out, 0, value);
      *info = 4;
      return STATUS_SUCCESS;
    }
    case IOCTL_ZUNPCIE_WRITE_REGISTER: {
      if (!NT_SUCCESS(request.RetrieveInputBuffer(12, &in, &inLength))) return STATUS_BUFFER_TOO_SMALL;
      const MappedRange* range = bar(Load<uint16_t>(in, 2));
      if (!range) return STATUS_INVALID_PARAMETER;
      WRITE_REGISTER_ULONG(*range, Load<uint32_t>(in, 4), Load<uint32_t>(in, 8));
      return STATUS_SUCCESS;
    }
    default: {  // IOCTL_ZUNPCIE_MULTI_REGISTER_ACCESS: records of kind, bar, offset, value
      // The order of the tests matters: the first call sets inLength, which the second uses as the
      // output size needed. 36 bytes are three records; 30 bytes are refused.
      if (!NT_SUCCESS(request.RetrieveInputBuffer(12, &in, &inLength)) ||
          !NT_SUCCESS(request.RetrieveOutputBuffer(inLength, &out, &outLength)) || inLength % 12)
        return STATUS_INVALID_PARAMETER;
      if (out != in) std::memmove(out, in, inLength);
      // Records run in order, in place in the output buffer. If one fails, the writes before it
      // have already taken effect, and no output length is reported.
      for (size_t at = 0; at < inLength; at += 12) {
        const uint16_t kind = Load<uint16_t>(out, at);
        const MappedRange* range = bar(Load<uint16_t>(out, at + 2));
        const uint32_t offset = Load<uint32_t>(out, at + 4);
        if (!range) return STATUS_INVALID_PARAMETER;
        if (kind == 0x0012) {
          WRITE_REGISTER_ULONG(*range, offset, Load<uint32_t>(out, at + 8));
        } else if (kind == 0x0002) {
          uint32_t value = 0;
          if (!TryReadRegister(*range, offset, &value)) return STATUS_DEVICE_NOT_READY;
          // The value read replaces the value field of its own record, so the caller finds results
          // where it placed the requests.
          Store(out, at + 8, value);
        } else {
          return STATUS_INVALID_PARAMETER;
        }
      }
      *info = inLength;
      return STATUS_SUCCESS;
    }
  }
}

NTSTATUS Dispatch(Device& device, Request& request, uint32_t code, ULONG_PTR* info) {
  auto& dc = device.Context<DeviceContext>();
  auto& fc = request.FileObject()->Context<ChannelContext>();
  void *in = nullptr, *out = nullptr;
  size_t inLength = 0, outLength = 0;
  switch (code) {
    case IOCTL_ZUNPCIE_READ_REGISTER:
    case IOCTL_ZUNPCIE_WRITE_REGISTER:
    case IOCTL_ZUNPCIE_MULTI_REGISTER_ACCESS:
      return Registers(dc, request, code, info);
    case IOCTL_ZUNPCIE_ADD_BUFFER:
      return AddBuffer(device, fc, request);
    // The removed buffers' own requests are completed by RemoveAll. With RemovalDelayMs set, this
    // control can return before they are.
    case IOCTL_ZUNPCIE_REMOVE_BUFFER:
      if (!NT_SUCCESS(request.RetrieveInputBuffer(4, &in, &inLength))) return STATUS_BUFFER_TOO_SMALL;
      RemoveAll(device, fc);  // any index removes every buffer of the channel
      return STATUS_SUCCESS;
    case IOCTL_ZUNPCIE_GET_BUFFER_PHYSICAL_ADDRESS:
      return AddressList(fc, request, info);
    case IOCTL_ZUNPCIE_REGISTER_KERNEL_EVENT: {
      if (!NT_SUCCESS(request.RetrieveInputBuffer(8, &in, &inLength))) return STATUS_BUFFER_TOO_SMALL;
      const uint32_t index = Load<uint32_t>(in, 0);
      // A 32-bit caller passes a 32-bit handle.
      const uint64_t handle = inLength >= 12 ? Load<uint64_t>(in, 4) : Load<uint32_t>(in, 4);
      // Guards the array index below; the port needs no check, as ParseChannel lets through 0 to 7
      // at most.
      if (index >= kEvents) return STATUS_INVALID_PARAMETER;
      std::shared_ptr<win32::Event> event;
      // The handle is resolved before the spin lock is taken, so a bad handle leaves the
      // registered event in place.
      NTSTATUS s = ObReferenceEventByHandle(reinterpret_cast<win32::HANDLE>(handle), 0, request.RequestorMode(), &event);
      if (!NT_SUCCESS(s)) return s;
      SpinLockGuard g(dc.eventLock);
      dc.events[fc.port][index] = std::move(event);
      return STATUS_SUCCESS;
    }
    case IOCTL_ZUNPCIE_GET_PCIE_LINK_STATE:
      if (!NT_SUCCESS(request.RetrieveOutputBuffer(4, &out, &outLength))) return STATUS_BUFFER_TOO_SMALL;
      // The state read in PrepareHardware, not a fresh one from configuration space.
      Store(out, 0, dc.linkState);
      *info = 4;
      return STATUS_SUCCESS;
    case IOCTL_ZUNPCIE_GET_CAMERA_ID: {
      if (!NT_SUCCESS(request.RetrieveOutputBuffer(4, &out, &outLength))) return STATUS_BUFFER_TOO_SMALL;
      // A channel that already has an id skips the loop and gets the same one again. If others
      // hold 0 and 1, both insertions fail and id 2 is taken.
      std::lock_guard g(dc.lock);
      // The first id no other channel holds; kept until the channel closes.
      for (uint32_t id = 0; fc.camera == kNoCamera && id < dc.cameraIds; ++id)
        if (dc.cameraOwner.emplace(id, &fc).second) fc.camera = id;
      // When no id is free this is still kNoCamera, returned with a success status.
      Store(out, 0, fc.camera);
      *info = 4;
      return STATUS_SUCCESS;
    }
    case IOCTL_ZUNPCIE_SET_CAMERA_ID: {
      if (!NT_SUCCESS(request.RetrieveInputBuffer(4, &in, &inLength))) return STATUS_BUFFER_TOO_SMALL;
      std::lock_guard g(dc.lock);
      fc.camera = Load<uint32_t>(in, 0);
      return STATUS_SUCCESS;
    }
    default:
      return STATUS_INVALID_DEVICE_REQUEST;
  }
}

// ---------------------------------------------------------------------------
// Channel files

// "\control_port_N" or "\stream_port_N", N from 0 to 7.
bool ParseChannel(std::string_view name, uint32_t* port, bool* control) {
  if (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  std::string_view number;
  if (name.substr(0, 13) == "control_port_") *control = true, number = name.substr(13);
  else if (name.substr(0, 12) == "stream_port_") *control = false, number = name.substr(12);
  else return false;
  // Exactly one digit is accepted, so "stream_port_10" is refused. The control flag may already be
  // written by then; the caller uses the outputs on success alone.
  if (number.size() != 1 || number[0] < '0' || number[0] > '7') return false;
  *port = static_cast<uint32_t>(number[0] - '0');
  return true;
}

void FileCreate(Device& device, Request& request, File& file) {
  auto& dc = device.Context<DeviceContext>();
  uint32_t port = 0;
  bool control = false;
  if (!ParseChannel(file.ReferenceString(), &port, &control))
    return request.Complete(STATUS_OBJECT_NAME_NOT_FOUND);
  std::lock_guard g(dc.lock);
  // One holder per channel file, whatever sharing the opener allows.
  if (!dc.open.insert({port, control}).second) return request.Complete(STATUS_SHARING_VIOLATION);
  auto& fc = file.Context<ChannelContext>();
  // Filled in before the request completes, because the opener may send controls as soon as it is
  // woken.
  fc.port = port;
  fc.control = control;
  request.Complete(STATUS_SUCCESS);
}

void FileCleanup(Device& device, File& file) {
  auto& dc = device.Context<DeviceContext>();
  auto& fc = file.Context<ChannelContext>();
  // Buffers go first, while the name is still taken: the next opener of this channel cannot get in
  // before the regions are detached.
  RemoveAll(device, fc);
  std::lock_guard g(dc.lock);
  dc.open.erase({fc.port, fc.control});
  std::erase_if(dc.cameraOwner, [&](const auto& owner) { return owner.second == &fc; });
}

NTSTATUS DeviceAdd(Driver& driver, BusDevice& bus, const win32::GUID& guid) {
  DeviceConfig config;
  config.ioType = Request::Buffering::Direct;
  config.prepareHardware = PrepareHardware;
  config.releaseHardware = ReleaseHardware;
  config.fileCreate = FileCreate;
  std::shared_ptr<Device> device = driver.CreateDevice(bus, config);
  // The callbacks stored in the device use a plain pointer; a shared one would make the device
  // keep itself alive.
  Device* self = device.get();
  device->SetFileCleanup([self](File& f) { FileCleanup(*self, f); });
  auto& dc = device->CreateContext<DeviceContext>();
  NTSTATUS s = device->CreateDeviceInterface(guid);
  if (!NT_SUCCESS(s)) return s;
  // Parallel: buffer requests stay pending while the channel goes on.
  device->CreateQueue(Queue::Parallel,
                      {[self](Queue&, Request& r, size_t, size_t, uint32_t code) {
                         ULONG_PTR info = 0;
                         NTSTATUS status = Dispatch(*self, r, code, &info);
                         // The one place where dispatched requests are completed. A pending one
                         // belongs to its channel's region and must not be touched here.
                         if (status != STATUS_PENDING) r.Complete(status, info);
                       },
                       nullptr, nullptr, nullptr},
                      true);
  device->CreateInterrupt({Isr, Dpc, nullptr, nullptr});
  // AddBuffer dereferences this pointer unchecked, so it has to be set before the first buffer
  // request arrives.
  dc.dma = &device->CreateDmaEnabler(0xFFFFFFFF, 8);
  return STATUS_SUCCESS;
}
}  // namespace

NTSTATUS DriverEntry(std::string name, const std::string& classGuid, std::unique_ptr<Driver>* driver) {
  std::optional<win32::GUID> guid = win32::ParseGuid(classGuid);
  if (!guid) return STATUS_INVALID_PARAMETER;
  *driver = std::make_unique<Driver>(
      std::move(name), Driver::Config{[guid = *guid](Driver& d, BusDevice& bus) { return DeviceAdd(d, bus, guid); },
                                      nullptr});
  return STATUS_SUCCESS;
}

// Counts added buffers whose requests have not completed yet, including removed ones still waiting
// out RemovalDelayMs.
size_t OutstandingRequests(const Driver& driver) {
  size_t n = 0;
  for (const auto& device : driver.Devices()) n += *device->Context<DeviceContext>().outstanding;
  return n;
}

// ---------------------------------------------------------------------------
// A driver instance with its own boards

PcieStandinDriver::PcieStandinDriver(std::string classGuid, std::string tag) {
  // The status is not kept: a malformed class GUID leaves driver_ empty, and AddBoard then answers
  // with an empty string.
  DriverEntry("STANDIN\\" + tag, classGuid, &driver_);
}

PcieStandinDriver::~PcieStandinDriver() = default;

std::string PcieStandinDriver::AddBoard(std::shared_ptr<PcieBoardBackend> backend, std::string description,
                                        std::optional<std::string> location) {
  if (!driver_) return "";
  auto board = std::make_unique<PcieBusBoard>(std::move(backend), std::move(description), location.value_or(""));
  // Applied before the device is added, because PrepareHardware reads Channels and CameraIds once.
  // They override the values the board took from its backend.
  for (const auto& [name, value] : parameters_) board->SetParameter(name, value);
  if (!NT_SUCCESS(driver_->AddDevice(*board))) return "";
  // The device refers to the board, so it is kept here. If adding failed, the board is destroyed
  // on return.
  boards_.push_back(std::move(board));
  return driver_->Devices().back()->InterfacePaths().at(0);
}

void PcieStandinDriver::SetParameter(const std::string& name, uint32_t value) {
  // Remembered for boards added later and passed on to present ones. There, SegmentSize and
  // RemovalDelayMs act from their next use, while Channels and CameraIds matter only when hardware
  // is prepared.
  parameters_[name] = value;
  for (auto& b : boards_) b->SetParameter(name, value);
}

}  // namespace standin
