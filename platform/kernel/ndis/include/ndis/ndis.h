// The lightweight-filter side of the kernel layer: filter registration and
// its callbacks, net buffer lists with their pool, memory descriptor lists,
// send and receive paths, status and PnP pass-through, a control device with
// I/O request packets, system threads, timer objects and interlocked
// operations. Below the filter sits an Adapter (adapter.h): a Linux network
// interface opened with a packet socket, or a replay source for benchmarks.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace ndis {

using win32::BOOL;
using win32::DWORD;
using win32::HANDLE;
using win32::LONG;
using win32::LONGLONG;
using win32::NTSTATUS;
using win32::UINT;
using win32::ULONG;
using win32::ULONGLONG;
using UCHAR = uint8_t;
using USHORT = uint16_t;
using BOOLEAN = uint8_t;
using PVOID = void*;
using NDIS_HANDLE = void*;
using NDIS_STATUS = int32_t;
using NDIS_PORT_NUMBER = ULONG;

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_PENDING = 0x103;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = static_cast<NTSTATUS>(0xC0000010);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = static_cast<NTSTATUS>(0xC000009A);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = static_cast<NTSTATUS>(0xC00000BB);
inline constexpr NTSTATUS STATUS_CANCELLED = static_cast<NTSTATUS>(0xC0000120);

inline constexpr NDIS_STATUS NDIS_STATUS_SUCCESS = 0;
inline constexpr NDIS_STATUS NDIS_STATUS_FAILURE = STATUS_UNSUCCESSFUL;
inline constexpr NDIS_STATUS NDIS_STATUS_RESOURCES = STATUS_INSUFFICIENT_RESOURCES;
inline constexpr NDIS_STATUS NDIS_STATUS_INVALID_PARAMETER = STATUS_INVALID_PARAMETER;
inline constexpr NDIS_STATUS NDIS_STATUS_NOT_SUPPORTED = STATUS_NOT_SUPPORTED;
inline constexpr NDIS_STATUS NDIS_STATUS_PAUSED = static_cast<NDIS_STATUS>(0xC023002A);
// Status indication of the adapter's operational state; its buffer is an
// NDIS_OPER_STATE.
inline constexpr NDIS_STATUS NDIS_STATUS_OPER_STATUS = 0x40010023;

// ---------------------------------------------------------------------------
// Debug output, IRQL stand-ins, interlocked operations, time.

void DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline LONG InterlockedIncrement(volatile LONG* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* v, LONG n) { return __atomic_exchange_n(v, n, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(volatile LONG* v, LONG n, LONG expected) {
  __atomic_compare_exchange_n(v, &expected, n, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}
inline LONGLONG InterlockedCompareExchange64(volatile LONGLONG* v, LONGLONG n, LONGLONG expected) {
  __atomic_compare_exchange_n(v, &expected, n, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}
inline LONGLONG ReadLong64(const volatile LONGLONG* v) { return __atomic_load_n(v, __ATOMIC_SEQ_CST); }

// Performance counter: ticks of the monotonic clock and their frequency.
LONGLONG KeQueryPerformanceCounter(LONGLONG* frequency);
// Number of the processor the caller runs on.
ULONG KeGetCurrentProcessorNumber();

// ---------------------------------------------------------------------------
// Spin locks and events.

struct NDIS_SPIN_LOCK {
  std::atomic_flag flag = ATOMIC_FLAG_INIT;
};
void NdisAllocateSpinLock(NDIS_SPIN_LOCK* lock);
void NdisFreeSpinLock(NDIS_SPIN_LOCK* lock);
void NdisAcquireSpinLock(NDIS_SPIN_LOCK* lock);
void NdisReleaseSpinLock(NDIS_SPIN_LOCK* lock);
// RAII holder for driver code paths with early returns.
class SpinLockGuard {
 public:
  explicit SpinLockGuard(NDIS_SPIN_LOCK& lock) : lock_(lock) { NdisAcquireSpinLock(&lock_); }
  ~SpinLockGuard() { NdisReleaseSpinLock(&lock_); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  NDIS_SPIN_LOCK& lock_;
};

struct NDIS_EVENT {
  struct Impl;
  Impl* impl = nullptr;
};
void NdisInitializeEvent(NDIS_EVENT* event);  // notification event, not signalled
void NdisFreeEvent(NDIS_EVENT* event);
void NdisSetEvent(NDIS_EVENT* event);
void NdisResetEvent(NDIS_EVENT* event);
// Waits at most `milliseconds` (0: forever); true when signalled.
BOOLEAN NdisWaitEvent(NDIS_EVENT* event, UINT milliseconds);

// A user-mode event referenced by a driver (synchronise access): keeps the
// object alive until dereferenced.
struct KEVENT_REF {
  std::shared_ptr<win32::Event> event;
};
NTSTATUS ObReferenceEventByHandle(HANDLE handle, KEVENT_REF* out);
void ObDereferenceEvent(KEVENT_REF* ref);
void KeSetEvent(KEVENT_REF* ref);

// ---------------------------------------------------------------------------
// System threads.

using KSTART_ROUTINE = void (*)(PVOID context);
struct SYSTEM_THREAD;
NTSTATUS PsCreateSystemThread(SYSTEM_THREAD** thread, KSTART_ROUTINE routine, PVOID context);
// Waits for the thread to end and frees it.
void PsWaitForSystemThread(SYSTEM_THREAD* thread);
// The process in whose context the caller runs (a dispatch routine runs in
// the context of the process that issued the request).
HANDLE PsGetCurrentProcessId();

// ---------------------------------------------------------------------------
// Timer objects. Their functions run on the layer's timer thread, which plays
// the part of DPC delivery: one function at a time.

using NDIS_TIMER_FUNCTION = void (*)(PVOID systemSpecific1, PVOID functionContext, PVOID, PVOID);
struct NDIS_TIMER_CHARACTERISTICS {
  ULONG AllocationTag = 0;
  NDIS_TIMER_FUNCTION TimerFunction = nullptr;
  PVOID FunctionContext = nullptr;
};
struct NDIS_TIMER;
NDIS_STATUS NdisAllocateTimerObject(NDIS_HANDLE owner, const NDIS_TIMER_CHARACTERISTICS* chars,
                                    NDIS_TIMER** timer);
// dueTime in 100-ns units, negative relative; a period in ms re-arms it.
// Returns true when the timer was already queued.
BOOLEAN NdisSetTimerObject(NDIS_TIMER* timer, LONGLONG dueTime, LONG periodMs, PVOID context);
// Returns true when the timer was queued and has been removed.
BOOLEAN NdisCancelTimerObject(NDIS_TIMER* timer);
// Cancels and waits until its function is not running, then frees it.
void NdisFreeTimerObject(NDIS_TIMER* timer);

// ---------------------------------------------------------------------------
// Memory descriptor lists, net buffers and net buffer lists.

struct MDL {
  MDL* Next = nullptr;
  PVOID MappedSystemVa = nullptr;
  ULONG ByteCount = 0;
};
inline PVOID MmGetSystemAddressForMdlSafe(MDL* mdl, int) { return mdl ? mdl->MappedSystemVa : nullptr; }
inline ULONG MmGetMdlByteCount(const MDL* mdl) { return mdl->ByteCount; }
MDL* NdisAllocateMdl(NDIS_HANDLE owner, PVOID va, ULONG length);
void NdisFreeMdl(MDL* mdl);

struct NET_BUFFER {
  NET_BUFFER* Next = nullptr;
  MDL* CurrentMdl = nullptr;
  ULONG CurrentMdlOffset = 0;
  ULONG DataLength = 0;
  MDL* MdlChain = nullptr;
};

// NBL flags of header-data split lists.
inline constexpr ULONG NDIS_NBL_FLAGS_HD_SPLIT = 0x100;
inline constexpr ULONG NDIS_NBL_FLAGS_SPLIT_AT_UPPER_LAYER_PROTOCOL_HEADER = 0x5000;
inline constexpr ULONG NDIS_NBL_FLAGS_SPLIT_AT_UPPER_LAYER_PROTOCOL_PAYLOAD = 0x3000;

struct NET_BUFFER_LIST {
  NET_BUFFER_LIST* Next = nullptr;
  NET_BUFFER* FirstNetBuffer = nullptr;
  NDIS_HANDLE SourceHandle = nullptr;
  NDIS_STATUS Status = 0;
  ULONG NblFlags = 0;
  PVOID MiniportReserved[2] = {};
  UCHAR Context[16] = {};  // the pool's context area
  NDIS_HANDLE Pool = nullptr;
};
inline NET_BUFFER* NET_BUFFER_LIST_FIRST_NB(NET_BUFFER_LIST* l) { return l->FirstNetBuffer; }
inline NET_BUFFER_LIST* NET_BUFFER_LIST_NEXT_NBL(NET_BUFFER_LIST* l) { return l->Next; }
inline PVOID NET_BUFFER_LIST_CONTEXT_DATA_START(NET_BUFFER_LIST* l) { return l->Context; }

struct NET_BUFFER_LIST_POOL_PARAMETERS {
  UCHAR ProtocolId = 0;
  BOOLEAN fAllocateNetBuffer = 1;
  USHORT ContextSize = 0;
  ULONG PoolTag = 0;
  ULONG DataSize = 0;
};
NDIS_HANDLE NdisAllocateNetBufferListPool(NDIS_HANDLE owner, const NET_BUFFER_LIST_POOL_PARAMETERS* p);
void NdisFreeNetBufferListPool(NDIS_HANDLE pool);
NET_BUFFER_LIST* NdisAllocateNetBufferAndNetBufferList(NDIS_HANDLE pool, USHORT contextSize,
                                                       USHORT backfill, MDL* mdlChain,
                                                       ULONG dataOffset, ULONG dataLength);
void NdisFreeNetBufferList(NET_BUFFER_LIST* list);

// ---------------------------------------------------------------------------
// Filter registration and callbacks.

enum NDIS_MEDIUM : ULONG { NdisMedium802_3 = 0, NdisMediumWan = 3, NdisMediumWirelessWan = 9, NdisMediumNative802_11 = 16 };
enum NDIS_MEDIA_CONNECT_STATE : ULONG { MediaConnectStateUnknown, MediaConnectStateConnected, MediaConnectStateDisconnected };
enum NET_IF_OPER_STATUS : ULONG { NET_IF_OPER_STATUS_UP = 1, NET_IF_OPER_STATUS_DOWN = 2 };
enum NDIS_DEVICE_POWER_STATE : ULONG { NdisDeviceStateUnspecified, NdisDeviceStateD0, NdisDeviceStateD1, NdisDeviceStateD2, NdisDeviceStateD3 };

struct NDIS_OPER_STATE {
  NET_IF_OPER_STATUS OperationalStatus = NET_IF_OPER_STATUS_UP;
  ULONG OperationalStatusFlags = 0;
};

struct NDIS_FILTER_ATTACH_PARAMETERS {
  NDIS_MEDIUM MiniportMediaType = NdisMedium802_3;
  ULONG BaseMiniportIfIndex = 0;
  std::string FilterModuleGuidName;
  std::string BaseMiniportInstanceName;
  std::string BaseMiniportName;
  UCHAR CurrentMacAddress[6] = {};
};
struct NDIS_FILTER_RESTART_PARAMETERS {
  NDIS_MEDIUM MiniportMediaType = NdisMedium802_3;
};
struct NDIS_FILTER_PAUSE_PARAMETERS {
  ULONG PauseReason = 0;
};
struct NDIS_FILTER_ATTRIBUTES {
  ULONG Flags = 0;
};
struct NDIS_STATUS_INDICATION {
  NDIS_HANDLE SourceHandle = nullptr;
  NDIS_STATUS StatusCode = 0;
  PVOID StatusBuffer = nullptr;
  ULONG StatusBufferSize = 0;
};
enum NET_PNP_EVENT_CODE : ULONG { NetEventSetPower = 0, NetEventQueryPower = 1, NetEventQueryRemoveDevice = 2 };
struct NET_PNP_EVENT_NOTIFICATION {
  NET_PNP_EVENT_CODE NetEvent = NetEventSetPower;
  PVOID Buffer = nullptr;  // NDIS_DEVICE_POWER_STATE for set-power
  ULONG BufferLength = 0;
};
struct NET_DEVICE_PNP_EVENT {
  ULONG DevicePnPEvent = 0;
};

inline constexpr ULONG NDIS_RECEIVE_FLAGS_DISPATCH_LEVEL = 0x1;
inline constexpr ULONG NDIS_RECEIVE_FLAGS_RESOURCES = 0x2;
inline constexpr ULONG NDIS_RETURN_FLAGS_DISPATCH_LEVEL = 0x1;
inline constexpr ULONG NDIS_SEND_FLAGS_DISPATCH_LEVEL = 0x1;
inline constexpr ULONG NDIS_SEND_COMPLETE_FLAGS_DISPATCH_LEVEL = 0x1;

struct NDIS_FILTER_DRIVER_CHARACTERISTICS {
  UCHAR MajorNdisVersion = 6, MinorNdisVersion = 50;
  UCHAR MajorDriverVersion = 1, MinorDriverVersion = 0;
  std::string FriendlyName, UniqueName, ServiceName;
  NDIS_STATUS (*AttachHandler)(NDIS_HANDLE filterHandle, NDIS_HANDLE driverContext,
                               NDIS_FILTER_ATTACH_PARAMETERS* params) = nullptr;
  void (*DetachHandler)(NDIS_HANDLE moduleContext) = nullptr;
  NDIS_STATUS (*RestartHandler)(NDIS_HANDLE moduleContext, NDIS_FILTER_RESTART_PARAMETERS*) = nullptr;
  NDIS_STATUS (*PauseHandler)(NDIS_HANDLE moduleContext, NDIS_FILTER_PAUSE_PARAMETERS*) = nullptr;
  void (*SendNetBufferListsHandler)(NDIS_HANDLE moduleContext, NET_BUFFER_LIST*, NDIS_PORT_NUMBER,
                                    ULONG sendFlags) = nullptr;
  void (*SendNetBufferListsCompleteHandler)(NDIS_HANDLE moduleContext, NET_BUFFER_LIST*,
                                            ULONG flags) = nullptr;
  void (*CancelSendNetBufferListsHandler)(NDIS_HANDLE moduleContext, PVOID cancelId) = nullptr;
  void (*ReceiveNetBufferListsHandler)(NDIS_HANDLE moduleContext, NET_BUFFER_LIST*, NDIS_PORT_NUMBER,
                                       ULONG count, ULONG receiveFlags) = nullptr;
  void (*ReturnNetBufferListsHandler)(NDIS_HANDLE moduleContext, NET_BUFFER_LIST*,
                                      ULONG returnFlags) = nullptr;
  void (*StatusHandler)(NDIS_HANDLE moduleContext, NDIS_STATUS_INDICATION*) = nullptr;
  NDIS_STATUS (*NetPnPEventHandler)(NDIS_HANDLE moduleContext, NET_PNP_EVENT_NOTIFICATION*) = nullptr;
  void (*DevicePnPEventNotifyHandler)(NDIS_HANDLE moduleContext, NET_DEVICE_PNP_EVENT*) = nullptr;
};

struct DRIVER_OBJECT {
  void (*DriverUnload)(DRIVER_OBJECT*) = nullptr;
};

NDIS_STATUS NdisFRegisterFilterDriver(DRIVER_OBJECT* driver, NDIS_HANDLE driverContext,
                                      const NDIS_FILTER_DRIVER_CHARACTERISTICS* chars,
                                      NDIS_HANDLE* filterDriverHandle);
void NdisFDeregisterFilterDriver(NDIS_HANDLE filterDriverHandle);
NDIS_STATUS NdisFSetAttributes(NDIS_HANDLE filterHandle, NDIS_HANDLE moduleContext,
                               const NDIS_FILTER_ATTRIBUTES* attributes);
// Calls into the layer from a filter module.
void NdisFSendNetBufferLists(NDIS_HANDLE filterHandle, NET_BUFFER_LIST* lists, NDIS_PORT_NUMBER,
                             ULONG sendFlags);
void NdisFSendNetBufferListsComplete(NDIS_HANDLE filterHandle, NET_BUFFER_LIST* lists, ULONG flags);
void NdisFCancelSendNetBufferLists(NDIS_HANDLE filterHandle, PVOID cancelId);
void NdisFIndicateReceiveNetBufferLists(NDIS_HANDLE filterHandle, NET_BUFFER_LIST* lists,
                                        NDIS_PORT_NUMBER, ULONG count, ULONG receiveFlags);
void NdisFReturnNetBufferLists(NDIS_HANDLE filterHandle, NET_BUFFER_LIST* lists, ULONG returnFlags);
void NdisFIndicateStatus(NDIS_HANDLE filterHandle, NDIS_STATUS_INDICATION* indication);
NDIS_STATUS NdisFNetPnPEvent(NDIS_HANDLE filterHandle, NET_PNP_EVENT_NOTIFICATION* event);
void NdisFDevicePnPEventNotify(NDIS_HANDLE filterHandle, NET_DEVICE_PNP_EVENT* event);
// Restarts a module: pause, then restart (used by the control device).
NDIS_STATUS NdisFRestartFilter(NDIS_HANDLE filterHandle);
// The adapter's configuration; nothing is stored in it here.
NDIS_STATUS NdisOpenConfigurationEx(NDIS_HANDLE filterHandle, NDIS_HANDLE* configuration);
void NdisCloseConfiguration(NDIS_HANDLE configuration);

// ---------------------------------------------------------------------------
// The control device: I/O request packets and their dispatch.

enum : UCHAR { IRP_MJ_CREATE = 0x00, IRP_MJ_CLOSE = 0x02, IRP_MJ_DEVICE_CONTROL = 0x0E, IRP_MJ_CLEANUP = 0x12, IRP_MJ_MAXIMUM_FUNCTION = 0x1B };

struct FILE_OBJECT {
  PVOID FsContext = nullptr;
};
struct IO_STATUS_BLOCK {
  NTSTATUS Status = 0;
  uintptr_t Information = 0;
};
struct IO_STACK_LOCATION {
  UCHAR MajorFunction = 0;
  FILE_OBJECT* FileObject = nullptr;
  struct {
    ULONG OutputBufferLength = 0;
    ULONG InputBufferLength = 0;
    ULONG IoControlCode = 0;
  } DeviceIoControl;
};
struct IRP;
struct DEVICE_OBJECT;
using DRIVER_DISPATCH = NTSTATUS (*)(DEVICE_OBJECT*, IRP*);
using DRIVER_CANCEL = void (*)(DEVICE_OBJECT*, IRP*);

struct IRP {
  IO_STATUS_BLOCK IoStatus;
  struct {
    PVOID SystemBuffer = nullptr;
  } AssociatedIrp;
  MDL* MdlAddress = nullptr;
  BOOLEAN Cancel = 0;
  UCHAR CancelIrql = 0;
  std::atomic<DRIVER_CANCEL> CancelRoutine{nullptr};
  PVOID DriverContext[4] = {};
  IO_STACK_LOCATION Stack;
  struct Completion;
  Completion* completion = nullptr;  // owned by the layer
};
inline IO_STACK_LOCATION* IoGetCurrentIrpStackLocation(IRP* irp) { return &irp->Stack; }
void IoMarkIrpPending(IRP* irp);
DRIVER_CANCEL IoSetCancelRoutine(IRP* irp, DRIVER_CANCEL routine);
void IoAcquireCancelSpinLock(UCHAR* irql);
void IoReleaseCancelSpinLock(UCHAR irql);
void IoCompleteRequest(IRP* irp, int priorityBoost);
inline constexpr int IO_NO_INCREMENT = 0;

struct DEVICE_OBJECT {
  PVOID DeviceExtension = nullptr;
};

struct NDIS_DEVICE_OBJECT_ATTRIBUTES {
  std::string DeviceName;    // "\Device\Name"
  std::string SymbolicName;  // "\DosDevices\Name": opened as "\\.\Name"
  DRIVER_DISPATCH MajorFunctions[IRP_MJ_MAXIMUM_FUNCTION + 1] = {};
  ULONG ExtensionSize = 0;
};
NDIS_STATUS NdisRegisterDeviceEx(NDIS_HANDLE filterDriverHandle, const NDIS_DEVICE_OBJECT_ATTRIBUTES* attrs,
                                 DEVICE_OBJECT** device, NDIS_HANDLE* deviceHandle);
void NdisDeregisterDeviceEx(NDIS_HANDLE deviceHandle);
PVOID NdisGetDeviceReservedExtension(DEVICE_OBJECT* device);

// Method of an I/O control code (its low two bits).
inline constexpr ULONG IoControlMethod(ULONG code) { return code & 3; }

}  // namespace ndis
