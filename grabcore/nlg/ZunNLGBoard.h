// User-mode side of one link (master) of a 10-GigE Vision board: enumeration
// and names, the stream channel with its eight named kernel events, single
// and batched register access, DMA buffer hand-over and bus address lists,
// the PCIe link state and the camera id. Results are API statuses.
#pragma once

#include "drivers/pcie_abi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZunCXPBoard.h"
#include "PCIeDev.h"
#include "win32/file.h"

namespace zun_nlg {

using zun_cxp::ZUN_BUFFER_PHYSICAL_ADDRESS_LIST;
using zun_cxp::ZUN_MULTI_REGISTER_RECORD;
using zun_cxp::ZUN_REGISTER_ACCESS;
using zun_cxp::ReadRecord;
using zun_cxp::WriteRecord;

class ZunNLGBoard {
 public:
  ZunNLGBoard();
  virtual ~ZunNLGBoard();
  ZunNLGBoard(const ZunNLGBoard&) = delete;
  ZunNLGBoard& operator=(const ZunNLGBoard&) = delete;

  // Process-wide: the first call enumerates the boards of the interface.
  static void EnumerateOnce();
  // Stores the family's board count; 1.
  static int GetBoardCount(uint32_t* count);
  static int GetBoardName(uint32_t index, char* text, uint32_t* size);

  int Open(uint32_t boardIndex, uint32_t port);
  int Close();
  int ReadRegister(uint16_t bar, uint32_t offset, uint32_t* value);
  int WriteRegister(uint16_t bar, uint32_t offset, uint32_t value);
  int AddBuffer(void* address, uint32_t size);
  // Removes every buffer the driver holds (the argument is not used).
  int RemoveBuffer(uint32_t unused = 0xFFFFFFFF);
  int GetBufferPhysicalAddress(uint32_t index, ZUN_BUFFER_PHYSICAL_ADDRESS_LIST* list);
  int GetCameraId(uint32_t* id);
  int SetCameraId(uint32_t id);
  int GetPCIeLinkState(uint32_t* state);

  int StartMulReadWriteReg(uint32_t expected);
  int AddMulReadReg(uint32_t offset);
  int AddMulWriteReg(uint16_t bar, uint32_t offset, uint32_t value);
  // Runs the batch; with `records` the caller gets the executed records with
  // the values read, in the order it added them.
  int FinishMulReadWriteReg(std::vector<ZUN_MULTI_REGISTER_RECORD>* records = nullptr);
  // Reads of bar 2 in one device call, in a batch of the caller's own: it
  // neither waits for nor touches the batch that StartMulReadWriteReg opens,
  // which a program may hold open on another thread.
  int ReadRegisterBatch(const std::vector<uint32_t>& offsets, std::vector<ZUN_MULTI_REGISTER_RECORD>* records);
  // Runs a batch of the caller's own records in one device call, apart from
  // the StartMulReadWriteReg batch in the same way.
  int RunOwnBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records);

  bool IsOpen() const { return open_; }
  uint32_t BoardIndex() const { return boardIndex_; }
  uint32_t Port() const { return port_; }
  uint32_t ProtocolVersion() const { return protocolVersion_; }
  win32::HANDLE KernelEvent(int i) const { return events_[i]; }
  size_t PendingRequests();
  uint32_t* NetworkRecord() { return network_; }

  // How long a batch left running by another thread is waited for before it
  // is taken over (tests shorten it).
  static void SetBatchTakeOver(std::chrono::milliseconds wait);

 private:
  int CheckError(int status, int line);
  int Control(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize, int line);
  int RunBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records, int line);

  zun_util::PCIeDev device_;
  std::atomic<bool> open_{false};
  std::recursive_mutex batchLock_;
  bool batchRunning_ = false;
  std::chrono::steady_clock::time_point batchStart_;
  std::recursive_mutex bufferLock_;
  std::vector<ZUN_MULTI_REGISTER_RECORD> batch_;
  uint32_t boardIndex_ = 0;
  uint32_t port_ = 0;
  uint32_t network_[14] = {};
  uint32_t protocolVersion_ = 0;
  std::vector<std::shared_ptr<win32::OVERLAPPED>> pending_;
  win32::HANDLE events_[8] = {};
};

}  // namespace zun_nlg
