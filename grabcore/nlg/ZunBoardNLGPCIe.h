// A 10-GigE Vision board object: one camera link (the master) of one board.
// It owns the link's device channel, the buffer slots and their DMA set-up in
// chunks, the event workers that turn board events into board messages, the
// message job that calls the program's callbacks, the camera-connection
// thread and the default configuration kept in the board's flash.
#pragma once

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "ZunBoard.h"
#include "ZunCallback.h"
#include "ZunEventMonitor.h"
#include "cxp_config_record.h"
#include "cxp_internal.h"
#include "ZunBoardCXPPCIe.h"
#include "ZunNLGBoard.h"
#include "pcie_flash.h"

namespace zun_nlg {

using zun_cxp::_tag_zun_msg;

// Event types of the board (the callback table's fixed entries and classes).
enum : uint32_t {
  kEvGrabStart = 0,
  kEvFrameReady = 1,
  kEvGrabStop = 2,
  kEvFrameLost = 3,
  kEvTimeOut = 4,
  kEvCameraConnected = 5,
  kEvCameraDisconnected = 6,
  kEvFrameIncomplete = 13,
  kEvCrcError = 14,
  kEvFpgaFrameStart = 0x1000000,
  kEvFpgaFrameEnd = 0x2000000,
  kClassLineCount = 0x100000,
  kClassLine = 0x200000,
  kClassInputRising = 0x400000,
  kClassInputFalling = 0x800000,
  kClassBufferReady = 0x4000000,
};

class ZunBoardNLGPCIe : public ZunBoard {
 public:
  ZunBoardNLGPCIe();
  ~ZunBoardNLGPCIe() override;

  // Camera Link and CoaXPress boards come first in the global index.
  void SetFamilyOffset(uint32_t boardsBefore) { familyOffset_ = boardsBefore; }
  static void SetConfigFolder(std::string folder);  // tests
  static std::string DefaultConfigFolder();

  int Open(int type, unsigned index, VORN_OPEN_INFO info) override;
  int OpenDevice(int type, unsigned index) override;
  int Close() override;
  int LoadConfigurationFromFile(const char* path) override;
  int SaveConfigurationToFile(const char* path) override;
  int GetInfo(unsigned id, int* value) override;
  int SetInfo(unsigned id, int value) override;
  int RegisterCallback(unsigned type, VORN_CALLBACK callback, void* context) override;
  int UnRegisterCallback(unsigned type) override;
  int StartGrab(int frames) override;
  int StopGrab() override;
  int WaitGrab() override;
  int ClearGrab() override;
  bool IsGrabbing() override;
  int GetBufferAddress(int index, void** address) override;
  int GetBufferView(int index, ZunBufferView* view) override;
  int SetBufferAddress(int index, void* address) override;
  int GetBufferBusAddress(int index, VORN_BUS_ADDRESS* out) override;
  int SetBufferBusAddress(int index, uint64_t address, uint64_t size) override;
  int GetBufferStatus(int index, VORN_BUFFER_STATUS* status) override;
  int GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status) override;
  int ReleaseBuffer(int index) override;
  int GetCameraStatus(unsigned* status) override;
  int GetSerialPort(int* port) override;
  int GetFrameRate(double* rate) override;
  int ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value) override;
  int ReadRegister(unsigned address, unsigned* value) override;
  int WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value) override;
  int WriteRegister(unsigned address, unsigned value) override;
  int WriteRegisterByBarAsync(unsigned bar, unsigned offset, unsigned value) override;
  int RegisterAsyncStart() override;
  int RegisterSync() override;

  // Inside views for tests.
  ZunNLGBoard& Device() { return device_; }
  uint32_t ChunkCount() const { return chunkCount_; }
  uint32_t InterruptsPerChunk() const { return interruptsPerChunk_; }
  int32_t CameraId() const { return cameraId_; }
  uint32_t Master() const { return master_; }
  uint64_t FrameSize() const;
  bool DefaultConfigPath(std::string* path) const;
  // The camera-connection thread's last exit code (-1 while it runs).
  int CameraThreadExit() const { return cameraThreadExit_; }

 private:
  // The grab state; `log` writes the state line that IsGrabbing gives.
  bool Grabbing(bool log);
  struct Slot {
    std::shared_ptr<std::vector<uint8_t>> library;
    uint8_t* user = nullptr;
    bool userFlag = false;
    bool busFlag = false;
    uint64_t size = 0;
    VORN_BUFFER_STATUS_EX status{};
    VORN_BUS_ADDRESS bus{};
    uint8_t* Memory() const { return userFlag ? user : library ? library->data() : nullptr; }
  };

  ZunBoardSettings& S() { return prmManager_.settings; }
  const ZunBoardSettings& S() const { return prmManager_.settings; }
  uint32_t B() const { return 0x100000u * (static_cast<uint32_t>(cameraId_) + 1); }
  uint32_t K() const { return static_cast<uint32_t>(cameraId_); }
  uint32_t MasterBlock() const { return 0x10000u * master_; }
  int Write(uint32_t offset, uint32_t value) { return device_.WriteRegister(2, offset, value); }
  uint32_t Read(uint32_t offset);  // a failed read gives 0
  void ReleaseOpenResources();

  // Parameters and registers.
  int CheckImageSize();
  int ConfigureCard();
  int WriteImageSize();
  int WriteLightLayout();

  // Configuration storage.
  void LoadDefaultConfig();
  void SaveDefaultConfig();
  uint32_t FlashRecord() const { return (master_ + 0x1F0) * 0x10000; }
  zun_util::FlashRegisters Flash();
  zun_cxp::FlashAccess FlashOps();

  // Buffers.
  bool ValidSlot(int index) const { return index >= 0 && index < static_cast<int>(slots_.size()); }
  // The slot count under the buffer mutex, for readers on any thread.
  size_t SlotCount() {
    std::lock_guard g(bufferMutex_);
    return slots_.size();
  }
  int SetBufferCount(int count);
  int ResetBufferStates();
  // The machine-wide set-up lock for one set-up, taken before the buffer mutex.
  std::unique_ptr<zun_cxp::SetupLockHold> TakeSetupLock();
  int RunBufferSetup(const zun_cxp::SetupLockHold* hold);
  int SetBufferWorkerJob();
  int SetBufferPhyAddr();
  struct DescriptorProgress {
    uint32_t descriptor = 0, first = 0, list = 0;
  };
  int WriteDescriptors(const std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>& lists,
                       DescriptorProgress& progress);

  // Grab control, jobs and messages.
  int SetLineTrigger();
  void RestartCounts();
  int StartWorkers();
  int StopWorkers();
  int ArmAcquisition();
  int StopAcquisition();
  int WaitAcquisitionIdle();
  void Post(_tag_zun_msg m, bool token);
  void Invoke(uint32_t type, bool enable = true);
  int ProcessFrames();
  void CheckFpgaFrameStartEnd();
  void OnFrameTimeout();
  int OnFrameLost();
  int OnFrameIncomplete();
  int OnStartOfFrame();
  int ProcessMessages();
  void CameraStatusThread();
  bool CameraPresent();

  ZunNLGBoard device_;
  int32_t cameraId_ = -1;
  uint32_t master_ = 0;
  uint32_t familyIndex_ = 0, familyOffset_ = 0;
  uint32_t firmwareWord_ = 0, fpgaVersion_ = 0, linkState_ = 0, serial_[2] = {};

  // Held by a grab start until the board runs, and by the buffer operations
  // that replace the buffers it hands to the board (so none of them passes its
  // not-grabbing check while a start is under way): taken before bufferMutex_.
  std::recursive_mutex startMutex_;
  std::atomic<bool> restarting_{false};  // a clear is stopping the workers
  std::recursive_mutex bufferMutex_;
  std::vector<Slot> slots_;
  std::atomic<uint64_t> delivered_{0};
  std::atomic<uint32_t> dmaPosition_{0}, lastDescriptor_{0}, lastInterrupts_{0};
  std::atomic<uint32_t> interruptsPerChunk_{2}, chunkCount_{1};
  std::vector<uint32_t> descriptorCounts_;
  std::atomic<bool> running_{false};
  uint32_t transferMode_ = 2, autoRelease_ = 1, nonBlockingStart_ = 0;
  std::atomic<int64_t> grabStartNs_{0};
  std::atomic<uint64_t> lastFrameTimeStamp_{0};
  std::atomic<uint64_t> previousFrameTimeStamp_{0};
  std::atomic<uint32_t> remaining_{0};
  uint32_t requested_ = 0;
  std::atomic<bool> continuous_{false};
  uint64_t lineFrame_ = 0;
  uint32_t nextLine_ = 0;

  std::mutex lineMutex_;
  std::map<uint32_t, ZunCallbackPtr> callbacks_;  // fixed types, filled at construction
  std::map<uint32_t, ZunCallbackPtr> lines_;
  std::mutex bufferReadyMutex_;
  std::map<uint32_t, ZunCallbackPtr> bufferReady_;

  ZunEventMonitor frameWorker_{1}, messageWorker_{2}, lostWorker_{3}, setupWorker_{4}, incompleteWorker_{7},
      startWorker_{8};
  uint32_t lostTotal_ = 0, lostSnapshot_ = 0, incompleteSnapshot_ = 0, crcSnapshot_ = 0;
  std::atomic<int> setupResult_{1};
  uint32_t framesProcessed_ = 0, fpgaStarts_ = 0, fpgaEnds_ = 0;

  std::thread cameraThread_;
  std::atomic<int> cameraThreadExit_{-1};
  std::atomic<bool> cameraConnected_{false};
  // The camera-status poll period as the connection thread reads it: a copy
  // of the setting, refreshed on the caller's thread whenever it changes.
  std::atomic<uint32_t> pollPeriod_{600};
  std::atomic<bool> opened_{false};

  zun_cxp::ZunMessageQueue queue_;
  moodycamel::ProducerToken producer_;
  moodycamel::ConsumerToken consumer_;
  std::atomic<std::thread::id> messageThread_;
  win32::HANDLE setupEvent_ = nullptr;
  zun_cxp::FileLock setupMutex_;
  std::atomic<int> lastErrorStatus_{0};  // status of the board's last error
};

}  // namespace zun_nlg
