// Filter driver registration and the adapter below the filter: the packet
// socket, the receive indications and the send path.
#include "ndis/adapter.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace ndis {

namespace {

struct FilterDriver {
  NDIS_FILTER_DRIVER_CHARACTERISTICS chars;
  NDIS_HANDLE context = nullptr;
};

std::mutex& DriversLock() {
  static std::mutex m;
  return m;
}
std::vector<FilterDriver*>& Drivers() {
  static std::vector<FilterDriver*> d;
  return d;
}

// One receive slot: a list with one buffer and one descriptor.
struct RxSlot {
  NET_BUFFER_LIST list;
  NET_BUFFER buffer;
  MDL mdl;
};

// Copies the bytes a net buffer describes.
void Gather(NET_BUFFER* nb, std::vector<uint8_t>& out) {
  out.clear();
  ULONG left = nb->DataLength;
  ULONG offset = nb->CurrentMdlOffset;
  for (MDL* m = nb->CurrentMdl; m && left; m = m->Next, offset = 0) {
    ULONG n = std::min(left, m->ByteCount - offset);
    auto* p = static_cast<uint8_t*>(m->MappedSystemVa) + offset;
    out.insert(out.end(), p, p + n);
    left -= n;
  }
}

}  // namespace

struct Binding {
  Adapter::Impl* adapter = nullptr;
  FilterDriver* driver = nullptr;
  NDIS_HANDLE module = nullptr;
  bool attached = false;
};

struct Adapter::Impl {
  AdapterConfig config;
  ULONG ifIndex = 0;
  int fd = -1;
  std::thread rx;
  std::atomic<bool> stop{false};
  Binding binding;
  std::mutex hooks;
  std::function<void(const uint8_t*, size_t)> upper;
  std::function<bool(const uint8_t*, size_t)> wire;
  std::atomic<ULONG> statusPassed{0};

  void SendOnWire(const uint8_t* data, size_t n) {
    std::function<bool(const uint8_t*, size_t)> w;
    {
      std::lock_guard g(hooks);
      w = wire;
    }
    if (w && w(data, n)) return;
    if (fd < 0) return;
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(ifIndex);
    to.sll_halen = 6;
    std::memcpy(to.sll_addr, data, 6);
    (void)::sendto(fd, data, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  void DeliverUp(const uint8_t* data, size_t n) {
    std::function<void(const uint8_t*, size_t)> u;
    {
      std::lock_guard g(hooks);
      u = upper;
    }
    if (u) u(data, n);
  }

  void ReceiveLoop() {
    constexpr int kBatch = 32;
    constexpr size_t kFrame = 65536 + 64;
    std::vector<uint8_t> storage(kBatch * kFrame);
    std::vector<mmsghdr> msgs(kBatch);
    std::vector<iovec> iov(kBatch);
    std::vector<sockaddr_ll> from(kBatch);
    const uint8_t* frames[kBatch];
    ULONG lengths[kBatch];
    while (!stop.load()) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      for (int i = 0; i < kBatch; ++i) {
        iov[i] = {storage.data() + i * kFrame, kFrame};
        msgs[i].msg_hdr = {};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_ll);
      }
      int got = ::recvmmsg(fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
      if (got <= 0) continue;
      ULONG count = 0;
      for (int i = 0; i < got; ++i) {
        if (from[i].sll_pkttype == PACKET_OUTGOING) continue;  // our own sends
        frames[count] = storage.data() + i * kFrame;
        lengths[count] = std::min<ULONG>(msgs[i].msg_len, kFrame);
        ++count;
      }
      if (count) Indicate(frames, lengths, count, NDIS_RECEIVE_FLAGS_DISPATCH_LEVEL);
    }
  }

  void Indicate(const uint8_t* const* frames, const ULONG* lengths, ULONG count, ULONG flags) {
    thread_local std::vector<RxSlot> slots;
    if (slots.size() < count) slots.resize(count);
    for (ULONG i = 0; i < count; ++i) {
      RxSlot& s = slots[i];
      s.mdl = {nullptr, const_cast<uint8_t*>(frames[i]), lengths[i]};
      s.buffer = {};
      s.buffer.MdlChain = s.buffer.CurrentMdl = &s.mdl;
      s.buffer.DataLength = lengths[i];
      s.list = {};
      s.list.FirstNetBuffer = &s.buffer;
      s.list.Next = i + 1 < count ? &slots[i + 1].list : nullptr;
    }
    if (binding.attached && binding.driver->chars.ReceiveNetBufferListsHandler) {
      binding.driver->chars.ReceiveNetBufferListsHandler(binding.module, &slots[0].list, 0, count,
                                                         flags);
    } else {
      for (ULONG i = 0; i < count; ++i) DeliverUp(frames[i], lengths[i]);
    }
  }
};

// ---------------------------------------------------------------------------
// Filter registration.

NDIS_STATUS NdisFRegisterFilterDriver(DRIVER_OBJECT*, NDIS_HANDLE driverContext,
                                      const NDIS_FILTER_DRIVER_CHARACTERISTICS* chars,
                                      NDIS_HANDLE* filterDriverHandle) {
  if (!chars || !chars->AttachHandler || !chars->DetachHandler || !filterDriverHandle)
    return NDIS_STATUS_INVALID_PARAMETER;
  auto* d = new FilterDriver{*chars, driverContext};
  std::lock_guard g(DriversLock());
  Drivers().push_back(d);
  *filterDriverHandle = d;
  return NDIS_STATUS_SUCCESS;
}

void NdisFDeregisterFilterDriver(NDIS_HANDLE filterDriverHandle) {
  auto* d = static_cast<FilterDriver*>(filterDriverHandle);
  std::lock_guard g(DriversLock());
  auto& all = Drivers();
  all.erase(std::remove(all.begin(), all.end(), d), all.end());
  delete d;
}

NDIS_STATUS NdisFSetAttributes(NDIS_HANDLE filterHandle, NDIS_HANDLE moduleContext,
                               const NDIS_FILTER_ATTRIBUTES*) {
  static_cast<Binding*>(filterHandle)->module = moduleContext;
  return NDIS_STATUS_SUCCESS;
}

void NdisFSendNetBufferLists(NDIS_HANDLE filterHandle, NET_BUFFER_LIST* lists, NDIS_PORT_NUMBER,
                             ULONG sendFlags) {
  auto* b = static_cast<Binding*>(filterHandle);
  std::vector<uint8_t> bytes;
  for (NET_BUFFER_LIST* l = lists; l; l = l->Next) {
    for (NET_BUFFER* nb = l->FirstNetBuffer; nb; nb = nb->Next) {
      Gather(nb, bytes);
      b->adapter->SendOnWire(bytes.data(), bytes.size());
    }
    l->Status = NDIS_STATUS_SUCCESS;
  }
  if (b->driver->chars.SendNetBufferListsCompleteHandler)
    b->driver->chars.SendNetBufferListsCompleteHandler(
        b->module, lists, (sendFlags & NDIS_SEND_FLAGS_DISPATCH_LEVEL) ? NDIS_SEND_COMPLETE_FLAGS_DISPATCH_LEVEL : 0);
}

// No protocol above the filter sends here, so there is nothing to complete.
void NdisFSendNetBufferListsComplete(NDIS_HANDLE, NET_BUFFER_LIST*, ULONG) {}
void NdisFCancelSendNetBufferLists(NDIS_HANDLE, PVOID) {}

void NdisFIndicateReceiveNetBufferLists(NDIS_HANDLE filterHandle, NET_BUFFER_LIST* lists,
                                        NDIS_PORT_NUMBER, ULONG, ULONG receiveFlags) {
  auto* b = static_cast<Binding*>(filterHandle);
  std::vector<uint8_t> bytes;
  for (NET_BUFFER_LIST* l = lists; l; l = l->Next)
    for (NET_BUFFER* nb = l->FirstNetBuffer; nb; nb = nb->Next) {
      Gather(nb, bytes);
      b->adapter->DeliverUp(bytes.data(), bytes.size());
    }
  // The protocols copied what they need: the lists go back at once, unless
  // they were only lent for the call.
  if (!(receiveFlags & NDIS_RECEIVE_FLAGS_RESOURCES) && b->driver->chars.ReturnNetBufferListsHandler)
    b->driver->chars.ReturnNetBufferListsHandler(b->module, lists, NDIS_RETURN_FLAGS_DISPATCH_LEVEL);
}

// The adapter's receive slots are reused after each indication returns.
void NdisFReturnNetBufferLists(NDIS_HANDLE, NET_BUFFER_LIST*, ULONG) {}

void NdisFIndicateStatus(NDIS_HANDLE filterHandle, NDIS_STATUS_INDICATION*) {
  static_cast<Binding*>(filterHandle)->adapter->statusPassed.fetch_add(1);
}
NDIS_STATUS NdisFNetPnPEvent(NDIS_HANDLE, NET_PNP_EVENT_NOTIFICATION*) { return NDIS_STATUS_SUCCESS; }
void NdisFDevicePnPEventNotify(NDIS_HANDLE, NET_DEVICE_PNP_EVENT*) {}

NDIS_STATUS NdisFRestartFilter(NDIS_HANDLE filterHandle) {
  auto* b = static_cast<Binding*>(filterHandle);
  NDIS_FILTER_PAUSE_PARAMETERS pause;
  if (b->driver->chars.PauseHandler) b->driver->chars.PauseHandler(b->module, &pause);
  NDIS_FILTER_RESTART_PARAMETERS restart;
  restart.MiniportMediaType = b->adapter->config.medium;
  return b->driver->chars.RestartHandler ? b->driver->chars.RestartHandler(b->module, &restart)
                                         : NDIS_STATUS_SUCCESS;
}

NDIS_STATUS NdisOpenConfigurationEx(NDIS_HANDLE, NDIS_HANDLE* configuration) {
  static int token;
  *configuration = &token;
  return NDIS_STATUS_SUCCESS;
}
void NdisCloseConfiguration(NDIS_HANDLE) {}

// ---------------------------------------------------------------------------
// The adapter.

Adapter::Adapter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Adapter> Adapter::Open(const AdapterConfig& config, NDIS_STATUS* attachStatus) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  unsigned index = config.interfaceName.empty() ? 0 : if_nametoindex(config.interfaceName.c_str());
  impl->ifIndex = config.ifIndex ? config.ifIndex : index;
  if (config.capture && index) {
    impl->fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (impl->fd >= 0) {
      sockaddr_ll at{};
      at.sll_family = AF_PACKET;
      at.sll_protocol = htons(ETH_P_ALL);
      at.sll_ifindex = static_cast<int>(index);
      if (::bind(impl->fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(impl->fd);
        impl->fd = -1;
      }
    }
    if (impl->fd >= 0) {
      int size = 32 << 20;
      ::setsockopt(impl->fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    }
  }

  NDIS_STATUS status = NDIS_STATUS_SUCCESS;
  FilterDriver* driver = nullptr;
  {
    std::lock_guard g(DriversLock());
    if (!Drivers().empty()) driver = Drivers().front();
  }
  Binding& b = impl->binding;
  b.adapter = impl.get();
  if (driver) {
    b.driver = driver;
    NDIS_FILTER_ATTACH_PARAMETERS params;
    params.MiniportMediaType = config.medium;
    params.BaseMiniportIfIndex = impl->ifIndex;
    params.FilterModuleGuidName = "{" + config.interfaceName + "}-" + driver->chars.UniqueName;
    params.BaseMiniportInstanceName = config.interfaceName;
    params.BaseMiniportName = "\\DEVICE\\" + config.interfaceName;
    status = driver->chars.AttachHandler(&b, driver->context, &params);
    if (status == NDIS_STATUS_SUCCESS) {
      b.attached = true;
      NDIS_FILTER_RESTART_PARAMETERS restart;
      restart.MiniportMediaType = config.medium;
      if (driver->chars.RestartHandler) driver->chars.RestartHandler(b.module, &restart);
    }
  }
  if (attachStatus) *attachStatus = status;
  std::unique_ptr<Adapter> adapter(new Adapter(std::move(impl)));
  if (adapter->impl_->fd >= 0) adapter->impl_->rx = std::thread([a = adapter->impl_.get()] { a->ReceiveLoop(); });
  return adapter;
}

Adapter::~Adapter() {
  impl_->stop = true;
  if (impl_->rx.joinable()) impl_->rx.join();
  Binding& b = impl_->binding;
  if (b.attached) {
    NDIS_FILTER_PAUSE_PARAMETERS pause;
    if (b.driver->chars.PauseHandler) b.driver->chars.PauseHandler(b.module, &pause);
    b.driver->chars.DetachHandler(b.module);
  }
  if (impl_->fd >= 0) ::close(impl_->fd);
}

bool Adapter::HasFilterModule() const { return impl_->binding.attached; }
ULONG Adapter::IfIndex() const { return impl_->ifIndex; }
bool Adapter::Capturing() const { return impl_->fd >= 0; }

void Adapter::IndicateFrames(const uint8_t* const* frames, const ULONG* lengths, ULONG count,
                             ULONG receiveFlags) {
  if (count) impl_->Indicate(frames, lengths, count, receiveFlags);
}

void Adapter::SetUpperReceive(std::function<void(const uint8_t*, size_t)> handler) {
  std::lock_guard g(impl_->hooks);
  impl_->upper = std::move(handler);
}
void Adapter::SetWireSend(std::function<bool(const uint8_t*, size_t)> handler) {
  std::lock_guard g(impl_->hooks);
  impl_->wire = std::move(handler);
}

void Adapter::IndicateOperState(NET_IF_OPER_STATUS state) {
  Binding& b = impl_->binding;
  if (!b.attached || !b.driver->chars.StatusHandler) {
    impl_->statusPassed.fetch_add(1);
    return;
  }
  NDIS_OPER_STATE s;
  s.OperationalStatus = state;
  NDIS_STATUS_INDICATION ind;
  ind.StatusCode = NDIS_STATUS_OPER_STATUS;
  ind.StatusBuffer = &s;
  ind.StatusBufferSize = sizeof s;
  b.driver->chars.StatusHandler(b.module, &ind);
}

NDIS_STATUS Adapter::SetPower(NDIS_DEVICE_POWER_STATE state) {
  Binding& b = impl_->binding;
  if (!b.attached || !b.driver->chars.NetPnPEventHandler) return NDIS_STATUS_SUCCESS;
  NET_PNP_EVENT_NOTIFICATION ev;
  ev.NetEvent = NetEventSetPower;
  ev.Buffer = &state;
  ev.BufferLength = sizeof state;
  return b.driver->chars.NetPnPEventHandler(b.module, &ev);
}

void Adapter::DevicePnPEvent(ULONG code) {
  Binding& b = impl_->binding;
  if (!b.attached || !b.driver->chars.DevicePnPEventNotifyHandler) return;
  NET_DEVICE_PNP_EVENT ev;
  ev.DevicePnPEvent = code;
  b.driver->chars.DevicePnPEventNotifyHandler(b.module, &ev);
}

ULONG Adapter::ReceiveDrops() {
  if (impl_->fd < 0) return 0;
  tpacket_stats stats{};
  socklen_t length = sizeof stats;
  if (::getsockopt(impl_->fd, SOL_PACKET, PACKET_STATISTICS, &stats, &length) != 0) return 0;
  return stats.tp_drops;
}

ULONG Adapter::StatusIndicationsPassed() const { return impl_->statusPassed.load(); }

}  // namespace ndis
