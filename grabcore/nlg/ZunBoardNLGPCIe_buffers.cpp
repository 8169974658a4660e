// Buffer slots of a 10-GigE Vision board and their DMA set-up in chunks.
#include <cmath>
#include <cstring>

#include "ZunCore.h"
#include "ZunLogger.h"
#include "ZunBoardNLGPCIe.h"

namespace zun_nlg {
using namespace win32;

namespace {
constexpr const char* kFile = "ZunBoardNLGPCIe";
constexpr uint32_t kMaxDescriptors = 0xFFFC0;
constexpr uint32_t kBatchDescriptors = 127;
constexpr uint32_t kDdrAlign = 64;
}  // namespace

int ZunBoardNLGPCIe::GetBufferAddress(int index, void** address) {
  if (!address) return VORN_STATUS_INVALID_ARGUMENT;
  ZunBufferView view;
  int r = GetBufferView(index, &view);
  if (r == VORN_STATUS_SUCCESS) *address = view.data;
  return r;
}

int ZunBoardNLGPCIe::GetBufferView(int index, ZunBufferView* view) {
  if (!view) return VORN_STATUS_INVALID_ARGUMENT;
  std::lock_guard g(bufferMutex_);
  if (!ValidSlot(index)) return VORN_STATUS_INVALID_ARGUMENT;
  const Slot& s = slots_[index];
  view->data = s.Memory();
  view->size = view->data ? s.size : 0;
  view->keep = s.userFlag || !s.library ? nullptr : std::shared_ptr<const void>(s.library, s.library->data());
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::SetBufferAddress(int index, void* address) {
  std::lock_guard start(startMutex_);  // no grab starts meanwhile
  // The state check logs and reads a register: not under the buffer lock.
  if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
  {
    std::lock_guard g(bufferMutex_);
    if (!ValidSlot(index) || !address) return VORN_STATUS_INVALID_ARGUMENT;
  }
  const auto hold = TakeSetupLock();
  std::lock_guard g(bufferMutex_);
  Slot& s = slots_[index];
  s.library.reset();
  s.userFlag = true;
  s.busFlag = false;
  s.user = static_cast<uint8_t*>(address);
  const int r = RunBufferSetup(hold.get());
  bufferSetupValid = r == VORN_STATUS_SUCCESS;
  return r;
}

int ZunBoardNLGPCIe::GetBufferBusAddress(int index, VORN_BUS_ADDRESS* out) {
  if (!out) return VORN_STATUS_INVALID_ARGUMENT;
  std::lock_guard g(bufferMutex_);
  if (!ValidSlot(index)) return VORN_STATUS_INVALID_ARGUMENT;
  *out = slots_[index].bus;
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::SetBufferBusAddress(int index, uint64_t address, uint64_t size) {
  std::lock_guard start(startMutex_);  // no grab starts meanwhile
  // The state check logs and reads a register: not under the buffer lock.
  if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
  {
    std::lock_guard g(bufferMutex_);
    if (!ValidSlot(index) || !address || size != slots_[0].size || slots_[0].size >= (1ull << 32))
      return VORN_STATUS_INVALID_ARGUMENT;
  }
  const auto hold = TakeSetupLock();
  std::lock_guard g(bufferMutex_);
  Slot& s = slots_[index];
  s.library.reset();
  s.user = nullptr;
  s.userFlag = false;
  s.busFlag = true;
  s.bus = {address, size};
  const int r = RunBufferSetup(hold.get());
  bufferSetupValid = r == VORN_STATUS_SUCCESS;
  return r;
}

int ZunBoardNLGPCIe::GetBufferStatus(int index, VORN_BUFFER_STATUS* status) {
  if (!status) return VORN_STATUS_INVALID_ARGUMENT;
  uint64_t timestamp;
  {
    std::lock_guard g(bufferMutex_);
    if (!ValidSlot(index)) return VORN_STATUS_INVALID_ARGUMENT;
    *status = slots_[index].status.status;
    timestamp = slots_[index].status.timestamp;
  }
  ZLOG_INFO(kFile, "Buffer#{} Full#{} Empty#{} Transfer#{} Lines#{} Timestamp#{} Board: {}.", index, status->full,
            status->empty, status->transfer, status->lines, timestamp, name_);
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status) {
  if (!status) return VORN_STATUS_INVALID_ARGUMENT;
  {
    std::lock_guard g(bufferMutex_);
    if (!ValidSlot(index)) return VORN_STATUS_INVALID_ARGUMENT;
    *status = slots_[index].status;
  }
  ZLOG_INFO(kFile, "BufferEx#{} Full#{} Empty#{} Transfer#{} Lines#{} Timestamp#{} FrameRate#{} Board: {}.", index,
            status->status.full, status->status.empty, status->status.transfer, status->status.lines,
            status->timestamp, status->frameRate, name_);
  return VORN_STATUS_SUCCESS;
}

// The chunks of the buffer go back to the board at once.
int ZunBoardNLGPCIe::ReleaseBuffer(int index) {
  {
    std::lock_guard g(bufferMutex_);
    if (!ValidSlot(index)) return VORN_STATUS_INVALID_ARGUMENT;
    auto& st = slots_[index].status.status;
    st.empty = 1;
    st.full = 0;
    st.transfer = 0;
    st.lines = 0;
  }
  const uint32_t c = chunkCount_;
  uint32_t mask = 0;
  for (uint32_t i = 0; i < c; ++i) mask |= 1u << ((i + c * static_cast<uint32_t>(index)) % 32);
  int s = Write(B() + 0xF0, mask);
  ZLOG_INFO(kFile, "Release buf: {}, board: {}, static: {:#x}, buf: {:#x}, buf_stat_write:{:#x}.", index, name_,
            Read(B() + 0xE4), Read(B() + 0xF0), mask);
  return s;
}

int ZunBoardNLGPCIe::SetBufferCount(int count) {
  std::lock_guard start(startMutex_);
  if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
  if (count <= 0 || FrameSize() == 0) return VORN_STATUS_INVALID_ARGUMENT;
  const uint64_t S = FrameSize();
  // The slots are compared under the mutex: a reader may be looking at them.
  {
    std::lock_guard g(bufferMutex_);
    if (static_cast<size_t>(count) == slots_.size() && slots_[0].size == S &&
        uint64_t{chunkCount_} * count == device_.PendingRequests() && bufferSetupValid)
      return VORN_STATUS_SUCCESS;
  }
  const auto hold = TakeSetupLock();
  std::lock_guard g(bufferMutex_);
  std::vector<Slot>().swap(slots_);
  try {
    slots_.resize(static_cast<size_t>(count));
    for (auto& s : slots_) {
      s.library = std::make_shared<std::vector<uint8_t>>(S);
      s.size = S;
      s.status.status.empty = 1;
    }
  } catch (const std::bad_alloc&) {
    std::vector<Slot>().swap(slots_);
    bufferSetupValid = 0;
    return VORN_STATUS_INSUFFICIENT_MEMORY;
  }
  int r = RunBufferSetup(hold.get());
  bufferSetupValid = r == VORN_STATUS_SUCCESS;
  return r;
}

int ZunBoardNLGPCIe::ResetBufferStates() {
  std::lock_guard g(bufferMutex_);
  for (auto& s : slots_) {
    s.status.status.full = 0;
    s.status.status.lines = 0;
    s.status.status.transfer = 0;
    s.status.status.empty = 1;
  }
  if (!slots_.empty()) slots_[0].status.status.transfer = 1;
  delivered_ = 0;
  dmaPosition_ = 0;
  lastDescriptor_ = 0;
  lastInterrupts_ = 0;
  return VORN_STATUS_SUCCESS;
}

// The slot changes hold startMutex_, so a check made before the wait stands;
// a board that is not open runs no set-up and takes no lock.
std::unique_ptr<zun_cxp::SetupLockHold> ZunBoardNLGPCIe::TakeSetupLock() {
  if (!setupEvent_ || !device_.IsOpen()) return nullptr;
  return std::make_unique<zun_cxp::SetupLockHold>(setupMutex_, kFile);
}

// The set-up runs on its worker while the caller holds the buffer mutex and
// `hold`; the hold's status when it has not the lock.
int ZunBoardNLGPCIe::RunBufferSetup(const zun_cxp::SetupLockHold* hold) {
  HANDLE e = setupEvent_;
  if (!e || !device_.IsOpen() || !hold) return VORN_STATUS_INVALID_HANDLE;
  if (hold->Status() != VORN_STATUS_SUCCESS) return hold->Status();
  setupWorker_.Start(
      static_cast<int>(INFINITE), 0,
      [e](int ms) { return static_cast<int>(WaitForSingleObject(e, static_cast<DWORD>(ms))); },
      [e] { return SetEvent(e) ? 0 : 1; });
  SetEvent(e);
  while (setupWorker_.IsRunning() && IsLibraryAttached()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return setupResult_;
}

int ZunBoardNLGPCIe::SetBufferWorkerJob() {
  setupResult_ = zun_cxp::RunBufferSetupCaught([this] { return SetBufferPhyAddr(); });
  return 0;
}

int ZunBoardNLGPCIe::SetBufferPhyAddr() {
  const uint32_t U = static_cast<uint32_t>(S().kernelBlockSize);
  const uint32_t V = prmManager_.GetRawValue(VRN_CHUNK_COUNT_MINIMUM);
  ZLOG_INFO(kFile, "SetBufferPhyAddr, DDR size : {}, Chunk_Count_minimum: {}.", U, V);
  device_.RemoveBuffer();
  descriptorCounts_.clear();
  chunkCount_ = 0;
  const uint32_t n = static_cast<uint32_t>(slots_.size());
  if (n == 0) return VORN_STATUS_INVALID_ARGUMENT;
  const uint64_t S = slots_[0].size, D = uint64_t{U} * 0x400000;
  const uint32_t H = static_cast<uint32_t>(this->S().imageHeight);
  const uint32_t m = static_cast<uint32_t>(std::max(this->S().multipleLightCount, 1));
  const bool packed = this->S().dataPackedTransfer != 0;
  uint32_t c = std::max<uint32_t>(V, 1);
  for (;; ++c) {
    if (uint64_t{c} * n > 32) {
      ZLOG_ERROR(kFile,
                 "ZunBoardNLGPCIe => can not find suitable chunk count, buffer size: {}, count: {}, height: {}, "
                 "firmware type:{}.",
                 S, n, H, firmwareWord_ >> 24);
      return VORN_STATUS_INVALID_ARGUMENT;
    }
    if (c != 1 && packed && (S / c) % kDdrAlign) {
      ZLOG_INFO(kFile, "ZunBoardNLGPCIe => buffer size is not divisible by ddrDivideFactor. Add chunk to {}.", c + 1);
      continue;
    }
    if (S > (D - kDdrAlign) * c) {
      ZLOG_INFO(kFile, "ZunBoardNLGPCIe => buffer size is larger than DDR size. Add chunk to {}.", c + 1);
      continue;
    }
    if (S > uint64_t{c} * U * 0x200000) {
      ZLOG_INFO(kFile, "ZunBoardNLGPCIe => buffer size is larger than UseSeperatedDspt() DDR size. Add chunk to {}.",
                c + 1);
      continue;
    }
    if (H % c) {
      ZLOG_INFO(kFile, "ZunBoardNLGPCIe => image height is not divisible by chunk count {}. Add chunk to {}.", c,
                c + 1);
      continue;
    }
    break;
  }
  chunkCount_ = c;
  const uint32_t u = K() & ~1u, r = K() & 1;
  if (int s = device_.WriteRegister(1, u * 0x1000000 + r * 0x200 + 0x1FFF800, c * n); s != 1) return s;

  // Lists b × c + j: chunk j of buffer b. A list can hold half a million
  // segments (some 6 MB): the c lists of one buffer are built and re-cut at a
  // time, once to hand the buffers to the driver and count the descriptors
  // of all of them, then again (from the driver's addresses) to write them,
  // so that a layout over the limit writes no descriptor.
  const uint64_t L = S / c;
  std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>> lists(c);
  for (auto& l : lists) l = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
  auto build = [&](uint32_t b, uint32_t region, bool add) {
    const Slot& slot = slots_[b];
    for (uint32_t j = 0; j < c; ++j) {
      auto& list = lists[j];
      std::memset(list.get(), 0, 8);
      if (slot.busFlag) {
        list->index = b;
        list->count = 1;
        list->length[0] = static_cast<uint32_t>(L);
        list->address[0] = slot.bus.address + j * L;
        continue;
      }
      if (add) {
        if (int s = device_.AddBuffer(slot.Memory() + j * L, static_cast<uint32_t>(L)); s != 1) {
          ZLOG_ERROR(kFile, "Add buffer fail, errorno {}.", GetLastError());
          return s;
        }
      }
      if (int s = device_.GetBufferPhysicalAddress(region * c + j, list.get()); s != 1) {
        ZLOG_ERROR(kFile, "GetBufferPhysicalAddress fail, errorno {}.", GetLastError());
        return s;
      }
    }
    // Light re-cut: chunk k carries the k-th piece of the image of every
    // light, so that light i's image lies in the i-th m-th of the buffer.
    if (m != 1 && c != 1) {
      const uint64_t q = S / c / m;
      std::vector<uint64_t> bounds;
      for (uint32_t i = 1; i <= m; ++i) bounds.push_back(i * q);
      std::vector<std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>> pieces(c);
      for (uint32_t j = 0; j < c; ++j) zun_cxp::SplitAddressList(*lists[j], bounds, pieces[j]);
      for (uint32_t k = 0; k < c; ++k) {
        std::vector<const ZUN_BUFFER_PHYSICAL_ADDRESS_LIST*> parts;
        for (uint32_t i = 0; i < m; ++i) {
          uint32_t g2 = k + i * c;  // piece g of the buffer is piece g mod m of list g / m
          parts.push_back(pieces[g2 / m][g2 % m].get());
        }
        zun_cxp::MergeAddressLists(parts, *lists[k]);
        lists[k]->index = b;
      }
    }
    return int{VORN_STATUS_SUCCESS};
  };
  uint64_t total = 0;
  for (uint32_t b = 0, region = 0; b < n; region += !slots_[b].busFlag, ++b) {
    if (int s = build(b, region, true); s != 1) return s;
    for (auto& l : lists)
      for (uint32_t e = 0; e < l->count; ++e) total += (uint64_t{l->length[e]} + 4095) / 4096;
  }
  if (total > kMaxDescriptors) {
    ZLOG_ERROR(kFile, "master#{}-{} despt exceed max dsr num limit 0x{:#x} 0x{:#x}, need dsr 0x{:#x}.", familyIndex_,
               master_, kMaxDescriptors, 0x1FFF80, total);
    return VORN_STATUS_THREAD_FAILED;
  }
  DescriptorProgress progress;
  for (uint32_t b = 0, region = 0; b < n; region += !slots_[b].busFlag, ++b) {
    if (int s = build(b, region, false); s != 1) return s;
    if (int s = WriteDescriptors(lists, progress); s != 1) return s;
  }

  // DDR ring.
  const uint32_t Rb = (K() + 1) * 0x100000;
  const uint64_t cs = (S / c + kDdrAlign - 1) / kDdrAlign * kDdrAlign, w = cs / kDdrAlign;
  const uint32_t nr = static_cast<uint32_t>(std::min<uint64_t>(512, w ? 0xF00000 / w : 512));
  const uint64_t a0 = (master_ & 1) * 0xF00000ull;
  if (int s = Write(Rb + 0x50, 1); s != 1) return s;
  for (uint32_t k = 0; k < nr; ++k)
    if (int s = Write(Rb + 0x54, static_cast<uint32_t>(a0 + k * w)); s != 1) return s;
  if (int s = Write(Rb + 0x58, nr); s != 1) return s;
  ZLOG_INFO(kFile, "write ddr len {}.", nr);
  if (int s = Write(Rb + 0x50, 0); s != 1) return s;

  // Chunk layout.
  const uint32_t Cb = 0x100000 * K() + 0x100080;
  Write(Cb, H / c);
  ZLOG_INFO(kFile, "ZunBoardNLGPCIe => set buffer chunk count, height: {}, chunk: {}, addr: {:#x}.", H, c, Cb);
  Write(Cb + 4, c != 1 ? 1 : 0);
  Write(Cb + 8, n);
  Write(Cb + 12, c);
  Write(Cb + 16, static_cast<uint32_t>(cs));
  return VORN_STATUS_SUCCESS;
}

// Descriptors go out in batches of at most 127; the board acknowledges each
// batch through its descriptor-status register. The batches are the set-up's
// own: a program may hold the board's register batch open meanwhile.
// The lists of one buffer at a time: `progress` carries the descriptor and
// list numbers from one buffer's lists to the next.
int ZunBoardNLGPCIe::WriteDescriptors(const std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>& lists,
                                      DescriptorProgress& progress) {
  const uint32_t u = K() & ~1u, r = K() & 1;
  const uint32_t descBase = u * 0x1000000 + r * 0xFFFC00, listBase = u * 0x1000000 + r * 0x200 + 0x1FFF900;
  const uint32_t statusReg = u * 0x1000000 + 0x1FFF804;
  const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(slots_[0].size / 4096, 1u << 20));
  uint32_t& i = progress.descriptor;
  uint32_t& first = progress.first;
  std::vector<ZUN_MULTI_REGISTER_RECORD> batch;
  batch.reserve(capacity);
  auto add = [&](uint32_t offset, uint32_t value) { batch.push_back(WriteRecord(1, offset, value)); };
  auto send = [&] {
    const int s = device_.RunOwnBatch(batch);
    batch.clear();
    return s;
  };
  for (uint32_t k = 0; k < lists.size(); ++k) {
    const auto& list = *lists[k];
    const uint32_t l = progress.list++;
    uint32_t count = 0, offset = 0;  // offset: bytes of the chunk before the descriptor
    for (uint32_t e = 0; e < list.count; ++e) {
      uint64_t len = list.length[e], address = list.address[e];
      uint32_t limit = 4096;
      if (list.count == 1 && len >= 65 && len <= 4096) {
        limit = 1u << (static_cast<uint32_t>(std::floor(std::log2(double(len + 1)))) - 1);
        ZLOG_INFO(kFile, "sg_list_number is 1 sperate it from {} by length {}.", len, limit);
      }
      while (len > 0) {
        if (i % kBatchDescriptors == 0) {
          if (int s = send(); s != 1) return s;
          auto start = std::chrono::steady_clock::now();
          for (uint32_t st = 1; st != 0;) {
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(5000)) {
              ZLOG_ERROR(kFile, "ZunBoardNLGPCIe => write dsr timeout, board: {}.", name_);
              return VORN_STATUS_TIMEOUT;
            }
            if (int s = device_.ReadRegister(1, statusReg, &st); s != 1) return s;
          }
        }
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(len, limit));
        const uint32_t at = descBase + 16 * i;
        const uint32_t words[4] = {offset, static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32), piece};
        for (uint32_t k = 0; k < 4; ++k) add(at + 4 * k, words[k]);
        offset += piece;
        address += piece;
        len -= piece;
        ++i;
        ++count;
      }
    }
    add(listBase + 8 * l, count);
    add(listBase + 8 * l + 4, first);
    first += count;
    descriptorCounts_.push_back(count);
    ZLOG_INFO(kFile, "master#{}-{} buffer#{} despt: 0x{:#x}-0x{:#x}", familyIndex_, master_, l, count, list.count);
    if (int s = send(); s != 1) return s;
  }
  return VORN_STATUS_SUCCESS;
}

}  // namespace zun_nlg
