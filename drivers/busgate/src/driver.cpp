// Driver entry, device creation, hardware preparation and the eight files.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "busgate/busgate.h"
#include "context.h"

namespace busgate {

// Builds the framework driver and, for each device added, a context, a request queue and the
// interrupt objects. DriverEntry hands DeviceAdd to the framework, and DeviceAdd registers the
// callbacks that do the rest. PrepareHardware maps the BARs and allocates the kernel buffers, and
// only then clears the released flag that register access checks; ReleaseHardware sets it again.
// FileCreate claims one of the named files and FileCleanup gives it back after stopping its
// transfer. The device context ties these together, with separate locks for the open flags, the
// interrupt-side file pointers and the hardware state.
std::atomic<int> g_debugLevel{0};

// Formats into a fixed buffer, so text beyond 511 characters is cut off. A message passes when its
// level is not above g_debugLevel: at level 1, TRACE_ERROR (1) prints and TRACE_INFO (2) is
// dropped.
void Print(int level, const char* format, ...) {
  if (g_debugLevel.load() < level) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  kernel::DbgPrint("ZunPCIeCam: %s", text);
}

namespace {
std::atomic<uint32_t> g_instances{0};

// Returns 0 when the device has no MSI capability or the read fails. Otherwise bits 4 to 6 of the
// control word, two bytes into the capability, hold the base-2 logarithm of the enabled vector
// count: 0x0030 gives 3, hence 8 vectors.
uint32_t MsiVectors(Device& device) {
  uint32_t cap = FindCapability(device, kCapabilityMsi);
  uint16_t control = 0;
  uint32_t n = 0;
  if (!cap || !NT_SUCCESS(device.ReadConfigSpace(cap + 2, &control, 2, &n))) return 0;
  return 1u << (control >> 4 & 7);
}

// A failure return leaves hardwareReleased untouched, so a device that was released stays closed
// to register access.
NTSTATUS PrepareHardware(Device& device, const std::vector<BusResource>& resources) {
  auto& dc = device.Context<DEVICE_CONTEXT>();
  dc.barCount = 0;
  uint32_t interrupts = 0;
  for (const BusResource& r : resources) {
    if (r.kind == BusResource::Interrupt) {
      ++interrupts;
      continue;
    }
    if (r.kind != BusResource::Memory) continue;
    // Room for four BARs; further memory resources stay unmapped.
    if (dc.barCount == kMaxBars) continue;
    // A BAR's number here is its position among the mapped memory resources, not its place in
    // configuration space: memory, interrupt, memory yields bars 0 and 1.
    MappedRange range = device.MapIoSpace(r);
    if (!range) {
      Print(TRACE_ERROR, "MmMapIoSpace return NULL! for Bar<%u>.\n", dc.barCount);
      return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    Print(TRACE_INFO, "Map Bar %u (start: 0x%llX, end: 0x%llX) to 0x%p.\n", dc.barCount,
          static_cast<unsigned long long>(r.start),
          static_cast<unsigned long long>(r.start + r.length - 1), static_cast<void*>(range.window));
    dc.bars[dc.barCount++] = range;
  }
  Print(TRACE_INFO, "Interrupts: %u, MSI vectors: %u.\n", interrupts, MsiVectors(device));

  // The enabler is created once and reused when the hardware is prepared again, while the kernel
  // buffers are dropped and allocated afresh.
  if (!dc.dmaEnabler) dc.dmaEnabler = &device.CreateDmaEnabler(kMaxTransfer, 16);
  dc.kernelBuffers.clear();
  dc.kernelBufferCount = 0;
  for (uint32_t i = 0; i < kKernelBuffers; ++i) {
    KERNEL_BUFFER b;
    // The first failed allocation ends the loop without failing the call; the buffers obtained so
    // far are kept if they reach kMinKernelBuffers.
    if (!NT_SUCCESS(CommonBuffer::Create(*dc.dmaEnabler, kKernelBufferBytes, &b.common))) break;
    b.address = b.common->VirtualAddress();
    b.bus = b.common->LogicalAddress();
    std::memset(b.address, 0xFF, kKernelBufferBytes);
    dc.kernelBuffers.push_back(std::move(b));
  }
  dc.kernelBufferCount = static_cast<uint32_t>(dc.kernelBuffers.size());
  if (dc.kernelBufferCount < kMinKernelBuffers) {
    Print(TRACE_ERROR, "Fail to allocate enough memory: %d.", static_cast<int>(dc.kernelBufferCount));
    dc.kernelBuffers.clear();
    dc.kernelBufferCount = 0;
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // Last step: register handlers test this flag under the same lock, so they see the device as
  // usable only once bars and buffers are in place.
  SpinLockGuard g(dc.deviceLock);
  dc.hardwareReleased = 0;
  return STATUS_SUCCESS;
}

// Taking deviceLock waits for a register access in progress; later ones find the flag set and are
// refused before they look at the cleared bars. The kernel buffers stay allocated until the next
// PrepareHardware.
NTSTATUS ReleaseHardware(Device& device) {
  auto& dc = device.Context<DEVICE_CONTEXT>();
  SpinLockGuard g(dc.deviceLock);
  dc.hardwareReleased = 1;
  dc.bars = {};
  dc.barCount = 0;
  return STATUS_SUCCESS;
}

// The match is exact, including case. The result indexes both fileOpen and files; -1 means the
// name is unknown.
int FileIndex(const std::string& name) {
  for (int i = 0; i < static_cast<int>(kFiles); ++i)
    if (name == kFileNames[i]) return i;
  return -1;
}

void FileCreate(Device& device, Request& request, File& file) {
  auto& dc = device.Context<DEVICE_CONTEXT>();
  const std::string& name = file.ReferenceString();
  if (name.empty()) {
    Print(TRACE_ERROR, "EvtDeviceFileCreate, file name is null.\n");
    return request.Complete(STATUS_INVALID_PARAMETER);
  }
  int index = FileIndex(name);
  if (index < 0) {
    Print(TRACE_ERROR, "EvtDeviceFileCreate, file name dismatch: %s.\n", name.c_str());
    return request.Complete(STATUS_INVALID_PARAMETER);
  }
  {
    // Test and set happen under one lock, so of two simultaneous opens of the same name only one
    // gets the file.
    SpinLockGuard g(dc.lock);
    if (dc.fileOpen[index]) {
      Print(TRACE_ERROR, "EvtDeviceFileCreate, file#%u has been opened: %s.\n", index, name.c_str());
      return request.Complete(STATUS_ACCESS_DENIED);
    }
    dc.fileOpen[index] = true;
  }
  auto& fc = file.Context<FILE_CONTEXT>();
  fc.index = static_cast<uint32_t>(index);
  {
    // The interrupt side reads this pointer under interruptLock, so it is published under that
    // lock, after the index has been set.
    SpinLockGuard g(dc.interruptLock);
    dc.files[index] = &fc;
  }
  // The link status is read once, by the first open that finds it unread.
  bool unread;
  {
    SpinLockGuard g(dc.lock);
    // Zero doubles as the mark for "not read yet", so a link status that reads as 0 is read again
    // at the next open.
    unread = dc.linkStatus == 0;
  }
  if (unread) {
    const uint32_t link = ReadPcieLinkStatus(device);
    {
      SpinLockGuard g(dc.lock);
      dc.linkStatus = link;
    }
    Print(TRACE_INFO, "PCIe link state: 0x%08X. \n", link);
  }
  request.Complete(STATUS_SUCCESS);
}

// The order matters: the transfer stops while the file is still published, then the pointer and
// event references go, and the open flag is cleared last so that a new open cannot claim the index
// during the teardown.
void FileCleanup(DEVICE_CONTEXT& dc, File& file) {
  auto& fc = file.Context<FILE_CONTEXT>();
  StopTransfer(dc, fc.index);
  {
    SpinLockGuard g(dc.interruptLock);
    dc.files[fc.index] = nullptr;
    fc.events = {};
    fc.registered = {};
  }
  SpinLockGuard g(dc.lock);
  dc.fileOpen[fc.index] = false;
}

NTSTATUS DeviceAdd(Driver& driver, BusDevice& bus) {
  DeviceConfig config;
  config.ioType = Request::Buffering::Direct;
  config.prepareHardware = PrepareHardware;
  config.releaseHardware = ReleaseHardware;
  config.d0Entry = [](Device& d) {
    Print(TRACE_INFO, "EvtMolbTarselD0Entry<Device: %p>. \n", static_cast<void*>(&d));
    return STATUS_SUCCESS;
  };
  config.d0Exit = [](Device& d) {
    Print(TRACE_INFO, "EvtMolbTarselD0Exit, target state: %u, Device: %p.\n", 5u, static_cast<void*>(&d));
    return STATUS_SUCCESS;
  };
  config.fileCreate = FileCreate;
  config.fileClose = [](File&) { Print(TRACE_INFO, "EvtDeviceFileClose.\n"); };
  config.ioInCallerContext = EvtIoInCallerContext;
  std::shared_ptr<Device> device = driver.CreateDevice(bus, config);
  if (!device) {
    Print(TRACE_ERROR, "WdfDeviceCreate failed: %08X.\n", static_cast<unsigned>(STATUS_INSUFFICIENT_RESOURCES));
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // The callbacks below capture this plain pointer, not the shared one, so that they do not
  // themselves keep the device alive.
  Device* raw = device.get();
  auto& dc = device->CreateContext<DEVICE_CONTEXT>();
  dc.device = raw;
  device->SetFileCleanup([raw](File& f) { FileCleanup(raw->Context<DEVICE_CONTEXT>(), f); });

  NTSTATUS s = device->CreateDeviceInterface(GUID_DEVINTERFACE_BUSGATE);
  if (!NT_SUCCESS(s)) {
    Print(TRACE_ERROR, "WdfDeviceCreateDeviceInterface failed, %08X. \n", static_cast<unsigned>(s));
    return s;
  }
  device->CreateQueue(
      Queue::Parallel,
      {[raw](Queue&, Request& r, size_t out, size_t in, uint32_t code) {
         EvtIoDeviceControl(raw->Context<DEVICE_CONTEXT>(), r, out, in, code);
       },
       [](Queue&, Request& r, size_t) { r.Complete(STATUS_SUCCESS, 0); },
       [](Queue&, Request& r, size_t) { r.Complete(STATUS_SUCCESS, 0); },
       [](Queue&, Request& r, uint32_t) {
         // Only a pending add-buffer request needs work when the queue stops it; it is looked up
         // among its own file's queued buffers.
         if (r.Major() == MajorFunction::DeviceControl && r.IoControlCode() == IOCTL_ZUNPCIE_ADD_BUFFER)
           StopQueuedBuffer(r.FileObject()->Context<FILE_CONTEXT>(), r);
       }},
      true);

  // Context initialisation: the instance number and eight interrupt objects.
  dc.instance = g_instances++;
  // Each interrupt routine only queues its DPC and reports the interrupt as handled. The DPC finds
  // the device and its message number through the IRQ_CONTEXT filled in below. All the objects
  // share dc.interruptLock, which therefore also guards the files' events and flow control.
  for (uint32_t i = 0; i < kInterrupts; ++i) {
    Interrupt& irq = device->CreateInterrupt(
        {[](Interrupt& x) { return x.QueueDpc(), true; },
         [](Interrupt& x) {
           auto& ic = x.Context<IRQ_CONTEXT>();
           InterruptDpc(*ic.device, ic.index);
         },
         [](Interrupt& x) {
           Print(TRACE_INFO, "EvtInterruptEnable, %u.\n", x.MessageId());
           return STATUS_SUCCESS;
         },
         [](Interrupt& x) {
           Print(TRACE_INFO, "EvtInterruptDisable, %u.\n", x.MessageId());
           return STATUS_SUCCESS;
         },
         &dc.interruptLock});
    auto& ic = irq.CreateContext<IRQ_CONTEXT>();
    ic.index = i;
    ic.device = &dc;
    dc.interrupts[i] = &irq;
  }
  dc.interruptCount = kInterrupts;
  return STATUS_SUCCESS;
}
}  // namespace

NTSTATUS DriverEntry(std::unique_ptr<Driver>* driver) {
  Print(TRACE_INFO, "ZunPCIeCam Driver - %s.\n", __DATE__ " " __TIME__);
  *driver = std::make_unique<Driver>("Busgate", Driver::Config{DeviceAdd, nullptr});
  return STATUS_SUCCESS;
}

}  // namespace busgate
