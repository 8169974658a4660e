// A CoaXPress board object: one camera on a master link and up to three
// extension links of one board. It owns the device channels, the camera id,
// the buffer slots and their DMA set-up with DDR chunking, the workers that
// turn board events into board messages, the message job that calls the
// program's callbacks, the central-line controller and the default
// configuration kept in the board's flash. Its settings live in the
// parameter manager's board settings record, which the configuration file
// loads and saves.
#pragma once

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ZunBoard.h"
#include "board_status.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CentralLineController.h"
#include "cxp_config_record.h"
#include "cxp_capabilities.h"
#include "cxp_internal.h"
#include "ZunCXPBoard.h"
#include "ZunCXPEventMonitor.h"
#include "ZunEventMonitor.h"

namespace zun_cxp {

using ::ToBoardStatus;

// The status area of a buffer slot: the extended buffer status image.
struct CxpStatusArea {
  uint32_t full, empty, transfer, overwritten, lines;
  uint32_t reserved0;
  uint64_t compressedSize;  // 24
  int64_t timeStamp;        // 32, microseconds since the grab start
  double frameRate;         // 40
  uint32_t integrationCount;
  uint32_t reserved1;
  uint64_t thumbnailSize;   // 56
  uint8_t reserved2[296 - 64];
};
static_assert(sizeof(CxpStatusArea) == sizeof(::VORN_BUFFER_STATUS_EX));
static_assert(offsetof(CxpStatusArea, compressedSize) == offsetof(::VORN_BUFFER_STATUS_EX, compressedSize));
static_assert(offsetof(CxpStatusArea, timeStamp) == offsetof(::VORN_BUFFER_STATUS_EX, timestamp));
static_assert(offsetof(CxpStatusArea, frameRate) == offsetof(::VORN_BUFFER_STATUS_EX, frameRate));
static_assert(offsetof(CxpStatusArea, thumbnailSize) == offsetof(::VORN_BUFFER_STATUS_EX, thumbnailSize));

struct CxpBusAddress {
  uint64_t address;
  uint32_t length;
  uint32_t fourth;
};
static_assert(sizeof(CxpBusAddress) == 16);

struct _tag_zun_msg {
  uint64_t type, value, extra, reserved;
};

// The board message queue: blocks of 1024 messages, an implicit-producer hash
// of 16 entries to start with.
struct VornQueueDefaultTraits : moodycamel::ConcurrentQueueDefaultTraits {
  static constexpr size_t BLOCK_SIZE = 1024;
  static constexpr size_t INITIAL_IMPLICIT_PRODUCER_HASH_SIZE = 16;
};
using ZunMessageQueue = moodycamel::BlockingConcurrentQueue<_tag_zun_msg, VornQueueDefaultTraits>;

// Marks the stop message (type 2) that a worker's stop hook queues only to
// wake the message job so that its run ends; a restart must not stop the
// grab through it.
constexpr uint64_t kWakeOnlyMessage = 1;

// Takes and discards every queued message. A grab start and a restart call it
// once their workers have stopped: a wake message that a job busy in a
// callback never took, or the messages of the frames before, would otherwise
// reach the new run.
inline void DiscardMessages(ZunMessageQueue& queue, moodycamel::ConsumerToken& consumer) {
  _tag_zun_msg sink[64];
  while (queue.try_dequeue_bulk(consumer, sink, 64) > 0) {
  }
}

// Event types as this family names them (the others are Grabcore.h's).
enum : uint32_t {
  VORN_EVENT_FRAME_START_LINE = VORN_EVENT_FRAME_START,
  VORN_EVENT_BUFFER_CLASS = VORN_EVENT_LINE_COUNT_CLASS,
};

using VornCallback = VORN_CALLBACK;

struct _ZUN_BOARD_CALLBACK_CONTEXT {
  void* context = nullptr;
  VornCallback function = nullptr;
  std::mutex mutex;
};

struct CxpParams;

class ZunBoardCXPPCIe : public ZunBoard {
 public:
  ZunBoardCXPPCIe();
  ~ZunBoardCXPPCIe() override;

  // Camera Link boards come first in the global index.
  static void SetCameraLinkBoardCount(uint32_t count);
  static std::string DefaultConfigFolder();
  static void SetConfigFolder(std::string folder);  // tests and the device host
  static void SetLibraryDirectory(std::string dir);

  int Open(int boardType, unsigned boardIndex, VORN_OPEN_INFO info) override;
  int OpenDevice(int boardType, unsigned boardIndex) override;
  int Close() override;

  int SetInfo(unsigned id, int value) override;
  int GetInfo(unsigned id, int* value) override;
  int LoadConfigurationFromFile(const char* path) override;
  int SaveConfigurationToFile(const char* path) override;

  int RegisterCallback(unsigned type, VORN_CALLBACK function, void* context) override;
  int UnRegisterCallback(unsigned type) override;
  int StartGrab(int count) override;
  int StopGrab() override;
  int WaitGrab() override;
  int ClearGrab() override;
  bool IsGrabbing() override;
  int GetCameraStatus(unsigned* status) override;
  int GetFrameRate(double* rate) override;
  int GetSerialPort(int* port) override;

  int GetBufferAddress(int index, void** address) override;
  int GetBufferView(int index, ZunBufferView* view) override;
  int SetBufferAddress(int index, void* address) override;
  int GetBufferBusAddress(int index, VORN_BUS_ADDRESS* out) override;
  int SetBufferBusAddress(int index, uint64_t address, uint64_t size) override;
  int GetBufferBusAddress(int index, CxpBusAddress* out);
  int SetBufferBusAddress(int index, uint32_t low, uint32_t high, uint32_t length, uint32_t fourth);
  int GetBufferStatus(int index, VORN_BUFFER_STATUS* out) override;
  int GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* out) override;
  int ReleaseBuffer(int index) override;
  uint64_t BufferSize() const;

  int ReadCXPUart(char* buffer, unsigned* length) override;
  int WriteCXPUart(const char* data, unsigned length) override;
  int WaitCXPUart(unsigned timeoutMs) override;
  int ReadRegister(unsigned offset, unsigned* value) override { return ReadRegisterByBar(2, offset, value); }
  int WriteRegister(unsigned offset, unsigned value) override { return WriteRegisterByBar(2, offset, value); }
  int ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value) override;
  int WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value) override;
  int WriteRegisterByBarAsync(unsigned bar, unsigned offset, unsigned value) override;
  int RegisterAsyncStart() override;
  int RegisterSync() override;
  // Runs records of the caller's own in one device call, apart from the
  // batch that RegisterAsyncStart opens.
  int RunRegisterBatch(std::vector<ZUN_MULTI_REGISTER_RECORD>& records) { return Dev(master_.RunOwnBatch(records)); }
  int GetCentralLine(unsigned* id, void* info, unsigned* count) override;

  // A named parameter's value as the export reads and writes it.
  int SetNamed(uint32_t id, uint32_t value);
  uint32_t Named(uint32_t id) const { return prmManager_.GetRawValue(id); }
  ZunBoardSettings& Settings() { return prmManager_.settings; }
  const ZunBoardSettings& Settings() const { return prmManager_.settings; }

  const CxpIdentity& Identity() const { return identity_; }
  const std::string& Name() const { return name_; }
  uint32_t CameraId() const { return cameraId_; }
  uint32_t ChunkCount() const { return chunkCount_; }
  uint32_t GlobalIndex() const { return static_cast<uint32_t>(boardIndex_); }
  uint32_t Port() const { return port_; }
  uint32_t FlashBase() const;
  FlashAccess FlashOps();
  // Flash access of configuration storage (direct registers or mailbox).
  int EraseFlashSector(uint32_t address);
  int ReadDataFromFlash(uint32_t address, uint8_t* buffer, uint32_t length);
  int WriteDataToFlash(uint32_t address, const uint8_t* data, uint32_t length);
  void LoadDefaultConfig();
  int SaveDefaultConfig();
  bool GetDefaultConfigFileName(std::string* name) const;

  // Polls for the board (serial number, transfer stop, flash busy) give up
  // after this bound.
  static void SetPollLimit(std::chrono::milliseconds limit);
  // Makes the central-line result stores (tests: a store that cannot be had).
  using CentralLineFactory = std::unique_ptr<CentralLineController> (*)();
  static void SetCentralLineFactory(CentralLineFactory factory);

 private:
  struct Slot {
    std::shared_ptr<std::vector<uint8_t>> library;
    uint8_t* user = nullptr;
    bool userFlag = false;
    bool busFlag = false;
    uint64_t size = 0;
    CxpStatusArea status{};
    CxpBusAddress bus{};
    uint8_t* Memory() const { return userFlag ? user : library ? library->data() : nullptr; }
  };

  friend struct CxpParams;
  int OpenSteps(int boardType, unsigned boardIndex, VORN_OPEN_INFO info);
  const ZunBoardSettings& S() const { return prmManager_.settings; }
  ZunBoardSettings& S() { return prmManager_.settings; }
  size_t SlotCount() {
    std::lock_guard g(bufferMutex_);
    return slots_.size();
  }
  uint32_t Height() const { return static_cast<uint32_t>(S().imageHeight); }
  uint32_t ThumbnailFactor() const { return static_cast<uint32_t>(S().thumbnailSizeFactor); }
  bool Jpeg() const { return S().jpegCompressEnable != 0; }
  uint32_t TimeOutMs() const { return static_cast<uint32_t>(S().timeout); }
  bool CentralLineMode() const { return Named(0x3000003Fu) == 1; }
  uint32_t BitsPerPixelStored() const;  // bits a pixel occupies in a buffer
  int Dev(int r) const { return ToBoardStatus(r); }
  // Port register X of the master link, camera block register X.
  uint32_t PortReg(uint32_t x) const { return 0x10000 * port_ + x; }
  uint32_t CamReg(uint32_t x) const { return 0x100000 * cameraId_ + x; }
  // Time values in nanoseconds, in 8 ns ticks on boards that count those.
  uint32_t Ticks(double ns) const;
  int Write(uint32_t offset, uint32_t value) { return Dev(master_.WriteRegister(2, offset, value)); }
  uint32_t Read(uint32_t offset);
  uint32_t CameraBlock() const;
  uint64_t ImageBytes() const;
  int AllocateBuffers(uint32_t count, const SetupLockHold* hold);
  // Runs the set-up on its worker while the caller holds the buffer mutex
  // and `hold`; the hold's status when it has not the lock.
  int RunBufferSetup(const SetupLockHold& hold);
  int SetBufferPhyAddr();
  void RecutForThumbnail(std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>>& lists, uint64_t T,
                         uint64_t Q, uint32_t buffer);
  // Register writers: each programs one group of settings and answers 1 or
  // the first failing status.
  int CheckImageGeometry() const;
  int WriteGrabRegisters();
  int WriteScanFormat();
  int WriteImageSize();
  int WriteTriggerSource();
  int WriteShaftEncoder();
  int WriteIntegration();
  int WriteStrobe();
  int WriteGeneralOutputs();
  int WriteInputTypes();
  int WriteTriggerMode();
  int WriteGeneralInputs();
  int WriteIntegrationTiming();
  int WriteLineTriggerFrequency();
  int WriteBoardSync();
  int WriteJpeg();
  int WriteCameraSync();
  int SetFrameBufferCount(uint32_t count);
  void AdjustLoadedSettings();
  int SetExtraLineTrigger();
  int StartTransfer();
  int StopTransfer();
  int WaitTransferStopped();
  int StartMonitors();
  int StopMonitors();
  int ResetBufferStates();
  void ReleaseAllBuffers();
  void Fire(uint32_t type);
  void FireContext(const std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>& c, bool enable = true);
  std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT> Find(uint32_t type);
  void Post(_tag_zun_msg m, bool token);
  void MarkTransferStart();
  int ProcessFrames(uint32_t* lines);
  void ExtractCentralLine(Slot& slot);
  uint32_t ReadValidHeight(uint32_t chunks, uint32_t height);
  int OnFrameInterrupt();
  void OnTimeout();
  int OnFrameLost();
  int OnFrameIncomplete();
  int OnStatusInterrupt();
  int OnIOInterrupt();
  int ProcessMessages();
  int ReleaseWriterJob();
  // Writes the releases asked so far to the board; called with releaseMutex_ held.
  void WritePendingReleases(std::unique_lock<std::mutex>& g);
  int BufferSetupJob();
  void CameraStatusThread();
  uint32_t FrameEventIndex() const;
  int GetIoEventRegister(uint32_t type, uint32_t* reg, uint32_t* index) const;
  int StartIoEvent(uint32_t type);
  int StopIoEvent(uint32_t type);
  void InitIoCounters();

  // Identity (the base holds the board type, the global index and the name).
  uint32_t cxpIndex_ = 0;
  VORN_OPEN_INFO info_{};
  CxpIdentity identity_;
  uint32_t port_ = 8, cameraId_ = 0xFFFFFFFF, ddrSize_ = 0, linkState_ = 0, pcieLinkState_ = 0, fpgaVersion_ = 0;
  uint32_t serial_[2] = {};
  uint32_t linkValue_[3][8] = {};
  std::atomic<bool> open_{false};

  ZunCXPBoard master_;
  std::vector<std::shared_ptr<ZunCXPBoard>> extensions_;

  // Values kept beside the settings record: buffer bookkeeping modes
  // (0x1000000C to 0x1000000E), the selections and the power switches.
  uint32_t bookkeepingMode_ = 0;
  std::atomic<uint32_t> autoRelease_{1}, asyncStart_{0};
  uint32_t powerSwitch_[8] = {};
  // The connection thread's poll interval (0x10000065), copied from the
  // settings record whenever it changes, as the thread reads it unlocked.
  std::atomic<uint32_t> statusPollMs_{600};

  // Buffers.
  // Held by a grab start until the board runs, and by the buffer operations
  // that replace the buffers it hands to the board (so none of them passes its
  // not-grabbing check while a start is under way): taken before bufferMutex_.
  std::recursive_mutex startMutex_;
  std::atomic<bool> restarting_{false};  // a clear is stopping the workers
  std::recursive_mutex bufferMutex_;
  // Guards the status areas: the frame job, releases and status reads.
  std::mutex statusMutex_;
  std::vector<Slot> slots_;
  std::atomic<uint32_t> chunkCount_{1};
  std::vector<uint32_t> descriptorCounts_;
  std::vector<std::unique_ptr<FileLock>> ddrSlots_;
  FileLock setBufferLock_;
  std::atomic<int> setupResult_{1};
  win32::HANDLE setupEvent_ = nullptr;
  std::mutex releaseMutex_;
  std::condition_variable releaseCv_;
  uint32_t pendingRelease_ = 0;

  // Workers and messages.
  ZunCXPEventMonitor frameWorker_{1}, lostWorker_{3}, setupWorker_{4}, ioWorker_{5}, statusWorker_{6},
      incompleteWorker_{7};
  ZunEventMonitor messageWorker_{2}, releaseWorker_{8};
  ZunMessageQueue queue_;
  moodycamel::ProducerToken producer_;
  moodycamel::ConsumerToken consumer_;
  std::atomic<std::thread::id> messageThread_;
  std::thread connectionThread_;
  bool connected_ = false;
  std::unique_ptr<CentralLineController> central_;

  // Callbacks.
  std::mutex callbackMutex_;
  std::map<uint32_t, std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>> main_, lines_;
  std::mutex bufferReadyMutex_;
  std::map<uint32_t, std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>> bufferReady_;
  uint32_t ioCounters_[16] = {};

  // Grab state.
  std::atomic<uint32_t> requested_{0}, remaining_{0};
  std::atomic<bool> continuous_{false}, stopEnable_{false};
  std::atomic<int> grabEndStatus_{0};
  bool frameStartFired_ = false;
  uint64_t lineFrame_ = 0;
  uint32_t nextLine_ = 0;
  uint32_t lineEventsPerChunk_ = 2;
  std::atomic<uint64_t> delivered_{0};
  uint32_t dmaPosition_ = 0, lastDescriptor_ = 0, lastInterrupts_ = 0, lastIncomplete_ = 0;
  std::atomic<uint32_t> lastLost_{0};
  uint32_t lastGlobalCrc_ = 0, streamCrc_[8] = {}, linkLost_[8] = {}, linkWarning_[8] = {};
  uint32_t snapshots_[4] = {};
  uint32_t carriedValidHeight_ = 0;  // a valid height read that belongs to the next buffer
  uint64_t lostTotal_ = 0;
  std::chrono::steady_clock::time_point startTime_, lastFrameTime_;
};

}  // namespace zun_cxp
