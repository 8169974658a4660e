// The kernel-mode driver framework in user mode: drivers with a device-add
// callback, devices with plug-and-play and file callbacks and a context,
// sequential I/O queues, interrupts with ISR and DPC, DMA common buffers,
// mapped register ranges, locked user pages and configuration space reads;
// message-signalled interrupts (one interrupt object per message) and
// scatter-gather DMA transactions over the caller's locked buffer.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "kernel/bus.h"
#include "kernel/io.h"
#include "win32/setupapi.h"

namespace kernel {

class Device;
class Driver;
class Request;

// A mapped register range (a BAR after mapping).
struct MappedRange {
  RegisterWindow* window = nullptr;
  uint64_t length = 0;
  explicit operator bool() const { return window != nullptr; }
};
// Accesses of 1, 2 and 4 bytes. One that does not lie wholly inside the
// range reads all ones and writes nothing.
uint32_t READ_REGISTER_ULONG(const MappedRange& range, uint64_t offset);
void WRITE_REGISTER_ULONG(const MappedRange& range, uint64_t offset, uint32_t value);
uint16_t READ_REGISTER_USHORT(const MappedRange& range, uint64_t offset);
void WRITE_REGISTER_USHORT(const MappedRange& range, uint64_t offset, uint16_t value);
uint8_t READ_REGISTER_UCHAR(const MappedRange& range, uint64_t offset);
void WRITE_REGISTER_UCHAR(const MappedRange& range, uint64_t offset, uint8_t value);
// A 32-bit read that tells an unanswered one (or one outside the range)
// apart from a register that reads all ones.
bool TryReadRegister(const MappedRange& range, uint64_t offset, uint32_t* value);

// A framework object's typed context, created value-initialised.
class ObjectContext {
 public:
  template <class T>
  T& CreateContext() {
    auto p = std::make_shared<T>();
    T& r = *p;
    context_ = std::move(p);
    return r;
  }
  template <class T>
  T& Context() const { return *static_cast<T*>(context_.get()); }

 private:
  std::shared_ptr<void> context_;
};

// What the device-add callback configures before the device is created.
struct DeviceConfig {
  // Plug and play / power.
  std::function<NTSTATUS(Device&, const std::vector<BusResource>&)> prepareHardware;
  std::function<NTSTATUS(Device&)> releaseHardware;
  std::function<NTSTATUS(Device&)> d0Entry;
  std::function<NTSTATUS(Device&)> d0Exit;
  // Files. Create completes the request itself. A missing create accepts.
  std::function<void(Device&, Request&, File&)> fileCreate;
  std::function<void(File&)> fileClose;
  std::function<void(File&)> fileCleanup;
  // Reads and writes: direct (the caller's memory) or buffered.
  Request::Buffering ioType = Request::Buffering::Buffered;
  // I/O controls in the sender's thread before any queue (at the sender's
  // level, passive for user-mode callers). The callback completes the
  // request or hands it on with Device::EnqueueRequest.
  std::function<void(Device&, Request&)> ioInCallerContext;
};

class Queue {
 public:
  enum Dispatch { Sequential, Parallel };
  struct Callbacks {
    std::function<void(Queue&, Request&, size_t outLength, size_t inLength, uint32_t code)> ioControl;
    std::function<void(Queue&, Request&, size_t length)> read;
    std::function<void(Queue&, Request&, size_t length)> write;
    // Runs at device stop for each delivered request not yet completed (the
    // driver completes it, or leaves it to a cancellation under way).
    std::function<void(Queue&, Request&, uint32_t actionFlags)> stop;
  };
  Queue(Device& device, Dispatch dispatch, Callbacks callbacks);
  Device& GetDevice() const { return device_; }
  // Takes a request; a sequential queue delivers the next one only when the
  // one delivered before has completed. Waiting requests can be cancelled.
  void Add(std::shared_ptr<Request> request);
  // The device stops: the stop callback sees every request the driver holds.
  void StopRequests();

 private:
  void Deliver(std::shared_ptr<Request> request);
  void DeliverNext();
  Device& device_;
  Dispatch dispatch_;
  Callbacks callbacks_;
  std::mutex mutex_;
  std::deque<std::shared_ptr<Request>> waiting_;
  std::vector<std::weak_ptr<Request>> delivered_;  // kept only with a stop callback
  bool busy_ = false;
};

// An interrupt object: the board's line (or its message) runs the ISR at
// device level under the interrupt lock; the ISR queues the DPC, which runs
// on the interrupt's DPC thread at dispatch level (a DPC queued again before
// it ran runs once). The n-th interrupt object of a device takes message n.
class Interrupt : public ObjectContext {
 public:
  struct Callbacks {
    std::function<bool(Interrupt&)> isr;
    std::function<void(Interrupt&)> dpc;
    std::function<NTSTATUS(Interrupt&)> enable;
    std::function<NTSTATUS(Interrupt&)> disable;
    // A lock shared by several interrupt objects in place of their own.
    SpinLock* spinLock = nullptr;
  };
  Interrupt(Device& device, Callbacks callbacks, uint32_t message = 0);
  ~Interrupt();
  Device& GetDevice() const { return device_; }
  uint32_t MessageId() const { return message_; }
  bool QueueDpc();
  void AcquireLock();
  void ReleaseLock();
  // Runs fn under the interrupt lock at device level.
  template <class F>
  auto Synchronize(F&& fn) {
    AcquireLock();
    struct R { Interrupt* i; ~R() { i->ReleaseLock(); } } r{this};
    return fn();
  }

 private:
  friend class Device;
  void Raise();     // from the board
  void Connect();   // at start: enable callback, line connected
  void Disconnect();
  void DpcThread();
  Device& device_;
  Callbacks callbacks_;
  uint32_t message_;
  SpinLock ownLock_;
  SpinLock* lock_;  // the interrupt lock: own or shared
  std::mutex dpcMutex_;
  std::condition_variable dpcCv_;
  bool dpcQueued_ = false, stop_ = false;
  std::thread dpcThread_;
};

// DMA enabler and its common buffers (host memory with a bus address).
class DmaEnabler {
 public:
  DmaEnabler(Device& device, uint64_t maximumLength, uint32_t alignment);
  Device& GetDevice() const { return device_; }
  uint64_t MaximumLength() const { return maximumLength_; }
  // The runs of bus-contiguous memory that a transaction's list is cut into
  // (the platform's page size by default); a list element never crosses a
  // multiple of it in the buffer's address.
  void SetPageSize(uint32_t bytes) { pageSize_ = bytes < 4096 ? 4096 : bytes; }
  uint32_t PageSize() const { return pageSize_; }

 private:
  Device& device_;
  uint64_t maximumLength_;
  uint32_t pageSize_ = 4096;
  friend class CommonBuffer;
};

class CommonBuffer {
 public:
  // Zero-filled; STATUS_INSUFFICIENT_RESOURCES when it cannot be allocated
  // (or the bus's common-buffer bound is reached).
  static NTSTATUS Create(DmaEnabler& enabler, size_t length, std::unique_ptr<CommonBuffer>* out);
  ~CommonBuffer();
  uint8_t* VirtualAddress() const { return memory_; }
  uint64_t LogicalAddress() const { return bus_; }
  size_t Length() const { return length_; }

 private:
  CommonBuffer() = default;
  DmaSpace* space_ = nullptr;
  uint8_t* memory_ = nullptr;
  uint64_t bus_ = 0;
  size_t length_ = 0;
};

// A memory descriptor list over caller memory. Probe-and-lock checks that the
// whole range is mapped in the process with the access asked for (else
// STATUS_ACCESS_VIOLATION, where the platform's probe raises); the system
// address of a locked list is the caller's memory itself.
class Mdl {
 public:
  enum Access { IoReadAccess, IoWriteAccess };
  Mdl(void* address, size_t length) : address_(static_cast<uint8_t*>(address)), length_(length) {}
  ~Mdl() { UnlockPages(); }
  NTSTATUS ProbeAndLockPages(Mode mode, Access access);
  void UnlockPages() { locked_ = false; }
  bool Locked() const { return locked_; }
  uint8_t* SystemAddress() const { return locked_ ? address_ : nullptr; }
  size_t ByteCount() const { return length_; }

 private:
  uint8_t* address_;
  size_t length_;
  bool locked_ = false;
};

// One element of a scatter/gather list: a bus address and its byte count.
struct ScatterGatherElement {
  uint64_t address;
  uint32_t length;
};
using ScatterGatherList = std::vector<ScatterGatherElement>;

// A DMA transaction over the direct buffer of a request (the output buffer
// of an I/O control or read, the input of a write). Execute locks the pages,
// maps the first transfer (at most the enabler's maximum length) page by
// page and hands its scatter/gather list to the program-DMA callback; the
// device reaches the buffer through those bus addresses until Release.
class DmaTransaction {
 public:
  enum Direction { FromDevice, ToDevice };
  // Answers whether the transfer was programmed.
  using ProgramDma = std::function<bool(DmaTransaction&, Device&, void* context, Direction,
                                        const ScatterGatherList&)>;
  static NTSTATUS Create(DmaEnabler& enabler, std::unique_ptr<DmaTransaction>* out);
  ~DmaTransaction() { Release(); }
  DmaTransaction(const DmaTransaction&) = delete;
  DmaTransaction& operator=(const DmaTransaction&) = delete;

  // STATUS_BUFFER_TOO_SMALL without a buffer; STATUS_ACCESS_VIOLATION when
  // its pages are not mapped with the access the direction needs.
  NTSTATUS InitializeUsingRequest(Request& request, ProgramDma program, Direction direction);
  // STATUS_INVALID_DEVICE_STATE before initialisation; STATUS_UNSUCCESSFUL
  // when the callback did not program the transfer.
  NTSTATUS Execute(void* context);
  // Unmaps the list: the device no longer reaches the buffer.
  void Release();
  size_t BytesRequested() const { return length_; }
  Request* GetRequest() const { return request_.get(); }

 private:
  explicit DmaTransaction(DmaEnabler& enabler) : enabler_(enabler) {}
  DmaEnabler& enabler_;
  std::shared_ptr<Request> request_;
  ProgramDma program_;
  Direction direction_ = FromDevice;
  std::unique_ptr<Mdl> mdl_;
  size_t length_ = 0;
  ScatterGatherList list_;
};

// A framework device: device object with context, queues, interrupts and DMA
// enabler, created by a driver's device-add callback for one bus device.
class Device : public DeviceObject, public ObjectContext {
 public:
  Device(Driver& driver, BusDevice& bus, DeviceConfig config);
  ~Device() override;

  Driver& GetDriver() const { return driver_; }
  BusDevice& Bus() const { return bus_; }

  // The device context: CreateContext / Context (ObjectContext).

  // Registers a device interface of the class (with an optional reference
  // string that opens below it); the path is what enumeration shows.
  NTSTATUS CreateDeviceInterface(const win32::GUID& guid, const std::string& referenceString = "");
  const std::vector<std::string>& InterfacePaths() const { return interfacePaths_; }

  // Queues: the default queue takes every kind without its own queue.
  Queue& CreateQueue(Queue::Dispatch dispatch, Queue::Callbacks callbacks, bool isDefault,
                     std::vector<MajorFunction> forTypes = {});
  // Interrupt objects in creation order take messages 0, 1, ...
  Interrupt& CreateInterrupt(Interrupt::Callbacks callbacks);
  // Hands a request taken in the caller's context to the queues.
  void EnqueueRequest(Request& request);
  DmaEnabler& CreateDmaEnabler(uint64_t maximumLength, uint32_t alignment);

  // Maps a translated memory resource (uncached). Null for a port resource.
  MappedRange MapIoSpace(const BusResource& resource);
  // Reads configuration space through the bus (the read-configuration
  // request to the top of the stack): passive level only.
  NTSTATUS ReadConfigSpace(uint32_t offset, void* buffer, uint32_t length, uint32_t* read);

  // Plug and play, driven by the device host: start (prepare hardware, D0
  // entry, interrupts enabled), stop (the reverse), restart (stop, bus reset,
  // start). Restart answers true when files are open and it must wait for a
  // reboot instead.
  NTSTATUS Start();
  void Stop();
  bool Restart();
  bool Started() const { return started_; }

  void Dispatch(std::shared_ptr<Request> request) override;
  Request::Buffering ReadWriteBuffering() const override { return config_.ioType; }
  void SetFileClose(std::function<void(File&)> close) { config_.fileClose = std::move(close); }
  void SetFileCleanup(std::function<void(File&)> cleanup) { config_.fileCleanup = std::move(cleanup); }

 private:
  Driver& driver_;
  BusDevice& bus_;
  DeviceConfig config_;
  std::vector<std::unique_ptr<Queue>> queues_;
  Queue* defaultQueue_ = nullptr;
  std::array<Queue*, 7> typeQueue_{};
  std::vector<std::unique_ptr<Interrupt>> interrupts_;
  std::unique_ptr<DmaEnabler> dma_;
  std::vector<std::string> interfacePaths_;
  std::mutex pnpMutex_;
  bool started_ = false;
  win32::DeviceNodeId node_ = 0;
  friend class Driver;
};

// Offset of a capability in configuration space, 0 when absent. The walk is
// bounded, so a list that loops cannot hold the caller.
uint32_t FindCapability(Device& device, uint8_t id);
inline constexpr uint8_t kCapabilityMsi = 0x05, kCapabilityPciExpress = 0x10;
// The PCI Express Link Status register (0 without the capability).
uint32_t ReadPcieLinkStatus(Device& device);

// A driver: DriverEntry's configuration (device-add and unload callbacks).
// The device host adds one device per bus device it finds.
class Driver {
 public:
  struct Config {
    std::function<NTSTATUS(Driver&, BusDevice&)> deviceAdd;
    std::function<void(Driver&)> unload;
  };
  explicit Driver(std::string name, Config config);
  ~Driver();  // removes the devices, then runs the unload callback
  const std::string& Name() const { return name_; }

  // Called by the device-add callback: creates the device (not yet started)
  // and its device node in the device-interface namespace.
  std::shared_ptr<Device> CreateDevice(BusDevice& bus, DeviceConfig config);
  // Runs the device-add callback for the bus device, then starts the device.
  NTSTATUS AddDevice(BusDevice& bus);
  void RemoveDevice(const std::shared_ptr<Device>& device);
  void RemoveDevices();
  const std::vector<std::shared_ptr<Device>>& Devices() const { return devices_; }

 private:
  std::string name_;
  Config config_;
  std::vector<std::shared_ptr<Device>> devices_;
};

}  // namespace kernel
