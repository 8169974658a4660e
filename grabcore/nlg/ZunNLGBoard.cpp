/*
 * Talks to the driver of one board port on behalf of an open object and turns its answers into API
 * statuses. A process-wide board list, filled once under its own lock, supplies the names and the
 * device path that Open needs. Register access and batches go through Control, which refuses them
 * while the channel is closed. DMA buffers are handed over with AddBuffer and stay pending until
 * RemoveBuffer, which Close also runs, has waited for each request. The shared batch follows the
 * order Start, Add, Finish and is guarded by a lock separate from the one for buffers.
 */
#include "ZunNLGBoard.h"

#include <cstring>
#include <thread>

#include "Grabcore.h"
#include "ZunLogger.h"
#include "win32/base.h"

namespace zun_nlg {
using namespace win32;

namespace {
constexpr const char* kFile = "ZunNLGBoard";
constexpr int kAlreadyOpen = 5;  // the device layer's own answer for a second open

struct BoardList {
  std::mutex lock;
  bool enumerated = false;
  std::vector<zun_util::BoardEntry> boards;
  uint32_t count = 0;  // the family's board count
};
BoardList& List() {
  static BoardList* l = new BoardList;  // never destroyed: boards close at unload, after static destructors
  return *l;
}
std::atomic<int64_t> g_takeOverMs{500};

// Fixed defaults of the link's network record; nothing in the library reads
// them beyond the first two words the board object sets.
constexpr uint32_t kNetworkDefaults[14] = {0, 0, 0xC0A80101, 0xFFFFFF00, 0xC0A801FE, 3956, 1500, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

// Takes effect for waits already in progress too, since StartMulReadWriteReg loads the value on
// each pass.
void ZunNLGBoard::SetBatchTakeOver(std::chrono::milliseconds wait) { g_takeOverMs = wait.count(); }

void ZunNLGBoard::EnumerateOnce() {
  auto& l = List();
  std::lock_guard g(l.lock);
  if (l.enumerated) return;
  // Set before the search, so a search that finds no board is not repeated: the list stays as it
  // is for the life of the process.
  l.enumerated = true;
  zun_util::PCIeDev::EnumerateDevices(l.boards, kNlgInterfaceGuid);
}

int ZunNLGBoard::GetBoardCount(uint32_t* count) {
  // Has to come before the lock below: EnumerateOnce takes the same non-recursive mutex and would
  // deadlock under it.
  EnumerateOnce();
  auto& l = List();
  std::lock_guard g(l.lock);
  l.count = static_cast<uint32_t>(l.boards.size());
  if (count) *count = l.count;
  return VORN_STATUS_SUCCESS;
}

// A name that does not fit answers "buffer too small" with the size needed.
int ZunNLGBoard::GetBoardName(uint32_t index, char* text, uint32_t* size) {
  EnumerateOnce();
  auto& l = List();
  std::lock_guard g(l.lock);
  if (!size || index >= l.boards.size()) return VORN_STATUS_INVALID_ARGUMENT;
  const std::string& name = l.boards[index].name;
  // The terminating zero needs room as well: a 4-character name with *size 4 is refused and *size
  // becomes 5. This test precedes the one for a null text, so a caller can pass null with *size 0
  // to ask for the size.
  if (name.size() >= *size) {
    *size = static_cast<uint32_t>(name.size() + 1);
    return VORN_STATUS_BUFFER_TOO_SMALL;
  }
  if (!text) return VORN_STATUS_INVALID_ARGUMENT;
  std::memcpy(text, name.c_str(), name.size() + 1);
  *size = static_cast<uint32_t>(name.size() + 1);
  return VORN_STATUS_SUCCESS;
}

// Open does not enumerate by itself; it relies on this constructor having filled the board list.
ZunNLGBoard::ZunNLGBoard() {
  std::memcpy(network_, kNetworkDefaults, sizeof network_);
  EnumerateOnce();
}

ZunNLGBoard::~ZunNLGBoard() { Close(); }

// Logs a failure and hands the status back unchanged, so callers can wrap it in their return. The
// system error is read only for VORN_STATUS_FAILURE, the status used when a system or device call
// failed.
int ZunNLGBoard::CheckError(int status, int line) {
  if (status == VORN_STATUS_SUCCESS) return status;
  if (status == VORN_STATUS_FAILURE) zunlog::Log(zunlog::Level::error, kFile, line, "Sys error:{}.", GetLastError());
  zunlog::Log(zunlog::Level::error, kFile, line, "ZunNLGBoard => Check Error:0x{:#x}, index: {} port: {}.", status,
              boardIndex_, port_);
  return status;
}

// Maps the device layer's 0 to success and any other answer to VORN_STATUS_FAILURE. The caller
// passes its own line so that the log points at the request and not at this helper.
int ZunNLGBoard::Control(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize, int line) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, line);
  return CheckError(device_.IoControl(code, in, inSize, out, outSize, nullptr) == 0 ? VORN_STATUS_SUCCESS
                                                                                   : VORN_STATUS_FAILURE,
                    line);
}

// Opens the port's stream channel, creates eight events and registers each with the driver, then
// reads the protocol version. A failure after the channel is open undoes everything through Close,
// so the same object can be opened again.
int ZunNLGBoard::Open(uint32_t boardIndex, uint32_t port) {
  std::string path;
  {
    auto& l = List();
    std::lock_guard g(l.lock);
    if (boardIndex >= l.boards.size() || port >= 4) return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
    // Copied so that the list lock is released before the device is opened.
    path = l.boards[boardIndex].path;
  }
  {
    std::lock_guard g(bufferLock_);
    if (open_) return CheckError(kAlreadyOpen, __LINE__);
    if (device_.Open(path + "\\stream_port_" + std::to_string(port)) != 0) return CheckError(VORN_STATUS_FAILURE, __LINE__);
    // Set before the events exist, because Close does nothing while open_ is false and the failure
    // paths below depend on it to clean up.
    open_ = true;
  }
  boardIndex_ = boardIndex;
  port_ = port;
  for (int i = 0; i < 8; ++i) {
    std::string name = "ZunKWBoard_" + std::to_string(boardIndex) + "_Event_" + std::to_string(i);
    // Auto-reset and initially not signalled: one signal releases one waiter.
    events_[i] = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    if (!events_[i]) {
      Close();
      return CheckError(VORN_STATUS_FAILURE, __LINE__);
    }
    // The record carries the event's index and its handle in 32 bits; Windows handles have only 32
    // significant bits, so the cast keeps the value usable.
    uint32_t reg[2] = {static_cast<uint32_t>(i), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(events_[i]))};
    // A refused registration is tried up to 1000 times, yielding the processor in between, before
    // the open fails.
    for (int attempt = 1;; ++attempt) {
      if (device_.IoControl(IOCTL_ZUNPCIE_REGISTER_KERNEL_EVENT, reg, sizeof reg, nullptr, 0, nullptr) == 0) break;
      ZLOG_WARN(kFile, "Register kernal event fail, {}, {}, board: {}.", i, reg[1], boardIndex);
      if (attempt >= 1000) {
        // Saved first, since the calls inside Close can replace the thread's last error.
        DWORD e = GetLastError();
        Close();
        ZLOG_ERROR(kFile, "Register kernal event fail {}, index: {}.", e, boardIndex);
        return CheckError(VORN_STATUS_FAILURE, __LINE__);
      }
      std::this_thread::yield();
    }
  }
  uint32_t version = 0;
  // Needs open_ to be set already. The status is not checked, so a failed read does not fail the
  // open.
  ReadRegister(2, 0xD8, &version);
  protocolVersion_ = version;
  ZLOG_INFO(kFile, "ZunNLGBoard => Open success, protocol version: 0x{:#x}.", version);
  return VORN_STATUS_SUCCESS;
}

// Harmless on a closed object, so the destructor and the failure paths of Open can call it freely.
// RemoveBuffer comes first because it still needs the open channel, and it takes bufferLock_
// again, which works only because that mutex is recursive.
int ZunNLGBoard::Close() {
  std::lock_guard g(bufferLock_);
  if (!open_) return VORN_STATUS_SUCCESS;
  RemoveBuffer();
  for (auto& e : events_) {
    if (e) CloseHandle(e);
    e = nullptr;
  }
  device_.Close();
  open_ = false;
  return VORN_STATUS_SUCCESS;
}

int ZunNLGBoard::ReadRegister(uint16_t bar, uint32_t offset, uint32_t* value) {
  if (!value) return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  ZUN_REGISTER_ACCESS request{2, bar, offset, 0};
  if (int s = Control(IOCTL_ZUNPCIE_READ_REGISTER, &request, sizeof request, value, 4, __LINE__); s != 1) return s;
  // Suspicious values are only logged; the read still succeeds and the caller gets the value.
  // Offsets whose low byte is 0xF0 or 0x9C, such as 0x1000F0, may read as all ones without a
  // warning.
  if (*value == 0xFFFFFFFF && (offset & 0xFF) != 0xF0 && (offset & 0xFF) != 0x9C)
    ZLOG_WARN(kFile, "Read register is all 1, bar: {}, offset: {}.", bar, offset);
  if (*value == 0x04030201) ZLOG_WARN(kFile, "Read invalid register value 0x4030201, bar: {}, offset: {}..", bar, offset);
  return VORN_STATUS_SUCCESS;
}

int ZunNLGBoard::WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) {
  ZUN_REGISTER_ACCESS request{2, bar, offset, value};
  return Control(IOCTL_ZUNPCIE_WRITE_REGISTER, &request, sizeof request, nullptr, 0, __LINE__);
}

int ZunNLGBoard::AddBuffer(void* address, uint32_t size) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  // The driver keeps the address of this record while the request is pending. Held through a
  // pointer, it stays put when pending_ grows.
  auto ov = std::make_shared<OVERLAPPED>();
  ov->hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (device_.IoControl(IOCTL_ZUNPCIE_ADD_BUFFER, nullptr, 0, address, size, ov.get()) != 0) {
    CloseHandle(ov->hEvent);
    return CheckError(VORN_STATUS_FAILURE, __LINE__);
  }
  std::lock_guard g(bufferLock_);
  pending_.push_back(std::move(ov));
  return VORN_STATUS_SUCCESS;
}

// The records of the requests are dropped only once the driver has completed
// them: the driver writes into a record until then.
int ZunNLGBoard::RemoveBuffer(uint32_t) {
  uint32_t all = 0xFFFFFFFF;
  // If the driver refuses, the records stay in pending_, as its requests may still be running.
  if (int s = Control(IOCTL_ZUNPCIE_REMOVE_BUFFER, &all, 4, nullptr, 0, __LINE__); s != 1) return s;
  std::vector<std::shared_ptr<OVERLAPPED>> done;
  {
    std::lock_guard g(bufferLock_);
    // Taken out under the lock, so a request added meanwhile goes into the fresh list and is not
    // waited for here.
    done.swap(pending_);
  }
  for (auto& ov : done) {
    DWORD n = 0;
    // The wait must precede closing the event, which belongs to the request.
    device_.WaitForRequest(ov.get(), &n);
    CloseHandle(ov->hEvent);
  }
  return VORN_STATUS_SUCCESS;
}

size_t ZunNLGBoard::PendingRequests() {
  std::lock_guard g(bufferLock_);
  return pending_.size();
}

int ZunNLGBoard::GetBufferPhysicalAddress(uint32_t index, ZUN_BUFFER_PHYSICAL_ADDRESS_LIST* list) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  if (!list) return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  // The same structure is input and output: the index selects the buffer and the driver fills in
  // the rest.
  list->index = index;
  list->count = 0;
  return Control(IOCTL_ZUNPCIE_GET_BUFFER_PHYSICAL_ADDRESS, list, sizeof *list, list, sizeof *list, __LINE__);
}

// The camera id of a 10-GigE Vision link is its port.
int ZunNLGBoard::GetCameraId(uint32_t* id) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  if (!id) return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  *id = port_;
  return VORN_STATUS_SUCCESS;
}

int ZunNLGBoard::SetCameraId(uint32_t id) {
  // Goes to the driver only; GetCameraId keeps answering with the port.
  return Control(IOCTL_ZUNPCIE_SET_CAMERA_ID, &id, 4, nullptr, 0, __LINE__);
}

int ZunNLGBoard::GetPCIeLinkState(uint32_t* state) {
  if (!state) return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  return Control(IOCTL_ZUNPCIE_GET_PCIE_LINK_STATE, nullptr, 0, state, 4, __LINE__);
}

// A batch left running by another thread for longer than the take-over time
// is taken over: its records are dropped.
int ZunNLGBoard::StartMulReadWriteReg(uint32_t expected) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  auto start = std::chrono::steady_clock::now();
  std::unique_lock g(batchLock_);
  while (batchRunning_) {
    // With the default of 500 ms, a batch still running after about 50 sleeps of 10 ms is taken
    // over. The wait also applies when the same thread starts twice without finishing.
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(g_takeOverMs.load())) {
      ZLOG_WARN(kFile, "mMulReadWriteReg has started. Restart it.");
      break;
    }
    // Released during the sleep so that the thread owning the batch can add to it and finish it.
    g.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g.lock();
  }
  batchRunning_ = true;
  batch_.clear();
  // Only a hint for the allocation; more records than expected may be added.
  batch_.reserve(expected);
  return VORN_STATUS_SUCCESS;
}

int ZunNLGBoard::AddMulReadReg(uint32_t offset) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  std::lock_guard g(batchLock_);
  if (!batchRunning_) {
    ZLOG_WARN(kFile, "mMulReadWriteReg is not started.");
    return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  }
  batch_.push_back(ReadRecord(offset));
  return VORN_STATUS_SUCCESS;
}

int ZunNLGBoard::AddMulWriteReg(uint16_t bar, uint32_t offset, uint32_t value) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  std::lock_guard g(batchLock_);
  if (!batchRunning_) {
    ZLOG_WARN(kFile, "ZunKWBBoardMoudle => mMulReadWriteReg is not started.");
    return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  }
  batch_.push_back(WriteRecord(bar, offset, value));
  return VORN_STATUS_SUCCESS;
}

int ZunNLGBoard::FinishMulReadWriteReg(std::vector<ZUN_MULTI_REGISTER_RECORD>* records) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  std::lock_guard g(batchLock_);
  if (!batchRunning_) {
    ZLOG_WARN(kFile, "ZunKWBBoardMoudle => mMulReadWriteReg is not started.");
    return CheckError(VORN_STATUS_INVALID_ARGUMENT, __LINE__);
  }
  // Cleared before the run, so a failed batch is over as well and the next start need not wait.
  // The lock is held until the records are copied, which keeps a new start from clearing them.
  batchRunning_ = false;
  const int s = RunBatch(batch_, __LINE__);
  if (records) *records = batch_;
  return s;
}

int ZunNLGBoard::ReadRegisterBatch(const std::vector<uint32_t>& offsets,
                                   std::vector<ZUN_MULTI_REGISTER_RECORD>* records) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  // Reached only on an open board; on a closed one the caller's records keep their old content.
  // The pointer must not be null.
  records->clear();
  for (uint32_t o : offsets) records->push_back(ReadRecord(o));
  return RunBatch(*records, __LINE__);
}

int ZunNLGBoard::RunOwnBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records) {
  if (!open_) return CheckError(VORN_STATUS_INVALID_HANDLE, __LINE__);
  return RunBatch(records, __LINE__);
}

int ZunNLGBoard::RunBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records, int line) {
  // An empty batch succeeds without a device call.
  if (records.empty()) return VORN_STATUS_SUCCESS;
  const uint32_t bytes = static_cast<uint32_t>(records.size() * sizeof(ZUN_MULTI_REGISTER_RECORD));
  // One array serves as input and output, so values read land in the records that asked for them.
  return Control(IOCTL_ZUNPCIE_MULTI_REGISTER_ACCESS, records.data(), bytes, records.data(), bytes, line);
}

}  // namespace zun_nlg
