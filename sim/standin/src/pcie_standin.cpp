#include "standin/pcie_standin.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "win32/setupapi.h"
#include "win32/file.h"

namespace standin {
namespace {
using namespace win32;

constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023);
constexpr NTSTATUS kInvalidHandle = static_cast<NTSTATUS>(0xC0000008);
constexpr NTSTATUS kInvalidRequest = static_cast<NTSTATUS>(0xC0000010);
constexpr NTSTATUS kSharing = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS kNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kDeviceNotReady = static_cast<NTSTATUS>(0xC00000A3);

constexpr uint32_t kMaxSegments = 491521;
constexpr size_t kAddressListSize = 0x5A0014;
constexpr uint32_t kNoCamera = 0xFFFFFFFF;

// The caller's pages must be mapped for the whole length handed over, as a
// driver's probe-and-lock of user pages would require.
bool ProbeUserRange(const void* address, size_t length) {
  if (!address || length == 0) return false;
  long page = sysconf(_SC_PAGESIZE);
  uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~static_cast<uintptr_t>(page - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(address) + length;
  std::vector<unsigned char> residency((end - start + page - 1) / page);
  return mincore(reinterpret_cast<void*>(start), end - start, residency.data()) == 0;
}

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
}  // namespace

struct Region {
  uint8_t* address;
  uint32_t length;
  OVERLAPPED* overlapped;
};

class Channel;

struct Board {
  std::shared_ptr<PcieBoardBackend> backend;
  std::string path;
  std::mutex lock;  // channel table, camera ids, event slots
  std::set<std::pair<uint32_t, bool>> open;  // (port, control)
  std::map<uint32_t, Channel*> cameraOwner;  // allocated ids
  std::vector<std::array<std::shared_ptr<Event>, 8>> events;  // per port
};

struct PcieStandinDriver::State {
  std::string guid, tag;
  std::mutex lock;
  std::vector<std::shared_ptr<Board>> boards;
  std::vector<DeviceNodeId> nodes;
  uint32_t segmentSize = 4u << 20;
  std::atomic<int64_t> removalDelayMs{0};
  std::atomic<size_t> outstanding{0};
};

class Channel : public FileObject {
 public:
  Channel(std::shared_ptr<Board> board, std::shared_ptr<PcieStandinDriver::State> state, uint32_t port, bool control,
          uint32_t segment)
      : board_(std::move(board)), state_(std::move(state)), port_(port), control_(control), segment_(segment) {}

  void OnLastHandleClosed() override {
    RemoveAll();
    std::lock_guard g(board_->lock);
    board_->open.erase({port_, control_});
    for (auto it = board_->cameraOwner.begin(); it != board_->cameraOwner.end();)
      it = it->second == this ? board_->cameraOwner.erase(it) : std::next(it);
  }

  NTSTATUS IoControl(DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength,
                     DWORD* returned, OVERLAPPED* overlapped) override {
    auto& hw = *board_->backend;
    *returned = 0;
    switch (code) {
      case IOCTL_ZUNPCIE_READ_REGISTER:
      {
        if (inLength < 12 || outLength < 4) return kBufferTooSmall;
        uint32_t value = 0;
        if (!hw.TryReadRegister(Load<uint16_t>(in, 2), Load<uint32_t>(in, 4), &value)) return kDeviceNotReady;
        Store(out, 0, value);
        *returned = 4;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNPCIE_WRITE_REGISTER:
        if (inLength < 12) return kBufferTooSmall;
        hw.WriteRegister(Load<uint16_t>(in, 2), Load<uint32_t>(in, 4), Load<uint32_t>(in, 8));
        return STATUS_SUCCESS;
      case IOCTL_ZUNPCIE_MULTI_REGISTER_ACCESS: {
        if (inLength % 12 || outLength < inLength) return kInvalidParameter;
        if (out != in) std::memcpy(out, in, inLength);
        for (DWORD at = 0; at < inLength; at += 12) {
          uint16_t kind = Load<uint16_t>(out, at), bar = Load<uint16_t>(out, at + 2);
          uint32_t offset = Load<uint32_t>(out, at + 4);
          if (kind == 0x0012) hw.WriteRegister(bar, offset, Load<uint32_t>(out, at + 8));
          else if (kind == 0x0002) {
            uint32_t value = 0;
            if (!hw.TryReadRegister(bar, offset, &value)) return kDeviceNotReady;
            Store(out, at + 8, value);
          } else {
            return kInvalidParameter;
          }
        }
        *returned = inLength;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNPCIE_ADD_BUFFER: {
        if (!ProbeUserRange(out, outLength)) return kInvalidParameter;
        std::lock_guard g(regionLock_);
        regions_.push_back({static_cast<uint8_t*>(out), outLength, overlapped});
        if (!overlapped) return STATUS_SUCCESS;  // held until removal all the same
        ++state_->outstanding;
        MarkPending(overlapped);
        return STATUS_PENDING;
      }
      case IOCTL_ZUNPCIE_REMOVE_BUFFER:
        if (inLength < 4) return kBufferTooSmall;
        RemoveAll();
        return STATUS_SUCCESS;
      case IOCTL_ZUNPCIE_GET_BUFFER_PHYSICAL_ADDRESS: {
        if (inLength < kAddressListSize || outLength < kAddressListSize) return kBufferTooSmall;
        uint32_t index = Load<uint32_t>(in, 0);
        std::lock_guard g(regionLock_);
        if (index >= regions_.size()) return kInvalidParameter;
        const Region& r = regions_[index];
        if (out != in) std::memcpy(out, in, 8);
        // Segments end at the stand-in's page-run boundaries.
        uint32_t n = 0;
        uintptr_t a = reinterpret_cast<uintptr_t>(r.address), end = a + r.length;
        while (a < end && n < kMaxSegments) {
          uintptr_t next = std::min<uintptr_t>(end, (a / segment_ + 1) * segment_);
          Store<uint32_t>(out, 8 + 4 * n, static_cast<uint32_t>(next - a));
          Store<uint64_t>(out, 8 + 4 * kMaxSegments + 8 * n, a);
          a = next;
          ++n;
        }
        Store<uint32_t>(out, 4, n);
        *returned = static_cast<DWORD>(kAddressListSize);
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNPCIE_REGISTER_KERNEL_EVENT: {
        if (inLength < 8) return kBufferTooSmall;
        uint32_t index = Load<uint32_t>(in, 0);
        uint64_t handle = inLength >= 12 ? Load<uint64_t>(in, 4) : Load<uint32_t>(in, 4);
        if (index > 7) return kInvalidParameter;
        auto event = ReferenceHandleAs<Event>(reinterpret_cast<HANDLE>(handle));
        if (!event) return kInvalidHandle;
        std::lock_guard g(board_->lock);
        board_->events[port_][index] = event;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNPCIE_GET_PCIE_LINK_STATE:
        if (outLength < 4) return kBufferTooSmall;
        Store(out, 0, hw.PcieLinkState());
        *returned = 4;
        return STATUS_SUCCESS;
      case IOCTL_ZUNPCIE_GET_CAMERA_ID: {
        if (outLength < 4) return kBufferTooSmall;
        std::lock_guard g(board_->lock);
        if (camera_ == kNoCamera)
          for (uint32_t id = 0; id < hw.PortCount(); ++id)
            if (!board_->cameraOwner.count(id)) {
              board_->cameraOwner[id] = this;
              camera_ = id;
              break;
            }
        Store(out, 0, camera_);
        *returned = 4;
        return STATUS_SUCCESS;
      }
      case IOCTL_ZUNPCIE_SET_CAMERA_ID:
        if (inLength < 4) return kBufferTooSmall;
        camera_ = Load<uint32_t>(in, 0);
        return STATUS_SUCCESS;
      default:
        return kInvalidRequest;
    }
  }

  void CancelPending() override { RemoveAll(); }

 private:
  void RemoveAll() {
    std::vector<Region> removed;
    {
      std::lock_guard g(regionLock_);
      removed.swap(regions_);
    }
    auto complete = [state = state_, removed] {
      for (auto& r : removed)
        if (r.overlapped) {
          Complete(r.overlapped, STATUS_SUCCESS, r.length);
          --state->outstanding;
        }
    };
    auto delay = std::chrono::milliseconds(state_->removalDelayMs.load());
    if (delay.count() == 0) return complete();
    std::thread([complete, delay] {
      std::this_thread::sleep_for(delay);
      complete();
    }).detach();
  }

  std::shared_ptr<Board> board_;
  std::shared_ptr<PcieStandinDriver::State> state_;
  uint32_t port_;
  bool control_;
  uintptr_t segment_;
  uint32_t camera_ = kNoCamera;
  std::mutex regionLock_;
  std::vector<Region> regions_;
};

// Opens the channel files below a board's interface path.
class BoardTarget : public DeviceInterfaceTarget {
 public:
  BoardTarget(std::shared_ptr<Board> board, std::shared_ptr<PcieStandinDriver::State> state)
      : board_(std::move(board)), state_(std::move(state)) {}
  OpenResult OpenInterface(std::string_view rest, const OpenRequest& request) override {
    if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    bool control;
    std::string_view number;
    if (rest.substr(0, 13) == "control_port_") control = true, number = rest.substr(13);
    else if (rest.substr(0, 12) == "stream_port_") control = false, number = rest.substr(12);
    else return {nullptr, NtStatusToWin32Error(kNotFound)};
    if (number.size() != 1 || number[0] < '0' || number[0] > '7') return {nullptr, NtStatusToWin32Error(kNotFound)};
    uint32_t port = static_cast<uint32_t>(number[0] - '0');
    uint32_t segment;
    {
      std::lock_guard g(state_->lock);
      segment = state_->segmentSize;
    }
    std::lock_guard g(board_->lock);
    // Channels are opened without sharing: one holder per channel file.
    if (!board_->open.insert({port, control}).second) return {nullptr, NtStatusToWin32Error(kSharing)};
    auto channel = std::make_shared<Channel>(board_, state_, port, control, segment);
    channel->SetOpenFlags(request.flags);
    return {channel, ERROR_SUCCESS};
  }

 private:
  std::shared_ptr<Board> board_;
  std::shared_ptr<PcieStandinDriver::State> state_;
};

PcieStandinDriver::PcieStandinDriver(std::string classGuid, std::string tag) : state_(std::make_shared<State>()) {
  state_->guid = std::move(classGuid);
  state_->tag = std::move(tag);
}

PcieStandinDriver::~PcieStandinDriver() {
  std::lock_guard g(state_->lock);
  for (auto& b : state_->boards) b->backend->SetEventSink(nullptr);
  for (DeviceNodeId node : state_->nodes) RemoveDeviceNode(node);
}

void PcieStandinDriver::SetRemovalDelay(std::chrono::milliseconds delay) { state_->removalDelayMs = delay.count(); }

size_t PcieStandinDriver::OutstandingRequests() const { return state_->outstanding; }

void PcieStandinDriver::SetSegmentSize(uint32_t bytes) {
  std::lock_guard g(state_->lock);
  state_->segmentSize = std::max<uint32_t>(bytes, 4096);
}

std::string PcieStandinDriver::AddBoard(std::shared_ptr<PcieBoardBackend> backend, std::string description,
                                        std::optional<std::string> location) {
  auto board = std::make_shared<Board>();
  board->backend = std::move(backend);
  board->events.resize(8);
  std::lock_guard g(state_->lock);
  std::string instance = "STANDIN\\" + state_->tag + "\\" + std::to_string(state_->boards.size());
  std::weak_ptr<Board> weak = board;
  board->backend->SetEventSink([weak](uint32_t port, uint32_t index) {
    auto b = weak.lock();
    if (!b || port > 7 || index > 7) return;
    std::shared_ptr<Event> e;
    {
      std::lock_guard g2(b->lock);
      e = b->events[port][index];
    }
    if (e) e->Set();
  });
  state_->boards.push_back(board);
  // Restarting a board through the class installer needs nothing of the
  // stand-in: its channels are opened again afterwards.
  DeviceNodeId node = RegisterDeviceNode({std::move(description), location.value_or(""), instance, [] { return false; }});
  state_->nodes.push_back(node);
  board->path = RegisterDeviceInterface(node, *ParseGuid(state_->guid), std::make_shared<BoardTarget>(board, state_));
  return board->path;
}

}  // namespace standin
