// Internal declarations of the packet filter: the filter module, the stream
// manager with its kernel buffer records, and the driver globals.
#pragma once

#include <atomic>
#include <vector>

#include "drivers/packetsieve_ioctl.h"
#include "ndis/ndis.h"

namespace packetsieve {

using namespace ndis;

extern ULONG g_debugLevel;
#define PS_PRINT(level, ...)                                 \
  do {                                                       \
    if (long(::packetsieve::g_debugLevel) >= long(level)) {  \
      ::ndis::DbgPrint("Packetsieve: " __VA_ARGS__);         \
    }                                                        \
  } while (0)

enum : ULONG { kModulePausing = 2, kModulePaused = 3, kModuleRunning = 4 };

struct FilterModule {
  FilterModule* next = nullptr;
  NDIS_HANDLE filterHandle = nullptr;
  std::string moduleName, instanceName, miniportName;
  ULONG ifIndex = 0;
  ULONG state = kModulePaused;
  NDIS_SPIN_LOCK lock;
  LONG outstandingSends = 0;
  LONG outstandingReceives = 0;
  ULONG flags = 0;
  NDIS_HANDLE pool = nullptr;
  // Resend passes that build lists from the pool and send on the module;
  // detach waits until none holds it.
  std::atomic<LONG> resendUsers{0};
};

// Context area of the driver's own send lists: the owning stream.
struct SendContext {
  struct StreamManager* stream;
};

struct PacketEntry {
  uint8_t received;
  uint8_t requested;
  LONGLONG lastRequest;
};

struct KernelBuffer {
  std::atomic<LONG> state{0};  // 1 receiving, 0 free
  IRP* dataRequest = nullptr;
  BlockStatusRecord rec{};  // fields mirrored to the status record
  uint8_t* payload = nullptr;
  ULONG payloadLength = 0;
  std::vector<PacketEntry> table;  // index = packet id
  NDIS_TIMER* timer = nullptr;
  NDIS_EVENT timerIdle;
  std::atomic<LONG> timerArmed{0};
  ULONG lastPacketId = 0xFFFFFF;  // from the trailer; 0xFFFFFF unknown
  ULONG firstId = 0x1FFFFFFF;     // continuous mode
  ULONG completeLines = 0;
  ULONG notifiedMark = 0;         // count at the last notification
  ULONG oneShotFill = 0;          // bytes of a one-packet block
  bool processorSet = false;
  bool allRemainingRequested = false;
  std::atomic<LONG> clearing{0};
  struct StreamManager* mgr = nullptr;
  ULONG index = 0;
};

struct StatusBuffer {
  IRP* request = nullptr;
  uint8_t* address = nullptr;
};

struct StreamManager {
  StreamManager* next = nullptr;
  FILE_OBJECT* file = nullptr;
  HANDLE owner = nullptr;  // the process that registered the stream
  RegistrationRecord reg{};
  CapabilityRecord cap{};
  KernelBuffer buffers[kMaxKernelBuffers];
  ULONG bufferCount = 0;
  StatusBuffer status[kMaxKernelBuffers];
  ULONG statusCount = 0;
  bool dataCompleted[kMaxKernelBuffers] = {};
  bool statusCompleted[kMaxKernelBuffers] = {};
  ULONG writeIndex = 0;
  USHORT lastBlockId = 0;
  bool lastValid = false;
  LONG clearingIndex = -1;
  LONGLONG frequency = 1;
  KEVENT_REF newBlockEvent, blockDataEvent, lostFrameEvent;
  FilterModule* module = nullptr;
  bool learned = false;
  uint16_t cameraSourcePort = 0;  // learned from the camera's first packet, network order
  // Learned from the same packet: resend requests go back the way the
  // stream came, whatever addresses were registered.
  uint8_t cameraMac[6] = {}, hostMac[6] = {};
  std::atomic<LONG> inProcessing{0};
  std::atomic<LONG> sendsOutstanding{0};
  std::atomic<LONG> started{0};
  std::atomic<LONG> stopping{0};
  SYSTEM_THREAD* thread = nullptr;
  std::atomic<LONG> threadStop{0};
  NDIS_EVENT wake;
  // Set while a wake is signalled and the resend thread has not yet begun
  // the scan that serves it: the packets meanwhile need not signal again.
  std::atomic<bool> wakePending{false};
  NDIS_SPIN_LOCK managerLock, statusLock;
  // The module a resend pass holds while it runs (see
  // FilterModule::resendUsers), and the requests it built under the manager
  // lock for sending after it.
  FilterModule* sendModule = nullptr;
  std::vector<NET_BUFFER_LIST*> outbox;
};

// Driver globals.
extern NDIS_HANDLE g_filterDriverHandle;
extern NDIS_SPIN_LOCK g_moduleListLock;
extern FilterModule* g_modules;
extern NDIS_SPIN_LOCK g_streamListLock;
extern StreamManager* g_streams;
extern std::atomic<LONG> g_stopResend;

// Stream engine.
NTSTATUS RegisterStream(FILE_OBJECT* file, const void* in, ULONG inLength);
NTSTATUS DeregisterStream(FILE_OBJECT* file);
StreamManager* FindStream(FILE_OBJECT* file);
// Requests that run in the caller's context (they map the caller's buffers)
// must come from the process that registered the stream, whose events it holds.
bool FromOwner(const StreamManager* s);
NTSTATUS StartStream(StreamManager* s);
void StopStream(StreamManager* s, LONG stopping);
NTSTATUS ClearBuffer(StreamManager* s, ULONG index, bool wait);
NTSTATUS SetCapability(StreamManager* s, const void* in, ULONG inLength);
NTSTATUS AllocateUserBuffer(StreamManager* s, IRP* irp);
NTSTATUS AllocateStatusBuffer(StreamManager* s, IRP* irp);
NTSTATUS DealocateUserBuffer(StreamManager* s, ULONG index);
NTSTATUS DealocateStatusBuffer(StreamManager* s, ULONG index);
void FillStatusRecord(StreamManager* s, ULONG index, BlockStatusRecord* out);
// Receive path: true when the list was consumed.
// `receivedAt`: the performance counter at the receive indication, one
// reading for all its packets.
bool OfferNetBufferList(FilterModule* module, NET_BUFFER_LIST* list, LONGLONG receivedAt);
// Send completion of a list the engine built.
void CompleteResendList(NET_BUFFER_LIST* list);
// Frees a list the engine built, with its descriptor and its packet.
void FreeResendList(NET_BUFFER_LIST* list);

// Filter side, used by the engine.
void FilterSendNetBufferLists(NDIS_HANDLE moduleContext, NET_BUFFER_LIST* lists, NDIS_PORT_NUMBER,
                              ULONG sendFlags);

}  // namespace packetsieve
