// A CoaXPress board object: one camera on a master link and up to three
// extension links of one board. It owns the device channels, the camera id,
// the buffer slots and their DMA set-up with DDR chunking, the workers that
// turn board events into board messages, the message job that calls the
// program's callbacks, the central-line controller and the default
// configuration kept in the board's flash.
#pragma once

#include <concurrentqueue/blockingconcurrentqueue.h>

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

#include "grabcore/cxp/central_line.h"
#include "grabcore/cxp/cxp_capabilities.h"
#include "grabcore/cxp/cxp_internal.h"
#include "grabcore/cxp/zun_cxp_board.h"
#include "grabcore/cxp/zun_cxp_event_monitor.h"

namespace zun_cxp {

using ::ToBoardStatus;

// The adapter copies the public open structure into these words with memcpy, so the size has to
// stay at 74 * 4 = 296 bytes.
struct VORN_OPEN_INFO {
  uint32_t word[74];
};
static_assert(sizeof(VORN_OPEN_INFO) == 296);

// The adapter casts the caller's structure to this type, so the fields must stay at their offsets.
// The five counters fill 20 bytes and reserved0 brings compressedSize to 24; reserved2 fills from
// 64 up to 296.
struct VORN_BUFFER_STATUS_EX {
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
static_assert(sizeof(VORN_BUFFER_STATUS_EX) == 296);
static_assert(offsetof(VORN_BUFFER_STATUS_EX, compressedSize) == 24);
static_assert(offsetof(VORN_BUFFER_STATUS_EX, timeStamp) == 32);
static_assert(offsetof(VORN_BUFFER_STATUS_EX, frameRate) == 40);
static_assert(offsetof(VORN_BUFFER_STATUS_EX, thumbnailSize) == 56);

// On success the adapter copies these 16 bytes as they are into the caller's bus address
// structure, so order and widths are part of the interface.
struct CxpBusAddress {
  uint64_t address;
  uint32_t length;
  uint32_t fourth;
};
static_assert(sizeof(CxpBusAddress) == 16);

struct _tag_zun_msg {
  uint64_t type, value, extra, reserved;
};

// Event types the board raises.
enum : uint32_t {
  VORN_EVENT_GRAB_START = 0,
  VORN_EVENT_FRAME_READY = 1,
  VORN_EVENT_GRAB_STOP = 2,
  VORN_EVENT_FRAME_LOST = 3,
  VORN_EVENT_TIME_OUT = 4,
  VORN_EVENT_CAMERA_CONNECTED = 5,
  VORN_EVENT_CAMERA_DISCONNECTED = 6,
  VORN_EVENT_OVER_CURRENT = 8,
  VORN_EVENT_CRC_ERROR = 9,
  VORN_EVENT_TRANSFER_ERROR = 10,
  VORN_EVENT_FRAME_INCOMPLETE = 12,
  VORN_EVENT_FRAME_START_LINE = 15,
  VORN_EVENT_CENTRAL_LINE = 4096,
  VORN_EVENT_BUFFER_CLASS = 0x100000,
  VORN_EVENT_LINE_CLASS = 0x200000,
  VORN_EVENT_INPUT_RISING_CLASS = 0x400000,
  VORN_EVENT_INPUT_FALLING_CLASS = 0x800000,
  VORN_EVENT_FPGA_FRAME_START = 0x1000000,
  VORN_EVENT_FPGA_FRAME_END = 0x2000000,
  VORN_EVENT_BUFFER_READY_CLASS = 0x4000000,
};

using VornCallback = void (*)(void* context);

// The mutex makes this type impossible to copy, so the maps hold it by shared_ptr. Whoever takes a
// copy of that pointer keeps the context alive even after its map entry is erased.
struct _ZUN_BOARD_CALLBACK_CONTEXT {
  void* context = nullptr;
  VornCallback function = nullptr;
  std::mutex mutex;
};

// Board parameters this family keeps as plain values.
enum class CxpParam : uint32_t {
  // Each value is an index into params_, and Count gives the array its size, so it has to remain
  // last.
  ImageWidth, ImageHeight, BitsPerPixel, ImageType, ScanType, TapNumber, TapArrangement, FrameBufferCount,
  TimeOut, ChunkCountMinimum, CentralLineOutputMode, AutoRelease, AsyncStart, ThumbnailSizeFactor,
  JpegCompressEnable, BoardTriggerMode, LineTriggerFrequency, PollPeriod, PackedTransfer, Count
};

// Results are board status numbers with 1 for success. The tests expect, for example, 4 for a bad
// argument, 7 for a channel another object holds and 40 for a second start during a grab.
class ZunBoardCXPPCIe {
 public:
  ZunBoardCXPPCIe();
  ~ZunBoardCXPPCIe();
  ZunBoardCXPPCIe(const ZunBoardCXPPCIe&) = delete;
  ZunBoardCXPPCIe& operator=(const ZunBoardCXPPCIe&) = delete;

  // Camera Link boards come first in the global index.
  static void SetCameraLinkBoardCount(uint32_t count);
  static std::string DefaultConfigFolder();
  static void SetConfigFolder(std::string folder);  // tests and the device host
  static void SetLibraryDirectory(std::string dir);

  int Open(int boardType, uint32_t boardIndex, VORN_OPEN_INFO info);
  int OpenDevice(int boardType, uint32_t boardIndex);
  int Close();

  int SetInfo(CxpParam id, uint32_t value);
  int GetInfo(CxpParam id, uint32_t* value);
  std::string SerializeSettings() const;
  int LoadSettings(const std::string& text);
  int LoadConfigurationFromFile(const std::string& path);
  int SaveConfigurationToFile(const std::string& path);

  int RegisterCallback(uint32_t type, VornCallback function, void* context);
  int UnRegisterCallback(uint32_t type);
  // A count of 0 grabs until StopGrab. A counted grab with AsyncStart at 0 returns only when the
  // grab has ended.
  int StartGrab(int count);
  int StopGrab();
  // In a continuous grab there is no end to wait for, and the call answers 1 at once.
  int WaitGrab();
  int ClearGrab();
  bool IsGrabbing();
  int GetCameraStatus(uint32_t* status);
  int GetFrameRate(double* rate);
  int GetSerialPort(int* port);

  int GetBufferAddress(int index, void** address);
  // The slot keeps only the raw pointer, so the caller owns the memory and must keep it valid
  // while the board uses it. It has to hold at least BufferSize() bytes; a mapping of about half a
  // frame is refused.
  int SetBufferAddress(int index, void* address);
  int GetBufferBusAddress(int index, CxpBusAddress* out);
  // Takes the 64-bit address in two halves. Address 0, or a length one byte above BufferSize(), is
  // answered with 4; the fourth word comes back unchanged from GetBufferBusAddress.
  int SetBufferBusAddress(int index, uint32_t low, uint32_t high, uint32_t length, uint32_t fourth);
  // The untyped pointer gets no check from the compiler; the adapter passes a VORN_BUFFER_STATUS
  // here.
  int GetBufferStatus(int index, void* out20);
  int GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* out);
  int ReleaseBuffer(int index);
  uint64_t BufferSize() const;

  int ReadCXPUart(char* buffer, uint32_t* length);
  int WriteCXPUart(const char* data, uint32_t length);
  int WaitCXPUart(uint32_t timeoutMs);
  int ReadRegister(uint32_t offset, uint32_t* value) { return ReadRegisterByBar(2, offset, value); }
  int WriteRegister(uint32_t offset, uint32_t value) { return WriteRegisterByBar(2, offset, value); }
  int ReadRegisterByBar(uint32_t bar, uint32_t offset, uint32_t* value);
  int WriteRegisterByBar(uint32_t bar, uint32_t offset, uint32_t value);
  // Needs a batch opened by RegisterAsyncStart and is answered with 4 without one. The queued
  // writes are carried out by the time RegisterSync returns.
  int WriteRegisterByBarAsync(uint32_t bar, uint32_t offset, uint32_t value);
  int RegisterAsyncStart();
  int RegisterSync();
  // The count goes both ways: the caller passes the room in info and gets back the number of
  // results. With too little room the answer is 29, so a first call with count 0 tells how much to
  // allocate. Without central-line mode it is 46.
  int GetCentralLine(uint32_t* id, _vorn_central_info* info, uint32_t* count);

  // This and Name() return references to live members, so a caller that needs the value beyond the
  // object's life has to copy it, as the adapter does with the name.
  const CxpIdentity& Identity() const { return identity_; }
  const std::string& Name() const { return name_; }
  uint32_t CameraId() const { return cameraId_; }
  uint32_t ChunkCount() const { return chunkCount_; }
  uint32_t GlobalIndex() const { return globalIndex_; }
  uint32_t FlashBase() const;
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

 private:
  // Copying a slot shares the library memory through the shared_ptr and duplicates the raw user
  // pointer, so a copy never duplicates image data.
  struct Slot {
    std::shared_ptr<std::vector<uint8_t>> library;
    uint8_t* user = nullptr;
    bool userFlag = false;
    bool busFlag = false;
    uint64_t size = 0;
    VORN_BUFFER_STATUS_EX status{};
    CxpBusAddress bus{};
    // The flag decides, not the pointer: caller memory wins even while a library buffer exists. A
    // slot with neither gives null, which users of the result have to expect.
    uint8_t* Memory() const { return userFlag ? user : library ? library->data() : nullptr; }
  };

  // Each call is a separate atomic load, so two parameters read one after the other may straddle a
  // change made by another thread.
  uint32_t P(CxpParam p) const { return params_[static_cast<size_t>(p)].load(); }
  int Dev(int r) const { return ToBoardStatus(r); }
  // Goes to BAR 2 of the master channel, with the device result turned into a board status.
  int Write(uint32_t offset, uint32_t value) { return Dev(master_.WriteRegister(2, offset, value)); }
  uint32_t Read(uint32_t offset);
  uint32_t CameraBlock() const;
  uint64_t ImageBytes() const;
  int AllocateBuffers(uint32_t count);
  int RunBufferSetup();
  int SetBufferPhyAddr();
  int WriteGrabRegisters();
  int WriteImageSize();
  int WriteLineTriggerFrequency();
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
  int ProcessFrames(uint32_t* lines);
  void ExtractCentralLine(Slot& slot);
  int OnFrameInterrupt();
  void OnTimeout();
  int OnFrameLost();
  int OnFrameIncomplete();
  int OnStatusInterrupt();
  int OnIOInterrupt();
  int ProcessMessages();
  int ReleaseWriterJob();
  int BufferSetupJob();
  void CameraStatusThread();
  uint32_t FrameEventIndex() const;
  int GetIoEventRegister(uint32_t type, uint32_t* reg, uint32_t* index) const;
  int StartIoEvent(uint32_t type);
  int StopIoEvent(uint32_t type);
  void InitIoCounters();

  // Identity.
  int boardType_ = -1;
  uint32_t boardIndex_ = 0, globalIndex_ = 0;
  std::string name_;
  VORN_OPEN_INFO info_{};
  CxpIdentity identity_;
  uint32_t port_ = 8, cameraId_ = 0xFFFFFFFF, ddrSize_ = 0, linkState_ = 0, pcieLinkState_ = 0, fpgaVersion_ = 0;
  uint32_t serial_[2] = {};
  uint32_t linkValue_[3][8] = {};
  std::atomic<bool> open_{false};

  // Declared ahead of the buffers and workers, so it is constructed before them and destroyed
  // after them.
  ZunCXPBoard master_;
  std::vector<std::shared_ptr<ZunCXPBoard>> extensions_;
  ZunCXPBoard uartChannel_;

  // Parameters.
  std::atomic<uint32_t> params_[static_cast<size_t>(CxpParam::Count)] = {};

  // Buffers.
  std::recursive_mutex bufferMutex_;
  // Guards the status areas: the frame job, releases and status reads.
  std::mutex statusMutex_;
  // Resizing moves the slots, so a Slot reference, such as the one ExtractCentralLine takes, must
  // not be held across a set-up that changes their number.
  std::vector<Slot> slots_;
  std::atomic<uint32_t> chunkCount_{1};
  std::vector<uint32_t> descriptorCounts_;
  bool buffersValid_ = false;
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
  // The numbers given to the workers run from 1 to 8 across both worker types without a repeat.
  CxpWorker messageWorker_{2}, releaseWorker_{8};
  moodycamel::BlockingConcurrentQueue<_tag_zun_msg> queue_;
  // Built from queue_, so both tokens have to stay declared after it. A token may be used by one
  // thread at a time; posts from other threads must take the path without it.
  moodycamel::ProducerToken producer_;
  moodycamel::ConsumerToken consumer_;
  std::atomic<std::thread::id> messageThread_;
  // Has to be joined before the object goes, because destroying a joinable std::thread ends the
  // process.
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
  // Atomic, unlike the plain counters around it, which have no protection of their own: two
  // threads that share one of those need a lock.
  std::atomic<uint32_t> lastLost_{0};
  uint32_t lastGlobalCrc_ = 0, streamCrc_[8] = {}, linkLost_[8] = {}, linkWarning_[8] = {};
  uint32_t snapshots_[4] = {};
  uint64_t lostTotal_ = 0;
  // Steady clock points, so differences between them do not jump when the system time is set.
  std::chrono::steady_clock::time_point startTime_, lastFrameTime_;
};

}  // namespace zun_cxp
