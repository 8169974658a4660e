// The filter module (attach, pause, restart, send and receive paths, status
// and power) and the control device with its I/O control table.
#include <cstring>
#include <thread>

#include "packetsieve.h"
#include "packetsieve/driver.h"

namespace packetsieve {

// Sits in the adapter's packet path as an NDIS filter and offers a control device through which an
// application runs stream capture. Each attached adapter gets a FilterModule on the g_modules
// list. Received lists are offered to the stream engine, which consumes those of its streams,
// while the others travel on up the stack. Control requests are dispatched by code, mostly to the
// engine, which finds the stream by the caller's file object. Driver entry sets up both list locks
// before it registers the filter, then the device. g_moduleListLock guards the module list and the
// interface table.
ULONG g_debugLevel = 0;
NDIS_HANDLE g_filterDriverHandle = nullptr;
NDIS_SPIN_LOCK g_moduleListLock;
FilterModule* g_modules = nullptr;
NDIS_SPIN_LOCK g_streamListLock;
StreamManager* g_streams = nullptr;
// Nonzero makes ResendScan return without requesting packets. The flag is shared by the adapters
// and streams: status and power events write it, and StartStream clears it.
std::atomic<LONG> g_stopResend{0};

namespace {

constexpr ULONG kDriverVersion = 0x67E;
constexpr ULONG kPoolTag = 0x76697350;  // "Psiv"

// One filter module per physical adapter.
struct InterfaceSlot {
  ULONG ifIndex;
  UCHAR attached;
};
// The table has a fixed size, so with 30 adapters attached the next attach is refused. Guarded by
// g_moduleListLock.
InterfaceSlot g_interfaces[30];

DEVICE_OBJECT* g_device = nullptr;
NDIS_HANDLE g_deviceHandle = nullptr;

struct DeviceExtension {
  NDIS_HANDLE filterDriverHandle;
};

// Claims a slot for the adapter. False means either that the adapter already holds a slot or that
// the table is full. The caller holds g_moduleListLock, because the check and the claim are two
// passes.
bool MarkInterface(ULONG ifIndex) {
  // The whole table is searched for the index before a slot is taken. A slot freed earlier can lie
  // in front of the one in use: with slot 0 free and slot 1 holding index 7, taking slot 0 at once
  // would enter 7 twice.
  for (auto& s : g_interfaces)
    if (s.attached && s.ifIndex == ifIndex) return false;
  for (auto& s : g_interfaces)
    if (!s.attached) {
      s = {ifIndex, 1};
      return true;
    }
  return false;
}

// Clears just the flag and leaves the old index in the slot, which is why the searches test
// `attached` first. An unknown index changes nothing.
void UnmarkInterface(ULONG ifIndex) {
  for (auto& s : g_interfaces)
    if (s.attached && s.ifIndex == ifIndex) s.attached = 0;
}

// ---------------------------------------------------------------------------
// Filter callbacks.

NDIS_STATUS FilterAttach(NDIS_HANDLE filterHandle, NDIS_HANDLE driverContext,
                         NDIS_FILTER_ATTACH_PARAMETERS* params) {
  // g_filterDriverHandle is the address of the context slot passed at registration, so this
  // compares two addresses, not two NDIS handles.
  if (driverContext != g_filterDriverHandle) return STATUS_INVALID_PARAMETER;
  if (params->MiniportMediaType != NdisMedium802_3 && params->MiniportMediaType != NdisMediumWan &&
      params->MiniportMediaType != NdisMediumWirelessWan) {
    PS_PRINT(2, "Unsupported media type.\n");
    return STATUS_INVALID_PARAMETER;
  }
  NdisAcquireSpinLock(&g_moduleListLock);
  bool free = MarkInterface(params->BaseMiniportIfIndex);
  NdisReleaseSpinLock(&g_moduleListLock);
  if (!free) return STATUS_NOT_SUPPORTED;

  auto* m = new (std::nothrow) FilterModule;
  if (!m) {
    PS_PRINT(2, "Failed to allocate context structure.\n");
    // The slot has to be given back, or a later attach to the same adapter would be refused as a
    // duplicate.
    NdisAcquireSpinLock(&g_moduleListLock);
    UnmarkInterface(params->BaseMiniportIfIndex);
    NdisReleaseSpinLock(&g_moduleListLock);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  m->filterHandle = filterHandle;
  m->moduleName = params->FilterModuleGuidName;
  m->instanceName = params->BaseMiniportInstanceName;
  m->miniportName = params->BaseMiniportName;
  m->ifIndex = params->BaseMiniportIfIndex;
  NdisAllocateSpinLock(&m->lock);
  NDIS_FILTER_ATTRIBUTES attributes;
  // From here on NDIS passes `m` as the context of this module's other callbacks.
  NdisFSetAttributes(filterHandle, m, &attributes);
  NET_BUFFER_LIST_POOL_PARAMETERS pool;
  // Reserves room in each list of the pool for the owning stream, which CompleteResendList reads
  // back when the send is done.
  pool.ContextSize = sizeof(SendContext);
  pool.PoolTag = kPoolTag;
  m->pool = NdisAllocateNetBufferListPool(filterHandle, &pool);
  if (!m->pool) {
    PS_PRINT(2, "Failed to allocate net buffer list pool, ContextSize: %d.\n", int(pool.ContextSize));
    NdisAcquireSpinLock(&g_moduleListLock);
    UnmarkInterface(m->ifIndex);
    NdisReleaseSpinLock(&g_moduleListLock);
    delete m;
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  m->state = kModulePaused;
  NdisAcquireSpinLock(&g_moduleListLock);
  // Linked only after the names, lock and pool are set, so a walk of the list under the lock meets
  // complete modules.
  m->next = g_modules;
  g_modules = m;
  NdisReleaseSpinLock(&g_moduleListLock);
  return NDIS_STATUS_SUCCESS;
}

// The order matters: the module leaves the list, then the streams let go of it, then running
// resend passes are waited for, and only then are the pool and the module freed.
void FilterDetach(NDIS_HANDLE ctx) {
  auto* m = static_cast<FilterModule*>(ctx);
  NdisAcquireSpinLock(&g_moduleListLock);
  UnmarkInterface(m->ifIndex);
  // `p` points at the link rather than the module, so removing the head needs no case of its own.
  for (FilterModule** p = &g_modules; *p; p = &(*p)->next)
    if (*p == m) {
      *p = m->next;
      break;
    }
  NdisReleaseSpinLock(&g_moduleListLock);
  // Streams must not send on a module that is gone.
  NdisAcquireSpinLock(&g_streamListLock);
  for (StreamManager* s = g_streams; s; s = s->next)
    if (s->module == m) s->module = nullptr;
  NdisReleaseSpinLock(&g_streamListLock);
  // A resend pass that took the module before still builds lists from its
  // pool and sends on it.
  while (m->resendUsers) std::this_thread::yield();
  NdisFreeNetBufferListPool(m->pool);
  delete m;
}

// Sends that take the lock after this one see the paused state and are completed with
// NDIS_STATUS_PAUSED by FilterSendNetBufferLists.
NDIS_STATUS FilterPause(NDIS_HANDLE ctx, NDIS_FILTER_PAUSE_PARAMETERS*) {
  auto* m = static_cast<FilterModule*>(ctx);
  SpinLockGuard g(m->lock);
  m->state = kModulePausing;
  m->state = kModulePaused;
  return NDIS_STATUS_SUCCESS;
}

NDIS_STATUS FilterRestart(NDIS_HANDLE ctx, NDIS_FILTER_RESTART_PARAMETERS*) {
  auto* m = static_cast<FilterModule*>(ctx);
  NDIS_HANDLE config = nullptr;
  if (NdisOpenConfigurationEx(m->filterHandle, &config) == NDIS_STATUS_SUCCESS)
    NdisCloseConfiguration(config);
  // Taken after the configuration calls, which need passive level, while holding a spin lock
  // raises the level.
  SpinLockGuard g(m->lock);
  m->state = kModuleRunning;
  return NDIS_STATUS_SUCCESS;
}

// Splits the completed chain in two: lists the engine built are freed by it, the others go up to
// their sender in their old order.
void FilterSendComplete(NDIS_HANDLE ctx, NET_BUFFER_LIST* lists, ULONG flags) {
  auto* m = static_cast<FilterModule*>(ctx);
  NET_BUFFER_LIST* up = nullptr;
  NET_BUFFER_LIST** tail = &up;
  while (lists) {
    // Read before the list is handled, because CompleteResendList frees it. Cutting the link keeps
    // a list from dragging its old successors into the new chain.
    NET_BUFFER_LIST* next = lists->Next;
    lists->Next = nullptr;
    // AllocateResendList stamps its lists with this module's handle; that stamp is what tells them
    // from traffic passing through.
    if (lists->SourceHandle == m->filterHandle) {
      CompleteResendList(lists);
    } else {
      *tail = lists;
      tail = &lists->Next;
    }
    lists = next;
  }
  {
    SpinLockGuard g(m->lock);
    --m->outstandingSends;
  }
  if (up) NdisFSendNetBufferListsComplete(m->filterHandle, up, flags);
}

void FilterCancelSend(NDIS_HANDLE ctx, PVOID cancelId) {
  NdisFCancelSendNetBufferLists(static_cast<FilterModule*>(ctx)->filterHandle, cancelId);
}

// Sorts an indication into lists the engine consumed and lists for the stack above. The engine has
// copied what it needs when OfferNetBufferList returns, so consumed lists can go back to the
// adapter at once.
void FilterReceive(NDIS_HANDLE ctx, NET_BUFFER_LIST* lists, NDIS_PORT_NUMBER port, ULONG count,
                   ULONG flags) {
  auto* m = static_cast<FilterModule*>(ctx);
  {
    SpinLockGuard g(m->lock);
    m->outstandingReceives += static_cast<LONG>(count);
  }
  // With this flag the lists are on loan for the duration of the call. They go back to the lower
  // driver when it returns, so they must be neither kept nor returned explicitly.
  const bool lent = (flags & NDIS_RECEIVE_FLAGS_RESOURCES) != 0;
  NET_BUFFER_LIST* up = nullptr;
  NET_BUFFER_LIST** upTail = &up;
  NET_BUFFER_LIST* consumed = nullptr;
  NET_BUFFER_LIST** consumedTail = &consumed;
  ULONG upCount = 0;
  // One clock reading per indication: the packets of one indication arrived together.
  const LONGLONG receivedAt = KeQueryPerformanceCounter(nullptr);
  while (lists) {
    NET_BUFFER_LIST* next = lists->Next;
    lists->Next = nullptr;
    if (OfferNetBufferList(m, lists, receivedAt)) {
      *consumedTail = lists;
      consumedTail = &lists->Next;
    } else if (lent) {
      // Lent lists go up one by one, each for the call only.
      NdisFIndicateReceiveNetBufferLists(m->filterHandle, lists, port, 1, flags);
    } else {
      *upTail = lists;
      upTail = &lists->Next;
      ++upCount;
    }
    lists = next;
  }
  if (consumed && !lent) NdisFReturnNetBufferLists(m->filterHandle, consumed, NDIS_RETURN_FLAGS_DISPATCH_LEVEL);
  if (up) NdisFIndicateReceiveNetBufferLists(m->filterHandle, up, port, upCount, flags);
  SpinLockGuard g(m->lock);
  // Lists sent up stay counted until FilterReturn brings them back. With 5 received and 2
  // consumed, 2 come off here and 3 there. Lent lists are not in upCount, so their full number
  // comes off here.
  m->outstandingReceives -= static_cast<LONG>(count - upCount);
}

void FilterReturn(NDIS_HANDLE ctx, NET_BUFFER_LIST* lists, ULONG flags) {
  auto* m = static_cast<FilterModule*>(ctx);
  ULONG n = 0;
  // Counted before the chain is passed down, since it no longer belongs to the filter afterwards.
  for (NET_BUFFER_LIST* l = lists; l; l = l->Next) ++n;
  {
    SpinLockGuard g(m->lock);
    m->outstandingReceives -= static_cast<LONG>(n);
  }
  NdisFReturnNetBufferLists(m->filterHandle, lists, flags);
}

void FilterStatus(NDIS_HANDLE ctx, NDIS_STATUS_INDICATION* ind) {
  auto* m = static_cast<FilterModule*>(ctx);
  if (ind->StatusCode == NDIS_STATUS_OPER_STATUS && ind->StatusBuffer &&
      ind->StatusBufferSize >= sizeof(NDIS_OPER_STATE)) {
    auto* state = static_cast<NDIS_OPER_STATE*>(ind->StatusBuffer);
    // Any operational state other than up suspends resend requests, which could not reach the
    // camera. The indication itself is passed on in either case.
    g_stopResend.exchange(state->OperationalStatus == NET_IF_OPER_STATUS_UP ? 0 : 1);
  }
  NdisFIndicateStatus(m->filterHandle, ind);
}

NDIS_STATUS FilterNetPnPEvent(NDIS_HANDLE ctx, NET_PNP_EVENT_NOTIFICATION* ev) {
  auto* m = static_cast<FilterModule*>(ctx);
  if (ev->NetEvent == NetEventSetPower && ev->Buffer && ev->BufferLength >= sizeof(NDIS_DEVICE_POWER_STATE)) {
    auto state = *static_cast<NDIS_DEVICE_POWER_STATE*>(ev->Buffer);
    // Full power allows resend requests, any lower state suspends them until the next power or
    // status event or a stream start.
    g_stopResend.exchange(state == NdisDeviceStateD0 ? 0 : 1);
  }
  return NdisFNetPnPEvent(m->filterHandle, ev);
}

void FilterDevicePnPEventNotify(NDIS_HANDLE ctx, NET_DEVICE_PNP_EVENT* ev) {
  if (ev->DevicePnPEvent > 6) PS_PRINT(4, "FilterDevicePnPEventNotify: Invalid event.\n");
  NdisFDevicePnPEventNotify(static_cast<FilterModule*>(ctx)->filterHandle, ev);
}

// ---------------------------------------------------------------------------
// Control device.

NTSTATUS Finish(IRP* irp, NTSTATUS status, uintptr_t information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  // The request may be gone once it is completed, so the return value comes from the parameter and
  // not from the request.
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Create and cleanup just succeed. Close takes down the stream of the file object, and a handle
// that holds no stream at that time gets STATUS_INVALID_PARAMETER.
NTSTATUS DispatchSimple(DEVICE_OBJECT*, IRP* irp) {
  NTSTATUS status = STATUS_SUCCESS;
  if (irp->Stack.MajorFunction == IRP_MJ_CLOSE) status = DeregisterStream(irp->Stack.FileObject);
  return Finish(irp, status, 0);
}

// Compares the first `length` bytes, so a leading part of a module name is enough. The newest
// matching module is taken, as attach puts modules at the head. A name without a match also
// answers success.
NTSTATUS RestartOneInstance(const uint8_t* name, ULONG length) {
  NDIS_HANDLE handle = nullptr;
  NdisAcquireSpinLock(&g_moduleListLock);
  for (FilterModule* m = g_modules; m; m = m->next)
    if (length <= m->moduleName.size() && std::memcmp(m->moduleName.data(), name, length) == 0) {
      handle = m->filterHandle;
      break;
    }
  NdisReleaseSpinLock(&g_moduleListLock);
  // Called with the list lock released, so that nothing the restart sets off can find it held.
  if (handle) NdisFRestartFilter(handle);
  return STATUS_SUCCESS;
}

// Writes, for each module, a 2-byte length followed by the name without a terminator. Names of 38
// and 40 bytes need 2 + 38 + 2 + 40 = 82 bytes. One lock hold covers measuring and copying, so the
// two agree.
NTSTATUS EnumerateInstances(uint8_t* out, ULONG outLength, uintptr_t* info) {
  SpinLockGuard g(g_moduleListLock);
  ULONG needed = 0;
  for (FilterModule* m = g_modules; m; m = m->next) needed += 2 + ULONG(m->moduleName.size());
  *info = needed;
  if (needed > outLength) return STATUS_BUFFER_TOO_SMALL;
  for (FilterModule* m = g_modules; m; m = m->next) {
    auto n = static_cast<uint16_t>(m->moduleName.size());
    std::memcpy(out, &n, 2);
    std::memcpy(out + 2, m->moduleName.data(), n);
    out += 2 + n;
  }
  return STATUS_SUCCESS;
}

// Missing or short input reads as 0, which is also a valid index. A caller that must tell them
// apart checks the length itself.
ULONG ReadIndex(const void* in, ULONG inLength) {
  ULONG v = 0;
  if (in && inLength >= 4) std::memcpy(&v, in, 4);
  return v;
}

// Input and output share the system buffer, so a case reads its input before it writes a result
// there. Cases that break out are completed at the end; a failed enumeration and the two allocate
// codes leave earlier.
NTSTATUS DispatchDeviceControl(DEVICE_OBJECT*, IRP* irp) {
  IO_STACK_LOCATION* sp = IoGetCurrentIrpStackLocation(irp);
  const ULONG code = sp->DeviceIoControl.IoControlCode;
  const ULONG inLength = sp->DeviceIoControl.InputBufferLength;
  const ULONG outLength = sp->DeviceIoControl.OutputBufferLength;
  auto* buffer = static_cast<uint8_t*>(irp->AssociatedIrp.SystemBuffer);
  FILE_OBJECT* file = sp->FileObject;
  uintptr_t info = 0;
  NTSTATUS status = STATUS_SUCCESS;

  auto stream = [&]() -> StreamManager* {
    StreamManager* s = FindStream(file);
    if (!s) PS_PRINT(2, "No stream manager is found.\n");
    return s;
  };

  switch (code) {
    case IOCTL_PACKETSIEVE_RESTART_ONE_INSTANCE:
      status = RestartOneInstance(buffer, inLength);
      break;
    case IOCTL_PACKETSIEVE_ENUMERATE_INSTANCES:
      status = EnumerateInstances(buffer, outLength, &info);
      if (status != STATUS_SUCCESS) {
        // The length needed travels in the information of the failure.
        irp->IoStatus.Status = status;
        // The common exit reports zero bytes for a failure, so this one request is completed here.
        irp->IoStatus.Information = info;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return status;
      }
      break;
    case IOCTL_PACKETSIEVE_REGISTER_STREAM:
      status = RegisterStream(file, buffer, inLength);
      break;
    case IOCTL_PACKETSIEVE_DEREGISTER_STREAM:
      status = DeregisterStream(file);
      break;
    case IOCTL_PACKETSIEVE_QUERY_STREAM_VALUE: {
      StreamManager* s = stream();
      if (inLength < 8 || !s || ReadIndex(buffer, inLength) != kQueryKindBlockStatus) {
        status = STATUS_INVALID_PARAMETER;
        break;
      }
      ULONG index;
      std::memcpy(&index, buffer + 4, 4);
      // An index below the maximum but beyond the buffers in use passes this test and yields a
      // zeroed record from FillStatusRecord.
      if (outLength < sizeof(BlockStatusRecord) || index >= kMaxKernelBuffers) {
        status = STATUS_BUFFER_TOO_SMALL;
        break;
      }
      BlockStatusRecord rec;
      FillStatusRecord(s, index, &rec);
      rec.lastDataOffset = index;  // the input's index stays at offset 4
      rec.processor = 0;           // not reported by the query; never left unwritten
      std::memcpy(buffer, &rec, sizeof rec);
      info = sizeof rec;
      break;
    }
    case IOCTL_PACKETSIEVE_SET_STREAM_VALUE:
      status = STATUS_INVALID_PARAMETER;
      break;
    case IOCTL_PACKETSIEVE_START_STREAM: {
      StreamManager* s = stream();
      status = s ? StartStream(s) : STATUS_INVALID_PARAMETER;
      break;
    }
    case IOCTL_PACKETSIEVE_STOP_STREAM: {
      StreamManager* s = stream();
      // Zero leaves the stream ready for another start; deregistration and cancellation pass 1 to
      // keep it stopped.
      if (s)
        StopStream(s, 0);
      else
        status = STATUS_INVALID_PARAMETER;
      break;
    }
    case IOCTL_PACKETSIEVE_ALLOCATE_USER_BUFFER:
    case IOCTL_PACKETSIEVE_ALLOCATE_STATUS_BUFFER: {
      StreamManager* s = stream();
      if (!s) {
        status = STATUS_INVALID_PARAMETER;
        break;
      }
      // Tested while the request can still be completed here. Past this point the engine owns it.
      if (!FromOwner(s)) {
        status = STATUS_ACCESS_DENIED;
        break;
      }
      // Both complete the request themselves or leave it pending.
      return code == IOCTL_PACKETSIEVE_ALLOCATE_USER_BUFFER ? AllocateUserBuffer(s, irp)
                                                             : AllocateStatusBuffer(s, irp);
    }
    case IOCTL_PACKETSIEVE_DEALLOCATE_USER_BUFFER:
    case IOCTL_PACKETSIEVE_DEALLOCATE_STATUS_BUFFER: {
      StreamManager* s = stream();
      // Without the length test a short input would read as index 0 and release the first buffer.
      if (!s || inLength < 4) {
        status = STATUS_INVALID_PARAMETER;
        break;
      }
      ULONG index = ReadIndex(buffer, inLength);
      status = code == IOCTL_PACKETSIEVE_DEALLOCATE_USER_BUFFER ? DealocateUserBuffer(s, index)
                                                                : DealocateStatusBuffer(s, index);
      break;
    }
    case IOCTL_PACKETSIEVE_CLEAR_USER_BUFFER: {
      StreamManager* s = stream();
      // `true` waits for a timer callback that is already running before the record is reset.
      status = s ? ClearBuffer(s, ReadIndex(buffer, inLength), true) : STATUS_INVALID_PARAMETER;
      break;
    }
    case IOCTL_PACKETSIEVE_SET_CAPABILITY: {
      StreamManager* s = stream();
      status = s ? SetCapability(s, buffer, inLength) : STATUS_INVALID_PARAMETER;
      break;
    }
    case IOCTL_PACKETSIEVE_GET_CAPABILITY: {
      StreamManager* s = stream();
      if (!s || outLength < sizeof(CapabilityRecord)) {
        status = STATUS_INVALID_PARAMETER;
        break;
      }
      std::memcpy(buffer, &s->cap, sizeof(CapabilityRecord));
      info = sizeof(CapabilityRecord);
      break;
    }
    default:
      break;  // other codes: success, no data
  }
  return Finish(irp, status, status == STATUS_SUCCESS ? info : 0);
}

}  // namespace

// Serves both NDIS, for traffic from above, and ResendThread, so resend requests obey the pause
// state as well.
void FilterSendNetBufferLists(NDIS_HANDLE ctx, NET_BUFFER_LIST* lists, NDIS_PORT_NUMBER port,
                              ULONG flags) {
  auto* m = static_cast<FilterModule*>(ctx);
  bool running;
  {
    SpinLockGuard g(m->lock);
    running = m->state == kModuleRunning;
    if (running) ++m->outstandingSends;
  }
  if (running) {
    // Called without the lock: the send may complete inside the call, and FilterSendComplete takes
    // the same lock.
    NdisFSendNetBufferLists(m->filterHandle, lists, port, flags);
    return;
  }
  // A paused module sends nothing down. The lists take the ordinary completion path, which also
  // lets the engine free its own requests and lower its count of sends.
  for (NET_BUFFER_LIST* l = lists; l; l = l->Next) l->Status = NDIS_STATUS_PAUSED;
  {
    SpinLockGuard g(m->lock);
    ++m->outstandingSends;  // balanced by the completion
  }
  FilterSendComplete(m, lists, 0);
}

}  // namespace packetsieve

using namespace packetsieve;

NTSTATUS PacketsieveDriverEntry() {
  PS_PRINT(0, "===>DriverEntry... Version: %X. \n", kDriverVersion);
  // The locks and the empty table come before registration because attach uses them.
  NdisAllocateSpinLock(&g_moduleListLock);
  NdisAllocateSpinLock(&g_streamListLock);
  std::memset(g_interfaces, 0, sizeof g_interfaces);
  g_stopResend = 0;

  static DRIVER_OBJECT driver;
  NDIS_FILTER_DRIVER_CHARACTERISTICS chars;
  chars.MajorNdisVersion = 6;
  chars.MinorNdisVersion = 50;
  chars.MajorDriverVersion = 1;
  chars.MinorDriverVersion = 0;
  chars.FriendlyName = "Packetsieve GVSP capture filter";
  chars.UniqueName = "{165446b6-9e88-4090-82d9-5fb6d820aadb}";
  chars.ServiceName = "Packetsieve";
  chars.AttachHandler = FilterAttach;
  chars.DetachHandler = FilterDetach;
  chars.RestartHandler = FilterRestart;
  chars.PauseHandler = FilterPause;
  chars.SendNetBufferListsHandler = FilterSendNetBufferLists;
  chars.SendNetBufferListsCompleteHandler = FilterSendComplete;
  chars.CancelSendNetBufferListsHandler = FilterCancelSend;
  chars.ReceiveNetBufferListsHandler = FilterReceive;
  chars.ReturnNetBufferListsHandler = FilterReturn;
  chars.StatusHandler = FilterStatus;
  chars.NetPnPEventHandler = FilterNetPnPEvent;
  chars.DevicePnPEventNotifyHandler = FilterDevicePnPEventNotify;
  // The driver handle is the attach context, so that attach can tell its own
  // calls from another driver's; it is known only after registration.
  NDIS_HANDLE handle = nullptr;
  static NDIS_HANDLE contextSlot = nullptr;
  NDIS_STATUS s = NdisFRegisterFilterDriver(&driver, &contextSlot, &chars, &handle);
  if (s != NDIS_STATUS_SUCCESS) {
    PS_PRINT(2, "Register filter driver failed.\n");
    return s;
  }
  // Holds the address of the slot, not the handle. FilterAttach compares the address, and unload
  // reads the handle through it.
  g_filterDriverHandle = &contextSlot;

  NDIS_DEVICE_OBJECT_ATTRIBUTES attrs;
  attrs.DeviceName = "\\Device\\Packetsieve";
  attrs.SymbolicName = "\\DosDevices\\Packetsieve";
  attrs.MajorFunctions[IRP_MJ_CREATE] = DispatchSimple;
  attrs.MajorFunctions[IRP_MJ_CLEANUP] = DispatchSimple;
  attrs.MajorFunctions[IRP_MJ_CLOSE] = DispatchSimple;
  attrs.MajorFunctions[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
  attrs.ExtensionSize = sizeof(DeviceExtension);
  s = NdisRegisterDeviceEx(handle, &attrs, &g_device, &g_deviceHandle);
  if (s != NDIS_STATUS_SUCCESS) {
    PS_PRINT(2, "Register device for the filter driver failed.\n");
    // The slot is still empty here, so the local handle is used.
    NdisFDeregisterFilterDriver(handle);
    g_filterDriverHandle = nullptr;
    return s;
  }
  static_cast<DeviceExtension*>(NdisGetDeviceReservedExtension(g_device))->filterDriverHandle = handle;
  contextSlot = handle;
  return STATUS_SUCCESS;
}

// The device goes first, so that no new control request arrives while the filter is being removed.
// A second call finds both handles null and does nothing.
void PacketsieveDriverUnload() {
  if (g_deviceHandle) NdisDeregisterDeviceEx(g_deviceHandle);
  g_deviceHandle = nullptr;
  g_device = nullptr;
  if (g_filterDriverHandle) {
    NDIS_HANDLE handle = *static_cast<NDIS_HANDLE*>(g_filterDriverHandle);
    NdisFDeregisterFilterDriver(handle);
  }
  g_filterDriverHandle = nullptr;
}

// Messages of this level and below are printed: 2 shows those of levels 0 and 2 but not 4. Level 0
// messages appear even at the default.
void PacketsieveSetDebugLevel(unsigned level) { g_debugLevel = level; }
