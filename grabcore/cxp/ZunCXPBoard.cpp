/*
 * Opens one channel of a board by its device path and turns register, buffer and camera requests
 * into driver control calls, reporting failures as kDev codes. Boards come from a process-wide
 * list that is filled on demand under ListLock. Open copies one entry, opens the channel file,
 * restarts the device if its state register reads all ones, and registers eight events with the
 * driver. Calls that reach the driver need the handle from Open, and Close takes the buffers back
 * while that handle still works. Separate locks guard opening, the pending buffers and the shared
 * batch.
 */
#include "ZunCXPBoard.h"

#include <cstring>

#include "cxp_log.h"
#include "PCIeDev.h"

namespace zun_cxp {
using namespace win32;

namespace {
constexpr const char* kLogTag = "ZunCXPBoard";
struct BoardList {
  std::recursive_mutex lock;
  bool enumerated = false;
  std::vector<zun_util::BoardEntry> boards;
};
BoardList& List() {
  static BoardList* l = new BoardList;  // never destroyed: boards close at unload, after static destructors
  return *l;
}
// Shared by all boards, and atomic because StartMulReadWriteReg reads it again on each polling
// pass while SetBatchWait may change it.
std::atomic<int64_t> g_batchWaitMs{500};

// Restarts the device of a board that lost its configuration, with the log
// line of each failing step.
int ReConfigure(uint32_t member, uint32_t boardIndex, bool* reboot) {
  using zun_util::RestartStep;
  RestartStep step = RestartStep::none;
  uint32_t error = 0;
  // The step only picks the log line; r alone decides the result. A needed reboot is passed out
  // and logged, and does not count as a failure.
  const int r = zun_util::RestartDevice(kCxpInterfaceGuid, member, reboot, &step, &error);
  switch (step) {
    case RestartStep::deviceClass: ZUN_LOG(error, "ZunCXPBoard => fail to setup dev class, err: {}.", error); break;
    case RestartStep::deviceInfo: ZUN_LOG(error, "ZunCXPBoard => fail to enum device info, err: {}.", error); break;
    case RestartStep::installParams:
      ZUN_LOG(error, "ZunCXPBoard => fail to set class install params, err: {}.", error);
      break;
    case RestartStep::propertyChange:
      ZUN_LOG(error, "ZunCXPBoard => fail to change dev property, err: {}.", error);
      break;
    case RestartStep::none: break;
  }
  if (r != 0) return r;
  ZUN_LOG(info, "Internal: ReConfigure board index:{} need reboot:{}.", boardIndex, *reboot);
  ZUN_LOG(info, "reconfigure dev: {} successful.", boardIndex);
  return 0;
}
}  // namespace

std::recursive_mutex& ZunCXPBoard::ListLock() { return List().lock; }

void ZunCXPBoard::SetBatchWait(std::chrono::milliseconds wait) { g_batchWaitMs = wait.count(); }

void ZunCXPBoard::EnumerateDevices() {
  auto& l = List();
  if (l.enumerated) return;
  // Set before the scan, so a scan that finds no board is not repeated on each call, only after
  // ResetEnumeration.
  l.enumerated = true;
  zun_util::PCIeDev::EnumerateDevices(l.boards, kCxpInterfaceGuid);
}

void ZunCXPBoard::ResetEnumeration() {
  std::lock_guard g(ListLock());
  List().enumerated = false;
}

// Does not enumerate by itself: before the first EnumerateDevices the count is 0.
uint32_t ZunCXPBoard::BoardCount() { return static_cast<uint32_t>(List().boards.size()); }

// The caller keeps ListLock for the whole call. The probe's Open takes the same lock again on this
// thread, which works only because the mutex is recursive.
int ZunCXPBoard::GetBoardName(uint32_t index, char* text, uint32_t* size) {
  EnumerateDevices();
  auto& l = List();
  if (index >= l.boards.size() || !size) return kDevInvalidArgument;
  std::string name = l.boards[index].name;
  // The size must cover the terminating zero: a name of 10 characters with *size 10 is refused and
  // *size becomes 11. This check comes before the one on text, so a null text with size 0 serves
  // to ask for the size.
  if (*size <= name.size()) {
    *size = static_cast<uint32_t>(name.size() + 1);
    return kDevBufferTooSmall;
  }
  if (!text) return kDevInvalidArgument;
  {
    // A short-lived control channel on port 0, closed by its destructor at the end of this block.
    // If it cannot be opened, for instance because the port is in use, the listed name is returned
    // unchanged.
    ZunCXPBoard probe;
    if (probe.Open(index, 0, true) == kDevOk) {
      uint32_t top = probe.ProtocolVersion() >> 24;
      auto at = name.find("CXP");
      // Three characters replace three, so the size checked above still holds. A version of
      // 0xC1000000 has the top byte 0xC1 and gets the new name; 0xB1000000 does not.
      if ((top == 0xC0 || top == 0xC1) && at != std::string::npos) name.replace(at, 3, "SFP");
    }
  }
  std::memcpy(text, name.c_str(), name.size() + 1);
  return kDevOk;
}

ZunCXPBoard::~ZunCXPBoard() { Close(); }

int ZunCXPBoard::OpenFile(const std::string& name) {
  // Share mode 0 refuses a second open of the same channel file while this one lasts. The
  // overlapped flag lets AddBuffer leave its requests pending.
  handle_ = CreateFileA(name.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    ZUN_LOG(error, "CreateFile fail {}.", GetLastError());
    return kDevSystemCall;
  }
  return kDevOk;
}

// Works in three stages: copy the list entry, open the file and events under openLock_, then read
// the version with that lock released. On a failed event it undoes everything through Close.
int ZunCXPBoard::Open(uint32_t boardIndex, uint32_t port, bool control) {
  zun_util::BoardEntry board;
  {
    std::lock_guard g(ListLock());
    EnumerateDevices();
    auto& l = List();
    if (boardIndex >= l.boards.size() || port >= 8) return kDevInvalidArgument;
    // Copied, so ListLock is not held during the slow open and a possible device restart.
    board = l.boards[boardIndex];
  }
  bool failed = false;
  {
    std::lock_guard g(openLock_);
    if (handle_ != INVALID_HANDLE_VALUE) return kDevAlreadyOpen;
    devicePath_ = board.path.substr(0, 260);
    std::string name = devicePath_ + (control ? "\\control_port_" : "\\stream_port_") + std::to_string(port);
    if (int r = OpenFile(name)) return r;
    // Starts at 0 so that a read that fails without writing it is not taken for a lost
    // configuration.
    uint32_t state = 0;
    ReadRegister(2, 0xD8, &state);
    if (state == 0xFFFFFFFF) {
      // The board lost its configuration: restart the device and open again.
      CloseHandle(handle_);
      // Reset at once, so that a failing restart or reopen leaves the object closed and no later
      // Close touches the old handle.
      handle_ = INVALID_HANDLE_VALUE;
      bool reboot = false;
      if (int r = ReConfigure(board.member, boardIndex, &reboot)) {
        ZUN_LOG(error, "ZunCXPBoard => fail to change state: {}.", r);
        return r;
      }
      if (int r = OpenFile(name)) return r;
    }
    for (int i = 0; i < 8 && !failed; ++i) {
      std::string eventName = "ZunCXP_Board_" + std::to_string(boardIndex) + "_Port_" + std::to_string(port) +
                              "_Event_" + std::to_string(i);
      // Auto-reset and initially unsignalled: each signal releases one waiter. Board, port and
      // index make up the name, so the channels of one board get different events.
      events_[i] = CreateEventA(nullptr, FALSE, FALSE, eventName.c_str());
      if (!events_[i]) {
        failed = true;
        break;
      }
      // The driver takes the event as a 32-bit value. Windows handles have only 32 significant
      // bits, so the cast loses nothing.
      uint32_t reg[2] = {static_cast<uint32_t>(i), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(events_[i]))};
      for (int attempts = 1; IoControl(IOCTL_ZUNPCIE_REGISTER_KERNEL_EVENT, reg, sizeof reg, nullptr, 0) != kDevOk;
           ++attempts) {
        ZUN_LOG(error, "Register kernal event fail, {}, {}, board: {}.", i, reg[1], boardIndex);
        // Only ERROR_INVALID_HANDLE is worth another try. With one millisecond between tries, the
        // thousandth failure ends the loop after 999 sleeps, roughly a second or more.
        if (GetLastError() != ERROR_INVALID_HANDLE || attempts >= 1000) {
          ZUN_LOG(error, "Register kernal event fail {}, index: {}.", GetLastError(), boardIndex);
          failed = true;
          break;
        }
        Sleep(1);
      }
    }
  }
  if (failed) {
    // Called only after openLock_ is released: Close locks it too, and a std::mutex must not be
    // locked twice by one thread.
    Close();
    return kDevSystemCall;
  }
  uint32_t version = 0;
  // Read again because the first value may predate a restart of the device.
  ReadRegister(2, 0xD8, &version);
  protocolVersion_ = version;
  uint32_t t = (version >> 12) & 0xF;
  // Bits 12 to 15 give the type, with two values remapped: 0x8000 gives 8 and becomes 1, 0xA000
  // gives 10 and becomes 7, while 0x3000 stays 3.
  firmwareType_ = t == 8 ? 1 : t == 10 ? 7 : t;
  port_ = port;
  boardIndex_ = boardIndex;
  ZUN_LOG(info, "ZunCXPBoard => Open success, protocol version: {:#x}.", version);
  return kDevOk;
}

// Closing twice, or without an open, is harmless and returns kDevOk, which the destructor relies
// on.
int ZunCXPBoard::Close() {
  std::lock_guard g(openLock_);
  if (handle_ == INVALID_HANDLE_VALUE) return kDevOk;
  // Must come before the handle is closed, since both the remove request and the waits for pending
  // requests go through it.
  RemoveBuffer();
  for (auto& e : events_) {
    if (e) CloseHandle(e);
    e = nullptr;
  }
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  return kDevOk;
}

// Reduces the system result to two codes; the cause stays in GetLastError, which callers must read
// before making another system call.
int ZunCXPBoard::IoControl(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize) {
  DWORD returned = 0;
  return DeviceIoControl(handle_, code, in, inSize, out, outSize, &returned, nullptr) ? kDevOk : kDevSystemCall;
}

int ZunCXPBoard::ReadRegister(uint16_t bar, uint32_t offset, uint32_t* value) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  if (!value) return kDevInvalidArgument;
  ZUN_REGISTER_ACCESS request{2, bar, offset, 0};
  if (IoControl(IOCTL_ZUNPCIE_READ_REGISTER, &request, sizeof request, value, 4) != kDevOk) {
    ZUN_LOG(error, "ZunCXPBoard => fail to read register, bar: {}, offset: {:#x}, err: {}, board: {}.", bar, offset,
            GetLastError(), boardIndex_);
    return kDevSystemCall;
  }
  // All ones is what a PCIe read returns when the device does not answer. It is only warned about
  // and still returned as kDevOk, so callers such as Open judge the value themselves. Offsets
  // ending in 0xF0 are exempt: 0x1F0 stays quiet, 0x1D8 warns.
  if (*value == 0xFFFFFFFF && (offset & 0xFF) != 0xF0)
    ZUN_LOG(warn, "Read register is all 1, bar: {}, offset: {:#x}.", bar, offset);
  if (*value == 0x04030201) ZUN_LOG(warn, "Read invalid register value 0x4030201, bar: {}, offset: {:#x}.", bar, offset);
  return kDevOk;
}

int ZunCXPBoard::WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  ZUN_REGISTER_ACCESS request{2, bar, offset, value};
  if (IoControl(IOCTL_ZUNPCIE_WRITE_REGISTER, &request, sizeof request, nullptr, 0) != kDevOk) {
    ZUN_LOG(error, "ZunCXPBoard => fail to write register, bar: {}, offset: {:#x}, err: {}, board: {}.", bar, offset,
            GetLastError(), boardIndex_);
    return kDevSystemCall;
  }
  return kDevOk;
}

// The memory is handed over as the output buffer of a request that may stay pending, so the caller
// must keep it valid until RemoveBuffer has returned kDevOk.
int ZunCXPBoard::AddBuffer(void* address, uint32_t size) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  // On the heap because the system writes to the OVERLAPPED when the request ends, long after this
  // function has returned.
  auto ov = std::make_shared<OVERLAPPED>();
  ov->hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD returned = 0;
  // Finished at once: nothing is left to wait for, so the request never enters pending_.
  if (DeviceIoControl(handle_, IOCTL_ZUNPCIE_ADD_BUFFER, nullptr, 0, address, size, &returned, ov.get())) {
    CloseHandle(ov->hEvent);
    return kDevOk;
  }
  if (GetLastError() == ERROR_IO_PENDING) {
    // Asks without waiting. ERROR_IO_INCOMPLETE means the driver still holds the buffer, and only
    // then is the request kept for RemoveBuffer.
    GetOverlappedResult(handle_, ov.get(), &returned, FALSE);
    if (GetLastError() == ERROR_IO_INCOMPLETE) {
      std::lock_guard g(pendingLock_);
      SetLastError(0);
      pending_.push_back(ov);
      return kDevOk;
    }
  }
  ZUN_LOG(error, "Add buffer fail, errorno {}, buffer:{}, size:{}.", GetLastError(), address, size);
  CloseHandle(ov->hEvent);
  return kDevSystemCall;
}

// Ends all requests together. If the driver refuses, pending_ stays as it was, so the call can be
// repeated.
int ZunCXPBoard::RemoveBuffer() {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  uint32_t all = 0xFFFFFFFF;
  if (IoControl(IOCTL_ZUNPCIE_REMOVE_BUFFER, &all, 4, nullptr, 0) != kDevOk) {
    ZUN_LOG(error, "{} IOControl error, errorno {}.", "ZunCXPBoard::RemoveBuffer", GetLastError());
    return kDevSystemCall;
  }
  std::lock_guard g(pendingLock_);
  for (auto& ov : pending_) {
    DWORD n = 0;
    // Waits until the system is done with this OVERLAPPED; freeing it earlier would let a late
    // completion write into released memory.
    GetOverlappedResult(handle_, ov.get(), &n, TRUE);
    CloseHandle(ov->hEvent);
  }
  pending_.clear();
  return kDevOk;
}

// The list is both request and answer and takes 0x5A0014 bytes, close to 6 MB, so callers should
// allocate it on the heap rather than the stack.
int ZunCXPBoard::GetBufferPhysicalAddress(uint32_t index, ZUN_BUFFER_PHYSICAL_ADDRESS_LIST* list) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  if (!list) return kDevInvalidArgument;
  list->index = index;
  list->count = 0;
  if (IoControl(IOCTL_ZUNPCIE_GET_BUFFER_PHYSICAL_ADDRESS, list, sizeof *list, list, sizeof *list) != kDevOk) {
    ZUN_LOG(error, "GetBufferPhysicalAddress fail, errorno {}, index:{}.", GetLastError(), index);
    return kDevSystemCall;
  }
  return kDevOk;
}

namespace {
template <class F>
int Single(const char* what, F call) {
  if (call()) return kDevOk;
  ZUN_LOG(error, "{} IOControl error, errorno {}.", what, GetLastError());
  return kDevSystemCall;
}
}  // namespace

int ZunCXPBoard::GetPCIeLinkState(uint32_t* state) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  if (!state) return kDevInvalidArgument;
  return Single("ZunCXPBoard::GetPCIeLinkState",
                [&] { return IoControl(IOCTL_ZUNPCIE_GET_PCIE_LINK_STATE, nullptr, 0, state, 4) == kDevOk; });
}

int ZunCXPBoard::GetCameraId(uint32_t* id) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  if (!id) return kDevInvalidArgument;
  return Single("ZunCXPBoard::GetCameraId",
                [&] { return IoControl(IOCTL_ZUNPCIE_GET_CAMERA_ID, nullptr, 0, id, 4) == kDevOk; });
}

int ZunCXPBoard::SetCameraId(uint32_t id) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  return Single("ZunCXPBoard::SetCameraId",
                [&] { return IoControl(IOCTL_ZUNPCIE_SET_CAMERA_ID, &id, 4, nullptr, 0) == kDevOk; });
}

// One batch per channel, shared by every thread: a batch still running after
// the take-over time (a caller that never finished it) is restarted, and its
// records are dropped.
int ZunCXPBoard::StartMulReadWriteReg(uint32_t expected) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  // Taken before the lock, so time spent waiting for the mutex counts towards the take-over time
  // too.
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock g(batchLock_);
  while (batchRunning_) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(g_batchWaitMs.load())) {
      ZUN_LOG(warn, "ZunCXPBoardMoudle => mMulReadWriteReg has started. Restart it.");
      break;
    }
    // Released while sleeping; otherwise the thread that owns the batch could neither add to it
    // nor finish it.
    g.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g.lock();
  }
  batchRunning_ = true;
  batch_.clear();
  // Only a size hint: more records than expected may be added.
  batch_.reserve(expected);
  return kDevOk;
}

int ZunCXPBoard::AddMulReadReg(uint32_t offset) { return AddBatchRecord(ReadRecord(offset)); }

// A write is queued as a write whatever its bar: no bar value stands for a read.
int ZunCXPBoard::AddMulWriteReg(uint16_t bar, uint32_t offset, uint32_t value) {
  return AddBatchRecord(WriteRecord(bar, offset, value));
}

// Records keep the order in which they are added, so a caller finds each result by its position.
int ZunCXPBoard::AddBatchRecord(const ZUN_MULTI_REGISTER_RECORD& record) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  std::lock_guard g(batchLock_);
  if (!batchRunning_) {
    ZUN_LOG(error, "ZunCXPBoardMoudle => mMulReadWriteReg is not started.");
    return kDevInvalidArgument;
  }
  batch_.push_back(record);
  return kDevOk;
}

int ZunCXPBoard::FinishMulReadWriteReg(std::vector<ZUN_MULTI_REGISTER_RECORD>* records) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  std::lock_guard g(batchLock_);
  if (!batchRunning_) {
    ZUN_LOG(error, "ZunCXPBoardMoudle => mMulReadWriteReg is not started.");
    return kDevInvalidArgument;
  }
  // Cleared whatever the outcome, so a failed batch does not block the next one. The lock is held
  // through the device call, so no thread can start a new batch in the middle.
  batchRunning_ = false;
  int r = RunBatch(batch_, "ZunCXPBoard::FinishMulReadWriteReg");
  // The caller's old contents land in batch_, where the next start clears them. The swap also
  // happens after a failure, so check the result before using the values.
  if (records) records->swap(batch_);
  return r;
}

// Result i belongs to offsets[i]. Earlier contents of records are dropped, and the pointer must
// not be null.
int ZunCXPBoard::ReadRegisterBatch(const std::vector<uint32_t>& offsets,
                                   std::vector<ZUN_MULTI_REGISTER_RECORD>* records) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  records->clear();
  for (uint32_t o : offsets) records->push_back(ReadRecord(o));
  return RunBatch(*records, "ZunCXPBoard::ReadRegisterBatch");
}

int ZunCXPBoard::RunOwnBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records) {
  if (handle_ == INVALID_HANDLE_VALUE) return kDevNotOpen;
  return RunBatch(records, "ZunCXPBoard::RunOwnBatch");
}

// The same array is input and output, so answers replace the records in place. Three records make
// 36 bytes each way; an empty batch succeeds without a device call.
int ZunCXPBoard::RunBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records, const char* caller) {
  if (records.empty()) return kDevOk;
  uint32_t bytes = static_cast<uint32_t>(records.size() * sizeof(ZUN_MULTI_REGISTER_RECORD));
  if (IoControl(IOCTL_ZUNPCIE_MULTI_REGISTER_ACCESS, records.data(), bytes, records.data(), bytes) != kDevOk) {
    ZUN_LOG(error, "{} IOControl error, errorno {}.", caller, GetLastError());
    return kDevSystemCall;
  }
  return kDevOk;
}

void MergeAddressLists(const std::vector<const ZUN_BUFFER_PHYSICAL_ADDRESS_LIST*>& lists,
                       ZUN_BUFFER_PHYSICAL_ADDRESS_LIST& out) {
  std::memset(&out, 0, sizeof out);
  uint32_t c = 0;
  for (auto* l : lists) {
    // Lists are taken whole or not at all, and the first that does not fit ends the merge. With
    // counts 300000, 200000 and 10 the limit of 491520 stops at the second, and the third is not
    // tried.
    if (c + l->count > kMaxMergedSegments) break;
    std::memcpy(&out.length[c], l->length, sizeof(uint32_t) * l->count);
    std::memcpy(&out.address[c], l->address, sizeof(uint64_t) * l->count);
    c += l->count;
  }
  out.count = c;
}

// Cuts the source at running byte totals, so bounds must not decrease. Segments of 4096 and 4096
// bytes with bounds 6000 and 8192 give a first list of 4096 and 1904 bytes, and a second with the
// remaining 2192 bytes, starting 1904 into the second segment.
void SplitAddressList(const ZUN_BUFFER_PHYSICAL_ADDRESS_LIST& source, const std::vector<uint64_t>& bounds,
                      std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>& out) {
  out.resize(bounds.size());
  // t counts the bytes handed out, j is the current source segment and o the offset inside it.
  // They carry over from list to list, so each continues where the last one ended.
  uint64_t t = 0, o = 0;
  uint32_t j = 0;
  for (size_t k = 0; k < bounds.size(); ++k) {
    // Lists already in out are reused, which saves allocating several megabytes on repeated calls.
    if (!out[k]) out[k] = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
    auto& l = *out[k];
    l.index = 0;
    l.count = 0;
    // A boundary beyond the source's total length ends the list where the
    // source ends.
    while (t != bounds[k] && j < source.count && l.count < kMaxAddressSegments) {
      // The piece ends at whichever comes first, the end of the segment or the boundary.
      uint64_t piece = std::min<uint64_t>(source.length[j] - o, bounds[k] - t);
      l.length[l.count] = static_cast<uint32_t>(piece);
      l.address[l.count] = source.address[j] + o;
      ++l.count;
      t += piece;
      o += piece;
      if (o == source.length[j]) ++j, o = 0;
    }
  }
}

}  // namespace zun_cxp
