// Buffer slots and the DMA set-up with DDR chunking of a CoaXPress board.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "ZunBoardCXPPCIe.h"
#include "ZunCore.h"
#include "cxp_log.h"

namespace zun_cxp {
using namespace win32;

namespace {
constexpr const char* kLogTag = "ZunBoardCXPPCIe";
}

// Creates `count` library-owned slots of the current size and runs the set-up
// under `hold`, the set-up lock taken before the buffer mutex (none when the
// board is not open: no set-up runs then).
int ZunBoardCXPPCIe::AllocateBuffers(uint32_t count, const SetupLockHold* hold) {
  // Library memory is shared, so a view handed out by GetBufferView keeps its bytes alive after
  // this clear; a plain address from GetBufferAddress does not.
  slots_.clear();
  const uint64_t size = BufferSize(), image = ImageBytes();
  const uint32_t f = ThumbnailFactor();
  try {
    slots_.resize(count);
    for (auto& s : slots_) {
      s.library = std::make_shared<std::vector<uint8_t>>(size);
      s.size = size;
      s.status.empty = 1;
      // The thumbnail is the image shrunk by f in both directions, rounded up to 64 bytes: an
      // image of 1000000 bytes with f = 4 gives 62500, stored as 62528.
      s.status.thumbnailSize = f ? ((image / f / f) + 63) / 64 * 64 : 0;
    }
  } catch (const std::bad_alloc&) {
    // A slot that cannot get its memory drops them all, so a half-built set never reaches the
    // set-up.
    slots_.clear();
    bufferSetupValid = 0;
    return 3;
  }
  // The slots stay allocated without a set-up; the cleared flag keeps SetFrameBufferCount from
  // taking them for ready next time.
  if (!count || !hold) {
    bufferSetupValid = 0;
    return 1;
  }
  int r = RunBufferSetup(*hold);
  bufferSetupValid = r == 1;
  return r;
}

// Keeps the present buffers when they already fit, otherwise replaces them all, including slots
// that held caller or bus memory. Answers 40 while grabbing and 4 for a count outside 1 to 32, an
// empty image or a thumbnail factor not in the table.
int ZunBoardCXPPCIe::SetFrameBufferCount(uint32_t count) {
  std::lock_guard start(startMutex_);
  if (IsGrabbing()) return 40;
  if (count < 1 || count > 32 || ImageBytes() == 0) return 4;
  static constexpr std::pair<uint32_t, uint32_t> kFactorCodes[] = {{0, 0}, {4, 1}, {8, 2}, {16, 3}, {32, 4}};
  const uint32_t f = ThumbnailFactor();
  auto code = std::find_if(std::begin(kFactorCodes), std::end(kFactorCodes), [&](auto& r) { return r.first == f; });
  if (code == std::end(kFactorCodes)) return 4;
  Write(CamReg(0x100034), code->second);
  {
    std::lock_guard g(bufferMutex_);
    // The count comparison comes first: count is at least 1 here, so slots_[0] is read only when
    // it exists. With 4 buffers of 2 chunks, 8 pending entries are expected.
    if (count == slots_.size() && slots_[0].size == BufferSize() && bufferSetupValid &&
        master_.PendingCount() == size_t{chunkCount_} * count)
      return 1;
  }
  // The slots change only under startMutex_, held here: the check stands
  // while the set-up lock is waited for.
  std::optional<SetupLockHold> hold;
  // The set-up lock is waited for before bufferMutex_ is taken, so the buffer readers are not
  // blocked during the wait.
  if (open_) hold.emplace(setBufferLock_, kLogTag);
  std::lock_guard g(bufferMutex_);
  return AllocateBuffers(count, hold ? &*hold : nullptr);
}

// Hands the job to setupWorker_ and polls until that worker is idle. The caller keeps bufferMutex_
// throughout, so the job reads slots_ without locking; taking that mutex on the worker would
// deadlock, as it is recursive only for the caller's thread.
int ZunBoardCXPPCIe::RunBufferSetup(const SetupLockHold& hold) {
  if (hold.Status() != 1) return hold.Status();
  setupWorker_.Start(INFINITE, setupEvent_, 1);
  SetEvent(setupEvent_);
  while (setupWorker_.IsActive() && IsLibraryAttached()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The job leaves its status here, because the value it returns to the worker is 0 whatever
  // happened.
  return setupResult_;
}

int ZunBoardCXPPCIe::BufferSetupJob() {
  setupResult_ = RunBufferSetupCaught([this] { return SetBufferPhyAddr(); });
  return 0;
}

// With thumbnails and several chunks the slot holds the c thumbnail parts
// (T bytes each) in front of the image; chunk k of a frame carries thumbnail
// part k and then its share of the image. The chunk lists of one buffer
// (Q bytes each) are cut and joined so that list k addresses thumbnail part k
// followed by the next Q - T bytes of the image.
void ZunBoardCXPPCIe::RecutForThumbnail(std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>& lists,
                                        uint64_t T, uint64_t Q, uint32_t buffer) {
  // Traced with c = 2, T = 100, Q = 1000: list 0 becomes slot bytes 0-99, 200-999 and 1000-1099,
  // list 1 becomes 100-199 and 1100-1999. Both still address Q bytes. The cuts ascend only while c
  // * T does not exceed Q.
  const uint32_t c = static_cast<uint32_t>(lists.size());
  std::vector<std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>> pieces(c);
  std::vector<uint64_t> bounds;
  for (uint32_t k = 1; k <= c; ++k) bounds.push_back(k * T);
  bounds.push_back(Q);
  SplitAddressList(*lists[0], bounds, pieces[0]);
  // The head of list k, (c - k) * T bytes, moves to the list before it, making up for the
  // thumbnail parts that list gave away.
  for (uint32_t k = 1; k < c; ++k) SplitAddressList(*lists[k], {(c - k) * T, Q}, pieces[k]);
  for (uint32_t k = 0; k < c; ++k) {
    std::vector<const ZUN_BUFFER_PHYSICAL_ADDRESS_LIST*> parts{pieces[0][k].get(),
                                                               k == 0 ? pieces[0][c].get() : pieces[k][1].get()};
    if (k + 1 < c) parts.push_back(pieces[k + 1][0].get());
    // The pieces are separate lists, so overwriting lists[k] does not disturb what later rounds
    // still read.
    MergeAddressLists(parts, *lists[k]);
    lists[k]->index = buffer;
  }
}

// Claims DDR slots, picks the smallest chunk count that passes every test, gathers the physical
// address list of each chunk, writes them to the board as descriptors and last programs the DDR
// ring and the chunk registers. Runs on the set-up worker while the caller holds the set-up lock
// and bufferMutex_.
int ZunBoardCXPPCIe::SetBufferPhyAddr() {
  const uint32_t V = std::max<uint32_t>(Named(VRN_CHUNK_COUNT_MINIMUM), 1);
  ZUN_LOG(info, "SetBufferPhyAddr, DDR size : {}, Chunk_Count_minimum: {}.", ddrSize_, Named(VRN_CHUNK_COUNT_MINIMUM));
  // The old set-up is taken down first, so a failure before the chunk count is chosen leaves
  // chunkCount_ at 0.
  master_.RemoveBuffer();
  descriptorCounts_.clear();
  chunkCount_ = 0;
  const uint32_t n = static_cast<uint32_t>(slots_.size());
  if (n == 0) return 4;
  // This local hides the S() accessor, which is why the settings are read through Settings()
  // below.
  const uint64_t S = slots_[0].size;
  const uint32_t H = Height(), T = identity_.firmwareType, M = identity_.M();
  const bool sep = identity_.UseSeperatedDspt();
  // A is the byte unit of DDR addresses and chunk sizes. The order of the two tests matters: M =
  // 0x80 with T = 2 first gets 64, then 128.
  uint32_t A = 32;
  if (T == 2 || T == 3 || T == 7 || M == 0xC0 || M == 0xC1 || M == 0x80 || M == 0x82) A = 64;
  if ((M == 0x80 || M == 0x82 || M == 0xC0 || M == 0xC1) && T == 2) A = 128;
  const uint32_t K = static_cast<uint32_t>(extensions_.size());
  const uint32_t N = (M == 0xC0 || M == 0x82) ? 2 * K + 2 : K + 1;

  // Claim DDR slots: a run of up to N consecutive free slots, never beyond
  // the fourth.
  for (auto& l : ddrSlots_) l->Release();
  // Groups of N slots are tried in turn and a partial run is accepted. With N = 2, slot 0 free and
  // slot 1 taken gives first = 0, got = 1; slot 0 taken moves on to slots 2 and 3.
  uint32_t first = 0, got = 0;
  for (;;) {
    for (uint32_t i = first; i < std::min<uint32_t>(first + N, 4) && ddrSlots_[i]->TryLock(); ++i) ++got;
    if (got) break;
    first += N;
    if (first >= 4) {
      ZUN_LOG(error, "ZunBoardCXPPCIe => SetBufferPhyAddr, no available ddr.");
      return 4;
    }
  }
  // The claim stands from here on, also when the set-up fails later: the next
  // set-up or the close gives the slots back.
  if (sep) ZUN_LOG(info, "ZunBoardCXPPCIe => SetBufferPhyAddr, id-num : {}-{}.", first, got);

  // A rejected count moves on by one and meets all the tests again, since passing a test at c says
  // nothing about c + 1.
  uint32_t c = V;
  const uint32_t f = ThumbnailFactor();
  for (;; ++c) {
    // Each chunk of each buffer owns one bit of the 32-bit release mask, so 4 buffers allow at
    // most 8 chunks.
    if (uint64_t{c} * n > 32 || (static_cast<uint32_t>(Settings().tapArrangement) == 2 && c != 1)) {
      ZUN_LOG(error,
              "ZunBoardCXPPCIe => can not find suitable chunk count, buffer size: {}, count: {}, height: {}, tap "
              "arrange {}, firmware type:{}.",
              S, n, H, static_cast<uint32_t>(Settings().tapArrangement), T);
      return 4;
    }
    // Packed transfer needs chunks that are whole multiples of A: 6400 bytes with A = 64 fail at c
    // = 3 (2133 bytes) and pass at c = 4 (1600 bytes).
    if (c != 1 && Settings().dataPackedTransfer && (S / c) % A) {
      ZUN_LOG(info, "ZunBoardCXPPCIe => buffer size is not divisible by ddrDivideFactor. Add chunk to {}.", c + 1);
      continue;
    }
    // With ddrSize_ = 16 and A = 32 a chunk may hold 67108832 bytes, so a buffer of 100000000
    // bytes needs two chunks.
    if (S > (uint64_t{ddrSize_} * 0x400000 - A) * c) {
      ZUN_LOG(info, "ZunBoardCXPPCIe => buffer size is larger than DDR size. Add chunk to {}.", c + 1);
      continue;
    }
    // Each claimed slot counts for a quarter of the DDR: with ddrSize_ = 16 and one slot, a chunk
    // is limited to 16777216 bytes and the same 100000000 bytes need six.
    if (sep && S > uint64_t{got} * c * ddrSize_ * 0x100000) {
      ZUN_LOG(info,
              "ZunBoardCXPPCIe => buffer size is larger than UseSeperatedDspt() DDR size. Add chunk to {}, "
              "usedDdrNumber {}.",
              c + 1, got);
      continue;
    }
    if (H % c) {
      ZUN_LOG(info, "ZunBoardCXPPCIe => image height is not divisible by chunk count {}. Add chunk to {}.", c, c + 1);
      continue;
    }
    // The thumbnail lines must divide as well: height 1080 with f = 8 has 135 of them, so c = 2
    // fails although 1080 is even, and c = 3 passes.
    if (f && (H / f) % c) {
      ZUN_LOG(info,
              "ZunBoardCXPPCIe => image height is not divisible by chunk count {} and thumbnail_size_factor {}. Add "
              "chunk to {}.",
              c, f, c + 1);
      continue;
    }
    break;
  }
  chunkCount_ = c;  // the chosen count stands whatever the later steps give
  // Cameras are grouped in fours: id 5 is member r = 1 of the group starting at G = 4.
  const uint32_t id = cameraId_, G = id & ~3u, r = id & 3;
  uint32_t table, descBase, listBase, statusReg = 0;
  if (sep) {
    table = G * 0x800000 + r * 0x200 + 0x1FFF800;
    // A DDR slot's share is 0x7FFE00 bytes, which is 0x7FFE0 descriptors of 16 bytes, the figure
    // used for runningFirst and the limit below.
    descBase = G * 0x800000 + first * 0x7FFE00;
    listBase = G * 0x800000 + r * 0x200 + 0x1FFF900;
    statusReg = G * 0x800000 + 0x1FFF804;
  } else if (T == 0) {
    bool bad = identity_.version == 0x04030201;
    table = bad ? 0x7F8000 : 0x2000000;
    descBase = 0;
    listBase = bad ? 0x7F8800 : 0x2001000;
  } else if (T == 1) {
    table = id * 0x2000000 + 0x1FFFE00;
    descBase = id * 0x2000000;
    listBase = id * 0x2000000 + 0x1FFFF00;
  } else {
    return 4;
  }
  if (int s = Dev(master_.WriteRegister(1, table, c * n)); s != 1) return s;
  // List records count descriptors from the start of the group's area, while i below counts from
  // descBase; the claimed slot's offset makes up the difference.
  uint32_t runningFirst = sep ? first * 0x7FFE0 : 0;

  // Every chunk of buffer b becomes list b × c + j. The driver's lists are
  // read (and cut for thumbnails) into c scratch lists of one buffer at a
  // time and kept as their entries only.
  const uint64_t L = S / c;
  struct Entry {
    uint64_t address;
    uint32_t length;
  };
  std::vector<std::vector<Entry>> all(size_t{c} * n);
  {
    std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>> lists(c);
    for (auto& l : lists) l = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
    // Counts only the buffers given to the driver, since bus-address buffers are not added there.
    // With c = 2 and buffer 1 on a bus address, chunk 0 of buffer 2 is driver entry 2, not 4.
    uint32_t regions = 0;
    for (uint32_t b = 0; b < n; ++b) {
      Slot& slot = slots_[b];
      for (uint32_t j = 0; j < c; ++j) {
        auto& list = *lists[j];
        list.index = b;
        list.count = 0;
        // A bus-address buffer is taken as one contiguous range, so each chunk is a single entry.
        if (slot.busFlag) {
          list.count = 1;
          list.length[0] = static_cast<uint32_t>(L);
          list.address[0] = slot.bus.address + j * L;
        } else {
          if (int s = Dev(master_.AddBuffer(slot.Memory() + j * L, static_cast<uint32_t>(L))); s != 1) {
            ZUN_LOG(error, "Add buffer fail, errorno {}.", GetLastError());
            return s;
          }
          if (int s = Dev(master_.GetBufferPhysicalAddress(regions * c + j, &list)); s != 1) {
            ZUN_LOG(error, "GetBufferPhysicalAddress fail, errorno {}.", GetLastError());
            return s;
          }
        }
      }
      if (!slot.busFlag) ++regions;
      // Must wait until all c lists of the buffer are read, as each list borrows from the next. A
      // single chunk already has the thumbnail in front of the image.
      if (ThumbnailFactor() && c != 1) RecutForThumbnail(lists, slots_[0].status.thumbnailSize / c, L, b);
      for (uint32_t j = 0; j < c; ++j) {
        auto& kept = all[size_t{b} * c + j];
        for (uint32_t e = 0; e < lists[j]->count; ++e) kept.push_back({lists[j]->address[e], lists[j]->length[e]});
      }
    }
  }
  // The value is in units of 64 bytes; the added 64 units are the 4096 bytes that GetBufferView
  // skips in JPEG mode.
  if (Jpeg())
    master_.WriteRegister(2, 0x100000 * id + 0x100038, static_cast<uint32_t>(slots_[0].status.thumbnailSize / c / 64 + 64));
  uint64_t descriptorsTotal = 0;
  for (const auto& list : all)
    for (const Entry& e : list) descriptorsTotal += (uint64_t{e.length} + 4095) / 4096;
  // 0x1FFF80 is four slot shares of 0x7FFE0. The check comes before the first descriptor write, so
  // an oversized set-up writes none.
  if (descriptorsTotal > 0x1FFF80 || (sep && descriptorsTotal > uint64_t{got} * 0x7FFE0)) {
    ZUN_LOG(error, "master#{}-{} despt exceed max dsr num limit 0x{:#x} 0x{:#x}, need dsr 0x{:#x}.", cxpIndex_, port_,
            (first + got) * 0x7FFE0, 0x1FFF80, descriptorsTotal);
    return 41;
  }
  uint32_t i = 0;  // descriptor number of the set-up
  // The descriptors go out in batches of the set-up's own: a program may hold
  // the board's register batch open meanwhile.
  std::vector<ZUN_MULTI_REGISTER_RECORD> batch;
  auto add = [&](uint32_t offset, uint32_t value) { batch.push_back(WriteRecord(1, offset, value)); };
  auto send = [&] {
    const int s = RunRegisterBatch(batch);
    batch.clear();
    return s;
  };
  for (uint32_t l = 0; l < all.size(); ++l) {
    const auto& list = all[l];
    // The offset restarts with each chunk, while descriptor number i runs on through all lists.
    uint32_t offset = 0, m = 0;
    for (const Entry& entry : list) {
      uint64_t len = entry.length, a = entry.address;
      uint32_t limit = 4096;
      // A lone short entry is cut so that it yields at least two descriptors: 100 bytes get limit
      // 32 and become 32, 32, 32 and 4; 4096 bytes become two of 2048. Entries up to 64 bytes stay
      // whole.
      if (list.size() == 1 && len >= 65 && len <= 4096) {
        limit = 1u << (static_cast<uint32_t>(std::floor(std::log2(double(len + 1)))) - 1);
        ZUN_LOG(info, "sg_list_number is 1 sperate it from {} by length {}.", len, limit);
      }
      while (len > 0) {
        // With separate descriptors the pending records go out before every 127th descriptor, the
        // first included, and the next ones wait until the status register reads 0, for about five
        // seconds at most.
        if (sep && i % 127 == 0) {
          if (int s = send(); s != 1) return s;
          auto start = std::chrono::steady_clock::now();
          for (;;) {
            bool late = std::chrono::steady_clock::now() - start > std::chrono::milliseconds(5000);
            uint32_t st = 0;
            master_.ReadRegister(1, statusReg, &st);
            if (late) {
              ZUN_LOG(error, "ZunBoardCXPPCIe => write dsr timeout, board: {}.", name_);
              return 6;
            }
            if (st == 0) break;
          }
        }
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(len, limit));
        uint32_t at = descBase + 16 * i;
        // A descriptor is four words: offset in the chunk, address low, address high, length.
        for (auto [k, v] : {std::pair{0u, offset}, {4u, static_cast<uint32_t>(a)}, {8u, static_cast<uint32_t>(a >> 32)},
                            {12u, piece}})
          add(at + k, v);
        offset += piece;
        a += piece;
        len -= piece;
        ++i;
        ++m;
      }
    }
    // A list record is the descriptor count and the number of its first descriptor: lists of 300
    // and 200 starting at 0 give (300, 0) and (200, 300).
    add(listBase + 8 * l, m);
    add(listBase + 8 * l + 4, runningFirst);
    runningFirst += m;
    descriptorCounts_.push_back(m);
    ZUN_LOG(info, "master#{}-{} buffer#{} despt: 0x{:#x}-0x{:#x}", cxpIndex_, port_, l, m, list.size());
    if (int s = send(); s != 1) return s;
  }
  // DDR ring.
  uint64_t cs = (S / c + A - 1) / A * A;
  // The ring is addressed in units of A: a chunk of 1000 bytes with A = 64 is padded to 1024 and
  // takes u = 16.
  uint64_t u = cs / A;
  uint64_t R0 = identity_.Small() ? 0xE00000 : 0x1E00000;
  uint64_t R = sep ? (R0 / 4) * got : R0;
  // As many chunks as fit the claimed share, up to 512: a share of 15728640 units with u = 62500
  // gives 251. The test on u avoids a division by zero.
  uint32_t nr = static_cast<uint32_t>(std::min<uint64_t>(512, u ? R / u : 512));
  if (T == 0 && c != 1) nr = 1;
  uint32_t Rb = T == 0 ? 0 : (id + 1) * 0x100000;
  // The ring is written between a 1 and a 0 in this register: first every address, then their
  // number.
  if (int s = Write(Rb + 0x50, 1); s != 1) return s;
  uint64_t firstAddress = sep ? (R0 / 4) * first : 0;
  for (uint32_t k = 0; k < nr; ++k) {
    const uint32_t address = static_cast<uint32_t>(firstAddress + k * u);
    // One register takes all addresses in turn, so the order of the writes is the order of the
    // ring.
    if (int s = Write(Rb + 0x54, address); s != 1) return s;
    ZUN_LOG(info, "write ddr addr {:#x}.", address);
  }
  if (T == 0 && c != 1) ZUN_LOG(info, "write ddr len 1.");
  if (int s = Write(Rb + 0x58, nr); s != 1) return s;
  ZUN_LOG(info, "write ddr len {}.", nr);
  if (int s = Write(Rb + 0x50, 0); s != 1) return s;
  uint32_t Cb = T == 0 ? 0x220 : 0x100000 * id + 0x100080;
  // The division is exact, because the chunk search accepts only counts that divide the height.
  Write(Cb, H / c);
  ZUN_LOG(info, "ZunBoardCXPPCIe => set buffer chunk count, height: {}, chunk: {}, addr: {:#x}.", H, c, Cb);
  Write(Cb + 4, c == 1 ? 0 : 1);
  Write(Cb + 8, n);
  Write(Cb + 12, c);
  // The board gets the padded chunk size, the same one that spaces the ring addresses, not S / c.
  Write(Cb + 16, static_cast<uint32_t>(cs));
  return 1;
}

// The buffer readers hold the buffer mutex: a buffer-count change on another
// thread clears the slots under it.
int ZunBoardCXPPCIe::GetBufferView(int index, ZunBufferView* view) {
  // port_ starts out as 8, so a board that has no port yet is refused here and in the other buffer
  // calls.
  if (port_ == 8 || index < 0 || !view) return 4;
  std::lock_guard g(bufferMutex_);
  if (index >= static_cast<int>(slots_.size())) return 4;
  const Slot& s = slots_[index];
  uint8_t* p = s.Memory();
  // JPEG frames start 4096 bytes into the slot.
  const uint64_t skip = Jpeg() && p ? std::min<uint64_t>(4096, s.size) : 0;
  // A slot set by bus address has no memory to show: the view is null with size 0, yet the answer
  // is 1.
  view->data = p ? p + skip : nullptr;
  view->size = p ? s.size - skip : 0;
  // Shares ownership of library memory, so the view outlives a change of the slots. Caller memory
  // gets no keeper; its lifetime stays with the caller.
  view->keep = s.userFlag || !s.library ? nullptr : std::shared_ptr<const void>(s.library, s.library->data());
  return 1;
}

int ZunBoardCXPPCIe::GetBufferAddress(int index, void** address) {
  if (!address) return 4;
  ZunBufferView view;
  int r = GetBufferView(index, &view);
  if (r == 1) *address = view.data;
  return r;
}

// The caller keeps ownership of the memory, which must hold the slot's full size because the
// set-up hands all of it to the driver. If the set-up fails, the slot keeps the new address and
// bufferSetupValid is cleared.
int ZunBoardCXPPCIe::SetBufferAddress(int index, void* address) {
  if (port_ == 8 || index < 0 || !address) return 4;
  std::lock_guard start(startMutex_);  // no grab starts and no slot changes meanwhile
  if (index >= static_cast<int>(SlotCount())) return 4;
  if (IsGrabbing()) return 40;
  SetupLockHold hold(setBufferLock_, kLogTag);
  std::lock_guard g(bufferMutex_);
  Slot& s = slots_[index];
  s.library.reset();
  s.userFlag = true;
  s.busFlag = false;
  s.user = static_cast<uint8_t*>(address);
  int r = RunBufferSetup(hold);
  bufferSetupValid = r == 1;
  return r;
}

int ZunBoardCXPPCIe::GetBufferBusAddress(int index, CxpBusAddress* out) {
  if (port_ == 8 || index < 0 || !out) return 4;
  std::lock_guard g(bufferMutex_);
  if (index >= static_cast<int>(slots_.size())) return 4;
  *out = slots_[index].bus;
  return 1;
}

int ZunBoardCXPPCIe::SetBufferBusAddress(int index, uint32_t low, uint32_t high, uint32_t length, uint32_t fourth) {
  if (port_ == 8 || index < 0) return 4;
  std::lock_guard start(startMutex_);  // no grab starts and no slot changes meanwhile
  {
    std::lock_guard g(bufferMutex_);
    if (index >= static_cast<int>(slots_.size())) return 4;
  }
  if (IsGrabbing()) return 40;
  uint64_t address = uint64_t{high} << 32 | low;
  {
    std::lock_guard g(bufferMutex_);
    // The length must match the slot size exactly and fit 32 bits, since list entries and the bus
    // record hold 32-bit lengths.
    if (!address || length != slots_[0].size || slots_[0].size >= (1ull << 32)) return 4;
  }
  SetupLockHold hold(setBufferLock_, kLogTag);
  std::lock_guard g(bufferMutex_);
  Slot& s = slots_[index];
  s.library.reset();
  s.user = nullptr;
  s.userFlag = false;
  s.busFlag = true;
  // The set-up uses only the address; the fourth word is stored for GetBufferBusAddress to give
  // back.
  s.bus = {address, length, fourth};
  int r = RunBufferSetup(hold);
  bufferSetupValid = r == 1;
  return r;
}

int ZunBoardCXPPCIe::GetBufferBusAddress(int index, VORN_BUS_ADDRESS* out) {
  static_assert(sizeof(VORN_BUS_ADDRESS) == sizeof(CxpBusAddress));
  if (!out) return 4;
  CxpBusAddress a{};
  int s = GetBufferBusAddress(index, &a);
  // Copied only on success, so a failed call leaves the caller's record untouched.
  if (s == 1) std::memcpy(out, &a, sizeof a);
  return s;
}

int ZunBoardCXPPCIe::SetBufferBusAddress(int index, uint64_t address, uint64_t size) {
  // Checked before narrowing: 0x100001000 would otherwise be cut to 0x1000 and could pass as a
  // matching length.
  if (size >= (1ull << 32)) return 4;
  return SetBufferBusAddress(index, static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32),
                             static_cast<uint32_t>(size), 0);
}

int ZunBoardCXPPCIe::GetBufferStatus(int index, VORN_BUFFER_STATUS* out) {
  if (port_ == 8 || index < 0 || !out) return 4;
  CxpStatusArea st;
  {
    std::lock_guard b(bufferMutex_);
    if (index >= static_cast<int>(slots_.size())) return 4;
    // statusMutex_ is always taken inside bufferMutex_ in these methods; the reverse order could
    // deadlock.
    std::lock_guard g(statusMutex_);
    st = slots_[index].status;
  }
  // The plain status is the leading part of the status area, so only its own size is copied.
  std::memcpy(out, &st, sizeof *out);
  ZUN_LOG(info, "Buffer#{} Full#{} Empty#{} Transfer#{} Lines#{} Timestamp#{} Board: {}.", index, st.full, st.empty,
          st.transfer, st.lines, st.timeStamp, name_);
  return 1;
}

int ZunBoardCXPPCIe::GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* out) {
  if (port_ == 8 || index < 0 || !out) return 4;
  CxpStatusArea st;
  {
    std::lock_guard b(bufferMutex_);
    if (index >= static_cast<int>(slots_.size())) return 4;
    std::lock_guard g(statusMutex_);
    st = slots_[index].status;
  }
  std::memcpy(out, &st, sizeof *out);
  ZUN_LOG(info,
          "BufferEx#{} Full#{} Empty#{} Transfer#{} Lines#{} Timestamp#{} FrameRate#{} CompressSize#{} Board: {}.",
          index, st.full, st.empty, st.transfer, st.lines, st.timeStamp, st.frameRate, st.compressedSize, name_);
  return 1;
}

// Marks the slot empty at once but leaves the register write to the release worker; releases asked
// before it runs merge into one mask.
int ZunBoardCXPPCIe::ReleaseBuffer(int index) {
  if (port_ == 8 || index < 0) return 4;
  {
    std::lock_guard b(bufferMutex_);
    if (index >= static_cast<int>(slots_.size())) return 4;
    std::lock_guard g(statusMutex_);
    auto& st = slots_[index].status;
    st.full = 0;
    st.empty = 1;
    st.transfer = 0;
    st.lines = 0;
  }
  uint32_t mask = 0;
  // Buffer 2 with 3 chunks owns bits 6, 7 and 8, mask 0x1C0.
  for (uint32_t i = 0; i < chunkCount_; ++i) mask |= 1u << ((i + chunkCount_ * index) % 32);
  {
    std::lock_guard g(releaseMutex_);
    pendingRelease_ |= mask;
  }
  releaseCv_.notify_all();
  ZUN_LOG(info, "Release buf: {}, board: {}, buf_stat_write:{:#x}.", index, name_, mask);
  return 1;
}

// Asks for every bit whatever the buffer count, and leaves the slots' status as it is.
void ZunBoardCXPPCIe::ReleaseAllBuffers() {
  {
    std::lock_guard g(releaseMutex_);
    pendingRelease_ = 0xFFFFFFFF;
  }
  releaseCv_.notify_all();
}

int ZunBoardCXPPCIe::ResetBufferStates() {
  std::lock_guard g(bufferMutex_);
  std::lock_guard sg(statusMutex_);
  for (auto& s : slots_) {
    s.status.full = 0;
    s.status.empty = 1;
    s.status.transfer = 0;
    s.status.lines = 0;
  }
  // Slot 0 is marked as the one in transfer, the others as waiting.
  if (!slots_.empty()) slots_[0].status.transfer = 1;
  delivered_ = 0;
  dmaPosition_ = lastDescriptor_ = lastInterrupts_ = carriedValidHeight_ = 0;
  std::memset(snapshots_, 0, sizeof snapshots_);
  std::lock_guard r(releaseMutex_);
  // Releases still pending from before are dropped, so they do not reach the board after the
  // reset.
  pendingRelease_ = 0;
  return 1;
}

int ZunBoardCXPPCIe::ReleaseWriterJob() {
  std::unique_lock g(releaseMutex_);
  // There is no time limit: only a non-zero pendingRelease_ ends the wait, and the predicate
  // absorbs spurious wake-ups.
  releaseCv_.wait(g, [&] { return pendingRelease_ != 0; });
  WritePendingReleases(g);
  return 1;
}

// Enters and leaves with the lock held but drops it around the register access, so ReleaseBuffer
// does not wait for the board. Bits added meanwhile are picked up by the next round.
void ZunBoardCXPPCIe::WritePendingReleases(std::unique_lock<std::mutex>& g) {
  uint32_t mask = std::exchange(pendingRelease_, 0);
  uint32_t reg = CameraBlock() + 0xF0;
  while (mask) {
    g.unlock();
    uint32_t status = Read(reg);
    master_.WriteRegister(2, reg, mask);
    // An overlap with bits already set in the register is only logged; the write has gone out by
    // then.
    if (status & mask)
      ZUN_LOG(info, "Release buffer error, board: {}, buf_stat_read: {:#x}, buf_stat_write:{:#x}.", name_, status, mask);
    ZUN_LOG(info, "Release buffer execute, board: {}, buf_stat_read: {:#x}, buf_stat_write:{:#x}.", name_, status, mask);
    g.lock();
    mask = std::exchange(pendingRelease_, 0);
  }
}

}  // namespace zun_cxp
