// User-mode side of one channel of a CoaXPress board: enumeration and names,
// the channel file with its eight named kernel events, single and batched
// register access, DMA buffer hand-over and bus address lists, PCIe link
// state and camera ids. Results are the small device codes below.
#pragma once

#include "drivers/pcie_abi.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/file.h"

namespace zun_cxp {

enum ZunCXPDeviceResult : int {
  kDevOk = 0,
  kDevInvalidArgument = 1,
  kDevBufferTooSmall = 2,
  kDevSystemCall = 3,
  kDevNoMemory = 4,
  kDevNotOpen = 5,
  kDevAlreadyOpen = 6,
  kDevTimeout = 7,  // the board did not answer in time (a poll gave up)
};


#pragma pack(push, 1)
struct ZUN_REGISTER_ACCESS {
  uint16_t kind;
  uint16_t bar;
  uint32_t offset;
  uint32_t value;
};
struct ZUN_MULTI_REGISTER_RECORD {
  uint16_t kind;  // 0x0002 read, 0x0012 write
  uint16_t bar;
  uint32_t offset;
  uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(ZUN_REGISTER_ACCESS) == 12);
static_assert(sizeof(ZUN_MULTI_REGISTER_RECORD) == 12);
// A batch read (always of bar 2) and a batch write.
inline ZUN_MULTI_REGISTER_RECORD ReadRecord(uint32_t offset) { return {0x0002, 2, offset, 0}; }
inline ZUN_MULTI_REGISTER_RECORD WriteRecord(uint16_t bar, uint32_t offset, uint32_t value) {
  return {0x0012, bar, offset, value};
}

inline constexpr uint32_t kMaxAddressSegments = 491521;
inline constexpr uint32_t kMaxMergedSegments = 0x78000;

#pragma pack(push, 4)
struct ZUN_BUFFER_PHYSICAL_ADDRESS_LIST {
  uint32_t index;
  uint32_t count;
  uint32_t length[kMaxAddressSegments];
  uint64_t address[kMaxAddressSegments];
};
#pragma pack(pop)
static_assert(sizeof(ZUN_BUFFER_PHYSICAL_ADDRESS_LIST) == 0x5A0014);
static_assert(offsetof(ZUN_BUFFER_PHYSICAL_ADDRESS_LIST, address) == 8 + 4 * kMaxAddressSegments);

void MergeAddressLists(const std::vector<const ZUN_BUFFER_PHYSICAL_ADDRESS_LIST*>& lists,
                       ZUN_BUFFER_PHYSICAL_ADDRESS_LIST& out);
void SplitAddressList(const ZUN_BUFFER_PHYSICAL_ADDRESS_LIST& source, const std::vector<uint64_t>& bounds,
                      std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>& out);

class ZunCXPBoard {
 public:
  ZunCXPBoard() = default;
  ~ZunCXPBoard();
  ZunCXPBoard(const ZunCXPBoard&) = delete;
  ZunCXPBoard& operator=(const ZunCXPBoard&) = delete;

  // Process-wide board list; the caller holds ListLock().
  static void EnumerateDevices();
  static std::recursive_mutex& ListLock();
  static uint32_t BoardCount();
  static int GetBoardName(uint32_t index, char* text, uint32_t* size);
  // For tests and the device host: forget the enumeration.
  static void ResetEnumeration();

  int Open(uint32_t boardIndex, uint32_t port, bool control);
  int Close();
  int ReadRegister(uint16_t bar, uint32_t offset, uint32_t* value);
  int WriteRegister(uint16_t bar, uint32_t offset, uint32_t value);
  int AddBuffer(void* address, uint32_t size);
  int RemoveBuffer();
  int GetBufferPhysicalAddress(uint32_t index, ZUN_BUFFER_PHYSICAL_ADDRESS_LIST* list);
  int GetPCIeLinkState(uint32_t* state);
  int GetCameraId(uint32_t* id);
  int SetCameraId(uint32_t id);

  int StartMulReadWriteReg(uint32_t expected);
  int AddMulReadReg(uint32_t offset);
  int AddMulWriteReg(uint16_t bar, uint32_t offset, uint32_t value);
  // Runs the batch; with `records` the executed records are handed to the
  // caller, so a batch started next by another thread cannot change them.
  int FinishMulReadWriteReg(std::vector<ZUN_MULTI_REGISTER_RECORD>* records = nullptr);
  // Reads of bar 2 in one device call, in a batch of the caller's own: it
  // neither waits for nor touches the batch that StartMulReadWriteReg opens,
  // which a program may hold open on another thread.
  int ReadRegisterBatch(const std::vector<uint32_t>& offsets, std::vector<ZUN_MULTI_REGISTER_RECORD>* records);
  // Runs a batch of the caller's own records in one device call, apart from
  // the StartMulReadWriteReg batch in the same way.
  int RunOwnBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records);

  uint32_t ProtocolVersion() const { return protocolVersion_; }
  uint32_t FirmwareType() const { return firmwareType_; }
  uint32_t Port() const { return port_; }
  uint32_t BoardIndex() const { return boardIndex_; }
  bool IsOpen() const { return handle_ != win32::INVALID_HANDLE_VALUE; }
  // Buffers handed to the driver and not yet removed.
  size_t PendingCount() {
    std::lock_guard g(pendingLock_);
    return pending_.size();
  }
  win32::HANDLE KernelEvent(int i) const { return events_[i]; }

  // How long a running batch is waited for before a new one takes it over
  // (tests shorten it).
  static void SetBatchWait(std::chrono::milliseconds wait);

 private:
  int OpenFile(const std::string& name);
  int IoControl(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize);
  int RunBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records, const char* caller);
  int AddBatchRecord(const ZUN_MULTI_REGISTER_RECORD& record);

  win32::HANDLE handle_ = win32::INVALID_HANDLE_VALUE;
  std::mutex openLock_;
  std::mutex pendingLock_;
  std::list<std::shared_ptr<win32::OVERLAPPED>> pending_;
  std::string devicePath_;
  win32::HANDLE events_[8] = {};
  uint32_t port_ = 0;
  uint32_t boardIndex_ = 0;
  std::recursive_mutex batchLock_;
  bool batchRunning_ = false;
  uint32_t protocolVersion_ = 0;
  uint32_t firmwareType_ = 0;
  std::vector<ZUN_MULTI_REGISTER_RECORD> batch_;
};

}  // namespace zun_cxp
